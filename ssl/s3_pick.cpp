// The server's choice of a cipher suite from the client's list.
#include "ssl/s3_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/t1_groups_local.h"
#include "ssl/t1_lib_local.h"
#include "tolvane/evp.h"

namespace {

constexpr const char* source_path = "ssl/s3_pick";

bool is_chacha(const SSL_CIPHER* c) { return (c->enc_mask & SSL_CHACHA20) != 0; }

// With server preference and a client that puts ChaCha20 first: the
// server's ChaCha20 suites from its first one on, in order, then its other
// suites. Null when it does not apply or cannot be built.
STACK_OF(SSL_CIPHER) * chacha_first(const SSL* s, STACK_OF(SSL_CIPHER) * clnt,
                                    STACK_OF(SSL_CIPHER) * srvr) {
  if ((s->options & SSL_OP_PRIORITIZE_CHACHA) == 0 || sk_SSL_CIPHER_num(clnt) <= 0 ||
      !is_chacha(sk_SSL_CIPHER_value(clnt, 0))) {
    return nullptr;
  }
  const int num = sk_SSL_CIPHER_num(srvr);
  int first = 0;
  while (first < num && !is_chacha(sk_SSL_CIPHER_value(srvr, first))) ++first;
  if (first == num) return nullptr;
  STACK_OF(SSL_CIPHER)* list = sk_SSL_CIPHER_new_reserve(nullptr, num);
  if (list == nullptr) return nullptr;
  for (int i = first; i < num; ++i) {
    const SSL_CIPHER* c = sk_SSL_CIPHER_value(srvr, i);
    if (is_chacha(c)) sk_SSL_CIPHER_push(list, c);
  }
  for (int i = 0; i < num; ++i) {
    const SSL_CIPHER* c = sk_SSL_CIPHER_value(srvr, i);
    if (!is_chacha(c)) sk_SSL_CIPHER_push(list, c);
  }
  return list;
}

// DTLS versions count down; the pre-standard 0x100 is older than all.
int dtls_ordinal(int version) { return version == 0x100 ? 0xff00 : version; }

bool version_fits(const SSL* s, const SSL_CIPHER* c) {
  if (SSL_IS_DTLS(s)) {
    const int v = dtls_ordinal(s->version);
    return !(dtls_ordinal(c->dtls_min) < v || v < dtls_ordinal(c->dtls_max));
  }
  return s->version >= c->tls_min && s->version <= c->tls_max;
}

// Key exchange and authentication this server can do for c (before
// TLS 1.3, where the suite names them).
bool masks_fit(SSL* s, const SSL_CIPHER* c) {
  if ((c->kx_mask & SSL_PSK) != 0 && s->psk_server_callback == nullptr) return false;
  std::uint32_t mask_k = s->s3->tmp.mask_k;
  std::uint32_t mask_a = s->s3->tmp.mask_a;
  if ((s->srp_ctx.srp_Mask & SSL_kSRP) != 0) {
    mask_k |= SSL_kSRP;
    mask_a |= SSL_aSRP;
  }
  if ((c->kx_mask & mask_k) == 0 || (c->auth_mask & mask_a) == 0) return false;
  return (c->kx_mask & SSL_kECDHE) == 0 || tls1_check_ec_tmp_key(s, c->id);
}

bool holder_has_any_key(const SSL* s) {
  for (std::size_t i = 0; i < SSL_PKEY_NUM; ++i) {
    const CERT_PKEY& slot = s->cert->pkeys[i];
    if (slot.x509 != nullptr && slot.privatekey != nullptr) return true;
  }
  return false;
}

}  // namespace

const SSL_CIPHER* ssl3_pick_suite(SSL* s, STACK_OF(SSL_CIPHER) * clnt,
                                  STACK_OF(SSL_CIPHER) * srvr) {
  STACK_OF(SSL_CIPHER)* prio = clnt;
  STACK_OF(SSL_CIPHER)* allow = srvr;
  STACK_OF(SSL_CIPHER)* chacha = nullptr;
  if ((s->cert->cert_flags & SSL_CERT_FLAG_SUITEB_MASK) != 0) {
    prio = srvr;
    allow = clnt;
  } else if ((s->options & SSL_OP_CIPHER_SERVER_PREFERENCE) != 0) {
    prio = srvr;
    allow = clnt;
    chacha = chacha_first(s, clnt, srvr);
    if (chacha != nullptr) prio = chacha;
  }

  // A TLS 1.3 server that can only serve PSKs from the callback prefers
  // SHA-256 suites, the hash such PSKs default to.
  bool prefer_sha256 = false;
  if (!SSL_IS_TLS13(s)) {
    tls1_set_cert_validity(s);
    ssl_set_masks(s);
  } else if (s->psk_server_callback != nullptr) {
    prefer_sha256 = !holder_has_any_key(s);
  }

  const SSL_CIPHER* ret = nullptr;
  const SSL_CIPHER* fallback = nullptr;
  for (int i = 0; i < sk_SSL_CIPHER_num(prio) && ret == nullptr; ++i) {
    const SSL_CIPHER* c = sk_SSL_CIPHER_value(prio, i);
    if (!version_fits(s, c)) continue;
    if (!SSL_IS_TLS13(s) && !masks_fit(s, c)) continue;
    const int at = sk_SSL_CIPHER_find(allow, c);
    if (at < 0) continue;
    const SSL_CIPHER* shared = sk_SSL_CIPHER_value(allow, at);
    if (!ssl_security(s, SSL_SECOP_CIPHER_SHARED, c->secure_bits, 0, const_cast<SSL_CIPHER*>(c))) {
      continue;
    }
    // A client with the fixed extension block of a known broken ECDHE-ECDSA
    // stack gets such a suite only when nothing else is shared.
    if ((c->kx_mask & SSL_kECDHE) != 0 && (c->auth_mask & SSL_aECDSA) != 0 &&
        s->s3->is_fingerprinted_client) {
      if (fallback == nullptr) fallback = shared;
      continue;
    }
    if (prefer_sha256 && ssl_handshake_md(shared->digest_flags) != EVP_sha256()) {
      if (fallback == nullptr) fallback = shared;
      continue;
    }
    ret = shared;
  }
  sk_SSL_CIPHER_free(chacha);
  return ret != nullptr ? ret : fallback;
}
