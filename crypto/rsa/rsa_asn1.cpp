// The PKCS#1 key structures RSAPrivateKey (with the other-prime infos of
// multi-prime keys) and RSAPublicKey over the reference-counted key record,
// and the RSASSA-PSS and RSAES-OAEP parameter structures.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "crypto/rsa/rsa_local.h"
#include "tolvane/asn1.h"
#include "tolvane/x509.h"

namespace {

constexpr const char* source_path = "crypto/rsa/rsa_asn1";

// A version 1 key carries one to three other primes and a version 0 key
// none: every walk over the extra primes relies on that, so a structure
// that says otherwise is refused here.
bool prime_infos_match_version(const RSA* rsa) {
  if (rsa->version == RSA_ASN1_VERSION_MULTI) return rsa_is_valid_multi_prime(rsa);
  // Any version other than the multi-prime one ends up here, not just 0, and must come without
  // extra primes.
  return rsa_extra_prime_count(rsa) == 0;
}

// Ties the ASN.1 engine to the key's own constructor and destructor and checks the result of a
// decode. For the two PRE operations, 2 tells the engine that the work is done and its default
// must be skipped; 1 lets it carry on, and 0 is a failure.
int rsa_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  auto*& rsa = *reinterpret_cast<RSA**>(pval);
  switch (operation) {
    case ASN1_OP_NEW_PRE:
      // The record holds more than the encoded fields, its reference count for one, so it has to
      // come from RSA_new and not from a plain allocation by the engine.
      rsa = RSA_new();
      return rsa != nullptr ? 2 : 0;
    case ASN1_OP_FREE_PRE:
      RSA_free(rsa);
      // Clearing the pointer keeps the holder from reaching a record it no longer has a reference
      // to.
      rsa = nullptr;
      return 2;
    case ASN1_OP_D2I_POST:
      // This runs for public keys as well, because both items share the callback. They encode no
      // version, so the check uses the one already in the record.
      if (!prime_infos_match_version(rsa)) {
        rsa_raise(0, RSA_R_INVALID_MULTI_PRIME_KEY, source_path);
        return 0;
      }
      if (rsa->version != RSA_ASN1_VERSION_MULTI) return 1;
      // The encoded prime infos contain only r, d and t, so the products derived from the primes
      // must be computed after decoding. If that fails, the whole key is refused.
      return rsa_multip_calc_product(rsa) == 1 ? 2 : 0;
    default:
      return 1;
  }
}

constexpr ASN1_AUX rsa_aux = asn1::aux(0, rsa_cb);

constexpr ASN1_TEMPLATE prime_info_fields[] = {
    asn1::field(offsetof(RSA_PRIME_INFO, r), "r", CBIGNUM_item),
    asn1::field(offsetof(RSA_PRIME_INFO, d), "d", CBIGNUM_item),
    asn1::field(offsetof(RSA_PRIME_INFO, t), "t", CBIGNUM_item),
};
constexpr ASN1_ITEM prime_info_item =
    asn1::sequence<RSA_PRIME_INFO>("RSA_PRIME_INFO", prime_info_fields);

// Field tables refer to an item through a function, so the nested structure needs this accessor.
const ASN1_ITEM* RSA_PRIME_INFO_item() { return &prime_info_item; }

// The order of the entries is the order on the wire, so moving one changes the format. The version
// is embedded, meaning that it is stored in the record itself and not behind a pointer. Apart from
// n and e, the numbers use the item for sensitive values.
constexpr ASN1_TEMPLATE private_key_fields[] = {
    asn1::field(offsetof(RSA, version), "version", INT32_item).embed(),
    asn1::field(offsetof(RSA, n), "n", BIGNUM_item),
    asn1::field(offsetof(RSA, e), "e", BIGNUM_item),
    asn1::field(offsetof(RSA, d), "d", CBIGNUM_item),
    asn1::field(offsetof(RSA, p), "p", CBIGNUM_item),
    asn1::field(offsetof(RSA, q), "q", CBIGNUM_item),
    asn1::field(offsetof(RSA, dmp1), "dmp1", CBIGNUM_item),
    asn1::field(offsetof(RSA, dmq1), "dmq1", CBIGNUM_item),
    asn1::field(offsetof(RSA, iqmp), "iqmp", CBIGNUM_item),
    asn1::field(offsetof(RSA, prime_infos), "prime_infos", RSA_PRIME_INFO_item)
        .sequence_of()
        .optional(),
};
constexpr ASN1_ITEM private_key_item =
    asn1::sequence<RSA>("RSAPrivateKey", private_key_fields, &rsa_aux);

// Just two fields of the same record are listed, so encoding a private key through this item
// writes only its public half.
constexpr ASN1_TEMPLATE public_key_fields[] = {
    asn1::field(offsetof(RSA, n), "n", BIGNUM_item),
    asn1::field(offsetof(RSA, e), "e", BIGNUM_item),
};
constexpr ASN1_ITEM public_key_item =
    asn1::sequence<RSA>("RSAPublicKey", public_key_fields, &rsa_aux);

// The decoded MGF1 digest is a cache the engine does not know about.
template <class Params>
int params_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  // The cached maskHash is in neither field table, so the engine would leak it. It has to go
  // before the structure around it is freed; returning 1 then lets the engine release the listed
  // fields.
  if (operation == ASN1_OP_FREE_PRE) {
    auto* params = *reinterpret_cast<Params**>(pval);
    X509_ALGOR_free(params->maskHash);
    params->maskHash = nullptr;
  }
  return 1;
}

constexpr ASN1_AUX pss_aux = asn1::aux(0, params_cb<RSA_PSS_PARAMS>);
// All four fields are optional and have their own explicit tag, so the tag tells which ones are
// present. One left out stays null and stands for the default that PKCS#1 defines, so code reading
// the structure must expect null.
constexpr ASN1_TEMPLATE pss_fields[] = {
    asn1::field(offsetof(RSA_PSS_PARAMS, hashAlgorithm), "hashAlgorithm", X509_ALGOR_item)
        .explicit_tag(0)
        .optional(),
    asn1::field(offsetof(RSA_PSS_PARAMS, maskGenAlgorithm), "maskGenAlgorithm", X509_ALGOR_item)
        .explicit_tag(1)
        .optional(),
    asn1::field(offsetof(RSA_PSS_PARAMS, saltLength), "saltLength", ASN1_INTEGER_item)
        .explicit_tag(2)
        .optional(),
    asn1::field(offsetof(RSA_PSS_PARAMS, trailerField), "trailerField", ASN1_INTEGER_item)
        .explicit_tag(3)
        .optional(),
};
constexpr ASN1_ITEM pss_params_item =
    asn1::sequence<RSA_PSS_PARAMS>("RSA_PSS_PARAMS", pss_fields, &pss_aux);

constexpr ASN1_AUX oaep_aux = asn1::aux(0, params_cb<RSA_OAEP_PARAMS>);
// Follows the pattern of the PSS table: a null field after decoding means that the encoding left
// it out.
constexpr ASN1_TEMPLATE oaep_fields[] = {
    asn1::field(offsetof(RSA_OAEP_PARAMS, hashFunc), "hashFunc", X509_ALGOR_item)
        .explicit_tag(0)
        .optional(),
    asn1::field(offsetof(RSA_OAEP_PARAMS, maskGenFunc), "maskGenFunc", X509_ALGOR_item)
        .explicit_tag(1)
        .optional(),
    asn1::field(offsetof(RSA_OAEP_PARAMS, pSourceFunc), "pSourceFunc", X509_ALGOR_item)
        .explicit_tag(2)
        .optional(),
};
constexpr ASN1_ITEM oaep_params_item =
    asn1::sequence<RSA_OAEP_PARAMS>("RSA_OAEP_PARAMS", oaep_fields, &oaep_aux);

// A copy by encoding and decoding.
RSA* dup_through(const RSA* rsa, const ASN1_ITEM* it) {
  // The copy has only what the item's table encodes. PSS restrictions, flags and other state of
  // the record are not carried over.
  unsigned char* der = nullptr;
  int len = asn1::i2d(rsa, &der, it);
  if (len <= 0) return nullptr;
  // The decoder advances the pointer it is given, so it works on a second one, and der still marks
  // the start of the buffer to free.
  const unsigned char* p = der;
  RSA* copy = asn1::d2i<RSA>(nullptr, &p, len, it);
  // The encoding may contain private numbers, so it is wiped whether or not the decode worked; a
  // failed decode returns null.
  CRYPTO_clear_free(der, static_cast<size_t>(len), source_path, __LINE__);
  return copy;
}

}  // namespace

extern "C" {

const ASN1_ITEM* RSAPrivateKey_item(void) { return &private_key_item; }
const ASN1_ITEM* RSAPublicKey_item(void) { return &public_key_item; }

// Decoding also runs rsa_cb, so a key whose extra primes do not fit its version is rejected here.
RSA* d2i_RSAPrivateKey(RSA** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &private_key_item);
}
int i2d_RSAPrivateKey(const RSA* a, unsigned char** out) {
  return asn1::i2d(a, out, &private_key_item);
}
RSA* d2i_RSAPublicKey(RSA** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &public_key_item);
}
int i2d_RSAPublicKey(const RSA* a, unsigned char** out) {
  return asn1::i2d(a, out, &public_key_item);
}
RSA* RSAPrivateKey_dup(RSA* rsa) { return dup_through(rsa, &private_key_item); }
// Given a private key, this yields a new record with n and e alone.
RSA* RSAPublicKey_dup(RSA* rsa) { return dup_through(rsa, &public_key_item); }

const ASN1_ITEM* RSA_PSS_PARAMS_item(void) { return &pss_params_item; }
RSA_PSS_PARAMS* RSA_PSS_PARAMS_new(void) { return asn1::make<RSA_PSS_PARAMS>(&pss_params_item); }
// Going through the item runs params_cb first, so a structure with a cached mask digest must be
// released here and not with a plain free.
void RSA_PSS_PARAMS_free(RSA_PSS_PARAMS* a) { asn1::release(a, &pss_params_item); }
RSA_PSS_PARAMS* d2i_RSA_PSS_PARAMS(RSA_PSS_PARAMS** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &pss_params_item);
}
int i2d_RSA_PSS_PARAMS(const RSA_PSS_PARAMS* a, unsigned char** out) {
  return asn1::i2d(a, out, &pss_params_item);
}

const ASN1_ITEM* RSA_OAEP_PARAMS_item(void) { return &oaep_params_item; }
RSA_OAEP_PARAMS* RSA_OAEP_PARAMS_new(void) { return asn1::make<RSA_OAEP_PARAMS>(&oaep_params_item); }
// The cached mask digest is released on this path too, by the OAEP instance of the same callback.
void RSA_OAEP_PARAMS_free(RSA_OAEP_PARAMS* a) { asn1::release(a, &oaep_params_item); }
RSA_OAEP_PARAMS* d2i_RSA_OAEP_PARAMS(RSA_OAEP_PARAMS** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &oaep_params_item);
}
int i2d_RSA_OAEP_PARAMS(const RSA_OAEP_PARAMS* a, unsigned char** out) {
  return asn1::i2d(a, out, &oaep_params_item);
}

}  // extern "C"
