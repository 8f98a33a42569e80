// BIT STRING: the unused-bit count of the content, and single bits.
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"

namespace {

// Converts bit strings between their content octets, a leading count of unused bits followed by
// the data, and a record that keeps that count in the low three flag bits.
// ASN1_STRING_FLAG_BITS_LEFT tells whether the count is valid: decoding sets it, so that encoding
// repeats the same length, while changing a bit clears it, so that encoding works the count out
// from the last set bit. Bit 0 is the top bit of the first byte throughout.
constexpr const char source_path[] = "crypto/asn1/a_bitstr";

}  // namespace

extern "C" int ASN1_BIT_STRING_set(ASN1_BIT_STRING* a, unsigned char* d, int length) {
  return ASN1_STRING_set(a, d, length);
}

// Returns the content length including the count byte. With a null pp nothing is written;
// otherwise *pp must have room for that many bytes and is moved past them.
int i2c_ASN1_BIT_STRING(const ASN1_BIT_STRING* a, unsigned char** pp) {
  if (a == nullptr) return 0;
  int len = a->length;
  int bits = 0;
  if (len > 0) {
    if (a->flags & ASN1_STRING_FLAG_BITS_LEFT) {
      bits = static_cast<int>(a->flags & 0x07);
    } else {
      while (len > 0 && a->data[len - 1] == 0) --len;
      // With no stored count, trailing zero bytes are dropped and the zero bits below the last set
      // bit are counted: data A0 00 shrinks to A0 with 5 unused bits, giving 05 A0.
      if (len > 0) {
        unsigned char j = a->data[len - 1];
        bits = 0;
        while (!(j & (1u << bits)) && bits < 7) ++bits;
      }
    }
  }
  int ret = 1 + len;
  if (pp == nullptr) return ret;
  unsigned char* p = *pp;
  *p++ = static_cast<unsigned char>(bits);
  if (len > 0) {
    std::memcpy(p, a->data, static_cast<size_t>(len));
    p += len;
    // Unused bits go out as zero even if the data has them set.
    p[-1] &= static_cast<unsigned char>(0xFF << bits);
  }
  *pp = p;
  return ret;
}

// On success *pp moves past the content and the old data is replaced; on failure a record passed
// in by the caller is neither changed nor freed.
ASN1_BIT_STRING* c2i_ASN1_BIT_STRING(ASN1_BIT_STRING** a, const unsigned char** pp, long len) {
  int reason;
  if (len < 1) {
    reason = ASN1_R_STRING_TOO_SHORT;
    goto err;
  }
  {
    ASN1_BIT_STRING* ret = (a == nullptr || *a == nullptr) ? ASN1_BIT_STRING_new() : *a;
    if (ret == nullptr) return nullptr;
    const unsigned char* p = *pp;
    int bits = *p++;
    if (bits > 7) {
      reason = ASN1_R_INVALID_BIT_STRING_BITS_LEFT;
    } else {
      unsigned char* s = nullptr;
      if (len > 1) {
        s = static_cast<unsigned char*>(
            CRYPTO_malloc(static_cast<size_t>(len - 1), source_path, __LINE__));
        if (s == nullptr) {
          reason = ERR_R_MALLOC_FAILURE;
          goto err_free;
        }
        std::memcpy(s, p, static_cast<size_t>(len - 1));
        // s[len - 2] is the last data byte, as len also counts the leading byte.
        s[len - 2] &= static_cast<unsigned char>(0xFF << bits);
        p += len - 1;
      }
      ret->flags &= ~0x0FL;
      ret->flags |= ASN1_STRING_FLAG_BITS_LEFT | bits;
      ret->length = static_cast<int>(len - 1);
      CRYPTO_free(ret->data, source_path, __LINE__);
      ret->data = s;
      ret->type = V_ASN1_BIT_STRING;
      if (a != nullptr) *a = ret;
      *pp = p;
      return ret;
    }
  err_free:
    err_raise(ERR_LIB_ASN1, ASN1_F_C2I_ASN1_BIT_STRING, reason, source_path);
    // Only a record allocated here is released.
    if (a == nullptr || *a != ret) ASN1_BIT_STRING_free(ret);
    return nullptr;
  }
err:
  err_raise(ERR_LIB_ASN1, ASN1_F_C2I_ASN1_BIT_STRING, reason, source_path);
  return nullptr;
}

extern "C" int ASN1_BIT_STRING_set_bit(ASN1_BIT_STRING* a, int n, int value) {
  // A negative bit number would index before the data.
  if (a == nullptr || n < 0) return 0;
  // Bit 10 is in byte 1 under mask 0x20.
  int w = n / 8;
  int v = 1 << (7 - (n & 0x07));
  int iv = ~v;
  if (!value) v = 0;
  a->flags &= ~(ASN1_STRING_FLAG_BITS_LEFT | 0x07);
  if (a->length < w + 1 || a->data == nullptr) {
    // A bit past the end already reads as 0, so clearing it needs no growth.
    if (!value) return 1;
    auto* c = static_cast<unsigned char*>(CRYPTO_clear_realloc(
        a->data, static_cast<size_t>(a->length), static_cast<size_t>(w) + 1, source_path,
        __LINE__));
    if (c == nullptr) {
      err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_BIT_STRING_SET_BIT, ERR_R_MALLOC_FAILURE, source_path);
      return 0;
    }
    // The gap up to the new byte must read as zero bits.
    if (w + 1 - a->length > 0)
      std::memset(c + a->length, 0, static_cast<size_t>(w + 1 - a->length));
    a->data = c;
    a->length = w + 1;
  }
  a->data[w] = static_cast<unsigned char>((a->data[w] & iv) | v);
  while (a->length > 0 && a->data[a->length - 1] == 0) --a->length;
  return 1;
}

// Bits past the end read as 0, in line with the trimming done by ASN1_BIT_STRING_set_bit.
extern "C" int ASN1_BIT_STRING_get_bit(const ASN1_BIT_STRING* a, int n) {
  if (a == nullptr || a->data == nullptr || n < 0) return 0;
  int w = n / 8;
  int v = 1 << (7 - (n & 0x07));
  if (a->length < w + 1) return 0;
  return (a->data[w] & v) != 0;
}

// Returns 1 if no bit is set outside those in flags; bytes beyond flags_len allow no bits, and a
// missing string passes.
extern "C" int ASN1_BIT_STRING_check(const ASN1_BIT_STRING* a, const unsigned char* flags,
                                     int flags_len) {
  if (a == nullptr || a->data == nullptr) return 1;
  for (int i = 0; i < a->length; ++i) {
    unsigned char mask = i < flags_len ? ~flags[i] : 0xFF;
    if (a->data[i] & mask) return 0;
  }
  return 1;
}
