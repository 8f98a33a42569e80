// NIDs, names and objects: the built-in table, the objects added at run
// time, and the conversions between them and text.
#include <cstdio>
#include <cstring>

#include "crypto/asn1/asn1_object_record.h"
#include "crypto/asn1/oid_arc.h"
#include "crypto/ctype.h"
#include "crypto/err/err_raise.h"
#include "crypto/init_steps.h"
#include "crypto/objects/obj_local.h"
#include "frame/callback.h"
#include "frame/opener_data.h"
#include "tolvane/crypto.h"
#include "tolvane/lhash.h"

namespace {

constexpr const char source_path[] = "crypto/objects/obj_dat";

// The values serve as indexes into the arrays of OBJ_add_object and as the top two bits of the
// hash, so they must stay 0 to 3.
enum added_type { ADDED_DATA = 0, ADDED_SNAME = 1, ADDED_LNAME = 2, ADDED_NID = 3 };

// One key of an added object. Up to four of these, one of each kind, share a single object in the
// same table.
struct ADDED_OBJ {
  int type;
  ASN1_OBJECT* obj;
};

// Null until the first OBJ_add_object, and again after the clean-up.
OPENER_GLOBAL(TOLVANE_LHASH*, added, nullptr);
// Starts just past the built-in table, so a NID's value alone tells nid_lookup where to search.
OPENER_GLOBAL(int, new_nid, obj_table::NUM_NID);

unsigned long added_obj_hash(const void* item) {
  const auto* ca = static_cast<const ADDED_OBJ*>(item);
  const ASN1_OBJECT* a = ca->obj;
  unsigned long ret = 0;
  switch (ca->type) {
    case ADDED_DATA:
      ret = static_cast<unsigned long>(a->length) << 20;
      // The shift runs through 0, 3, up to 21 and starts again after eight bytes. The two bytes 2A
      // 03 give 0x200000 ^ 0x2A ^ 0x18 = 0x200032.
      for (int i = 0; i < a->length; ++i) ret ^= static_cast<unsigned long>(a->data[i]) << ((i * 3) % 24);
      break;
    case ADDED_SNAME:
      ret = a->sn != nullptr ? TOLVANE_LH_strhash(a->sn) : 0;
      break;
    case ADDED_LNAME:
      ret = a->ln != nullptr ? TOLVANE_LH_strhash(a->ln) : 0;
      break;
    case ADDED_NID:
      ret = static_cast<unsigned long>(a->nid);
      break;
    default:
      return 0;
  }
  // The kind takes bits 30 and 31 and the key the 30 below, which keeps the kinds apart. NID 1200
  // hashes to 0xC00004B0.
  ret &= 0x3FFFFFFFUL;
  ret |= static_cast<unsigned long>(ca->type) << 30;
  return ret;
}

int name_cmp(const char* a, const char* b) {
  // A null name equals nothing, not even another null, so a key without a name finds no object.
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  return std::strcmp(a, b);
}

int added_obj_cmp(const void* stored, const void* key) {
  const auto* ca = static_cast<const ADDED_OBJ*>(stored);
  const auto* cb = static_cast<const ADDED_OBJ*>(key);
  int i = ca->type - cb->type;
  // The kind must be settled first, because it decides which field of the object is the key.
  if (i != 0) return i;
  const ASN1_OBJECT* a = ca->obj;
  const ASN1_OBJECT* b = cb->obj;
  switch (ca->type) {
    case ADDED_DATA:
      i = a->length - b->length;
      if (i != 0) return i;
      return a->length == 0 ? 0 : std::memcmp(a->data, b->data, static_cast<size_t>(a->length));
    case ADDED_SNAME:
      return name_cmp(a->sn, b->sn);
    case ADDED_LNAME:
      return name_cmp(a->ln, b->ln);
    case ADDED_NID:
      // Two comparisons instead of a subtraction, which could overflow for NIDs far apart.
      return (a->nid > b->nid) - (a->nid < b->nid);
    default:
      return 0;
  }
}

ASN1_OBJECT* added_lookup(int type, const ASN1_OBJECT* key) {
  if (*added == nullptr) return nullptr;
  // The cast only lets the key fit the entry type; the hash and compare functions just read it.
  ADDED_OBJ ad{type, const_cast<ASN1_OBJECT*>(key)};
  auto* found = static_cast<ADDED_OBJ*>(TOLVANE_LH_retrieve(*added, &ad));
  return found != nullptr ? found->obj : nullptr;
}

// The halving search over one of the built-in indexes.
template <class Compare>
int index_search(const unsigned int* index, int count, Compare cmp) {
  // The index must be sorted in the order that cmp uses. cmp is negative when the key comes before
  // the probed record. Index entries are positions in nid_objs, which are the NIDs themselves, so
  // the match is returned directly.
  int low = 0;
  int high = count;
  while (low < high) {
    int i = (low + high) / 2;
    int c = cmp(obj_table::nid_objs[index[i]]);
    if (c < 0)
      high = i;
    else if (c > 0)
      low = i + 1;
    else
      return static_cast<int>(index[i]);
  }
  return NID_undef;
}

int obj_cmp(const ASN1_OBJECT* a, const ASN1_OBJECT& b) {
  // Shorter encodings come first and bytes decide only between equal lengths; obj_objs must be
  // sorted in just this way.
  int j = a->length - b.length;
  if (j != 0) return j;
  if (a->length == 0) return 0;
  return std::memcmp(a->data, b.data, static_cast<size_t>(a->length));
}

// The built-in record, nullptr outside the table; raises for a withdrawn NID.
const ASN1_OBJECT* builtin(int n, int func, int line, bool* in_table) {
  *in_table = static_cast<unsigned>(n) < static_cast<unsigned>(obj_table::NUM_NID);
  // The unsigned comparison above also puts negative numbers outside the table. in_table lets the
  // caller tell such a number from a withdrawn one, as both give null.
  if (!*in_table) return nullptr;
  const ASN1_OBJECT& o = obj_table::nid_objs[n];
  // The record of NID_undef itself holds NID_undef and is valid, so it is exempt from the test for
  // a gap.
  if (n != NID_undef && o.nid == NID_undef) {
    err_raise_at(ERR_LIB_OBJ, func, OBJ_R_UNKNOWN_NID, source_path, line);
    return nullptr;
  }
  return &o;
}

const ASN1_OBJECT* added_by_nid(int n, int func, int line) {
  // With no object ever added the result is null without an error raised; once the table exists,
  // an unknown NID raises one.
  if (*added == nullptr) return nullptr;
  ASN1_OBJECT key{};
  key.nid = n;
  ASN1_OBJECT* o = added_lookup(ADDED_NID, &key);
  if (o == nullptr) err_raise_at(ERR_LIB_OBJ, func, OBJ_R_UNKNOWN_NID, source_path, line);
  return o;
}

const ASN1_OBJECT* nid_lookup(int n, int func, int builtin_line, int added_line) {
  bool in_table;
  const ASN1_OBJECT* o = builtin(n, func, builtin_line, &in_table);
  // A withdrawn NID ends here with null and its error already raised; it is not looked for among
  // the added objects.
  if (in_table) return o;
  return added_by_nid(n, func, added_line);
}

}  // namespace

extern "C" ASN1_OBJECT* OBJ_nid2obj(int n) {
  // The result is the registry's own record, not a copy. The cast drops const only for the C
  // interface, so callers must not change it.
  return const_cast<ASN1_OBJECT*>(nid_lookup(n, OBJ_F_OBJ_NID2OBJ, 227, 241));
}

extern "C" const char* OBJ_nid2sn(int n) {
  const ASN1_OBJECT* o = nid_lookup(n, OBJ_F_OBJ_NID2SN, 254, 268);
  return o != nullptr ? o->sn : nullptr;
}

extern "C" const char* OBJ_nid2ln(int n) {
  const ASN1_OBJECT* o = nid_lookup(n, OBJ_F_OBJ_NID2LN, 281, 295);
  return o != nullptr ? o->ln : nullptr;
}

extern "C" int OBJ_obj2nid(const ASN1_OBJECT* a) {
  if (a == nullptr) return NID_undef;
  // A NID stored in the object is trusted without comparing its bytes. Otherwise added objects are
  // searched before the built-in ones, as in the two name lookups.
  if (a->nid != 0) return a->nid;
  if (a->length == 0) return NID_undef;
  if (const ASN1_OBJECT* o = added_lookup(ADDED_DATA, a)) return o->nid;
  return index_search(obj_table::obj_objs, static_cast<int>(std::size(obj_table::obj_objs)),
                      [a](const ASN1_OBJECT& b) { return obj_cmp(a, b); });
}

extern "C" int OBJ_sn2nid(const char* s) {
  // Only the field that the kind's hash and compare read needs filling in. s must not be null, as
  // the built-in search hands it to strcmp.
  ASN1_OBJECT key{};
  key.sn = s;
  if (const ASN1_OBJECT* o = added_lookup(ADDED_SNAME, &key)) return o->nid;
  return index_search(obj_table::sn_objs, static_cast<int>(std::size(obj_table::sn_objs)),
                      [s](const ASN1_OBJECT& b) { return std::strcmp(s, b.sn); });
}

extern "C" int OBJ_ln2nid(const char* s) {
  ASN1_OBJECT key{};
  key.ln = s;
  if (const ASN1_OBJECT* o = added_lookup(ADDED_LNAME, &key)) return o->nid;
  return index_search(obj_table::ln_objs, static_cast<int>(std::size(obj_table::ln_objs)),
                      [s](const ASN1_OBJECT& b) { return std::strcmp(s, b.ln); });
}

extern "C" ASN1_OBJECT* OBJ_txt2obj(const char* s, int no_name) {
  // Short names win over long ones. A name that is found returns the shared record, while the path
  // below builds a new object; with no_name set, only the numeric form is accepted.
  if (!no_name) {
    int nid = OBJ_sn2nid(s);
    if (nid == NID_undef) nid = OBJ_ln2nid(s);
    if (nid != NID_undef) return OBJ_nid2obj(nid);
  }
  // The first pass has no buffer and only measures the content. "1.2.840.113549" needs j = 6
  // bytes, and the tag and length make i = 8.
  int j = a2d_ASN1_OBJECT(nullptr, 0, s, -1);
  if (j <= 0) return nullptr;
  int i = ASN1_object_size(0, j, V_ASN1_OBJECT);
  if (i < 0) return nullptr;
  auto* buf = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(i), source_path, __LINE__));
  if (buf == nullptr) {
    err_raise_at(ERR_LIB_OBJ, OBJ_F_OBJ_TXT2OBJ, ERR_R_MALLOC_FAILURE, source_path, 380);
    return nullptr;
  }
  unsigned char* p = buf;
  // Moves p past the header, so the second conversion writes the content right behind it. The
  // finished encoding is then parsed like any other.
  ASN1_put_object(&p, 0, j, V_ASN1_OBJECT, V_ASN1_UNIVERSAL);
  a2d_ASN1_OBJECT(p, j, s, -1);
  // The parser moves its pointer, so buf is kept apart for the free below.
  const unsigned char* cp = buf;
  ASN1_OBJECT* op = d2i_ASN1_OBJECT(nullptr, &cp, i);
  CRYPTO_free(buf, source_path, __LINE__);
  return op;
}

namespace {

// Appends text to the buffer as far as it goes; the full length counts.
void append(char** buf, int* buf_len, const char* text) {
  // buf_len counts the space left, terminator included. With 4 left, ".840" is stored as ".84" and
  // the space drops to 0, after which further text is no longer written.
  if (*buf != nullptr && *buf_len > 0) {
    TOLVANE_strlcpy(*buf, text, static_cast<size_t>(*buf_len));
    int l = static_cast<int>(std::strlen(text));
    if (l > *buf_len) {
      *buf += *buf_len;
      *buf_len = 0;
    } else {
      *buf += l;
      *buf_len -= l;
    }
  }
}

// The decimal text of an arc held in 7-bit groups; false when it cannot be
// made.
bool append_big_arc(char** buf, int* buf_len, int* n, const unsigned char* groups, int count,
                    bool first) {
  // Leading groups of 0x80 add nothing to the value.
  for (; count > 1 && groups[0] == 0x80; --count) ++groups;
  // Bounds the work before the arithmetic starts; the exact bit count is checked again once the
  // value is known.
  if (static_cast<size_t>(count) > oid_arc_max_groups) {
    err_raise(ERR_LIB_ASN1, 0, ASN1_R_TOO_LONG, source_path);
    return false;
  }
  // Room for 7 bits a group in units of 32, rounded up with some to spare: 9 groups give 63 / 32 +
  // 2 = 3.
  oid_arc arc(static_cast<size_t>(count) * 7 / 32 + 2);
  if (!arc.ok()) {
    err_raise(ERR_LIB_OBJ, 0, ERR_R_MALLOC_FAILURE, source_path);
    return false;
  }
  // Most significant group first: each step multiplies by 128 and adds the low 7 bits, leaving out
  // the continuation bit.
  for (int i = 0; i < count; ++i) arc.mul_add(128, groups[i] & 0x7F);
  if (arc.bits() > oid_arc_max_bits) {
    err_raise(ERR_LIB_ASN1, 0, ASN1_R_TOO_LONG, source_path);
    return false;
  }
  if (first) {
    // A first arc this large is 2.(value - 80).
    arc.sub(80);
    if (*buf != nullptr && *buf_len > 1) append(buf, buf_len, "2");
    *n += 1;
  }
  // A decimal digit holds more than 3 bits, so bits / 3 + 2 cannot be too few. The 2 added in the
  // allocation are for the dot and the terminator.
  size_t max_digits = arc.bits() / 3 + 2;
  auto* text = static_cast<char*>(CRYPTO_malloc(max_digits + 2, source_path, __LINE__));
  if (text == nullptr) {
    err_raise(ERR_LIB_OBJ, 0, ERR_R_MALLOC_FAILURE, source_path);
    return false;
  }
  // Digits come out lowest first and the dot goes last, so reversing puts both right: 4294967296
  // is built as "6927694924." and becomes ".4294967296".
  size_t len = 0;
  do {
    text[len++] = static_cast<char>('0' + arc.div(10));
  } while (!arc.is_zero());
  text[len++] = '.';
  for (size_t i = 0; i < len / 2; ++i) {
    char t = text[i];
    text[i] = text[len - 1 - i];
    text[len - 1 - i] = t;
  }
  text[len] = 0;
  append(buf, buf_len, text);
  *n += static_cast<int>(len);
  CRYPTO_free(text, source_path, __LINE__);
  return true;
}

}  // namespace

// Returns the length of the full text without its terminator, even if the buffer held less or is
// null, so a caller can measure first. Returns 0 when there is nothing to print and -1 on a
// malformed encoding or a failed big arc, when the buffer may already hold part of the text.
extern "C" int OBJ_obj2txt(char* buf, int buf_len, const ASN1_OBJECT* a, int no_name) {
  if (buf != nullptr && buf_len > 0) buf[0] = '\0';
  if (a == nullptr || a->data == nullptr) return 0;
  if (!no_name) {
    int nid = OBJ_obj2nid(a);
    if (nid != NID_undef) {
      const char* s = OBJ_nid2ln(nid);
      if (s == nullptr) s = OBJ_nid2sn(nid);
      if (s != nullptr) {
        if (buf != nullptr && buf_len > 0) TOLVANE_strlcpy(buf, s, static_cast<size_t>(buf_len));
        return static_cast<int>(std::strlen(s));
      }
    }
  }
  int len = a->length;
  if (len <= 0) return 0;
  const unsigned char* p = a->data;
  // A set high bit says that another byte follows. Refusing it on the last byte guarantees that
  // the inner loop stops within len.
  if (p[len - 1] & 0x80) return -1;
  int n = 0;
  bool first = true;
  int pos = 0;
  while (pos < len) {
    int start = pos;
    unsigned long l = 0;
    bool big = false;
    while (true) {
      unsigned char c = p[pos++];
      // Above 0x1FFFFFF another 7-bit shift would not fit in 32 bits. From there l is no longer
      // kept up, and append_big_arc reads the arc again from start. Such a value is at least 2^32,
      // so taking 80 off a first arc cannot go below zero.
      if (!big && l > 0x1FFFFFFUL) big = true;
      if (!big) l = (l << 7) | (c & 0x7F);
      if (!(c & 0x80)) break;
    }
    if (big) {
      if (!append_big_arc(&buf, &buf_len, &n, p + start, pos - start, first)) return -1;
      first = false;
      continue;
    }
    // The first group packs two arcs as 40 * i + l, and values from 80 up belong to 2. For 2A 86
    // 48, 42 gives "1" and ".2", then 6 * 128 + 72 gives ".840", with n = 7.
    if (first) {
      unsigned long i;
      if (l >= 80) {
        i = 2;
        l -= 80;
      } else {
        i = l / 40;
        l -= i * 40;
      }
      // Needs two bytes, for the digit and its terminator. The count n grows whether or not the
      // digit was stored.
      if (buf != nullptr && buf_len > 1) {
        *buf++ = static_cast<char>(i + '0');
        *buf = '\0';
        --buf_len;
      }
      ++n;
      first = false;
    }
    // A 64-bit value has at most 20 digits, so with the dot and the terminator it fits.
    char tbuf[26];
    std::snprintf(tbuf, sizeof tbuf, ".%lu", l);
    append(&buf, &buf_len, tbuf);
    n += static_cast<int>(std::strlen(tbuf));
  }
  return n;
}

extern "C" int OBJ_txt2nid(const char* s) {
  ASN1_OBJECT* obj = OBJ_txt2obj(s, 0);
  int nid = OBJ_obj2nid(obj);
  // obj may be a shared registry record; an added one has its dynamic flags cleared, so this free
  // leaves it in place.
  ASN1_OBJECT_free(obj);
  return nid;
}

extern "C" const void* OBJ_bsearch_ex(const void* key, const void* base, int num, int size,
                                      int (*cmp)(const void*, const void*), int flags) {
  if (num == 0) return nullptr;
  const auto* b = static_cast<const char*>(base);
  int l = 0;
  int h = num;
  int i = 0;
  int c = 0;
  const char* p = nullptr;
  while (l < h) {
    i = (l + h) / 2;
    p = b + static_cast<ptrdiff_t>(i) * size;
    c = frame::invoke_callback(cmp, key, static_cast<const void*>(p));
    if (c < 0)
      h = i;
    else if (c > 0)
      l = i + 1;
    else
      break;
  }
  // With the flag set, a miss returns the last element probed, which may lie on either side of the
  // key: in 10, 20, 30 a key of 25 returns 30 and a key of 15 returns 10.
  if (c != 0 && !(flags & OBJ_BSEARCH_VALUE_ON_NOMATCH)) return nullptr;
  // The halving may land anywhere in a run of equal elements, so this steps back to the first, one
  // compare per element.
  if (c == 0 && (flags & OBJ_BSEARCH_FIRST_VALUE_ON_MATCH)) {
    while (i > 0 && frame::invoke_callback(cmp, key, static_cast<const void*>(b + static_cast<ptrdiff_t>(i - 1) * size)) == 0) --i;
    p = b + static_cast<ptrdiff_t>(i) * size;
  }
  return p;
}

extern "C" const void* OBJ_bsearch(const void* key, const void* base, int num, int size,
                                   int (*cmp)(const void*, const void*)) {
  return OBJ_bsearch_ex(key, base, num, size, cmp, 0);
}

extern "C" int OBJ_new_nid(int num) {
  // Reserves num consecutive NIDs and returns the first. They are not given back if the object is
  // never added.
  int i = *new_nid;
  *new_nid += num;
  return i;
}

extern "C" int OBJ_add_object(const ASN1_OBJECT* obj) {
  if (*added == nullptr) {
    *added = TOLVANE_LH_new(added_obj_hash, added_obj_cmp);
    if (*added == nullptr) return 0;
  }
  // The registry keeps its own deep copy, whoever owns the object given.
  ASN1_OBJECT copy = *obj;
  // OBJ_dup makes a real copy only of a dynamic object. The flag is set on a shallow local copy,
  // so obj itself is not changed.
  copy.flags |= ASN1_OBJECT_FLAG_DYNAMIC;
  ASN1_OBJECT* o = OBJ_dup(&copy);
  if (o == nullptr) return 0;
  ADDED_OBJ* ao[4] = {};
  // An object without data or names gets no entries for them; the NID entry is always made.
  bool want[4] = {o->length != 0 && obj->data != nullptr, o->sn != nullptr, o->ln != nullptr, true};
  // All entries are allocated before the first insertion, so running out of memory here leaves the
  // table untouched.
  for (int i = ADDED_DATA; i <= ADDED_NID; ++i) {
    if (!want[i]) continue;
    ao[i] = static_cast<ADDED_OBJ*>(CRYPTO_malloc(sizeof(ADDED_OBJ), source_path, __LINE__));
    if (ao[i] == nullptr) {
      err_raise_at(ERR_LIB_OBJ, OBJ_F_OBJ_ADD_OBJECT, ERR_R_MALLOC_FAILURE, source_path, 212);
      for (ADDED_OBJ* a : ao) CRYPTO_free(a, source_path, __LINE__);
      ASN1_OBJECT_free(o);
      return 0;
    }
    ao[i]->type = i;
    ao[i]->obj = o;
  }
  ADDED_OBJ* replaced[4] = {};
  for (int i = ADDED_DATA; i <= ADDED_NID; ++i) {
    if (ao[i] == nullptr) continue;
    // A displaced entry is kept until all four kinds are in, because the undo below has to put it
    // back.
    replaced[i] = static_cast<ADDED_OBJ*>(TOLVANE_LH_insert(*added, ao[i]));
    if (replaced[i] == nullptr && TOLVANE_LH_error(*added) > 0) {
      // Undo the keys entered so far, newest first, so that the table is
      // as it was.
      while (--i >= ADDED_DATA) {
        if (ao[i] == nullptr) continue;
        if (replaced[i] != nullptr)
          TOLVANE_LH_insert(*added, replaced[i]);
        else
          TOLVANE_LH_delete(*added, ao[i]);
      }
      err_raise(ERR_LIB_OBJ, OBJ_F_OBJ_ADD_OBJECT, ERR_R_MALLOC_FAILURE, source_path);
      for (ADDED_OBJ* a : ao) CRYPTO_free(a, source_path, __LINE__);
      ASN1_OBJECT_free(o);
      return 0;
    }
  }
  // Only the displaced entries are freed. The object they named stays, since its other keys may
  // still lead to it and callers may hold pointers to it.
  for (ADDED_OBJ* r : replaced) CRYPTO_free(r, source_path, __LINE__);
  // Without these flags ASN1_OBJECT_free leaves the object alone, so callers may pass it a
  // looked-up record. cleanup1 sets them again for the final free.
  o->flags &= ~(ASN1_OBJECT_FLAG_DYNAMIC | ASN1_OBJECT_FLAG_DYNAMIC_STRINGS |
                ASN1_OBJECT_FLAG_DYNAMIC_DATA);
  return o->nid;
}

extern "C" int OBJ_create(const char* oid, const char* sn, const char* ln) {
  if ((sn != nullptr && OBJ_sn2nid(sn) != NID_undef) ||
      (ln != nullptr && OBJ_ln2nid(ln) != NID_undef)) {
    err_raise_at(ERR_LIB_OBJ, OBJ_F_OBJ_CREATE, OBJ_R_OID_EXISTS, source_path, 698);
    return 0;
  }
  // no_name is set so that oid is read as numbers only and cannot match a registered name.
  ASN1_OBJECT* tmpoid = OBJ_txt2obj(oid, 1);
  if (tmpoid == nullptr) return 0;
  if (OBJ_obj2nid(tmpoid) != NID_undef) {
    err_raise_at(ERR_LIB_OBJ, OBJ_F_OBJ_CREATE, OBJ_R_OID_EXISTS, source_path, 709);
    ASN1_OBJECT_free(tmpoid);
    return 0;
  }
  // The NID is taken only after the names and the OID have proved to be new, so a rejected call
  // uses none up.
  tmpoid->nid = OBJ_new_nid(1);
  tmpoid->sn = sn;
  tmpoid->ln = ln;
  int ok = OBJ_add_object(tmpoid);
  // The names are the caller's strings, borrowed for the deep copy in OBJ_add_object. They are
  // detached so that freeing tmpoid cannot touch them.
  tmpoid->sn = nullptr;
  tmpoid->ln = nullptr;
  ASN1_OBJECT_free(tmpoid);
  return ok;
}

extern "C" size_t OBJ_length(const ASN1_OBJECT* obj) {
  return obj == nullptr ? 0 : static_cast<size_t>(obj->length);
}

extern "C" const unsigned char* OBJ_get0_data(const ASN1_OBJECT* obj) {
  // The bytes still belong to the object and must not be used after it is freed.
  return obj == nullptr ? nullptr : obj->data;
}

namespace {

void cleanup1(void* item) {
  auto* a = static_cast<ADDED_OBJ*>(item);
  // From here nid is a count of entries, no longer an identifier, so the table must not be
  // searched again.
  a->obj->nid = 0;
  a->obj->flags |= ASN1_OBJECT_FLAG_DYNAMIC | ASN1_OBJECT_FLAG_DYNAMIC_STRINGS |
                   ASN1_OBJECT_FLAG_DYNAMIC_DATA;
}

void cleanup2(void* item) { static_cast<ADDED_OBJ*>(item)->obj->nid++; }

void cleanup3(void* item) {
  auto* a = static_cast<ADDED_OBJ*>(item);
  // The last entry of an object frees it, and earlier ones only count down, so no entry reads an
  // object already gone.
  if (--a->obj->nid == 0) ASN1_OBJECT_free(a->obj);
  CRYPTO_free(a, source_path, __LINE__);
}

}  // namespace

void tolv_obj_cleanup() {
  if (*added == nullptr) return;
  TOLVANE_LH_set_down_load(*added, 0);
  // Three full passes are needed because the entries of an object are scattered over the table.
  // With four entries nid goes to 0, then up to 4, then down to 0, where the object is freed.
  // Counting also suits an object that lost some of its keys to a later one.
  TOLVANE_LH_doall(*added, cleanup1);
  TOLVANE_LH_doall(*added, cleanup2);
  TOLVANE_LH_doall(*added, cleanup3);
  TOLVANE_LH_free(*added);
  *added = nullptr;
}
