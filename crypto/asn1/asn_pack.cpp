// Any item value packed into an OCTET STRING, and an ANY value of type
// SEQUENCE holding one.
#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"

namespace {

// Encodes an item into the data of an ASN1_STRING and decodes it back; a second pair of functions
// does the same with the string held in an ASN1_TYPE, building on the first.
constexpr const char source_path[] = "crypto/asn1/asn_pack";

}  // namespace

// A string given in *oct is reused and its old bytes are freed before encoding, so they are lost
// even if encoding fails. A new string is stored in *oct only on success.
extern "C" ASN1_STRING* ASN1_item_pack(void* obj, const ASN1_ITEM* it, ASN1_OCTET_STRING** oct) {
  ASN1_STRING* octmp = (oct != nullptr && *oct != nullptr) ? *oct : ASN1_STRING_new();
  if (octmp == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_ITEM_PACK, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  bool made_here = oct == nullptr || *oct == nullptr;
  CRYPTO_free(octmp->data, source_path, __LINE__);
  // With a null pointer the encoder allocates the buffer itself; otherwise it would write through
  // the freed one.
  octmp->data = nullptr;
  octmp->length = ASN1_item_i2d(static_cast<ASN1_VALUE*>(obj), &octmp->data, it);
  int reason = 0;
  if (octmp->length <= 0)
    reason = ASN1_R_ENCODE_ERROR;
  else if (octmp->data == nullptr)
    reason = ERR_R_MALLOC_FAILURE;
  if (reason != 0) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_ITEM_PACK, reason, source_path);
    octmp->length = 0;
    // The caller's own string stays alive, with length 0.
    if (made_here) ASN1_STRING_free(octmp);
    return nullptr;
  }
  if (oct != nullptr && *oct == nullptr) *oct = octmp;
  return octmp;
}

extern "C" void* ASN1_item_unpack(const ASN1_STRING* oct, const ASN1_ITEM* it) {
  const unsigned char* p = oct->data;
  ASN1_VALUE* ret = ASN1_item_d2i(nullptr, &p, oct->length, it);
  if (ret == nullptr) err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_ITEM_UNPACK, ASN1_R_DECODE_ERROR, source_path);
  return ret;
}

// Packing comes first, so a failed encoding leaves *t untouched. The type takes over oct, which is
// freed here only when there is no type to hold it.
extern "C" ASN1_TYPE* ASN1_TYPE_pack_sequence(const ASN1_ITEM* it, void* s, ASN1_TYPE** t) {
  ASN1_OCTET_STRING* oct = ASN1_item_pack(s, it, nullptr);
  if (oct == nullptr) return nullptr;
  ASN1_TYPE* rt = (t != nullptr && *t != nullptr) ? *t : ASN1_TYPE_new();
  if (rt == nullptr) {
    ASN1_OCTET_STRING_free(oct);
    return nullptr;
  }
  ASN1_TYPE_set(rt, V_ASN1_SEQUENCE, oct);
  if (t != nullptr) *t = rt;
  return rt;
}

// A null, differently typed or empty t gives null without raising an error; a failed decode raises
// one.
extern "C" void* ASN1_TYPE_unpack_sequence(const ASN1_ITEM* it, const ASN1_TYPE* t) {
  if (t == nullptr || t->type != V_ASN1_SEQUENCE || t->value.sequence == nullptr) return nullptr;
  return ASN1_item_unpack(t->value.sequence, it);
}
