// Which schemes a connection may use, the list it offers, writing that
// list, and the masks and curve questions that follow from it.
#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/t1_lib_local.h"
#include "ssl/t1_sigalgs_lists.h"
#include "ssl/wpacket.h"
#include "tolvane/objects.h"

namespace {

// Filters signature schemes by protocol version, key type and security level. tls12_get_psigalgs
// selects the raw list and tls12_sigalg_allowed judges one scheme; tls12_copy_sigalgs and
// ssl_set_sig_mask combine the two ideas, one to write codes to a packet and the other to find
// authentication types left without a scheme. For clients the verdict also depends on the version
// bounds held in s3->tmp.
constexpr const char* source_path = "ssl/t1_sigalgs_allowed";

constexpr int tls13_version = 0x304;

bool is_gost(int sig) {
  return sig == NID_GOST_R_34_10_2012_with_256_bit_modulus ||
         sig == NID_GOST_R_34_10_2012_with_512_bit_modulus || sig == NID_GOST_R_34_10_2001;
}

// A client that may still negotiate below TLS 1.3 allows GOST schemes only
// when it offers a usable suite with GOST key exchange.
bool gost_suite_offered(const SSL* s) {
  // The connection's own suite list replaces the context's; with neither, the count is 0 and no
  // GOST suite is found.
  STACK_OF(SSL_CIPHER)* sk = s->cipher_list != nullptr ? s->cipher_list : s->ctx->cipher_list;
  const int num = sk != nullptr ? sk_SSL_CIPHER_num(sk) : 0;
  for (int i = 0; i < num; i++) {
    const SSL_CIPHER* c = sk_SSL_CIPHER_value(sk, i);
    // A suite that is listed but masked out or outside the version bounds must not keep GOST
    // schemes alive.
    if (ssl_cipher_disabled(s, c, SSL_SECOP_CIPHER_SUPPORTED, 0)) continue;
    if ((c->kx_mask & SSL_kGOST) != 0) return true;
  }
  return false;
}

}  // namespace

// The row must not be null; callers check their lookup first. The client rule for TLS 1.3 leaves
// out DTLS because its version numbers run downwards and would compare wrongly with 0x304.
extern "C" int tls12_sigalg_allowed(const SSL* s, int op, const SIGALG_LOOKUP* lu) {
  if (!tls1_lookup_md(lu, nullptr)) return 0;
  if (SSL_IS_TLS13(s) && lu->sig == EVP_PKEY_DSA) return 0;
  // A client that only speaks TLS 1.3 offers nothing TLS 1.3 forbids.
  if (!s->server && !SSL_IS_DTLS(s) && s->s3->tmp.min_ver >= tls13_version &&
      (lu->sig == EVP_PKEY_DSA || lu->hash_idx == SSL_MD_SHA1_IDX ||
       lu->hash_idx == SSL_MD_MD5_IDX || lu->hash_idx == SSL_MD_SHA224_IDX))
    return 0;
  if (ssl_auth_type_disabled(static_cast<std::size_t>(lu->sig_idx))) return 0;
  if (is_gost(lu->sig)) {
    if (s->server && SSL_IS_TLS13(s)) return 0;
    // Applies only to the any-version method; a client fixed to one version skips these GOST
    // tests.
    if (!s->server && s->method->version == TLS_ANY_VERSION &&
        s->s3->tmp.max_ver >= tls13_version) {
      if (s->s3->tmp.min_ver >= tls13_version) return 0;
      if (!gost_suite_offered(s)) return 0;
    }
  }
  // The security callback gets the scheme as its two wire bytes, high byte first: 0x0403 becomes
  // 04 03.
  unsigned char sigalgstr[2] = {static_cast<unsigned char>(lu->sigalg >> 8),
                                static_cast<unsigned char>(lu->sigalg & 0xff)};
  return ssl_security(s, op, sigalg_security_bits(lu), lu->hash, sigalgstr);
}

// Returns the length and lends the array. With sent 1 it yields the list this side sends, with 0
// the list it signs by. A server sending and a client signing both satisfy s->server == sent and
// so get the client-authentication list, if one is set. Suite B comes before both configured
// lists.
extern "C" std::size_t tls12_get_psigalgs(SSL* s, int sent, const std::uint16_t** psigs) {
  const std::span<const std::uint16_t> suiteb =
      tls_suiteb_sigalgs(s->cert->cert_flags & SSL_CERT_FLAG_SUITEB_128_LOS);
  if (!suiteb.empty()) {
    *psigs = suiteb.data();
    return suiteb.size();
  }
  // The client-authentication list governs what a server asks for and what
  // a client signs with.
  if (s->server == sent && s->cert->client_sigalgs != nullptr) {
    *psigs = s->cert->client_sigalgs;
    return s->cert->client_sigalgslen;
  }
  if (s->cert->conf_sigalgs != nullptr) {
    *psigs = s->cert->conf_sigalgs;
    return s->cert->conf_sigalgslen;
  }
  *psigs = tls_default_sigalgs().data();
  return tls_default_sigalgs().size();
}

// Codes that are unknown or not allowed are skipped silently. The result is 0 when a write fails,
// but also when codes were written and none can sign the handshake: under TLS 1.3 a list of only
// rsa_pkcs1_sha256 is written and still fails.
extern "C" int tls12_copy_sigalgs(SSL* s, WPACKET* pkt, const std::uint16_t* psig,
                                  std::size_t psiglen) {
  int usable = 0;
  for (std::size_t i = 0; i < psiglen; i++) {
    const SIGALG_LOOKUP* lu = tls1_lookup_sigalg(psig[i]);
    if (lu == nullptr || !tls12_sigalg_allowed(s, SSL_SECOP_SIGALG_SUPPORTED, lu)) continue;
    if (!WPACKET_put_bytes_u16(pkt, psig[i])) return 0;
    // TLS 1.3 signs with none of PKCS#1, SHA-1 or SHA-224: such codes are
    // written for certificates only.
    if (usable == 0 && (!SSL_IS_TLS13(s) || (lu->sig != EVP_PKEY_RSA && lu->hash != NID_sha1 &&
                                             lu->hash != NID_sha224)))
      usable = 1;
  }
  if (usable == 0)
    err_raise(ERR_LIB_SSL, SSL_F_TLS12_COPY_SIGALGS, SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM,
              source_path);
  return usable;
}

extern "C" void ssl_set_sig_mask(std::uint32_t* pmask_a, SSL* s, int op) {
  // Starts with all three types disabled and clears a type at its first allowed scheme. The result
  // is OR-ed into the caller's mask, so the caller must have initialised it.
  std::uint32_t disabled_mask = SSL_aRSA | SSL_aDSS | SSL_aECDSA;
  const std::uint16_t* sigalgs = nullptr;
  const std::size_t sigalgslen = tls12_get_psigalgs(s, 1, &sigalgs);
  for (std::size_t i = 0; i < sigalgslen; i++) {
    const SIGALG_LOOKUP* lu = tls1_lookup_sigalg(sigalgs[i]);
    if (lu == nullptr) continue;
    const SSL_CERT_LOOKUP* clu = ssl_cert_lookup_by_idx(static_cast<std::size_t>(lu->sig_idx));
    if (clu == nullptr) continue;
    // Testing the mask first spares a type that is already enabled another security check.
    if ((clu->amask & disabled_mask) != 0 && tls12_sigalg_allowed(s, op, lu))
      disabled_mask &= ~clu->amask;
  }
  *pmask_a |= disabled_mask;
}

// Asks whether some listed ECDSA scheme is tied to this curve. Rows without a curve do not count,
// so NID_undef gives 0.
extern "C" int tls_check_sigalg_curve(const SSL* s, int curve) {
  // Looks only at the configured or default list; the Suite B and client-authentication lists play
  // no part.
  std::span<const std::uint16_t> sigs = tls_default_sigalgs();
  if (s->cert->conf_sigalgs != nullptr) sigs = {s->cert->conf_sigalgs, s->cert->conf_sigalgslen};
  for (std::uint16_t code : sigs) {
    const SIGALG_LOOKUP* lu = tls1_lookup_sigalg(code);
    if (lu != nullptr && lu->sig == EVP_PKEY_EC && lu->curve != NID_undef && lu->curve == curve)
      return 1;
  }
  return 0;
}
