#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "crypto/evp/aead_helpers.h"
#include "crypto/evp/aes_evp_helpers.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using aes_evp::ctx_guard;
using aead_evp::aead;
using aead_evp::aead_record;
using aead_evp::check_wycheproof;
using aead_evp::run;
using qz_test::bytes;
using qz_test::unhex;

class AesAead : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS, nullptr), 1);
  }
};

TEST_F(AesAead, WycheproofGcm) {
  aes_evp::for_each_implementation(
      [](std::uint32_t) { check_wycheproof(aead::gcm, "aes_gcm_test.json"); });
}
TEST_F(AesAead, WycheproofCcm) {
  aes_evp::for_each_implementation(
      [](std::uint32_t) { check_wycheproof(aead::ccm, "aes_ccm_test.json"); });
}

// The CAVP GCM files (SP 800-38D): encryption with external IVs and
// decryption with FAIL cases, every key size; tag lengths as given.
TEST_F(AesAead, CavpGcm) {
  for (const char* size : {"128", "192", "256"}) {
    for (const char* kind : {"gcmEncryptExtIV", "gcmDecrypt"}) {
      const std::string name = std::string("cavp/ciphers/AES/GCM/") + kind + size + ".rsp";
      size_t checked = 0;
      for (const auto& r : qz_test::nist_records(name)) {
        // A sample of each file on the emulated target keeps the run short.
        if (sizeof(void*) == 4 && ++checked % 8 != 0) continue;
        const bytes key = unhex(r.at("Key")), iv = unhex(r.at("IV"));
        const bytes aad = unhex(r.at("AAD")), ct = unhex(r.at("CT")), tag = unhex(r.at("Tag"));
        const bool decrypt_case = std::string(kind) == "gcmDecrypt";
        if (!decrypt_case) {
          const auto s = run(aead::gcm, key, iv, aad, unhex(r.at("PT")), tag.size(), true);
          EXPECT_TRUE(s.ok && s.text == ct && s.tag == tag) << name << " " << r.at("Count");
        } else {
          const auto opened = run(aead::gcm, key, iv, aad, ct, tag.size(), false, tag);
          if (r.count("FAIL")) {
            EXPECT_FALSE(opened.ok) << name << " " << r.at("Count");
          } else {
            EXPECT_TRUE(opened.ok && opened.text == unhex(r.at("PT")))
                << name << " " << r.at("Count");
          }
        }
      }
    }
  }
}

// The CAVP CCM decryption-verification files (SP 800-38C): every nonce,
// tag, data and additional-data length of the files, passes and fails.
TEST_F(AesAead, CavpCcmDecryptionVerification) {
  qz_test::tally t;
  for (const char* size : {"128", "192", "256"}) {
    const std::string name = std::string("cavp/ciphers/AES/CCM/DVPT") + size + ".rsp";
    bytes key;
    size_t checked = 0;
    for (const auto& r : qz_test::nist_records(name)) {
      if (r.count("Key") != 0 && r.count("Count") == 0) {
        key = unhex(r.at("Key"));
        continue;
      }
      // A sample of each file on the emulated target keeps the run short.
      if (sizeof(void*) == 4 && ++checked % 8 != 0) continue;
      // The header reads "Alen = a, Plen = p, Nlen = n, Tlen = t".
      const std::string& header = r.at("SECTION");
      auto field = [&](const char* label) {
        return std::stoul(header.substr(header.find(label) + std::strlen(label) + 3));
      };
      const size_t alen = field("Alen"), plen = field("Plen"), tlen = field("Tlen");
      bytes aad = unhex(r.at("Adata"));
      aad.resize(alen);
      const bytes sealed_text = unhex(r.at("CT"));
      const bytes ct(sealed_text.begin(), sealed_text.end() - static_cast<long>(tlen));
      const bytes tag(sealed_text.end() - static_cast<long>(tlen), sealed_text.end());
      const auto opened = run(aead::ccm, key, unhex(r.at("Nonce")), aad, ct, tlen, false, tag);
      if (r.at("Result") == "Pass") {
        bytes payload = unhex(r.at("Payload"));
        payload.resize(plen);
        EXPECT_TRUE(opened.ok && opened.text == payload)
            << name << " " << header << " " << r.at("Count");
      } else {
        EXPECT_FALSE(opened.ok) << name << " " << header << " " << r.at("Count");
      }
      t.count(r.at("Result") == "Pass" ? "valid" : "invalid");
    }
  }
  t.report("CCM DVPT files");
}

// RFC 7253 through the OCB records, and a changed tag refused.
TEST_F(AesAead, Rfc7253ThroughTheRecords) {
  aes_evp::for_each_implementation([](std::uint32_t) {
    for (const auto& r : qz_test::nist_records("cavp/ciphers/AES/OCB3/rfc7253.txt")) {
      const bytes key = unhex(r.at("Key")), nonce = unhex(r.at("Nonce"));
      const bytes aad = unhex(r.at("AAD")), plain = unhex(r.at("Plaintext"));
      const bytes sealed_text = unhex(r.at("Ciphertext"));
      const bytes ct(sealed_text.begin(), sealed_text.end() - 16),
          tag(sealed_text.end() - 16, sealed_text.end());
      for (size_t piece : {size_t{0}, size_t{1}, size_t{7}}) {
        const auto s = run(aead::ocb, key, nonce, aad, plain, 16, true, {}, piece);
        EXPECT_TRUE(s.ok && s.text == ct && s.tag == tag) << r.at("COUNT") << " " << piece;
        const auto o = run(aead::ocb, key, nonce, aad, ct, 16, false, tag, piece);
        EXPECT_TRUE(o.ok && o.text == plain) << r.at("COUNT") << " " << piece;
      }
      bytes bad = tag;
      bad[0] ^= 1;
      EXPECT_FALSE(run(aead::ocb, key, nonce, aad, ct, 16, false, bad).ok) << r.at("COUNT");
    }
  });
}

// Pieces of any size give the bytes of one call, for GCM and OCB in both
// directions.
TEST_F(AesAead, SplitCallsGiveTheSameBytes) {
  std::mt19937 rng(11);
  bytes msg(300), aad(45);
  for (auto& b : msg) b = static_cast<unsigned char>(rng());
  for (auto& b : aad) b = static_cast<unsigned char>(rng());
  const bytes iv(12, 0x42);
  for (aead kind : {aead::gcm, aead::ocb}) {
    for (size_t key_bytes : {16u, 24u, 32u}) {
      const bytes key(key_bytes, 0x24);
      const auto whole = run(kind, key, iv, aad, msg, 16, true);
      ASSERT_TRUE(whole.ok);
      for (size_t piece : {size_t{1}, size_t{5}, size_t{16}, size_t{33}}) {
        const auto s = run(kind, key, iv, aad, msg, 16, true, {}, piece);
        EXPECT_EQ(s.text, whole.text) << piece;
        EXPECT_EQ(s.tag, whole.tag) << piece;
        const auto o = run(kind, key, iv, aad, whole.text, 16, false, whole.tag, piece);
        EXPECT_TRUE(o.ok && o.text == msg) << piece;
      }
    }
  }
}

// GCM controls: tags only in their direction, nonce lengths above 16 in a
// buffer of their own that a copy duplicates, the explicit-IV counter,
// and the bounds of SET_IV_INV.
TEST_F(AesAead, GcmControls) {
  const bytes key(16, 0x01), iv(64, 0x02);
  ctx_guard g;
  ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_aes_128_gcm(), nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_iv_length(g.ctx), 12);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_SET_IVLEN, 0, nullptr), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_SET_IVLEN, 64, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_iv_length(g.ctx), 64);
  ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, nullptr, nullptr, key.data(), iv.data()), 1);
  unsigned char tag[17];
  // No tag before final; a tag cannot be set while encrypting.
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_GET_TAG, 16, tag), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_SET_TAG, 16, tag), 0);
  ctx_guard copy;
  ASSERT_EQ(EVP_CIPHER_CTX_copy(copy.ctx, g.ctx), 1);
  const bytes msg(40, 0x33);
  bytes a(40), b(40);
  int outl;
  ASSERT_EQ(EVP_EncryptUpdate(g.ctx, a.data(), &outl, msg.data(), 40), 1);
  ASSERT_EQ(EVP_EncryptUpdate(copy.ctx, b.data(), &outl, msg.data(), 40), 1);
  EXPECT_EQ(a, b);
  ASSERT_EQ(EVP_EncryptFinal_ex(g.ctx, a.data(), &outl), 1);
  EXPECT_EQ(outl, 0);
  for (int bad : {0, 17}) EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_GET_TAG, bad, tag), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_GET_TAG, 16, tag), 1);
  // After final the IV is used up.
  EXPECT_EQ(EVP_EncryptUpdate(g.ctx, a.data(), &outl, msg.data(), 16), 0);
  ERR_clear_error();

  ctx_guard d;
  ASSERT_EQ(EVP_DecryptInit_ex(d.ctx, EVP_aes_128_gcm(), nullptr, key.data(), nullptr), 1);
  const unsigned char fixed[4] = {1, 2, 3, 4};
  unsigned char explicit_iv[8] = {};
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(d.ctx, EVP_CTRL_AEAD_SET_IV_FIXED, -1,
                                const_cast<unsigned char*>(iv.data())),
            1);
  // The received part never reaches past the IV.
  for (int bad : {0, -1, 13, 64}) {
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(d.ctx, EVP_CTRL_GCM_SET_IV_INV, bad, explicit_iv), 0) << bad;
  }
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(d.ctx, EVP_CTRL_GCM_SET_IV_INV, 8, explicit_iv), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(d.ctx, EVP_CTRL_GCM_IV_GEN, 8, explicit_iv), 1);
  EXPECT_EQ(
      EVP_CIPHER_CTX_ctrl(d.ctx, EVP_CTRL_AEAD_SET_IV_FIXED, 3, const_cast<unsigned char*>(fixed)),
      0);
  EXPECT_EQ(
      EVP_CIPHER_CTX_ctrl(d.ctx, EVP_CTRL_AEAD_SET_IV_FIXED, 5, const_cast<unsigned char*>(fixed)),
      0);
  // A decrypting context has no tag to give.
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(d.ctx, EVP_CTRL_AEAD_GET_TAG, 16, tag), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(d.ctx, 0x7f, 0, nullptr), 0);
  ERR_clear_error();
}

// The invocation field counts up by one, with carry, at every IV_GEN.
TEST_F(AesAead, GcmInvocationCounter) {
  const bytes key(16, 0x01);
  ctx_guard g;
  ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_aes_128_gcm(), nullptr, key.data(), nullptr), 1);
  const bytes whole = unhex("0102030400000000000000ff");
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_SET_IV_FIXED, -1,
                                const_cast<unsigned char*>(whole.data())),
            1);
  unsigned char first[8], second[8];
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_GCM_IV_GEN, 8, first), 1);
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_GCM_IV_GEN, 8, second), 1);
  EXPECT_EQ(bytes(first, first + 8), unhex("00000000000000ff"));
  EXPECT_EQ(bytes(second, second + 8), unhex("0000000000000100"));
}

// A TLS record through the GCM and CCM records: the header control gives
// the tag length and shortens the header's length field, the in-place
// call seals and opens; a changed byte leaves no plaintext.
TEST_F(AesAead, TlsRecords) {
  const bytes key(16, 0x07), fixed = unhex("a0a1a2a3");
  for (aead kind : {aead::gcm, aead::ccm}) {
    ctx_guard enc, dec;
    const EVP_CIPHER* cipher = aead_record(kind, 16);
    ASSERT_EQ(EVP_EncryptInit_ex(enc.ctx, cipher, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(EVP_DecryptInit_ex(dec.ctx, cipher, nullptr, nullptr, nullptr), 1);
    for (EVP_CIPHER_CTX* c : {enc.ctx, dec.ctx}) {
      if (kind == aead::ccm) {
        ASSERT_EQ(EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr), 1);
        ASSERT_EQ(EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_SET_TAG, 16, nullptr), 1);
      }
      ASSERT_EQ(EVP_CipherInit_ex(c, nullptr, nullptr, key.data(), nullptr, -1), 1);
    }
    bytes gcm_fixed_iv = fixed;
    gcm_fixed_iv.resize(12);
    for (EVP_CIPHER_CTX* c : {enc.ctx, dec.ctx}) {
      if (kind == aead::gcm) {
        ASSERT_EQ(EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_SET_IV_FIXED, -1, gcm_fixed_iv.data()), 1);
      } else {
        ASSERT_EQ(EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_SET_IV_FIXED, 4,
                                      const_cast<unsigned char*>(fixed.data())),
                  1);
      }
    }
    const bytes payload(32, 0x5a);
    // Header: sequence number, type, version, length of the payload.
    bytes header = unhex("0000000000000001170303");
    header.push_back(0);
    header.push_back(static_cast<unsigned char>(8 + payload.size()));
    bytes enc_header = header;
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(enc.ctx, EVP_CTRL_AEAD_TLS1_AAD, 13, enc_header.data()), 16);
    bytes record(8 + payload.size() + 16);
    std::copy(payload.begin(), payload.end(), record.begin() + 8);
    ASSERT_EQ(EVP_Cipher(enc.ctx, record.data(), record.data(), record.size()),
              static_cast<int>(record.size()));
    // Out must be in.
    bytes other(record.size());
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(enc.ctx, EVP_CTRL_AEAD_TLS1_AAD, 13, enc_header.data()), 16);
    EXPECT_EQ(EVP_Cipher(enc.ctx, other.data(), record.data(), record.size()), -1);

    bytes dec_header = header;
    dec_header[12] = static_cast<unsigned char>(record.size());
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(dec.ctx, EVP_CTRL_AEAD_TLS1_AAD, 13, dec_header.data()), 16);
    bytes opened = record;
    ASSERT_EQ(EVP_Cipher(dec.ctx, opened.data(), opened.data(), opened.size()),
              static_cast<int>(payload.size()));
    EXPECT_EQ(bytes(opened.begin() + 8, opened.begin() + 40), payload);

    bytes broken = record;
    broken[20] ^= 1;
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(dec.ctx, EVP_CTRL_AEAD_TLS1_AAD, 13, dec_header.data()), 16);
    EXPECT_EQ(EVP_Cipher(dec.ctx, broken.data(), broken.data(), broken.size()), -1);
    EXPECT_EQ(bytes(broken.begin() + 8, broken.begin() + 40), bytes(32, 0));

    // A length field too short for nonce and tag, and a wrong header size.
    bytes short_header = header;
    short_header[12] = 23;
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(dec.ctx, EVP_CTRL_AEAD_TLS1_AAD, 13, short_header.data()), 0);
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(dec.ctx, EVP_CTRL_AEAD_TLS1_AAD, 12, short_header.data()), 0);
  }
}

// CCM: defaults of 7-byte nonces and 12-byte tags, nonce length 12 gives
// L = 3, tag lengths must be even and 4 to 16, a decryption needs its tag
// first, additional data needs the message length first.
TEST_F(AesAead, CcmControlsAndOrder) {
  ctx_guard g;
  ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_aes_128_ccm(), nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_iv_length(g.ctx), 7);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_SET_IVLEN, 12, nullptr), 1);
  EXPECT_EQ(EVP_CIPHER_CTX_iv_length(g.ctx), 12);
  for (int bad_nonce : {6, 14})
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_SET_IVLEN, bad_nonce, nullptr), 0);
  for (int bad_tag : {2, 5, 18})
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_SET_TAG, bad_tag, nullptr), 0);
  unsigned char tag[16] = {};
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_SET_TAG, 16, tag), 0);  // encrypting

  const bytes key(16, 3), iv(12, 4), aad(5, 6), msg(20, 7);
  ctx_guard d;
  ASSERT_EQ(EVP_DecryptInit_ex(d.ctx, EVP_aes_128_ccm(), nullptr, key.data(), iv.data()), 1);
  bytes out(20);
  int outl;
  EXPECT_EQ(EVP_DecryptUpdate(d.ctx, out.data(), &outl, msg.data(), 20), 0);
  ERR_clear_error();
  ctx_guard e;
  ASSERT_EQ(EVP_EncryptInit_ex(e.ctx, EVP_aes_128_ccm(), nullptr, key.data(), iv.data()), 1);
  EXPECT_EQ(EVP_EncryptUpdate(e.ctx, nullptr, &outl, aad.data(), 5), 0);
  ERR_clear_error();
}

// OCB through the record: 20 bytes in one call give 16 and keep 4 for
// final; tag lengths outside 1..16, 0 included, are refused.
TEST_F(AesAead, OcbBufferingAndTagLengths) {
  const bytes key(16, 9), iv(12, 8), msg(20, 1);
  ctx_guard g;
  ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_aes_128_ocb(), nullptr, nullptr, nullptr), 1);
  for (int bad : {0, -1, 17})
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_SET_TAG, bad, nullptr), 0) << bad;
  for (int bad : {0, 16})
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_SET_IVLEN, bad, nullptr), 0) << bad;
  ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, nullptr, nullptr, key.data(), iv.data()), 1);
  bytes out(32);
  int outl = 0;
  ASSERT_EQ(EVP_EncryptUpdate(g.ctx, out.data(), &outl, msg.data(), 20), 1);
  EXPECT_EQ(outl, 16);
  ASSERT_EQ(EVP_EncryptFinal_ex(g.ctx, out.data() + 16, &outl), 1);
  EXPECT_EQ(outl, 4);
  unsigned char tag[16];
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_GET_TAG, 12, tag), 0);
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_GET_TAG, 16, tag), 1);
  ctx_guard copy;
  EXPECT_EQ(EVP_CIPHER_CTX_copy(copy.ctx, g.ctx), 1);
}

// OCB refuses partially overlapping buffers as a failed update, in both
// directions and with a partial block held, and keeps what it held: the
// record then finishes as if the refused call had not been made.
TEST_F(AesAead, OcbRefusesPartiallyOverlappingBuffers) {
  const bytes key(16, 9), iv(12, 8), msg(28, 1);
  bytes expected(32);
  int expected_len = 0;
  {
    ctx_guard g;
    ASSERT_EQ(EVP_EncryptInit_ex(g.ctx, EVP_aes_128_ocb(), nullptr, key.data(), iv.data()), 1);
    int outl = 0;
    ASSERT_EQ(EVP_EncryptUpdate(g.ctx, expected.data(), &outl, msg.data(), 28), 1);
    expected_len = outl;
    ASSERT_EQ(EVP_EncryptFinal_ex(g.ctx, expected.data() + expected_len, &outl), 1);
    expected_len += outl;
  }
  for (int encrypt : {1, 0}) {
    for (int held : {0, 4}) {
      ctx_guard g;
      ASSERT_EQ(EVP_CipherInit_ex(g.ctx, EVP_aes_128_ocb(), nullptr, key.data(), iv.data(), encrypt), 1);
      bytes out(32);
      int outl = -1;
      if (held > 0) {
        ASSERT_EQ(EVP_CipherUpdate(g.ctx, out.data(), &outl, msg.data(), held), 1);
        EXPECT_EQ(outl, 0);
      }
      bytes buf(64, 7);
      outl = -1;
      ERR_clear_error();
      EXPECT_EQ(EVP_CipherUpdate(g.ctx, buf.data() + 8 - held, &outl, buf.data(), 24), 0) << encrypt << held;
      EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), EVP_R_PARTIALLY_OVERLAPPING_BUFFERS) << encrypt << held;
      EXPECT_EQ(buf, bytes(64, 7)) << encrypt << held;
      if (!encrypt) continue;
      ASSERT_EQ(EVP_EncryptUpdate(g.ctx, out.data(), &outl, msg.data() + held, 28 - held), 1);
      int total = outl;
      ASSERT_EQ(EVP_EncryptFinal_ex(g.ctx, out.data() + total, &outl), 1);
      total += outl;
      out.resize(static_cast<size_t>(total));
      EXPECT_EQ(out, bytes(expected.begin(), expected.begin() + expected_len)) << held;
    }
  }
}

}  // namespace
