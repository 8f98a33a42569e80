// The suite's digests as the version reads them, the handshake-hash
// snapshot, the fragment sizes and the version names.
#include <gtest/gtest.h>

#include <cstring>

#include "ssl/session_local.h"
#include "support/raised_error.h"
#include "support/vector_files.h"
#include "tests/ssl/s3_fixture.h"
#include "tests/ssl/ssl_cipher_fixture.h"
#include "tolvane/evp.h"

namespace {

using ssl_test::suite_named;

class StateDigestTest : public ssl_test::StateTest {};

TEST_F(StateDigestTest, EffectiveDigestFlagsFollowTheVersion) {
  // Without a suite the flags are -1, and both digest lookups give null instead of a default.
  EXPECT_EQ(ssl_effective_digest_flags(s()), -1);  // no suite yet
  EXPECT_EQ(ssl_transcript_digest(s()), nullptr);
  EXPECT_EQ(ssl_prf_digest(s()), nullptr);
  const struct {
    const char* suite;
    int version;
    // The version's rules come from this method's encryption record, so each row pairs it with a
    // matching version number.
    const SSL_METHOD* enc_from;
    // Two digest indexes, one a byte, for the transcript and the PRF. 0x0404 holds 4 twice, and
    // index 4 is SHA-256; 0x0505 gives SHA-384 and 0x0909 the MD5+SHA-1 pair.
    long flags;
    const EVP_MD* transcript;
    const EVP_MD* prf;
  } cases[] = {
      // Before TLS 1.2 a PSK suite's SHA-384 PRF is the fixed MD5+SHA-1 one.
      {"PSK-AES256-CBC-SHA384", 0x301, SSLv3_method(), 0x0909, EVP_md5_sha1(), EVP_md5_sha1()},
      {"PSK-AES256-CBC-SHA384", 0x303, tlsv1_2_method(), 0x0505, EVP_sha384(), EVP_sha384()},
      // TLS 1.2 turns the default pair into SHA-256.
      {"AES128-SHA", 0x303, tlsv1_2_method(), 0x0404, EVP_sha256(), EVP_sha256()},
      {"AES128-SHA", 0x301, SSLv3_method(), 0x0909, EVP_md5_sha1(), EVP_md5_sha1()},
      {"ECDHE-RSA-AES256-GCM-SHA384", 0x303, tlsv1_2_method(), 0x0505, EVP_sha384(),
       EVP_sha384()},
  };
  for (const auto& c : cases) {
    use_method(c.version, c.enc_from);
    s3()->tmp.new_cipher = suite_named(c.suite);
    ASSERT_NE(s3()->tmp.new_cipher, nullptr) << c.suite;
    EXPECT_EQ(ssl_effective_digest_flags(s()), c.flags) << c.suite << " " << c.version;
    EXPECT_EQ(ssl_transcript_digest(s()), c.transcript) << c.suite << " " << c.version;
    EXPECT_EQ(ssl_prf_digest(s()), c.prf) << c.suite << " " << c.version;
  }
}

TEST_F(StateDigestTest, DigestIndexIsTakenAsAByte) {
  EXPECT_EQ(ssl_digest_by_index(0), EVP_md5());
  EXPECT_EQ(ssl_digest_by_index(1), EVP_sha1());
  EXPECT_EQ(ssl_digest_by_index(4), EVP_sha256());
  // Only the low byte counts: 0x104 becomes 4, SHA-256. In the same way -1 becomes 255, which is
  // past the table and gives null, as 12 does.
  EXPECT_EQ(ssl_digest_by_index(0x104), EVP_sha256());
  EXPECT_EQ(ssl_digest_by_index(12), nullptr);
  EXPECT_EQ(ssl_digest_by_index(-1), nullptr);
}

TEST_F(StateDigestTest, HandshakeHashIsASnapshotOfTheRunningDigest) {
  ASSERT_NE(ssl_replace_hash(&s3()->handshake_dgst, EVP_sha256()), nullptr);
  ASSERT_EQ(EVP_DigestUpdate(s3()->handshake_dgst, "abc", 3), 1);
  unsigned char out[64];
  std::size_t len = 0;
  // The hash is finished on a copy. Finishing the running context itself would make the later
  // update impossible, and the transcript has to keep growing.
  ASSERT_EQ(ssl_handshake_hash(s(), out, sizeof(out), &len), 1);
  EXPECT_EQ(qz_test::hex(out, len),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The running digest goes on from where it was.
  const char rest[] = "dbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  // The 3 bytes hashed before and these 53 form one 56-byte message, so the digest below matches
  // only if the first snapshot left the running state alone. The - 1 keeps the string's terminator
  // out.
  ASSERT_EQ(EVP_DigestUpdate(s3()->handshake_dgst, rest, sizeof(rest) - 1), 1);
  ASSERT_EQ(ssl_handshake_hash(s(), out, 32, &len), 1);
  EXPECT_EQ(qz_test::hex(out, len),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");

  // A buffer too small is an internal error and leaves the length alone.
  len = 7;
  // SHA-256 needs 32 bytes, which the call above supplied exactly; 31 is the largest size that
  // must fail.
  EXPECT_EQ(ssl_handshake_hash(s(), out, 31, &len), 0);
  EXPECT_EQ(len, 7U);
  EXPECT_EQ(qz_test::first_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_HANDSHAKE_HASH, ERR_R_INTERNAL_ERROR,
                                   "ssl/s3_digest"}));
  ssl_clear_hash_ctx(&s3()->handshake_dgst);
  EXPECT_EQ(s3()->handshake_dgst, nullptr);
  // The first failure's error is removed, so the one checked below belongs to the call without a
  // running digest.
  ERR_clear_error();
  EXPECT_EQ(ssl_handshake_hash(s(), out, sizeof(out), &len), 0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_R_INTERNAL_ERROR);
}

TEST_F(StateDigestTest, ReplaceHashWithoutDigestGivesAnEmptyContext) {
  EVP_MD_CTX* ctx = nullptr;
  ASSERT_NE(ssl_replace_hash(&ctx, EVP_sha1()), nullptr);
  EXPECT_EQ(EVP_MD_CTX_md(ctx), EVP_sha1());
  // The old context is freed by the replacement (the sanitizers watch).
  ASSERT_NE(ssl_replace_hash(&ctx, nullptr), nullptr);
  EXPECT_EQ(EVP_MD_CTX_md(ctx), nullptr);
  ssl_clear_hash_ctx(&ctx);
  // The first call has set the pointer to null, so clearing again has no effect and cannot free
  // twice.
  ssl_clear_hash_ctx(&ctx);
  EXPECT_EQ(ctx, nullptr);
}

TEST_F(StateDigestTest, FragmentSizesUnderTheNegotiatedLimit) {
  SSL_SESSION sess{};
  s()->session = &sess;
  const struct {
    // Modes 1 to 4 stand for 512, 1024, 2048 and 4096 bytes. 0 means nothing was negotiated, and 5
    // is out of range, so both fall back to the configured sizes.
    std::uint8_t mode;
    std::uint32_t max_send, split_send, max_expected, split_expected;
  } cases[] = {
      {0, 16384, 16384, 16384, 16384}, {0, 4096, 16384, 4096, 4096},
      {1, 16384, 16384, 512, 512},     {2, 16384, 16384, 1024, 1024},
      {3, 16384, 1000, 2048, 1000},    {4, 16384, 16384, 4096, 4096},
      {4, 1024, 2048, 4096, 1024},     {5, 8192, 16384, 8192, 8192},
  };
  // A negotiated size replaces max_send even when larger: mode 4 with 1024 gives 4096. The split
  // size is capped by both limits, so in that row 2048 fits under 4096 but is cut to the
  // configured 1024.
  for (const auto& c : cases) {
    sess.ext.max_fragment_len_mode = c.mode;
    s()->max_send_fragment = c.max_send;
    s()->split_send_fragment = c.split_send;
    EXPECT_EQ(ssl_get_max_send_fragment(s()), c.max_expected) << int(c.mode);
    EXPECT_EQ(ssl_get_split_send_fragment(s()), c.split_expected) << int(c.mode);
  }
  s()->session = nullptr;
  // With no session there is no negotiated limit, and the 8192 configured by the last row applies.
  EXPECT_EQ(ssl_get_max_send_fragment(s()), 8192U);
}

TEST_F(StateDigestTest, VersionNames) {
  const struct {
    int version;
    const char* name;
  } cases[] = {{0x304, "TLSv1.3"}, {0x303, "TLSv1.2"},  {0x302, "TLSv1.1"},
               {0x301, "TLSv1"},   {0x300, "SSLv3"},    {0xfefd, "DTLSv1.2"},
               {0xfeff, "DTLSv1"}, {0x100, "DTLSv0.9"}, {0x10000, "unknown"}};
  for (const auto& c : cases) {
    // The name depends on the version field alone, so the method record is left as it is. 0x10000
    // matches no single protocol version and yields "unknown".
    s()->version = c.version;
    EXPECT_STREQ(SSL_get_version(s()), c.name);
  }
}

}  // namespace
