// The context of one SCT's signature check: the log key and its hash, the
// issuer key hash and the DER the log signed.
#include "crypto/ct/ct_local.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"

namespace {

// Collects in an SCT_CTX what the check of one SCT's signature needs: the log's key, the hashes of
// the log and issuer keys, and the DER of the certificate. SCT_CTX_set1_cert tells from the
// extensions which kind of certificate it has and stores its full DER, its to-be-signed part
// without one extension, or both. The context owns its buffers and a reference to the key, and
// SCT_CTX_free releases them.
constexpr const char source_path[] = "crypto/ct/ct_sct_ctx";

void free_bytes(unsigned char* p) { CRYPTO_free(p, source_path, __LINE__); }

// The index of the one extension with the NID: -1 when absent, -2 when it
// appears twice or the search fails.
int unique_ext(const X509* cert, int nid) {
  // A start of -1 searches from the first extension; passing the found index then resumes after
  // it, which reveals a duplicate.
  const int first = X509_get_ext_by_NID(cert, nid, -1);
  if (first < -1) return -2;
  if (first >= 0 && X509_get_ext_by_NID(cert, nid, first) >= 0) return -2;
  return first;
}

// A pre-signing certificate issued the pre-certificate: the final
// certificate's issuer and authority key id come from the pre-signer.
bool apply_presigner(X509* cert, X509* presigner) {
  const int presigner_akid = unique_ext(presigner, NID_X509v3_Authority_Key_Identifier);
  const int cert_akid = unique_ext(cert, NID_X509v3_Authority_Key_Identifier);
  if (presigner_akid < -1 || cert_akid < -1) return false;
  // The key id is overwritten in place and never added or removed, so both certificates must have
  // one or neither.
  if ((presigner_akid >= 0) != (cert_akid >= 0)) return false;
  if (!X509_set_issuer_name(cert, X509_get_issuer_name(presigner))) return false;
  if (presigner_akid < 0) return true;
  const ASN1_OCTET_STRING* from = X509_EXTENSION_get_data(X509_get_ext(presigner, presigner_akid));
  // This points into the certificate's own extension, so setting it changes the certificate.
  ASN1_OCTET_STRING* to = X509_EXTENSION_get_data(X509_get_ext(cert, cert_akid));
  if (from == nullptr || to == nullptr) return false;
  return ASN1_OCTET_STRING_set(to, from->data, from->length) != 0;
}

// The to-be-signed part of the certificate without the extension at idx.
int precert_der(X509* cert, X509* presigner, int idx, unsigned char** der) {
  // The extension is deleted from a copy, which leaves the caller's certificate as it was.
  X509* copy = X509_dup(cert);
  if (copy == nullptr) return -1;
  int len = -1;
  X509_EXTENSION* ext = X509_delete_ext(copy, idx);
  if (ext != nullptr) {
    X509_EXTENSION_free(ext);
    // The to-be-signed part must be encoded afresh, since a cached encoding would still hold the
    // deleted extension.
    if (presigner == nullptr || apply_presigner(copy, presigner)) len = i2d_re_X509_tbs(copy, der);
  }
  X509_free(copy);
  return len;
}

// SHA-256 of the key's DER into *hash (reused when it holds 32 bytes).
bool public_key_hash(X509_PUBKEY* pkey, unsigned char** hash, size_t* hash_len) {
  // The digest goes into the existing buffer if that is large enough, or else into a new one that
  // replaces *hash only after success.
  unsigned char* md = *hash != nullptr && *hash_len >= CT_V1_HASHLEN ? *hash : nullptr;
  unsigned char* fresh = nullptr;
  if (md == nullptr) {
    md = fresh = static_cast<unsigned char*>(CRYPTO_malloc(CT_V1_HASHLEN, source_path, __LINE__));
    if (md == nullptr) return false;
  }
  unsigned char* der = nullptr;
  const int der_len = i2d_X509_PUBKEY(pkey, &der);
  bool ok = der_len > 0;
  unsigned int md_len = 0;
  ok = ok && EVP_Digest(der, static_cast<size_t>(der_len), md, &md_len, EVP_sha256(), nullptr);
  CRYPTO_free(der, source_path, __LINE__);
  if (!ok) {
    free_bytes(fresh);
    return false;
  }
  if (fresh != nullptr) {
    free_bytes(*hash);
    *hash = fresh;
  }
  *hash_len = CT_V1_HASHLEN;
  return true;
}

}  // namespace

SCT_CTX* SCT_CTX_new(void) {
  auto* sctx = static_cast<SCT_CTX*>(CRYPTO_zalloc(sizeof(SCT_CTX), source_path, __LINE__));
  if (sctx == nullptr) ct_raise(CT_F_SCT_CTX_NEW, ERR_R_MALLOC_FAILURE, source_path);
  return sctx;
}

void SCT_CTX_free(SCT_CTX* sctx) {
  if (sctx == nullptr) return;
  EVP_PKEY_free(sctx->pkey);
  free_bytes(sctx->pkeyhash);
  free_bytes(sctx->ihash);
  free_bytes(sctx->certder);
  free_bytes(sctx->preder);
  CRYPTO_free(sctx, source_path, __LINE__);
}

int SCT_CTX_set1_cert(SCT_CTX* sctx, X509* cert, X509* presigner) {
  const int poison = unique_ext(cert, NID_CT_Precertificate_Poison);
  if (poison < -1) return 0;
  unsigned char* certder = nullptr;
  int certderlen = 0;
  // Without the poison this is a final certificate, whose full DER is kept. A presigner goes only
  // with a pre-certificate and is refused here.
  if (poison == -1) {
    if (presigner != nullptr) return 0;
    certderlen = i2d_X509(cert, &certder);
    if (certderlen < 0) return 0;
  }
  const int scts = unique_ext(cert, NID_CT_Precertificate_SCTs);
  // The poison marks a pre-certificate and the SCT list a final certificate, so one that has both
  // is refused.
  if (scts < -1 || (scts >= 0 && poison >= 0)) {
    free_bytes(certder);
    return 0;
  }
  // Removing either the SCT list or the poison leads to the form the log signed for a
  // pre-certificate. With neither, idx is -1 and preder stays null.
  const int idx = scts >= 0 ? scts : poison;
  unsigned char* preder = nullptr;
  int prederlen = 0;
  if (idx >= 0) {
    prederlen = precert_der(cert, presigner, idx, &preder);
    if (prederlen <= 0) {
      free_bytes(certder);
      return 0;
    }
  }
  // The context is first changed here, so a failure above keeps its earlier DER. A form that
  // doesn't apply is replaced by null and 0.
  free_bytes(sctx->certder);
  sctx->certder = certder;
  sctx->certderlen = static_cast<size_t>(certderlen);
  free_bytes(sctx->preder);
  sctx->preder = preder;
  sctx->prederlen = static_cast<size_t>(prederlen);
  return 1;
}

int SCT_CTX_set1_pubkey(SCT_CTX* sctx, X509_PUBKEY* pubkey) {
  // X509_PUBKEY_get returns a new reference: the context takes it over once the hash is done, and
  // a failed hash drops it.
  EVP_PKEY* pkey = X509_PUBKEY_get(pubkey);
  if (pkey == nullptr) return 0;
  if (!public_key_hash(pubkey, &sctx->pkeyhash, &sctx->pkeyhashlen)) {
    EVP_PKEY_free(pkey);
    return 0;
  }
  EVP_PKEY_free(sctx->pkey);
  sctx->pkey = pkey;
  return 1;
}

int SCT_CTX_set1_issuer_pubkey(SCT_CTX* sctx, X509_PUBKEY* pubkey) {
  // Just the hash of the issuer's key is kept, not the key.
  return public_key_hash(pubkey, &sctx->ihash, &sctx->ihashlen) ? 1 : 0;
}

int SCT_CTX_set1_issuer(SCT_CTX* sctx, const X509* issuer) {
  return SCT_CTX_set1_issuer_pubkey(sctx, X509_get_X509_PUBKEY(issuer));
}

void SCT_CTX_set_time(SCT_CTX* sctx, uint64_t time_in_ms) { sctx->epoch_time_in_ms = time_in_ms; }
