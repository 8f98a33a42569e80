// INTEGER and ENUMERATED: a big-endian magnitude with the sign in the type
// word, and its two's-complement content octets.
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/bn.h"
#include "tolvane/crypto.h"

namespace {

// Converts integers between content octets, 64-bit values, big numbers and string records that
// hold a magnitude, with the sign as V_ASN1_NEG in the type. Decoding goes through c2i_ibuf, run
// once without a buffer to validate and measure and again to fill the allocated space; encoding
// goes through i2c_ibuf. The INTEGER and ENUMERATED functions mostly wrap shared helpers that take
// the expected type, so a record of the wrong type is refused.
constexpr const char source_path[] = "crypto/asn1/a_int";

// Copies src to dst (which may be src itself) in two's complement when neg
// is set, from the last byte to the first.
void twos_complement(unsigned char* dst, const unsigned char* src, size_t len, unsigned char neg) {
  // neg is 0xFF or 0. With 0xFF each byte is inverted and 1 is added at the low end, so 01 00
  // becomes FF 00; with 0 the bytes are copied as they are.
  unsigned int carry = neg & 1;
  dst += len;
  src += len;
  while (len-- > 0) {
    carry += static_cast<unsigned char>(*--src ^ neg);
    *--dst = static_cast<unsigned char>(carry);
    carry >>= 8;
  }
}

// Turns content octets into a magnitude and returns its length, or 0 with an error raised for
// empty or non-minimal content. b may be null to measure only, and pneg receives nonzero for a
// negative value.
size_t c2i_ibuf(unsigned char* b, int* pneg, const unsigned char* p, size_t plen) {
  if (plen == 0) {
    err_raise(ERR_LIB_ASN1, ASN1_F_C2I_IBUF, ASN1_R_ILLEGAL_ZERO_CONTENT, source_path);
    return 0;
  }
  int neg = p[0] & 0x80;
  if (pneg != nullptr) *pneg = neg;
  // A single byte cannot have padding, and reading p[1] below would pass its end.
  if (plen == 1) {
    if (b != nullptr) b[0] = neg ? static_cast<unsigned char>(-p[0]) : p[0];
    return 1;
  }
  int pad = 0;
  if (p[0] == 0) {
    pad = 1;
  } else if (p[0] == 0xFF) {
    // FF 00 ... 00 is the least value of its length and has no pad.
    for (size_t i = 1; i < plen; ++i) pad |= p[i];
    pad = pad != 0 ? 1 : 0;
  }
  // A pad byte is allowed only where the next byte's top bit would give the wrong sign. 00 80 is
  // 128 and FF 7F is -129, but 00 7F and FF 80 are refused.
  if (pad && (neg == (p[1] & 0x80))) {
    err_raise(ERR_LIB_ASN1, ASN1_F_C2I_IBUF, ASN1_R_ILLEGAL_PADDING, source_path);
    return 0;
  }
  plen -= static_cast<size_t>(pad);
  if (b != nullptr) twos_complement(b, p + pad, plen, neg ? 0xFF : 0);
  return plen;
}

// The reverse of c2i_ibuf: returns the content length and, given a buffer, writes there and
// advances *pp.
size_t i2c_ibuf(const unsigned char* b, size_t blen, int neg, unsigned char** pp) {
  static constexpr unsigned char zero = 0;
  unsigned int pad = 0;
  unsigned char pb = 0;
  if (b != nullptr && blen != 0) {
    size_t ret = blen;
    unsigned int i = b[0];
    // A positive magnitude with its top bit set needs a 00 in front, or it would read as negative:
    // 128 becomes 00 80.
    if (!neg && i > 127) {
      pad = 1;
      pb = 0;
    } else if (neg) {
      pb = 0xFF;
      // A negative magnitude fits its own length up to 80 00 ... 00. So -128 is 80, while -129
      // (magnitude 81) becomes FF 7F and -32769 (80 01) becomes FF 7F FF.
      if (i > 128) {
        pad = 1;
      } else if (i == 128) {
        for (size_t j = 1; j < blen; ++j) pad |= b[j];
        pad = pad != 0 ? 1 : 0;
      }
    }
    ret += pad;
    if (pp == nullptr || *pp == nullptr) return ret;
    unsigned char* p = *pp;
    if (pad) *p++ = pb;
    twos_complement(p, b, blen, pb);
    *pp += ret;
    return ret;
  }
  // An empty magnitude is encoded as one zero byte, since an INTEGER must have content.
  if (pp != nullptr && *pp != nullptr) {
    **pp = zero;
    *pp += 1;
  }
  return 1;
}

// Minimal big-endian bytes of r into b (eight bytes); their count.
size_t asn1_put_uint64(unsigned char b[8], uint64_t r) {
  size_t off = 8;
  // The loop body runs at least once, so 0 gives one zero byte. For 0x0102 the bytes land at 6 and
  // 7, then move to the front, and 2 is returned.
  do {
    b[--off] = static_cast<unsigned char>(r);
    r >>= 8;
  } while (r != 0);
  std::memmove(b, b + off, 8 - off);
  return 8 - off;
}

bool asn1_get_uint64(uint64_t* pr, const unsigned char* b, size_t blen) {
  // Counts bytes, not value, so a nine-byte magnitude is refused even if it starts with zeros.
  if (blen > 8) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_GET_UINT64, ASN1_R_TOO_LARGE, source_path);
    return false;
  }
  if (b == nullptr) return false;
  uint64_t r = 0;
  for (size_t i = 0; i < blen; ++i) r = (r << 8) | b[i];
  *pr = r;
  return true;
}

constexpr uint64_t int64_max = 0x7FFFFFFFFFFFFFFFULL;

// Joins magnitude and sign. The magnitude 2^63 is valid only when negative and is handled apart,
// because it has no positive int64_t to negate.
bool asn1_get_int64(int64_t* pr, const unsigned char* b, size_t blen, int neg) {
  uint64_t r;
  if (!asn1_get_uint64(&r, b, blen)) return false;
  if (neg) {
    if (r <= int64_max) {
      *pr = -static_cast<int64_t>(r);
    } else if (r == int64_max + 1) {
      *pr = INT64_MIN;
    } else {
      err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_GET_INT64, ASN1_R_TOO_SMALL, source_path);
      return false;
    }
  } else {
    if (r > int64_max) {
      err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_GET_INT64, ASN1_R_TOO_LARGE, source_path);
      return false;
    }
    *pr = static_cast<int64_t>(r);
  }
  return true;
}

int asn1_string_get_int64(int64_t* pr, const ASN1_STRING* a, int itype) {
  if (a == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_STRING_GET_INT64, ERR_R_PASSED_NULL_PARAMETER, source_path);
    return 0;
  }
  // The sign bit is masked off so that negative values match the expected type too.
  if ((a->type & ~V_ASN1_NEG) != itype) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_STRING_GET_INT64, ASN1_R_WRONG_INTEGER_TYPE, source_path);
    return 0;
  }
  return asn1_get_int64(pr, a->data, static_cast<size_t>(a->length), a->type & V_ASN1_NEG) ? 1 : 0;
}

int asn1_string_set_int64(ASN1_STRING* a, int64_t r, int itype) {
  unsigned char tbuf[8];
  a->type = itype;
  uint64_t magnitude;
  if (r < 0) {
    // Negating in unsigned arithmetic also works for INT64_MIN, giving 2^63, where negating the
    // signed value would overflow.
    magnitude = 0 - static_cast<uint64_t>(r);
    a->type |= V_ASN1_NEG;
  } else {
    magnitude = static_cast<uint64_t>(r);
  }
  size_t l = asn1_put_uint64(tbuf, magnitude);
  return ASN1_STRING_set(a, tbuf, static_cast<int>(l));
}

// Null gives 0. A wrong type or a value outside the 32-bit range gives -1, the same result as a
// stored -1.
long asn1_get_long(const ASN1_STRING* a, int itype) {
  int64_t r;
  if (a == nullptr) return 0;
  if (!asn1_string_get_int64(&r, a, itype)) return -1;
  if (r > 2147483647 || r < -2147483647 - 1) return -1;
  return static_cast<long>(r);
}

}  // namespace

// Reads len content octets, without tag or length. *pp and *a are updated only on success, and an
// existing *a is reused.
ASN1_INTEGER* c2i_ASN1_INTEGER(ASN1_INTEGER** a, const unsigned char** pp, long len) {
  if (len < 0) return nullptr;
  int neg;
  size_t r = c2i_ibuf(nullptr, nullptr, *pp, static_cast<size_t>(len));
  if (r == 0) return nullptr;
  ASN1_INTEGER* ret = (a == nullptr || *a == nullptr) ? ASN1_INTEGER_new() : *a;
  if (ret == nullptr) return nullptr;
  // Null data makes this reserve r bytes without copying; the second c2i_ibuf call fills them.
  if (ASN1_STRING_set(ret, nullptr, static_cast<int>(r)) == 0) {
    err_raise(ERR_LIB_ASN1, ASN1_F_C2I_ASN1_INTEGER, ERR_R_MALLOC_FAILURE, source_path);
    if (a == nullptr || *a != ret) ASN1_INTEGER_free(ret);
    return nullptr;
  }
  c2i_ibuf(ret->data, &neg, *pp, static_cast<size_t>(len));
  // The sign is also cleared explicitly, as a reused record may still be marked negative from its
  // last value.
  if (neg != 0)
    ret->type |= V_ASN1_NEG;
  else
    ret->type &= ~V_ASN1_NEG;
  *pp += len;
  if (a != nullptr) *a = ret;
  return ret;
}

int i2c_ASN1_INTEGER(const ASN1_INTEGER* a, unsigned char** pp) {
  return static_cast<int>(
      i2c_ibuf(a->data, static_cast<size_t>(a->length), a->type & V_ASN1_NEG, pp));
}

// Yields the magnitude and sign separately, leaving the range check for a signed result to the
// caller.
int c2i_uint64_int(uint64_t* ret, int* neg, const unsigned char** pp, long len) {
  unsigned char buf[8];
  if (len < 0) return 0;
  size_t buflen = c2i_ibuf(nullptr, nullptr, *pp, static_cast<size_t>(len));
  if (buflen == 0) return 0;
  // Measured without the pad byte, so nine octets 00 FF ... FF still fit buf.
  if (buflen > sizeof(buf)) {
    err_raise(ERR_LIB_ASN1, ASN1_F_C2I_UINT64_INT, ASN1_R_TOO_LARGE, source_path);
    return 0;
  }
  c2i_ibuf(buf, neg, *pp, static_cast<size_t>(len));
  return asn1_get_uint64(ret, buf, buflen) ? 1 : 0;
}

int i2c_uint64_int(unsigned char* p, uint64_t r, int neg) {
  unsigned char buf[8];
  size_t buflen = asn1_put_uint64(buf, r);
  if (p == nullptr) return static_cast<int>(i2c_ibuf(buf, buflen, neg, nullptr));
  // p is this function's own copy, so the caller's pointer does not move.
  return static_cast<int>(i2c_ibuf(buf, buflen, neg, &p));
}

extern "C" ASN1_INTEGER* ASN1_INTEGER_dup(const ASN1_INTEGER* x) { return ASN1_STRING_dup(x); }

extern "C" int ASN1_INTEGER_cmp(const ASN1_INTEGER* x, const ASN1_INTEGER* y) {
  int neg = x->type & V_ASN1_NEG;
  // With different signs the negative value is the smaller.
  if (neg != (y->type & V_ASN1_NEG)) return neg ? -1 : 1;
  int ret = ASN1_STRING_cmp(x, y);
  // Among negative values the larger magnitude is the smaller number, so the order is turned
  // round.
  return neg ? -ret : ret;
}

extern "C" int ASN1_INTEGER_get_int64(int64_t* pr, const ASN1_INTEGER* a) {
  return asn1_string_get_int64(pr, a, V_ASN1_INTEGER);
}

extern "C" int ASN1_INTEGER_set_int64(ASN1_INTEGER* a, int64_t r) {
  return asn1_string_set_int64(a, r, V_ASN1_INTEGER);
}

extern "C" int ASN1_INTEGER_get_uint64(uint64_t* pr, const ASN1_INTEGER* a) {
  if (a == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_STRING_GET_UINT64, ERR_R_PASSED_NULL_PARAMETER,
              source_path);
    return 0;
  }
  if ((a->type & ~V_ASN1_NEG) != V_ASN1_INTEGER) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_STRING_GET_UINT64, ASN1_R_WRONG_INTEGER_TYPE, source_path);
    return 0;
  }
  // A negative value is an error here instead of being wrapped to a large unsigned one.
  if (a->type & V_ASN1_NEG) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_STRING_GET_UINT64, ASN1_R_ILLEGAL_NEGATIVE_VALUE,
              source_path);
    return 0;
  }
  return asn1_get_uint64(pr, a->data, static_cast<size_t>(a->length)) ? 1 : 0;
}

extern "C" int ASN1_INTEGER_set_uint64(ASN1_INTEGER* a, uint64_t r) {
  unsigned char tbuf[8];
  a->type = V_ASN1_INTEGER;
  size_t l = asn1_put_uint64(tbuf, r);
  return ASN1_STRING_set(a, tbuf, static_cast<int>(l));
}

extern "C" int ASN1_INTEGER_set(ASN1_INTEGER* a, long v) {
  return asn1_string_set_int64(a, static_cast<int32_t>(v), V_ASN1_INTEGER);
}

extern "C" long ASN1_INTEGER_get(const ASN1_INTEGER* a) { return asn1_get_long(a, V_ASN1_INTEGER); }

extern "C" int ASN1_ENUMERATED_get_int64(int64_t* pr, const ASN1_ENUMERATED* a) {
  return asn1_string_get_int64(pr, a, V_ASN1_ENUMERATED);
}

extern "C" int ASN1_ENUMERATED_set_int64(ASN1_ENUMERATED* a, int64_t r) {
  return asn1_string_set_int64(a, r, V_ASN1_ENUMERATED);
}

extern "C" int ASN1_ENUMERATED_set(ASN1_ENUMERATED* a, long v) {
  return asn1_string_set_int64(a, static_cast<int32_t>(v), V_ASN1_ENUMERATED);
}

extern "C" long ASN1_ENUMERATED_get(const ASN1_ENUMERATED* a) {
  if (a == nullptr) return 0;
  if ((a->type & ~V_ASN1_NEG) != V_ASN1_ENUMERATED) return -1;
  // More than four magnitude bytes are rejected before any conversion, and without raising an
  // error.
  if (a->length > 4) return -1;
  return asn1_get_long(a, V_ASN1_ENUMERATED);
}

// Reads a whole INTEGER element but takes its content as unsigned, so content 80 gives 128 where
// c2i_ASN1_INTEGER gives -128.
extern "C" ASN1_INTEGER* d2i_ASN1_UINTEGER(ASN1_INTEGER** a, const unsigned char** pp,
                                           long length) {
  ASN1_INTEGER* ret = (a == nullptr || *a == nullptr) ? ASN1_INTEGER_new() : *a;
  if (ret == nullptr) return nullptr;
  const unsigned char* p = *pp;
  long len;
  int tag, xclass;
  int reason = 0;
  int inf = ASN1_get_object(&p, &len, &tag, &xclass, length);
  if (inf & 0x80) {
    reason = ASN1_R_BAD_OBJECT_HEADER;
  } else if (tag != V_ASN1_INTEGER) {
    reason = ASN1_R_EXPECTING_AN_INTEGER;
  } else {
    auto* s = static_cast<unsigned char*>(
        CRYPTO_malloc(static_cast<size_t>(len) + 1, source_path, __LINE__));
    if (s == nullptr) {
      reason = ERR_R_MALLOC_FAILURE;
    } else {
      ret->type = V_ASN1_INTEGER;
      if (len != 0) {
        // Drops one leading zero byte, the sign padding, but keeps a lone 00 as the value zero.
        if (*p == 0 && len != 1) {
          ++p;
          --len;
        }
        std::memcpy(s, p, static_cast<size_t>(len));
        p += len;
      }
      CRYPTO_free(ret->data, source_path, __LINE__);
      ret->data = s;
      ret->length = static_cast<int>(len);
      if (a != nullptr) *a = ret;
      *pp = p;
      return ret;
    }
  }
  err_raise(ERR_LIB_ASN1, ASN1_F_D2I_ASN1_UINTEGER, reason, source_path);
  // A record passed in through a stays with the caller.
  if (a == nullptr || *a != ret) ASN1_INTEGER_free(ret);
  return nullptr;
}

namespace {

// Given a null bn, BN_bin2bn allocates the result, which then belongs to the caller.
BIGNUM* asn1_string_to_bn(const ASN1_INTEGER* ai, BIGNUM* bn, int itype) {
  if ((ai->type & ~V_ASN1_NEG) != itype) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_STRING_TO_BN, ASN1_R_WRONG_INTEGER_TYPE, source_path);
    return nullptr;
  }
  BIGNUM* ret = BN_bin2bn(ai->data, ai->length, bn);
  if (ret == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_STRING_TO_BN, ASN1_R_BN_LIB, source_path);
    return nullptr;
  }
  // The bytes carry no sign, so it is applied after the conversion.
  if (ai->type & V_ASN1_NEG) BN_set_negative(ret, 1);
  return ret;
}

// Fills ai if given, else a new record that the caller must free; on failure only a new one is
// freed here.
ASN1_STRING* bn_to_asn1_string(const BIGNUM* bn, ASN1_STRING* ai, int atype) {
  ASN1_INTEGER* ret;
  if (ai == nullptr) {
    ret = ASN1_STRING_type_new(atype);
    if (ret == nullptr) {
      err_raise(ERR_LIB_ASN1, ASN1_F_BN_TO_ASN1_STRING, ERR_R_NESTED_ASN1_ERROR, source_path);
      return nullptr;
    }
  } else {
    ret = ai;
    // Assigning the type also drops a sign left from the record's former value.
    ret->type = atype;
  }
  if (BN_is_negative(bn) && !BN_is_zero(bn)) ret->type |= V_ASN1_NEG;
  // Rounds bits up to bytes: 256 has 9 bits and needs 2 bytes. Zero has 0 bits but is stored as
  // one zero byte, hence the minimum of 1.
  int len = (BN_num_bits(bn) + 7) / 8;
  if (len == 0) len = 1;
  if (ASN1_STRING_set(ret, nullptr, len) == 0) {
    err_raise(ERR_LIB_ASN1, ASN1_F_BN_TO_ASN1_STRING, ERR_R_MALLOC_FAILURE, source_path);
    if (ret != ai) ASN1_INTEGER_free(ret);
    return nullptr;
  }
  if (BN_is_zero(bn))
    ret->data[0] = 0;
  else
    len = BN_bn2bin(bn, ret->data);
  ret->length = len;
  return ret;
}

}  // namespace

extern "C" BIGNUM* ASN1_INTEGER_to_BN(const ASN1_INTEGER* ai, BIGNUM* bn) {
  return asn1_string_to_bn(ai, bn, V_ASN1_INTEGER);
}

extern "C" BIGNUM* ASN1_ENUMERATED_to_BN(const ASN1_ENUMERATED* ai, BIGNUM* bn) {
  return asn1_string_to_bn(ai, bn, V_ASN1_ENUMERATED);
}

extern "C" ASN1_INTEGER* BN_to_ASN1_INTEGER(const BIGNUM* bn, ASN1_INTEGER* ai) {
  return bn_to_asn1_string(bn, ai, V_ASN1_INTEGER);
}

extern "C" ASN1_ENUMERATED* BN_to_ASN1_ENUMERATED(const BIGNUM* bn, ASN1_ENUMERATED* ai) {
  return bn_to_asn1_string(bn, ai, V_ASN1_ENUMERATED);
}
