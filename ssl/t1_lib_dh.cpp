// Automatic DH parameters of a server: a published safe prime as strong as
// the suite's or the certificate key's security and the security level ask.
#include <optional>

#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/t1_lib_local.h"
#include "tolvane/bn.h"

namespace {

// The automatic-DH setting that takes the security level alone.
constexpr int dh_auto_level_only = 2;

// None before a suite and, for authenticated suites, a key slot are chosen.
std::optional<int> wanted_bits(SSL* s) {
  if (s->cert->dh_tmp_auto == dh_auto_level_only) return 80;
  const SSL_CIPHER* c = s->s3->tmp.new_cipher;
  if (c == nullptr) return std::nullopt;
  if ((c->auth_mask & (SSL_aNULL | SSL_aPSK)) != 0) return c->secure_bits == 256 ? 128 : 80;
  if (s->s3->tmp.cert == nullptr) return std::nullopt;
  return EVP_PKEY_security_bits(s->s3->tmp.cert->privatekey);
}

BIGNUM* prime_for(int bits) {
  if (bits >= 192) return BN_get_rfc3526_prime_8192(nullptr);
  if (bits >= 152) return BN_get_rfc3526_prime_4096(nullptr);
  if (bits >= 128) return BN_get_rfc3526_prime_3072(nullptr);
  if (bits >= 112) return BN_get_rfc3526_prime_2048(nullptr);
  return BN_get_rfc2409_prime_1024(nullptr);
}

}  // namespace

extern "C" DH* ssl_get_auto_dh(SSL* s) {
  const std::optional<int> wanted = wanted_bits(s);
  if (!wanted) return nullptr;
  int bits = *wanted;
  DH* dh = DH_new();
  if (dh == nullptr) return nullptr;
  BIGNUM* g = BN_new();
  if (g == nullptr || !BN_set_word(g, 2)) {
    DH_free(dh);
    BN_free(g);
    return nullptr;
  }
  const int level_bits = ssl_get_security_level_bits(s, nullptr, nullptr);
  if (bits < level_bits) bits = level_bits;
  BIGNUM* p = prime_for(bits);
  if (p == nullptr || !DH_set0_pqg(dh, p, nullptr, g)) {
    DH_free(dh);
    BN_free(p);
    BN_free(g);
    return nullptr;
  }
  return dh;
}
