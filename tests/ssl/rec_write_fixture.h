// Record-writer tests: a connection whose write BIO is a memory BIO (or a
// BIO pair that takes a set number of bytes), whose encryption record's
// cipher and MAC slots are test functions, and whose write cipher context
// runs a test cipher that only names a mode and the pipeline flag.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "ssl/record/rec_write.h"
#include "ssl/record/record_local.h"
#include "ssl/ssl_fatal.h"
#include "tests/ssl/s3_fixture.h"

namespace ssl_test {

// One record as it went out.
struct wire_record {
  int type;
  int version;
  std::vector<unsigned char> body;
};

// What the test cipher slot saw and did.
struct cipher_calls {
  std::vector<std::vector<std::size_t>> lengths;   // per call, per record
  std::vector<std::vector<unsigned char>> inputs;  // the last call's records
  std::vector<std::uintptr_t> addresses;           // the last call's record starts
  std::size_t growth = 0;                          // bytes it appends (padding or tag), 0xEE each
  int result = 1;
};
inline cipher_calls cipher;
inline int mac_calls = 0;
inline std::vector<std::size_t> mac_lengths;

inline int test_enc(SSL*, SSL3_RECORD* recs, std::size_t n_recs, int sending) {
  EXPECT_EQ(sending, 1);
  std::vector<std::size_t> lens;
  cipher.inputs.clear();
  cipher.addresses.clear();
  for (std::size_t j = 0; j < n_recs; ++j) {
    lens.push_back(recs[j].length);
    cipher.inputs.emplace_back(recs[j].input, recs[j].input + recs[j].length);
    cipher.addresses.push_back(reinterpret_cast<std::uintptr_t>(recs[j].data));
    std::memset(recs[j].data + recs[j].length, 0xEE, cipher.growth);
    recs[j].length += cipher.growth;
  }
  cipher.lengths.push_back(lens);
  return cipher.result;
}

// A MAC of 32 bytes of 0x4D over whatever the record holds.
inline int test_mac(SSL*, SSL3_RECORD* rec, unsigned char* md, int sending) {
  EXPECT_EQ(sending, 1);
  ++mac_calls;
  mac_lengths.push_back(rec->length);
  std::memset(md, 0x4D, 32);
  return 1;
}

inline int test_cipher_init(EVP_CIPHER_CTX*, const unsigned char*, const unsigned char*, int) {
  return 1;
}
inline int test_cipher_do(EVP_CIPHER_CTX*, unsigned char*, const unsigned char*, std::size_t) {
  return 1;
}

class RecordWriteTest : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    cipher = cipher_calls{};
    mac_calls = 0;
    mac_lengths.clear();
    use_method(0x303, tlsv1_2_method());
    enc_.enc = test_enc;
    enc_.mac = test_mac;
    s()->statem.in_init = 0;
    out_ = BIO_new(BIO_s_mem());
    SSL_set0_wbio(s(), out_);
  }
  void TearDown() override {
    ssl3_release_write_buffer(s());
    EVP_CIPHER_CTX_free(s()->enc_write_ctx);
    s()->enc_write_ctx = nullptr;
    EVP_MD_CTX_free(s()->write_hash);
    s()->write_hash = nullptr;
    EVP_CIPHER_meth_free(test_cipher_);
    StateTest::TearDown();
  }

  // A write cipher context of the given mode and IV length.
  void use_write_cipher(unsigned long mode, int ivlen, bool pipeline) {
    test_cipher_ = EVP_CIPHER_meth_new(1, 1, 16);
    ASSERT_NE(test_cipher_, nullptr);
    ASSERT_TRUE(EVP_CIPHER_meth_set_iv_length(test_cipher_, ivlen));
    // AEAD modes set their IV themselves.
    const unsigned long custom_iv = mode == EVP_CIPH_CBC_MODE ? 0 : EVP_CIPH_CUSTOM_IV;
    ASSERT_TRUE(
        EVP_CIPHER_meth_set_flags(test_cipher_, mode | custom_iv | (pipeline ? 0x800000UL : 0)));
    ASSERT_TRUE(EVP_CIPHER_meth_set_init(test_cipher_, test_cipher_init));
    ASSERT_TRUE(EVP_CIPHER_meth_set_do_cipher(test_cipher_, test_cipher_do));
    s()->enc_write_ctx = EVP_CIPHER_CTX_new();
    const unsigned char key[16] = {};
    const unsigned char iv[16] = {};
    ASSERT_TRUE(EVP_CipherInit_ex(s()->enc_write_ctx, test_cipher_, nullptr, key, iv, 1));
  }

  // A session and a write digest, so that records carry a MAC.
  void use_write_mac() {
    s()->session = SSL_SESSION_new();
    s()->write_hash = EVP_MD_CTX_new();
    ASSERT_TRUE(EVP_DigestInit_ex(s()->write_hash, EVP_sha256(), nullptr));
  }

  std::vector<unsigned char> written_bytes() {
    std::vector<unsigned char> bytes(BIO_ctrl_pending(out_));
    if (!bytes.empty()) BIO_read(out_, bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
  }

  std::vector<wire_record> written_records() {
    const std::vector<unsigned char> bytes = written_bytes();
    std::vector<wire_record> recs;
    for (std::size_t at = 0; at + 5 <= bytes.size();) {
      const std::size_t len = static_cast<std::size_t>(bytes[at + 3] << 8 | bytes[at + 4]);
      EXPECT_LE(at + 5 + len, bytes.size());
      if (at + 5 + len > bytes.size()) break;
      recs.push_back({bytes[at],
                      bytes[at + 1] << 8 | bytes[at + 2],
                      {bytes.begin() + at + 5, bytes.begin() + at + 5 + len}});
      at += 5 + len;
    }
    return recs;
  }

  static std::vector<unsigned char> pattern(std::size_t n) {
    std::vector<unsigned char> data(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<unsigned char>(i * 7 + i / 251);
    return data;
  }

  BIO* out_ = nullptr;
  EVP_CIPHER* test_cipher_ = nullptr;
};

}  // namespace ssl_test
