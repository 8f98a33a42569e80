// Security decisions: every question goes to the holder's security
// callback; the default one applies the levels 0 to 5.
#include <array>

#include "frame/callback.h"
#include "ssl/cert_local.h"
#include "ssl/ssl_cipher_local.h"

namespace {

// Minimum strength in bits, indexed by level: level 2 asks for 112 and level 5 for 256. The index
// must first go through clamp_level, and max_level must stay equal to the last index.
constexpr std::array<int, 6> minbits_table = {0, 80, 112, 128, 192, 256};
constexpr int max_level = 5;
constexpr int ssl3_version = 0x300;
constexpr int tls1_version = 0x301;
constexpr int tls1_1_version = 0x302;
constexpr int tls1_3_version = 0x304;
constexpr int dtls1_2_version = 0xfefd;
constexpr int dtls1_bad_version = 0x100;

// Brings a stored level into the table's range: -1 becomes 0 and 9 becomes 5.
int clamp_level(int level) {
  if (level < 0) return 0;
  return level > max_level ? max_level : level;
}

// Reached from level 1 upwards, because the default callback answers level 0 itself. Anonymous and
// MD5 suites are therefore refused whatever their strength.
bool cipher_allowed(const SSL_CIPHER* c, int level, int bits, int minbits) {
  if (bits < minbits) return false;
  if ((c->auth_mask & SSL_aNULL) != 0) return false;
  if ((c->mac_mask & SSL_MD5) != 0) return false;
  // True from level 4 on, where minbits is 192; level 3 has 128 and still accepts SHA-1 MACs.
  if (minbits > 160 && (c->mac_mask & SSL_SHA1) != 0) return false;
  // Needs its own test because strength alone would not do it: a 128-bit RC4 suite meets the 112
  // bits of level 2.
  if (level >= 2 && c->enc_mask == SSL_RC4) return false;
  // Forward secrecy from level 3 on.
  if (level >= 3 && c->tls_min != tls1_3_version && (c->kx_mask & (SSL_kDHE | SSL_kECDHE)) == 0) {
    return false;
  }
  return true;
}

// TLS loses one version per level: SSL 3.0 at level 2, TLS 1.0 at level 3 and TLS 1.1 at level 4.
// TLS 1.2 and later pass at every level.
bool version_allowed(const SSL_METHOD* method, int level, int version) {
  if ((method->ssl3_enc->enc_flags & SSL_ENC_FLAG_DTLS) == 0) {
    if (version <= ssl3_version && level >= 2) return false;
    if (version <= tls1_version && level >= 3) return false;
    if (version <= tls1_1_version && level >= 4) return false;
    return true;
  }
  // DTLS versions count downwards; only DTLS 1.2 stays from level 4 on.
  if (level >= 4 && (version == dtls1_bad_version || version > dtls1_2_version)) return false;
  return true;
}

}  // namespace

extern "C" {

// Passes the connection and a null context; ssl_ctx_security does the reverse. A callback must
// therefore check which of the two it received.
int ssl_security(const SSL* s, int op, int bits, int nid, void* other) {
  return frame::invoke_callback(s->cert->sec_cb, s, static_cast<const SSL_CTX*>(nullptr), op, bits, nid, other,
                                s->cert->sec_ex);
}

int ssl_ctx_security(const SSL_CTX* ctx, int op, int bits, int nid, void* other) {
  return frame::invoke_callback(ctx->cert->sec_cb, static_cast<const SSL*>(nullptr), ctx, op, bits, nid, other,
                                ctx->cert->sec_ex);
}

// The context's level wins when both holders are given, and s may be null in that case. levelp is
// optional and receives the clamped level, not the stored one.
int ssl_get_security_level_bits(const SSL* s, const SSL_CTX* ctx, int* levelp) {
  const int level = clamp_level(ctx != nullptr ? ctx->cert->sec_level : s->cert->sec_level);
  if (levelp != nullptr) *levelp = level;
  return minbits_table[static_cast<std::size_t>(level)];
}

// The meaning of the arguments depends on op: nid carries the protocol version for
// SSL_SECOP_VERSION, and other must point to an SSL_CIPHER for the three cipher questions. The
// extra argument is ignored.
int ssl_security_default_callback(const SSL* s, const SSL_CTX* ctx, int op, int bits, int nid, void* other, void*) {
  int level = 0;
  const int minbits = ssl_get_security_level_bits(s, ctx, &level);
  if (level == 0) {
    // Even level 0 wants a temporary DH group of 80 bits.
    return op == SSL_SECOP_TMP_DH && bits < 80 ? 0 : 1;
  }
  switch (op) {
    case SSL_SECOP_CIPHER_SUPPORTED:
    case SSL_SECOP_CIPHER_SHARED:
    case SSL_SECOP_CIPHER_CHECK:
      return cipher_allowed(static_cast<const SSL_CIPHER*>(other), level, bits, minbits) ? 1 : 0;
    case SSL_SECOP_VERSION:
      return version_allowed(s != nullptr ? s->method : ctx->method, level, nid) ? 1 : 0;
    case SSL_SECOP_COMPRESSION:
      return level >= 2 ? 0 : 1;
    case SSL_SECOP_TICKET:
      return level >= 3 ? 0 : 1;
    default:
      // Other questions are settled by strength alone: 112 bits passes at level 2 and fails at
      // level 3, which wants 128.
      return bits < minbits ? 0 : 1;
  }
}

}  // extern "C"
