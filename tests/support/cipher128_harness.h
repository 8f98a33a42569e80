// Checks of the 16-byte block ciphers through the generic mode routines:
// Wycheproof's CBC with PKCS#5 padding and GCM files, and the published
// files of the feedback and counter modes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/vector_files.h"
#include "tolvane/modes.h"

namespace qz_test {

// A family's schedules behind the generic block functions: set_key fills
// the records that enc_key and dec_key point at.
struct cipher128 {
  // It rewrites the records behind enc_key and dec_key, so it must run before the block functions
  // are used with a new key.
  std::function<void(const bytes& key)> set_key;
  block128_f encrypt;
  block128_f decrypt;
  const void* enc_key;
  const void* dec_key;
};

// Decrypts each vector and judges the padding itself; valid ones are also encrypted back to the
// file's ciphertext. Other results than "valid" and "invalid" run but are not judged.
inline void check_wycheproof_cbc_pkcs5(const cipher128& c, const std::string& name) {
  const json file = wycheproof(name);
  int valid = 0, invalid = 0;
  for (const auto& group : file["testGroups"].items) {
    for (const auto& t : group["tests"].items) {
      const bytes key = t["key"].hex_bytes(), msg = t["msg"].hex_bytes(),
                  ct = t["ct"].hex_bytes();
      bytes iv = t["iv"].hex_bytes();
      c.set_key(key);
      bytes pt(ct.size());
      // An empty or ragged ciphertext is not decrypted; padded is then false, which counts as a
      // refusal.
      if (ct.size() % 16 == 0 && !ct.empty())
        CRYPTO_cbc128_decrypt(ct.data(), pt.data(), ct.size(), c.dec_key, iv.data(), c.decrypt);
      // The padding is checked here, outside the cipher.
      bool padded = !pt.empty() && ct.size() % 16 == 0;
      // The last byte is the pad length, and that many trailing bytes must equal it: an ending of
      // 04 04 04 04 passes with pad 4, while a last byte of 0 or 17 fails. The limit of 16 also
      // keeps the loop inside pt.
      std::size_t pad = padded ? pt.back() : 0;
      padded = padded && pad >= 1 && pad <= 16;
      for (std::size_t i = 0; padded && i < pad; ++i) padded = pt[pt.size() - 1 - i] == pad;
      if (t["result"].str == "valid") {
        ++valid;
        // The assertion leaves the function on failure, because an unchecked pad could exceed pt's
        // size in the subtraction below.
        ASSERT_TRUE(padded) << name << " tcId " << t["tcId"].integer();
        EXPECT_EQ(hex(bytes(pt.begin(), pt.end() - static_cast<long>(pad))), hex(msg))
            << name << " tcId " << t["tcId"].integer();
        // The length rounds up to the next multiple of 16 above the message, so a 20-byte message
        // gains 12 bytes of 0x0c and a 16-byte one gains a whole block of 0x10.
        bytes in = msg, out(msg.size() / 16 * 16 + 16);
        in.resize(out.size(), static_cast<std::uint8_t>(out.size() - msg.size()));
        // Decryption has already advanced iv, so encryption needs a fresh copy.
        bytes iv2 = t["iv"].hex_bytes();
        CRYPTO_cbc128_encrypt(in.data(), out.data(), in.size(), c.enc_key, iv2.data(), c.encrypt);
        EXPECT_EQ(hex(out), hex(ct)) << name << " tcId " << t["tcId"].integer();
      } else if (t["result"].str == "invalid") {
        ++invalid;
        // Padding may be well formed in an invalid vector; the test fails only if the message
        // comes out too. Testing padded first keeps a bad pad out of the subtraction.
        EXPECT_FALSE(padded && hex(bytes(pt.begin(), pt.end() - static_cast<long>(pad))) ==
                                   hex(msg))
            << name << " tcId " << t["tcId"].integer();
      }
    }
  }
  EXPECT_GT(valid, 0) << name;
}

inline void check_wycheproof_gcm(const cipher128& c, const std::string& name) {
  const json file = wycheproof(name);
  int valid = 0;
  for (const auto& group : file["testGroups"].items) {
    for (const auto& t : group["tests"].items) {
      const bytes key = t["key"].hex_bytes(), iv = t["iv"].hex_bytes(),
                  aad = t["aad"].hex_bytes(), msg = t["msg"].hex_bytes(),
                  ct = t["ct"].hex_bytes(), tag = t["tag"].hex_bytes();
      c.set_key(key);
      GCM128_CONTEXT context;
      GCM128_CONTEXT* ctx = &context;
      CRYPTO_gcm128_init(ctx, c.enc_key, c.encrypt);
      // An empty IV counts as refused without reaching the GCM routines.
      bool accepted = !iv.empty();
      bytes pt(ct.size());
      if (accepted) {
        CRYPTO_gcm128_setiv(ctx, iv.data(), iv.size());
        // The order is fixed: additional data, then ciphertext, then the tag comparison, where 0
        // means a match. The first failure skips the rest.
        accepted = CRYPTO_gcm128_aad(ctx, aad.data(), aad.size()) == 0 &&
                   CRYPTO_gcm128_decrypt(ctx, ct.data(), pt.data(), ct.size()) == 0 &&
                   CRYPTO_gcm128_finish(ctx, tag.data(), tag.size()) == 0;
      }
      if (t["result"].str == "valid") {
        ++valid;
        EXPECT_TRUE(accepted) << name << " tcId " << t["tcId"].integer();
        EXPECT_EQ(hex(pt), hex(msg)) << name << " tcId " << t["tcId"].integer();
      } else if (t["result"].str == "invalid") {
        EXPECT_FALSE(accepted) << name << " tcId " << t["tcId"].integer();
      }
    }
  }
  EXPECT_GT(valid, 0) << name;
}

// A published file of one mode: "ecb", "cbc", "cfb", "ofb" or "ctr".
inline void check_file128(const cipher128& c, const std::string& mode, const std::string& name) {
  int checked = 0;
  for (const auto& r : nist_records(name)) {
    if (!r.count("KEY")) continue;
    c.set_key(unhex(r.at("KEY")));
    const bytes pt = unhex(r.at("PLAINTEXT")), ct = unhex(r.at("CIPHERTEXT"));
    // Both directions start from a fresh IV, position and keystream block, since the mode calls
    // modify them.
    for (int enc : {1, 0}) {
      const bytes& in = enc ? pt : ct;
      bytes out(in.size()), iv = r.count("IV") ? unhex(r.at("IV")) : bytes(16), ecount(16);
      int num = 0;
      unsigned int unum = 0;
      if (mode == "ecb") {
        // Each call handles 16 bytes, so ECB texts must be whole blocks.
        for (std::size_t i = 0; i < in.size(); i += 16)
          (enc ? c.encrypt : c.decrypt)(&in[i], &out[i], enc ? c.enc_key : c.dec_key);
      } else if (mode == "cbc") {
        if (enc) {
          CRYPTO_cbc128_encrypt(in.data(), out.data(), in.size(), c.enc_key, iv.data(), c.encrypt);
        } else {
          CRYPTO_cbc128_decrypt(in.data(), out.data(), in.size(), c.dec_key, iv.data(), c.decrypt);
        }
      } else if (mode == "cfb") {
        // CFB, OFB and CTR use the block cipher only to make keystream, so decryption also takes
        // encrypt and enc_key. CFB alone needs enc, to know which side is the ciphertext it feeds
        // back.
        CRYPTO_cfb128_encrypt(in.data(), out.data(), in.size(), c.enc_key, iv.data(), &num, enc,
                              c.encrypt);
      } else if (mode == "ofb") {
        CRYPTO_ofb128_encrypt(in.data(), out.data(), in.size(), c.enc_key, iv.data(), &num,
                              c.encrypt);
      } else {
        CRYPTO_ctr128_encrypt(in.data(), out.data(), in.size(), c.enc_key, iv.data(),
                              ecount.data(), &unum, c.encrypt);
      }
      EXPECT_EQ(hex(out), hex(enc ? ct : pt)) << name << " COUNT " << r.at("COUNT");
    }
    ++checked;
  }
  // A file that yields no keyed record must not pass unnoticed.
  EXPECT_GT(checked, 0) << name;
}

}  // namespace qz_test
