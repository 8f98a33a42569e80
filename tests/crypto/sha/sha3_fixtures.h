// SHA-3 and SHAKE through their records: the sponge slots take their rate
// and default output length from the record bound to the digest context.
#pragma once

#include <memory>

#include "crypto/sha/keccak1600.h"
#include "support/digest_harness.h"
#include "tolvane/evp.h"

namespace sha3_test {

struct sponge {
  const char* name;  // the CAVP file stem
  const EVP_MD* (*record)();
  std::size_t rate;
  std::size_t md_size;
  bool shake;
};

inline const sponge sponges[] = {
    {"SHA3/SHA3_224", EVP_sha3_224, 144, 28, false},
    {"SHA3/SHA3_256", EVP_sha3_256, 136, 32, false},
    {"SHA3/SHA3_384", EVP_sha3_384, 104, 48, false},
    {"SHA3/SHA3_512", EVP_sha3_512, 72, 64, false},
    {"SHAKE/SHAKE128", EVP_shake128, 168, 16, true},
    {"SHAKE/SHAKE256", EVP_shake256, 136, 32, true},
};

// A digest context bound to a record, freed with the object.
class bound_ctx {
 public:
  explicit bound_ctx(const EVP_MD* md) : ctx_(EVP_MD_CTX_new()) {
    EXPECT_EQ(EVP_DigestInit_ex(ctx_, md, nullptr), 1);
  }
  ~bound_ctx() { EVP_MD_CTX_free(ctx_); }
  bound_ctx(const bound_ctx&) = delete;
  bound_ctx& operator=(const bound_ctx&) = delete;

  EVP_MD_CTX* get() { return ctx_; }
  KECCAK1600_CTX* state() { return static_cast<KECCAK1600_CTX*>(EVP_MD_CTX_md_data(ctx_)); }

 private:
  EVP_MD_CTX* ctx_;
};

inline int start(EVP_MD_CTX* c, const sponge& s) { return s.shake ? shake_init(c) : sha3_init(c); }

// The sponge slots driven by the harness; out_len overrides the output
// length of SHAKE.
inline qz_test::digest_under_test make(const sponge& s, std::size_t out_len = 0) {
  std::size_t len = out_len != 0 ? out_len : s.md_size;
  auto ctx = std::make_shared<bound_ctx>(s.record());
  return {[ctx, s, len] {
            start(ctx->get(), s);
            if (s.shake)
              shake_ctrl(ctx->get(), EVP_MD_CTRL_XOF_LEN, static_cast<int>(len), nullptr);
          },
          [ctx](const std::uint8_t* p, std::size_t n) { sha3_update(ctx->get(), p, n); },
          [ctx, len] {
            qz_test::bytes md(len);
            EXPECT_EQ(sha3_final(ctx->get(), md.data()), 1);
            return md;
          }};
}

inline std::string test_name(const sponge& s) {
  std::string n = s.name;
  return n.substr(n.find('/') + 1);
}

}  // namespace sha3_test
