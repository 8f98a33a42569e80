// The MAC of a TLS 1.0-1.2 or DTLS record: over the 13-byte header and the data,
// in constant time for received MAC-then-encrypt CBC records.
#include "ssl/record/record_prot.h"
#include "ssl/record/record_seq.h"
#include "ssl/record/ssl3_record_enc_local.h"

namespace {

// A private copy of the MAC context for one record, unless the context
// is used directly.
class record_mac_ctx {
 public:
  record_mac_ctx(EVP_MD_CTX* hash, bool stream_mac) : ctx_(hash) {
    // A stream MAC carries its state from one record to the next, so it has to run on the
    // connection's own context. copy_ then stays null and the destructor leaves that context
    // alone.
    if (stream_mac) return;
    copy_ = EVP_MD_CTX_new();
    // If copying fails, get() returns null but copy_ still owns the new context, so it is freed
    // all the same.
    ctx_ = copy_ != nullptr && EVP_MD_CTX_copy(copy_, hash) ? copy_ : nullptr;
  }
  ~record_mac_ctx() { EVP_MD_CTX_free(copy_); }
  record_mac_ctx(const record_mac_ctx&) = delete;
  record_mac_ctx& operator=(const record_mac_ctx&) = delete;
  EVP_MD_CTX* get() const { return ctx_; }

 private:
  EVP_MD_CTX* ctx_;
  EVP_MD_CTX* copy_ = nullptr;
};

bool constant_time_mac(const SSL* s, const EVP_MD_CTX* mac_ctx) {
  return !(s->s3->flags & TLS1_FLAGS_ENCRYPT_THEN_MAC_READ) && s->enc_read_ctx != nullptr &&
         EVP_CIPHER_CTX_cipher(s->enc_read_ctx) != nullptr &&
         EVP_CIPHER_CTX_mode(s->enc_read_ctx) == EVP_CIPH_CBC_MODE &&
         ssl3_cbc_record_digest_supported(mac_ctx);
}

}  // namespace

// When reading, rec->length must already exclude the MAC, because that length goes into the header
// being authenticated.
int tls1_mac(SSL* s, SSL3_RECORD* rec, unsigned char* md, int sending) {
  unsigned char* seq = sending ? s->rlayer.write_sequence : s->rlayer.read_sequence;
  EVP_MD_CTX* hash = sending ? s->write_hash : s->read_hash;
  const bool stream_mac = (s->mac_flags & (sending ? 0x2 : 0x1)) != 0;
  if (hash == nullptr || EVP_MD_CTX_md(hash) == nullptr) return 0;
  const int size = EVP_MD_CTX_size(hash);
  if (size < 0) return 0;
  record_mac_ctx guard(hash, stream_mac);
  EVP_MD_CTX* mac_ctx = guard.get();
  if (mac_ctx == nullptr) return 0;
  unsigned char header[TLS_MAC_HEADER_LEN];
  unsigned char seq_input[8];
  record_sequence_input(s, sending, seq_input);
  tls_mac_header(header, seq_input, rec->type, s->version, rec->length);
  std::size_t md_size = static_cast<std::size_t>(size);
  if (!sending && constant_time_mac(s, mac_ctx)) {
    // The MAC size is added back to give the length of data plus MAC. orig_len does not reflect
    // the padding found, so the work can be bounded by a public length.
    if (ssl3_cbc_digest_record(mac_ctx, md, &md_size, header, rec->input, rec->length + md_size,
                               rec->orig_len, s->s3->read_mac_secret,
                               s->s3->read_mac_secret_size) <= 0) {
      return 0;
    }
  } else if (EVP_DigestSignUpdate(mac_ctx, header, sizeof(header)) <= 0 ||
             EVP_DigestSignUpdate(mac_ctx, rec->input, rec->length) <= 0 ||
             EVP_DigestSignFinal(mac_ctx, md, &md_size) <= 0) {
    return 0;
  }
  // Reached only on success, so a failed computation leaves the number unchanged.
  if (!SSL_IS_DTLS(s)) record_sequence_increment(seq);
  return 1;
}
