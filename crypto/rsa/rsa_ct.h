// Constant-time pieces of the decoders of decrypted blocks: masks (all ones
// or all zeros) over unsigned ints, the right-aligned load of the input and
// the logarithmic move of a message from a secret offset to a fixed one.
#pragma once

#include "crypto/bn/bn_ct.h"
#include "tolvane/crypto.h"

using rsa_mask = BN_ULONG;

inline rsa_mask rsa_ct_eq(unsigned int a, unsigned int b) { return bn_ct_eq(a, b); }
inline rsa_mask rsa_ct_is_zero(unsigned int a) { return bn_ct_is_zero(a); }
inline rsa_mask rsa_ct_ge_int(int a, int b) { return ~bn_ct_lt_int(a, b); }
inline rsa_mask rsa_ct_lt_int(int a, int b) { return bn_ct_lt_int(a, b); }
inline unsigned char rsa_ct_select_byte(rsa_mask mask, unsigned char a, unsigned char b) {
  return static_cast<unsigned char>(bn_ct_select(mask, a, b));
}

// from (flen bytes) right-aligned into em (num bytes, flen <= num), zeros on
// the left, with the same accesses for every flen.
inline void rsa_ct_load(unsigned char* em, int num, const unsigned char* from, int flen) {
  from += flen;
  for (int i = num - 1; i >= 0; --i) {
    rsa_mask more = ~rsa_ct_is_zero(static_cast<unsigned int>(flen));
    from -= 1 & more;
    em[i] = rsa_ct_select_byte(more, *from, 0);
    flen -= 1 & more;
  }
}

// Moves the mlen-byte message that ends buf (length len) to start s, where
// span = len - s bounds it, in log2(span) passes; then copies min(tlen, span)
// bytes of it to to under the mask good and i < mlen.
inline void rsa_ct_compact_copy(unsigned char* to, int tlen, unsigned char* buf, int len, int s,
                                int mlen, rsa_mask good) {
  int span = len - s;
  for (int shift = 1; shift < span; shift <<= 1) {
    rsa_mask move = ~rsa_ct_is_zero(static_cast<unsigned int>(shift & (span - mlen)));
    for (int i = s; i < len - shift; ++i) buf[i] = rsa_ct_select_byte(move, buf[i + shift], buf[i]);
  }
  int count = tlen < span ? tlen : span;
  for (int i = 0; i < count; ++i) {
    rsa_mask take = good & rsa_ct_lt_int(i, mlen);
    to[i] = rsa_ct_select_byte(take, buf[s + i], to[i]);
  }
}

// The index of the first zero byte of p[start, len), or 0 when there is
// none, read in one pass without a branch on the bytes.
inline int rsa_ct_first_zero(const unsigned char* p, int start, int len) {
  rsa_mask found = 0;
  int index = 0;
  for (int i = start; i < len; ++i) {
    rsa_mask is_zero = rsa_ct_is_zero(p[i]);
    index = bn_ct_select_int(~found & is_zero, i, index);
    found |= is_zero;
  }
  return index;
}

// A decrypted block loaded right-aligned into num bytes of its own, wiped
// when released.
class rsa_ct_block {
  static constexpr const char* allocation_path = "crypto/rsa/rsa_ct";

 public:
  rsa_ct_block(const unsigned char* from, int flen, int num)
      : num_(num),
        em_(static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(num), allocation_path, __LINE__))) {
    if (em_ != nullptr) rsa_ct_load(em_, num, from, flen);
  }
  ~rsa_ct_block() { CRYPTO_clear_free(em_, static_cast<size_t>(num_), allocation_path, __LINE__); }
  rsa_ct_block(const rsa_ct_block&) = delete;
  rsa_ct_block& operator=(const rsa_ct_block&) = delete;
  unsigned char* get() const { return em_; }

 private:
  int num_;
  unsigned char* em_;
};
