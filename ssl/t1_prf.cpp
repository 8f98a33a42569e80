// The TLS 1.0-1.2 pseudo-random function over the connection's PRF digest,
// through the key-derivation method of the public-key layer.
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/t1_enc_local.h"
#include "tolvane/kdf.h"

namespace {

// Expands a secret and up to five seed pieces into olen bytes of key material. tls1_PRF picks the
// digest and packs the seeds into an array, derive runs the library's TLS1 PRF over them, and
// tls1_PRF turns any failure into one error. The digest comes from the connection, so it has to be
// settled before the first call.
constexpr const char* source_path = "ssl/t1_prf";

constexpr int alert_internal_error = 80;

struct seed_part {
  const void* data;
  std::size_t len;
};

// Returns 1 only if every step succeeded; on 0 the content of out must not be used.
int derive(const EVP_MD* md, const seed_part (&seeds)[5], const unsigned char* sec,
           std::size_t slen, unsigned char* out, std::size_t olen) {
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_id(EVP_PKEY_TLS1_PRF, nullptr);
  // The chain stops at the first failure, so a null context never reaches a setter. Initialisation
  // has to precede the setters.
  bool ok = pctx != nullptr && EVP_PKEY_derive_init(pctx) > 0 &&
            EVP_PKEY_CTX_set_tls1_prf_md(pctx, md) > 0 &&
            EVP_PKEY_CTX_set1_tls1_prf_secret(pctx, sec, static_cast<int>(slen)) > 0;
  for (const seed_part& p : seeds) {
    // Each call appends to the seed, so the order of the array is part of the result: both peers
    // must feed label and randoms in the same order.
    ok = ok && EVP_PKEY_CTX_add1_tls1_prf_seed(pctx, p.data, static_cast<int>(p.len)) > 0;
  }
  std::size_t outlen = olen;
  ok = ok && EVP_PKEY_derive(pctx, out, &outlen) > 0;
  // Reached on success and failure alike; freeing a null context does nothing.
  EVP_PKEY_CTX_free(pctx);
  return ok ? 1 : 0;
}

}  // namespace

int tls1_PRF(SSL* s, const void* seed1, std::size_t seed1_len, const void* seed2,
             std::size_t seed2_len, const void* seed3, std::size_t seed3_len, const void* seed4,
             std::size_t seed4_len, const void* seed5, std::size_t seed5_len,
             const unsigned char* sec, std::size_t slen, unsigned char* out, std::size_t olen,
             int fatal) {
  const EVP_MD* md = ssl_prf_digest(s);
  const seed_part seeds[5] = {{seed1, seed1_len},
                              {seed2, seed2_len},
                              {seed3, seed3_len},
                              {seed4, seed4_len},
                              {seed5, seed5_len}};
  if (md != nullptr && derive(md, seeds, sec, slen, out, olen)) return 1;
  // With fatal set the connection itself is failed with an alert; otherwise only the error queue
  // learns of it and the caller decides what follows.
  if (fatal) {
    ssl_fatal(s, alert_internal_error, SSL_F_TLS1_PRF, ERR_R_INTERNAL_ERROR, source_path);
  } else {
    err_raise(ERR_LIB_SSL, SSL_F_TLS1_PRF, ERR_R_INTERNAL_ERROR, source_path);
  }
  return 0;
}
