// Text in one of four input forms stored as the most restrictive string
// type that the mask allows and the characters fit.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/ctype.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/a_mbstr";

void raise(int reason) { err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_MBSTRING_NCOPY, reason, source_path); }

// The value goes unused: each call adds one to the long behind arg, so a UTF-8 walk ends with
// characters counted, not bytes. The caller must zero the counter first.
int in_utf8(unsigned long, void* arg) {
  ++*static_cast<long*>(arg);
  return 1;
}

// Narrows the mask behind arg by one character. Bits are only cleared, so the order of the
// characters does not matter. With all types allowed, '7' clears nothing, 'A' drops NumericString,
// 0xE9 also drops PrintableString and IA5String, and 0x20AC drops T61String as well.
// UniversalString and UTF8String bits are not tested and survive.
int type_str(unsigned long value, void* arg) {
  auto* pmask = static_cast<unsigned long*>(arg);
  unsigned long types = *pmask;
  // The class helpers take characters; a wider code point belongs to no
  // class (tolv_isdigit would see only its low byte).
  int native = value > 127 ? -1 : static_cast<int>(value);
  if ((types & B_ASN1_NUMERICSTRING) && !((native >= 0 && tolv_isdigit(native)) || native == ' '))
    types &= ~B_ASN1_NUMERICSTRING;
  if ((types & B_ASN1_PRINTABLESTRING) && !tolv_ctype_check(native, CTYPE_MASK_asn1print))
    types &= ~B_ASN1_PRINTABLESTRING;
  if ((types & B_ASN1_IA5STRING) && value > 127) types &= ~B_ASN1_IA5STRING;
  if ((types & B_ASN1_T61STRING) && value > 0xFF) types &= ~B_ASN1_T61STRING;
  if ((types & B_ASN1_BMPSTRING) && value > 0xFFFF) types &= ~B_ASN1_BMPSTRING;
  // No allowed type is left for this character. The negative result stops the walk, and the
  // caller's mask keeps its last nonzero value.
  if (!types) return -1;
  *pmask = types;
  return 1;
}

// Measuring pass for UTF-8 output: UTF8_putc with a null buffer only reports the size, so 0xE9
// adds 2 and 0x20AC adds 3. The total must match what cpy_utf8 later writes.
int out_utf8(unsigned long value, void* arg) {
  int len = UTF8_putc(nullptr, -1, value);
  auto* outlen = static_cast<long*>(arg);
  if (*outlen > LONG_MAX - len) return -1;
  *outlen += len;
  return 1;
}

// The copy callbacks get the address of a write pointer and leave it after the bytes they stored.
// They check no bounds, so the buffer must already be sized for the whole text. Here the cast
// keeps one byte, which is enough because type_str removed the one-byte types for values above
// 0xFF.
int cpy_asc(unsigned long value, void* arg) {
  auto** p = static_cast<unsigned char**>(arg);
  *(*p)++ = static_cast<unsigned char>(value);
  return 1;
}

// Big-endian pair: 0x20AC is stored as 20 AC. Higher bits would be lost, but BMPString is chosen
// only when no value exceeds 0xFFFF.
int cpy_bmp(unsigned long value, void* arg) {
  auto** p = static_cast<unsigned char**>(arg);
  *(*p)++ = static_cast<unsigned char>(value >> 8);
  *(*p)++ = static_cast<unsigned char>(value);
  return 1;
}

int cpy_univ(unsigned long value, void* arg) {
  auto** p = static_cast<unsigned char**>(arg);
  *(*p)++ = static_cast<unsigned char>(value >> 24);
  *(*p)++ = static_cast<unsigned char>(value >> 16);
  *(*p)++ = static_cast<unsigned char>(value >> 8);
  *(*p)++ = static_cast<unsigned char>(value);
  return 1;
}

int cpy_utf8(unsigned long value, void* arg) {
  auto** p = static_cast<unsigned char**>(arg);
  *p += UTF8_putc(*p, 6, value);
  return 1;
}

// Attaches the limit that was broken to the latest error, so it has to follow raise.
void size_data(const char* name, long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", value);
  ERR_add_error_data(2, name, text);
}

}  // namespace

// Decodes one character per turn and hands it to rfunc. Returns 1 when the input is used up, which
// includes empty input, and -1 for malformed input. A callback result of zero or less ends the
// walk and is returned as it is. With a null rfunc the input is only checked for form.
int traverse_string(const unsigned char* p, int len, int inform,
                    int (*rfunc)(unsigned long value, void* in), void* arg) {
  while (len > 0) {
    unsigned long value;
    // A character cut short at the end is a malformed input.
    if ((inform == MBSTRING_BMP && len < 2) || (inform == MBSTRING_UNIV && len < 4)) return -1;
    if (inform == MBSTRING_ASC) {
      value = *p++;
      --len;
    } else if (inform == MBSTRING_BMP) {
      value = static_cast<unsigned long>(*p++) << 8;
      value |= *p++;
      len -= 2;
    } else if (inform == MBSTRING_UNIV) {
      value = static_cast<unsigned long>(*p++) << 24;
      value |= static_cast<unsigned long>(*p++) << 16;
      value |= static_cast<unsigned long>(*p++) << 8;
      value |= *p++;
      len -= 4;
    } else {
      // UTF8_getc gives the number of bytes used, so pointer and remaining length move together by
      // that amount.
      int ret = UTF8_getc(p, len, &value);
      if (ret < 0) return -1;
      len -= ret;
      p += ret;
    }
    if (rfunc != nullptr) {
      int ret = frame::invoke_callback(rfunc, value, arg);
      if (ret <= 0) return ret;
    }
  }
  return 1;
}

extern "C" int ASN1_mbstring_copy(ASN1_STRING** out, const unsigned char* in, int len, int inform,
                                  unsigned long mask) {
  // Zero for both bounds switches the length checks off, since they apply only to positive limits.
  return ASN1_mbstring_ncopy(out, in, len, inform, mask, 0, 0);
}

// Works in passes over the same input: count the characters, narrow the mask, then copy or
// convert. Returns the chosen type, or -1 with an error raised. For example, BMP input 00 41 00 42
// with PrintableString and BMPString allowed counts 2 characters, picks PrintableString and stores
// "AB".
extern "C" int ASN1_mbstring_ncopy(ASN1_STRING** out, const unsigned char* in, int len_in,
                                   int inform, unsigned long mask, long minsize, long maxsize) {
  size_t length = len_in == -1 ? std::strlen(reinterpret_cast<const char*>(in)) : static_cast<size_t>(len_in);
  // Later arithmetic and the string's length field use int. A negative length other than -1 is
  // refused here as well.
  if (len_in < -1 || length > static_cast<size_t>(INT_MAX)) {
    raise(ASN1_R_STRING_TOO_LONG);
    return -1;
  }
  int len = static_cast<int>(length);
  if (!mask) mask = DIRSTRING_TYPE;
  long nchar;
  switch (inform) {
    case MBSTRING_BMP:
      // An odd byte count would leave half a character, and the halving below would hide it.
      if (len & 1) {
        raise(ASN1_R_INVALID_BMPSTRING_LENGTH);
        return -1;
      }
      nchar = len >> 1;
      break;
    case MBSTRING_UNIV:
      if (len & 3) {
        raise(ASN1_R_INVALID_UNIVERSALSTRING_LENGTH);
        return -1;
      }
      nchar = len >> 2;
      break;
    case MBSTRING_UTF8:
      nchar = 0;
      // UTF-8 characters vary in size, so they can only be counted by decoding. This also proves
      // the input well formed before later passes rely on it.
      if (traverse_string(in, len, MBSTRING_UTF8, in_utf8, &nchar) < 0) {
        raise(ASN1_R_INVALID_UTF8STRING);
        return -1;
      }
      break;
    case MBSTRING_ASC:
      nchar = len;
      break;
    default:
      raise(ASN1_R_UNKNOWN_FORMAT);
      return -1;
  }
  // Both limits count characters, not bytes: four bytes of BMP input are two characters.
  if (minsize > 0 && nchar < minsize) {
    raise(ASN1_R_STRING_TOO_SHORT);
    size_data("minsize=", minsize);
    return -1;
  }
  if (maxsize > 0 && nchar > maxsize) {
    raise(ASN1_R_STRING_TOO_LONG);
    size_data("maxsize=", maxsize);
    return -1;
  }
  // From here on mask holds just the types that can carry every character. Empty input leaves it
  // as given.
  if (traverse_string(in, len, inform, type_str, &mask) < 0) {
    raise(ASN1_R_ILLEGAL_CHARACTERS);
    return -1;
  }
  int outform = MBSTRING_ASC;
  int str_type;
  // The tests run from the narrowest type to the widest, so their order decides the result. The
  // four types at the top share one-byte output.
  if (mask & B_ASN1_NUMERICSTRING) {
    str_type = V_ASN1_NUMERICSTRING;
  } else if (mask & B_ASN1_PRINTABLESTRING) {
    str_type = V_ASN1_PRINTABLESTRING;
  } else if (mask & B_ASN1_IA5STRING) {
    str_type = V_ASN1_IA5STRING;
  } else if (mask & B_ASN1_T61STRING) {
    str_type = V_ASN1_T61STRING;
  } else if (mask & B_ASN1_BMPSTRING) {
    str_type = V_ASN1_BMPSTRING;
    outform = MBSTRING_BMP;
  } else if (mask & B_ASN1_UNIVERSALSTRING) {
    str_type = V_ASN1_UNIVERSALSTRING;
    outform = MBSTRING_UNIV;
  } else {
    str_type = V_ASN1_UTF8STRING;
    outform = MBSTRING_UTF8;
  }
  // A null out asks only which type would be used, and nothing is allocated.
  if (out == nullptr) return str_type;
  ASN1_STRING* dest;
  bool made = false;
  if (*out != nullptr) {
    dest = *out;
    // A string supplied by the caller is emptied and retyped in place. Data is set to null at
    // once, so a later failure leaves no pointer to freed memory.
    CRYPTO_free(dest->data, source_path, __LINE__);
    dest->data = nullptr;
    dest->length = 0;
    dest->type = str_type;
  } else {
    dest = ASN1_STRING_type_new(str_type);
    if (dest == nullptr) {
      raise(ERR_R_MALLOC_FAILURE);
      return -1;
    }
    made = true;
    *out = dest;
  }
  // Same width in and out, so the bytes can be copied without decoding.
  if (inform == outform) {
    if (!ASN1_STRING_set(dest, in, len)) {
      // The copy failed: the result must not read as success, and a string
      // made here does not stay behind.
      if (made) {
        ASN1_STRING_free(dest);
        *out = nullptr;
      }
      raise(ERR_R_MALLOC_FAILURE);
      return -1;
    }
    return str_type;
  }
  // Sized in 64 bits: four bytes per character may not fit a 32-bit length.
  uint64_t outlen;
  int (*cpyfunc)(unsigned long, void*);
  switch (outform) {
    case MBSTRING_ASC:
      outlen = static_cast<uint64_t>(nchar);
      cpyfunc = cpy_asc;
      break;
    case MBSTRING_BMP:
      outlen = static_cast<uint64_t>(nchar) * 2;
      cpyfunc = cpy_bmp;
      break;
    case MBSTRING_UNIV:
      outlen = static_cast<uint64_t>(nchar) * 4;
      cpyfunc = cpy_univ;
      break;
    default: {
      long utf8len = 0;
      // The UTF-8 size depends on each value. A total that overflows becomes UINT64_MAX, which the
      // limit below turns into an allocation failure.
      if (traverse_string(in, len, inform, out_utf8, &utf8len) < 0) utf8len = -1;
      outlen = utf8len < 0 ? UINT64_MAX : static_cast<uint64_t>(utf8len);
      cpyfunc = cpy_utf8;
      break;
    }
  }
  unsigned char* p = nullptr;
  // The strict comparison leaves room for the extra zero byte placed after the text.
  if (outlen < static_cast<uint64_t>(INT_MAX))
    p = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(outlen) + 1, source_path, __LINE__));
  if (p == nullptr) {
    if (made) {
      ASN1_STRING_free(dest);
      *out = nullptr;
    }
    raise(ERR_R_MALLOC_FAILURE);
    return -1;
  }
  dest->length = static_cast<int>(outlen);
  // Data takes the start of the buffer before the last pass, because that pass moves p to the end.
  dest->data = p;
  p[dest->length] = 0;
  traverse_string(in, len, inform, cpyfunc, &p);
  return str_type;
}
