// Windowed non-adjacent form of scalars and raw word access for the
// elliptic-curve code.
#include <cstring>

#include "crypto/bn/bn_local.h"

namespace {
constexpr const char* source_path = "crypto/bn/bn_intern";
}

// Returns digits, lowest first, whose sum of r[i] * 2^i is the scalar. Each non-zero digit is odd,
// below 2^w in size, and followed by at least w zeros unless the form ends. The caller owns the
// array.
signed char* bn_compute_wNAF(const BIGNUM* scalar, int w, size_t* ret_len) {
  if (BN_is_zero(scalar)) {
    auto* r = static_cast<signed char*>(CRYPTO_malloc(1, source_path, __LINE__));
    if (r == nullptr) {
      bn_raise(BN_F_BN_COMPUTE_WNAF, ERR_R_MALLOC_FAILURE, source_path);
      return nullptr;
    }
    r[0] = 0;
    *ret_len = 1;
    return r;
  }
  // Digits must fit a signed byte.
  if (w <= 0 || w > 7) {
    bn_raise(BN_F_BN_COMPUTE_WNAF, ERR_R_INTERNAL_ERROR, source_path);
    return nullptr;
  }
  int bit = 1 << w;
  int next_bit = bit << 1;
  int mask = next_bit - 1;
  int sign = BN_is_negative(scalar) ? -1 : 1;
  if (scalar->d == nullptr || scalar->top == 0) {
    bn_raise(BN_F_BN_COMPUTE_WNAF, ERR_R_INTERNAL_ERROR, source_path);
    return nullptr;
  }
  size_t len = static_cast<size_t>(BN_num_bits(scalar));
  // The form can be one digit longer than the scalar, because a negative digit carries into the
  // next higher position.
  auto* r = static_cast<signed char*>(CRYPTO_malloc(len + 1, source_path, __LINE__));
  if (r == nullptr) {
    bn_raise(BN_F_BN_COMPUTE_WNAF, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  // The window holds w + 1 bits, starting at position j, plus any carry.
  int window_val = static_cast<int>(scalar->d[0] & static_cast<BN_ULONG>(mask));
  size_t j = 0;
  while (window_val != 0 || j + static_cast<size_t>(w) + 1 < len) {
    int digit = 0;
    if (window_val & 1) {
      if (window_val & bit) {
        // A negative digit adds next_bit to the window, clearing the lower bits. For 7 with w = 2
        // this would give -1, 0, 0, 1; the rule below gives 3, 0, 1 instead.
        digit = window_val - next_bit;
        // No more scalar bits will enter the window: a positive digit
        // shortens the form.
        if (j + static_cast<size_t>(w) + 1 >= len) digit = window_val & (mask >> 1);
      } else {
        digit = window_val;
      }
      if (digit <= -bit || digit >= bit || !(digit & 1)) goto internal_error;
      window_val -= digit;
      if (window_val != 0 && window_val != next_bit && window_val != bit) goto internal_error;
    }
    // Checked before the store, so a broken invariant never writes past
    // the array.
    if (j > len) goto internal_error;
    r[j++] = static_cast<signed char>(sign * digit);
    window_val >>= 1;
    // j has already advanced, so this brings in the next unread bit at the top of the window. Bits
    // past the scalar's end read as zero.
    window_val += bit * BN_is_bit_set(scalar, static_cast<int>(j) + w);
    if (window_val > next_bit) goto internal_error;
  }
  *ret_len = j;
  return r;
internal_error:
  bn_raise(BN_F_BN_COMPUTE_WNAF, ERR_R_INTERNAL_ERROR, source_path);
  CRYPTO_free(r, source_path, __LINE__);
  return nullptr;
}

int bn_get_top(const BIGNUM* a) { return a->top; }

int bn_get_dmax(const BIGNUM* a) { return a->dmax; }

BN_ULONG* bn_get_words(const BIGNUM* a) { return a->d; }

// Clears only the unused words above top; the value itself stays. Code reading a fixed number of
// words then finds zeros there.
void bn_set_all_zero(BIGNUM* a) {
  for (int i = a->top; i < a->dmax; ++i) a->d[i] = 0;
}

// Gives a fixed-width copy padded with zero words, without the sign. A value that is too long
// returns 0 and leaves out untouched.
int bn_copy_words(BN_ULONG* out, const BIGNUM* in, int size) {
  if (in->top > size) return 0;
  std::memset(out, 0, sizeof(*out) * static_cast<size_t>(size));
  if (in->d != nullptr && in->top > 0)
    std::memcpy(out, in->d, sizeof(*out) * static_cast<size_t>(in->top));
  return 1;
}

// Borrows the words instead of copying them, so they must outlive a. The static flag stops BN_free
// from releasing them and bn_expand2 from replacing them. Words a held before are not freed.
void bn_set_static_words(BIGNUM* a, const BN_ULONG* words, int size) {
  a->d = const_cast<BN_ULONG*>(words);
  a->dmax = a->top = size;
  a->neg = 0;
  a->flags |= BN_FLG_STATIC_DATA;
  bn_correct_top(a);
}
