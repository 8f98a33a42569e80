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
};
