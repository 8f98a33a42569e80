// ClientKeyExchange on the server: the PSK identity of the PSK suites, then
// the client's share of the key exchange, from which the master secret is
// made; and what the handshake buffer must keep for a CertificateVerify.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "ssl/cert_local.h"
#include "ssl/record/record_ct.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/statem_srvr_msg.h"
#include "ssl/t1_enc_local.h"
#include "ssl/tls_srp_local.h"
#include "tolvane/bn.h"
#include "tolvane/crypto.h"
#include "tolvane/dh.h"
#include "tolvane/evp.h"
#include "tolvane/rand.h"
#include "tolvane/rsa.h"

namespace {

// Reads the ClientKeyExchange message and turns it into the master secret, by a route picked from
// the kx_mask of the chosen suite. For PSK suites the identity is taken off the front of the
// packet and the key left in s->s3->tmp.psk; the remaining bytes go to one handler for RSA, DHE,
// ECDHE, SRP or GOST, or must be empty for plain PSK. DHE and ECDHE also consume the server's
// ephemeral key in tmp.pkey. On failure the stored PSK is wiped, and the work after the message
// decides whether the handshake buffer is kept.
constexpr const char* source_path = "ssl/statem/statem_srvr_kex_cke";

constexpr std::size_t psk_max_identity_len = 128;
constexpr std::size_t psk_max_psk_len = 256;
constexpr std::size_t rsa_pms_len = 48;
// PKCS #1 v1.5 type 2: 0x00 0x02, at least 8 non-zero bytes, 0x00.
constexpr std::size_t rsa_padding_overhead = 11;
// The raw block is wanted, so that the padding is judged by select_rsa_pms and not by the library.
constexpr int rsa_no_padding = 3;
constexpr int dtls1_bad_version = 0x100;

void fatal(SSL* s, int al, int func, int reason, int line) {
  statem_fatal_error(s, al, func, reason, source_path, line);
}

// Looks up the key for the identity the client names. The identity is stored in the session first,
// since the callback takes it as a C string from there; the key passes through a stack buffer that
// is wiped once copied.
bool process_psk_preamble(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_CKE_PSK_PREAMBLE;
  PACKET identity;
  if (!PACKET_get_length_prefixed_2(pkt, &identity)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH, __LINE__);
    return false;
  }
  if (PACKET_remaining(&identity) > psk_max_identity_len) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_DATA_LENGTH_TOO_LONG, __LINE__);
    return false;
  }
  if (s->psk_server_callback == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_PSK_NO_SERVER_CB, __LINE__);
    return false;
  }
  CRYPTO_free(s->session->psk_identity, source_path, __LINE__);
  // Cleared before the copy so that a failure leaves no pointer to freed memory in the session.
  s->session->psk_identity = nullptr;
  if (!PACKET_strndup(&identity, &s->session->psk_identity)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, __LINE__);
    return false;
  }
  unsigned char psk[psk_max_psk_len];
  const unsigned int psklen = frame::invoke_callback(
      s->psk_server_callback, s, static_cast<const char*>(s->session->psk_identity), psk,
      static_cast<unsigned int>(sizeof(psk)));
  // A length above 256 cannot describe this buffer and counts as a callback error, while 0 means
  // the identity is unknown.
  if (psklen > psk_max_psk_len) {
    TOLVANE_cleanse(psk, sizeof(psk));
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, __LINE__);
    return false;
  }
  if (psklen == 0) {
    fatal(s, SSL_AD_UNKNOWN_PSK_IDENTITY, func, SSL_R_PSK_IDENTITY_NOT_FOUND, __LINE__);
    return false;
  }
  CRYPTO_clear_free(s->s3->tmp.psk, s->s3->tmp.psklen, source_path, __LINE__);
  s->s3->tmp.psk = static_cast<unsigned char*>(CRYPTO_memdup(psk, psklen, source_path, __LINE__));
  TOLVANE_cleanse(psk, sizeof(psk));
  // Pointer and length change together, because the wipe on the error path uses both.
  s->s3->tmp.psklen = s->s3->tmp.psk != nullptr ? psklen : 0;
  if (s->s3->tmp.psk == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE, __LINE__);
    return false;
  }
  return true;
}

// No share follows the identity in plain PSK, so the secret rests on the stored key alone and no
// premaster is passed.
bool process_plain_psk(SSL* s, PACKET* pkt) {
  if (PACKET_remaining(pkt) != 0) {
    fatal(s, SSL_AD_DECODE_ERROR, SSL_F_TLS_PROCESS_CLIENT_KEY_EXCHANGE, SSL_R_LENGTH_MISMATCH,
          __LINE__);
    return false;
  }
  return ssl_make_master_secret(s, nullptr, 0, 0) != 0;
}

// The decrypted block must not tell a bad padding or version from a good
// one: the checks are masks, and a bad block silently yields random bytes.
void select_rsa_pms(const SSL* s, const unsigned char* block, std::size_t len,
                    const unsigned char* random, unsigned char* pms) {
  // For a 256-byte block pad_end is 256 - 48 - 1 = 207: padding fills bytes 2 to 206, the zero
  // separator is byte 207 and the secret runs from 208 to 255. The caller guarantees at least 59
  // bytes, which gives pad_end 10 and the minimum 8 padding bytes.
  const std::size_t pad_end = len - rsa_pms_len - 1;
  ct_mask good = ct_eq(block[0], 0) & ct_eq(block[1], 2);
  // No early exit: the loop count depends on the length alone, not on where a bad byte sits.
  for (std::size_t i = 2; i < pad_end; ++i) {
    good &= ~ct_is_zero(block[i]);
  }
  good &= ct_is_zero(block[pad_end]);
  const unsigned char* secret = block + pad_end + 1;
  // The version compared is the one the client offered, not the one negotiated, so a forced
  // rollback shows up: with an offer of 0x0303 the secret must start 03 03.
  const auto client_version = static_cast<std::size_t>(s->client_version);
  ct_mask version_good =
      ct_eq(secret[0], (client_version >> 8) & 0xFF) & ct_eq(secret[1], client_version & 0xFF);
  // The option also admits the negotiated version, for clients that put that in instead.
  if ((s->options & SSL_OP_TLS_ROLLBACK_BUG) != 0) {
    const auto version = static_cast<std::size_t>(s->version);
    version_good |= ct_eq(secret[0], (version >> 8) & 0xFF) & ct_eq(secret[1], version & 0xFF);
  }
  good &= version_good;
  for (std::size_t i = 0; i < rsa_pms_len; ++i) {
    pms[i] = static_cast<unsigned char>(ct_select(good, secret[i], random[i]));
  }
}

// Decrypts without padding removal, then lets select_rsa_pms choose between the secret and random
// bytes. A wrong padding or version is therefore no error at this point; it surfaces when the
// Finished messages fail to match.
bool process_rsa(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_CKE_RSA;
  EVP_PKEY* pkey = s->cert->pkeys[SSL_PKEY_RSA].privatekey;
  RSA* rsa = pkey != nullptr ? EVP_PKEY_get0_RSA(pkey) : nullptr;
  if (rsa == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_MISSING_RSA_CERTIFICATE, __LINE__);
    return false;
  }
  PACKET enc;
  // Peers of this version send the block with no length prefix.
  if (s->version == dtls1_bad_version) {
    enc = *pkt;
  } else if (!PACKET_get_length_prefixed_2(pkt, &enc) || PACKET_remaining(pkt) != 0) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH, __LINE__);
    return false;
  }
  const int modulus = RSA_size(rsa);
  if (modulus < static_cast<int>(rsa_pms_len)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_KEY_SIZE_TOO_SMALL, __LINE__);
    return false;
  }
  const auto size = static_cast<std::size_t>(modulus);
  auto* block = static_cast<unsigned char*>(CRYPTO_malloc(size, source_path, __LINE__));
  if (block == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE, __LINE__);
    return false;
  }
  unsigned char random[rsa_pms_len];
  unsigned char pms[rsa_pms_len];
  bool ok = false;
  // Drawn before decryption and for each message, so that good and bad blocks take the same steps.
  if (RAND_priv_bytes(random, sizeof(random)) <= 0) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, __LINE__);
  } else {
    const int len = RSA_private_decrypt(static_cast<int>(PACKET_remaining(&enc)), PACKET_data(&enc),
                                        block, rsa, rsa_no_padding);
    if (len < 0) {
      fatal(s, SSL_AD_DECRYPT_ERROR, func, ERR_R_INTERNAL_ERROR, __LINE__);
    } else if (static_cast<std::size_t>(len) < rsa_padding_overhead + rsa_pms_len) {
      // Fewer than 11 + 48 = 59 bytes cannot hold the padding and secret, and pad_end would fall
      // below 10.
      fatal(s, SSL_AD_DECRYPT_ERROR, func, SSL_R_DECRYPTION_FAILED, __LINE__);
    } else {
      select_rsa_pms(s, block, static_cast<std::size_t>(len), random, pms);
      ok = ssl_make_master_secret(s, pms, sizeof(pms), 0) != 0;
    }
  }
  // Success and failure alike come through this wipe, so no early return may be added between the
  // allocation and it.
  TOLVANE_cleanse(random, sizeof(random));
  TOLVANE_cleanse(pms, sizeof(pms));
  CRYPTO_clear_free(block, size, source_path, __LINE__);
  return ok;
}

// The agreement with the client's public key; the server's ephemeral key
// is spent once it succeeds.
bool derive_with(SSL* s, EVP_PKEY* client_key) {
  if (!ssl_derive(s, s->s3->tmp.pkey, client_key, 1)) {
    return false;
  }
  // With the pointer null, a second use is refused by the handlers' missing-key test; on failure
  // the key stays in place.
  EVP_PKEY_free(s->s3->tmp.pkey);
  s->s3->tmp.pkey = nullptr;
  return true;
}

bool process_dhe(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_CKE_DHE;
  unsigned int len = 0;
  if (!PACKET_get_net_2(pkt, &len) || PACKET_remaining(pkt) != len) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_DH_PUBLIC_VALUE_LENGTH_IS_WRONG, __LINE__);
    return false;
  }
  if (s->s3->tmp.pkey == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_MISSING_TMP_DH_KEY, __LINE__);
    return false;
  }
  if (len == 0) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_MISSING_TMP_DH_KEY, __LINE__);
    return false;
  }
  EVP_PKEY* client_key = EVP_PKEY_new();
  // The client sends only its public value; the group parameters come from the server's key, since
  // both sides must share them.
  if (client_key == nullptr || EVP_PKEY_copy_parameters(client_key, s->s3->tmp.pkey) == 0) {
    EVP_PKEY_free(client_key);
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_BN_LIB, __LINE__);
    return false;
  }
  DH* dh = EVP_PKEY_get0_DH(client_key);
  BIGNUM* pub = BN_bin2bn(PACKET_data(pkt), static_cast<int>(len), nullptr);
  // DH_set0_key takes over pub on success, so it is freed by hand only when the call has not
  // succeeded; later EVP_PKEY_free releases it.
  if (dh == nullptr || pub == nullptr || !DH_set0_key(dh, pub, nullptr)) {
    BN_free(pub);
    EVP_PKEY_free(client_key);
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, __LINE__);
    return false;
  }
  const bool ok = derive_with(s, client_key);
  EVP_PKEY_free(client_key);
  return ok;
}

bool process_ecdhe(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_CKE_ECDHE;
  if (PACKET_remaining(pkt) == 0) {
    // A client that would use the key of its certificate: not supported.
    fatal(s, SSL_AD_HANDSHAKE_FAILURE, func, SSL_R_MISSING_TMP_ECDH_KEY, __LINE__);
    return false;
  }
  PACKET point;
  if (!PACKET_get_length_prefixed_1(pkt, &point) || PACKET_remaining(pkt) != 0) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH, __LINE__);
    return false;
  }
  if (s->s3->tmp.pkey == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_MISSING_TMP_ECDH_KEY, __LINE__);
    return false;
  }
  EVP_PKEY* client_key = EVP_PKEY_new();
  if (client_key == nullptr || EVP_PKEY_copy_parameters(client_key, s->s3->tmp.pkey) <= 0) {
    EVP_PKEY_free(client_key);
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_EVP_LIB, __LINE__);
    return false;
  }
  if (!EVP_PKEY_set1_tls_encodedpoint(client_key, PACKET_data(&point), PACKET_remaining(&point))) {
    EVP_PKEY_free(client_key);
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_EC_LIB, __LINE__);
    return false;
  }
  const bool ok = derive_with(s, client_key);
  EVP_PKEY_free(client_key);
  return ok;
}

bool process_srp(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_CKE_SRP;
  unsigned int len = 0;
  const unsigned char* data = nullptr;
  if (!PACKET_get_net_2(pkt, &len) || !PACKET_get_bytes(pkt, &data, len)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_SRP_A_LENGTH, __LINE__);
    return false;
  }
  SRP_CTX& srp = s->srp_ctx;
  BIGNUM* a = BN_bin2bn(data, static_cast<int>(len), nullptr);
  if (a == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_BN_LIB, __LINE__);
    return false;
  }
  BN_free(srp.A);
  srp.A = a;
  // Accepts 1 to N - 1. A multiple of N, zero included, would make the shared secret zero whatever
  // the password, and a missing N is caught before BN_ucmp reads it.
  if (srp.N == nullptr || BN_ucmp(srp.A, srp.N) >= 0 || BN_is_zero(srp.A)) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_BAD_SRP_PARAMETERS, __LINE__);
    return false;
  }
  CRYPTO_free(s->session->srp_username, source_path, __LINE__);
  s->session->srp_username =
      srp.login != nullptr ? CRYPTO_strdup(srp.login, source_path, __LINE__) : nullptr;
  if (s->session->srp_username == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE, __LINE__);
    return false;
  }
  return srp_generate_server_master_secret(s) != 0;
}

// Expects the PSK identity to be gone from pkt; that lets RSA, DHE and ECDHE share a handler with
// their PSK variants.
bool process_key_share(SSL* s, std::uint32_t kx, PACKET* pkt) {
  if ((kx & SSL_kPSK) != 0) {
    return process_plain_psk(s, pkt);
  }
  if ((kx & (SSL_kRSA | SSL_kRSAPSK)) != 0) {
    return process_rsa(s, pkt);
  }
  if ((kx & (SSL_kDHE | SSL_kDHEPSK)) != 0) {
    return process_dhe(s, pkt);
  }
  if ((kx & (SSL_kECDHE | SSL_kECDHEPSK)) != 0) {
    return process_ecdhe(s, pkt);
  }
  if ((kx & SSL_kSRP) != 0) {
    return process_srp(s, pkt);
  }
  if ((kx & SSL_kGOST) != 0) {
    return tls_process_cke_gost(s, pkt) != 0;
  }
  fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_PROCESS_CLIENT_KEY_EXCHANGE, SSL_R_UNKNOWN_CIPHER_TYPE,
        __LINE__);
  return false;
}

}  // namespace

extern "C" MSG_PROCESS_RETURN tls_process_client_key_exchange(SSL* s, PACKET* pkt) {
  const std::uint32_t kx = s->s3->tmp.new_cipher->kx_mask;
  // The preamble must run first, since it moves pkt past the identity.
  if (((kx & SSL_PSK) == 0 || process_psk_preamble(s, pkt)) && process_key_share(s, kx, pkt)) {
    return MSG_PROCESS_CONTINUE_PROCESSING;
  }
  CRYPTO_clear_free(s->s3->tmp.psk, s->s3->tmp.psklen, source_path, __LINE__);
  s->s3->tmp.psk = nullptr;
  s->s3->tmp.psklen = 0;
  return MSG_PROCESS_ERROR;
}

// Hashes the messages cached so far. The second argument of ssl3_digest_cached_records says
// whether the raw bytes stay: 1 while a CertificateVerify may still need them, 0 otherwise.
extern "C" WORK_STATE tls_post_process_client_key_exchange(SSL* s, WORK_STATE) {
  if (s->statem.no_cert_verify || s->session->peer == nullptr) {
    // No CertificateVerify will follow.
    return ssl3_digest_cached_records(s, 0) ? WORK_FINISHED_CONTINUE : WORK_ERROR;
  }
  if (s->s3->handshake_buffer == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_POST_PROCESS_CLIENT_KEY_EXCHANGE,
          ERR_R_INTERNAL_ERROR, __LINE__);
    return WORK_ERROR;
  }
  // The TLS 1.2 CertificateVerify signs the raw messages with a digest
  // chosen only then.
  return ssl3_digest_cached_records(s, 1) ? WORK_FINISHED_CONTINUE : WORK_ERROR;
}
