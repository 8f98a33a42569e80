// Driving the AES records through cipher contexts as an application does:
// a whole message in given pieces, the record by key size and mode.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/ppc_arch.h"
#include "support/processor_model.h"
#include "support/vector_files.h"
#include "tolvane/evp.h"

namespace aes_evp {

using qz_test::bytes;

struct ctx_guard {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~ctx_guard() { EVP_CIPHER_CTX_free(ctx); }
  ctx_guard() = default;
  ctx_guard(const ctx_guard&) = delete;
};

// Feeds in in the given pieces (the rest in one last piece), then final;
// padding is on only when asked for. ok is false when any call fails.
struct crypt_result {
  bytes out;
  bool ok;
};

inline crypt_result crypt(const EVP_CIPHER* cipher, const bytes& key, const bytes& iv,
                          const bytes& in, bool encrypt, const std::vector<size_t>& pieces = {},
                          bool padding = false) {
  ctx_guard g;
  crypt_result r{bytes(in.size() + 32), true};
  r.ok = EVP_CipherInit_ex(g.ctx, cipher, nullptr, key.data(), iv.empty() ? nullptr : iv.data(),
                           encrypt ? 1 : 0) == 1;
  EVP_CIPHER_CTX_set_padding(g.ctx, padding ? 1 : 0);
  size_t at = 0;
  int total = 0;
  auto update = [&](size_t n) {
    int outl = 0;
    r.ok &= EVP_CipherUpdate(g.ctx, r.out.data() + total, &outl, in.data() + at,
                             static_cast<int>(n)) == 1;
    total += outl;
    at += n;
  };
  for (size_t piece : pieces) {
    if (at + piece > in.size()) break;
    update(piece);
  }
  if (at < in.size()) update(in.size() - at);
  int outl = 0;
  r.ok &= EVP_CipherFinal_ex(g.ctx, r.out.data() + total, &outl) == 1;
  total += outl;
  r.out.resize(static_cast<size_t>(total));
  return r;
}

// The record of a mode ("ecb", "cbc", ...) and key size in bytes, of AES
// or of another family with the same naming ("aria", "camellia").
inline const EVP_CIPHER* record(const std::string& mode, size_t key_bytes,
                                const std::string& family = "aes") {
  return EVP_get_cipherbyname(
      (family + "-" + std::to_string(key_bytes * 8) + "-" + mode).c_str());
}

// Wycheproof CBC with PKCS#5 padding: valid cases encrypt to their
// ciphertext and back, invalid ones (bad padding) fail at final.
inline void check_wycheproof_cbc_pkcs5(const std::string& family, const char* file_name) {
  qz_test::tally t;
  const auto file = qz_test::wycheproof(file_name);
  for (const auto& group : file["testGroups"].items) {
    for (const auto& test : group["tests"].items) {
      const bytes key = test["key"].hex_bytes(), iv = test["iv"].hex_bytes();
      const bytes msg = test["msg"].hex_bytes(), ct = test["ct"].hex_bytes();
      const EVP_CIPHER* cipher = record("cbc", key.size(), family);
      const auto back = crypt(cipher, key, iv, ct, false, {}, true);
      if (test["result"].str == "valid") {
        const auto sealed = crypt(cipher, key, iv, msg, true, {}, true);
        EXPECT_TRUE(sealed.ok && sealed.out == ct) << file_name << " " << test["tcId"].integer();
        EXPECT_TRUE(back.ok && back.out == msg) << file_name << " " << test["tcId"].integer();
      } else {
        EXPECT_FALSE(back.ok) << file_name << " " << test["tcId"].integer();
      }
      t.count(test["result"].str);
    }
  }
  t.report(file_name);
}

// Runs f once with each AES implementation the capability word can select
// (on a build without vector back ends both runs take the portable one),
// and restores the word. On a processor without AltiVec the test is
// reported skipped after the portable run.
template <class F>
void for_each_implementation(F&& f) {
  const std::uint32_t saved = *TOLVANE_ppccap_P;
  for (std::uint32_t word : {0u, static_cast<std::uint32_t>(PPC_ALTIVEC)}) {
    if (word == PPC_ALTIVEC && qz_test::altivec_forms_cannot_run()) {
      *TOLVANE_ppccap_P = saved;
      GTEST_SKIP() << qz_test::no_altivec_unit << " (the vector AES run)";
    }
    *TOLVANE_ppccap_P = word;
    f(word);
  }
  *TOLVANE_ppccap_P = saved;
}

}  // namespace aes_evp
