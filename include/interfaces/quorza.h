/* The application's view of the interface "main" of quorza_v111e.library
   (version 1): the interface header, the four standard entries and the
   5380 operation slots. Every slot is called with the interface itself as
   the first argument, followed by the operation's own arguments. */
#ifndef INTERFACES_QUORZA_H
#define INTERFACES_QUORZA_H

#include "platform/types.h"

#define QUORZA_SLOT_COUNT 5380

struct QuorzaIFace {
  struct InterfaceData Data;
  uint32 (*Obtain)(struct QuorzaIFace* self);
  uint32 (*Release)(struct QuorzaIFace* self);
  void (*Expunge)(struct QuorzaIFace* self);
  struct Interface* (*Clone)(struct QuorzaIFace* self);
  APTR Slot[QUORZA_SLOT_COUNT];
};

#endif
