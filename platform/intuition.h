// intuition.library (requesters join with the fatal-error code).
#pragma once

#include "platform/types.h"

struct IntuitionIFace {
  InterfaceData Data;
  uint32 (*Obtain)(IntuitionIFace* self);
  uint32 (*Release)(IntuitionIFace* self);
  void (*Expunge)(IntuitionIFace* self);
  Interface* (*Clone)(IntuitionIFace* self);
};
