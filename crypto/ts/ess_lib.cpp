// The ESS signing-certificate attributes: building the ids of the signer
// and its chain, and finding a certificate among the ids.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/ts/ts_local.h"
#include "tolvane/crypto.h"
#include "tolvane/sha.h"

namespace {

constexpr const char source_path[] = "crypto/ts/ess_lib";

void raise(int func, int reason) { err_raise(ERR_LIB_TS, func, reason, source_path); }

// The issuer as one directory name and the serial of cert.
ESS_ISSUER_SERIAL* issuer_serial_of(X509* cert) {
  // All three objects are made before one test covers them; the free functions accept null, so the
  // failure path need not know which one is missing.
  ESS_ISSUER_SERIAL* is = ESS_ISSUER_SERIAL_new();
  GENERAL_NAME* name = GENERAL_NAME_new();
  X509_NAME* issuer = X509_NAME_dup(X509_get_issuer_name(cert));
  if (is == nullptr || name == nullptr || issuer == nullptr) {
    X509_NAME_free(issuer);
    GENERAL_NAME_free(name);
    ESS_ISSUER_SERIAL_free(is);
    return nullptr;
  }
  // From here name owns issuer, so the failure path below frees name and not issuer as well.
  GENERAL_NAME_set0_value(name, GEN_DIRNAME, issuer);
  if (is->issuer == nullptr) is->issuer = sk_GENERAL_NAME_new_null();
  if (is->issuer == nullptr || !sk_GENERAL_NAME_push(is->issuer, name)) {
    GENERAL_NAME_free(name);
    ESS_ISSUER_SERIAL_free(is);
    return nullptr;
  }
  // Once pushed, name belongs to is, and freeing is releases both. The serial that came with the
  // new record is freed before the duplicate takes its place.
  ASN1_INTEGER_free(is->serial);
  is->serial = ASN1_INTEGER_dup(X509_get0_serialNumber(cert));
  if (is->serial == nullptr) {
    ESS_ISSUER_SERIAL_free(is);
    return nullptr;
  }
  return is;
}

// Hashes the whole encoded certificate with SHA-1. On failure the partly filled id is freed with
// whatever it already owns, and null is returned.
ESS_CERT_ID* cert_id_new_init(X509* cert, bool with_issuer_serial) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  unsigned int len = 0;
  ESS_CERT_ID* cid = ESS_CERT_ID_new();
  bool ok = cid != nullptr && X509_digest(cert, EVP_sha1(), digest, &len) &&
            ASN1_OCTET_STRING_set(cid->hash, digest, static_cast<int>(len));
  if (ok && with_issuer_serial) ok = (cid->issuer_serial = issuer_serial_of(cert)) != nullptr;
  if (!ok) {
    ESS_CERT_ID_free(cid);
    raise(TS_F_ESS_CERT_ID_NEW_INIT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  return cid;
}

ESS_CERT_ID_V2* cert_id_v2_new_init(const EVP_MD* md, X509* cert, bool with_issuer_serial) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  ESS_CERT_ID_V2* cid = ESS_CERT_ID_V2_new();
  bool ok = cid != nullptr;
  // SHA-256 is the default and is left out.
  if (ok && EVP_MD_type(md) != NID_sha256) {
    // Another digest has to be named, because find_cert_v2 takes a missing hash_alg as SHA-256 and
    // would otherwise compare different hashes.
    cid->hash_alg = X509_ALGOR_new();
    ok = cid->hash_alg != nullptr;
    if (ok) X509_ALGOR_set_md(cid->hash_alg, md);
  }
  ok = ok && X509_digest(cert, md, digest, &len) &&
       ASN1_OCTET_STRING_set(cid->hash, digest, static_cast<int>(len));
  if (ok && with_issuer_serial) ok = (cid->issuer_serial = issuer_serial_of(cert)) != nullptr;
  if (!ok) {
    ESS_CERT_ID_V2_free(cid);
    raise(TS_F_ESS_CERT_ID_V2_NEW_INIT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  return cid;
}

ESS_SIGNING_CERT* signing_cert_new_init(X509* signer, STACK_OF(X509) * chain) {
  ESS_SIGNING_CERT* sc = ESS_SIGNING_CERT_new();
  bool ok = sc != nullptr &&
            (sc->cert_ids != nullptr || (sc->cert_ids = sk_ESS_CERT_ID_new_null()) != nullptr);
  // The signer first (index -1), then the chain; no chain lists none.
  const int chain_length = chain != nullptr ? sk_X509_num(chain) : 0;
  // With a chain of two certificates i runs -1, 0, 1 and the list gets three ids: the signer at
  // position 0, then the chain. The signer's id has no issuer and serial, the chain's ids do.
  for (int i = -1; ok && i < chain_length; ++i) {
    ESS_CERT_ID* cid =
        i < 0 ? cert_id_new_init(signer, false) : cert_id_new_init(sk_X509_value(chain, i), true);
    ok = cid != nullptr && sk_ESS_CERT_ID_push(sc->cert_ids, cid);
    // An id that was not pushed has no owner yet, so it is freed here; the pushed ones go with sc.
    if (!ok) ESS_CERT_ID_free(cid);
  }
  if (!ok) {
    ESS_SIGNING_CERT_free(sc);
    raise(TS_F_ESS_SIGNING_CERT_NEW_INIT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  return sc;
}

ESS_SIGNING_CERT_V2* signing_cert_v2_new_init(const EVP_MD* md, X509* signer,
                                              STACK_OF(X509) * chain) {
  // Follows the v1 builder step by step, with one md for all the ids. The signer again takes
  // position 0, and a null chain leaves it the sole entry.
  ESS_SIGNING_CERT_V2* sc = ESS_SIGNING_CERT_V2_new();
  bool ok = sc != nullptr &&
            (sc->cert_ids != nullptr || (sc->cert_ids = sk_ESS_CERT_ID_V2_new_null()) != nullptr);
  const int chain_length = chain != nullptr ? sk_X509_num(chain) : 0;
  for (int i = -1; ok && i < chain_length; ++i) {
    ESS_CERT_ID_V2* cid = i < 0 ? cert_id_v2_new_init(md, signer, false)
                                : cert_id_v2_new_init(md, sk_X509_value(chain, i), true);
    ok = cid != nullptr && sk_ESS_CERT_ID_V2_push(sc->cert_ids, cid);
    if (!ok) ESS_CERT_ID_V2_free(cid);
  }
  if (!ok) {
    ESS_SIGNING_CERT_V2_free(sc);
    raise(TS_F_ESS_SIGNING_CERT_V2_NEW_INIT, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  return sc;
}

// The DER of value as a SEQUENCE attribute of si.
template <class T>
int add_sequence_attribute(PKCS7_SIGNER_INFO* si, int nid, T* value,
                           int (*i2d)(T*, unsigned char**), int func, int reason) {
  // Starting from null makes i2d allocate the buffer, which this function must then free on both
  // paths.
  unsigned char* der = nullptr;
  const int len = i2d(value, &der);
  // A failed encoding gives a length of 0 or less; seq then stays null and takes the failure path
  // below.
  ASN1_STRING* seq = len > 0 ? ASN1_STRING_new() : nullptr;
  if (seq == nullptr || !ASN1_STRING_set(seq, der, len)) {
    ASN1_STRING_free(seq);
    CRYPTO_free(der, source_path, __LINE__);
    raise(func, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  // ASN1_STRING_set made its own copy, so the encoding can go before the attribute is added.
  CRYPTO_free(der, source_path, __LINE__);
  // On success si owns seq, which is why it is freed only when the call fails.
  if (!PKCS7_add_signed_attribute(si, nid, V_ASN1_SEQUENCE, seq)) {
    ASN1_STRING_free(seq);
    raise(func, reason);
    return 0;
  }
  return 1;
}

}  // namespace

namespace ts {

// The record is needed just long enough to be encoded: si receives the DER, so sc is freed whether
// or not the attribute was added. The helpers have already raised the error when this returns 0.
int add_signing_cert(PKCS7_SIGNER_INFO* si, X509* signer, STACK_OF(X509) * chain) {
  ESS_SIGNING_CERT* sc = signing_cert_new_init(signer, chain);
  if (sc == nullptr) return 0;
  const int ok =
      add_sequence_attribute(si, NID_id_smime_aa_signingCertificate, sc, i2d_ESS_SIGNING_CERT,
                             TS_F_ESS_ADD_SIGNING_CERT, TS_R_ESS_ADD_SIGNING_CERT_ERROR);
  ESS_SIGNING_CERT_free(sc);
  return ok;
}

int add_signing_cert_v2(PKCS7_SIGNER_INFO* si, const EVP_MD* md, X509* signer,
                        STACK_OF(X509) * chain) {
  ESS_SIGNING_CERT_V2* sc = signing_cert_v2_new_init(md, signer, chain);
  if (sc == nullptr) return 0;
  const int ok =
      add_sequence_attribute(si, NID_id_smime_aa_signingCertificateV2, sc, i2d_ESS_SIGNING_CERT_V2,
                             TS_F_ESS_ADD_SIGNING_CERT_V2, TS_R_ESS_ADD_SIGNING_CERT_V2_ERROR);
  ESS_SIGNING_CERT_V2_free(sc);
  return ok;
}

}  // namespace ts

namespace {

// A match only for one directory name equal to cert's issuer and cert's
// serial.
bool issuer_serial_matches(const ESS_ISSUER_SERIAL* is, X509* cert) {
  if (sk_GENERAL_NAME_num(is->issuer) != 1) return false;
  const GENERAL_NAME* name = sk_GENERAL_NAME_value(is->issuer, 0);
  // The type is tested first because d is a union, and directoryName may be read only for a
  // directory name.
  return name->type == GEN_DIRNAME &&
         X509_NAME_cmp(name->d.directoryName, X509_get_issuer_name(cert)) == 0 &&
         ASN1_INTEGER_cmp(is->serial, X509_get0_serialNumber(cert)) == 0;
}

}  // namespace

namespace ts {

// Returns the position of the first matching id, or -1. Position 0 is a match, and it is where
// signing_cert_new_init puts the signer, so callers must test for a negative result and not for
// zero.
int find_cert(const STACK_OF(ESS_CERT_ID) * ids, X509* cert) {
  if (ids == nullptr || cert == nullptr) return -1;
  X509_check_purpose(cert, -1, 0);
  unsigned char digest[SHA_DIGEST_LENGTH];
  unsigned int len = 0;
  if (!X509_digest(cert, EVP_sha1(), digest, &len)) return -1;
  for (int i = 0; i < sk_ESS_CERT_ID_num(ids); ++i) {
    const ESS_CERT_ID* cid = sk_ESS_CERT_ID_value(ids, i);
    // The length is compared first so that memcmp does not read past a hash shorter than 20 bytes.
    if (ASN1_STRING_length(cid->hash) != SHA_DIGEST_LENGTH ||
        memcmp(ASN1_STRING_get0_data(cid->hash), digest, SHA_DIGEST_LENGTH) != 0)
      continue;
    // An id without issuer and serial matches on its hash alone, as the signer's id built above
    // does. If they are present they must agree too, or the search goes on.
    if (cid->issuer_serial == nullptr || issuer_serial_matches(cid->issuer_serial, cert)) return i;
  }
  return -1;
}

int find_cert_v2(const STACK_OF(ESS_CERT_ID_V2) * ids, X509* cert) {
  if (ids == nullptr || cert == nullptr) return -1;
  for (int i = 0; i < sk_ESS_CERT_ID_V2_num(ids); ++i) {
    const ESS_CERT_ID_V2* cid = sk_ESS_CERT_ID_V2_value(ids, i);
    // The ids may name different digests, so the certificate is hashed afresh for each id
    // examined, unlike in find_cert, where one SHA-1 hash serves the whole list.
    const EVP_MD* md =
        cid->hash_alg != nullptr ? EVP_get_digestbyobj(cid->hash_alg->algorithm) : EVP_sha256();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (md == nullptr || !X509_digest(cert, md, digest, &len)) return -1;
    if (static_cast<unsigned>(ASN1_STRING_length(cid->hash)) != len) return -1;
    if (memcmp(ASN1_STRING_get0_data(cid->hash), digest, len) != 0) continue;
    if (cid->issuer_serial == nullptr || issuer_serial_matches(cid->issuer_serial, cert)) return i;
  }
  return -1;
}

}  // namespace ts
