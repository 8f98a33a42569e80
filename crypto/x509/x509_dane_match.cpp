// Matching one chain certificate against the TLSA records of the DANE
// state: its DER or its public key's DER, in full or as a digest, with only
// the most preferred digest of each usage and selector taken.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_dane_local.h"
#include "crypto/x509/x509_vfy_local.h"
#include "ssl/dane_state.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

constexpr const char source_path[] = "crypto/x509/x509_dane_match";

constexpr int selector_cert = 0;
constexpr int selector_spki = 1;
constexpr int mtype_full = 0;
// Outside the 8-bit range of every record field: nothing chosen yet.
constexpr int none = 256;

// The DER of what the selector picks from the certificate, in a buffer of
// the library's allocator; its length, or -1 with the error raised.
int dane_i2d(X509* cert, int selector, unsigned char** out) {
  int len;
  switch (selector) {
    case selector_cert:
      len = i2d_X509(cert, out);
      break;
    case selector_spki:
      len = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(cert), out);
      break;
    default:
      err_raise(ERR_LIB_X509, X509_F_DANE_I2D, X509_R_BAD_SELECTOR, source_path);
      return -1;
  }
  if (len < 0) {
    err_raise(ERR_LIB_X509, X509_F_DANE_I2D, ERR_R_MALLOC_FAILURE, source_path);
    return -1;
  }
  return len;
}

void record_match(ssl_dane_st* dane, danetls_record* t, X509* cert, int depth) {
  X509_up_ref(cert);
  X509_free(dane->mcert);
  dane->mcert = cert;
  dane->mtlsa = t;
  dane->mdpth = depth;
}

}  // namespace

extern "C" int dane_match(X509_STORE_CTX* ctx, X509* cert, int depth) {
  ssl_dane_st* dane = ctx->dane;
  std::uint32_t mask = depth == 0 ? qz_dane::ee_mask : qz_dane::ta_mask;
  // A certificate of the trust store can only satisfy a PKIX record, and
  // once something matched only a DANE match still changes the outcome.
  if (depth >= ctx->num_untrusted) mask &= qz_dane::pkix_mask;
  if (dane->mdpth >= 0) mask &= ~qz_dane::pkix_mask;
  if ((mask & dane->umask) == 0) return 0;

  const dane_ctx_st* dctx = dane->dctx;
  int usage = none;
  int selector = none;
  int mtype = none;
  int ordinal = 0;
  unsigned char* encoded = nullptr;
  int encoded_len = 0;
  unsigned char digest[EVP_MAX_MD_SIZE];
  const unsigned char* value = nullptr;
  std::size_t value_len = 0;
  int matched = 0;

  const int count = qz_dane::record_count(dane);
  for (int i = 0; i < count; ++i) {
    danetls_record* t = qz_dane::record_at(dane, i);
    if ((mask & (1u << t->usage)) == 0) continue;
    if (t->usage != usage) {
      usage = t->usage;
      mtype = none;
      ordinal = dctx->mdord[t->mtype];
    }
    if (t->selector != selector) {
      selector = t->selector;
      CRYPTO_free(encoded, source_path, __LINE__);
      encoded = nullptr;
      encoded_len = dane_i2d(cert, selector, &encoded);
      if (encoded_len < 0) {
        matched = -1;
        break;
      }
      mtype = none;
      ordinal = dctx->mdord[t->mtype];
    } else if (t->mtype != mtype_full && dctx->mdord[t->mtype] < ordinal) {
      // Digest agility: a weaker digest of the same key or certificate
      // adds nothing once the preferred one was tried.
      continue;
    }
    if (t->mtype != mtype) {
      mtype = t->mtype;
      const EVP_MD* md = dctx->mdevp[mtype];
      value = encoded;
      value_len = static_cast<std::size_t>(encoded_len);
      if (md != nullptr) {
        unsigned int digest_len = 0;
        if (!EVP_Digest(encoded, value_len, digest, &digest_len, md, nullptr)) {
          matched = -1;
          break;
        }
        value = digest;
        value_len = digest_len;
      }
    }
    if (value_len != t->dlen || std::memcmp(value, t->data, value_len) != 0) continue;
    const bool dane_usage = ((1u << t->usage) & qz_dane::dane_mask) != 0;
    if (dane_usage) matched = 1;
    if (dane_usage || dane->mdpth < 0) record_match(dane, t, cert, depth);
    break;
  }
  CRYPTO_free(encoded, source_path, __LINE__);
  return matched;
}
