// Fuzz target of the DTLS record reader and dispatcher over whole
// datagrams. The first byte picks the state: plaintext or AES-128-GCM keys
// (key 16 x 0x4b, salt 01020304, epoch 1), AES-128-CBC with HMAC-SHA1 and
// encrypt-then-MAC, a handshake running (records of the next epoch held
// back) or finished, the peer's ChangeCipherSpec seen in it, and handshake or
// application data asked for. The rest is datagrams, each behind a 2-byte
// length. Every read ends in data no longer than asked for, a retry with
// the datagrams used up, a close, or a failure with an error queued; no
// queue holds more than 100 records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "ssl/record/record_dtls.h"
#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/statem/statem_local.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/ssl.h"

namespace {

using bytes = std::vector<unsigned char>;

struct datagrams {
  std::deque<bytes> in;
  static datagrams* of(BIO* b) { return static_cast<datagrams*>(BIO_get_data(b)); }
  static int read(BIO* b, char* buf, int len) {
    datagrams* d = of(b);
    BIO_clear_retry_flags(b);
    if (d->in.empty()) {
      BIO_set_retry_read(b);
      return -1;
    }
    const bytes dg = d->in.front();
    d->in.pop_front();
    const int n = static_cast<int>(dg.size()) < len ? static_cast<int>(dg.size()) : len;
    if (n > 0) std::memcpy(buf, dg.data(), static_cast<std::size_t>(n));
    return n;
  }
  static int write(BIO*, const char*, int len) { return len; }
  static long ctrl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }
};

const unsigned char key[16] = {0x4b, 0x4b, 0x4b, 0x4b, 0x4b, 0x4b, 0x4b, 0x4b,
                               0x4b, 0x4b, 0x4b, 0x4b, 0x4b, 0x4b, 0x4b, 0x4b};
const unsigned char gcm_iv[12] = {1, 2, 3, 4};
const unsigned char cbc_iv[16] = {0x76};
const unsigned char mac_key[20] = {0x6d};

void install(SSL* s, bool gcm) {
  const EVP_CIPHER* cipher = gcm ? EVP_aes_128_gcm() : EVP_aes_128_cbc();
  s->enc_read_ctx = EVP_CIPHER_CTX_new();
  if (s->enc_read_ctx == nullptr) std::abort();
  if (gcm) {
    if (EVP_CipherInit_ex(s->enc_read_ctx, cipher, nullptr, key, nullptr, 0) != 1 ||
        EVP_CIPHER_CTX_ctrl(s->enc_read_ctx, EVP_CTRL_AEAD_SET_IV_FIXED, -1,
                            const_cast<unsigned char*>(gcm_iv)) <= 0) {
      std::abort();
    }
    return;
  }
  if (EVP_CipherInit_ex(s->enc_read_ctx, cipher, nullptr, key, cbc_iv, 0) != 1) std::abort();
  s->read_hash = EVP_MD_CTX_new();
  EVP_PKEY* pkey = EVP_PKEY_new_mac_key(EVP_PKEY_HMAC, nullptr, mac_key, sizeof(mac_key));
  if (s->read_hash == nullptr || pkey == nullptr ||
      EVP_DigestSignInit(s->read_hash, nullptr, EVP_sha1(), nullptr, pkey) != 1) {
    std::abort();
  }
  EVP_PKEY_free(pkey);
  std::memcpy(s->s3->read_mac_secret, mac_key, sizeof(mac_key));
  s->s3->read_mac_secret_size = sizeof(mac_key);
  s->s3->flags |= 0x100;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static BIO_METHOD* method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_TYPE_SOURCE_SINK | 0x7f, "datagrams");
    if (m == nullptr) std::abort();
    BIO_meth_set_read(m, datagrams::read);
    BIO_meth_set_write(m, datagrams::write);
    BIO_meth_set_ctrl(m, datagrams::ctrl);
    return m;
  }();
  static SSL_CTX* ctx = SSL_CTX_new(DTLS_method());
  if (ctx == nullptr) std::abort();
  if (size < 1 || size > 8 * 17800) return 0;

  datagrams queue;
  for (std::size_t at = 1; at + 2 <= size;) {
    const std::size_t len = std::size_t{data[at]} << 8 | data[at + 1];
    at += 2;
    const std::size_t n = len < size - at ? len : size - at;
    queue.in.emplace_back(data + at, data + at + n);
    at += n;
  }
  SSL* s = SSL_new(ctx);
  BIO* bio = BIO_new(method);
  if (s == nullptr || bio == nullptr) std::abort();
  BIO_set_data(bio, &queue);
  BIO_set_init(bio, 1);
  SSL_set_bio(s, bio, bio);

  const std::uint8_t pick = data[0];
  s->method = dtlsv1_2_method();
  s->version = 0xFEFD;
  s->first_packet = 0;
  const bool handshake = (pick & 0x04) != 0;
  s->statem.in_init = handshake;
  s->statem.in_handshake = handshake;
  s->statem.hand_state = handshake ? HS_BEFORE : HS_OK;
  // The peer's ChangeCipherSpec is seen only inside a handshake: its
  // Finished ends both.
  s->s3->change_cipher_spec = handshake && (pick & 0x08) != 0;
  if (pick & 0x03) {
    s->session = SSL_SESSION_new();
    install(s, (pick & 0x03) == 1);
    s->rlayer.d->r_epoch = 1;
  }
  const int type = (pick & 0x10) != 0 ? SSL3_RT_HANDSHAKE : SSL3_RT_APPLICATION_DATA;
  s->mode = SSL_MODE_AUTO_RETRY;

  static unsigned char out[20000];
  for (int reads = 0; reads < 200; ++reads) {
    const std::size_t len = 1 + (reads * 977) % sizeof(out);
    std::size_t readbytes = 0;
    int recvd = 0;
    const int ret = dtls1_read_bytes(s, type, &recvd, out, len, 0, &readbytes);
    const DTLS_RECORD_LAYER* d = s->rlayer.d;
    if (pqueue_size(d->unprocessed_rcds.q) > DTLS_RECORD_QUEUE_LIMIT ||
        pqueue_size(d->buffered_app_data.q) > DTLS_RECORD_QUEUE_LIMIT) {
      std::abort();
    }
    if (ret == 1) {
      if (readbytes > len) std::abort();
      continue;
    }
    if (ret == 0) break;
    const bool retry = s->rwstate == SSL_READING && queue.in.empty();
    if (!retry && ERR_peek_error() == 0 && s->s3->in_read_app_data != 2) std::abort();
    break;
  }
  // The epoch moves on and what was held back is read.
  if (handshake && !tolv_statem_in_error(s)) {
    dtls1_reset_seq_numbers(s, 0x1);
    while (dtls1_get_record(s) == 1) s->rlayer.rrec[0].length = 0;
  }
  ERR_clear_error();
  SSL_free(s);
  return 0;
}
