// Queued handshake messages and the 12-byte DTLS message header.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/statem/statem_dtls.h"
#include "tolvane/crypto.h"

namespace {

// Allocates and frees the messages that both DTLS queues hold, and converts between header bytes,
// header fields and queue keys. Sent messages are keyed by a doubled priority, received ones by
// their plain sequence number. The write sequence counters in s->d1 advance here as a message's
// header is started.
constexpr const char* source_path = "ssl/statem/statem_dtls_fragment";

// 12-byte header + the body of the largest encrypted record.
constexpr std::size_t max_record_message_len = 17740;

// The bytes 01 02 03 give 0x010203 = 66051.
std::size_t get_u24(const unsigned char* p) {
  return (static_cast<std::size_t>(p[0]) << 16) | (static_cast<std::size_t>(p[1]) << 8) | p[2];
}

}  // namespace

// The zeroed struct lets the failure paths free a half-built fragment: is_ccs is 0 and unset
// pointers are null. A frag_len of 0 leaves the body null.
extern "C" hm_fragment* dtls1_hm_fragment_new(std::size_t frag_len, int reassembly) {
  auto* frag = static_cast<hm_fragment*>(CRYPTO_zalloc(sizeof(hm_fragment), source_path, __LINE__));
  if (frag == nullptr) {
    err_raise(ERR_LIB_SSL, SSL_F_DTLS1_HM_FRAGMENT_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  if (frag_len > 0) {
    frag->fragment = static_cast<unsigned char*>(CRYPTO_malloc(frag_len, source_path, __LINE__));
    if (frag->fragment == nullptr) {
      dtls1_hm_fragment_free(frag);
      err_raise(ERR_LIB_SSL, SSL_F_DTLS1_HM_FRAGMENT_NEW, ERR_R_MALLOC_FAILURE, source_path);
      return nullptr;
    }
  }
  if (reassembly) {
    // One bit per body byte, rounded up: 17 bytes need (17 + 7) / 8 = 3. Zeroed, as nothing has
    // been received yet.
    frag->reassembly =
        static_cast<unsigned char*>(CRYPTO_zalloc((frag_len + 7) / 8, source_path, __LINE__));
    if (frag->reassembly == nullptr) {
      dtls1_hm_fragment_free(frag);
      err_raise(ERR_LIB_SSL, SSL_F_DTLS1_HM_FRAGMENT_NEW, ERR_R_MALLOC_FAILURE, source_path);
      return nullptr;
    }
  }
  return frag;
}

extern "C" void dtls1_hm_fragment_free(hm_fragment* frag) {
  if (frag == nullptr) return;
  // The key change left the contexts in force before a ChangeCipherSpec to
  // its queued copy.
  if (frag->msg_header.is_ccs) {
    // Freed only through the queued copy; dtls1_buffer_message clears is_ccs when queueing fails,
    // so that contexts still in use survive.
    EVP_CIPHER_CTX_free(frag->msg_header.saved_retransmit_state.enc_write_ctx);
    EVP_MD_CTX_free(frag->msg_header.saved_retransmit_state.write_hash);
  }
  CRYPTO_free(frag->fragment, source_path, __LINE__);
  CRYPTO_free(frag->reassembly, source_path, __LINE__);
  CRYPTO_free(frag, source_path, __LINE__);
}

extern "C" void dtls1_get_message_header(const unsigned char* data, hm_header* msg_hdr) {
  // Also clears is_ccs and the saved contexts, which matters because received headers are copied
  // into queued fragments. The caller must supply 12 bytes, and checks the lengths itself.
  std::memset(msg_hdr, 0, sizeof *msg_hdr);
  msg_hdr->type = data[0];
  msg_hdr->msg_len = get_u24(data + 1);
  msg_hdr->seq = static_cast<std::uint16_t>((data[4] << 8) | data[5]);
  msg_hdr->frag_off = get_u24(data + 6);
  msg_hdr->frag_len = get_u24(data + 9);
}

// For sequence number 3 the ChangeCipherSpec gets 5 and the Finished 6, both after message 2 with
// 4.
extern "C" std::uint16_t dtls1_get_queue_priority(std::uint16_t seq, int is_ccs) {
  // A ChangeCipherSpec sorts just before the Finished that shares its
  // sequence number.
  return static_cast<std::uint16_t>(seq * 2 - (is_ccs ? 1 : 0));
}

extern "C" void dtls1_set_message_header(SSL* s, unsigned char mt, std::size_t len,
                                         std::size_t frag_off, std::size_t frag_len) {
  // Offset 0 starts a new message and uses up a number; later fragments keep it. A second call
  // with offset 0 would take another one.
  if (frag_off == 0) {
    s->d1->handshake_write_seq = s->d1->next_handshake_write_seq;
    s->d1->next_handshake_write_seq++;
  }
  hm_header* h = &s->d1->w_msg_hdr;
  h->type = mt;
  h->msg_len = len;
  h->seq = s->d1->handshake_write_seq;
  h->frag_off = frag_off;
  h->frag_len = frag_len;
}

// A max_cert_list of 4096 gives 17740, one of 100000 gives 100000.
std::size_t dtls1_max_handshake_message_len(const SSL* s) {
  return s->max_cert_list > max_record_message_len ? s->max_cert_list : max_record_message_len;
}

void dtls1_queue_key(std::uint16_t priority, unsigned char key[8]) {
  std::memset(key, 0, 8);
  key[6] = static_cast<unsigned char>(priority >> 8);
  key[7] = static_cast<unsigned char>(priority);
}
