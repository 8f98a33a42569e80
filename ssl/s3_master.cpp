// The master secret from the pre-master secret; PSK suites first build the
// RFC 4279 pre-master secret: other secret and PSK, each with a 2-byte
// length.
#include <cstring>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"

namespace {

constexpr const char* source_path = "ssl/s3_master";

unsigned char* put_u16(unsigned char* p, std::size_t v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
  return p + 2;
}

int derive_master(SSL* s, unsigned char* secret, std::size_t len) {
  const auto generate = s->method->ssl3_enc->generate_master_secret;
  std::size_t master_len = 0;
  if (!generate(s, s->session->master_key, secret, len, &master_len)) return 0;
  s->session->master_key_length = static_cast<std::uint32_t>(master_len);
  return 1;
}

// The PSK pre-master secret; plain PSK puts zeros of the PSK's length in
// place of the other secret. The PSK is consumed.
int derive_master_psk(SSL* s, const unsigned char* pms, std::size_t pmslen) {
  const bool plain = (s->s3->tmp.new_cipher->kx_mask & SSL_kPSK) != 0;
  const std::size_t psklen = s->s3->tmp.psklen;
  const std::size_t other_len = plain ? psklen : pmslen;
  const std::size_t total = 4 + other_len + psklen;
  auto* buf = static_cast<unsigned char*>(CRYPTO_malloc(total, source_path, __LINE__));
  if (buf == nullptr) return 0;
  unsigned char* p = put_u16(buf, other_len);
  if (plain) {
    std::memset(p, 0, other_len);
  } else if (other_len != 0) {
    std::memcpy(p, pms, other_len);
  }
  p = put_u16(p + other_len, psklen);
  if (psklen != 0) std::memcpy(p, s->s3->tmp.psk, psklen);
  CRYPTO_clear_free(s->s3->tmp.psk, psklen, source_path, __LINE__);
  s->s3->tmp.psk = nullptr;
  s->s3->tmp.psklen = 0;
  const int ok = derive_master(s, buf, total);
  CRYPTO_clear_free(buf, total, source_path, __LINE__);
  return ok;
}

}  // namespace

int ssl_make_master_secret(SSL* s, unsigned char* pms, std::size_t pmslen, int free_pms) {
  const int ok = (s->s3->tmp.new_cipher->kx_mask & SSL_PSK) != 0
                     ? derive_master_psk(s, pms, pmslen)
                     : derive_master(s, pms, pmslen);
  // The secret is wiped with its own length, also for plain PSK.
  if (pms != nullptr) {
    if (free_pms) {
      CRYPTO_clear_free(pms, pmslen, source_path, __LINE__);
    } else {
      TOLVANE_cleanse(pms, pmslen);
    }
  }
  if (!s->server) {
    s->s3->tmp.pms = nullptr;
    s->s3->tmp.pmslen = 0;
  }
  return ok;
}
