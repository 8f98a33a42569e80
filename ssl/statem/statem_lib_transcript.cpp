// The handshake transcript as the framing feeds it, the synthetic
// message_hash message that replaces it after a TLS 1.3 HelloRetryRequest,
// and the copy kept for TLS 1.3 post-handshake client authentication.
#include "crypto/err/err_raise.h"
#include "ssl/s3_local.h"
#include "ssl/statem/statem_local.h"
#include "ssl/t1_enc_local.h"

namespace {

// Feeds, restarts, saves and restores the running handshake hash. The message reader and the
// synthetic restart both go through statem_add_to_transcript. The post-handshake copy in pha_dgst
// is taken once and copied back on restore, so repeated authentications start from the same state.
constexpr const char* source_path = "ssl/statem/statem_lib_transcript";

constexpr unsigned char mt_message_hash = 254;
constexpr std::size_t header_len = 4;

void internal_error(SSL* s, int func, int line) {
  statem_fatal_error(s, SSL_AD_INTERNAL_ERROR, func, ERR_R_INTERNAL_ERROR, source_path, line);
}

// Starts a fresh transcript with the message_hash message of hashval.
int restart_with_hash(SSL* s, const unsigned char* hashval, std::size_t hashlen) {
  if (!ssl3_init_finished_mac(s)) return 0;
  // Only the last length byte is filled, so hashlen must stay below 256. A SHA-256 hash gives FE
  // 00 00 20, followed by the 32 bytes of hash.
  const unsigned char header[header_len] = {mt_message_hash, 0, 0,
                                            static_cast<unsigned char>(hashlen)};
  return statem_add_to_transcript(s, header, sizeof header) &&
         statem_add_to_transcript(s, hashval, hashlen);
}

}  // namespace

int statem_add_to_transcript(SSL* s, const unsigned char* buf, std::size_t len) {
  return ssl3_finish_mac(s, buf, len);
}

// With a null hashval the transcript so far is hashed and hashlen is replaced; otherwise the
// caller's hash stands in for the first ClientHello.
extern "C" int create_synthetic_message_hash(SSL* s, const unsigned char* hashval,
                                             std::size_t hashlen, const unsigned char* hrr,
                                             std::size_t hrrlen) {
  unsigned char own_hash[EVP_MAX_MD_SIZE];
  int ok = 0;
  if (hashval == nullptr) {
    if (!ssl3_digest_cached_records(s, 0) ||
        !ssl_handshake_hash(s, own_hash, sizeof own_hash, &hashlen)) {
      return 0;
    }
    hashval = own_hash;
  }
  ok = restart_with_hash(s, hashval, hashlen);
  TOLVANE_cleanse(own_hash, sizeof own_hash);
  if (!ok) return 0;
  // A server answering a cookie rebuilds its HelloRetryRequest, then the
  // second ClientHello follows.
  if (hrr != nullptr) {
    // The second ClientHello entered the transcript when it was read, but the restart dropped it,
    // so it is fed again from init_buf. message_size leaves out the header: a 512-byte body adds
    // 516 bytes.
    const auto* msg = reinterpret_cast<const unsigned char*>(s->init_buf->data);
    return statem_add_to_transcript(s, hrr, hrrlen) &&
           statem_add_to_transcript(s, msg, s->s3->tmp.message_size + header_len);
  }
  return 1;
}

extern "C" int tls13_save_handshake_digest_for_pha(SSL* s) {
  if (s->pha_dgst != nullptr) return 1;
  if (!ssl3_digest_cached_records(s, 1)) return 0;
  s->pha_dgst = EVP_MD_CTX_new();
  if (s->pha_dgst == nullptr) {
    internal_error(s, SSL_F_TLS13_SAVE_HANDSHAKE_DIGEST_FOR_PHA, __LINE__);
    return 0;
  }
  if (!EVP_MD_CTX_copy_ex(s->pha_dgst, s->s3->handshake_dgst)) {
    EVP_MD_CTX_free(s->pha_dgst);
    // Cleared so that a later call does not take the freed context for a saved digest.
    s->pha_dgst = nullptr;
    internal_error(s, SSL_F_TLS13_SAVE_HANDSHAKE_DIGEST_FOR_PHA, __LINE__);
    return 0;
  }
  return 1;
}

extern "C" int tls13_restore_handshake_digest_for_pha(SSL* s) {
  if (s->pha_dgst == nullptr || !EVP_MD_CTX_copy_ex(s->s3->handshake_dgst, s->pha_dgst)) {
    internal_error(s, SSL_F_TLS13_RESTORE_HANDSHAKE_DIGEST_FOR_PHA, __LINE__);
    return 0;
  }
  return 1;
}
