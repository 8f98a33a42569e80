// The DER form of ECDSA signatures and the largest signature of a key.
#include "crypto/asn1/item.h"
#include "crypto/ec/ec_local.h"

namespace {

constexpr const char* source_path = "crypto/ec/ec_asn1";

constexpr ASN1_TEMPLATE ecdsa_sig_fields[] = {
    asn1::field(offsetof(ECDSA_SIG, r), "r", CBIGNUM_item),
    asn1::field(offsetof(ECDSA_SIG, s), "s", CBIGNUM_item),
};
constexpr ASN1_ITEM ecdsa_sig_item = asn1::sequence<ECDSA_SIG>("ECDSA_SIG", ecdsa_sig_fields);

}  // namespace

extern "C" {

ECDSA_SIG* ECDSA_SIG_new(void) {
  auto* sig = static_cast<ECDSA_SIG*>(CRYPTO_zalloc(sizeof(ECDSA_SIG), source_path, __LINE__));
  if (sig == nullptr) ec_raise(EC_F_ECDSA_SIG_NEW, ERR_R_MALLOC_FAILURE, source_path);
  return sig;
}

void ECDSA_SIG_free(ECDSA_SIG* sig) {
  if (sig == nullptr) return;
  BN_clear_free(sig->r);
  BN_clear_free(sig->s);
  CRYPTO_free(sig, source_path, __LINE__);
}

ECDSA_SIG* d2i_ECDSA_SIG(ECDSA_SIG** sig, const unsigned char** pp, long len) {
  return asn1::d2i(sig, pp, len, &ecdsa_sig_item);
}

int i2d_ECDSA_SIG(const ECDSA_SIG* sig, unsigned char** pp) {
  return asn1::i2d(sig, pp, &ecdsa_sig_item);
}

void ECDSA_SIG_get0(const ECDSA_SIG* sig, const BIGNUM** pr, const BIGNUM** ps) {
  if (pr != nullptr) *pr = sig->r;
  if (ps != nullptr) *ps = sig->s;
}

const BIGNUM* ECDSA_SIG_get0_r(const ECDSA_SIG* sig) { return sig->r; }
const BIGNUM* ECDSA_SIG_get0_s(const ECDSA_SIG* sig) { return sig->s; }

int ECDSA_SIG_set0(ECDSA_SIG* sig, BIGNUM* r, BIGNUM* s) {
  if (r == nullptr || s == nullptr) return 0;
  BN_clear_free(sig->r);
  BN_clear_free(sig->s);
  sig->r = r;
  sig->s = s;
  return 1;
}

int ECDSA_size(const EC_KEY* eckey) {
  if (eckey == nullptr || eckey->group == nullptr) return 0;
  const int bits = EC_GROUP_order_bits(eckey->group);
  if (bits == 0) return 0;
  // Two INTEGERs of n octets, each with a leading zero octet.
  const int integer = ASN1_object_size(0, (bits + 7) / 8 + 1, V_ASN1_INTEGER);
  if (integer < 0) return 0;
  const int size = ASN1_object_size(1, 2 * integer, V_ASN1_SEQUENCE);
  return size < 0 ? 0 : size;
}

}  // extern "C"
