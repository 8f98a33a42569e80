// Hello randoms, the master-secret step with the RFC 4279 pre-master
// secrets, and key agreement through ssl_derive with the RFC 7748 values.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>

#include "ssl/session_local.h"
#include "support/raised_error.h"
#include "support/vector_files.h"
#include "tests/ssl/s3_fixture.h"
#include "tests/ssl/ssl_cipher_fixture.h"
#include "tolvane/dh.h"
#include "tolvane/ec.h"
#include "tolvane/evp.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::unhex;
using ssl_test::suite_named;

// Checks hello randoms, the step from pre-master to master secret, and key agreement through
// ssl_derive. The fixture replaces the master-secret function with capture_master_secret, which
// records its input in derivation_input and answers derivation_result, so the tests see exactly
// which bytes reach the key derivation. Tests place a suite and secrets in s3()->tmp, make the
// call, and then check the recorded input and what was wiped or cleared. With a last argument of 0
// ssl_derive leaves the agreed value in tmp.pms; with 1 it carries on into the next secret.
constexpr const char* path = "tests/ssl/s3_secret_test";

struct pkey_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;

// What the key derivation was given, and its answer.
bytes derivation_input;
int derivation_result = 1;

// Writes 48 bytes of 0x4d, the length of a TLS master secret, so a test can recognise the result
// in the session. The output is filled even when derivation_result is 0.
int capture_master_secret(SSL*, unsigned char* out, unsigned char* p, std::size_t len,
                          std::size_t* secret_size) {
  // The bytes are copied because the caller wipes its secret afterwards; a saved pointer would
  // show zeros.
  derivation_input.assign(p, p + len);
  std::memset(out, 0x4d, 48);
  *secret_size = 48;
  return derivation_result;
}

// Secrets handed over to the connection are released with the library's own free, so they have to
// come from its allocator and not from a vector.
unsigned char* heap_copy(const bytes& b) {
  return static_cast<unsigned char*>(CRYPTO_memdup(b.data(), b.size(), path, __LINE__));
}

class StateSecretTest : public ssl_test::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    use_method(0x303, tlsv1_2_method());
    enc_.generate_master_secret = capture_master_secret;
    s()->session = &session_;
    derivation_input.clear();
    // These globals outlive a test: PlainSuitesPassTheSecretAndWipeIt ends with the result at 0,
    // which would make later derivations in the same process fail.
    derivation_result = 1;
  }
  void TearDown() override {
    // session_ is a member of the fixture and not heap memory, so the connection must let go of it
    // before the base teardown.
    s()->session = nullptr;
    StateTest::TearDown();
  }
  SSL_SESSION session_{};
};

TEST_F(StateSecretTest, HelloRandomWithDowngradeSentinels) {
  unsigned char a[32], b[32];
  ASSERT_EQ(ssl_make_hello_random(s(), 1, a, sizeof(a), 0), 1);
  ASSERT_EQ(ssl_make_hello_random(s(), 1, b, sizeof(b), 0), 1);
  EXPECT_NE(hex(a, 32), hex(b, 32));
  ASSERT_EQ(ssl_make_hello_random(s(), 1, a, sizeof(a), 1), 1);
  // The sentinel fills the last 8 of the 32 bytes, from offset 24. Argument 1 ends it in 01,
  // argument 2 in 00.
  EXPECT_EQ(hex(a + 24, 8), "444f574e47524401");  // "DOWNGRD" 1
  ASSERT_EQ(ssl_make_hello_random(s(), 1, a, sizeof(a), 2), 1);
  EXPECT_EQ(hex(a + 24, 8), "444f574e47524400");

  // Too short for the sentinel: filled, but a failure; below 4 untouched.
  unsigned char shorter[8] = {};
  // Eight bytes equal the sentinel's length and still fail, even though argument 0 asks for no
  // sentinel.
  EXPECT_EQ(ssl_make_hello_random(s(), 1, shorter, sizeof(shorter), 0), 0);
  unsigned char tiny[3] = {7, 7, 7};
  EXPECT_EQ(ssl_make_hello_random(s(), 0, tiny, sizeof(tiny), 0), 0);
  EXPECT_EQ(hex(tiny, 3), "070707");
}

TEST_F(StateSecretTest, HelloRandomStartsWithTheTimeWhenTheModeAsks) {
  // Bit 0x20 puts the time in a client's random and 0x40 in a server's. Each is also tried with
  // the other role, where the bytes must stay random.
  const struct {
    std::uint32_t mode;
    int server;
    bool timed;
  } cases[] = {{0x20, 0, true}, {0x20, 1, false}, {0x40, 1, true}, {0x40, 0, false}};
  for (const auto& c : cases) {
    s()->mode = c.mode;
    unsigned char r[32];
    // The clock may tick during the call, so the time is bracketed by two readings instead of
    // compared with one.
    const auto before = static_cast<std::uint32_t>(std::time(nullptr));
    ASSERT_EQ(ssl_make_hello_random(s(), c.server, r, sizeof(r), 0), 1);
    const auto after = static_cast<std::uint32_t>(std::time(nullptr));
    // The time is sent high byte first: 65 00 00 01 reads as 0x65000001.
    const std::uint32_t t = (std::uint32_t{r[0]} << 24) | (std::uint32_t{r[1]} << 16) |
                            (std::uint32_t{r[2]} << 8) | r[3];
    // Random leading bytes fall in that second only by a 2^-32 chance.
    EXPECT_EQ(t >= before && t <= after, c.timed) << c.mode << " " << c.server;
  }
}

// RFC 4279: other secret (zeros of the PSK's length for plain PSK) and the
// PSK, each behind a 2-byte length.
TEST_F(StateSecretTest, PskPremasterSecrets) {
  const bytes psk = unhex("0102030405");
  const bytes rsa_pms(48, 0xab);
  const bytes ecdh_z(32, 0xcd);
  // The length 0030 is the 48-byte RSA secret and 0020 the 32-byte shared value. Plain PSK passes
  // no other secret, so five zero bytes are expected, one for each byte of the PSK.
  const struct {
    const char* suite;
    bytes other;
    std::string expected;
  } cases[] = {
      {"PSK-AES128-CBC-SHA", {}, "0005" "0000000000" "0005" "0102030405"},
      {"RSA-PSK-AES128-CBC-SHA", rsa_pms, "0030" + hex(rsa_pms) + "0005" "0102030405"},
      {"ECDHE-PSK-AES128-CBC-SHA", ecdh_z, "0020" + hex(ecdh_z) + "0005" "0102030405"},
      {"DHE-PSK-AES128-CBC-SHA", ecdh_z, "0020" + hex(ecdh_z) + "0005" "0102030405"},
  };
  for (const auto& c : cases) {
    s3()->tmp.new_cipher = suite_named(c.suite);
    ASSERT_NE(s3()->tmp.new_cipher, nullptr) << c.suite;
    // Each call consumes the PSK and clears the field, so every round needs a new copy.
    s3()->tmp.psk = heap_copy(psk);
    s3()->tmp.psklen = psk.size();
    unsigned char* pms = c.other.empty() ? nullptr : heap_copy(c.other);
    // The last argument 1 gives pms away, to be freed by the call; the test doesn't touch it
    // again.
    ASSERT_EQ(ssl_make_master_secret(s(), pms, c.other.size(), 1), 1) << c.suite;
    EXPECT_EQ(hex(derivation_input), c.expected) << c.suite;
    EXPECT_EQ(s3()->tmp.psk, nullptr);
    EXPECT_EQ(s3()->tmp.psklen, 0U);
    EXPECT_EQ(session_.master_key_length, 48U);
    EXPECT_EQ(hex(session_.master_key, 4), "4d4d4d4d");
  }
}

TEST_F(StateSecretTest, PlainSuitesPassTheSecretAndWipeIt) {
  s3()->tmp.new_cipher = suite_named("AES128-SHA");
  s()->server = 0;
  bytes secret(48, 0x33);
  // Kept by the caller: wiped, not freed; a client forgets its own copy.
  s3()->tmp.pms = secret.data();
  // The field points into the vector's storage. It has to be cleared by the call, or the
  // connection would be left holding memory that secret owns.
  s3()->tmp.pmslen = secret.size();
  ASSERT_EQ(ssl_make_master_secret(s(), secret.data(), secret.size(), 0), 1);
  EXPECT_EQ(hex(derivation_input), std::string(96, '3'));
  EXPECT_EQ(secret, bytes(48, 0));
  EXPECT_EQ(s3()->tmp.pms, nullptr);
  EXPECT_EQ(s3()->tmp.pmslen, 0U);

  // A server keeps its field; a failed derivation still wipes the secret.
  s()->server = 1;
  secret.assign(48, 0x44);
  derivation_result = 0;
  // On the server the field stays set after the call, so this copy comes from the heap: the
  // connection still holds it when the test ends.
  unsigned char* kept = heap_copy(secret);
  s3()->tmp.pms = kept;
  s3()->tmp.pmslen = 48;
  EXPECT_EQ(ssl_make_master_secret(s(), kept, 48, 0), 0);
  EXPECT_EQ(s3()->tmp.pms, kept);
  EXPECT_EQ(hex(kept, 48), std::string(96, '0'));
}

// The result is null if the library rejects the type or the length of the bytes.
pkey_ptr raw_key(int type, const std::string& hex_value, bool priv) {
  const bytes b = unhex(hex_value);
  return pkey_ptr(priv ? EVP_PKEY_new_raw_private_key(type, nullptr, b.data(), b.size())
                       : EVP_PKEY_new_raw_public_key(type, nullptr, b.data(), b.size()));
}

TEST_F(StateSecretTest, DerivesTheRfc7748Values) {
  const struct {
    int type;
    const char* file;
  } curves[] = {{EVP_PKEY_X25519, "cavp/asymmetric/X25519/rfc7748.txt"},
                {EVP_PKEY_X448, "cavp/asymmetric/X448/rfc7748.txt"}};
  // Counts the records, since loops over an empty or shortened vector file would pass without
  // testing anything.
  int checked = 0;
  for (const auto& curve : curves) {
    for (const auto& r : qz_test::nist_records(curve.file)) {
      pkey_ptr own = raw_key(curve.type, r.at("INPUT_SCALAR"), true);
      pkey_ptr peer = raw_key(curve.type, r.at("INPUT_U"), false);
      ASSERT_NE(own, nullptr);
      ASSERT_NE(peer, nullptr);
      ASSERT_EQ(ssl_derive(s(), own.get(), peer.get(), 0), 1) << curve.file << r.at("COUNT");
      EXPECT_EQ(hex(s3()->tmp.pms, s3()->tmp.pmslen), r.at("OUTPUT_U"));
      ++checked;
    }
  }
  EXPECT_EQ(checked, 6);
}

TEST_F(StateSecretTest, DerivedSecretFeedsTheMasterSecret) {
  s3()->tmp.new_cipher = suite_named("ECDHE-RSA-AES128-GCM-SHA256");
  const auto r = qz_test::nist_records("cavp/asymmetric/X25519/rfc7748.txt").front();
  pkey_ptr own = raw_key(EVP_PKEY_X25519, r.at("INPUT_SCALAR"), true);
  pkey_ptr peer = raw_key(EVP_PKEY_X25519, r.at("INPUT_U"), false);
  ASSERT_EQ(ssl_derive(s(), own.get(), peer.get(), 1), 1);
  // An ECDHE-RSA suite has no PSK to mix in, so the agreed value arrives unchanged, without length
  // prefixes.
  EXPECT_EQ(hex(derivation_input), r.at("OUTPUT_U"));
  EXPECT_EQ(s3()->tmp.pms, nullptr);

  // TLS 1.3 hands it to the key schedule: early secret, then handshake
  // secret (their values are the key schedule's tests).
  use_method(0x304, tlsv1_3_method());
  EXPECT_EQ(ssl_derive(s(), own.get(), peer.get(), 1), 1);
  // Compares with 32 zero bytes: this shows that the secret was written, not that its value is
  // right.
  EXPECT_NE(hex(s()->early_secret, 32), std::string(64, '0'));
  EXPECT_NE(hex(s()->handshake_secret, 32), std::string(64, '0'));
}

TEST_F(StateSecretTest, DerivationFailuresAreInternalErrors) {
  const auto r = qz_test::nist_records("cavp/asymmetric/X25519/rfc7748.txt").front();
  pkey_ptr x25519 = raw_key(EVP_PKEY_X25519, r.at("INPUT_SCALAR"), true);
  const auto r448 = qz_test::nist_records("cavp/asymmetric/X448/rfc7748.txt").front();
  pkey_ptr x448 = raw_key(EVP_PKEY_X448, r448.at("INPUT_U"), false);
  const qz_test::raised_error internal{ERR_LIB_SSL, SSL_F_SSL_DERIVE, ERR_R_INTERNAL_ERROR,
                                       "ssl/s3_derive"};
  EXPECT_EQ(ssl_derive(s(), nullptr, x25519.get(), 0), 0);
  // A null key is checked through the first error raised, the later cases through the last,
  // because the EVP layer can queue an error of its own before ssl_derive adds the internal one.
  EXPECT_EQ(qz_test::first_raised_error(), internal);
  ERR_clear_error();
  EXPECT_EQ(ssl_derive(s(), x25519.get(), nullptr, 0), 0);
  EXPECT_EQ(qz_test::last_raised_error(), internal);
  ERR_clear_error();
  // An X25519 key can't agree with an X448 one, so this fails on the key types and not on a
  // missing key.
  EXPECT_EQ(ssl_derive(s(), x25519.get(), x448.get(), 0), 0);
  EXPECT_EQ(qz_test::last_raised_error(), internal);
  EXPECT_EQ(s3()->tmp.pms, nullptr);
}

// Finite-field agreement over wrapped DH parameters, both ways.
TEST_F(StateSecretTest, DhKeysFromWrappedParameters) {
  DH* dh = DH_get_2048_256();
  ASSERT_NE(dh, nullptr);
  pkey_ptr params(ssl_wrap_dh_key(dh));
  ASSERT_NE(params, nullptr);
  // The same pointer comes back, so the parameters are shared and not copied.
  EXPECT_EQ(EVP_PKEY_get0_DH(params.get()), dh);
  DH_free(dh);  // the key holds its own reference
  pkey_ptr a(ssl_keygen_from_params(params.get()));
  pkey_ptr b(ssl_keygen_from_params(params.get()));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(ssl_derive(s(), a.get(), b.get(), 0), 1);
  const std::string ab = hex(s3()->tmp.pms, s3()->tmp.pmslen);
  ASSERT_EQ(ssl_derive(s(), b.get(), a.get(), 0), 1);  // the first one is wiped and freed
  EXPECT_EQ(hex(s3()->tmp.pms, s3()->tmp.pmslen), ab);
  // The agreed value without its leading zero bytes: 256 bytes, or fewer
  // for one time in 256.
  ASSERT_LE(s3()->tmp.pmslen, 256U);
  // A length under 250 would take at least seven leading zero bytes, a chance far below one in
  // 2^50.
  EXPECT_GE(s3()->tmp.pmslen, 250U);
  EXPECT_NE(s3()->tmp.pms[0], 0);
  EXPECT_EQ(ssl_keygen_from_params(nullptr), nullptr);
}

}  // namespace
