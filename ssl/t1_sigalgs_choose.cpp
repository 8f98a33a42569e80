// The choice of the scheme and key slot for the local signature.
#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/t1_sigalgs_lists.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/rsa.h"

namespace {

// Picks the signature scheme and the certificate slot that the local side signs with.
// tls_choose_sigalg is the entry: TLS 1.3 goes through tls13_find_sigalg, older versions walk the
// shared schemes or fall back to a legacy scheme. The outcome is stored in s3->tmp.cert,
// s3->tmp.sigalg and cert->key together. The shared schemes are tried in order and the first that
// fits wins, so their order decides.
constexpr const char* source_path = "ssl/t1_sigalgs_choose";

// Authentication types that sign with a certificate's key.
constexpr std::uint32_t auth_with_cert = SSL_aRSA | SSL_aDSS | SSL_aECDSA | SSL_aGOST01 | SSL_aGOST12;

bool uses_sigalgs(const SSL* s) {
  return (s->method->ssl3_enc->enc_flags & SSL_ENC_FLAG_SIGALGS) != 0;
}

// PSS needs a modulus of at least twice the digest size plus 2 bytes.
bool rsa_pss_check_min_key_size(EVP_PKEY* pkey, const SIGALG_LOOKUP* lu) {
  if (pkey == nullptr) return false;
  const RSA* rsa = EVP_PKEY_get0_RSA(pkey);
  const EVP_MD* md = nullptr;
  if (rsa == nullptr || !tls1_lookup_md(lu, &md) || md == nullptr) return false;
  // SHA-512 needs 2 * 64 + 2 = 130 bytes, so a 1024-bit key with its 128 bytes is too small, while
  // SHA-256 needs only 66.
  return RSA_size(rsa) >= EVP_MD_size(md) * 2 + 2;
}

// Slot idx (the row's slot for -1) holds a certificate and key usable for
// the row.
bool has_usable_cert(SSL* s, const SIGALG_LOOKUP* sig, int idx) {
  if (idx == -1) idx = sig->sig_idx;
  // Also bounds idx, so it must come before the array access below.
  if (!sigalg_has_cert(s, idx)) return false;
  const CERT_PKEY& cpk = s->cert->pkeys[idx];
  return tls1_cert_usable_for_sigalg(s, sig, cpk.x509, cpk.privatekey) != 0;
}

// The given certificate and key suit the row's slot and the row.
bool is_cert_usable(SSL* s, const SIGALG_LOOKUP* sig, X509* x, EVP_PKEY* pkey) {
  std::size_t idx = 0;
  if (ssl_cert_lookup_by_pkey(pkey, &idx) == nullptr) return false;
  // Without this test an RSA key could be paired with an ECDSA row.
  if (static_cast<int>(idx) != sig->sig_idx) return false;
  return tls1_cert_usable_for_sigalg(s, sig, x, pkey) != 0;
}

// The slot a server may sign a row with under the negotiated suite, or -1.
int tls12_get_cert_sigalg_idx(const SSL* s, const SIGALG_LOOKUP* lu) {
  const int sig_idx = lu->sig_idx;
  const SSL_CERT_LOOKUP* clu = ssl_cert_lookup_by_idx(static_cast<std::size_t>(sig_idx));
  const SSL_CIPHER* suite = s->s3->tmp.new_cipher;
  // A PSS-only key cannot decrypt, so it is ruled out for suites with RSA key exchange even though
  // its authentication type matches.
  if (clu == nullptr || (clu->amask & suite->auth_mask) == 0 ||
      (clu->nid == EVP_PKEY_RSA_PSS && (suite->kx_mask & SSL_kRSA) != 0))
    return -1;
  // Relies on valid_flags, so the chain checks must have filled them for the slot beforehand.
  return (s->s3->tmp.valid_flags[sig_idx] & CERT_PKEY_VALID) != 0 ? sig_idx : -1;
}

// Valid only while cert->key points into the pkeys array; tls_choose_sigalg keeps it so.
int current_slot(const SSL* s) { return static_cast<int>(s->cert->key - s->cert->pkeys); }

}  // namespace

int sigalg_has_cert(const SSL* s, int idx) {
  if (idx < 0 || idx >= static_cast<int>(SSL_PKEY_NUM)) return 0;
  return s->cert->pkeys[idx].x509 != nullptr && s->cert->pkeys[idx].privatekey != nullptr;
}

extern "C" int tls1_cert_usable_for_sigalg(SSL* s, const SIGALG_LOOKUP* sig, X509* x,
                                           EVP_PKEY* pkey) {
  // A key that names a mandatory digest allows no other; a key that cannot
  // answer leaves no error behind.
  ERR_set_mark();
  int default_mdnid = NID_undef;
  const int answer = EVP_PKEY_get_default_digest_nid(pkey, &default_mdnid);
  ERR_pop_to_mark();
  // An answer of 2 means the digest is mandatory; 1 is mere advice and does not exclude the row.
  if (answer == 2 && sig->hash != default_mdnid) return 0;

  // Without a separate list for certificate signatures the peer sets no limit on how x was signed.
  if (s->s3->tmp.peer_cert_sigalgs == nullptr) return 1;
  for (std::size_t i = 0; i < s->s3->tmp.peer_cert_sigalgslen; i++) {
    const SIGALG_LOOKUP* lu = tls1_lookup_sigalg(s->s3->tmp.peer_cert_sigalgs[i]);
    int mdnid = NID_undef;
    int pknid = NID_undef;
    // One matching entry is enough. Unknown codes, or a certificate whose signature cannot be
    // read, simply match nothing and lead to 0.
    if (lu == nullptr || !X509_get_signature_info(x, &mdnid, &pknid, nullptr, nullptr)) continue;
    // The certificate's signature does not tell rsae from pss.
    if (mdnid == lu->hash && pknid == lu->sig) return 1;
  }
  return 0;
}

// With pkey null the connection's own slots are searched; otherwise only the given pair is
// considered. Returns null when nothing fits, raises no error and stores nothing in the
// connection.
extern "C" const SIGALG_LOOKUP* tls13_find_sigalg(SSL* s, X509* x, EVP_PKEY* pkey) {
  int curve = -1;
  for (std::size_t i = 0; i < s->shared_sigalgslen; i++) {
    const SIGALG_LOOKUP* lu = s->shared_sigalgs[i];
    // TLS 1.3 forbids these for handshake signatures, though the peer may list them for
    // certificates.
    if (lu->hash == NID_sha1 || lu->hash == NID_sha224 || lu->sig == EVP_PKEY_DSA ||
        lu->sig == EVP_PKEY_RSA)
      continue;
    if (!tls1_lookup_md(lu, nullptr)) continue;
    if ((pkey == nullptr && !has_usable_cert(s, lu, -1)) ||
        (pkey != nullptr && !is_cert_usable(s, lu, x, pkey)))
      continue;
    EVP_PKEY* tmppkey = pkey != nullptr ? pkey : s->cert->pkeys[lu->sig_idx].privatekey;
    if (lu->sig == EVP_PKEY_EC) {
      // Looked up once and kept, since every EC row here refers to the same key.
      if (curve == -1) curve = sigalg_key_curve(tmppkey);
      // In TLS 1.3 a scheme names its curve: a P-384 key skips ecdsa_secp256r1_sha256 and waits
      // for the P-384 row.
      if (lu->curve != NID_undef && curve != lu->curve) continue;
    } else if (lu->sig == EVP_PKEY_RSA_PSS) {
      if (!rsa_pss_check_min_key_size(tmppkey, lu)) continue;
    }
    return lu;
  }
  return nullptr;
}

// A result of 1 does not prove that a scheme was chosen: suites without certificate
// authentication, clients without a certificate and non-fatal failures return 1 too. Callers must
// look at tmp.cert and tmp.sigalg.
extern "C" int tls_choose_sigalg(SSL* s, int fatalerrs) {
  const auto fail = [s, fatalerrs](int alert, int reason) {
    if (!fatalerrs) return 1;
    ssl_fatal(s, alert, SSL_F_TLS_CHOOSE_SIGALG, reason, source_path);
    return 0;
  };
  // Cleared first, so that every early return leaves no choice from an earlier call behind.
  s->s3->tmp.cert = nullptr;
  s->s3->tmp.sigalg = nullptr;

  const SIGALG_LOOKUP* lu = nullptr;
  int sig_idx = -1;
  if (SSL_IS_TLS13(s)) {
    lu = tls13_find_sigalg(s, nullptr, nullptr);
    if (lu == nullptr)
      return fail(sigalg_alert::handshake_failure, SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM);
  } else {
    const SSL_CIPHER* suite = s->s3->tmp.new_cipher;
    if ((suite->auth_mask & auth_with_cert) == 0) return 1;
    // A client may go on without a certificate, so this is no failure.
    if (!s->server && !sigalg_has_cert(s, current_slot(s))) return 1;

    if (!uses_sigalgs(s)) {
      lu = tls1_get_legacy_sigalg(s, -1);
      if (lu == nullptr) return fail(sigalg_alert::internal_error, ERR_R_INTERNAL_ERROR);
    } else if (s->s3->tmp.peer_sigalgs != nullptr) {
      // Suite B ties the scheme to the curve of the EC key.
      int curve = -1;
      if ((s->cert->cert_flags & SSL_CERT_FLAG_SUITEB_128_LOS) != 0)
        curve = sigalg_key_curve(s->cert->pkeys[SSL_PKEY_ECC].privatekey);
      std::size_t i = 0;
      for (; i < s->shared_sigalgslen; i++) {
        lu = s->shared_sigalgs[i];
        if (s->server) {
          // A server may move to any slot that suits the suite, whereas a client stays with the
          // slot already selected.
          if ((sig_idx = tls12_get_cert_sigalg_idx(s, lu)) == -1) continue;
        } else {
          sig_idx = lu->sig_idx;
          if (current_slot(s) != sig_idx) continue;
        }
        if (!has_usable_cert(s, lu, sig_idx)) continue;
        if (lu->sig == EVP_PKEY_RSA_PSS &&
            !rsa_pss_check_min_key_size(s->cert->pkeys[sig_idx].privatekey, lu))
          continue;
        // A curve of -1 sets no limit. In Suite B mode with a P-256 key, only a row bound to P-256
        // ends the search.
        if (curve == -1 || lu->curve == curve) break;
      }
      // The loop ran to its end without a break, so lu is merely the last row tried and must be
      // replaced or given up.
      if (i == s->shared_sigalgslen) {
        // Some peers name no GOST scheme though they offer GOST suites.
        if ((suite->auth_mask & (SSL_aGOST01 | SSL_aGOST12)) == 0)
          return fail(sigalg_alert::handshake_failure, SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM);
        lu = tls1_get_legacy_sigalg(s, -1);
        if (lu == nullptr)
          return fail(sigalg_alert::handshake_failure, SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM);
        sig_idx = lu->sig_idx;
      }
    } else {
      // The peer sent no scheme list, so the default scheme is used, provided our own list
      // contains it and its slot has a usable certificate.
      lu = tls1_get_legacy_sigalg(s, -1);
      if (lu == nullptr) return fail(sigalg_alert::internal_error, ERR_R_INTERNAL_ERROR);
      const std::uint16_t* sent_sigs = nullptr;
      const std::size_t sent_sigslen = tls12_get_psigalgs(s, 1, &sent_sigs);
      bool found = false;
      for (std::size_t i = 0; i < sent_sigslen && !found; i++)
        found = lu->sigalg == sent_sigs[i] && has_usable_cert(s, lu, lu->sig_idx);
      if (!found) return fail(sigalg_alert::illegal_parameter, SSL_R_WRONG_SIGNATURE_TYPE);
    }
  }
  // The TLS 1.3 and legacy paths leave the slot open; it then follows from the chosen row.
  if (sig_idx == -1) sig_idx = lu->sig_idx;
  s->s3->tmp.cert = &s->cert->pkeys[sig_idx];
  // Moves the current slot along, so that later users of cert->key see the key that signs.
  s->cert->key = s->s3->tmp.cert;
  s->s3->tmp.sigalg = lu;
  return 1;
}
