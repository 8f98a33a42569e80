// The peer's received lists, the shared list and the key slots it lets a
// connection sign with.
#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/packet_local.h"
#include "ssl/s3_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/t1_sigalgs_lists.h"

namespace {

// Stores the scheme lists a peer sends, intersects them with this side's list and marks the key
// slots that may sign. The received lists must be saved first, since tls1_set_server_sigalgs picks
// its path by whether they exist: with neither, it tries each slot's default scheme, otherwise it
// runs tls1_process_sigalgs, which rebuilds the shared list and derives the slot flags from it.
// The connection owns the saved and shared arrays, and each is freed when replaced.
constexpr const char* source_path = "ssl/t1_sigalgs_shared";

bool uses_sigalgs(const SSL* s) {
  return (s->method->ssl3_enc->enc_flags & SSL_ENC_FLAG_SIGALGS) != 0;
}

// The rows of pref, in its order, that allow holds and the connection may
// use; written to shsig (at most cap rows) when given. The count.
std::size_t tls12_shared_sigalgs(SSL* s, const SIGALG_LOOKUP** shsig, std::size_t cap,
                                 std::span<const std::uint16_t> pref,
                                 std::span<const std::uint16_t> allow) {
  std::size_t nmatch = 0;
  for (std::uint16_t code : pref) {
    const SIGALG_LOOKUP* lu = tls1_lookup_sigalg(code);
    // Codes without a table row are skipped, so a peer may list schemes unknown here without
    // failing the handshake.
    if (lu == nullptr || !tls12_sigalg_allowed(s, SSL_SECOP_SIGALG_SHARED, lu)) continue;
    for (std::uint16_t allowed : allow) {
      if (allowed != code) continue;
      if (shsig != nullptr) {
        // The security callback is the application's: a second pass may
        // answer otherwise than the counting one.
        if (nmatch == cap) return nmatch;
        shsig[nmatch] = lu;
      }
      nmatch++;
      // Leaving the inner loop counts a code once however often allow repeats it; a repeat in pref
      // is counted again.
      break;
    }
  }
  return nmatch;
}

void clear_shared(SSL* s) {
  CRYPTO_free(s->shared_sigalgs, source_path, __LINE__);
  s->shared_sigalgs = nullptr;
  s->shared_sigalgslen = 0;
}

}  // namespace

extern "C" int tls1_save_u16(PACKET* pkt, std::uint16_t** pdest, std::size_t* pdestlen) {
  std::size_t size = PACKET_remaining(pkt);
  // Codes are two bytes each, so an empty or odd-sized body is malformed: 6 bytes give 3 codes, 5
  // are refused.
  if (size == 0 || (size & 1) != 0) return 0;
  size >>= 1;
  auto* buf =
      static_cast<std::uint16_t*>(CRYPTO_malloc(size * sizeof(std::uint16_t), source_path, __LINE__));
  if (buf == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_TLS1_SAVE_U16, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  for (std::size_t i = 0; i < size; i++) {
    unsigned int value = 0;
    if (!PACKET_get_net_2(pkt, &value)) {
      CRYPTO_free(buf, source_path, __LINE__);
      return 0;
    }
    buf[i] = static_cast<std::uint16_t>(value);
  }
  // The old list is released only after the new one has been read in full, so a failure keeps the
  // earlier list.
  CRYPTO_free(*pdest, source_path, __LINE__);
  *pdest = buf;
  *pdestlen = size;
  return 1;
}

extern "C" int tls1_save_sigalgs(SSL* s, PACKET* pkt, int cert) {
  // The extension means nothing to versions without schemes.
  if (!uses_sigalgs(s)) return 1;
  if (s->cert == nullptr) return 0;
  if (cert)
    return tls1_save_u16(pkt, &s->s3->tmp.peer_cert_sigalgs, &s->s3->tmp.peer_cert_sigalgslen);
  return tls1_save_u16(pkt, &s->s3->tmp.peer_sigalgs, &s->s3->tmp.peer_sigalgslen);
}

extern "C" int tls1_set_shared_sigalgs(SSL* s) {
  CERT* c = s->cert;
  const bool is_suiteb = (c->cert_flags & SSL_CERT_FLAG_SUITEB_128_LOS) != 0;
  // Clearing first means that a return without a match, or a failed allocation, leaves a null list
  // and not a stale one.
  clear_shared(s);

  std::span<const std::uint16_t> conf;
  // Under Suite B both configured lists are ignored and tls12_get_psigalgs supplies the list.
  if (!s->server && c->client_sigalgs != nullptr && !is_suiteb) {
    conf = {c->client_sigalgs, c->client_sigalgslen};
  } else if (c->conf_sigalgs != nullptr && !is_suiteb) {
    conf = {c->conf_sigalgs, c->conf_sigalgslen};
  } else {
    const std::uint16_t* list = nullptr;
    const std::size_t len = tls12_get_psigalgs(s, 0, &list);
    conf = {list, len};
  }
  std::span<const std::uint16_t> peer;
  if (s->s3->tmp.peer_sigalgs != nullptr)
    peer = {s->s3->tmp.peer_sigalgs, s->s3->tmp.peer_sigalgslen};

  // The preferred list sets the order of the result. If the peer sends A, B and this side has B,
  // A, the result is A, B by default and B, A with server preference or Suite B.
  std::span<const std::uint16_t> pref = peer;
  std::span<const std::uint16_t> allow = conf;
  if ((s->options & SSL_OP_CIPHER_SERVER_PREFERENCE) != 0 || is_suiteb) {
    pref = conf;
    allow = peer;
  }
  const std::size_t nmatch = tls12_shared_sigalgs(s, nullptr, 0, pref, allow);
  // No match is still success here; the null list tells tls1_set_server_sigalgs to send the alert.
  if (nmatch == 0) return 1;
  auto* salgs = static_cast<const SIGALG_LOOKUP**>(
      CRYPTO_malloc(nmatch * sizeof(const SIGALG_LOOKUP*), source_path, __LINE__));
  if (salgs == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_TLS1_SET_SHARED_SIGALGS, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // The length comes from the filling pass, which may accept fewer rows than were counted.
  s->shared_sigalgslen = tls12_shared_sigalgs(s, salgs, nmatch, pref, allow);
  s->shared_sigalgs = salgs;
  return 1;
}

extern "C" int tls1_process_sigalgs(SSL* s) {
  if (!tls1_set_shared_sigalgs(s)) return 0;
  auto& pvalid = s->s3->tmp.valid_flags;
  for (std::size_t i = 0; i < SSL_PKEY_NUM; i++) pvalid[i] = 0;
  for (std::size_t i = 0; i < s->shared_sigalgslen; i++) {
    const SIGALG_LOOKUP* sigptr = s->shared_sigalgs[i];
    const auto idx = static_cast<std::size_t>(sigptr->sig_idx);
    // PKCS#1 schemes sign nothing in TLS 1.3.
    if (SSL_IS_TLS13(s) && sigptr->sig == EVP_PKEY_RSA) continue;
    // Several shared schemes can name the same slot; the first one sets its flags and later ones
    // change nothing. CERT_PKEY_EXPLICIT_SIGN records that the peer's list allowed it, unlike the
    // default path, which sets CERT_PKEY_SIGN alone.
    if (pvalid[idx] == 0 && !ssl_auth_type_disabled(idx))
      pvalid[idx] = CERT_PKEY_EXPLICIT_SIGN | CERT_PKEY_SIGN;
  }
  return 1;
}

extern "C" int tls1_set_server_sigalgs(SSL* s) {
  // Shared list and flags are reset before the paths split, because the default path returns
  // without calling tls1_process_sigalgs.
  clear_shared(s);
  auto& pvalid = s->s3->tmp.valid_flags;
  for (std::size_t i = 0; i < SSL_PKEY_NUM; i++) pvalid[i] = 0;

  // Without the extension each slot may sign with its default scheme, if
  // this side would have offered it.
  if (s->s3->tmp.peer_cert_sigalgs == nullptr && s->s3->tmp.peer_sigalgs == nullptr) {
    const std::uint16_t* sent_sigs = nullptr;
    const std::size_t sent_sigslen = tls12_get_psigalgs(s, 1, &sent_sigs);
    for (std::size_t i = 0; i < SSL_PKEY_NUM; i++) {
      // Passing the slot number asks for that slot's own default, independent of the negotiated
      // suite.
      const SIGALG_LOOKUP* lu = tls1_get_legacy_sigalg(s, static_cast<int>(i));
      if (lu == nullptr) continue;
      for (std::size_t j = 0; j < sent_sigslen; j++) {
        if (lu->sigalg == sent_sigs[j]) {
          pvalid[i] = CERT_PKEY_SIGN;
          break;
        }
      }
    }
    return 1;
  }
  // This fails only when the shared list cannot be allocated, hence the internal error alert.
  if (!tls1_process_sigalgs(s)) {
    ssl_fatal(s, sigalg_alert::internal_error, SSL_F_TLS1_SET_SERVER_SIGALGS,
                 ERR_R_INTERNAL_ERROR, source_path);
    return 0;
  }
  if (s->shared_sigalgs != nullptr) return 1;
  ssl_fatal(s, sigalg_alert::handshake_failure, SSL_F_TLS1_SET_SERVER_SIGALGS,
               SSL_R_NO_SHARED_SIGNATURE_ALGORITHMS, source_path);
  return 0;
}
