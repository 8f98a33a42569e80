// The classic-mode data functions of the ciphers that bring their own mode
// routines (DES and triple DES, Blowfish, CAST, IDEA, RC2, RC5, SEED): ECB
// over every whole block in the context's direction, CBC, and CFB and OFB
// with full-block feedback whose position stays in the context's num.
// Long inputs go to the routines in pieces of at most 2^30 bytes, which
// fit their length arguments on every target.
//
// A family gives a traits record:
//   state                    the record's state (cipher_data)
//   block                    the block size in bytes
//   ecb(in, out, state, enc)
//   cbc(in, out, len, state, iv, enc)
//   cfb(in, out, len, state, iv, &num, enc)
//   ofb(in, out, len, state, iv, &num)
// which routines<> makes from a family's four mode routines when they
// take their arguments in that order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/evp/e_record.h"
#include "crypto/evp/evp_local.h"
#include "tolvane/evp.h"

namespace block_family {

constexpr size_t max_piece = size_t{1} << 30;

// piece(offset, length) over len bytes: whole 2^30-byte pieces, then the rest.
template <class Piece>
void in_pieces(size_t len, Piece&& piece) {
  size_t at = 0;
  for (; len - at >= max_piece; at += max_piece) piece(at, max_piece);
  if (at < len) piece(at, len - at);
}

template <class T>
T* whole_state(T* state) {
  return state;
}

// The traits of a family whose routines take (in, out, [len,] schedule,
// [iv, [num,]] [enc]); schedule_of finds the schedule in the state.
template <class State, auto schedule_of, auto ecb_fn, auto cbc_fn, auto cfb_fn, auto ofb_fn,
          int block_size = 8>
struct routines {
  using state = State;
  static constexpr int block = block_size;
  static void ecb(const unsigned char* in, unsigned char* out, state* s, int enc) {
    ecb_fn(in, out, schedule_of(s), enc);
  }
  static void cbc(const unsigned char* in, unsigned char* out, long len, state* s,
                  unsigned char* iv, int enc) {
    cbc_fn(in, out, len, schedule_of(s), iv, enc);
  }
  static void cfb(const unsigned char* in, unsigned char* out, long len, state* s,
                  unsigned char* iv, int* num, int enc) {
    cfb_fn(in, out, len, schedule_of(s), iv, num, enc);
  }
  static void ofb(const unsigned char* in, unsigned char* out, long len, state* s,
                  unsigned char* iv, int* num) {
    ofb_fn(in, out, len, schedule_of(s), iv, num);
  }
};

template <class T>
typename T::state* state_of(EVP_CIPHER_CTX* ctx) {
  return static_cast<typename T::state*>(ctx->cipher_data);
}

template <class T>
int ecb(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  auto* s = state_of<T>(ctx);
  constexpr size_t bl = T::block;
  for (size_t i = 0; len >= bl && i <= len - bl; i += bl) T::ecb(in + i, out + i, s, ctx->encrypt);
  return 1;
}

template <class T>
int cbc(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  auto* s = state_of<T>(ctx);
  in_pieces(len, [&](size_t at, size_t n) {
    T::cbc(in + at, out + at, static_cast<long>(n), s, ctx->iv, ctx->encrypt);
  });
  return 1;
}

template <class T>
int cfb(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  auto* s = state_of<T>(ctx);
  in_pieces(len, [&](size_t at, size_t n) {
    int num = ctx->num;
    T::cfb(in + at, out + at, static_cast<long>(n), s, ctx->iv, &num, ctx->encrypt);
    ctx->num = num;
  });
  return 1;
}

template <class T>
int ofb(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t len) {
  auto* s = state_of<T>(ctx);
  in_pieces(len, [&](size_t at, size_t n) {
    int num = ctx->num;
    T::ofb(in + at, out + at, static_cast<long>(n), s, ctx->iv, &num);
    ctx->num = num;
  });
  return 1;
}

}  // namespace block_family
