// The server's side of SRP: the parameters made while the ClientHello is
// processed (the user's group, salt and verifier, the secret b and B), and
// the premaster secret once A has arrived.
#include "frame/callback.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/tls_srp_local.h"
#include "tolvane/err.h"
#include "tolvane/rand.h"
#include "tolvane/srp.h"

namespace {

// Produces the server's key share and later the shared secret. SSL_srp_server_param_with_username
// must run first, since it leaves b and B in srp_ctx, and srp_generate_server_master_secret reads
// them together with v, N and the client's A. Until then the record may lack a group and verifier,
// which the username callback has a chance to supply.
constexpr const char* source_path = "ssl/tls_srp_server";
constexpr int secret_bytes = 48;
// Returned for failures found here, with 0 for success. A callback's own nonzero result is passed
// on unchanged.
constexpr int fatal = 2;

}  // namespace

extern "C" int SSL_srp_server_param_with_username(SSL* s, int* ad) {
  SRP_CTX* srp = &s->srp_ctx;
  *ad = SSL_AD_UNKNOWN_PSK_IDENTITY;
  if (srp->TLS_ext_srp_username_callback != nullptr) {
    const int ret =
        frame::invoke_callback(srp->TLS_ext_srp_username_callback, s, ad, srp->SRP_cb_arg);
    // The alert then stays as the callback left it, or unknown identity if it set none.
    if (ret != 0) return ret;
  }
  *ad = SSL_AD_INTERNAL_ERROR;
  // Tested only after the callback, so that values it sets on the connection count.
  if (srp->N == nullptr || srp->g == nullptr || srp->s == nullptr || srp->v == nullptr) {
    return fatal;
  }
  unsigned char random[secret_bytes];
  if (RAND_priv_bytes(random, sizeof(random)) <= 0) return fatal;
  BIGNUM* b = BN_bin2bn(random, sizeof(random), nullptr);
  // The bytes are the secret b itself, so the stack copy is wiped before the conversion is even
  // checked.
  TOLVANE_cleanse(random, sizeof(random));
  if (b == nullptr) return fatal;
  BN_clear_free(srp->b);
  srp->b = b;
  BN_free(srp->B);
  // B = (k*v + g^b) mod N. It needs the verifier, which is why v was required above.
  srp->B = SRP_Calc_B(srp->b, srp->N, srp->g, srp->v);
  return srp->B != nullptr ? 0 : fatal;
}

extern "C" int srp_generate_server_master_secret(SSL* s) {
  const SRP_CTX* srp = &s->srp_ctx;
  // A multiple of N would force the shared key to zero whatever the password, so such an A is
  // refused before any use.
  if (!SRP_Verify_A_mod_N(srp->A, srp->N)) return -1;
  BIGNUM* u = SRP_Calc_u(srp->A, srp->B, srp->N);
  BIGNUM* K = u != nullptr ? SRP_Calc_server_key(srp->A, srp->v, u, srp->b, srp->N) : nullptr;
  BN_clear_free(u);
  if (K == nullptr) return -1;
  // Whole bytes, rounded up: a 1020-bit K takes 1027 / 8 = 128.
  const int length = (BN_num_bits(K) + 7) / 8;
  auto* pms = static_cast<unsigned char*>(
      CRYPTO_malloc(static_cast<std::size_t>(length), source_path, __LINE__));
  if (pms == nullptr) {
    BN_clear_free(K);
    ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_SRP_GENERATE_SERVER_MASTER_SECRET,
              ERR_R_MALLOC_FAILURE, source_path);
    return -1;
  }
  BN_bn2bin(K, pms);
  BN_clear_free(K);
  return ssl_make_master_secret(s, pms, static_cast<std::size_t>(length), 1);
}
