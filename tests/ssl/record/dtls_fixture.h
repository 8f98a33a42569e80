// DTLS record-layer tests: a DTLS 1.2 connection after its handshake whose
// read BIO hands out the datagrams a test queued, one per read, and whose
// write BIO keeps each datagram written; helpers that build datagram
// records and install keys for both directions.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "ssl/record/record_dtls.h"
#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/statem/statem_local.h"
#include "tests/ssl/connection_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace dtls_test {

using bytes = std::vector<unsigned char>;

// One DTLS record: the 13-byte header and its fragment.
inline bytes record(int type, int epoch, std::uint64_t seq, const bytes& fragment,
                    int version = 0xFEFD) {
  bytes r = {static_cast<unsigned char>(type), static_cast<unsigned char>(version >> 8),
             static_cast<unsigned char>(version), static_cast<unsigned char>(epoch >> 8),
             static_cast<unsigned char>(epoch)};
  for (int i = 5; i >= 0; --i) r.push_back(static_cast<unsigned char>(seq >> (8 * i)));
  r.push_back(static_cast<unsigned char>(fragment.size() >> 8));
  r.push_back(static_cast<unsigned char>(fragment.size()));
  r.insert(r.end(), fragment.begin(), fragment.end());
  return r;
}

// Datagrams in both directions: reads take the oldest queued one whole
// (an empty queue asks for a retry), writes keep each one.
struct datagram_link {
  std::deque<bytes> in;
  std::vector<bytes> out;

  static datagram_link* of(BIO* b) { return static_cast<datagram_link*>(BIO_get_data(b)); }
  static int read(BIO* b, char* buf, int len) {
    datagram_link* link = of(b);
    BIO_clear_retry_flags(b);
    if (link->in.empty()) {
      BIO_set_retry_read(b);
      return -1;
    }
    bytes d = link->in.front();
    link->in.pop_front();
    const int n = static_cast<int>(d.size()) < len ? static_cast<int>(d.size()) : len;
    std::memcpy(buf, d.data(), static_cast<std::size_t>(n));
    return n;
  }
  static int write(BIO* b, const char* buf, int len) {
    of(b)->out.emplace_back(buf, buf + len);
    return len;
  }
  // Flushes succeed; the datagram controls (MTU queries) know nothing.
  static long ctrl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }
};

class DtlsRecordTest : public ssl_test::ConnectionTest {
 protected:
  DtlsRecordTest() : ConnectionTest(DTLS_method) {}

  void SetUp() override {
    ConnectionTest::SetUp();
    method_ = BIO_meth_new(BIO_TYPE_SOURCE_SINK | 0x7f, "datagram link");
    ASSERT_NE(method_, nullptr);
    BIO_meth_set_read(method_, datagram_link::read);
    BIO_meth_set_write(method_, datagram_link::write);
    BIO_meth_set_ctrl(method_, datagram_link::ctrl);
    BIO* b = BIO_new(method_);
    ASSERT_NE(b, nullptr);
    BIO_set_data(b, &link_);
    BIO_set_init(b, 1);
    SSL_set_bio(s(), b, b);
    // A DTLS 1.2 connection whose handshake is done.
    s()->version = 0xFEFD;
    s()->first_packet = 0;
    s()->statem.in_init = 0;
    s()->statem.hand_state = HS_OK;
    ERR_clear_error();
  }
  void TearDown() override {
    // The BIO goes with the connection, its method with the opener.
    s_.reset();
    BIO_meth_free(method_);
    ConnectionTest::TearDown();
  }

  SSL* s() { return s_.get(); }
  DTLS_RECORD_LAYER* d() { return s()->rlayer.d; }

  void feed(const bytes& datagram) { link_.in.push_back(datagram); }

  // A read of `type`: the result, with the bytes in *out.
  int read(int type, bytes* out, std::size_t len = 20000, int* recvd = nullptr) {
    out->assign(len, 0);
    std::size_t n = 0;
    const int ret = dtls1_read_bytes(s(), type, recvd, out->data(), len, 0, &n);
    out->resize(ret == 1 ? n : 0);
    return ret;
  }

  // The first record the reader hands over: its type and bytes, or
  // type -1 when nothing usable came.
  std::pair<int, bytes> next_record() {
    if (dtls1_get_record(s()) != 1) return {-1, {}};
    SSL3_RECORD* rr = &s()->rlayer.rrec[0];
    bytes data(rr->data + rr->off, rr->data + rr->off + rr->length);
    rr->length = 0;
    rr->read = 1;
    return {rr->type, data};
  }

  // Installs one key set in both directions, as the key change does for a
  // suite (AEAD when mac is null).
  void install_keys(const EVP_CIPHER* cipher, const bytes& key, const bytes& iv,
                    const EVP_MD* mac = nullptr, const bytes& mac_key = {}) {
    for (const bool sending : {true, false}) {
      EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
      ASSERT_NE(ctx, nullptr);
      (sending ? s()->enc_write_ctx : s()->enc_read_ctx) = ctx;
      if (EVP_CIPHER_mode(cipher) == EVP_CIPH_GCM_MODE) {
        ASSERT_EQ(EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), nullptr, sending), 1);
        ASSERT_GT(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IV_FIXED, -1,
                                      const_cast<unsigned char*>(iv.data())),
                  0);
      } else {
        ASSERT_EQ(EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv.data(), sending), 1);
      }
      if (mac == nullptr) continue;
      EVP_MD_CTX* hash = EVP_MD_CTX_new();
      ASSERT_NE(hash, nullptr);
      (sending ? s()->write_hash : s()->read_hash) = hash;
      EVP_PKEY* pkey = EVP_PKEY_new_mac_key(EVP_PKEY_HMAC, nullptr, mac_key.data(),
                                            static_cast<int>(mac_key.size()));
      ASSERT_NE(pkey, nullptr);
      ASSERT_EQ(EVP_DigestSignInit(hash, nullptr, mac, nullptr, pkey), 1);
      EVP_PKEY_free(pkey);
      if (!sending) {
        std::memcpy(s()->s3->read_mac_secret, mac_key.data(), mac_key.size());
        s()->s3->read_mac_secret_size = mac_key.size();
      }
    }
  }

  // The description of the alert the connection sent, or -1.
  int sent_alert() const {
    for (const bytes& d : link_.out) {
      if (d.size() >= 15 && d[0] == 21) return d.back();
    }
    return -1;
  }
  static int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

  datagram_link link_;
  BIO_METHOD* method_ = nullptr;
};

}  // namespace dtls_test
