// The bignum record: creation, growth, copies, values and byte strings.
#include <cstring>

#include "crypto/bn/bn_ct.h"
#include "crypto/bn/bn_local.h"
#include "frame/opener_data.h"

namespace {

constexpr const char* source_path = "crypto/bn/bn_lib";

constexpr BN_ULONG one_word = 1;
// Points at a constant word, so the static flag is needed to keep it from being freed or grown.
constexpr BIGNUM const_one = {const_cast<BN_ULONG*>(&one_word), 1, 1, 0, BN_FLG_STATIC_DATA};

// Releases by capacity, not by words in use, so a wipe also covers leftovers above top. Secure
// memory is cleared whatever wipe says. The static flag is not tested here, and a->d keeps its old
// value, so callers must deal with both.
void free_words(BIGNUM* a, bool wipe) {
  if (a->d == nullptr) return;
  size_t size = static_cast<size_t>(a->dmax) * sizeof(BN_ULONG);
  if (a->flags & BN_FLG_SECURE)
    CRYPTO_secure_clear_free(a->d, size, source_path, __LINE__);
  else if (wipe)
    CRYPTO_clear_free(a->d, size, source_path, __LINE__);
  else
    CRYPTO_free(a->d, source_path, __LINE__);
}

BIGNUM* new_with_flags(int flags) {
  // The zeroed record is already a valid zero: no words, top 0 and no sign.
  auto* ret = static_cast<BIGNUM*>(CRYPTO_zalloc(sizeof(BIGNUM), source_path, __LINE__));
  if (ret == nullptr) {
    bn_raise(BN_F_BN_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  ret->flags = flags;
  return ret;
}

// Returns a larger, zero-filled block with the words in use copied in, and leaves b unchanged.
// Installing the block and freeing the old one is up to bn_expand2.
BN_ULONG* bn_expand_internal(const BIGNUM* b, int words) {
  if (words > BN_MAX_WORDS) {
    bn_raise(BN_F_BN_EXPAND_INTERNAL, BN_R_BIGNUM_TOO_LONG, source_path);
    return nullptr;
  }
  // Borrowed words have another owner, so they can't be exchanged for a new block.
  if (b->flags & BN_FLG_STATIC_DATA) {
    bn_raise(BN_F_BN_EXPAND_INTERNAL, BN_R_EXPAND_ON_STATIC_BIGNUM_DATA, source_path);
    return nullptr;
  }
  size_t size = static_cast<size_t>(words) * sizeof(BN_ULONG);
  void* block = (b->flags & BN_FLG_SECURE) ? CRYPTO_secure_zalloc(size, source_path, __LINE__)
                                           : CRYPTO_zalloc(size, source_path, __LINE__);
  if (block == nullptr) {
    bn_raise(BN_F_BN_EXPAND_INTERNAL, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  auto* a = static_cast<BN_ULONG*>(block);
  if (b->top > 0) std::memcpy(a, b->d, sizeof(BN_ULONG) * static_cast<size_t>(b->top));
  return a;
}

BIGNUM* bytes_to_bn(const unsigned char* s, int len, BIGNUM* ret, bool big_endian) {
  // Remembers a record created here, so that a failure frees it but never one the caller passed
  // in.
  BIGNUM* made = nullptr;
  if (ret == nullptr) ret = made = BN_new();
  if (ret == nullptr) return nullptr;
  // Skip the zero bytes at the most significant end.
  while (len > 0 && s[big_endian ? 0 : len - 1] == 0) {
    if (big_endian) ++s;
    --len;
  }
  // Empty input and input made up of zero bytes both give zero, with no words needed.
  if (len <= 0) {
    ret->top = 0;
    ret->neg = 0;
    return ret;
  }
  // Rounds up: with four-byte words, 5 bytes need (5 - 1) / 4 + 1 = 2 words.
  int words = (len - 1) / BN_BYTES + 1;
  if (bn_wexpand(ret, words) == nullptr) {
    BN_free(made);
    return nullptr;
  }
  ret->top = words;
  ret->neg = 0;
  for (int i = 0; i < len; ++i) {
    // i counts bytes from the least significant end.
    unsigned char byte = big_endian ? s[len - 1 - i] : s[i];
    // Reused storage may hold old data, so each word is cleared when its first byte arrives,
    // before the OR.
    if (i % BN_BYTES == 0) ret->d[i / BN_BYTES] = 0;
    ret->d[i / BN_BYTES] |= static_cast<BN_ULONG>(byte) << (8 * (i % BN_BYTES));
  }
  bn_correct_top(ret);
  return ret;
}

// Tuning limits: kept for the application, read by no algorithm here.
OPENER_GLOBAL(int, bn_limit_bits_mult, 0);
OPENER_GLOBAL(int, bn_limit_num_mult, 8);
OPENER_GLOBAL(int, bn_limit_bits_high, 0);
OPENER_GLOBAL(int, bn_limit_num_high, 8);
OPENER_GLOBAL(int, bn_limit_bits_low, 0);
OPENER_GLOBAL(int, bn_limit_num_low, 8);
OPENER_GLOBAL(int, bn_limit_bits_mont, 0);
OPENER_GLOBAL(int, bn_limit_num_mont, 8);

}  // namespace

// Overwrites the record without freeing anything, so it suits only one that owns no words. Without
// the malloc flag, BN_free later releases the words but not the record.
void bn_init(BIGNUM* a) { *a = BIGNUM{nullptr, 0, 0, 0, 0}; }

BIGNUM* bn_expand2(BIGNUM* a, int words) {
  if (words > a->dmax) {
    // The new block is obtained before the old one goes, so a failure leaves a as it was. The old
    // words are wiped because they may hold secret values.
    BN_ULONG* fresh = bn_expand_internal(a, words);
    if (fresh == nullptr) return nullptr;
    free_words(a, true);
    a->d = fresh;
    a->dmax = words;
  }
  return a;
}

BIGNUM* bn_expand_bits(BIGNUM* a, int bits) {
  // Keeps the rounding below from overflowing an int. The largest accepted value plus 31 is
  // exactly 0x7FFFFFFF for 32-bit words.
  if (bits > 0x7FFFFFFF - BN_BITS2 + 1) return nullptr;
  return bn_wexpand(a, (bits + BN_BITS2 - 1) / BN_BITS2);
}

void bn_correct_top(BIGNUM* a) {
  while (a->top > 0 && a->d[a->top - 1] == 0) --a->top;
  // Zero must not carry a sign, since comparisons and BN_is_negative would otherwise see a
  // negative zero.
  if (a->top == 0) a->neg = 0;
}

int bn_set_words(BIGNUM* a, const BN_ULONG* words, int num_words) {
  if (bn_wexpand(a, num_words) == nullptr) {
    bn_raise(BN_F_BN_SET_WORDS, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  if (num_words > 0) std::memcpy(a->d, words, sizeof(BN_ULONG) * static_cast<size_t>(num_words));
  // Leading zero words in the input are allowed; the next call trims them.
  a->top = num_words;
  bn_correct_top(a);
  return 1;
}

extern "C" {

BIGNUM* BN_new(void) { return new_with_flags(BN_FLG_MALLOCED); }

BIGNUM* BN_secure_new(void) { return new_with_flags(BN_FLG_MALLOCED | BN_FLG_SECURE); }

void BN_free(BIGNUM* a) {
  if (a == nullptr) return;
  // Two separate ownership questions: the static flag covers the words, the malloc flag the
  // record. A record on the stack can therefore be passed too.
  if (!(a->flags & BN_FLG_STATIC_DATA)) free_words(a, false);
  if (a->flags & BN_FLG_MALLOCED) CRYPTO_free(a, source_path, __LINE__);
}

void BN_clear_free(BIGNUM* a) {
  if (a == nullptr) return;
  if (!(a->flags & BN_FLG_STATIC_DATA)) free_words(a, true);
  if (a->flags & BN_FLG_MALLOCED) CRYPTO_clear_free(a, sizeof(BIGNUM), source_path, __LINE__);
}

void BN_clear(BIGNUM* a) {
  // Wipes the full capacity and keeps the storage for reuse, while BN_zero_ex only resets the
  // length and leaves the old words in memory.
  if (a->d != nullptr)
    TOLVANE_cleanse(a->d, sizeof(BN_ULONG) * static_cast<size_t>(a->dmax));
  a->top = 0;
  a->neg = 0;
}

void BN_zero_ex(BIGNUM* a) {
  a->top = 0;
  a->neg = 0;
}

BIGNUM* BN_dup(const BIGNUM* a) {
  if (a == nullptr) return nullptr;
  // The copy stays in secure memory if the original was there. Other flags, such as the
  // constant-time one, are not carried over.
  BIGNUM* t = (a->flags & BN_FLG_SECURE) ? BN_secure_new() : BN_new();
  if (t == nullptr) return nullptr;
  if (BN_copy(t, a) == nullptr) {
    BN_free(t);
    return nullptr;
  }
  return t;
}

BIGNUM* BN_copy(BIGNUM* dst, const BIGNUM* src) {
  if (dst == src) return dst;
  // For a constant-time value the entire capacity is copied, so the amount of work does not show
  // how many words are in use. dst must then have room for src->dmax words.
  int words = (src->flags & BN_FLG_CONSTTIME) ? src->dmax : src->top;
  if (bn_wexpand(dst, words) == nullptr) return nullptr;
  if (src->top > 0 && words > 0)
    std::memcpy(dst->d, src->d, sizeof(BN_ULONG) * static_cast<size_t>(words));
  dst->top = src->top;
  dst->neg = src->neg;
  return dst;
}

void BN_swap(BIGNUM* a, BIGNUM* b) {
  // These flags describe the words and their handling, so they travel with them. The malloc flag
  // describes how the record itself was allocated and has to stay.
  constexpr int swapped = BN_FLG_STATIC_DATA | BN_FLG_CONSTTIME | BN_FLG_SECURE;
  BIGNUM t = *a;
  a->d = b->d;
  a->top = b->top;
  a->dmax = b->dmax;
  a->neg = b->neg;
  b->d = t.d;
  b->top = t.top;
  b->dmax = t.dmax;
  b->neg = t.neg;
  a->flags = (a->flags & ~swapped) | (b->flags & swapped);
  b->flags = (b->flags & ~swapped) | (t.flags & swapped);
}

// Swaps when condition is not zero, doing the same reads and writes either way. Both numbers need
// at least nwords allocated words, and nwords must cover the longer value, because top is
// exchanged but the word pointers and capacities are not.
void BN_consttime_swap(BN_ULONG condition, BIGNUM* a, BIGNUM* b, int nwords) {
  if (a == b) return;
  BN_ULONG mask = ~bn_ct_is_zero(condition);
  // XOR swap under a mask: for 5 and 3, t is 6, and 5 ^ 6 = 3 while 3 ^ 6 = 5. With a zero mask t
  // is 0 and both keep their values.
  BN_ULONG t = (static_cast<BN_ULONG>(a->top) ^ static_cast<BN_ULONG>(b->top)) & mask;
  a->top ^= static_cast<int>(t);
  b->top ^= static_cast<int>(t);
  t = (static_cast<BN_ULONG>(a->neg) ^ static_cast<BN_ULONG>(b->neg)) & mask;
  a->neg ^= static_cast<int>(t);
  b->neg ^= static_cast<int>(t);
  t = ((static_cast<BN_ULONG>(a->flags) ^ static_cast<BN_ULONG>(b->flags)) & BN_FLG_CONSTTIME) & mask;
  a->flags ^= static_cast<int>(t);
  b->flags ^= static_cast<int>(t);
  for (int i = 0; i < nwords; ++i) {
    t = (a->d[i] ^ b->d[i]) & mask;
    a->d[i] ^= t;
    b->d[i] ^= t;
  }
}

// Makes dest a second view of b's words under extra flags. The static flag keeps dest from freeing
// them, and dest is valid only until b grows or is freed. Words dest owned before are not
// released.
void BN_with_flags(BIGNUM* dest, const BIGNUM* b, int flags) {
  dest->d = b->d;
  dest->top = b->top;
  dest->dmax = b->dmax;
  dest->neg = b->neg;
  dest->flags = (dest->flags & BN_FLG_MALLOCED) | (b->flags & ~BN_FLG_MALLOCED) |
                BN_FLG_STATIC_DATA | flags;
}

int BN_set_word(BIGNUM* a, BN_ULONG w) {
  // Space is needed even for w = 0, so setting zero this way can fail, unlike BN_zero_ex.
  if (bn_wexpand(a, 1) == nullptr) return 0;
  a->neg = 0;
  a->d[0] = w;
  a->top = w != 0 ? 1 : 0;
  return 1;
}

BN_ULONG BN_get_word(const BIGNUM* a) {
  // A value too large for one word returns all ones, which a one-word value can also equal. The
  // sign is ignored.
  if (a->top > 1) return BN_MASK2;
  return a->top == 1 ? a->d[0] : 0;
}

const BIGNUM* BN_value_one(void) { return &const_one; }

// Looks at the length only, so a fixed-width value with untrimmed zero words does not count as
// zero.
int BN_is_zero(const BIGNUM* a) { return a->top == 0; }

int BN_is_one(const BIGNUM* a) { return BN_abs_is_word(a, 1) && !a->neg; }

int BN_is_word(const BIGNUM* a, const BN_ULONG w) {
  return BN_abs_is_word(a, w) && (w == 0 || !a->neg);
}

int BN_abs_is_word(const BIGNUM* a, const BN_ULONG w) {
  return (a->top == 1 && a->d[0] == w) || (w == 0 && a->top == 0);
}

int BN_is_odd(const BIGNUM* a) { return a->top > 0 && (a->d[0] & 1); }

int BN_is_negative(const BIGNUM* a) { return a->neg != 0; }

void BN_set_negative(BIGNUM* a, int b) { a->neg = (b && !BN_is_zero(a)) ? 1 : 0; }

void BN_set_flags(BIGNUM* a, int n) { a->flags |= n; }

int BN_get_flags(const BIGNUM* a, int n) { return a->flags & n; }

BIGNUM* BN_bin2bn(const unsigned char* s, int len, BIGNUM* ret) {
  return bytes_to_bn(s, len, ret, true);
}

BIGNUM* BN_lebin2bn(const unsigned char* s, int len, BIGNUM* ret) {
  return bytes_to_bn(s, len, ret, false);
}

// The length -1 asks for the shortest form, so the caller must provide (BN_num_bits(a) + 7) / 8
// bytes.
int BN_bn2bin(const BIGNUM* a, unsigned char* to) { return bn2binpad(a, to, -1, true); }

int BN_bn2binpad(const BIGNUM* a, unsigned char* to, int tolen) {
  // A negative length is refused here because -1 would otherwise select the shortest form.
  if (tolen < 0) return -1;
  return bn2binpad(a, to, tolen, true);
}

int BN_bn2lebinpad(const BIGNUM* a, unsigned char* to, int tolen) {
  if (tolen < 0) return -1;
  return bn2binpad(a, to, tolen, false);
}

// Strength follows from L and is capped by half of N; N = -1 means no cap. For L = 3072 and N =
// 224, 128 is cut to 112. An N below 160 gives 0.
int BN_security_bits(int L, int N) {
  int strength;
  if (L >= 15360)
    strength = 256;
  else if (L >= 7680)
    strength = 192;
  else if (L >= 3072)
    strength = 128;
  else if (L >= 2048)
    strength = 112;
  else if (L >= 1024)
    strength = 80;
  else
    return 0;
  if (N == -1) return strength;
  int b = N / 2;
  if (b < 80) return 0;
  return b >= strength ? strength : b;
}

void BN_set_params(int mult, int high, int low, int mont) {
  struct pair {
    int value;
    frame::opener_global<int>& bits;
    frame::opener_global<int>& num;
  };
  const pair pairs[] = {{mult, bn_limit_bits_mult, bn_limit_num_mult},
                        {high, bn_limit_bits_high, bn_limit_num_high},
                        {low, bn_limit_bits_low, bn_limit_num_low},
                        {mont, bn_limit_bits_mont, bn_limit_num_mont}};
  for (const pair& p : pairs) {
    // A negative argument leaves its pair unchanged. Others store the bits and the matching power
    // of two, so 5 gives 5 and 32; the cap keeps the shift within the word.
    if (p.value < 0) continue;
    int bits = p.value > 31 ? 31 : p.value;
    *p.bits = bits;
    *p.num = static_cast<int>(1U << bits);
  }
}

int BN_get_params(int which) {
  switch (which) {
    case 0: return *bn_limit_bits_mult;
    case 1: return *bn_limit_bits_high;
    case 2: return *bn_limit_bits_low;
    case 3: return *bn_limit_bits_mont;
    default: return 0;
  }
}

}  // extern "C"

int bn2binpad(const BIGNUM* a, unsigned char* to, int tolen, bool big_endian) {
  if (tolen == -1) {
    tolen = (BN_num_bits(a) + 7) / 8;
  } else if (tolen < a->top * BN_BYTES) {
    // Only a buffer shorter than the words in use needs the value's true
    // length; a long enough one shows nothing of it.
    // A fixed-width value may count leading zero words.
    BIGNUM temp = *a;
    bn_correct_top(&temp);
    int n = (BN_num_bits(&temp) + 7) / 8;
    if (tolen < n) return -1;
  }
  // No words are allocated, so the loop below would have nothing to read.
  if (a->dmax == 0) {
    TOLVANE_cleanse(to, static_cast<size_t>(tolen));
    return tolen;
  }
  size_t atop = static_cast<size_t>(a->dmax) * BN_BYTES;
  size_t lasti = atop - 1;
  size_t used = static_cast<size_t>(a->top) * BN_BYTES;
  unsigned char* out = big_endian ? to + tolen : to;
  for (size_t i = 0, j = 0; j < static_cast<size_t>(tolen); ++j) {
    BN_ULONG word = a->d[i / BN_BYTES];
    auto byte = static_cast<unsigned char>(word >> (8 * (i % BN_BYTES)));
    // For j below used the subtraction wraps and its top bit is set, giving a mask of all ones.
    // From used on, the mask is zero, so stale bytes above top come out as zero padding.
    auto mask = static_cast<unsigned char>(bn_ct_msb(static_cast<BN_ULONG>(j - used)));
    if (big_endian)
      *--out = byte & mask;
    else
      *out++ = byte & mask;
    // Adds 1 while i is below lasti and 0 once it gets there, so reads stay within the allocated
    // words without a branch. With 8 bytes, i stops at 7 however long the output is.
    i += (i - lasti) >> (8 * sizeof(i) - 1);
  }
  return tolen;
}
