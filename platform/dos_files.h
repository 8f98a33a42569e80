// dos.library's buffered files over host files: AmigaOS path names through
// the assign table, the open modes, and DOS error codes from host failures.
#pragma once

#include "platform/dos.h"

namespace standin {

BPTR dos_fopen(DOSIFace* self, CONST_STRPTR name, int32 mode, int32 buffer_size);
int32 dos_fclose(DOSIFace* self, BPTR file);
uint32 dos_fread(DOSIFace* self, BPTR file, APTR buffer, uint32 block_size, uint32 blocks);
uint32 dos_fwrite(DOSIFace* self, BPTR file, CONST_APTR buffer, uint32 block_size, uint32 blocks);
STRPTR dos_fgets(DOSIFace* self, BPTR file, STRPTR buffer, uint32 size);
int32 dos_fflush(DOSIFace* self, BPTR file);
int64 dos_get_file_position(DOSIFace* self, BPTR file);
int32 dos_change_file_position(DOSIFace* self, BPTR file, int64 position, int32 mode);
int32 dos_io_err(DOSIFace* self);
int32 dos_set_io_err(DOSIFace* self, int32 error);
int32 dos_add_part(DOSIFace* self, STRPTR path, CONST_STRPTR name, uint32 size);

// The DOS error for a host error number (errno) of an operation that read
// (false) or wrote (true).
int32 dos_error_from_host(int host_error, bool writing);

}  // namespace standin
