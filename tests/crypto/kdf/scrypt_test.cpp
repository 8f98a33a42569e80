// scrypt through a key-derivation context: RFC 7914 through the string
// controls, the control checks, the number reader, and the password and
// salt copies wiped when they go.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "kdf_test_support.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"

namespace {

using kdf_test::derive_ctx;
using kdf_test::expect_only_kdf_error;
using qz_test::hex;

using ScryptTest = qz_test::OpenerTest;

TEST_F(ScryptTest, Rfc7914ThroughStringControls) {
  struct {
    const char* pass;
    const char* salt;
    const char* N;
    const char* r;
    const char* p;
    const char* out;
  } cases[] = {
      {"", "", "16", "1", "1",
       "77d6576238657b203b19ca42c18a0497f16b4844e3074ae8dfdffa3fede21442"
       "fcd0069ded0948f8326a753a0fc81f17e8d3e0fb2e0d3628cf35e20c38d18906"},
      {"password", "NaCl", "1024", "8", "16",
       "fdbabe1c9d3472007856e7190d01e9fe7c6ad7cbc8237830e77376634b373162"
       "2eaf30d92e22a3886ff109279d9830dac727afb94a83ee6d8360cbdfa2cc0640"},
  };
  for (const auto& c : cases) {
    derive_ctx d(EVP_PKEY_SCRYPT);
    ASSERT_EQ(d.str("pass", c.pass), 1);
    // The empty salt of the first case must be told apart from no salt at all, which derive
    // refuses.
    ASSERT_EQ(d.str("salt", c.salt), 1) << "an empty salt counts as set";
    ASSERT_EQ(d.str("N", c.N), 1);
    ASSERT_EQ(d.str("r", c.r), 1);
    ASSERT_EQ(d.str("p", c.p), 1);
    EXPECT_EQ(hex(d.derive(64)), c.out);
  }
  derive_ctx d(EVP_PKEY_SCRYPT);
  // The hex strings spell "password" and "NaCl", so this context has the inputs of the second case
  // and must give its output, with N and p set through the typed controls.
  ASSERT_EQ(d.str("hexpass", "70617373776f7264"), 1);
  ASSERT_EQ(d.str("hexsalt", "4e61436c"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_scrypt_N(d.ctx, 1024), 1);
  ASSERT_EQ(EVP_PKEY_CTX_set_scrypt_p(d.ctx, 16), 1);
  EXPECT_EQ(hex(d.derive(64)), cases[1].out) << "r 8 is the default";
}

TEST_F(ScryptTest, ControlsCheckTheirValues) {
  derive_ctx d(EVP_PKEY_SCRYPT);
  // N must be a power of two greater than 1, so 1 is refused although it is a power of two.
  for (uint64_t n : {0, 1, 3, 1000}) EXPECT_EQ(EVP_PKEY_CTX_set_scrypt_N(d.ctx, n), 0) << n;
  for (uint64_t n : {uint64_t{2}, uint64_t{1} << 20}) EXPECT_EQ(EVP_PKEY_CTX_set_scrypt_N(d.ctx, n), 1) << n;
  EXPECT_EQ(EVP_PKEY_CTX_set_scrypt_r(d.ctx, 0), 0);
  EXPECT_EQ(EVP_PKEY_CTX_set_scrypt_p(d.ctx, 0), 0);
  EXPECT_EQ(EVP_PKEY_CTX_set_scrypt_maxmem_bytes(d.ctx, 0), 0);
  // The password length is signed, and a negative one is refused.
  EXPECT_EQ(EVP_PKEY_CTX_set1_pbe_pass(d.ctx, "x", -1), 0);
  // The typed controls refuse a bad value by returning 0 without queueing an error, so none of the
  // calls above may have left one.
  EXPECT_EQ(ERR_get_error(), 0u);

  // The number reader wants digits to the very end and does not stop at 12.
  EXPECT_EQ(d.str("N", "12a"), 0);
  expect_only_kdf_error(KDF_F_PKEY_SCRYPT_CTRL_UINT64, KDF_R_VALUE_ERROR);
  // The first value beyond 64 bits must be reported as an overflow. Wrapped to 0 it would be
  // refused too, but without the error checked next.
  EXPECT_EQ(d.str("N", "18446744073709551616"), 0) << "2^64";
  expect_only_kdf_error(KDF_F_PKEY_SCRYPT_CTRL_UINT64, KDF_R_VALUE_ERROR);
  // 2^64 - 1 is the largest value the reader takes. The empty queue shows that the refusal comes
  // from the check of N and not from the reader.
  EXPECT_EQ(d.str("N", "18446744073709551615"), 0) << "read, then not a power of two";
  EXPECT_EQ(ERR_get_error(), 0u);
  // The empty string is refused without an error; one left here would fail the check that follows
  // the next call.
  EXPECT_EQ(d.str("N", ""), 0);
  EXPECT_EQ(d.str("cost", "2"), -2);
  expect_only_kdf_error(KDF_F_PKEY_SCRYPT_CTRL_STR, KDF_R_UNKNOWN_PARAMETER_TYPE);
  EXPECT_EQ(d.str("N", nullptr), 0);
  expect_only_kdf_error(KDF_F_PKEY_SCRYPT_CTRL_STR, KDF_R_VALUE_MISSING);
}

TEST_F(ScryptTest, DeriveNeedsPasswordSaltAndMemory) {
  derive_ctx d(EVP_PKEY_SCRYPT);
  EXPECT_TRUE(d.derive(16).empty());
  expect_only_kdf_error(KDF_F_PKEY_SCRYPT_DERIVE, KDF_R_MISSING_PASS);
  ASSERT_EQ(d.str("salt", "s"), 1);
  EXPECT_TRUE(d.derive(16).empty());
  expect_only_kdf_error(KDF_F_PKEY_SCRYPT_DERIVE, KDF_R_MISSING_PASS);  // the password is tested first
  ASSERT_EQ(d.str("pass", "p"), 1);
  // The defaults need just over 1 GiB: refused below that, before allocating.
  ASSERT_EQ(EVP_PKEY_CTX_set_scrypt_maxmem_bytes(d.ctx, uint64_t{1} << 30), 1);
  EXPECT_TRUE(d.derive(16).empty());
  // The limit is enforced in the EVP scrypt function and not in the KDF control code, hence the
  // different library in the error.
  EXPECT_EQ(ERR_get_error(), ERR_PACK(ERR_LIB_EVP, EVP_F_EVP_PBE_SCRYPT, EVP_R_MEMORY_LIMIT_EXCEEDED));
  ERR_clear_error();

  derive_ctx no_salt(EVP_PKEY_SCRYPT);
  ASSERT_EQ(no_salt.str("pass", "p"), 1);
  EXPECT_TRUE(no_salt.derive(16).empty());
  expect_only_kdf_error(KDF_F_PKEY_SCRYPT_DERIVE, KDF_R_MISSING_SALT);
}

// The allocator hooks look at each block as it is released.
constexpr char secret[] = "a-pass-phrase-to-wipe";
// Size of each live block by address, needed because the free hook is not told the size. The map
// allocates with operator new and so does not call the hooks itself.
std::map<void*, size_t> block_sizes;
int secrets_released = 0;

void* sized_malloc(size_t size, const char*, int) {
  void* p = std::malloc(size);
  block_sizes[p] = size;
  return p;
}
// The old address is dropped before the call because the block may move, and the new address is
// entered afterwards.
void* sized_realloc(void* block, size_t size, const char*, int) {
  block_sizes.erase(block);
  void* p = std::realloc(block, size);
  block_sizes[p] = size;
  return p;
}
void checking_free(void* block, const char*, int) {
  auto it = block_sizes.find(block);
  if (it != block_sizes.end()) {
    // The size test comes first so that memcmp never reads past a small block: the secret is 21
    // characters without its terminator. Only a secret at the very start of a block is counted.
    if (it->second >= sizeof secret - 1 && std::memcmp(block, secret, sizeof secret - 1) == 0) ++secrets_released;
    block_sizes.erase(it);
  }
  std::free(block);
}

TEST_F(ScryptTest, PasswordCopiesAreWipedWhenReplacedAndFreed) {
  // If the hooks were refused the counter would stay 0 and the test would pass without looking at
  // anything, so it has to stop here.
  ASSERT_EQ(CRYPTO_set_mem_functions(sized_malloc, sized_realloc, checking_free), 1);
  secrets_released = 0;
  {
    // The inner scope frees the context before the counter is read, so the second password copy
    // and the salt copy are looked at too.
    derive_ctx d(EVP_PKEY_SCRYPT);
    ASSERT_EQ(d.str("pass", secret), 1);
    ASSERT_EQ(d.str("pass", secret), 1);  // the first copy goes
    ASSERT_EQ(d.str("salt", secret), 1);
  }
  EXPECT_EQ(secrets_released, 0);
  block_sizes.clear();
}

}  // namespace
