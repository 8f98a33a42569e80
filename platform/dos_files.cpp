/*
 * Carries out the buffered DOS file calls on C streams. A BPTR handle is the address of a DosFile,
 * which dos_fopen creates and enters in the file table; the other calls check it against that
 * table before they touch the stream, and dos_fclose takes it out and deletes it. Host failures
 * are translated to DOS errors and left in a per-thread variable, which dos_io_err reads. A call
 * that succeeds leaves the previous error standing.
 */
#include "platform/dos_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dos_file_table.h"
#include "platform/standin.h"

namespace standin {
namespace {

// One per thread, so a failure in one thread does not change what another reads.
thread_local int32 io_error = 0;

// An open handle; 0 fails quietly, anything else not open is reported.
DosFile* file_of(BPTR file, const char* call) { return file == 0 ? nullptr : open_file(file, call); }

// A path with a device or assign goes through the assign table; others are
// relative to the current folder, as on the platform.
bool host_path(CONST_STRPTR name, std::string& out) {
  // A host path of 4096 characters or more does not fit and fails like an unknown assign.
  char buffer[4096];
  if (!standin_host_path(name, buffer, sizeof(buffer))) return false;
  out = buffer;
  return true;
}

// ENOENT means a missing folder when the parent does not exist.
int32 not_found(const std::string& path) {
  // For "/a/b/c" this examines "/a/b". Without a slash, or with only a leading one, the parent is
  // the current or the root folder, and the object itself is what is missing.
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return ERROR_OBJECT_NOT_FOUND;
  struct stat st;
  return ::stat(path.substr(0, slash).c_str(), &st) == 0 ? ERROR_OBJECT_NOT_FOUND : ERROR_DIR_NOT_FOUND;
}

}  // namespace

// The writing flag matters only for EACCES and EPERM, where it chooses between write and read
// protection.
int32 dos_error_from_host(int host_error, bool writing) {
  switch (host_error) {
    case 0:
      return 0;
    case ENOENT:
      return ERROR_OBJECT_NOT_FOUND;
    case ENOTDIR:
      return ERROR_DIR_NOT_FOUND;
    case EEXIST:
      return ERROR_OBJECT_EXISTS;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EROFS:
      return ERROR_DISK_WRITE_PROTECTED;
    case EACCES:
    case EPERM:
      return writing ? ERROR_WRITE_PROTECTED : ERROR_READ_PROTECTED;
    case EISDIR:
      return ERROR_OBJECT_WRONG_TYPE;
    case EBUSY:
    case ETXTBSY:
      return ERROR_OBJECT_IN_USE;
    case ENOMEM:
      return ERROR_NO_FREE_STORE;
    case ENAMETOOLONG:
      return ERROR_INVALID_COMPONENT_NAME;
    case EBADF:
      return ERROR_INVALID_LOCK;
    case ESPIPE:
    case EINVAL:
      return ERROR_SEEK_ERROR;
    default:
      return ERROR_NOT_A_DOS_DISK;
  }
}

BPTR dos_fopen(DOSIFace*, CONST_STRPTR name, int32 mode, int32 buffer_size) {
  std::string path;
  if (name == nullptr || !host_path(name, path)) {
    io_error = ERROR_DIR_NOT_FOUND;
    return 0;
  }
  int flags;
  const char* stream_mode;
  switch (mode) {
    case MODE_OLDFILE:
      flags = O_RDWR;
      stream_mode = "r+";
      break;
    // The O_TRUNC flag empties the file; "w+" given to fdopen does not truncate.
    case MODE_NEWFILE:
      flags = O_RDWR | O_CREAT | O_TRUNC;
      stream_mode = "w+";
      break;
    // Creates a missing file but keeps the content of an existing one.
    case MODE_READWRITE:
      flags = O_RDWR | O_CREAT;
      stream_mode = "r+";
      break;
    default:
      io_error = ERROR_BAD_NUMBER;
      return 0;
  }
  // Held until the function returns, so no other opener can come between the check and
  // add_open_file. The check has to precede open, which with O_TRUNC would already have emptied a
  // file in use.
  auto table = lock_file_table();
  if (int32 in_use = file_in_use(path, mode == MODE_NEWFILE)) {
    io_error = in_use;
    return 0;
  }
  int fd = ::open(path.c_str(), flags, 0644);
  // A file that may only be read still opens for reading.
  if (fd < 0 && mode == MODE_OLDFILE && (errno == EACCES || errno == EROFS)) {
    fd = ::open(path.c_str(), O_RDONLY);
    stream_mode = "r";
  }
  if (fd < 0) {
    // Copied at once, since later calls such as the stat in not_found may change errno.
    int host_error = errno;
    io_error = host_error == ENOENT ? not_found(path) : dos_error_from_host(host_error, mode != MODE_OLDFILE);
    return 0;
  }
  struct stat64 st;
  // A read-only open succeeds on a folder too, so folders are turned away here.
  if (::fstat64(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    io_error = ERROR_OBJECT_WRONG_TYPE;
    return 0;
  }
  std::FILE* stream = ::fdopen(fd, stream_mode);
  auto* file = stream == nullptr ? nullptr : new DosFile{stream, st.st_dev, st.st_ino, mode == MODE_NEWFILE};
  if (file == nullptr) {
    // Once fdopen has succeeded the stream owns the descriptor, and fclose closes both; before
    // that, the descriptor is closed by itself.
    if (stream != nullptr) std::fclose(stream);
    else ::close(fd);
    io_error = ERROR_NO_FREE_STORE;
    return 0;
  }
  // setvbuf has to come before any other operation on the stream. A size of 0 or less keeps the C
  // library's own buffering.
  if (buffer_size > 0) std::setvbuf(stream, nullptr, _IOFBF, static_cast<std::size_t>(buffer_size));
  add_open_file(file);
  return reinterpret_cast<BPTR>(file);
}

int32 dos_fclose(DOSIFace*, BPTR file) {
  // Taken out of the table before the pointer is used, so a second close of the handle is reported
  // instead of reaching freed memory.
  if (file == 0 || !remove_open_file(file)) return DOSFALSE;
  auto* f = reinterpret_cast<DosFile*>(file);
  // fclose writes out what is still buffered, so an earlier write may fail only here. The handle
  // is gone either way.
  int ret = std::fclose(f->stream);
  if (ret != 0) io_error = dos_error_from_host(errno, true);
  delete f;
  return ret == 0 ? DOSTRUE : DOSFALSE;
}

uint32 dos_fread(DOSIFace*, BPTR file, APTR buffer, uint32 block_size, uint32 blocks) {
  DosFile* f = file_of(file, "FRead");
  if (f == nullptr || block_size == 0) return 0;
  // Counts whole blocks: with 25 bytes left and a block size of 10, asking for 4 blocks returns 2.
  std::size_t got = std::fread(buffer, block_size, blocks, f->stream);
  // A short count at the end of the file is no error and leaves io_error alone.
  if (got < blocks && std::ferror(f->stream)) {
    io_error = dos_error_from_host(errno, false);
    std::clearerr(f->stream);
  }
  return static_cast<uint32>(got);
}

uint32 dos_fwrite(DOSIFace*, BPTR file, CONST_APTR buffer, uint32 block_size, uint32 blocks) {
  DosFile* f = file_of(file, "FWrite");
  if (f == nullptr || block_size == 0) return 0;
  std::size_t put = std::fwrite(buffer, block_size, blocks, f->stream);
  if (put < blocks) {
    io_error = dos_error_from_host(errno, true);
    // Clears the stream's error mark, so that a later call does not take this failure for its own.
    std::clearerr(f->stream);
  }
  return static_cast<uint32>(put);
}

STRPTR dos_fgets(DOSIFace*, BPTR file, STRPTR buffer, uint32 size) {
  DosFile* f = file_of(file, "FGets");
  // Below 2 there is no room for a character and the closing 0; the buffer is left untouched.
  if (f == nullptr || size < 2) return nullptr;
  uint32 n = 0;
  // With size 4, a line "abcdef" comes back as "abc" and, at the next call, "def".
  while (n < size - 1) {
    int c = std::fgetc(f->stream);
    if (c == EOF) break;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  // Text read before the end of the file is still returned; only a call that got no character
  // gives nullptr, and io_error changes only if the stream failed.
  if (n == 0) {
    if (std::ferror(f->stream)) {
      io_error = dos_error_from_host(errno, false);
      std::clearerr(f->stream);
    }
    return nullptr;
  }
  return buffer;
}

int32 dos_fflush(DOSIFace*, BPTR file) {
  DosFile* f = file_of(file, "FFlush");
  if (f == nullptr) return DOSFALSE;
  if (std::fflush(f->stream) != 0) {
    io_error = dos_error_from_host(errno, true);
    return DOSFALSE;
  }
  return DOSTRUE;
}

int64 dos_get_file_position(DOSIFace*, BPTR file) {
  DosFile* f = file_of(file, "GetFilePosition");
  if (f == nullptr) return -1;
  off_t pos = ::ftello(f->stream);
  if (pos < 0) {
    io_error = dos_error_from_host(errno, false);
    return -1;
  }
  return pos;
}

int32 dos_change_file_position(DOSIFace*, BPTR file, int64 position, int32 mode) {
  DosFile* f = file_of(file, "ChangeFilePosition");
  if (f == nullptr) return DOSFALSE;
  // A mode out of range would fall through to SEEK_END here, but the test below refuses it before
  // fseeko runs.
  int whence = mode == OFFSET_BEGINNING ? SEEK_SET : mode == OFFSET_CURRENT ? SEEK_CUR : SEEK_END;
  if (mode < OFFSET_BEGINNING || mode > OFFSET_END ||
      ::fseeko(f->stream, static_cast<off_t>(position), whence) != 0) {
    io_error = ERROR_SEEK_ERROR;
    return DOSFALSE;
  }
  return DOSTRUE;
}

int32 dos_io_err(DOSIFace*) { return io_error; }

// Returning the old value lets a caller save the error and put it back later.
int32 dos_set_io_err(DOSIFace*, int32 error) {
  int32 previous = io_error;
  io_error = error;
  return previous;
}

}  // namespace standin
