// The engine tables: registration order, defaults, the cached choice and
// what the digest and cipher contexts get from them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/engine.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

// The tables are searched by these numbers, so they must equal the types of EVP_sha256() and
// EVP_aes_128_ecb() for the contexts to find the test engine.
constexpr int nid_sha256 = 672;
constexpr int nid_aes_128_ecb = 418;

// A digest record of the test engine: "SHA-256" whose output is all 0x5a.
int fake_init(EVP_MD_CTX*) { return 1; }
int fake_update(EVP_MD_CTX*, const void*, size_t) { return 1; }
int fake_final(EVP_MD_CTX*, unsigned char* md) {
  std::memset(md, 0x5a, 32);
  return 1;
}

// A cipher record of the test engine: "AES-128-ECB" that inverts every bit.
int fake_key(EVP_CIPHER_CTX*, const unsigned char*, const unsigned char*, int) { return 1; }
int fake_cipher(EVP_CIPHER_CTX*, unsigned char* out, const unsigned char* in, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(~in[i]);
  return 1;
}

struct test_engine {
  int init_result = 1;
  int inits = 0;
  EVP_MD* digest = nullptr;
  EVP_CIPHER* cipher = nullptr;
};
// The engine callbacks get no user pointer; SetUp aims this at the fixture's state before the
// engine exists.
test_engine* current;

const int digest_nids[] = {nid_sha256, 0};

// Answers two kinds of call. A null md asks for the supported numbers: the list is handed out and
// its length, 1, returned without counting the closing 0. Otherwise nid is looked up: 672 gives
// the record and 1, while 4 gives null and 0, which ENGINE_get_digest turns into
// ENGINE_R_UNIMPLEMENTED_DIGEST.
int digests(ENGINE*, const EVP_MD** md, const int** nids, int nid) {
  if (md == nullptr) {
    *nids = digest_nids;
    return 1;
  }
  *md = nid == nid_sha256 ? current->digest : nullptr;
  return *md != nullptr;
}

const int cipher_nids[] = {nid_aes_128_ecb, 0};

int ciphers(ENGINE*, const EVP_CIPHER** cipher, const int** nids, int nid) {
  if (cipher == nullptr) {
    *nids = cipher_nids;
    return 1;
  }
  *cipher = nid == nid_aes_128_ecb ? current->cipher : nullptr;
  return *cipher != nullptr;
}

// Counts refused attempts too, so a test can tell whether a search called init again.
int engine_init(ENGINE*) {
  ++current->inits;
  return current->init_result;
}

// Builds a fresh engine with one digest and one cipher record for each test. Nothing is registered
// here, so a test starts with the built-in implementations and chooses when the engine enters the
// tables.
class EngineTableTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    current = &state_;
    state_.digest = EVP_MD_meth_new(nid_sha256, 0);
    EVP_MD_meth_set_result_size(state_.digest, 32);
    EVP_MD_meth_set_input_blocksize(state_.digest, 64);
    EVP_MD_meth_set_init(state_.digest, fake_init);
    EVP_MD_meth_set_update(state_.digest, fake_update);
    EVP_MD_meth_set_final(state_.digest, fake_final);
    state_.cipher = EVP_CIPHER_meth_new(nid_aes_128_ecb, 16, 16);
    EVP_CIPHER_meth_set_init(state_.cipher, fake_key);
    EVP_CIPHER_meth_set_do_cipher(state_.cipher, fake_cipher);
    EVP_CIPHER_meth_set_flags(state_.cipher, EVP_CIPH_ECB_MODE);
    engine_ = ENGINE_new();
    ENGINE_set_id(engine_, "qz-digest");
    ENGINE_set_name(engine_, "test digest engine");
    ENGINE_set_digests(engine_, digests);
    ENGINE_set_ciphers(engine_, ciphers);
    ENGINE_set_init_function(engine_, engine_init);
  }
  void TearDown() override {
    // Order matters: the tables let go of the engine first, then the engine is freed, and the
    // records go last because the engine's callbacks hand them out. For a test that has already
    // unregistered the engine, these calls find nothing to remove.
    ENGINE_unregister_digests(engine_);
    ENGINE_unregister_ciphers(engine_);
    ENGINE_free(engine_);
    EVP_MD_meth_free(state_.digest);
    EVP_CIPHER_meth_free(state_.cipher);
    ERR_clear_error();
    OpenerTest::TearDown();
  }
  static std::string digest_of_abc() {
    unsigned char md[32];
    unsigned int n = 0;
    // The null engine argument leaves the choice to the digest table, so the result shows which
    // implementation was picked.
    if (!EVP_Digest("abc", 3, md, &n, EVP_sha256(), nullptr)) return "failed";
    char hex[65];
    // Each pass writes two digits and a terminator that the next pass overwrites; 32 bytes need 64
    // digits and one final terminator, hence 65.
    for (unsigned i = 0; i < n; ++i) std::snprintf(hex + 2 * i, 3, "%02x", md[i]);
    return std::string(hex, 2 * n);
  }
  // The first byte of AES-128-ECB of a zero block under a zero key.
  static int first_byte_of_zero_block() {
    const unsigned char key[16] = {0};
    const unsigned char in[16] = {0};
    unsigned char out[32];
    int n = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // Null for the engine lets the cipher table choose. With padding off, one full block comes out
    // of the update at once, so no final call is needed.
    const bool ok = EVP_EncryptInit_ex(ctx, EVP_aes_128_ecb(), nullptr, key, nullptr) &&
                    EVP_CIPHER_CTX_set_padding(ctx, 0) && EVP_EncryptUpdate(ctx, out, &n, in, 16);
    EVP_CIPHER_CTX_free(ctx);
    return ok && n == 16 ? out[0] : -1;
  }
  test_engine state_;
  ENGINE* engine_ = nullptr;
};

const std::string real_sha256_abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST_F(EngineTableTest, TheDigestContextTakesTheDefaultEngineAndFallsBackWhenItGoes) {
  EXPECT_EQ(ENGINE_get_digest_engine(nid_sha256), nullptr);
  EXPECT_EQ(digest_of_abc(), real_sha256_abc);

  ASSERT_EQ(ENGINE_set_default_digests(engine_), 1);
  std::string fake;
  for (int i = 0; i < 32; ++i) fake += "5a";
  EXPECT_EQ(digest_of_abc(), fake);
  ENGINE* chosen = ENGINE_get_digest_engine(nid_sha256);
  EXPECT_EQ(chosen, engine_);
  ENGINE_finish(chosen);
  EXPECT_EQ(ENGINE_get_digest_engine(4), nullptr) << "MD5 has no engine";

  ENGINE_unregister_digests(engine_);
  EXPECT_EQ(digest_of_abc(), real_sha256_abc);
  EXPECT_EQ(ENGINE_get_digest_engine(nid_sha256), nullptr);
}

// FIPS 197 appendix C.1 gives 66e94bd4... for the zero key and block.
TEST_F(EngineTableTest, TheCipherContextTakesTheDefaultEngineAndFallsBackWhenItGoes) {
  EXPECT_EQ(first_byte_of_zero_block(), 0x66);
  ASSERT_EQ(ENGINE_set_default_ciphers(engine_), 1);
  EXPECT_EQ(first_byte_of_zero_block(), 0xff);
  ENGINE_unregister_ciphers(engine_);
  EXPECT_EQ(first_byte_of_zero_block(), 0x66);
}

TEST_F(EngineTableTest, AFailedInitIsRememberedUntilTheNextRegistration) {
  state_.init_result = 0;
  // Registering succeeds although init would refuse, because init is first tried by the lookup.
  ASSERT_EQ(ENGINE_register_digests(engine_), 1);
  EXPECT_EQ(ENGINE_get_digest_engine(nid_sha256), nullptr);
  EXPECT_EQ(ENGINE_get_digest_engine(nid_sha256), nullptr);
  EXPECT_EQ(state_.inits, 1) << "the failed search is not repeated";
  EXPECT_EQ(ERR_peek_error(), 0ul) << "selection leaves no errors";
  state_.init_result = 1;
  // Registering again marks the cached failure stale, so the next lookup calls init a second time
  // and now succeeds.
  ASSERT_EQ(ENGINE_register_digests(engine_), 1);
  ENGINE* chosen = ENGINE_get_digest_engine(nid_sha256);
  EXPECT_EQ(chosen, engine_);
  ENGINE_finish(chosen);
}

TEST_F(EngineTableTest, NoInitFlagSelectsOnlyEnginesInitialisedElsewhere) {
  ENGINE_set_table_flags(ENGINE_TABLE_FLAG_NOINIT);
  ASSERT_EQ(ENGINE_register_digests(engine_), 1);
  EXPECT_EQ(ENGINE_get_digest_engine(nid_sha256), nullptr);
  ASSERT_EQ(ENGINE_init(engine_), 1);
  ENGINE_register_digests(engine_);  // marks the pile stale again
  ENGINE* chosen = ENGINE_get_digest_engine(nid_sha256);
  EXPECT_EQ(chosen, engine_);
  // Two functional references are open, one from the lookup and one from ENGINE_init, so two
  // finishes are needed.
  ENGINE_finish(chosen);
  ENGINE_finish(engine_);
  ENGINE_set_table_flags(0);
}

TEST_F(EngineTableTest, RecordGettersAndDefaultsByFlags) {
  EXPECT_EQ(ENGINE_get_digest(engine_, nid_sha256), state_.digest);
  EXPECT_EQ(ENGINE_get_digest(engine_, 4), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), ENGINE_R_UNIMPLEMENTED_DIGEST);
  EXPECT_EQ(ENGINE_get_cipher(engine_, nid_aes_128_ecb), state_.cipher);
  EXPECT_EQ(ENGINE_get_cipher(engine_, 419), nullptr);
  EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), ENGINE_R_UNIMPLEMENTED_CIPHER);

  EXPECT_EQ(ENGINE_set_default(engine_, 0), 1);
  EXPECT_EQ(ENGINE_get_digest_engine(nid_sha256), nullptr);
  EXPECT_EQ(ENGINE_set_default(engine_, ENGINE_METHOD_RSA | ENGINE_METHOD_DH), 1)
      << "families the engine lacks are left alone";
  EXPECT_EQ(ENGINE_get_default_RSA(), nullptr);
  // The space after the comma is skipped. RSA is accepted without effect because the engine has no
  // RSA method, and DIGESTS registers its digest.
  EXPECT_EQ(ENGINE_set_default_string(engine_, "RSA, DIGESTS"), 1);
  ENGINE* chosen = ENGINE_get_digest_engine(nid_sha256);
  EXPECT_EQ(chosen, engine_);
  ENGINE_finish(chosen);
}

TEST_F(EngineTableTest, DefaultStringRefusesEmptyAndUnknownWords) {
  // The error data carries the whole list, not just the word that failed: "RSA,NOPE" gives
  // "str=RSA,NOPE".
  for (const char* list : {"RSA,,DH", "RSA,NOPE", ""}) {
    EXPECT_EQ(ENGINE_set_default_string(engine_, list), 0) << list;
    const char* data = nullptr;
    int flags = 0;
    unsigned long code = ERR_get_error_line_data(nullptr, nullptr, &data, &flags);
    EXPECT_EQ(ERR_GET_REASON(code), ENGINE_R_INVALID_STRING) << list;
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data), std::string("str=") + list);
    ERR_clear_error();
  }
  EXPECT_EQ(ENGINE_get_digest_engine(nid_sha256), nullptr);
  // "D" is a prefix of DSA, the first word it matches.
  EXPECT_EQ(ENGINE_set_default_string(engine_, "D"), 1);
  // The match ended at DSA, so DIGESTS was not selected; the call still succeeded though the
  // engine has no DSA method.
  EXPECT_EQ(ENGINE_get_digest_engine(nid_sha256), nullptr);
}

TEST_F(EngineTableTest, RegisterAllCompleteSkipsEnginesThatAskSo) {
  // The register-all calls walk the engine list, so the engine must be in it. The flag holds back
  // ENGINE_register_all_complete, while ENGINE_register_all_digests ignores it.
  ASSERT_EQ(ENGINE_add(engine_), 1);
  ENGINE_set_flags(engine_, ENGINE_FLAGS_NO_REGISTER_ALL);
  ENGINE_register_all_complete();
  EXPECT_EQ(ENGINE_get_digest_engine(nid_sha256), nullptr);
  ENGINE_register_all_digests();
  ENGINE* chosen = ENGINE_get_digest_engine(nid_sha256);
  EXPECT_EQ(chosen, engine_);
  ENGINE_finish(chosen);
  ENGINE_unregister_digests(engine_);
  ENGINE_remove(engine_);
}

}  // namespace
