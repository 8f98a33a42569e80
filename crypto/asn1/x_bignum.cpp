// INTEGER fields held as bignums. The item's size word bit 0x1 marks a
// sensitive value: it is wiped when freed, and the secure form keeps its
// words in the secure heap and computes with it in constant time.
#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/item.h"
#include "tolvane/bio.h"
#include "tolvane/bn.h"

namespace {

constexpr int32_t bignum_sensitive = 0x1;

BIGNUM*& slot(ASN1_VALUE** pval) { return *reinterpret_cast<BIGNUM**>(pval); }

int bignum_new(ASN1_VALUE** pval, const ASN1_ITEM*) {
  slot(pval) = BN_new();
  return slot(pval) != nullptr;
}

int bignum_secure_new(ASN1_VALUE** pval, const ASN1_ITEM*) {
  slot(pval) = BN_secure_new();
  return slot(pval) != nullptr;
}

void bignum_free(ASN1_VALUE** pval, const ASN1_ITEM* it) {
  if (slot(pval) == nullptr) return;
  if (it->size & bignum_sensitive)
    BN_clear_free(slot(pval));
  else
    BN_free(slot(pval));
  slot(pval) = nullptr;
}

// The magnitude, with a 0x00 octet in front when its top bit is set (and
// for zero); the sign is not written.
int bignum_i2c(ASN1_VALUE** pval, unsigned char* cont, int*, const ASN1_ITEM*) {
  const BIGNUM* bn = slot(pval);
  if (bn == nullptr) return -1;
  int bits = BN_num_bits(bn);
  int pad = (bits & 0x7) == 0 ? 1 : 0;
  int bytes = (bits + 7) / 8;
  if (cont != nullptr) {
    if (pad) *cont++ = 0;
    BN_bn2bin(bn, cont);
  }
  return pad + bytes;
}

int read_magnitude(ASN1_VALUE** pval, const unsigned char* cont, int len,
                   const ASN1_ITEM* it) {
  if (BN_bin2bn(cont, len, slot(pval)) == nullptr) {
    bignum_free(pval, it);
    return 0;
  }
  return 1;
}

int bignum_c2i(ASN1_VALUE** pval, const unsigned char* cont, int len, int, char*,
               const ASN1_ITEM* it) {
  if (slot(pval) == nullptr && !bignum_new(pval, it)) return 0;
  return read_magnitude(pval, cont, len, it);
}

int bignum_secure_c2i(ASN1_VALUE** pval, const unsigned char* cont, int len, int, char*,
                      const ASN1_ITEM* it) {
  if (slot(pval) == nullptr && !bignum_secure_new(pval, it)) return 0;
  if (!read_magnitude(pval, cont, len, it)) return 0;
  BN_set_flags(slot(pval), BN_FLG_CONSTTIME);
  return 1;
}

int bignum_print(BIO* out, ASN1_VALUE** pval, const ASN1_ITEM*, int, const struct asn1_pctx_st*) {
  if (!BN_print(out, slot(pval))) return 0;
  return BIO_puts(out, "\n") > 0;
}

constexpr ASN1_PRIMITIVE_FUNCS bignum_funcs = {nullptr,    0,          bignum_new,
                                               bignum_free, nullptr,   bignum_c2i,
                                               bignum_i2c, bignum_print};
constexpr ASN1_PRIMITIVE_FUNCS secure_bignum_funcs = {
    nullptr, 0, bignum_secure_new, bignum_free, nullptr, bignum_secure_c2i, bignum_i2c,
    bignum_print};

constexpr ASN1_ITEM bignum_item = asn1::primitive(V_ASN1_INTEGER, "BIGNUM", 0, &bignum_funcs);
constexpr ASN1_ITEM cbignum_item =
    asn1::primitive(V_ASN1_INTEGER, "CBIGNUM", bignum_sensitive, &secure_bignum_funcs);

}  // namespace

extern "C" const ASN1_ITEM* BIGNUM_item(void) { return &bignum_item; }
extern "C" const ASN1_ITEM* CBIGNUM_item(void) { return &cbignum_item; }
