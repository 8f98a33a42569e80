// SHA-3 and SHAKE with the rates and lengths of the built-in records.
#pragma once

#include "crypto/sha/keccak1600.h"
#include "support/digest_harness.h"

namespace sha3_test {

struct sponge {
  const char* name;  // the CAVP file stem
  std::size_t rate;
  std::size_t md_size;
  bool shake;
};

inline const sponge sponges[] = {
    {"SHA3/SHA3_224", 144, 28, false}, {"SHA3/SHA3_256", 136, 32, false},
    {"SHA3/SHA3_384", 104, 48, false}, {"SHA3/SHA3_512", 72, 64, false},
    {"SHAKE/SHAKE128", 168, 16, true}, {"SHAKE/SHAKE256", 136, 32, true},
};

inline int start(KECCAK1600_CTX* c, const sponge& s) {
  return s.shake ? shake_init(c, s.rate, s.md_size) : sha3_init(c, s.rate, s.md_size);
}

// A sponge driven by the harness; out_len overrides the output length.
inline qz_test::digest_under_test make(const sponge& s, std::size_t out_len = 0) {
  std::size_t len = out_len != 0 ? out_len : s.md_size;
  return qz_test::make_digest<KECCAK1600_CTX>(
      [s, len](KECCAK1600_CTX* c) {
        start(c, s);
        shake_ctrl(c, 3, static_cast<int>(len), nullptr);
      },
      sha3_update, [](unsigned char* md, KECCAK1600_CTX* c) { return sha3_final(c, md); }, len);
}

inline std::string test_name(const sponge& s) {
  std::string n = s.name;
  return n.substr(n.find('/') + 1);
}

}  // namespace sha3_test
