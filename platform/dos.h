// dos.library: segment-list information (more calls join as the file and
// environment code needs them).
#pragma once

#include "platform/types.h"

constexpr Tag GSLI_ElfHandle = 0x80000FA4;  // value: where to store the handle

struct DOSIFace {
  InterfaceData Data;
  uint32 (*Obtain)(DOSIFace* self);
  uint32 (*Release)(DOSIFace* self);
  void (*Expunge)(DOSIFace* self);
  Interface* (*Clone)(DOSIFace* self);

  // Answers the questions of the tag list about a loaded segment list;
  // returns the number of tags answered.
  int32 (*GetSegListInfoTags)(DOSIFace* self, BPTR seglist, const TagItem* tags);
};
