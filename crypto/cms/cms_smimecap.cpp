// The S/MIME capabilities attribute: the algorithms a signer can receive,
// in order of preference.
#include "crypto/cms/cms_local.h"

namespace {

// Builds the list of algorithm identifiers a signer offers and attaches it, DER-encoded, as a
// signed attribute. CMS_add_standard_smimecap walks the table from top to bottom and appends what
// the library can find through CMS_add_simple_smimecap, which creates the list on first use;
// CMS_add_smimecap encodes a finished list. Table order becomes list order, so moving a row
// changes the stated preference.
struct capability {
  int nid;
  int keysize;  // 0: no parameter
  bool is_cipher;
};

// Only the algorithms that the system has are listed.
constexpr capability standard_capabilities[] = {
    {NID_aes_256_cbc, 0, true},
    {NID_GOST_R_34_11_2012_with_256_bit_hash, 0, false},
    {NID_GOST_R_34_11_2012_with_512_bit_hash, 0, false},
    {NID_GOST_R_34_11_94, 0, false},
    {NID_GOST_28147_89, 0, true},
    {NID_aes_192_cbc, 0, true},
    {NID_aes_128_cbc, 0, true},
    {NID_des_ede3_cbc, 0, true},
    {NID_rc2_cbc, 128, true},
    {NID_rc2_cbc, 64, true},
    {NID_des_cbc, 0, true},
    {NID_rc2_cbc, 40, true},
};

}  // namespace

extern "C" int CMS_add_smimecap(CMS_SignerInfo* si, STACK_OF(X509_ALGOR) * algs) {
  unsigned char* der = nullptr;
  const int len = ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(algs), &der, X509_ALGORS_item());
  if (len <= 0) return 0;
  // The attribute keeps its own copy of the encoding, so der is released here whether or not the
  // call succeeds.
  const int r = CMS_signed_add1_attr_by_NID(si, NID_SMIME_CAPS, V_ASN1_SEQUENCE, der, len);
  CRYPTO_free(der, "crypto/cms/cms_smimecap", __LINE__);
  return r;
}

extern "C" int CMS_add_simple_smimecap(STACK_OF(X509_ALGOR) * *algs, int algnid, int keysize) {
  ASN1_INTEGER* key = nullptr;
  if (keysize > 0) {
    key = ASN1_INTEGER_new();
    if (key == nullptr || !ASN1_INTEGER_set(key, keysize)) {
      ASN1_INTEGER_free(key);
      return 0;
    }
  }
  X509_ALGOR* alg = X509_ALGOR_new();
  if (alg == nullptr) {
    ASN1_INTEGER_free(key);
    return 0;
  }
  // alg takes over key here, so the failure path below frees alg alone. A keysize of 128 gives the
  // parameter INTEGER 128, while 0 leaves the parameter out.
  X509_ALGOR_set0(alg, OBJ_nid2obj(algnid), key != nullptr ? V_ASN1_INTEGER : V_ASN1_UNDEF, key);
  if (*algs == nullptr) *algs = sk_X509_ALGOR_new_null();
  if (*algs == nullptr || !sk_X509_ALGOR_push(*algs, alg)) {
    X509_ALGOR_free(alg);
    return 0;
  }
  return 1;
}

extern "C" int CMS_add_standard_smimecap(STACK_OF(X509_ALGOR) * *smcap) {
  for (const capability& c : standard_capabilities) {
    const bool available =
        c.is_cipher ? EVP_get_cipherbynid(c.nid) != nullptr : EVP_get_digestbynid(c.nid) != nullptr;
    if (available && !CMS_add_simple_smimecap(smcap, c.nid, c.keysize)) return 0;
  }
  return 1;
}
