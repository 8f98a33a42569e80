// The client's side of SRP: the check of the server's N, g and B, the
// secret a and A, and the premaster secret, for which the password is asked
// only now.
#include <cstring>

#include "frame/callback.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/tls_srp_local.h"
#include "tolvane/err.h"
#include "tolvane/rand.h"
#include "tolvane/srp.h"

namespace {

// Takes the client from the server's parameters to the master secret, with all state kept in the
// connection's srp_ctx. The order matters: srp_verify_server_param vets N, g and B,
// SSL_srp_calc_a_param then uses N and g to make a and A, and srp_generate_client_master_secret
// combines all of these with the password. The first and last report failures through ssl_fatal,
// while the middle one only returns 0.
constexpr const char* source_path = "ssl/tls_srp_client";
constexpr int secret_bytes = 48;

void client_fatal(SSL* s, int reason,
                  int line = __builtin_LINE()) {
  ssl_fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_SRP_GENERATE_CLIENT_MASTER_SECRET, reason,
            source_path, line);
}

void verify_fatal(SSL* s, int alert, int reason,
                  int line = __builtin_LINE()) {
  ssl_fatal(s, alert, SSL_F_SRP_VERIFY_SERVER_PARAM, reason, source_path, line);
}

}  // namespace

extern "C" int srp_verify_server_param(SSL* s) {
  const SRP_CTX* srp = &s->srp_ctx;
  // The null tests come first because the comparisons read the numbers. g and B must be below N,
  // and B must not be zero.
  if (srp->N == nullptr || srp->g == nullptr || srp->B == nullptr ||
      BN_ucmp(srp->g, srp->N) >= 0 || BN_ucmp(srp->B, srp->N) >= 0 || BN_is_zero(srp->B)) {
    verify_fatal(s, SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_DATA);
    return 0;
  }
  // The strength is a minimum size of N in bits: with 1024 set, a 1023-bit N is refused.
  if (BN_num_bits(srp->N) < srp->strength) {
    verify_fatal(s, SSL_AD_INSUFFICIENT_SECURITY, SSL_R_INSUFFICIENT_SECURITY);
    return 0;
  }
  // An installed callback replaces the lookup among the known groups and alone decides whether g
  // and N are acceptable. Zero or a negative result refuses them.
  if (srp->SRP_verify_param_callback != nullptr) {
    if (frame::invoke_callback(srp->SRP_verify_param_callback, s, srp->SRP_cb_arg) <= 0) {
      verify_fatal(s, SSL_AD_INSUFFICIENT_SECURITY, SSL_R_CALLBACK_FAILED);
      return 0;
    }
  } else if (SRP_check_known_gN_param(srp->g, srp->N) == nullptr) {
    verify_fatal(s, SSL_AD_INSUFFICIENT_SECURITY, SSL_R_INSUFFICIENT_SECURITY);
    return 0;
  }
  return 1;
}

extern "C" int SSL_srp_calc_a_param(SSL* s) {
  SRP_CTX* srp = &s->srp_ctx;
  unsigned char random[secret_bytes];
  if (RAND_priv_bytes(random, sizeof(random)) <= 0) return 0;
  // An existing srp->a is overwritten in place and a null one is allocated, so the assignment
  // below matters only the first time.
  BIGNUM* a = BN_bin2bn(random, sizeof(random), srp->a);
  TOLVANE_cleanse(random, sizeof(random));
  if (a == nullptr) return 0;
  srp->a = a;
  // A is g^a mod N, so an old value no longer matches the new a.
  BN_free(srp->A);
  srp->A = SRP_Calc_A(srp->a, srp->N, srp->g);
  return srp->A != nullptr ? 1 : 0;
}

extern "C" int srp_generate_client_master_secret(SSL* s) {
  const SRP_CTX* srp = &s->srp_ctx;
  BIGNUM* u = nullptr;
  // u stays null when the B check fails, so the shared failure branch can free it either way.
  if (!SRP_Verify_B_mod_N(srp->B, srp->N) ||
      (u = SRP_Calc_u(srp->A, srp->B, srp->N)) == nullptr ||
      srp->SRP_give_srp_client_pwd_callback == nullptr) {
    BN_clear_free(u);
    client_fatal(s, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  char* password =
      frame::invoke_callback(srp->SRP_give_srp_client_pwd_callback, s, srp->SRP_cb_arg);
  if (password == nullptr) {
    BN_clear_free(u);
    client_fatal(s, SSL_R_CALLBACK_FAILED);
    return -1;
  }
  BIGNUM* x = SRP_Calc_x(srp->s, srp->login, password);
  BIGNUM* K = x != nullptr ? SRP_Calc_client_key(srp->N, srp->B, srp->g, x, srp->a, u) : nullptr;
  // The password belongs to this function once the callback returns it. It is wiped before K is
  // checked, so the failure path leaves no copy behind.
  CRYPTO_clear_free(password, std::strlen(password), source_path, __LINE__);
  BN_clear_free(x);
  BN_clear_free(u);
  if (K == nullptr) {
    client_fatal(s, ERR_R_INTERNAL_ERROR);
    return -1;
  }
  // Rounds bits up to whole bytes: 1017 bits give 1024 / 8 = 128, and 1016 bits give 127. Leading
  // zero bytes of K are thus dropped.
  const int length = (BN_num_bits(K) + 7) / 8;
  auto* pms = static_cast<unsigned char*>(
      CRYPTO_malloc(static_cast<std::size_t>(length), source_path, __LINE__));
  if (pms == nullptr) {
    BN_clear_free(K);
    client_fatal(s, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  BN_bn2bin(K, pms);
  BN_clear_free(K);
  // The buffer is handed over here, and nothing in this function touches it afterwards.
  return ssl_make_master_secret(s, pms, static_cast<std::size_t>(length), 1);
}
