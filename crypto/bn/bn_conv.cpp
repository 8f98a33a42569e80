// Hexadecimal and decimal text of bignums, both ways, and hexadecimal
// output to a stream.
#include <cstring>

#include "crypto/bn/bn_local.h"
#include "crypto/ctype.h"
#include "tolvane/bio.h"

namespace {

// Turns text into bignums and back, with one shared parser for both bases and a separate fill
// function for each. Hexadecimal digits map straight onto words, while decimal goes through chunks
// of nine digits, the most that fit a 32-bit word, multiplied in or divided out one at a time. The
// functions that return text allocate it and leave it to the caller to free.
constexpr const char* source_path = "crypto/bn/bn_conv";
constexpr char hex_digits[] = "0123456789ABCDEF";
// Four bits for each digit still fit an int: 0x1FFFFFFF * 4 is 0x7FFFFFFC.
constexpr int max_hex_digits = 0x1FFFFFFF;
constexpr BN_ULONG dec_chunk = 1000000000U;
constexpr int dec_chunk_digits = 9;
// Decimal conversions take time quadratic in the length: they stop at
// numbers of 65536 bits (RSA and DH sizes with room to spare), whose text
// has up to 19729 digits.
constexpr int max_dec_bits = 65536;
constexpr int max_dec_digits = 19729;

// Counts the digits after an optional "-"; 0 when there are none or too
// many.
int count_digits(const char* a, int* neg, bool hex) {
  *neg = 0;
  if (a == nullptr || *a == '\0') return 0;
  if (*a == '-') {
    *neg = 1;
    ++a;
  }
  // The scan stops one digit past the limit, so overlong input is refused without being read to
  // its end.
  const int max_digits = hex ? max_hex_digits : max_dec_digits;
  int i = 0;
  while (i <= max_digits && tolv_ctype_check(a[i], hex ? CTYPE_MASK_xdigit : CTYPE_MASK_digit)) ++i;
  if (i == 0 || i > max_digits) return 0;
  return i;
}

// The parsers' common frame: counts, takes or makes the bignum, lets fill
// read the digits, then normalises and sets the sign.
template <class Fill>
int parse(BIGNUM** bn, const char* a, bool hex, Fill fill) {
  // The result counts the characters used, sign included, and text after the last digit is
  // ignored: "-12z" gives 3. With a null bn the text is only measured.
  int neg;
  int digits = count_digits(a, &neg, hex);
  if (digits == 0) return 0;
  int num = digits + neg;
  if (bn == nullptr) return num;
  BIGNUM* ret = *bn;
  BIGNUM* made = nullptr;
  if (ret == nullptr) {
    ret = made = BN_new();
    if (ret == nullptr) return 0;
  } else {
    // A bignum from the caller is zeroed before the digits are read, so a later failure does not
    // bring its old value back.
    BN_set_word(ret, 0);
  }
  // Four bits for each digit are exact for hexadecimal and more than enough for decimal.
  if (bn_expand_bits(ret, digits * 4) == nullptr || !fill(ret, a + neg, digits)) {
    BN_free(made);
    return 0;
  }
  bn_correct_top(ret);
  // The digit limit alone is not enough, as some numbers of 19729 digits are longer than 65536
  // bits.
  if (!hex && BN_num_bits(ret) > max_dec_bits) {
    BN_free(made);
    return 0;
  }
  *bn = ret;
  // Zero takes no sign, so "-0" is read as plain 0.
  if (ret->top != 0) ret->neg = neg;
  return num;
}

// Reads from the end of the text, eight digits to a word, so only the top word can be short:
// "123456789" gives 0x23456789 and then 1.
int fill_hex(BIGNUM* ret, const char* a, int digits) {
  int words = 0;
  int j = digits;
  while (j > 0) {
    int take = j > BN_BYTES * 2 ? BN_BYTES * 2 : j;
    BN_ULONG l = 0;
    for (int m = j - take; m < j; ++m) {
      int c = TOLVANE_hexchar2int(static_cast<unsigned char>(a[m]));
      l = (l << 4) | static_cast<BN_ULONG>(c < 0 ? 0 : c);
    }
    ret->d[words++] = l;
    j -= take;
  }
  ret->top = words;
  return 1;
}

int fill_dec(BIGNUM* ret, const char* a, int digits) {
  // Starts j so that the first chunk is the short one and the rest are full. With 11 digits j
  // starts at 7, and the chunks have 2 and 9 digits.
  int j = dec_chunk_digits - digits % dec_chunk_digits;
  if (j == dec_chunk_digits) j = 0;
  BN_ULONG l = 0;
  for (int i = 0; i < digits; ++i) {
    l = l * 10 + static_cast<BN_ULONG>(a[i] - '0');
    if (++j == dec_chunk_digits) {
      if (!BN_mul_word(ret, dec_chunk) || !BN_add_word(ret, l)) return 0;
      l = 0;
      j = 0;
    }
  }
  return 1;
}

}  // namespace

extern "C" {

char* BN_bn2hex(const BIGNUM* a) {
  size_t size = static_cast<size_t>(a->top) * BN_BYTES * 2 + 2;
  auto* buf = static_cast<char*>(CRYPTO_malloc(size, source_path, __LINE__));
  if (buf == nullptr) {
    bn_raise(BN_F_BN_BN2HEX, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  char* p = buf;
  if (a->neg) *p++ = '-';
  bool leading = true;
  for (int i = a->top - 1; i >= 0; --i) {
    for (int j = BN_BITS2 - 8; j >= 0; j -= 8) {
      unsigned v = (a->d[i] >> j) & 0xFF;
      // Skips whole zero bytes, not single digits, so the text has an even number of digits: 0xABC
      // becomes "0ABC".
      if (leading && v == 0) continue;
      *p++ = hex_digits[v >> 4];
      *p++ = hex_digits[v & 0x0F];
      leading = false;
    }
  }
  if (leading) *p++ = '0';
  *p = '\0';
  return buf;
}

char* BN_bn2dec(const BIGNUM* a) {
  if (BN_num_bits(a) > max_dec_bits) {
    bn_raise(BN_F_BN_BN2DEC, BN_R_BIGNUM_TOO_LONG, source_path);
    return nullptr;
  }
  int i = BN_num_bits(a) * 3;
  // Bounds the digits by 0.303 for each bit, a little over log10(2). For 64 bits this gives 19 + 0
  // + 2 = 21, and such numbers have at most 20 digits.
  int num = i / 10 + i / 1000 + 1 + 1;
  int chunks = num / dec_chunk_digits + 1;
  char* buf = static_cast<char*>(CRYPTO_malloc(static_cast<size_t>(num) + 3, source_path, __LINE__));
  auto* bn_data = static_cast<BN_ULONG*>(
      CRYPTO_malloc(sizeof(BN_ULONG) * static_cast<size_t>(chunks), source_path, __LINE__));
  BIGNUM* t = nullptr;
  bool ok = false;
  if (buf == nullptr || bn_data == nullptr) {
    bn_raise(BN_F_BN_BN2DEC, ERR_R_MALLOC_FAILURE, source_path);
    goto end;
  }
  // The division below works in place, so it needs a copy.
  t = BN_dup(a);
  if (t == nullptr) goto end;
  if (BN_is_zero(t)) {
    std::strcpy(buf, "0");
  } else {
    char* p = buf;
    size_t left = static_cast<size_t>(num) + 3;
    if (BN_is_negative(t)) {
      *p++ = '-';
      --left;
    }
    int n = 0;
    while (!BN_is_zero(t)) {
      if (n >= chunks) goto end;
      BN_ULONG rem = BN_div_word(t, dec_chunk);
      // Remainders stay below 10^9, so all ones can only mean failure.
      if (rem == BN_MASK2) goto end;
      bn_data[n++] = rem;
    }
    const char* format = "%u";
    // Chunks were stored lowest first. All but the first printed are padded to nine digits, or
    // inner zeros would be lost: 5000000007 is held as 7 and 5.
    for (int k = n - 1; k >= 0; --k) {
      int written = BIO_snprintf(p, left, format, bn_data[k]);
      if (written < 0) goto end;
      p += written;
      left -= static_cast<size_t>(written);
      format = "%09u";
    }
  }
  ok = true;
end:
  CRYPTO_free(bn_data, source_path, __LINE__);
  BN_free(t);
  if (ok) return buf;
  CRYPTO_free(buf, source_path, __LINE__);
  return nullptr;
}

int BN_hex2bn(BIGNUM** bn, const char* a) { return parse(bn, a, true, fill_hex); }

int BN_dec2bn(BIGNUM** bn, const char* a) { return parse(bn, a, false, fill_dec); }

// Accepts decimal, or hexadecimal after 0x or 0X, each with an optional minus in front. The text
// must not be null. Success is 1, not a count of characters.
int BN_asc2bn(BIGNUM** bn, const char* a) {
  const char* p = a;
  if (*p == '-') ++p;
  if (p[0] == '0' && (p[1] == 'X' || p[1] == 'x')) {
    if (!BN_hex2bn(bn, p + 2)) return 0;
  } else if (!BN_dec2bn(bn, p)) {
    return 0;
  }
  if (*a == '-' && !BN_is_zero(*bn)) (*bn)->neg = 1;
  return 1;
}

// One character per write, leading zero nibbles skipped; a short write
// ends the output.
int BN_print(BIO* bp, const BIGNUM* a) {
  auto put = [bp](char c) { return BIO_write(bp, &c, 1) == 1; };
  if (a->neg && !put('-')) return 0;
  // The loop below skips leading zeros and would print nothing for zero.
  if (BN_is_zero(a) && !put('0')) return 0;
  bool leading = true;
  for (int i = a->top - 1; i >= 0; --i) {
    for (int j = BN_BITS2 - 4; j >= 0; j -= 4) {
      unsigned v = (a->d[i] >> j) & 0x0F;
      if (leading && v == 0) continue;
      if (!put(hex_digits[v])) return 0;
      leading = false;
    }
  }
  return 1;
}

}  // extern "C"
