// Copying and ordering object records.
#include <cstring>

#include "crypto/asn1/asn1_object_record.h"
#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"

namespace {

// Copies object records and orders them by their encoded identifier. A copy shares a built-in
// record and duplicates a dynamic one with its data and names, while the comparison looks only at
// length and bytes, so names and NID play no part in it.
constexpr const char source_path[] = "crypto/objects/obj_lib";

}  // namespace

extern "C" ASN1_OBJECT* OBJ_dup(const ASN1_OBJECT* o) {
  if (o == nullptr) return nullptr;
  // A record of the built-in table is shared, not copied.
  if (!(o->flags & ASN1_OBJECT_FLAG_DYNAMIC)) return const_cast<ASN1_OBJECT*>(o);
  ASN1_OBJECT* r = ASN1_OBJECT_new();
  if (r == nullptr) {
    err_raise_at(ERR_LIB_OBJ, OBJ_F_OBJ_DUP, ERR_R_ASN1_LIB, source_path, 28);
    return nullptr;
  }
  // The ownership flags are set before the first copy, so a half-filled record that reaches err is
  // already marked as owning its parts when it is freed.
  r->flags = o->flags | ASN1_OBJECT_FLAG_DYNAMIC | ASN1_OBJECT_FLAG_DYNAMIC_STRINGS |
             ASN1_OBJECT_FLAG_DYNAMIC_DATA;
  if (o->length > 0) {
    r->data = static_cast<unsigned char*>(
        CRYPTO_memdup(o->data, static_cast<size_t>(o->length), source_path, __LINE__));
    if (r->data == nullptr) goto err;
  }
  r->length = o->length;
  r->nid = o->nid;
  if (o->ln != nullptr && (r->ln = CRYPTO_strdup(o->ln, source_path, __LINE__)) == nullptr) goto err;
  if (o->sn != nullptr && (r->sn = CRYPTO_strdup(o->sn, source_path, __LINE__)) == nullptr) goto err;
  return r;
err:
  ASN1_OBJECT_free(r);
  err_raise_at(ERR_LIB_OBJ, OBJ_F_OBJ_DUP, ERR_R_MALLOC_FAILURE, source_path, 53);
  return nullptr;
}

extern "C" int OBJ_cmp(const ASN1_OBJECT* a, const ASN1_OBJECT* b) {
  // A shorter identifier sorts first whatever its bytes: lengths 3 and 5 give -2.
  int ret = a->length - b->length;
  if (ret != 0) return ret;
  // Two empty identifiers are equal, and memcmp is not handed their data pointers.
  if (a->length == 0) return 0;
  return std::memcmp(a->data, b->data, static_cast<size_t>(a->length));
}
