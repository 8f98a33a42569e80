// Sealing and opening one message through an authenticated-mode record
// (GCM, CCM, OCB) of AES or of another family named the same way, and the
// Wycheproof check over such records.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "crypto/evp/aes_evp_helpers.h"
#include "support/vector_files.h"
#include "tolvane/evp.h"

namespace aead_evp {

using aes_evp::ctx_guard;
using qz_test::bytes;

enum class aead { gcm, ccm, ocb };

inline const EVP_CIPHER* aead_record(aead kind, size_t key_bytes,
                                     const std::string& family = "aes") {
  const char* mode = kind == aead::gcm ? "gcm" : kind == aead::ccm ? "ccm" : "ocb";
  return aes_evp::record(mode, key_bytes, family);
}

struct sealed {
  bytes text, tag;
  bool ok;
};

// One message through a context as the three modes want it: the nonce
// length and (CCM, OCB) the tag length before the key, CCM's message length
// before the additional data; the additional data and the text in pieces
// of the given size (0: one piece). Decryption takes the tag and reports
// in ok whether it matched.
inline sealed run(aead kind, const bytes& key, const bytes& iv, const bytes& aad, const bytes& in,
                  size_t taglen, bool encrypt, const bytes& tag = {}, size_t piece = 0,
                  const std::string& family = "aes") {
  ctx_guard g;
  sealed r{bytes(in.size() + 16), bytes(taglen), true};
  auto check = [&](bool ok) { r.ok &= ok; };
  check(EVP_CipherInit_ex(g.ctx, aead_record(kind, key.size(), family), nullptr, nullptr, nullptr,
                          encrypt ? 1 : 0) == 1);
  if (!r.ok) return r;
  check(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_SET_IVLEN, static_cast<int>(iv.size()), nullptr) ==
        1);
  if (kind != aead::gcm) {
    check(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(taglen),
                              encrypt ? nullptr : const_cast<unsigned char*>(tag.data())) == 1);
  }
  if (!r.ok) return r;
  check(EVP_CipherInit_ex(g.ctx, nullptr, nullptr, key.data(), iv.data(), -1) == 1);
  int outl = 0;
  if (kind == aead::ccm) {
    check(EVP_CipherUpdate(g.ctx, nullptr, &outl, nullptr, static_cast<int>(in.size())) == 1);
  }
  auto feed = [&](const bytes& data, unsigned char* out, int* total) {
    const size_t step = piece == 0 || kind == aead::ccm ? std::max<size_t>(data.size(), 1) : piece;
    for (size_t at = 0; at < data.size(); at += step) {
      const int n = static_cast<int>(std::min(step, data.size() - at));
      check(EVP_CipherUpdate(g.ctx, out == nullptr ? nullptr : out + *total, &outl,
                             data.data() + at, n) == 1);
      *total += outl;
    }
  };
  int ignored = 0, total = 0;
  if (!aad.empty()) feed(aad, nullptr, &ignored);
  if (!in.empty()) {
    feed(in, r.text.data(), &total);
  } else if (kind == aead::ccm) {
    // CCM makes its tag with the data, also when there is none; the input
    // pointer must not be null, which would mean final.
    const unsigned char none = 0;
    check(EVP_CipherUpdate(g.ctx, r.text.data(), &outl, &none, 0) == 1);
  }
  if (!encrypt && kind == aead::gcm) {
    check(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_SET_TAG, static_cast<int>(taglen),
                              const_cast<unsigned char*>(tag.data())) == 1);
  }
  const bool final_ok = EVP_CipherFinal_ex(g.ctx, r.text.data() + total, &outl) == 1;
  check(final_ok);
  total += outl;
  r.text.resize(static_cast<size_t>(total));
  if (encrypt && r.ok) {
    check(EVP_CIPHER_CTX_ctrl(g.ctx, EVP_CTRL_AEAD_GET_TAG, static_cast<int>(taglen),
                              r.tag.data()) == 1);
  }
  return r;
}

// Wycheproof GCM and CCM files through the records of a family: every valid case
// seals to its ciphertext and tag and opens again, every invalid one is
// refused at some step (a nonce length of 0, an odd CCM tag, a bad tag).
inline void check_wycheproof(aead kind, const char* file_name, const std::string& family = "aes") {
  qz_test::tally t;
  const auto file = qz_test::wycheproof(file_name);
  for (const auto& group : file["testGroups"].items) {
    const size_t taglen = static_cast<size_t>(group["tagSize"].integer() / 8);
    for (const auto& test : group["tests"].items) {
      const bytes key = test["key"].hex_bytes(), iv = test["iv"].hex_bytes();
      const bytes aad = test["aad"].hex_bytes(), msg = test["msg"].hex_bytes();
      const bytes ct = test["ct"].hex_bytes(), tag = test["tag"].hex_bytes();
      const std::string& result = test["result"].str;
      const auto opened = run(kind, key, iv, aad, ct, taglen, false, tag, 0, family);
      if (result == "valid") {
        const auto s = run(kind, key, iv, aad, msg, taglen, true, {}, 0, family);
        EXPECT_TRUE(s.ok && s.text == ct && s.tag == tag)
            << file_name << " " << test["tcId"].integer();
        EXPECT_TRUE(opened.ok && opened.text == msg) << file_name << " " << test["tcId"].integer();
      } else if (result == "invalid") {
        EXPECT_FALSE(opened.ok) << file_name << " " << test["tcId"].integer();
      }
      t.count(result);
    }
  }
  t.report(file_name);
}

}  // namespace aead_evp
