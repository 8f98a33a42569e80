// The entries of a name: finding, reading, inserting and deleting them with
// their RDN numbers kept consecutive, and building entries.
#include <algorithm>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"

namespace {

// Keeps the entries of a name as one flat stack in which each entry carries the number of its RDN;
// entries with the same number form one RDN. Lookups walk the stack and hand out entries that the
// name still owns. Insertion and deletion set the modified flag and renumber the entries behind
// the change where needed. The calls that add by object, NID or text build a temporary entry
// through X509_NAME_ENTRY_create_by_OBJ, let X509_NAME_add_entry insert a duplicate of it and then
// free the temporary.
constexpr const char source_path[] = "crypto/x509/x509_name";

void raise(int func, int reason) { err_raise(ERR_LIB_X509, func, reason, source_path); }

int entry_set_at(const X509_NAME* name, int loc) { return sk_X509_NAME_ENTRY_value(name->entries, loc)->set; }

void shift_sets(X509_NAME* name, int from, int delta) {
  for (int i = from; i < sk_X509_NAME_ENTRY_num(name->entries); ++i)
    sk_X509_NAME_ENTRY_value(name->entries, i)->set += delta;
}

}  // namespace

extern "C" int X509_NAME_entry_count(const X509_NAME* name) {
  return name == nullptr ? 0 : sk_X509_NAME_ENTRY_num(name->entries);
}

extern "C" X509_NAME_ENTRY* X509_NAME_get_entry(const X509_NAME* name, int loc) {
  if (name == nullptr || loc < 0 || loc >= sk_X509_NAME_ENTRY_num(name->entries)) return nullptr;
  return sk_X509_NAME_ENTRY_value(name->entries, loc);
}

// The search starts just after lastpos, so passing back each result visits repeated types in turn.
// With the object at indexes 1 and 3, lastpos -1 gives 1, lastpos 1 gives 3 and lastpos 3 gives
// -1.
extern "C" int X509_NAME_get_index_by_OBJ(X509_NAME* name, const ASN1_OBJECT* obj, int lastpos) {
  if (name == nullptr) return -1;
  if (lastpos < 0) lastpos = -1;
  const int n = sk_X509_NAME_ENTRY_num(name->entries);
  for (int i = lastpos + 1; i < n; ++i) {
    if (OBJ_cmp(sk_X509_NAME_ENTRY_value(name->entries, i)->object, obj) == 0) return i;
  }
  return -1;
}

extern "C" int X509_NAME_get_index_by_NID(X509_NAME* name, int nid, int lastpos) {
  const ASN1_OBJECT* obj = OBJ_nid2obj(nid);
  // -2 tells an unknown NID from -1, an object the name does not hold, so callers should test for
  // a negative result rather than for -1 alone.
  if (obj == nullptr) return -2;
  return X509_NAME_get_index_by_OBJ(name, obj, lastpos);
}

// Reads the first entry with that object and no later one. The bytes are copied raw, without
// converting the string type, and may include zeros, so the returned count is the length to rely
// on.
extern "C" int X509_NAME_get_text_by_OBJ(X509_NAME* name, const ASN1_OBJECT* obj, char* buf, int len) {
  const int i = X509_NAME_get_index_by_OBJ(name, obj, -1);
  if (i < 0) return -1;
  const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i));
  // Without a buffer the result is the full length, not counting the final zero; a buffer for the
  // whole value needs one byte more.
  if (buf == nullptr) return data->length;
  if (len <= 0) return 0;
  // One byte is kept for the final zero: a value of 10 bytes with len 8 copies 7 and returns 7. A
  // cut value is therefore noticed only by comparing with the length that a null buf gives.
  const int n = std::min(data->length, len - 1);
  if (n > 0) std::memcpy(buf, data->data, static_cast<size_t>(n));
  buf[n] = '\0';
  return n;
}

extern "C" int X509_NAME_get_text_by_NID(X509_NAME* name, int nid, char* buf, int len) {
  const ASN1_OBJECT* obj = OBJ_nid2obj(nid);
  if (obj == nullptr) return -1;
  return X509_NAME_get_text_by_OBJ(name, obj, buf, len);
}

// The removed entry passes to the caller, who must free it.
extern "C" X509_NAME_ENTRY* X509_NAME_delete_entry(X509_NAME* name, int loc) {
  if (name == nullptr || loc < 0 || loc >= sk_X509_NAME_ENTRY_num(name->entries)) return nullptr;
  X509_NAME_ENTRY* ret = sk_X509_NAME_ENTRY_delete(name->entries, loc);
  name->modified = 1;
  // The stack is already one shorter here, so equality means the last entry went and nothing
  // behind it needs a new number.
  if (loc == sk_X509_NAME_ENTRY_num(name->entries)) return ret;
  // At index 0 nothing comes before, so the number below the removed one stands in. Removing the
  // middle of 0, 1, 2 leaves 0, 2, and as 0 + 1 < 2 the tail drops to 1. Removing index 1 of 0, 1,
  // 1 leaves 0, 1 and nothing moves.
  const int prev = loc == 0 ? ret->set - 1 : entry_set_at(name, loc - 1);
  // The entry was a whole RDN: close the gap it leaves.
  if (prev + 1 < entry_set_at(name, loc)) shift_sets(name, loc, -1);
  return ret;
}

// A loc that is negative or past the end appends. A set of -1 joins the RDN of the entry before, 0
// takes a number and moves the later entries up by one, and another value joins the RDN now at
// loc, or starts a new one when appending.
extern "C" int X509_NAME_add_entry(X509_NAME* name, const X509_NAME_ENTRY* ne, int loc, int set) {
  if (name == nullptr) return 0;
  const int n = sk_X509_NAME_ENTRY_num(name->entries);
  if (loc > n || loc < 0) loc = n;
  bool inc = set == 0;
  name->modified = 1;
  if (set == -1) {
    // There is no entry before index 0 to join, so the new entry becomes RDN 0 and the rest move
    // up.
    if (loc == 0) {
      set = 0;
      inc = true;
    } else {
      set = entry_set_at(name, loc - 1);
    }
  } else if (loc >= n) {
    set = n == 0 ? 0 : entry_set_at(name, n - 1) + 1;
  } else {
    set = entry_set_at(name, loc);
  }
  // The name gets its own duplicate, so ne stays with the caller and its set field is left alone.
  X509_NAME_ENTRY* copy = X509_NAME_ENTRY_dup(const_cast<X509_NAME_ENTRY*>(ne));
  if (copy == nullptr) return 0;
  copy->set = set;
  if (!sk_X509_NAME_ENTRY_insert(name->entries, copy, loc)) {
    raise(X509_F_X509_NAME_ADD_ENTRY, ERR_R_MALLOC_FAILURE);
    X509_NAME_ENTRY_free(copy);
    return 0;
  }
  // Starts behind the new entry, which already has its number. Inserting at index 1 of 0, 1, 2
  // with set 0 gives the new entry 1 and turns the old 1, 2 into 2, 3.
  if (inc) shift_sets(name, loc + 1, 1);
  return 1;
}

extern "C" int X509_NAME_add_entry_by_OBJ(X509_NAME* name, const ASN1_OBJECT* obj, int type,
                                          const unsigned char* bytes, int len, int loc, int set) {
  X509_NAME_ENTRY* ne = X509_NAME_ENTRY_create_by_OBJ(nullptr, obj, type, bytes, len);
  if (ne == nullptr) return 0;
  const int ret = X509_NAME_add_entry(name, ne, loc, set);
  X509_NAME_ENTRY_free(ne);
  return ret;
}

extern "C" int X509_NAME_add_entry_by_NID(X509_NAME* name, int nid, int type, const unsigned char* bytes,
                                          int len, int loc, int set) {
  X509_NAME_ENTRY* ne = X509_NAME_ENTRY_create_by_NID(nullptr, nid, type, bytes, len);
  if (ne == nullptr) return 0;
  const int ret = X509_NAME_add_entry(name, ne, loc, set);
  X509_NAME_ENTRY_free(ne);
  return ret;
}

extern "C" int X509_NAME_add_entry_by_txt(X509_NAME* name, const char* field, int type,
                                          const unsigned char* bytes, int len, int loc, int set) {
  X509_NAME_ENTRY* ne = X509_NAME_ENTRY_create_by_txt(nullptr, field, type, bytes, len);
  if (ne == nullptr) return 0;
  const int ret = X509_NAME_add_entry(name, ne, loc, set);
  X509_NAME_ENTRY_free(ne);
  return ret;
}

// Fills the entry in *ne when there is one, else makes a new one and stores it in *ne if ne is
// given. The object must be set before the data, because X509_NAME_ENTRY_set_data may look up the
// entry's NID.
extern "C" X509_NAME_ENTRY* X509_NAME_ENTRY_create_by_OBJ(X509_NAME_ENTRY** ne, const ASN1_OBJECT* obj,
                                                          int type, const unsigned char* bytes, int len) {
  X509_NAME_ENTRY* ret;
  if (ne == nullptr || *ne == nullptr) {
    ret = X509_NAME_ENTRY_new();
    if (ret == nullptr) return nullptr;
  } else {
    ret = *ne;
  }
  if (!X509_NAME_ENTRY_set_object(ret, obj) || !X509_NAME_ENTRY_set_data(ret, type, bytes, len)) {
    // Only an entry made here is freed; one the caller passed in stays theirs, though its object
    // may already have been replaced.
    if (ne == nullptr || ret != *ne) X509_NAME_ENTRY_free(ret);
    return nullptr;
  }
  if (ne != nullptr && *ne == nullptr) *ne = ret;
  return ret;
}

extern "C" X509_NAME_ENTRY* X509_NAME_ENTRY_create_by_NID(X509_NAME_ENTRY** ne, int nid, int type,
                                                          const unsigned char* bytes, int len) {
  ASN1_OBJECT* obj = OBJ_nid2obj(nid);
  if (obj == nullptr) {
    raise(X509_F_X509_NAME_ENTRY_CREATE_BY_NID, X509_R_UNKNOWN_NID);
    return nullptr;
  }
  X509_NAME_ENTRY* ret = X509_NAME_ENTRY_create_by_OBJ(ne, obj, type, bytes, len);
  ASN1_OBJECT_free(obj);
  return ret;
}

extern "C" X509_NAME_ENTRY* X509_NAME_ENTRY_create_by_txt(X509_NAME_ENTRY** ne, const char* field, int type,
                                                          const unsigned char* bytes, int len) {
  // The 0 lets field be a short or long name as well as a dotted number.
  ASN1_OBJECT* obj = OBJ_txt2obj(field, 0);
  if (obj == nullptr) {
    raise(X509_F_X509_NAME_ENTRY_CREATE_BY_TXT, X509_R_INVALID_FIELD_NAME);
    ERR_add_error_data(2, "name=", field);
    return nullptr;
  }
  X509_NAME_ENTRY* ret = X509_NAME_ENTRY_create_by_OBJ(ne, obj, type, bytes, len);
  ASN1_OBJECT_free(obj);
  return ret;
}

extern "C" int X509_NAME_ENTRY_set_object(X509_NAME_ENTRY* ne, const ASN1_OBJECT* obj) {
  if (ne == nullptr || obj == nullptr) {
    raise(X509_F_X509_NAME_ENTRY_SET_OBJECT, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  ASN1_OBJECT_free(ne->object);
  ne->object = OBJ_dup(obj);
  return ne->object != nullptr;
}

extern "C" int X509_NAME_ENTRY_set_data(X509_NAME_ENTRY* ne, int type, const unsigned char* bytes, int len) {
  if (ne == nullptr || (bytes == nullptr && len != 0)) return 0;
  // The test for a positive type comes first because a negative one, such as V_ASN1_UNDEF, would
  // also have the flag bit set. For multibyte input the entry's NID guides the choice of string
  // type.
  if (type > 0 && (type & MBSTRING_FLAG))
    return ASN1_STRING_set_by_NID(&ne->value, bytes, len, type, OBJ_obj2nid(ne->object)) != nullptr;
  // A negative len means zero-terminated text; bytes cannot be null here, as the first check
  // refuses that for any len but 0.
  if (len < 0) len = static_cast<int>(std::strlen(reinterpret_cast<const char*>(bytes)));
  if (!ASN1_STRING_set(ne->value, bytes, len)) return 0;
  // V_ASN1_UNDEF keeps the type the string already has, while V_ASN1_APP_CHOOSE derives one from
  // the bytes.
  if (type != V_ASN1_UNDEF) {
    if (type == V_ASN1_APP_CHOOSE)
      ne->value->type = ASN1_PRINTABLE_type(bytes, len);
    else
      ne->value->type = type;
  }
  return 1;
}

extern "C" ASN1_OBJECT* X509_NAME_ENTRY_get_object(const X509_NAME_ENTRY* ne) {
  return ne == nullptr ? nullptr : ne->object;
}

extern "C" ASN1_STRING* X509_NAME_ENTRY_get_data(const X509_NAME_ENTRY* ne) {
  return ne == nullptr ? nullptr : ne->value;
}

extern "C" int X509_NAME_ENTRY_set(const X509_NAME_ENTRY* ne) { return ne->set; }
