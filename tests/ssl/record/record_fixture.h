// Record protection tests work on a bare connection record (no context:
// protection reads none of it) whose cipher and MAC contexts the test
// installs from known keys, and on records laid out as the record reader
// and writer lay them out.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "ssl/record/record_prot.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "support/opener_fixture.h"
#include "support/vector_files.h"

namespace record_test {

using qz_test::bytes;
using qz_test::unhex;

struct protection {
  const EVP_CIPHER* cipher;
  bytes key;
  bytes iv;  // the full nonce or IV the context starts from
  const EVP_MD* mac = nullptr;
  bytes mac_key;
};

class RecordTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    conn_.s3 = &s3_;
    conn_.session = SSL_SESSION_new();
    ASSERT_NE(conn_.session, nullptr);
    // The write buffers' size asks the holder's security policy about
    // compression.
    conn_.cert = ssl_cert_new();
    ASSERT_NE(conn_.cert, nullptr);
    use_tls(0x303);
  }
  void TearDown() override {
    clear_keys();
    ssl_cert_free(conn_.cert);
    SSL_SESSION_free(conn_.session);
    OpenerTest::TearDown();
  }

  // A TLS 1.0, 1.1, 1.2 or 1.3 connection.
  void use_tls(int version) {
    conn_.method = version == 0x304   ? tlsv1_3_method()
                   : version == 0x303 ? tlsv1_2_method()
                   : version == 0x302 ? tlsv1_1_method()
                                      : SSLv3_method();  // TLS 1.0 records
    conn_.version = version;
  }

  void clear_keys() {
    EVP_CIPHER_CTX_free(conn_.enc_read_ctx);
    EVP_CIPHER_CTX_free(conn_.enc_write_ctx);
    EVP_MD_CTX_free(conn_.read_hash);
    EVP_MD_CTX_free(conn_.write_hash);
    conn_.enc_read_ctx = conn_.enc_write_ctx = nullptr;
    conn_.read_hash = conn_.write_hash = nullptr;
  }

  // Keys for one direction, set up as the key change does it.
  void install(bool sending, const protection& p) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ASSERT_NE(ctx, nullptr);
    (sending ? s()->enc_write_ctx : s()->enc_read_ctx) = ctx;
    const int enc = sending ? 1 : 0;
    const unsigned long mode = EVP_CIPHER_mode(p.cipher);
    if (mode == EVP_CIPH_GCM_MODE) {
      ASSERT_EQ(EVP_CipherInit_ex(ctx, p.cipher, nullptr, p.key.data(), nullptr, enc), 1);
      ASSERT_GT(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IV_FIXED, -1,
                                    const_cast<unsigned char*>(p.iv.data())),
                0);
    } else if (mode == EVP_CIPH_CCM_MODE) {
      ASSERT_EQ(EVP_CipherInit_ex(ctx, p.cipher, nullptr, nullptr, nullptr, enc), 1);
      ASSERT_GT(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr), 0);
      ASSERT_GT(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, ccm_tag, nullptr), 0);
      ASSERT_GT(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IV_FIXED, 4,
                                    const_cast<unsigned char*>(p.iv.data())),
                0);
      ASSERT_EQ(EVP_CipherInit_ex(ctx, nullptr, nullptr, p.key.data(), nullptr, enc), 1);
    } else {
      ASSERT_EQ(EVP_CipherInit_ex(ctx, p.cipher, nullptr, p.key.data(), p.iv.data(), enc), 1);
    }
    if (p.mac == nullptr) return;
    EVP_MD_CTX* mac = EVP_MD_CTX_new();
    ASSERT_NE(mac, nullptr);
    (sending ? s()->write_hash : s()->read_hash) = mac;
    EVP_PKEY* key = EVP_PKEY_new_mac_key(EVP_PKEY_HMAC, nullptr, p.mac_key.data(),
                                         static_cast<int>(p.mac_key.size()));
    ASSERT_NE(key, nullptr);
    ASSERT_EQ(EVP_DigestSignInit(mac, nullptr, p.mac, nullptr, key), 1);
    EVP_PKEY_free(key);
    if (!sending) {
      std::memcpy(s3()->read_mac_secret, p.mac_key.data(), p.mac_key.size());
      s3()->read_mac_secret_size = p.mac_key.size();
    }
  }

  // A record to seal: `reserve` bytes of explicit IV or nonce space, then
  // the plaintext, in a buffer with room for padding and tag.
  SSL3_RECORD outgoing(int type, const bytes& plain, std::size_t reserve) {
    buf_.assign(reserve + plain.size() + 512, 0);
    if (!plain.empty()) std::memcpy(buf_.data() + reserve, plain.data(), plain.size());
    SSL3_RECORD rec{};
    rec.type = type;
    rec.data = rec.input = buf_.data();
    rec.length = reserve + plain.size();
    return rec;
  }
  // A received record's payload, as the reader hands it over.
  SSL3_RECORD incoming(int type, const bytes& wire) {
    buf_ = wire;
    buf_.resize(wire.size() + 16);
    SSL3_RECORD rec{};
    rec.type = type;
    rec.data = rec.input = buf_.data();
    rec.length = rec.orig_len = wire.size();
    return rec;
  }
  static bytes contents(const SSL3_RECORD& rec) { return bytes(rec.data, rec.data + rec.length); }

  // What the reader does with a MAC-then-encrypt record after decryption:
  // take the MAC out in constant time and compare it with the computed one.
  bool mac_matches(SSL3_RECORD& rec) {
    const std::size_t md_size = static_cast<std::size_t>(EVP_MD_CTX_size(s()->read_hash));
    unsigned char received[SSL3_CBC_MAX_MD_SIZE];
    unsigned char computed[SSL3_CBC_MAX_MD_SIZE];
    if (rec.orig_len < md_size || !ssl3_cbc_copy_mac(received, &rec, md_size)) return false;
    rec.length -= md_size;
    if (!tls1_mac(s(), &rec, computed, 0)) return false;
    return CRYPTO_memcmp(received, computed, md_size) == 0;
  }

  SSL* s() { return &conn_; }
  SSL3_STATE* s3() { return &s3_; }

  int ccm_tag = 16;
  bytes buf_;
  SSL conn_{};
  SSL3_STATE s3_{};
};

}  // namespace record_test
