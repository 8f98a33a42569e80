/* The application's view of the interface "main" of quorza_v111e.library
   (version 1): the interface header, the four standard entries and the
   5380 operation slots in slot order. Every slot is called with the
   interface itself as the first argument, followed by the operation's own
   arguments; the member of a built operation is typed by its declaration
   (the same in C and C++), reserved and not yet built slots are plain
   pointers. QUORZA_SLOT(iface, n) is slot n as an lvalue. */
#ifndef INTERFACES_QUORZA_H
#define INTERFACES_QUORZA_H

#include <stddef.h>
#include <stdint.h>

#include "platform/types.h"

/* The declarations that type the members. */
#include "interfaces/quorza_headers.inc"

#define QUORZA_SLOT_COUNT 5380

struct QuorzaIFace {
  struct InterfaceData Data;
  uint32 (*Obtain)(struct QuorzaIFace* Self);
  uint32 (*Release)(struct QuorzaIFace* Self);
  void (*Expunge)(struct QuorzaIFace* Self);
  struct Interface* (*Clone)(struct QuorzaIFace* Self);
#include "interfaces/quorza_members.inc"
};

/* The slots follow one another as the platform's method vector does:
   slot n is the n-th pointer from the first one. */
#define QUORZA_SLOT(iface, n) \
  (((APTR*)((char*)(iface) + offsetof(struct QuorzaIFace, iface_noop)))[n])

#endif
