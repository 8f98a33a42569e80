// The client's ClientKeyExchange of every kind, and the master secret made
// from its premaster once the message is written.
#include <cstring>

#include "frame/callback.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/ssl_keylog.h"
#include "ssl/statem/statem_clnt_msg.h"
#include "ssl/tls_srp_local.h"
#include "tolvane/bn.h"
#include "tolvane/dh.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/rand.h"
#include "tolvane/x509.h"

namespace {

// The work is split into two calls that meet in s->s3->tmp. While the message is written,
// construct_by_kind picks a builder from the cipher's kx_mask, after the PSK identity where there
// is one, and the builder writes the part meant for the server and leaves the secret part behind.
// The post-work call then uses up that secret to make the master secret. SRP differs: its builder
// stores no premaster, and a generator of its own runs in the second call. When a builder fails,
// the stored premaster and PSK are wiped before the first call returns.
constexpr const char* source_path = "ssl/statem/statem_clnt_kex";

constexpr std::size_t psk_max_identity_len = 128;
constexpr std::size_t psk_max_psk_len = 256;
// Two version bytes and 46 random ones.
constexpr std::size_t rsa_pms_len = 48;
constexpr std::size_t gost_pms_len = 32;
// Also the most that the single length byte in front of the blob can express.
constexpr std::size_t gost_max_blob_len = 255;
constexpr std::size_t gost_ukm_len = 8;
constexpr int nid_gost12_256_digest = 982;
constexpr int nid_gost94_digest = 809;
// The pre-standard DTLS version writes the RSA ciphertext without length.
constexpr int ssl3_version = 0x0300;
constexpr unsigned int der_sequence = 0x30;
// DER needs this marker when a length no longer fits in seven bits. A blob of 100 bytes starts
// with 30 64, one of 200 bytes with 30 81 C8.
constexpr unsigned int der_long_length_1 = 0x81;

void fatal(SSL* s, int al, int func, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, al, func, reason, source_path, line);
}

// Minimal big-endian length of a big number.
std::size_t bn_bytes(const BIGNUM* bn) {
  // Rounds up to whole bytes: 8 bits give 1, 9 bits give 2, and the number zero gives 0.
  return (static_cast<std::size_t>(BN_num_bits(bn)) + 7) / 8;
}

void clear_free(unsigned char* p, std::size_t len) {
  CRYPTO_clear_free(p, len, source_path, __LINE__);
}

// Wipes what the application's callback wrote, whatever happened.
struct psk_buffers {
  char identity[psk_max_identity_len + 1] = {};
  unsigned char psk[psk_max_psk_len] = {};
  // The number of key bytes the destructor wipes, so it must never exceed the size of psk.
  std::size_t psklen = 0;
  ~psk_buffers() {
    TOLVANE_cleanse(psk, psklen);
    TOLVANE_cleanse(identity, sizeof(identity));
  }
};

bool construct_psk_preamble(SSL* s, WPACKET* pkt) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CKE_PSK_PREAMBLE;
  if (s->psk_client_callback == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_PSK_NO_CLIENT_CB);
    return false;
  }
  psk_buffers b;
  const unsigned int ret = frame::invoke_callback(
      s->psk_client_callback, s, static_cast<const char*>(s->session->psk_identity_hint),
      b.identity, static_cast<unsigned int>(psk_max_identity_len), b.psk,
      static_cast<unsigned int>(sizeof(b.psk)));
  if (ret > psk_max_psk_len) {
    // The callback's answer is only a claim. An answer of 300 is cut to 256 here because the
    // destructor runs on this return and would otherwise write past the array.
    b.psklen = psk_max_psk_len;
    fatal(s, SSL_AD_HANDSHAKE_FAILURE, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  b.psklen = ret;
  // A length of zero means that the callback has no key to offer.
  if (ret == 0) {
    fatal(s, SSL_AD_HANDSHAKE_FAILURE, func, SSL_R_PSK_IDENTITY_NOT_FOUND);
    return false;
  }
  // The buffer has 129 bytes and the callback was told 128. A result of 129 therefore means that
  // the terminator was overwritten, and the CRYPTO_strdup below would run off the end.
  const std::size_t identitylen = strnlen(b.identity, sizeof(b.identity));
  if (identitylen > psk_max_identity_len) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  // Both copies are made before anything stored is replaced, so a failed allocation leaves the
  // connection's old key and the session's old identity untouched.
  auto* psk = static_cast<unsigned char*>(CRYPTO_memdup(b.psk, b.psklen, source_path, __LINE__));
  char* identity = CRYPTO_strdup(b.identity, source_path, __LINE__);
  if (psk == nullptr || identity == nullptr) {
    clear_free(psk, b.psklen);
    CRYPTO_free(identity, source_path, __LINE__);
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE);
    return false;
  }
  clear_free(s->s3->tmp.psk, s->s3->tmp.psklen);
  s->s3->tmp.psk = psk;
  s->s3->tmp.psklen = b.psklen;
  CRYPTO_free(s->session->psk_identity, source_path, __LINE__);
  s->session->psk_identity = identity;

  // The new PSK is already stored at this point. If the write fails, drop_secrets wipes it on the
  // way out.
  if (!WPACKET_sub_memcpy_u16(pkt, b.identity, identitylen)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  return true;
}

// The premaster secret the connection owns until the master secret is made.
void keep_pms(SSL* s, unsigned char* pms, std::size_t len) {
  // A premaster left from before is wiped first, as its pointer is about to be lost. Ownership of
  // pms passes here, so callers must not free it afterwards.
  clear_free(s->s3->tmp.pms, s->s3->tmp.pmslen);
  s->s3->tmp.pms = pms;
  s->s3->tmp.pmslen = len;
}

// Encrypts straight into the packet. The first EVP_PKEY_encrypt call has no output buffer and only
// reports the size needed; the second fills the bytes reserved for it. The caller still owns pms,
// whatever the result.
bool encrypt_rsa_pms(SSL* s, WPACKET* pkt, EVP_PKEY* pkey, const unsigned char* pms) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CKE_RSA;
  // Version 0x0301 gets a two-byte length, while 0x0300 and 0x0100 are not above the limit and get
  // the bare ciphertext. The prefix must be opened before the bytes are reserved, so that closing
  // it can fill in their count.
  if (s->version > ssl3_version && !WPACKET_start_sub_packet_u16(pkt)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new(pkey, nullptr);
  std::size_t enclen = 0;
  unsigned char* encdata = nullptr;
  bool ok = false;
  if (pctx == nullptr || EVP_PKEY_encrypt_init(pctx) <= 0 ||
      EVP_PKEY_encrypt(pctx, nullptr, &enclen, pms, rsa_pms_len) <= 0) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_EVP_LIB);
  } else if (!WPACKET_allocate_bytes(pkt, enclen, &encdata) ||
             EVP_PKEY_encrypt(pctx, encdata, &enclen, pms, rsa_pms_len) <= 0) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_BAD_RSA_ENCRYPT);
  } else if (s->version > ssl3_version && !WPACKET_close(pkt)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
  } else {
    // Key logging counts as part of the step: if it fails, no message is sent.
    ok = ssl_log_rsa_client_key_exchange(s, encdata, enclen, pms, rsa_pms_len) != 0;
  }
  EVP_PKEY_CTX_free(pctx);
  return ok;
}

bool construct_rsa(SSL* s, WPACKET* pkt) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CKE_RSA;
  X509* peer = s->session->peer;
  EVP_PKEY* pkey = peer == nullptr ? nullptr : X509_get0_pubkey(peer);
  if (pkey == nullptr || EVP_PKEY_id(pkey) != EVP_PKEY_RSA) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  auto* pms = static_cast<unsigned char*>(CRYPTO_malloc(rsa_pms_len, source_path, __LINE__));
  if (pms == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE);
    return false;
  }
  // The version offered, not the one chosen: the server checks it against
  // its ClientHello to detect a rollback.
  pms[0] = static_cast<unsigned char>(s->client_version >> 8);
  pms[1] = static_cast<unsigned char>(s->client_version & 0xFF);
  // Fills bytes 2 to 47 and leaves the version in front.
  if (RAND_bytes(pms + 2, static_cast<int>(rsa_pms_len - 2)) <= 0) {
    clear_free(pms, rsa_pms_len);
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE);
    return false;
  }
  // Until keep_pms runs, the premaster hangs on this local pointer alone. drop_secrets cannot
  // reach it, so each failure path here has to wipe it.
  if (!encrypt_rsa_pms(s, pkt, pkey, pms)) {
    clear_free(pms, rsa_pms_len);
    return false;
  }
  keep_pms(s, pms, rsa_pms_len);
  return true;
}

// Makes a fresh key on the parameters of the server's key and sends its public value. There is no
// keep_pms call, yet the post-work insists on tmp.pms, so ssl_derive has to leave the shared
// secret there.
bool construct_dhe(SSL* s, WPACKET* pkt) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CKE_DHE;
  EVP_PKEY* skey = s->s3->peer_tmp;
  if (skey == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  EVP_PKEY* ckey = ssl_keygen_from_params(skey);
  DH* dh = ckey == nullptr ? nullptr : EVP_PKEY_get0_DH(ckey);
  bool ok = false;
  if (dh == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
  } else if (ssl_derive(s, ckey, skey, 0)) {
    const BIGNUM* pub = DH_get0_pub_key(dh);
    unsigned char* out = nullptr;
    // Reserves the minimal length of the value behind a two-byte prefix. BN_bn2bin then writes
    // that same number of bytes, so the two sizes must stay in step.
    if (pub == nullptr || !WPACKET_sub_allocate_bytes_u16(pkt, bn_bytes(pub), &out)) {
      fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    } else {
      BN_bn2bin(pub, out);
      ok = true;
    }
  }
  EVP_PKEY_free(ckey);
  return ok;
}

// Follows the course of construct_dhe, but the public value is an encoded point behind a one-byte
// length.
bool construct_ecdhe(SSL* s, WPACKET* pkt) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CKE_ECDHE;
  EVP_PKEY* skey = s->s3->peer_tmp;
  if (skey == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  EVP_PKEY* ckey = ssl_keygen_from_params(skey);
  if (ckey == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE);
    return false;
  }
  bool ok = false;
  unsigned char* point = nullptr;
  if (ssl_derive(s, ckey, skey, 0)) {
    // The encoding is allocated for this function, which must free it. point starts as null so
    // that the shared release below also serves the path where ssl_derive failed.
    const std::size_t pointlen = EVP_PKEY_get1_tls_encodedpoint(ckey, &point);
    if (pointlen == 0) {
      fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_EC_LIB);
    } else if (!WPACKET_sub_memcpy_u8(pkt, point, pointlen)) {
      fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    } else {
      ok = true;
    }
  }
  CRYPTO_free(point, source_path, __LINE__);
  EVP_PKEY_free(ckey);
  return ok;
}

// The key agreement input of the GOST key transport: a digest of both
// randoms, of which the first 8 bytes are the transport's IV.
bool gost_ukm(SSL* s, unsigned char* ukm, unsigned int* ukmlen) {
  // The suite's authentication decides the digest, not its key exchange.
  const int nid = (s->s3->tmp.new_cipher->auth_mask & SSL_aGOST12) != 0 ? nid_gost12_256_digest
                                                                        : nid_gost94_digest;
  const EVP_MD* md = EVP_get_digestbynid(nid);
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  // The chain stops at the first failure, so a digest that was not found never reaches
  // EVP_DigestInit_ex. The client's random goes in before the server's; swapping them would give a
  // different IV from the one the server computes.
  const bool ok = md != nullptr && ctx != nullptr && EVP_DigestInit_ex(ctx, md, nullptr) > 0 &&
                  EVP_DigestUpdate(ctx, s->s3->client_random, SSL3_RANDOM_SIZE) > 0 &&
                  EVP_DigestUpdate(ctx, s->s3->server_random, SSL3_RANDOM_SIZE) > 0 &&
                  EVP_DigestFinal_ex(ctx, ukm, ukmlen) > 0;
  EVP_MD_CTX_free(ctx);
  return ok;
}

// Fills pms with random bytes and writes them encrypted. The caller supplies room for 32 bytes and
// wipes them if this fails.
bool gost_write_blob(SSL* s, WPACKET* pkt, EVP_PKEY_CTX* pctx, unsigned char* pms) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CKE_GOST;
  unsigned char ukm[EVP_MAX_MD_SIZE];
  unsigned int ukmlen = 0;
  if (EVP_PKEY_encrypt_init(pctx) <= 0 || RAND_bytes(pms, static_cast<int>(gost_pms_len)) <= 0 ||
      !gost_ukm(s, ukm, &ukmlen)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  // Must come after EVP_PKEY_encrypt_init and before the encryption that uses the IV. Only 8 bytes
  // of the digest are passed on.
  if (EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_ENCRYPT, EVP_PKEY_CTRL_SET_IV,
                        static_cast<int>(gost_ukm_len), ukm) < 0) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_LIBRARY_BUG);
    return false;
  }
  unsigned char blob[gost_max_blob_len];
  // Goes in as the room available and comes back as the number of bytes produced.
  std::size_t bloblen = sizeof(blob);
  if (EVP_PKEY_encrypt(pctx, blob, &bloblen, pms, gost_pms_len) <= 0) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, SSL_R_LIBRARY_BUG);
    return false;
  }
  // A DER SEQUENCE around the engine's blob.
  if (!WPACKET_put_bytes_u8(pkt, der_sequence) ||
      (bloblen >= 0x80 && !WPACKET_put_bytes_u8(pkt, der_long_length_1)) ||
      !WPACKET_sub_memcpy_u8(pkt, blob, bloblen)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  return true;
}

bool construct_gost(SSL* s, WPACKET* pkt) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CKE_GOST;
  X509* peer = s->session->peer;
  if (peer == nullptr) {
    fatal(s, SSL_AD_HANDSHAKE_FAILURE, func, SSL_R_NO_GOST_CERTIFICATE_SENT_BY_PEER);
    return false;
  }
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new(X509_get0_pubkey(peer), nullptr);
  if (pctx == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE);
    return false;
  }
  auto* pms = static_cast<unsigned char*>(CRYPTO_malloc(gost_pms_len, source_path, __LINE__));
  if (pms == nullptr) {
    EVP_PKEY_CTX_free(pctx);
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE);
    return false;
  }
  const bool ok = gost_write_blob(s, pkt, pctx, pms);
  // The context is finished with on success and failure alike, so it is released before the result
  // is looked at.
  EVP_PKEY_CTX_free(pctx);
  if (!ok) {
    clear_free(pms, gost_pms_len);
    return false;
  }
  keep_pms(s, pms, gost_pms_len);
  return true;
}

// Writes srp_ctx.A, which must be set by now, and copies the login name into the session.
bool construct_srp(SSL* s, WPACKET* pkt) {
  constexpr int func = SSL_F_TLS_CONSTRUCT_CKE_SRP;
  const BIGNUM* a_pub = s->srp_ctx.A;
  unsigned char* out = nullptr;
  if (a_pub == nullptr || !WPACKET_sub_allocate_bytes_u16(pkt, bn_bytes(a_pub), &out)) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR);
    return false;
  }
  BN_bn2bin(a_pub, out);
  char* username = s->srp_ctx.login == nullptr
                       ? nullptr
                       : CRYPTO_strdup(s->srp_ctx.login, source_path, __LINE__);
  // A missing login and a failed copy both end here, before the session's earlier name is freed.
  if (username == nullptr) {
    fatal(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_MALLOC_FAILURE);
    return false;
  }
  CRYPTO_free(s->session->srp_username, source_path, __LINE__);
  s->session->srp_username = username;
  return true;
}

// The identity leads the message for mixed kinds too: an SSL_kDHEPSK suite writes it and then goes
// on to construct_dhe. Plain SSL_kPSK has nothing to add, and a mask that matches no kind is an
// internal error.
bool construct_by_kind(SSL* s, WPACKET* pkt, std::uint32_t alg_k) {
  if ((alg_k & SSL_PSK) != 0 && !construct_psk_preamble(s, pkt)) return false;
  if ((alg_k & (SSL_kRSA | SSL_kRSAPSK)) != 0) return construct_rsa(s, pkt);
  if ((alg_k & (SSL_kDHE | SSL_kDHEPSK)) != 0) return construct_dhe(s, pkt);
  if ((alg_k & (SSL_kECDHE | SSL_kECDHEPSK)) != 0) return construct_ecdhe(s, pkt);
  if ((alg_k & SSL_kGOST) != 0) return construct_gost(s, pkt);
  if ((alg_k & SSL_kSRP) != 0) return construct_srp(s, pkt);
  if ((alg_k & SSL_kPSK) != 0) return true;
  fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CONSTRUCT_CLIENT_KEY_EXCHANGE, ERR_R_INTERNAL_ERROR);
  return false;
}

// Pointers and lengths are reset together, so that a later exchange, which frees whatever it finds
// in these fields, does not free the same memory twice.
void drop_secrets(SSL* s) {
  clear_free(s->s3->tmp.pms, s->s3->tmp.pmslen);
  s->s3->tmp.pms = nullptr;
  s->s3->tmp.pmslen = 0;
  clear_free(s->s3->tmp.psk, s->s3->tmp.psklen);
  s->s3->tmp.psk = nullptr;
  s->s3->tmp.psklen = 0;
}

}  // namespace

// Needs new_cipher to be chosen already. On success the secrets stay in place for the post-work
// call.
extern "C" int tls_construct_client_key_exchange(SSL* s, WPACKET* pkt) {
  if (!construct_by_kind(s, pkt, s->s3->tmp.new_cipher->kx_mask)) {
    drop_secrets(s);
    return 0;
  }
  return 1;
}

extern "C" int tls_client_key_exchange_post_work(SSL* s) {
  const std::uint32_t alg_k = s->s3->tmp.new_cipher->kx_mask;
  // Leaves before the null check, because construct_srp stores no premaster.
  if ((alg_k & SSL_kSRP) != 0) return srp_generate_client_master_secret(s) ? 1 : 0;

  unsigned char* pms = s->s3->tmp.pms;
  const std::size_t pmslen = s->s3->tmp.pmslen;
  // From here on only plain PSK may lack a premaster, as its builder stores nothing but the PSK.
  if (pms == nullptr && (alg_k & SSL_kPSK) == 0) {
    fatal(s, SSL_AD_INTERNAL_ERROR, SSL_F_TLS_CLIENT_KEY_EXCHANGE_POST_WORK, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  // The master secret takes over the premaster (and the PSK) in every case.
  s->s3->tmp.pms = nullptr;
  // Both fields are cleared before the hand-over; otherwise a later keep_pms would free memory the
  // connection no longer owns.
  s->s3->tmp.pmslen = 0;
  return ssl_make_master_secret(s, pms, pmslen, 1) ? 1 : 0;
}
