// The typed accessors of a key's material: the key families' records and
// the MAC key bytes.
#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "tolvane/asn1.h"
#include "tolvane/dh.h"
#include "tolvane/dsa.h"
#include "tolvane/ec.h"
#include "tolvane/err.h"
#include "tolvane/rsa.h"

namespace {

// Gives typed access to the untyped material pointer of a key, checking the type number before any
// cast. The set1 calls share the material with the caller by adding a reference, get0 calls lend
// the pointer without one, and get1 calls are get0 plus a reference the caller must release. The
// MAC accessors lend the bytes of an octet string held as the material.
constexpr const char source_path[] = "crypto/evp/p_typed";

// After success the caller and pkey each hold a reference. The caller must own one beforehand,
// since EVP_PKEY_assign releases the old material before the count is raised.
template <class Key>
int set1(EVP_PKEY* pkey, int type, Key* key, int (*up_ref)(Key*)) {
  if (up_ref == nullptr || !EVP_PKEY_assign(pkey, type, key)) return 0;
  // Raised only after the assignment succeeds, so a failure leaves the caller's count unchanged.
  up_ref(key);
  return 1;
}

// A null from the get0 call passes straight through, with the error that call raised still
// standing.
template <class Key>
Key* get1(Key* key, int (*up_ref)(Key*)) {
  if (key != nullptr) up_ref(key);
  return key;
}

const unsigned char* mac_key_bytes(const EVP_PKEY* pkey, int type, int func, int reason, size_t* len) {
  // The type must be settled first: the material is a void pointer, and only these MAC types keep
  // an octet string there.
  if (pkey->type != type) {
    err_raise(ERR_LIB_EVP, func, reason, source_path);
    return nullptr;
  }
  if (len == nullptr) {
    err_raise(ERR_LIB_EVP, func, ERR_R_PASSED_NULL_PARAMETER, source_path);
    return nullptr;
  }
  const auto* os = static_cast<const ASN1_OCTET_STRING*>(pkey->pkey);
  if (os == nullptr) return nullptr;  // bound to the type, no key bytes yet
  *len = static_cast<size_t>(ASN1_STRING_length(os));
  // The bytes belong to the key, so they must not be freed and are valid only while its material
  // stays in place.
  return ASN1_STRING_get0_data(os);
}

}  // namespace

extern "C" int EVP_PKEY_set1_RSA(EVP_PKEY* pkey, RSA* key) {
  return set1(pkey, EVP_PKEY_RSA, key, RSA_up_ref);
}

extern "C" int EVP_PKEY_set1_DSA(EVP_PKEY* pkey, DSA* key) {
  return set1(pkey, EVP_PKEY_DSA, key, DSA_up_ref);
}

extern "C" int EVP_PKEY_set1_EC_KEY(EVP_PKEY* pkey, EC_KEY* key) {
  return set1(pkey, EVP_PKEY_EC, key, EC_KEY_up_ref);
}

extern "C" int EVP_PKEY_set1_DH(EVP_PKEY* pkey, DH* key) {
  // Parameters that include the subgroup order q select the DHX type; without q the key is bound
  // as plain DH.
  int type = DH_get0_q(key) != nullptr ? EVP_PKEY_DHX : EVP_PKEY_DH;
  return set1(pkey, type, key, DH_up_ref);
}

extern "C" RSA* EVP_PKEY_get0_RSA(EVP_PKEY* pkey) {
  // Both RSA types keep the same record, so either is accepted, although EVP_PKEY_set1_RSA binds
  // only the plain one.
  if (pkey->type != EVP_PKEY_RSA && pkey->type != EVP_PKEY_RSA_PSS) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_GET0_RSA, EVP_R_EXPECTING_AN_RSA_KEY, source_path);
    return nullptr;
  }
  return static_cast<RSA*>(pkey->pkey);
}

extern "C" DSA* EVP_PKEY_get0_DSA(EVP_PKEY* pkey) {
  if (pkey->type != EVP_PKEY_DSA) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_GET0_DSA, EVP_R_EXPECTING_A_DSA_KEY, source_path);
    return nullptr;
  }
  return static_cast<DSA*>(pkey->pkey);
}

extern "C" EC_KEY* EVP_PKEY_get0_EC_KEY(EVP_PKEY* pkey) {
  if (pkey->type != EVP_PKEY_EC) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_GET0_EC_KEY, EVP_R_EXPECTING_A_EC_KEY, source_path);
    return nullptr;
  }
  return static_cast<EC_KEY*>(pkey->pkey);
}

extern "C" DH* EVP_PKEY_get0_DH(EVP_PKEY* pkey) {
  // Accepts both numbers that EVP_PKEY_set1_DH can bind, so a key stored there can be read back
  // with or without q.
  if (pkey->type != EVP_PKEY_DH && pkey->type != EVP_PKEY_DHX) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_GET0_DH, EVP_R_EXPECTING_A_DH_KEY, source_path);
    return nullptr;
  }
  return static_cast<DH*>(pkey->pkey);
}

extern "C" RSA* EVP_PKEY_get1_RSA(EVP_PKEY* pkey) { return get1(EVP_PKEY_get0_RSA(pkey), RSA_up_ref); }

extern "C" DSA* EVP_PKEY_get1_DSA(EVP_PKEY* pkey) { return get1(EVP_PKEY_get0_DSA(pkey), DSA_up_ref); }

extern "C" EC_KEY* EVP_PKEY_get1_EC_KEY(EVP_PKEY* pkey) {
  return get1(EVP_PKEY_get0_EC_KEY(pkey), EC_KEY_up_ref);
}

extern "C" DH* EVP_PKEY_get1_DH(EVP_PKEY* pkey) { return get1(EVP_PKEY_get0_DH(pkey), DH_up_ref); }

// Null can mean a wrong type, a null len or a key with no bytes yet. Only the first two raise an
// error, and len is not written in any of them.
extern "C" const unsigned char* EVP_PKEY_get0_hmac(const EVP_PKEY* pkey, size_t* len) {
  return mac_key_bytes(pkey, EVP_PKEY_HMAC, EVP_F_EVP_PKEY_GET0_HMAC, EVP_R_EXPECTING_AN_HMAC_KEY, len);
}

extern "C" const unsigned char* EVP_PKEY_get0_poly1305(const EVP_PKEY* pkey, size_t* len) {
  return mac_key_bytes(pkey, EVP_PKEY_POLY1305, EVP_F_EVP_PKEY_GET0_POLY1305, EVP_R_EXPECTING_A_POLY1305_KEY,
                       len);
}

extern "C" const unsigned char* EVP_PKEY_get0_siphash(const EVP_PKEY* pkey, size_t* len) {
  return mac_key_bytes(pkey, EVP_PKEY_SIPHASH, EVP_F_EVP_PKEY_GET0_SIPHASH, EVP_R_EXPECTING_A_SIPHASH_KEY,
                       len);
}
