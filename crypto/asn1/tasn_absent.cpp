// The item a template reads when it names the item of a family that is not
// linked (its accessor is a weak reference left null). Only that family
// creates such values, so none can exist: the item refuses to make, decode
// or encode one, and frees nothing.
#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/tasn_absent";

int absent_new(ASN1_VALUE**, const ASN1_ITEM*) {
  err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_ITEM_EMBED_NEW, ASN1_R_BAD_TEMPLATE, source_path);
  return 0;
}

int absent_d2i(ASN1_VALUE**, const unsigned char**, long, const ASN1_ITEM*, int, int, char, ASN1_TLC*) {
  err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_ITEM_EMBED_D2I, ASN1_R_BAD_TEMPLATE, source_path);
  return 0;
}

int absent_i2d(ASN1_VALUE**, unsigned char**, const ASN1_ITEM*, int, int) {
  err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_ITEM_EX_I2D, ASN1_R_BAD_TEMPLATE, source_path);
  return -1;
}

constexpr ASN1_EXTERN_FUNCS absent_funcs = {nullptr, absent_new, nullptr, nullptr, absent_d2i, absent_i2d, nullptr};
constexpr ASN1_ITEM absent_item = {ASN1_ITYPE_EXTERN, -1, nullptr, 0, &absent_funcs, 0, "ABSENT"};

}  // namespace

const ASN1_ITEM* asn1_absent_item() { return &absent_item; }
