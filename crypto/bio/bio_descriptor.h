// What the descriptor-based kinds (descriptor, socket, datagram) share: the
// commands that set and read the descriptor, and making a BIO around one.
#pragma once

#include "crypto/bio/bio_local.h"

// BIO_C_SET_FD, after the kind has released its previous descriptor.
inline long bio_set_descriptor(BIO* b, long close_flag, void* ptr) {
  b->num = *static_cast<int*>(ptr);
  b->shutdown = static_cast<int>(close_flag);
  b->init = 1;
  return 1;
}

// BIO_C_GET_FD.
inline long bio_get_descriptor(BIO* b, void* ptr) {
  if (!b->init) return -1;
  if (ptr != nullptr) *static_cast<int*>(ptr) = b->num;
  return b->num;
}

inline BIO* bio_new_on_descriptor(const BIO_METHOD* method, int fd, int close_flag) {
  BIO* b = BIO_new(method);
  if (b == nullptr) return nullptr;
  BIO_set_fd(b, fd, close_flag);
  return b;
}
