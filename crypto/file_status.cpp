// The file status of a path through DOS.
#include "crypto/file_status.h"

#include "frame/globals.h"
#include "platform/dos.h"

// Opens the path as an existing file and closes it at once; when the open fails, the DOS error
// alone separates a directory from a missing path.
file_status tolv_file_status(const char* path) {
  DOSIFace* dos = *frame::IDOS;
  BPTR file = dos->FOpen(dos, path, MODE_OLDFILE, 0);
  if (file != 0) {
    dos->FClose(dos, file);
    return {path_kind::file, 0};
  }
  const int32 error = dos->IoErr(dos);
  if (error == ERROR_OBJECT_WRONG_TYPE) return {path_kind::directory, 0};
  return {path_kind::missing, error};
}
