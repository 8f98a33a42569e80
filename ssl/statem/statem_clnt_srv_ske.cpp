// The client's side of ServerKeyExchange: the PSK identity hint, the SRP,
// DHE and ECDHE parameters, and the server's signature over them.
#include <cstring>

#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/statem/statem_clnt_msg.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/t1_groups_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "ssl/tls_srp_local.h"
#include "tolvane/bn.h"
#include "tolvane/dh.h"
#include "tolvane/evp.h"
#include "tolvane/rsa.h"
#include "tolvane/x509.h"

namespace {

// Reads the parameters the suite's key exchange calls for, then decides whether they had to be
// signed. The handlers for SRP, DHE and ECDHE consume their fields from pkt and hand back the
// certificate key that must verify them, or null. A copy of the packet taken at the start lets
// verify_signature recover the exact bytes that were signed. The results stay in s->s3->peer_tmp,
// s->srp_ctx and the session's PSK hint for later steps. The outer function owns the cleanup of
// peer_tmp, so a handler may fail after storing it.
constexpr const char* source_path = "ssl/statem/statem_clnt_srv_ske";

// Counted in bytes; a hint of exactly 128 passes and 129 is refused.
constexpr std::size_t psk_max_identity_len = 128;
constexpr unsigned int named_curve_type = 3;
constexpr int rsa_pss_padding = 6;
// Asks for a salt as long as the digest, for example 32 bytes with SHA-256.
constexpr int pss_saltlen_digest = -1;

void fatal(SSL* s, int al, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, al, func, reason, source_path, line);
}

// The server certificate's key, or null when the suite's authentication
// bits do not sign with it.
EVP_PKEY* signing_key(const SSL* s, std::uint32_t auth_bits) {
  // The result is borrowed from the session's certificate and must not be freed. Null is no error
  // here: the caller decides whether the suite may go unsigned.
  if ((s->s3->tmp.new_cipher->auth_mask & auth_bits) == 0 || s->session->peer == nullptr) {
    return nullptr;
  }
  return X509_get0_pubkey(s->session->peer);
}

// Runs before the other parameters for every PSK suite, because the hint comes first in the
// message. It is present even when empty, as a length of 00 00.
bool process_psk_preamble(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_SKE_PSK_PREAMBLE;
  PACKET hint;
  if (!PACKET_get_length_prefixed_2(pkt, &hint)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return false;
  }
  if (PACKET_remaining(&hint) > psk_max_identity_len) {
    fatal(s, SSL_AD_HANDSHAKE_FAILURE, func, SSL_R_DATA_LENGTH_TOO_LONG);
    return false;
  }
  // The old hint goes first, so an empty one leaves null and does not keep the hint of an earlier
  // handshake.
  CRYPTO_free(s->session->psk_identity_hint, source_path, __LINE__);
  s->session->psk_identity_hint = nullptr;
  if (PACKET_remaining(&hint) != 0 && !PACKET_strndup(&hint, &s->session->psk_identity_hint)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  return true;
}

// A big number from a packet, replacing *out.
bool read_bn(const PACKET* part, BIGNUM** out) {
  // The lengths come from one- or two-byte prefixes, so they are at most 65535 and the cast to int
  // cannot overflow. If the conversion fails, *out keeps its old value.
  BIGNUM* bn = BN_bin2bn(PACKET_data(part), static_cast<int>(PACKET_remaining(part)), nullptr);
  if (bn == nullptr) return false;
  BN_free(*out);
  *out = bn;
  return true;
}

bool process_srp(SSL* s, PACKET* pkt, EVP_PKEY** pkey) {
  constexpr int func = SSL_F_TLS_PROCESS_SKE_SRP;
  PACKET prime, generator, salt, server_pub;
  // The salt has a one-byte length and the other three fields have two-byte lengths. Reading all
  // four before converting any leaves srp_ctx untouched by a truncated message.
  if (!PACKET_get_length_prefixed_2(pkt, &prime) ||
      !PACKET_get_length_prefixed_2(pkt, &generator) || !PACKET_get_length_prefixed_1(pkt, &salt) ||
      !PACKET_get_length_prefixed_2(pkt, &server_pub)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return false;
  }
  SRP_CTX* srp = &s->srp_ctx;
  // The numbers go straight into srp_ctx and stay there, since tls_process_server_done later
  // computes the client's value from them.
  if (!read_bn(&prime, &srp->N) || !read_bn(&generator, &srp->g) || !read_bn(&salt, &srp->s) ||
      !read_bn(&server_pub, &srp->B)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_BN_LIB);
    return false;
  }
  // The server's parameters are checked before the signing key is chosen. A null key then means
  // SRP without a certificate, which needs no signature.
  if (!srp_verify_server_param(s)) return false;
  *pkey = signing_key(s, SSL_aRSA | SSL_aDSS);
  return true;
}

// Owns every piece of a DH key under construction. The destructor frees what is still set, so a
// member handed over elsewhere must be set to null at once or it would be freed twice.
struct dh_parts {
  BIGNUM* p = nullptr;
  BIGNUM* g = nullptr;
  BIGNUM* pub = nullptr;
  DH* dh = nullptr;
  EVP_PKEY* key = nullptr;
  ~dh_parts() {
    BN_free(p);
    BN_free(g);
    BN_free(pub);
    DH_free(dh);
    EVP_PKEY_free(key);
  }
};

// The DH record from p, g and Ys; the parts move into it as each step
// succeeds.
bool build_dh_key(SSL* s, dh_parts* d) {
  constexpr int func = SSL_F_TLS_PROCESS_SKE_DHE;
  // A public value of zero would make the shared secret zero whatever the client's private key is.
  if (BN_is_zero(d->pub)) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_BAD_DH_VALUE);
    return false;
  }
  // The set0 call takes p and g only when it succeeds. On failure they still belong to d, and its
  // destructor frees them.
  if (!DH_set0_pqg(d->dh, d->p, nullptr, d->g)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_BN_LIB);
    return false;
  }
  d->p = d->g = nullptr;
  int problems = 0;
  // Two results are tested: a zero return means the check itself could not run, while problems
  // collects what is wrong with the group. Either one refuses the server's parameters.
  if (!DH_check_params(d->dh, &problems) || problems != 0) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_BAD_DH_VALUE);
    return false;
  }
  // Same transfer as for p and g: the DH record owns the public value after success. The null
  // stands for the private key, which the client does not have.
  if (!DH_set0_key(d->dh, d->pub, nullptr)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_BN_LIB);
    return false;
  }
  d->pub = nullptr;
  // On success d->key owns the DH record, so from here on one pointer stands for the whole key.
  if (EVP_PKEY_assign(d->key, EVP_PKEY_DH, d->dh) != 1) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_EVP_LIB);
    return false;
  }
  d->dh = nullptr;
  // Comes last because the security callback is given the finished key along with its strength in
  // bits.
  if (!ssl_security(s, SSL_SECOP_TMP_DH, EVP_PKEY_security_bits(d->key), 0, d->key)) {
    fatal(s, SSL_AD_HANDSHAKE_FAILURE, func, SSL_R_DH_KEY_TOO_SMALL);
    return false;
  }
  return true;
}

bool process_dhe(SSL* s, PACKET* pkt, EVP_PKEY** pkey) {
  constexpr int func = SSL_F_TLS_PROCESS_SKE_DHE;
  PACKET prime, generator, pub;
  if (!PACKET_get_length_prefixed_2(pkt, &prime) ||
      !PACKET_get_length_prefixed_2(pkt, &generator) || !PACKET_get_length_prefixed_2(pkt, &pub)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return false;
  }
  // From here on each return is covered by the destructor of d, so no error path frees anything by
  // hand.
  dh_parts d;
  d.key = EVP_PKEY_new();
  d.dh = DH_new();
  if (d.key == nullptr || d.dh == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE);
    return false;
  }
  if (!read_bn(&prime, &d.p) || !read_bn(&generator, &d.g) || !read_bn(&pub, &d.pub)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_BN_LIB);
    return false;
  }
  if (!build_dh_key(s, &d)) return false;
  // The key moves to the connection, and clearing d.key keeps the destructor from freeing it.
  s->s3->peer_tmp = d.key;
  d.key = nullptr;
  *pkey = signing_key(s, SSL_aRSA | SSL_aDSS);
  return true;
}

bool process_ecdhe(SSL* s, PACKET* pkt, EVP_PKEY** pkey) {
  constexpr int func = SSL_F_TLS_PROCESS_SKE_ECDHE;
  unsigned int curve_type = 0;
  unsigned int group_id = 0;
  // For example, the bytes 03 00 1d give curve_type 3 and group_id 29, which is x25519. The public
  // point follows with a one-byte length.
  if (!PACKET_get_1(pkt, &curve_type) || !PACKET_get_net_2(pkt, &group_id)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_TOO_SHORT);
    return false;
  }
  // Only named groups, and only those offered.
  if (curve_type != named_curve_type ||
      !tls1_check_group_id(s, static_cast<std::uint16_t>(group_id), 1)) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_WRONG_CURVE);
    return false;
  }
  // This key holds only the group's parameters at first, and the server's point is added below. It
  // is already stored in peer_tmp, so if a later step fails, tls_process_key_exchange releases it.
  s->s3->peer_tmp = ssl_group_param_key(static_cast<std::uint16_t>(group_id));
  if (s->s3->peer_tmp == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_UNABLE_TO_FIND_ECDH_PARAMETERS);
    return false;
  }
  PACKET point;
  if (!PACKET_get_length_prefixed_1(pkt, &point)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return false;
  }
  // Fails when the bytes are no valid point for the group, which is the server's error and so gets
  // an illegal-parameter alert.
  if (!EVP_PKEY_set1_tls_encodedpoint(s->s3->peer_tmp, PACKET_data(&point),
                                      PACKET_remaining(&point))) {
    fatal(s, SSL_AD_ILLEGAL_PARAMETER, func, SSL_R_BAD_ECPOINT);
    return false;
  }
  *pkey = signing_key(s, SSL_aECDSA | SSL_aRSA);
  return true;
}

// The signature over client random, server random and the parameters.
bool verify_signature(SSL* s, PACKET* pkt, const PACKET* start, EVP_PKEY* pkey) {
  constexpr int func = SSL_F_TLS_PROCESS_KEY_EXCHANGE;
  // A copy is advanced, as start itself is const and its full length is needed for the
  // subtraction.
  PACKET from_start = *start;
  PACKET params;
  // What has been consumed so far is what was signed. In a message of 296 bytes with 260 unread,
  // the parameters are the first 36: type, group, point length and a 32-byte point. This has to
  // happen before the signature scheme is read, because that read moves pkt.
  if (PACKET_remaining(start) < PACKET_remaining(pkt) ||
      !PACKET_get_sub_packet(&from_start, &params,
                             PACKET_remaining(start) - PACKET_remaining(pkt))) {
    fatal(s, SSL_AD_DECODE_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  // With the flag, the message names its scheme and the scheme must suit the key. Without it, the
  // scheme follows from the key type alone. Either way peer_sigalg is set for the steps below.
  if ((s->method->ssl3_enc->enc_flags & SSL_ENC_FLAG_SIGALGS) != 0) {
    unsigned int sigalg = 0;
    if (!PACKET_get_net_2(pkt, &sigalg)) {
      fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_TOO_SHORT);
      return false;
    }
    if (tls12_check_peer_sigalg(s, static_cast<std::uint16_t>(sigalg), pkey) <= 0) return false;
  } else if (!tls1_set_peer_legacy_sigalg(s, pkey)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  const EVP_MD* md = nullptr;
  if (!tls1_lookup_md(s->s3->tmp.peer_sigalg, &md)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  PACKET signature;
  // The signature is the last field, so anything behind it is refused.
  if (!PACKET_get_length_prefixed_2(pkt, &signature) || PACKET_remaining(pkt) != 0) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_LENGTH_MISMATCH);
    return false;
  }
  const int maxsig = EVP_PKEY_size(pkey);
  if (maxsig < 0) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  // EVP_PKEY_size is an upper bound: a 2048-bit RSA key gives 256, so 257 bytes cannot be a
  // signature. Shorter ones go on to the verification, as ECDSA signatures vary in length.
  if (PACKET_remaining(&signature) > static_cast<std::size_t>(maxsig)) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_WRONG_SIGNATURE_LENGTH);
    return false;
  }
  EVP_MD_CTX* md_ctx = EVP_MD_CTX_new();
  if (md_ctx == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE);
    return false;
  }
  // Stays false unless the verification itself succeeds, so each failing branch can fall through
  // to the common cleanup.
  bool ok = false;
  // Filled in by EVP_DigestVerifyInit and owned by md_ctx, so it is not freed separately.
  EVP_PKEY_CTX* pctx = nullptr;
  if (EVP_DigestVerifyInit(md_ctx, &pctx, md, nullptr, pkey) <= 0) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_EVP_LIB);
  } else if (s->s3->tmp.peer_sigalg->sig == EVP_PKEY_RSA_PSS &&
             (EVP_PKEY_CTX_set_rsa_padding(pctx, rsa_pss_padding) <= 0 ||
              EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, pss_saltlen_digest) <= 0)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_EVP_LIB);
  } else {
    unsigned char* tbs = nullptr;
    // Puts both randoms in front of the parameters, which ties the signature to this handshake and
    // stops an old one from being replayed. A length of 0 counts as failure.
    const std::size_t tbslen =
        construct_key_exchange_tbs(s, &tbs, PACKET_data(&params), PACKET_remaining(&params));
    if (tbslen != 0) {
      // Only a positive result is a match. Zero means a wrong signature and a negative value an
      // error, and both are refused.
      if (EVP_DigestVerify(md_ctx, PACKET_data(&signature), PACKET_remaining(&signature), tbs,
                           tbslen) <= 0) {
        fatal(s, SSL_AD_DECRYPT_ERROR, func, SSL_R_BAD_SIGNATURE);
      } else {
        ok = true;
      }
    }
    CRYPTO_free(tbs, source_path, __LINE__);
  }
  EVP_MD_CTX_free(md_ctx);
  return ok;
}

MSG_PROCESS_RETURN process_key_exchange(SSL* s, PACKET* pkt) {
  constexpr int func = SSL_F_TLS_PROCESS_KEY_EXCHANGE;
  // Taken before the PSK hint is read, so the range handed to verify_signature begins at the first
  // byte of the message.
  const PACKET start = *pkt;

  // The branches below go by this mask. Plain PSK and RSA-PSK stop after the hint, and a mask
  // matching no known exchange is refused unless it is 0.
  const std::uint32_t alg_k = s->s3->tmp.new_cipher->kx_mask;
  if ((alg_k & SSL_PSK) != 0 && !process_psk_preamble(s, pkt)) return MSG_PROCESS_ERROR;

  EVP_PKEY* pkey = nullptr;
  if ((alg_k & (SSL_kPSK | SSL_kRSAPSK)) != 0) {
    // Nothing but the hint.
  } else if ((alg_k & SSL_kSRP) != 0) {
    if (!process_srp(s, pkt, &pkey)) return MSG_PROCESS_ERROR;
  } else if ((alg_k & (SSL_kDHE | SSL_kDHEPSK)) != 0) {
    if (!process_dhe(s, pkt, &pkey)) return MSG_PROCESS_ERROR;
  } else if ((alg_k & (SSL_kECDHE | SSL_kECDHEPSK)) != 0) {
    if (!process_ecdhe(s, pkt, &pkey)) return MSG_PROCESS_ERROR;
  } else if (alg_k != 0) {
    fatal(s, SSL_AD_UNEXPECTED_MESSAGE, func, SSL_R_UNEXPECTED_MESSAGE);
    return MSG_PROCESS_ERROR;
  }

  // A key means the suite signs its parameters, so the message is accepted only through
  // verify_signature, which also checks that nothing follows.
  if (pkey != nullptr) {
    return verify_signature(s, pkt, &start, pkey) ? MSG_PROCESS_CONTINUE_READING
                                                  : MSG_PROCESS_ERROR;
  }
  // Without a key, only anonymous, SRP and PSK suites may go on. For the others the certificate
  // check runs first: if it fails, it has raised its own more precise alert, and the general one
  // is sent only when it finds nothing wrong.
  const std::uint32_t alg_a = s->s3->tmp.new_cipher->auth_mask;
  if ((alg_a & (SSL_aNULL | SSL_aSRP)) == 0 && (alg_k & SSL_PSK) == 0) {
    // A signature was required.
    if (ssl3_check_cert_and_algorithm(s)) fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_BAD_DATA);
    return MSG_PROCESS_ERROR;
  }
  // An unsigned message has to end with its parameters.
  if (PACKET_remaining(pkt) != 0) {
    fatal(s, SSL_AD_DECODE_ERROR, func, SSL_R_EXTRA_DATA_IN_MESSAGE);
    return MSG_PROCESS_ERROR;
  }
  return MSG_PROCESS_CONTINUE_READING;
}

}  // namespace

extern "C" MSG_PROCESS_RETURN tls_process_key_exchange(SSL* s, PACKET* pkt) {
  // The handlers assign peer_tmp without freeing what was there, so an earlier key has to go first
  // or it would leak.
  EVP_PKEY_free(s->s3->peer_tmp);
  s->s3->peer_tmp = nullptr;
  const MSG_PROCESS_RETURN ret = process_key_exchange(s, pkt);
  // A refused message leaves no server key behind.
  if (ret == MSG_PROCESS_ERROR) {
    EVP_PKEY_free(s->s3->peer_tmp);
    s->s3->peer_tmp = nullptr;
  }
  return ret;
}
