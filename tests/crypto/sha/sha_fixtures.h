// The SHA-1 and SHA-2 digests in the form the test harness drives.
#pragma once

#include "crypto/sha/sha_local.h"
#include "support/digest_harness.h"

namespace sha_test {

using qz_test::digest_under_test;

// Binds the init, update and final functions of each digest to its state type and output length,
// so the harness can drive them all alike. The table at the end joins each maker to its one-shot
// and its sizes, and parameterized tests run over that table. SHA-224 works on the SHA-256 state,
// and SHA-384 and the truncated forms on the SHA-512 state.
inline digest_under_test sha1() {
  return qz_test::make_digest<SHA_CTX>(SHA1_Init, SHA1_Update, SHA1_Final, 20);
}
inline digest_under_test sha224() {
  return qz_test::make_digest<SHA256_CTX>(SHA224_Init, SHA224_Update, SHA224_Final, 28);
}
inline digest_under_test sha256() {
  return qz_test::make_digest<SHA256_CTX>(SHA256_Init, SHA256_Update, SHA256_Final, 32);
}
inline digest_under_test sha384() {
  return qz_test::make_digest<SHA512_CTX>(SHA384_Init, SHA384_Update, SHA384_Final, 48);
}
inline digest_under_test sha512() {
  return qz_test::make_digest<SHA512_CTX>(SHA512_Init, SHA512_Update, SHA512_Final, 64);
}
// Only the init differs from SHA-512: update and final are shared, so the shortened output depends
// on what the init stores in the state.
inline digest_under_test sha512_224() {
  return qz_test::make_digest<SHA512_CTX>(sha512_224_init, SHA512_Update, SHA512_Final, 28);
}
inline digest_under_test sha512_256() {
  return qz_test::make_digest<SHA512_CTX>(sha512_256_init, SHA512_Update, SHA512_Final, 32);
}

using qz_test::oneshot_fn;

struct sha_case {
  const char* name;  // the CAVP file stem
  digest_under_test (*make)();
  // A user of the table must test this for null before calling it.
  oneshot_fn oneshot;  // none for SHA-512/224 and SHA-512/256
  std::size_t block;
  std::size_t md_len;
};

inline const sha_case sha_cases[] = {
    {"SHA1/SHA1", sha1, SHA1, 64, 20},
    {"SHA2/SHA224", sha224, SHA224, 64, 28},
    {"SHA2/SHA256", sha256, SHA256, 64, 32},
    {"SHA2/SHA384", sha384, SHA384, 128, 48},
    {"SHA2/SHA512", sha512, SHA512, 128, 64},
    {"SHA2/SHA512_224", sha512_224, nullptr, 128, 28},
    {"SHA2/SHA512_256", sha512_256, nullptr, 128, 32},
};

}  // namespace sha_test
