// dos.library: segment-list information (more calls join as the file and
// environment code needs them).
#pragma once

#include "platform/types.h"

constexpr Tag GSLI_ElfHandle = 0x80000FA4;  // value: where to store the handle
constexpr uint32 GVF_BINARY_VAR = 0x400;  // the value as it is, without stopping at a line end

struct DOSIFace {
  InterfaceData Data;
  uint32 (*Obtain)(DOSIFace* self);
  uint32 (*Release)(DOSIFace* self);
  void (*Expunge)(DOSIFace* self);
  Interface* (*Clone)(DOSIFace* self);

  // Answers the questions of the tag list about a loaded segment list;
  // returns the number of tags answered.
  int32 (*GetSegListInfoTags)(DOSIFace* self, BPTR seglist, const TagItem* tags);
  // Copies the environment variable's value into the buffer (cut to size - 1
  // characters and ended with 0); the characters stored, or -1 when the
  // variable is not set.
  int32 (*GetVar)(DOSIFace* self, CONST_STRPTR name, STRPTR buffer, int32 size, uint32 flags);

  // Buffered files (platform/dos_files.cpp). Failures leave a DOS error for
  // IoErr, which is per task.
  BPTR (*FOpen)(DOSIFace* self, CONST_STRPTR name, int32 mode, int32 buffer_size);
  int32 (*FClose)(DOSIFace* self, BPTR file);  // DOSTRUE, or 0 when a write-back failed
  uint32 (*FRead)(DOSIFace* self, BPTR file, APTR buffer, uint32 block_size, uint32 blocks);
  uint32 (*FWrite)(DOSIFace* self, BPTR file, CONST_APTR buffer, uint32 block_size, uint32 blocks);
  // At most size - 1 characters, up to and including a line end, then 0;
  // NULL at the end of the file or on failure.
  STRPTR (*FGets)(DOSIFace* self, BPTR file, STRPTR buffer, uint32 size);
  int32 (*FFlush)(DOSIFace* self, BPTR file);
  int64 (*GetFilePosition)(DOSIFace* self, BPTR file);  // -1 on failure
  int32 (*ChangeFilePosition)(DOSIFace* self, BPTR file, int64 position, int32 mode);
  int32 (*IoErr)(DOSIFace* self);
  int32 (*SetIoErr)(DOSIFace* self, int32 error);  // returns the previous value

  // Joins a name to a path in the buffer: after a device or assign (":")
  // or a "/" directly, else with a "/"; a name with a device replaces the
  // path. DOSFALSE, with the buffer unchanged, when the result and its 0 do
  // not fit in size bytes.
  int32 (*AddPart)(DOSIFace* self, STRPTR path, CONST_STRPTR name, uint32 size);
};

constexpr int32 DOSTRUE = -1;
constexpr int32 DOSFALSE = 0;
constexpr int32 MODE_READWRITE = 1004;
constexpr int32 MODE_OLDFILE = 1005;
constexpr int32 MODE_NEWFILE = 1006;
constexpr int32 OFFSET_BEGINNING = -1;
constexpr int32 OFFSET_CURRENT = 0;
constexpr int32 OFFSET_END = 1;

constexpr int32 ERROR_NO_FREE_STORE = 103;
constexpr int32 ERROR_BAD_NUMBER = 115;
constexpr int32 ERROR_OBJECT_IN_USE = 202;
constexpr int32 ERROR_OBJECT_EXISTS = 203;
constexpr int32 ERROR_DIR_NOT_FOUND = 204;
constexpr int32 ERROR_OBJECT_NOT_FOUND = 205;
constexpr int32 ERROR_INVALID_COMPONENT_NAME = 210;
constexpr int32 ERROR_INVALID_LOCK = 211;
constexpr int32 ERROR_OBJECT_WRONG_TYPE = 212;
constexpr int32 ERROR_DISK_WRITE_PROTECTED = 214;
constexpr int32 ERROR_SEEK_ERROR = 219;
constexpr int32 ERROR_DISK_FULL = 221;
constexpr int32 ERROR_DELETE_PROTECTED = 222;
constexpr int32 ERROR_WRITE_PROTECTED = 223;
constexpr int32 ERROR_READ_PROTECTED = 224;
constexpr int32 ERROR_NOT_A_DOS_DISK = 225;
