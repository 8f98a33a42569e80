// The constant-time CBC record MAC and MAC extraction against plain HMAC
// (nettle), and the padding check.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/ssl/record/nettle_records.h"
#include "tests/ssl/record/record_fixture.h"

namespace {

using namespace record_test;

// Compares the constant-time CBC helpers with MACs computed by nettle and with records laid out by
// hand. A well-formed record is data, MAC, then pad + 1 bytes of value pad, so a test knows where
// the MAC starts and which length must remain. The digest tests need only a digest context, the
// extraction test a bare SSL3_RECORD, and the padding tests a connection whose version decides
// whether an explicit IV comes first.
struct digest_case {
  const char* name;
  const EVP_MD* (*md)(void);
};
const digest_case digests[] = {{"MD5", EVP_md5},       {"SHA1", EVP_sha1},
                               {"SHA224", EVP_sha224}, {"SHA256", EVP_sha256},
                               {"SHA384", EVP_sha384}, {"SHA512", EVP_sha512}};

bytes pattern(std::size_t n, unsigned seed) {
  bytes b(n);
  // 131 is odd, so any 256 consecutive bytes differ and a rotated or shifted MAC cannot compare
  // equal. Seed 7 gives 7, 138, 13.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 131 + seed);
  return b;
}

using CbcDigestTest = qz_test::OpenerTest;

// Whatever the padding length, the MAC is the HMAC of header and data, and
// the secret of up to a block's size is taken as it is.
TEST_F(CbcDigestTest, EveryPaddingLengthGivesThePlainHmac) {
  for (const digest_case& d : digests) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ASSERT_EQ(EVP_DigestInit_ex(ctx, d.md(), nullptr), 1);
    const std::size_t md_size = static_cast<std::size_t>(EVP_MD_size(d.md()));
    const bytes secret = pattern(md_size, 7);
    const bytes header = unhex("0000000000000005 17 0303 0000");
    for (std::size_t data_len : {0u, 19u, 300u}) {
      const bytes data = pattern(data_len, 3);
      const bytes expected = nettle_hmac(d.name, secret, cat({header, data}));
      for (std::size_t pad = 0; pad <= 255; ++pad) {
        // The 0xEE bytes only hold the MAC's place: the expected HMAC stops at data_len, so
        // hashing any of them or the padding would show as a mismatch.
        bytes record = cat({data, bytes(md_size, 0xEE), bytes(pad + 1, static_cast<unsigned char>(pad))});
        unsigned char md[SSL3_CBC_MAX_MD_SIZE];
        std::size_t md_len = 0;
        ASSERT_EQ(ssl3_cbc_digest_record(ctx, md, &md_len, header.data(), record.data(),
                                         data_len + md_size, record.size(), secret.data(),
                                         secret.size()),
                  1);
        ASSERT_EQ(bytes(md, md + md_len), expected) << d.name << " data " << data_len << " pad " << pad;
      }
    }
    EVP_MD_CTX_free(ctx);
  }
}

TEST_F(CbcDigestTest, RefusesHugeRecordsAndOtherDigests) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ASSERT_EQ(EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr), 1);
  EXPECT_EQ(ssl3_cbc_record_digest_supported(ctx), 1);
  const unsigned char header[13] = {};
  unsigned char md[SSL3_CBC_MAX_MD_SIZE];
  // Starts nonzero so that the final check can tell a written 0 from an untouched value.
  std::size_t md_len = 99;
  // Refused on the public length alone, before any data is read.
  EXPECT_EQ(ssl3_cbc_digest_record(ctx, md, &md_len, header, nullptr, 100, 1048576, header, 13), 0);
  ASSERT_EQ(EVP_DigestInit_ex(ctx, EVP_ripemd160(), nullptr), 1);
  EXPECT_EQ(ssl3_cbc_record_digest_supported(ctx), 0);
  const bytes data(64, 1);
  EXPECT_EQ(ssl3_cbc_digest_record(ctx, md, &md_len, header, data.data(), 40, 64, header, 13), 0);
  EXPECT_EQ(md_len, 0u);
  EVP_MD_CTX_free(ctx);
}

// The MAC comes out in order wherever it lies: at the start of the scanned
// window (a long record with 255 bytes of padding), or at the very end.
TEST(CbcCopyMac, TakesTheMacFromAnyPosition) {
  const std::size_t md_size = 20;
  const bytes mac = pattern(md_size, 77);
  struct shape {
    std::size_t data_len, pad;
  };
  // The MAC can start at most md_size + 256 bytes before the end. For {600, 255} the record has
  // 600 + 20 + 256 = 876 bytes, and 876 - 276 = 600 is just where the MAC begins.
  for (shape sh : {shape{600, 255}, shape{0, 255}, shape{600, 0}, shape{5, 10}, shape{0, 0}}) {
    bytes rec_bytes = cat({pattern(sh.data_len, 1), mac, bytes(sh.pad + 1, static_cast<unsigned char>(sh.pad))});
    SSL3_RECORD rec{};
    rec.data = rec_bytes.data();
    rec.orig_len = rec_bytes.size();
    rec.length = sh.data_len + md_size;
    unsigned char out[SSL3_CBC_MAX_MD_SIZE];
    ASSERT_EQ(ssl3_cbc_copy_mac(out, &rec, md_size), 1);
    EXPECT_EQ(bytes(out, out + md_size), mac) << sh.data_len << "/" << sh.pad;
  }
  SSL3_RECORD rec{};
  unsigned char out[SSL3_CBC_MAX_MD_SIZE];
  rec.orig_len = 10;
  EXPECT_EQ(ssl3_cbc_copy_mac(out, &rec, 20), 0);
  // 65 is one byte more than the longest MAC, SHA-512's 64, so the record's ample length does not
  // help.
  rec.orig_len = 200;
  EXPECT_EQ(ssl3_cbc_copy_mac(out, &rec, 65), 0);
}

using CbcPaddingTest = RecordTest;

TEST_F(CbcPaddingTest, ChecksEveryPaddingByte) {
  use_tls(0x301);
  install(false, {EVP_aes_128_cbc(), bytes(16, 1), bytes(16, 2)});
  struct pad_case {
    const char* what;
    bytes record;
    std::size_t mac_size;
    int result;
    std::size_t length;
  };
  // 264 bytes whose last byte claims 256 of padding, starting at index 8. Index 10 is thus the
  // third padding byte, far from the end.
  bytes bad_255 = cat({bytes(8, 0), bytes(255, 0xFF), bytes{0xFF}});
  bad_255[10] = 0xFE;
  // A result of 0 means the length alone rules the record out: 20 bytes cannot hold a 20-byte MAC
  // and a length byte. Bad padding gives -1 and leaves the length as it was, while good padding
  // takes off pad + 1, as in 32 - 12 = 20.
  const pad_case cases[] = {
      {"good", cat({bytes(20, 9), bytes(12, 11)}), 20, 1, 20},
      {"full block", cat({bytes(16, 9), bytes(16, 15)}), 0, 1, 16},
      {"no padding", cat({bytes(15, 9), bytes{0}}), 0, 1, 15},
      {"one wrong byte", cat({bytes(20, 9), bytes{11, 11, 11, 10}, bytes(8, 11)}), 20, -1, 32},
      {"length 255, one byte differs", bad_255, 0, -1, 264},
      {"padding longer than the record allows", bytes(16, 15), 4, -1, 16},
      {"too short for MAC and length byte", bytes(20, 0), 20, 0, 20},
  };
  for (const pad_case& c : cases) {
    SSL3_RECORD rec = incoming(23, c.record);
    EXPECT_EQ(tls1_cbc_remove_padding(s(), &rec, 16, c.mac_size), c.result) << c.what;
    EXPECT_EQ(rec.length, c.length) << c.what;
  }
}

TEST_F(CbcPaddingTest, SkipsTheExplicitIv) {
  use_tls(0x302);
  install(false, {EVP_aes_128_cbc(), bytes(16, 1), bytes(16, 2)});
  SSL3_RECORD rec = incoming(23, cat({bytes(16, 0xAA), bytes(20, 9), bytes(12, 11)}));
  const unsigned char* payload = rec.data + 16;
  ASSERT_EQ(tls1_cbc_remove_padding(s(), &rec, 16, 20), 1);
  EXPECT_EQ(rec.data, payload);
  EXPECT_EQ(rec.length, 20u);
  // 48 bytes less the IV. The padding still counts here, unlike in length, because the MAC
  // extraction scans back from this end.
  EXPECT_EQ(rec.orig_len, 32u);
  // 32 bytes would satisfy the minimum of 21 if the IV were not counted; with it, 37 are needed.
  SSL3_RECORD short_rec = incoming(23, bytes(32, 0));
  EXPECT_EQ(tls1_cbc_remove_padding(s(), &short_rec, 16, 20), 0);
}

}  // namespace
