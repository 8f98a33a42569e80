// INTEGER fields held in a BIGNUM: "BIGNUM" for public values, "CBIGNUM"
// for secret ones (secure numbers, constant-time flag after decoding,
// wiped when freed). The magnitude is encoded; the sign is not.
#include "crypto/asn1/item.h"
#include "tolvane/bio.h"
#include "tolvane/bn.h"

namespace {

constexpr int32_t bignum_sensitive = 0x1;

BIGNUM*& value_of(ASN1_VALUE** pval) { return *reinterpret_cast<BIGNUM**>(pval); }

int bignum_new(ASN1_VALUE** pval, const ASN1_ITEM*) {
  value_of(pval) = BN_new();
  return value_of(pval) != nullptr;
}

int bignum_secure_new(ASN1_VALUE** pval, const ASN1_ITEM*) {
  value_of(pval) = BN_secure_new();
  return value_of(pval) != nullptr;
}

void bignum_free(ASN1_VALUE** pval, const ASN1_ITEM* it) {
  if (*pval == nullptr) return;
  if (it->size & bignum_sensitive) {
    BN_clear_free(value_of(pval));
  } else {
    BN_free(value_of(pval));
  }
  *pval = nullptr;
}

int bignum_i2c(ASN1_VALUE** pval, unsigned char* cont, int*, const ASN1_ITEM*) {
  if (*pval == nullptr) return -1;
  const BIGNUM* bn = value_of(pval);
  // A leading zero octet keeps the top bit clear (and makes 0 one octet).
  const int pad = (BN_num_bits(bn) & 7) == 0 ? 1 : 0;
  const int len = (BN_num_bits(bn) + 7) / 8 + pad;
  if (cont != nullptr) {
    if (pad) *cont++ = 0;
    BN_bn2bin(bn, cont);
  }
  return len;
}

int c2i_into(ASN1_VALUE** pval, const unsigned char* cont, int len, const ASN1_ITEM* it,
             bool secure) {
  if (*pval == nullptr && !(secure ? bignum_secure_new(pval, it) : bignum_new(pval, it))) return 0;
  if (BN_bin2bn(cont, len, value_of(pval)) == nullptr) {
    bignum_free(pval, it);
    return 0;
  }
  if (secure) BN_set_flags(value_of(pval), BN_FLG_CONSTTIME);
  return 1;
}

int bignum_c2i(ASN1_VALUE** pval, const unsigned char* cont, int len, int, char*,
               const ASN1_ITEM* it) {
  return c2i_into(pval, cont, len, it, false);
}

int bignum_secure_c2i(ASN1_VALUE** pval, const unsigned char* cont, int len, int, char*,
                      const ASN1_ITEM* it) {
  return c2i_into(pval, cont, len, it, true);
}

int bignum_print(BIO* out, ASN1_VALUE** pval, const ASN1_ITEM*, int, const struct asn1_pctx_st*) {
  return BN_print(out, value_of(pval)) && BIO_write(out, "\n", 1) == 1;
}

constexpr ASN1_PRIMITIVE_FUNCS bignum_funcs = {
    nullptr, 0, bignum_new, bignum_free, nullptr, bignum_c2i, bignum_i2c, bignum_print,
};

constexpr ASN1_PRIMITIVE_FUNCS secure_bignum_funcs = {
    nullptr, 0, bignum_secure_new, bignum_free, nullptr, bignum_secure_c2i, bignum_i2c,
    bignum_print,
};

constexpr ASN1_ITEM bignum_item = asn1::primitive(V_ASN1_INTEGER, "BIGNUM", 0, &bignum_funcs);
constexpr ASN1_ITEM cbignum_item =
    asn1::primitive(V_ASN1_INTEGER, "CBIGNUM", bignum_sensitive, &secure_bignum_funcs);

}  // namespace

extern "C" const ASN1_ITEM* BIGNUM_item(void) { return &bignum_item; }
extern "C" const ASN1_ITEM* CBIGNUM_item(void) { return &cbignum_item; }
