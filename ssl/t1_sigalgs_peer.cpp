// The scheme of a received signature: the check of an explicit one and the
// implicit default of a key slot before TLS 1.2.
#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/t1_groups_local.h"
#include "ssl/t1_sigalgs_lists.h"
#include "tolvane/ec.h"
#include "tolvane/objects.h"

namespace {

// Settles which scheme a peer's signature uses, either from an explicit code or from the default
// of a key slot. An explicit code goes through tls12_check_peer_sigalg, whose tests run from table
// row and key type to curve, offered list and security level. Without a code,
// tls1_set_peer_legacy_sigalg turns the key into a slot and asks tls1_get_legacy_sigalg for its
// default. Both record the accepted row in s->s3->tmp.peer_sigalg and leave that field alone on
// failure; only the explicit check raises a fatal alert.
constexpr const char* source_path = "ssl/t1_sigalgs_peer";

// Strict checking or Suite B: no unoffered SHA-1 fallback.
constexpr std::uint32_t cert_flags_check_strict =
    SSL_CERT_FLAG_SUITEB_128_LOS | SSL_CERT_FLAG_TLS_STRICT;

bool uses_sigalgs(const SSL* s) {
  return (s->method->ssl3_enc->enc_flags & SSL_ENC_FLAG_SIGALGS) != 0;
}

// The slot of the negotiated suite's authentication; a GOST 2001 slot under
// a suite that also allows GOST 2012 becomes the strongest GOST slot with a
// key.
int server_suite_slot(const SSL* s) {
  // With no suite chosen the result is -1, which the caller's range test turns into a null scheme.
  const SSL_CIPHER* suite = s->s3->tmp.new_cipher;
  if (suite == nullptr) return -1;
  int idx = -1;
  // The first slot sharing an authentication bit with the suite wins, so slot order matters when a
  // suite allows several key types.
  for (std::size_t i = 0; i < SSL_PKEY_NUM; i++) {
    const SSL_CERT_LOOKUP* clu = ssl_cert_lookup_by_idx(i);
    if (clu != nullptr && (clu->amask & suite->auth_mask) != 0) {
      idx = static_cast<int>(i);
      break;
    }
  }
  // A suite mask of exactly SSL_aGOST01 keeps the slot. Otherwise the search runs downward from
  // SSL_PKEY_GOST12_512, and with no private key in the range idx stays at SSL_PKEY_GOST01.
  if (idx == static_cast<int>(SSL_PKEY_GOST01) && suite->auth_mask != SSL_aGOST01) {
    for (int real_idx = SSL_PKEY_GOST12_512; real_idx >= static_cast<int>(SSL_PKEY_GOST01);
         real_idx--) {
      if (s->cert->pkeys[real_idx].privatekey != nullptr) return real_idx;
    }
  }
  return idx;
}

}  // namespace

int sigalg_key_curve(EVP_PKEY* pkey) {
  if (pkey == nullptr || EVP_PKEY_id(pkey) != EVP_PKEY_EC) return NID_undef;
  const EC_KEY* ec = EVP_PKEY_get0_EC_KEY(pkey);
  const EC_GROUP* group = ec != nullptr ? EC_KEY_get0_group(ec) : nullptr;
  return group != nullptr ? EC_GROUP_get_curve_name(group) : NID_undef;
}

extern "C" const SIGALG_LOOKUP* tls1_get_legacy_sigalg(const SSL* s, int idx) {
  // A client's slot is the distance of cert->key from the start of pkeys, so that pointer must
  // point into the array.
  if (idx == -1) {
    if (s->server)
      idx = server_suite_slot(s);
    else
      idx = static_cast<int>(s->cert->key - s->cert->pkeys);
  }
  if (idx < 0 || idx >= static_cast<int>(SSL_PKEY_NUM)) return nullptr;
  // Only the RSA slot under a version without schemes skips the table default; its MD5-SHA1 row
  // cannot be found by code.
  if (uses_sigalgs(s) || idx != static_cast<int>(SSL_PKEY_RSA)) {
    const SIGALG_LOOKUP* lu = tls1_lookup_sigalg(tls_slot_default_sigalg(static_cast<std::size_t>(idx)));
    // The null output makes this a pure test that the digest is loaded; a slot without a default
    // has already given a null row through code 0.
    if (lu == nullptr || !tls1_lookup_md(lu, nullptr)) return nullptr;
    if (!tls12_sigalg_allowed(s, SSL_SECOP_SIGALG_SUPPORTED, lu)) return nullptr;
    return lu;
  }
  const SIGALG_LOOKUP* legacy = tls1_legacy_rsa_sigalg();
  if (!tls12_sigalg_allowed(s, SSL_SECOP_SIGALG_SUPPORTED, legacy)) return nullptr;
  return legacy;
}

extern "C" int tls1_set_peer_legacy_sigalg(SSL* s, const EVP_PKEY* pkey) {
  std::size_t idx = 0;
  if (ssl_cert_lookup_by_pkey(pkey, &idx) == nullptr) return 0;
  // The index comes from a successful key lookup, so it is never the -1 that asks for a choice by
  // suite or holder.
  const SIGALG_LOOKUP* lu = tls1_get_legacy_sigalg(s, static_cast<int>(idx));
  if (lu == nullptr) return 0;
  s->s3->tmp.peer_sigalg = lu;
  return 1;
}

extern "C" int tls12_check_peer_sigalg(SSL* s, std::uint16_t sig, EVP_PKEY* pkey) {
  if (pkey == nullptr) return -1;
  int pkeyid = EVP_PKEY_id(pkey);
  if (pkeyid == -1) return -1;
  const auto fatal = [s](int alert, int reason) {
    ssl_fatal(s, alert, SSL_F_TLS12_CHECK_PEER_SIGALG, reason, source_path);
    return 0;
  };
  const bool tls13 = SSL_IS_TLS13(s);
  const bool suiteb = (s->cert->cert_flags & SSL_CERT_FLAG_SUITEB_128_LOS) != 0;
  if (tls13) {
    if (pkeyid == EVP_PKEY_DSA)
      return fatal(sigalg_alert::illegal_parameter, SSL_R_WRONG_SIGNATURE_TYPE);
    // TLS 1.3 signs with RSA keys only through PSS.
    if (pkeyid == EVP_PKEY_RSA) pkeyid = EVP_PKEY_RSA_PSS;
  }
  const SIGALG_LOOKUP* lu = tls1_lookup_sigalg(sig);
  // Before TLS 1.3 an RSA key matches RSA rows directly and PSS rows through the exception. In TLS
  // 1.3 pkeyid is already PSS, so a row of type RSA fails here.
  if (lu == nullptr || (tls13 && (lu->hash == NID_sha1 || lu->hash == NID_sha224)) ||
      (pkeyid != lu->sig && (lu->sig != EVP_PKEY_RSA_PSS || pkeyid != EVP_PKEY_RSA)))
    return fatal(sigalg_alert::illegal_parameter, SSL_R_WRONG_SIGNATURE_TYPE);
  // The key's own type decides between the rsae and pss variants.
  std::size_t cidx = 0;
  // The type is read from the key again because pkeyid may have been changed to PSS above.
  if (!ssl_cert_lookup_by_nid(EVP_PKEY_id(pkey), &cidx) ||
      lu->sig_idx != static_cast<int>(cidx))
    return fatal(sigalg_alert::illegal_parameter, SSL_R_WRONG_SIGNATURE_TYPE);

  if (pkeyid == EVP_PKEY_EC) {
    if (!tls1_check_pkey_comp(s, pkey))
      return fatal(sigalg_alert::illegal_parameter, SSL_R_ILLEGAL_POINT_COMPRESSION);
    // Outside TLS 1.3 and Suite B the code does not bind the curve, so a P-384 key may sign with
    // 0x0403.
    if ((tls13 || suiteb) && lu->curve != NID_undef && sigalg_key_curve(pkey) != lu->curve)
      return fatal(sigalg_alert::illegal_parameter, SSL_R_WRONG_CURVE);
    if (!tls13) {
      if (!tls1_check_group_id(s, tls1_get_group_id(pkey), 1))
        return fatal(sigalg_alert::illegal_parameter, SSL_R_WRONG_CURVE);
      if (suiteb && sig != TLSEXT_SIGALG_ecdsa_secp256r1_sha256 &&
          sig != TLSEXT_SIGALG_ecdsa_secp384r1_sha384)
        return fatal(sigalg_alert::handshake_failure, SSL_R_WRONG_SIGNATURE_TYPE);
    }
  } else if (suiteb) {
    return fatal(sigalg_alert::handshake_failure, SSL_R_WRONG_SIGNATURE_TYPE);
  }

  const std::uint16_t* sent_sigs = nullptr;
  // Passing 1 selects the list this side sends, which is what the peer had to choose from.
  const std::size_t sent_sigslen = tls12_get_psigalgs(s, 1, &sent_sigs);
  bool offered = false;
  for (std::size_t i = 0; i < sent_sigslen && !offered; i++) offered = sent_sigs[i] == sig;
  // Peers that sign with SHA-1 unasked are tolerated unless checks are strict.
  if (!offered && (lu->hash != NID_sha1 || (s->cert->cert_flags & cert_flags_check_strict) != 0))
    return fatal(sigalg_alert::handshake_failure, SSL_R_WRONG_SIGNATURE_TYPE);

  const EVP_MD* md = nullptr;
  if (!tls1_lookup_md(lu, &md))
    return fatal(sigalg_alert::handshake_failure, SSL_R_UNKNOWN_DIGEST);
  // The security check gets the code in wire order: 0x0403 becomes the bytes 04 03.
  unsigned char sigalgstr[2] = {static_cast<unsigned char>(sig >> 8),
                                static_cast<unsigned char>(sig & 0xff)};
  const int secbits = sigalg_security_bits(lu);
  // A scheme rated at zero bits is refused without asking ssl_security; one without a separate
  // digest is passed with NID_undef.
  if (secbits == 0 || !ssl_security(s, SSL_SECOP_SIGALG_CHECK, secbits,
                                    md != nullptr ? EVP_MD_type(md) : NID_undef, sigalgstr))
    return fatal(sigalg_alert::handshake_failure, SSL_R_WRONG_SIGNATURE_TYPE);
  s->s3->tmp.peer_sigalg = lu;
  return 1;
}
