// ServerKeyExchange: the ephemeral parameters of the suite's key exchange
// (with the PSK identity hint where the suite uses one) and, for suites
// authenticated by a certificate, the signature over both randoms and the
// parameters.
#include <array>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/statem/statem_srvr_msg.h"
#include "ssl/t1_groups_local.h"
#include "ssl/t1_lib_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "tolvane/bn.h"
#include "tolvane/dh.h"
#include "tolvane/evp.h"
#include "tolvane/rsa.h"

namespace {

constexpr const char* source_path = "ssl/statem/statem_srvr_kex_ske";
constexpr int func = SSL_F_TLS_CONSTRUCT_SERVER_KEY_EXCHANGE;

constexpr std::size_t psk_max_identity_len = 128;
constexpr unsigned int named_curve_type = 3;
constexpr int rsa_pss_padding = 6;
// The salt is as long as the digest, so a SHA-256 signature gets a 32-byte salt.
constexpr int rsa_pss_saltlen_digest = -1;
// The legacy temporary-DH callback's arguments: not export, 1024 bits.
constexpr int dh_cb_not_export = 0;
constexpr int dh_cb_keylength = 1024;

void fatal(SSL* s, int al, int reason, int line) {
  statem_fatal_error(s, al, func, reason, source_path, line);
}

// What the message is built from; released on every exit.
struct ske_parts {
  EVP_PKEY* param_key = nullptr;  // temporary DH parameters
  unsigned char* point = nullptr;
  std::size_t point_len = 0;
  EVP_MD_CTX* md_ctx = nullptr;
  unsigned char* tbs = nullptr;
  std::size_t tbs_len = 0;
  // DHE p, g, Ys or SRP N, g, s, B.
  std::array<const BIGNUM*, 4> numbers{};
  // Number of leading entries filled in numbers. They are borrowed from the DH key or s->srp_ctx,
  // so the destructor leaves them alone. Plain PSK and ECDHE keep this at zero, and put_numbers
  // then writes nothing.
  std::size_t count = 0;
  int group_id = 0;

  // Members the chosen path did not fill are still null here. The ephemeral key is not a member:
  // it stays in s->s3->tmp.pkey, because its private half is needed when the client's share
  // arrives.
  ~ske_parts() {
    EVP_PKEY_free(param_key);
    CRYPTO_free(point, source_path, __LINE__);
    EVP_MD_CTX_free(md_ctx);
    CRYPTO_free(tbs, source_path, __LINE__);
  }
};

// The DH parameters the server offers, as a new key object.
EVP_PKEY* dh_parameters(SSL* s) {
  // The first configured source wins: automatic parameters, then the fixed key, then the callback.
  // The caller owns one reference to the result; null stands both for a failure and for no source
  // at all.
  CERT* cert = s->cert;
  if (cert->dh_tmp_auto) {
    DH* dh = ssl_get_auto_dh(s);
    EVP_PKEY* pkey = dh != nullptr ? ssl_wrap_dh_key(dh) : nullptr;
    DH_free(dh);
    return pkey;
  }
  if (cert->dh_tmp != nullptr) {
    // This key is shared with the CERT, so it gains a reference for the caller to drop.
    return EVP_PKEY_up_ref(cert->dh_tmp) ? cert->dh_tmp : nullptr;
  }
  if (cert->dh_tmp_cb != nullptr) {
    DH* dh = frame::invoke_callback(cert->dh_tmp_cb, s, dh_cb_not_export, dh_cb_keylength);
    return dh != nullptr ? ssl_wrap_dh_key(dh) : nullptr;
  }
  return nullptr;
}

bool prepare_dhe(SSL* s, ske_parts& parts) {
  parts.param_key = dh_parameters(s);
  if (parts.param_key == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, SSL_R_MISSING_TMP_DH_KEY, __LINE__);
    return false;
  }
  if (!ssl_security(s, SSL_SECOP_TMP_DH, EVP_PKEY_security_bits(parts.param_key), 0,
                    parts.param_key)) {
    fatal(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_DH_KEY_TOO_SMALL, __LINE__);
    return false;
  }
  // A key already in this slot would be overwritten and leaked, so it counts as an internal error.
  if (s->s3->tmp.pkey != nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR, __LINE__);
    return false;
  }
  s->s3->tmp.pkey = ssl_keygen_from_params(parts.param_key);
  DH* dh = s->s3->tmp.pkey != nullptr ? EVP_PKEY_get0_DH(s->s3->tmp.pkey) : nullptr;
  if (dh == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR, __LINE__);
    return false;
  }
  // The numbers collected below belong to the new key, not to param_key, so the parameters can go
  // now. The null keeps the destructor from freeing them a second time.
  EVP_PKEY_free(parts.param_key);
  parts.param_key = nullptr;
  const BIGNUM* pub = nullptr;
  DH_get0_pqg(dh, &parts.numbers[0], nullptr, &parts.numbers[1]);
  DH_get0_key(dh, &pub, nullptr);
  parts.numbers[2] = pub;
  parts.count = 3;
  return true;
}

bool prepare_ecdhe(SSL* s, ske_parts& parts) {
  if (s->s3->tmp.pkey != nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR, __LINE__);
    return false;
  }
  const std::uint16_t group = tls1_shared_group(s, -2);
  // Zero means that client and server have no group in common, which is a failed negotiation and
  // not an internal error, hence the handshake alert.
  if (group == 0) {
    fatal(s, SSL_AD_HANDSHAKE_FAILURE, SSL_R_UNSUPPORTED_ELLIPTIC_CURVE, __LINE__);
    return false;
  }
  // The generator takes the fatal path itself.
  s->s3->tmp.pkey = ssl_generate_pkey_group(s, group);
  if (s->s3->tmp.pkey == nullptr) {
    return false;
  }
  parts.point_len = EVP_PKEY_get1_tls_encodedpoint(s->s3->tmp.pkey, &parts.point);
  if (parts.point_len == 0) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_EC_LIB, __LINE__);
    return false;
  }
  parts.group_id = group;
  return true;
}

bool prepare_srp(SSL* s, ske_parts& parts) {
  const SRP_CTX& srp = s->srp_ctx;
  if (srp.N == nullptr || srp.g == nullptr || srp.s == nullptr || srp.B == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, SSL_R_MISSING_SRP_PARAM, __LINE__);
    return false;
  }
  // This is the wire order, and put_numbers relies on the salt standing at index 2.
  parts.numbers = {srp.N, srp.g, srp.s, srp.B};
  parts.count = 4;
  return true;
}

// Fills parts without writing to the packet. A false return has already raised its fatal error, so
// the caller just stops. Plain PSK and RSA-PSK have no ephemeral parameters; their message holds
// the identity hint alone.
bool prepare(SSL* s, std::uint32_t kx, ske_parts& parts) {
  if ((kx & (SSL_kPSK | SSL_kRSAPSK)) != 0) {
    return true;
  }
  if ((kx & (SSL_kDHE | SSL_kDHEPSK)) != 0) {
    return prepare_dhe(s, parts);
  }
  if ((kx & (SSL_kECDHE | SSL_kECDHEPSK)) != 0) {
    return prepare_ecdhe(s, parts);
  }
  if ((kx & SSL_kSRP) != 0) {
    return prepare_srp(s, parts);
  }
  fatal(s, SSL_AD_INTERNAL_ERROR, SSL_R_UNKNOWN_KEY_EXCHANGE_TYPE, __LINE__);
  return false;
}

// A missing hint goes out as an empty one, two zero length bytes, so that the field is present
// either way. A hint of 128 bytes passes, one of 129 returns false, and the alert is left to the
// caller.
bool put_psk_hint(SSL* s, WPACKET* pkt) {
  const char* hint = s->cert->psk_identity_hint;
  const std::size_t len = hint != nullptr ? std::strlen(hint) : 0;
  return len <= psk_max_identity_len && WPACKET_sub_memcpy_u16(pkt, hint, len);
}

// Rounds up to whole bytes: 2048 and 2041 bits both give 256, and zero gives 0.
int bn_bytes(const BIGNUM* bn) { return (BN_num_bits(bn) + 7) / 8; }

bool put_numbers(WPACKET* pkt, std::uint32_t kx, const ske_parts& parts) {
  for (std::size_t i = 0; i < parts.count; ++i) {
    const BIGNUM* bn = parts.numbers[i];
    const bool srp_salt = (kx & SSL_kSRP) != 0 && i == 2;
    // The DHE public value is padded to the length of p.
    const bool dhe_public = (kx & (SSL_kDHE | SSL_kDHEPSK)) != 0 && i == 2;
    // Ys can happen to be shorter than p. With a 2048-bit p, a Ys of 2040 bits still takes 256
    // bytes, the first of them zero.
    const int len = dhe_public ? bn_bytes(parts.numbers[0]) : bn_bytes(bn);
    unsigned char* out = nullptr;
    const bool framed =
        srp_salt ? WPACKET_start_sub_packet_u8(pkt) : WPACKET_start_sub_packet_u16(pkt);
    if (!framed || !WPACKET_allocate_bytes(pkt, static_cast<std::size_t>(len), &out) ||
        BN_bn2binpad(bn, out, len) != len || !WPACKET_close(pkt)) {
      return false;
    }
  }
  return true;
}

// The group id takes two bytes with the high one fixed at zero, so an id above 0xFF fails. For
// x25519, id 29, the output is 03 00 1d 20 in hex and then the 32 bytes of the point.
bool put_point(WPACKET* pkt, const ske_parts& parts) {
  return WPACKET_put_bytes_u8(pkt, named_curve_type) && WPACKET_put_bytes_u8(pkt, 0) &&
         parts.group_id <= 0xFF &&
         WPACKET_put_bytes_u8(pkt, static_cast<std::uint32_t>(parts.group_id)) &&
         WPACKET_sub_memcpy_u8(pkt, parts.point, parts.point_len);
}

// The signature over client random, server random and the parameters just
// written (`params` of `params_len` bytes).
bool put_signature(SSL* s, WPACKET* pkt, const unsigned char* params, std::size_t params_len,
                   ske_parts& parts) {
  const SIGALG_LOOKUP* lu = s->s3->tmp.sigalg;
  EVP_PKEY* pkey = s->s3->tmp.cert != nullptr ? s->s3->tmp.cert->privatekey : nullptr;
  const EVP_MD* md = nullptr;
  if (pkey == nullptr || !tls1_lookup_md(lu, &md)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR, __LINE__);
    return false;
  }
  if ((s->method->ssl3_enc->enc_flags & SSL_ENC_FLAG_SIGALGS) != 0 &&
      !WPACKET_put_bytes_u16(pkt, lu->sigalg)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR, __LINE__);
    return false;
  }
  parts.md_ctx = EVP_MD_CTX_new();
  if (parts.md_ctx == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_MALLOC_FAILURE, __LINE__);
    return false;
  }
  EVP_PKEY_CTX* pctx = nullptr;
  if (EVP_DigestSignInit(parts.md_ctx, &pctx, md, nullptr, pkey) <= 0) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB, __LINE__);
    return false;
  }
  // pctx exists only after EVP_DigestSignInit and belongs to md_ctx, so these settings must follow
  // that call and pctx is not freed separately.
  if (lu->sig == EVP_PKEY_RSA_PSS &&
      (EVP_PKEY_CTX_set_rsa_padding(pctx, rsa_pss_padding) <= 0 ||
       EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, rsa_pss_saltlen_digest) <= 0)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_EVP_LIB, __LINE__);
    return false;
  }
  // The builder takes the fatal path itself.
  parts.tbs_len = construct_key_exchange_tbs(s, &parts.tbs, params, params_len);
  if (parts.tbs_len == 0) {
    return false;
  }
  // The signature is written in place. EVP_PKEY_size is only an upper bound, so the reserve call
  // makes room without advancing the packet, and the allocate call then commits the true length: a
  // P-256 ECDSA signature has a bound of 72 bytes but may take 70. Both calls must yield the same
  // address, or the committed field would not be the one that was signed into.
  std::size_t max_len = static_cast<std::size_t>(EVP_PKEY_size(pkey));
  std::size_t sig_len = max_len;
  unsigned char* sig = nullptr;
  unsigned char* sig_check = nullptr;
  if (!WPACKET_sub_reserve_bytes_u16(pkt, max_len, &sig) ||
      EVP_DigestSign(parts.md_ctx, sig, &sig_len, parts.tbs, parts.tbs_len) <= 0 ||
      !WPACKET_sub_allocate_bytes_u16(pkt, sig_len, &sig_check) || sig != sig_check) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR, __LINE__);
    return false;
  }
  return true;
}

}  // namespace

extern "C" int tls_construct_server_key_exchange(SSL* s, WPACKET* pkt) {
  const SSL_CIPHER* cipher = s->s3->tmp.new_cipher;
  const std::uint32_t kx = cipher->kx_mask;
  // Taken before anything is written, because the packet already holds the handshake header and
  // the signature must leave that out.
  std::size_t params_start = 0;
  ske_parts parts;
  if (!WPACKET_get_total_written(pkt, &params_start)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR, __LINE__);
    return 0;
  }
  if (!prepare(s, kx, parts)) {
    return 0;
  }
  // Anonymous and SRP-authenticated suites have no certificate key to sign with, and PSK suites
  // send no signature either. ECDHE with an RSA certificate signs, while ECDHE-PSK ends after its
  // parameters.
  const bool signed_kind = (cipher->auth_mask & (SSL_aNULL | SSL_aSRP)) == 0 && (kx & SSL_PSK) == 0;
  if (signed_kind && s->s3->tmp.sigalg == nullptr) {
    fatal(s, SSL_AD_DECODE_ERROR, ERR_R_INTERNAL_ERROR, __LINE__);
    return 0;
  }
  // The format fixes this order: hint, numbers, point. The helpers report failure without an
  // alert, so it is raised here once for all of them.
  if (((kx & SSL_PSK) != 0 && !put_psk_hint(s, pkt)) || !put_numbers(pkt, kx, parts) ||
      ((kx & (SSL_kECDHE | SSL_kECDHEPSK)) != 0 && !put_point(pkt, parts))) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR, __LINE__);
    return 0;
  }
  if (!signed_kind) {
    return 1;
  }
  std::size_t params_end = 0;
  if (!WPACKET_get_total_written(pkt, &params_end)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR, __LINE__);
    return 0;
  }
  const std::size_t params_len = params_end - params_start;
  return put_signature(s, pkt, WPACKET_get_curr(pkt) - params_len, params_len, parts) ? 1 : 0;
}
