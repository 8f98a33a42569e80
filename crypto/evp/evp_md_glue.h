// The glue between a digest record's slots and a digest core: each slot
// finds the core's state in the context's md_data.
#pragma once

#include <cstddef>

#include "crypto/evp/evp_local.h"

template <class State>
State* md_state(EVP_MD_CTX* ctx) {
  return static_cast<State*>(ctx->md_data);
}

template <class State, auto Init>
int md_init(EVP_MD_CTX* ctx) {
  return Init(md_state<State>(ctx));
}

// Some cores take their input as bytes, the others as untyped memory.
template <class State, auto Update>
int md_update(EVP_MD_CTX* ctx, const void* data, size_t count) {
  return Update(md_state<State>(ctx), static_cast<const unsigned char*>(data), count);
}

template <class State, auto Final>
int md_final(EVP_MD_CTX* ctx, unsigned char* md) {
  return Final(md, md_state<State>(ctx));
}

// A record whose three slots are the core's init, update and final.
template <class State, auto Init, auto Update, auto Final>
constexpr EVP_MD md_record(int type, int pkey_type, int md_size, unsigned long flags,
                           int block_size) {
  return {type,
          pkey_type,
          md_size,
          flags,
          md_init<State, Init>,
          md_update<State, Update>,
          md_final<State, Final>,
          nullptr,
          nullptr,
          block_size,
          static_cast<int>(sizeof(State)),
          nullptr};
}
