// The identifier and length octets of BER/DER, and the ASN1_STRING record.
#include <climits>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"

namespace {

// Reads and writes the tag and length octets in front of an element, and manages ASN1_STRING, a
// byte buffer with a type, a length and flags. ASN1_object_size and ASN1_put_object belong
// together: the writer does not check for room, so a caller sizes first, allocates, then writes.
// Readers and writers advance the caller's pointer past what they handled. A string owns its data
// unless the NDEF flag is set, and the embed flag says whether the record itself may be freed.
constexpr const char source_path[] = "crypto/asn1/asn1_lib";

// Reads the length octets; false for a malformed or over-long length.
bool read_length(const unsigned char** pp, long* rl, long max, int* inf) {
  const unsigned char* p = *pp;
  if (max-- < 1) return false;
  // 0x80 alone announces the indefinite form: the length is unknown, and the content runs up to an
  // end marker of two zero octets.
  if (*p == 0x80) {
    *inf = 1;
    *rl = 0;
    *pp = p + 1;
    return true;
  }
  *inf = 0;
  unsigned long n = *p & 0x7F;
  if (!(*p++ & 0x80)) {
    *rl = static_cast<long>(n);
    *pp = p;
    return true;
  }
  // The long form needs one octet beyond its length octets.
  if (max < static_cast<long>(n) + 1) return false;
  // Leading zeros are dropped before the size limit is applied, so 85 00 00 00 01 00 is still read
  // as 256.
  while (n > 0 && *p == 0) {
    ++p;
    --n;
  }
  if (n > 4) return false;
  unsigned long ret = 0;
  while (n-- > 0) ret = (ret << 8) | *p++;
  // Keeps the length within a 32-bit int, to which callers narrow it.
  if (ret > 0x7FFFFFFFUL) return false;
  *rl = static_cast<long>(ret);
  *pp = p;
  return true;
}

}  // namespace

// The result combines the constructed bit 0x20, 1 for an indefinite length and 0x80 for an error,
// so 0x21 is a constructed element of indefinite length. Callers must test 0x80 before using the
// rest.
extern "C" int ASN1_get_object(const unsigned char** pp, long* plength, int* ptag, int* pclass,
                               long omax) {
  const unsigned char* p = *pp;
  long max = omax;
  long len = 0;
  int inf = 0;
  if (omax <= 0) goto err;
  {
    int ret = *p & V_ASN1_CONSTRUCTED;
    int xclass = *p & V_ASN1_PRIVATE;
    long tag = *p & V_ASN1_PRIMITIVE_TAG;
    // All five tag bits set means the number follows in groups of seven bits, highest first: 1F 81
    // 00 is tag 128.
    if (tag == V_ASN1_PRIMITIVE_TAG) {
      ++p;
      if (--max == 0) goto err;
      long l = 0;
      while (*p & 0x80) {
        l = (l << 7) | (*p++ & 0x7F);
        if (--max == 0) goto err;
        // Checked before the next shift: seven more bits on top of 0xFFFFFF still fit an int.
        if (l > 0xFFFFFF) goto err;
      }
      l = (l << 7) | (*p++ & 0x7F);
      tag = l;
      if (--max == 0) goto err;
    } else {
      ++p;
      if (--max == 0) goto err;
    }
    if (!read_length(&p, &len, max, &inf)) goto err;
    // A primitive element cannot have an indefinite length, as only nested elements can be
    // followed by an end marker.
    if (inf && !(ret & V_ASN1_CONSTRUCTED)) goto err;
    *ptag = static_cast<int>(tag);
    *pclass = xclass;
    *plength = len;
    // Unlike the failures at err, this one has set the outputs and moves the pointer past the
    // header, so a caller can still see what was announced.
    if (len > omax - (p - *pp)) {
      err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_GET_OBJECT, ASN1_R_TOO_LONG, source_path);
      ret |= 0x80;
    }
    *pp = p;
    return ret | inf;
  }
err:
  err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_GET_OBJECT, ASN1_R_HEADER_TOO_LONG, source_path);
  return 0x80;
}

// A constructed value of 2 asks for the indefinite form: length is then ignored, and the caller
// must finish the content with ASN1_put_eoc.
extern "C" void ASN1_put_object(unsigned char** pp, int constructed, int length, int tag,
                                int xclass) {
  unsigned char* p = *pp;
  int i = (constructed ? V_ASN1_CONSTRUCTED : 0) | (xclass & V_ASN1_PRIVATE);
  if (tag < 31) {
    *p++ = static_cast<unsigned char>(i | (tag & V_ASN1_PRIMITIVE_TAG));
  } else {
    *p++ = static_cast<unsigned char>(i | V_ASN1_PRIMITIVE_TAG);
    int groups = 0;
    for (unsigned t = static_cast<unsigned>(tag); t != 0; t >>= 7) ++groups;
    for (int g = groups - 1; g >= 0; --g) {
      unsigned char b = (static_cast<unsigned>(tag) >> (7 * g)) & 0x7F;
      *p++ = static_cast<unsigned char>(g ? b | 0x80 : b);
    }
  }
  if (constructed == 2) {
    *p++ = 0x80;
  } else if (length <= 127) {
    *p++ = static_cast<unsigned char>(length);
  } else {
    int k = 0;
    // Counts the octets the length needs; 256 takes two and is written as 82 01 00.
    for (unsigned l = static_cast<unsigned>(length); l != 0; l >>= 8) ++k;
    *p++ = static_cast<unsigned char>(0x80 | k);
    for (int b = k - 1; b >= 0; --b) *p++ = static_cast<unsigned char>(length >> (8 * b));
  }
  *pp = p;
}

extern "C" int ASN1_put_eoc(unsigned char** pp) {
  unsigned char* p = *pp;
  *p++ = 0;
  *p++ = 0;
  *pp = p;
  return 2;
}

extern "C" int ASN1_object_size(int constructed, int length, int tag) {
  if (length < 0) return -1;
  int ret = 1;
  if (tag >= 31) {
    for (unsigned t = static_cast<unsigned>(tag); t != 0; t >>= 7) ++ret;
  }
  if (constructed == 2) {
    // One octet for 0x80 and two for the end marker that ASN1_put_eoc adds later.
    ret += 3;
  } else {
    ++ret;
    if (length > 127) {
      for (unsigned l = static_cast<unsigned>(length); l != 0; l >>= 8) ++ret;
    }
  }
  // Refuses a total that would overflow int; callers see -1.
  if (ret >= INT_MAX - length) return -1;
  return ret + length;
}

// Running out of input counts as the end too, so 1 does not prove that a marker was there. The
// pointer moves only past a real marker.
extern "C" int ASN1_const_check_infinite_end(const unsigned char** p, long len) {
  if (len <= 0) return 1;
  if (len >= 2 && (*p)[0] == 0 && (*p)[1] == 0) {
    *p += 2;
    return 1;
  }
  return 0;
}

extern "C" int ASN1_check_infinite_end(unsigned char** p, long len) {
  const unsigned char* q = *p;
  int ret = ASN1_const_check_infinite_end(&q, len);
  *p = const_cast<unsigned char*>(q);
  return ret;
}

extern "C" ASN1_STRING* ASN1_STRING_type_new(int type) {
  auto* ret = static_cast<ASN1_STRING*>(CRYPTO_zalloc(sizeof(ASN1_STRING), source_path, __LINE__));
  if (ret == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_STRING_TYPE_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  ret->type = type;
  return ret;
}

extern "C" ASN1_STRING* ASN1_STRING_new(void) { return ASN1_STRING_type_new(V_ASN1_OCTET_STRING); }

// Copies the data in and adds a zero octet that length does not count. A negative len_in means
// data is terminated text.
extern "C" int ASN1_STRING_set(ASN1_STRING* str, const void* data, int len_in) {
  size_t len;
  if (len_in < 0) {
    if (data == nullptr) return 0;
    len = std::strlen(static_cast<const char*>(data));
  } else {
    len = static_cast<size_t>(len_in);
  }
  if (len > INT_MAX - 1) {
    err_raise(ERR_LIB_ASN1, 0, ASN1_R_TOO_LARGE, source_path);
    return 0;
  }
  // The buffer is reused only when the new length is smaller than the old one, so the extra zero
  // fits even in a buffer handed over without one.
  if (static_cast<size_t>(str->length) <= len || str->data == nullptr) {
    auto* c = static_cast<unsigned char*>(CRYPTO_realloc(str->data, len + 1, source_path, __LINE__));
    if (c == nullptr) {
      err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_STRING_SET, ERR_R_MALLOC_FAILURE, source_path);
      return 0;
    }
    str->data = c;
  }
  str->length = static_cast<int>(len);
  // Null data with a length only reserves room; the caller has to fill it.
  if (data != nullptr) {
    std::memcpy(str->data, data, len);
    str->data[len] = 0;
  }
  return 1;
}

// Takes ownership of data, which must come from the library's allocator because it is freed with
// CRYPTO_free. The old buffer is released first.
extern "C" void ASN1_STRING_set0(ASN1_STRING* str, void* data, int len) {
  CRYPTO_free(str->data, source_path, __LINE__);
  str->data = static_cast<unsigned char*>(data);
  str->length = len;
}

extern "C" int ASN1_STRING_copy(ASN1_STRING* dst, const ASN1_STRING* str) {
  if (str == nullptr) return 0;
  dst->type = str->type;
  if (!ASN1_STRING_set(dst, str->data, str->length)) return 0;
  // The embed flag tells where dst itself lives, not what it holds, so dst keeps its own.
  dst->flags = (str->flags & ~ASN1_STRING_FLAG_EMBED) | (dst->flags & ASN1_STRING_FLAG_EMBED);
  return 1;
}

extern "C" ASN1_STRING* ASN1_STRING_dup(const ASN1_STRING* str) {
  if (str == nullptr) return nullptr;
  ASN1_STRING* ret = ASN1_STRING_new();
  if (ret == nullptr) return nullptr;
  if (!ASN1_STRING_copy(ret, str)) {
    ASN1_STRING_free(ret);
    return nullptr;
  }
  return ret;
}

// Shorter strings sort first, then bytes decide, then the type; this is not dictionary order.
extern "C" int ASN1_STRING_cmp(const ASN1_STRING* a, const ASN1_STRING* b) {
  int i = a->length - b->length;
  if (i == 0) {
    if (a->length != 0) i = std::memcmp(a->data, b->data, static_cast<size_t>(a->length));
    if (i == 0) return a->type - b->type;
  }
  return i;
}

void asn1_string_embed_free(ASN1_STRING* a, int embed) {
  if (a == nullptr) return;
  // NDEF marks data the string does not own.
  if (!(a->flags & ASN1_STRING_FLAG_NDEF)) CRYPTO_free(a->data, source_path, __LINE__);
  // An embedded record is part of a larger structure and goes away with that one.
  if (embed == 0) CRYPTO_free(a, source_path, __LINE__);
}

extern "C" void ASN1_STRING_free(ASN1_STRING* a) {
  if (a == nullptr) return;
  asn1_string_embed_free(a, a->flags & ASN1_STRING_FLAG_EMBED);
}

extern "C" void ASN1_STRING_clear_free(ASN1_STRING* a) {
  if (a == nullptr) return;
  if (a->data != nullptr && !(a->flags & ASN1_STRING_FLAG_NDEF))
    TOLVANE_cleanse(a->data, static_cast<size_t>(a->length));
  ASN1_STRING_free(a);
}

extern "C" int ASN1_STRING_length(const ASN1_STRING* x) { return x->length; }
// Changes the number only; the buffer must already hold len bytes.
extern "C" void ASN1_STRING_length_set(ASN1_STRING* x, int len) { x->length = len; }
extern "C" int ASN1_STRING_type(const ASN1_STRING* x) { return x->type; }
extern "C" unsigned char* ASN1_STRING_data(ASN1_STRING* x) { return x->data; }
extern "C" const unsigned char* ASN1_STRING_get0_data(const ASN1_STRING* x) { return x->data; }

extern "C" unsigned long ASN1_tag2bit(int tag) {
  static constexpr unsigned long tag2bit[31] = {
      0, 0, 0, B_ASN1_BIT_STRING, B_ASN1_OCTET_STRING, 0, 0, B_ASN1_UNKNOWN, B_ASN1_UNKNOWN,
      B_ASN1_UNKNOWN, B_ASN1_UNKNOWN, B_ASN1_UNKNOWN, B_ASN1_UTF8STRING, B_ASN1_UNKNOWN,
      B_ASN1_UNKNOWN, B_ASN1_UNKNOWN, B_ASN1_SEQUENCE, 0, B_ASN1_NUMERICSTRING,
      B_ASN1_PRINTABLESTRING, B_ASN1_T61STRING, B_ASN1_VIDEOTEXSTRING, B_ASN1_IA5STRING,
      B_ASN1_UTCTIME, B_ASN1_GENERALIZEDTIME, B_ASN1_GRAPHICSTRING, B_ASN1_ISO64STRING,
      B_ASN1_GENERALSTRING, B_ASN1_UNIVERSALSTRING, B_ASN1_UNKNOWN, B_ASN1_BMPSTRING};
  // The cast turns negative tags into large numbers, so one test guards both ends of the table.
  if (static_cast<unsigned>(tag) > 30) return 0;
  return tag2bit[tag];
}
