// The DER forms of DSA signatures, private keys, public keys and parameters.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "crypto/dsa/dsa_local.h"
#include "tolvane/asn1.h"

namespace {

// Maps DSA signatures and keys to DER and back through static field tables. Each table lists
// struct offsets in encoding order, and the thin i2d and d2i functions hand the matching item to
// the shared ASN.1 encoder or decoder. The private, public and parameter items all describe the
// same DSA struct and share one callback, so a decoded key comes from DSA_new and is released by
// DSA_free. Signatures are plain structs that own r and s.
constexpr const char source_path[] = "crypto/dsa/dsa_asn1";

constexpr ASN1_TEMPLATE signature_fields[] = {
    asn1::field(offsetof(DSA_SIG, r), "r", CBIGNUM_item),
    asn1::field(offsetof(DSA_SIG, s), "s", CBIGNUM_item),
};
constexpr ASN1_ITEM signature_item = asn1::sequence<DSA_SIG>("DSA_SIG", signature_fields);

// The three key structures decode straight into a reference-counted key.
int dsa_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  // The ASN.1 code passes the address of the object pointer, so assigning through this reference
  // sets or clears the decoder's own pointer.
  auto*& dsa = *reinterpret_cast<DSA**>(pval);
  switch (operation) {
    case ASN1_OP_NEW_PRE:
      dsa = DSA_new();
      // A 2 says that the callback has done the whole step, so the generic allocation is skipped;
      // 0 reports failure and 1 lets the default work go on.
      return dsa != nullptr ? 2 : 0;
    case ASN1_OP_FREE_PRE:
      DSA_free(dsa);
      dsa = nullptr;
      return 2;
    default:
      return 1;
  }
}

constexpr ASN1_AUX dsa_aux = asn1::aux(0, dsa_cb);

constexpr ASN1_TEMPLATE private_key_fields[] = {
    asn1::field(offsetof(DSA, version), "version", INT32_item).embed(),
    asn1::field(offsetof(DSA, p), "p", BIGNUM_item),
    asn1::field(offsetof(DSA, q), "q", BIGNUM_item),
    asn1::field(offsetof(DSA, g), "g", BIGNUM_item),
    asn1::field(offsetof(DSA, pub_key), "pub_key", BIGNUM_item),
    asn1::field(offsetof(DSA, priv_key), "priv_key", CBIGNUM_item),
};
constexpr ASN1_ITEM private_key_item = asn1::sequence<DSA>("DSA", private_key_fields, &dsa_aux);

// The order of the rows is the order in the encoding: here pub_key comes first, while the private
// form puts it after g.
constexpr ASN1_TEMPLATE public_key_fields[] = {
    asn1::field(offsetof(DSA, pub_key), "pub_key", BIGNUM_item),
    asn1::field(offsetof(DSA, p), "p", BIGNUM_item),
    asn1::field(offsetof(DSA, q), "q", BIGNUM_item),
    asn1::field(offsetof(DSA, g), "g", BIGNUM_item),
};
constexpr ASN1_ITEM public_key_item = asn1::sequence<DSA>("DSA", public_key_fields, &dsa_aux);

constexpr ASN1_TEMPLATE params_fields[] = {
    asn1::field(offsetof(DSA, p), "p", BIGNUM_item),
    asn1::field(offsetof(DSA, q), "q", BIGNUM_item),
    asn1::field(offsetof(DSA, g), "g", BIGNUM_item),
};
constexpr ASN1_ITEM params_item = asn1::sequence<DSA>("DSA", params_fields, &dsa_aux);

}  // namespace

extern "C" {

DSA_SIG* DSA_SIG_new(void) {
  // The zeroed memory leaves r and s null, which DSA_SIG_free relies on for a signature that was
  // never filled.
  auto* sig = static_cast<DSA_SIG*>(CRYPTO_zalloc(sizeof(DSA_SIG), source_path, __LINE__));
  if (sig == nullptr) dsa_raise(DSA_F_DSA_SIG_NEW, ERR_R_MALLOC_FAILURE, source_path);
  return sig;
}

void DSA_SIG_free(DSA_SIG* sig) {
  if (sig == nullptr) return;
  BN_clear_free(sig->r);
  BN_clear_free(sig->s);
  CRYPTO_free(sig, source_path, __LINE__);
}

void DSA_SIG_get0(const DSA_SIG* sig, const BIGNUM** pr, const BIGNUM** ps) {
  if (pr != nullptr) *pr = sig->r;
  if (ps != nullptr) *ps = sig->s;
}

// On success the signature owns r and s; on 0 nothing has changed and the caller still owns both.
// The old values are freed first, so the new ones must be different objects.
int DSA_SIG_set0(DSA_SIG* sig, BIGNUM* r, BIGNUM* s) {
  if (r == nullptr || s == nullptr) return 0;
  BN_clear_free(sig->r);
  BN_clear_free(sig->s);
  sig->r = r;
  sig->s = s;
  return 1;
}

int i2d_DSA_SIG(const DSA_SIG* sig, unsigned char** out) {
  return asn1::i2d(sig, out, &signature_item);
}
DSA_SIG* d2i_DSA_SIG(DSA_SIG** sig, const unsigned char** in, long len) {
  return asn1::d2i(sig, in, len, &signature_item);
}

DSA* d2i_DSAPrivateKey(DSA** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &private_key_item);
}
int i2d_DSAPrivateKey(const DSA* a, unsigned char** out) {
  return asn1::i2d(a, out, &private_key_item);
}
DSA* d2i_DSAPublicKey(DSA** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &public_key_item);
}
int i2d_DSAPublicKey(const DSA* a, unsigned char** out) {
  return asn1::i2d(a, out, &public_key_item);
}
DSA* d2i_DSAparams(DSA** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &params_item);
}
int i2d_DSAparams(const DSA* a, unsigned char** out) { return asn1::i2d(a, out, &params_item); }

// A copy of the parameters by encoding and decoding.
DSA* DSAparams_dup(DSA* dsa) {
  unsigned char* der = nullptr;
  // With der null, the encoder allocates the buffer itself. Only p, q and g are copied, never the
  // key values.
  const int len = i2d_DSAparams(dsa, &der);
  if (len <= 0) return nullptr;
  // Decoding advances the pointer it is given, so a second one is used and der still points to the
  // start for CRYPTO_free.
  const unsigned char* p = der;
  DSA* copy = d2i_DSAparams(nullptr, &p, len);
  CRYPTO_free(der, source_path, __LINE__);
  return copy;
}

}  // extern "C"
