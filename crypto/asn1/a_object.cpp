// OBJECT IDENTIFIER records: dotted text to content octets, the content
// routine of the decoder, and the DER form with its header.
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/asn1_object_record.h"
#include "crypto/asn1/oid_arc.h"
#include "crypto/ctype.h"
#include "crypto/err/err_raise.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/a_object";

// Writes an arc's 7-bit groups (given least significant first), most
// significant first; false when they do not fit.
bool put_groups(unsigned char* out, int olen, int* len, const unsigned char* groups, int n) {
  // A null out is the measuring pass: len grows by the same amount, but nothing is stored and olen
  // is not consulted.
  if (out != nullptr) {
    // Room for the whole arc is checked first, so an arc is never partly written.
    if (*len + n > olen) {
      err_raise(ERR_LIB_ASN1, ASN1_F_A2D_ASN1_OBJECT, ASN1_R_BUFFER_TOO_SMALL, source_path);
      return false;
    }
    // Every octet except the last carries the high bit to say that more follow. For 113549 the
    // groups are 13, 119, 6, written as 86 F7 0D.
    for (int i = n - 1; i >= 0; --i) out[(*len)++] = static_cast<unsigned char>(groups[i] | (i ? 0x80 : 0));
  } else {
    *len += n;
  }
  return true;
}

// The groups of an arc given as decimal digits whose value passed 32 bits.
bool put_big_arc(unsigned char* out, int olen, int* len, const char* digits, size_t ndigits,
                 unsigned long add) {
  // Leading zeros are dropped before the digit limit applies, and at least one digit stays.
  for (; ndigits > 1 && *digits == '0'; --ndigits) ++digits;
  if (ndigits > oid_arc_max_digits) {
    err_raise(ERR_LIB_ASN1, ASN1_F_A2D_ASN1_OBJECT, ASN1_R_TOO_LONG, source_path);
    return false;
  }
  oid_arc arc(ndigits / 9 + 2);
  if (!arc.ok()) {
    err_raise(ERR_LIB_ASN1, ASN1_F_A2D_ASN1_OBJECT, ERR_R_MALLOC_FAILURE, source_path);
    return false;
  }
  // Builds the number digit by digit from the text, because the caller's running value stopped
  // when it grew too large.
  for (size_t i = 0; i < ndigits; ++i) arc.mul_add(10, static_cast<uint32_t>(digits[i] - '0'));
  // Multiplying by one turns this into a plain addition of the first arc's share, which must be in
  // before the bit limit and the group count are worked out.
  arc.mul_add(1, static_cast<uint32_t>(add));
  if (arc.bits() > oid_arc_max_bits) {
    err_raise(ERR_LIB_ASN1, ASN1_F_A2D_ASN1_OBJECT, ASN1_R_TOO_LONG, source_path);
    return false;
  }
  // Rounds up to whole 7-bit groups: 33 bits need (33 + 6) / 7 = 5.
  int n = static_cast<int>((arc.bits() + 6) / 7);
  auto* groups = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(n) + 32, source_path, __LINE__));
  if (groups == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_A2D_ASN1_OBJECT, ERR_R_MALLOC_FAILURE, source_path);
    return false;
  }
  // Each division yields the lowest 7 bits and leaves the rest, which gives the order put_groups
  // expects.
  for (int i = 0; i < n; ++i) groups[i] = static_cast<unsigned char>(arc.div(128));
  bool ok = put_groups(out, olen, len, groups, n);
  CRYPTO_free(groups, source_path, __LINE__);
  return ok;
}

}  // namespace

// Returns the number of content octets, or 0 on failure. With a null out it only measures, so a
// caller can size a buffer and call again. "1.2.840.113549" becomes 2A 86 48 86 F7 0D, six octets.
extern "C" int a2d_ASN1_OBJECT(unsigned char* out, int olen, const char* buf, int num) {
  if (num == 0) return 0;
  // A length of -1 means zero-terminated text. An empty text given this way fails at the first
  // digit test, while an explicit length of 0 returns quietly.
  if (num == -1) num = static_cast<int>(std::strlen(buf));
  const char* p = buf;
  int c = *p++;
  --num;
  if (c < '0' || c > '2') {
    err_raise(ERR_LIB_ASN1, ASN1_F_A2D_ASN1_OBJECT, ASN1_R_FIRST_NUM_TOO_LARGE, source_path);
    return 0;
  }
  unsigned long first = static_cast<unsigned long>(c - '0');
  if (num <= 0) {
    err_raise(ERR_LIB_ASN1, ASN1_F_A2D_ASN1_OBJECT, ASN1_R_MISSING_SECOND_NUMBER, source_path);
    return 0;
  }
  c = *p++;
  --num;
  int len = 0;
  // At the top of each turn c holds the separator that comes before the next arc, and p points at
  // that arc's first digit.
  while (num > 0) {
    if (c != '.' && c != ' ') {
      err_raise(ERR_LIB_ASN1, ASN1_F_A2D_ASN1_OBJECT, ASN1_R_INVALID_SEPARATOR, source_path);
      return 0;
    }
    const char* digits = p;
    size_t ndigits = 0;
    unsigned long l = 0;
    bool big = false;
    while (num > 0) {
      --num;
      c = *p++;
      if (c == ' ' || c == '.') break;
      if (!tolv_isdigit(c)) {
        err_raise(ERR_LIB_ASN1, ASN1_F_A2D_ASN1_OBJECT, ASN1_R_INVALID_DIGIT, source_path);
        return 0;
      }
      ++ndigits;
      // The limit keeps 32-bit arithmetic from wrapping: the largest value still built here is
      // 429496720 * 10 + 9 = 4294967209, and adding the largest first-arc share of 80 stays below
      // 2^32. Past it l is stale, and the digits are read again from their start.
      if (!big && l > 429496720UL) big = true;
      if (!big) l = l * 10 + static_cast<unsigned long>(c - '0');
    }
    unsigned long add = 0;
    // Every arc stores at least one octet, so a length of zero identifies the second arc. It
    // shares its encoding with the first as first * 40 + second.
    if (len == 0) {
      // Below 2 the second arc must stay under 40, or the sum would read back as another pair.
      // Under 2 it may be larger: 2.999 gives 1079, stored as 88 37.
      if (first < 2 && (big || l >= 40)) {
        err_raise(ERR_LIB_ASN1, ASN1_F_A2D_ASN1_OBJECT, ASN1_R_SECOND_NUMBER_TOO_LARGE,
                  source_path);
        return 0;
      }
      add = first * 40;
    }
    if (big) {
      if (!put_big_arc(out, olen, &len, digits, ndigits, add)) return 0;
    } else {
      l += add;
      // Five groups hold 35 bits, enough for any value that did not go the big way.
      unsigned char groups[5];
      int n = 0;
      // The body runs once even for zero, since an arc of 0 still takes one octet.
      do {
        groups[n++] = static_cast<unsigned char>(l & 0x7F);
        l >>= 7;
      } while (l != 0);
      if (!put_groups(out, olen, &len, groups, n)) return 0;
    }
  }
  return len;
}

extern "C" int i2t_ASN1_OBJECT(char* buf, int buf_len, const ASN1_OBJECT* a) {
  // The final 0 allows a registered name in place of the dotted digits.
  return OBJ_obj2txt(buf, buf_len, a, 0);
}

// Returns the full DER size, or 0 when there is nothing to encode. A null pp asks for the size
// only. If *pp is null, a buffer is allocated and handed to the caller; otherwise the caller's
// buffer must have room for the returned size.
extern "C" int i2d_ASN1_OBJECT(const ASN1_OBJECT* a, unsigned char** pp) {
  if (a == nullptr || a->data == nullptr || a->length == 0) return 0;
  int objsize = ASN1_object_size(0, a->length, V_ASN1_OBJECT);
  if (pp == nullptr || objsize == -1) return objsize;
  unsigned char* p;
  unsigned char* allocated = nullptr;
  if (*pp == nullptr) {
    p = allocated = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(objsize), source_path, __LINE__));
    if (p == nullptr) {
      err_raise(ERR_LIB_ASN1, ASN1_F_I2D_ASN1_OBJECT, ERR_R_MALLOC_FAILURE, source_path);
      return 0;
    }
  } else {
    p = *pp;
  }
  // Writing the header moves p to the content position. Six content octets follow a two-octet
  // header, 8 in total.
  ASN1_put_object(&p, 0, a->length, V_ASN1_OBJECT, V_ASN1_UNIVERSAL);
  std::memcpy(p, a->data, static_cast<size_t>(a->length));
  // A new buffer is returned by its start so that the caller can free it. A supplied pointer is
  // moved past the encoding, ready for the next item.
  if (allocated != nullptr)
    *pp = allocated;
  else
    *pp = p + a->length;
  return objsize;
}

extern "C" ASN1_OBJECT* d2i_ASN1_OBJECT(ASN1_OBJECT** a, const unsigned char** pp, long length) {
  const unsigned char* p = *pp;
  long len;
  int tag, xclass;
  int inf = ASN1_get_object(&p, &len, &tag, &xclass, length);
  int reason;
  if (inf & 0x80) {
    reason = ASN1_R_BAD_OBJECT_HEADER;
  } else if (tag != V_ASN1_OBJECT) {
    reason = ASN1_R_EXPECTING_AN_OBJECT;
  } else {
    // The content routine raises its own errors, so its result is returned directly. The input
    // pointer moves only on success.
    ASN1_OBJECT* ret = c2i_ASN1_OBJECT(a, &p, len);
    if (ret != nullptr) *pp = p;
    return ret;
  }
  err_raise(ERR_LIB_ASN1, ASN1_F_D2I_ASN1_OBJECT, reason, source_path);
  return nullptr;
}

ASN1_OBJECT* c2i_ASN1_OBJECT(ASN1_OBJECT** a, const unsigned char** pp, long len) {
  // The last octet must have its high bit clear, or the final arc would be unfinished. The upper
  // bound keeps len within the record's int length.
  if (len <= 0 || len > INT32_MAX || pp == nullptr || *pp == nullptr || ((*pp)[len - 1] & 0x80)) {
    err_raise(ERR_LIB_ASN1, ASN1_F_C2I_ASN1_OBJECT, ASN1_R_INVALID_OBJECT_ENCODING, source_path);
    return nullptr;
  }
  const unsigned char* p = *pp;
  // A temporary record that borrows the input bytes, just for the lookup by content.
  ASN1_OBJECT tobj{};
  tobj.length = static_cast<int>(len);
  tobj.data = p;
  int nid = OBJ_obj2nid(&tobj);
  // A registered identifier yields the record from the object table, not a new one. The caller's
  // old record is released and replaced by it.
  if (nid != NID_undef) {
    ASN1_OBJECT* known = OBJ_nid2obj(nid);
    if (a != nullptr) {
      ASN1_OBJECT_free(*a);
      *a = known;
    }
    *pp += len;
    return known;
  }
  for (long i = 0; i < len; ++i) {
    // An arc may not begin with 80, which would be a padding group of zero bits. 2A 80 01 is
    // refused, while in 2A 86 80 01 the 80 is a middle group and is accepted.
    if (p[i] == 0x80 && (i == 0 || !(p[i - 1] & 0x80))) {
      err_raise(ERR_LIB_ASN1, ASN1_F_C2I_ASN1_OBJECT, ASN1_R_INVALID_OBJECT_ENCODING, source_path);
      return nullptr;
    }
  }
  ASN1_OBJECT* ret;
  // Only a record marked dynamic is filled again; another kind may be a shared table entry, so a
  // new record is made instead.
  if (a == nullptr || *a == nullptr || !((*a)->flags & ASN1_OBJECT_FLAG_DYNAMIC)) {
    ret = ASN1_OBJECT_new();
    if (ret == nullptr) return nullptr;
  } else {
    ret = *a;
  }
  unsigned char* data = const_cast<unsigned char*>(ret->data);
  // The buffer is detached while it is being replaced, so a failed allocation leaves the record
  // empty and not pointing at freed memory.
  ret->data = nullptr;
  // Only an owned buffer is written into.
  if (data == nullptr || ret->length < len || !(ret->flags & ASN1_OBJECT_FLAG_DYNAMIC_DATA)) {
    ret->length = 0;
    if (ret->flags & ASN1_OBJECT_FLAG_DYNAMIC_DATA) CRYPTO_free(data, source_path, __LINE__);
    data = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(len), source_path, __LINE__));
    if (data == nullptr) {
      err_raise(ERR_LIB_ASN1, ASN1_F_C2I_ASN1_OBJECT, ERR_R_MALLOC_FAILURE, source_path);
      // A record passed in by the caller still belongs to the caller; only one made here is freed.
      if (a == nullptr || *a != ret) ASN1_OBJECT_free(ret);
      return nullptr;
    }
    ret->flags |= ASN1_OBJECT_FLAG_DYNAMIC_DATA;
  }
  std::memcpy(data, p, static_cast<size_t>(len));
  // Names of the previous identifier no longer apply. Owned ones are freed, and both pointers are
  // cleared in either case.
  if (ret->flags & ASN1_OBJECT_FLAG_DYNAMIC_STRINGS) {
    CRYPTO_free(const_cast<char*>(ret->sn), source_path, __LINE__);
    CRYPTO_free(const_cast<char*>(ret->ln), source_path, __LINE__);
    ret->flags &= ~ASN1_OBJECT_FLAG_DYNAMIC_STRINGS;
  }
  ret->sn = nullptr;
  ret->ln = nullptr;
  ret->data = data;
  ret->length = static_cast<int>(len);
  // The record may have named another object before.
  ret->nid = NID_undef;
  if (a != nullptr) *a = ret;
  *pp += len;
  return ret;
}

extern "C" ASN1_OBJECT* ASN1_OBJECT_new(void) {
  auto* ret = static_cast<ASN1_OBJECT*>(CRYPTO_zalloc(sizeof(ASN1_OBJECT), source_path, __LINE__));
  if (ret == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_OBJECT_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  // Only the record itself is marked as owned. Data and names get their own flags when owned
  // buffers are attached.
  ret->flags = ASN1_OBJECT_FLAG_DYNAMIC;
  return ret;
}

// Three flags decide separately whether names, content and the record are freed. With none set the
// call changes nothing. The record goes last, because its flags and pointers are read before that.
extern "C" void ASN1_OBJECT_free(ASN1_OBJECT* a) {
  if (a == nullptr) return;
  if (a->flags & ASN1_OBJECT_FLAG_DYNAMIC_STRINGS) {
    CRYPTO_free(const_cast<char*>(a->sn), source_path, __LINE__);
    CRYPTO_free(const_cast<char*>(a->ln), source_path, __LINE__);
    a->sn = a->ln = nullptr;
  }
  if (a->flags & ASN1_OBJECT_FLAG_DYNAMIC_DATA) {
    CRYPTO_free(const_cast<unsigned char*>(a->data), source_path, __LINE__);
    a->data = nullptr;
    a->length = 0;
  }
  if (a->flags & ASN1_OBJECT_FLAG_DYNAMIC) CRYPTO_free(a, source_path, __LINE__);
}

extern "C" ASN1_OBJECT* ASN1_OBJECT_create(int nid, unsigned char* data, int len, const char* sn,
                                           const char* ln) {
  // The local record only carries the arguments to OBJ_dup. It is never passed to
  // ASN1_OBJECT_free, so in spite of its ownership flags the caller's buffers are not freed here.
  ASN1_OBJECT o{};
  o.sn = sn;
  o.ln = ln;
  o.data = data;
  o.nid = nid;
  o.length = len;
  o.flags = ASN1_OBJECT_FLAG_DYNAMIC | ASN1_OBJECT_FLAG_DYNAMIC_STRINGS |
            ASN1_OBJECT_FLAG_DYNAMIC_DATA;
  return OBJ_dup(&o);
}

extern "C" int i2a_ASN1_OBJECT(BIO* bp, const ASN1_OBJECT* a) {
  if (a == nullptr || a->data == nullptr) return BIO_write(bp, "NULL", 4);
  char buf[80];
  char* p = buf;
  int i = i2t_ASN1_OBJECT(buf, sizeof buf, a);
  // The conversion reports the full length even when the text was cut to fit. A text of 100
  // characters does not fit in 80, so it is converted again into 101 bytes.
  if (i > static_cast<int>(sizeof buf) - 1) {
    p = static_cast<char*>(CRYPTO_malloc(static_cast<size_t>(i) + 1, source_path, __LINE__));
    if (p == nullptr) {
      err_raise(ERR_LIB_ASN1, ASN1_F_I2A_ASN1_OBJECT, ERR_R_MALLOC_FAILURE, source_path);
      return -1;
    }
    i2t_ASN1_OBJECT(p, i + 1, a);
  }
  // No text could be made, so the raw content is dumped after a marker. No buffer was allocated in
  // this case, since p still points at buf.
  if (i <= 0) {
    i = BIO_write(bp, "<INVALID>", 9);
    i += BIO_dump(bp, reinterpret_cast<const char*>(a->data), a->length);
    return i;
  }
  BIO_write(bp, p, i);
  if (p != buf) CRYPTO_free(p, source_path, __LINE__);
  return i;
}
