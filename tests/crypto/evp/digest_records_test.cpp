// The built-in digest records through the digest contexts: published
// vectors for every record, the numbers each record carries, feeding in any
// pieces, and the two controls some records add.
#include <cstring>
#include <string>

#include "crypto/evp/digest_fixtures.h"
#include "crypto/evp/evp_local.h"
#include "support/opener_fixture.h"
#include "tolvane/md5.h"
#include "tolvane/sha.h"

namespace {

using namespace evp_test;
using qz_test::hex;
using qz_test::text_bytes;
using qz_test::unhex;

using DigestRecordTest = qz_test::OpenerTest;

// One row per built-in record, with the values its accessors must report. The test parameter is a
// copy of the row, but its pointers refer to constant strings and functions.
struct record_row {
  const char* name;
  // The getter is stored rather than its result, so a test can call it twice and compare the
  // pointers.
  const EVP_MD* (*get)();
  int type, pkey_type, md_size, block_size;
  unsigned long flags;
  // Published vectors in the NIST form (Len, Msg, MD or Output), or none.
  const char* file;
  // The name of the expected value in the vector file: "MD" for most files, "Output" for the SHAKE
  // ones. It is null together with file.
  const char* digest_field;
};

constexpr unsigned long absent = EVP_MD_FLAG_DIGALGID_ABSENT;

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores. A row with a vector file also needs its digest_field, which the vector test reads
// without a check.
const record_row records[] = {
    {"md_null", EVP_md_null, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"md2", EVP_md2, 3, 7, 16, 16, 0, nullptr, nullptr},
    {"md4", EVP_md4, 257, 396, 16, 64, 0, nullptr, nullptr},
    {"md5", EVP_md5, 4, 8, 16, 64, 0, "cavp/hashes/MD5/rfc-1321.txt", "MD"},
    {"md5_sha1", EVP_md5_sha1, 114, 114, 36, 64, 0, nullptr, nullptr},
    {"mdc2", EVP_mdc2, 95, 96, 16, 8, 0, nullptr, nullptr},
    {"ripemd160", EVP_ripemd160, 117, 119, 20, 64, 0, "cavp/hashes/ripemd160/ripevectors.txt",
     "MD"},
    {"sha1", EVP_sha1, 64, 65, 20, 64, absent, "cavp/hashes/SHA1/SHA1ShortMsg.rsp", "MD"},
    {"sha224", EVP_sha224, 675, 671, 28, 64, absent, "cavp/hashes/SHA2/SHA224ShortMsg.rsp", "MD"},
    {"sha256", EVP_sha256, 672, 668, 32, 64, absent, "cavp/hashes/SHA2/SHA256ShortMsg.rsp", "MD"},
    {"sha384", EVP_sha384, 673, 669, 48, 128, absent, "cavp/hashes/SHA2/SHA384ShortMsg.rsp", "MD"},
    {"sha512", EVP_sha512, 674, 670, 64, 128, absent, "cavp/hashes/SHA2/SHA512ShortMsg.rsp", "MD"},
    {"sha512_224", EVP_sha512_224, 1094, 1145, 28, 128, absent,
     "cavp/hashes/SHA2/SHA512_224ShortMsg.rsp", "MD"},
    {"sha512_256", EVP_sha512_256, 1095, 1146, 32, 128, absent,
     "cavp/hashes/SHA2/SHA512_256ShortMsg.rsp", "MD"},
    {"sha3_224", EVP_sha3_224, 1096, 1116, 28, 144, absent, "cavp/hashes/SHA3/SHA3_224ShortMsg.rsp",
     "MD"},
    {"sha3_256", EVP_sha3_256, 1097, 1117, 32, 136, absent, "cavp/hashes/SHA3/SHA3_256ShortMsg.rsp",
     "MD"},
    {"sha3_384", EVP_sha3_384, 1098, 1118, 48, 104, absent, "cavp/hashes/SHA3/SHA3_384ShortMsg.rsp",
     "MD"},
    {"sha3_512", EVP_sha3_512, 1099, 1119, 64, 72, absent, "cavp/hashes/SHA3/SHA3_512ShortMsg.rsp",
     "MD"},
    {"shake128", EVP_shake128, 1100, 0, 16, 168, EVP_MD_FLAG_XOF,
     "cavp/hashes/SHAKE/SHAKE128ShortMsg.rsp", "Output"},
    {"shake256", EVP_shake256, 1101, 0, 32, 136, EVP_MD_FLAG_XOF,
     "cavp/hashes/SHAKE/SHAKE256ShortMsg.rsp", "Output"},
    {"whirlpool", EVP_whirlpool, 804, 0, 64, 64, 0, nullptr, nullptr},
    {"blake2b512", EVP_blake2b512, 1056, 0, 64, 128, 0, "cavp/hashes/blake2/blake2b.txt", "MD"},
    {"blake2s256", EVP_blake2s256, 1057, 0, 32, 64, 0, "cavp/hashes/blake2/blake2s.txt", "MD"},
    {"sm3", EVP_sm3, 1143, 1144, 32, 64, 0, "cavp/hashes/SM3/oscca.txt", "MD"},
};

class DigestRecords : public qz_test::OpenerTest,
                      public ::testing::WithParamInterface<record_row> {};

TEST_P(DigestRecords, CarryTheirNumbersAndStayTheSame) {
  const record_row& r = GetParam();
  const EVP_MD* md = r.get();
  ASSERT_NE(md, nullptr);
  // Callers compare records by address, as the control check below does, so every call must return
  // the same one.
  EXPECT_EQ(r.get(), md);
  EXPECT_EQ(EVP_MD_type(md), r.type);
  EXPECT_EQ(EVP_MD_pkey_type(md), r.pkey_type);
  EXPECT_EQ(EVP_MD_size(md), r.md_size);
  EXPECT_EQ(EVP_MD_block_size(md), r.block_size);
  EXPECT_EQ(EVP_MD_flags(md), r.flags);
  // No built-in record has a copy or cleanup slot, so copying and clearing their states is left to
  // the context alone.
  EXPECT_EQ(md->copy, nullptr);
  EXPECT_EQ(md->cleanup, nullptr);
  // A control slot is expected on the two SHAKE records for the output length, and on SHA-1 and
  // the joined MD5 and SHA-1 record for the SSL 3 master secret. Elsewhere its absence is checked
  // too.
  EXPECT_EQ(md->md_ctrl != nullptr,
            r.flags == EVP_MD_FLAG_XOF || md == EVP_sha1() || md == EVP_md5_sha1());
}

// A suite of its own, so that it can be instantiated with fewer rows. A test added to
// DigestRecords would run for the rows without a file as well.
class DigestVectorFiles : public DigestRecords {};

std::vector<record_row> with_vector_files() {
  std::vector<record_row> rows;
  for (const record_row& r : records) {
    // Rows without a file are left out here; their values are checked in
    // PublishedValuesOfTheOtherRecords.
    if (r.file != nullptr) rows.push_back(r);
  }
  return rows;
}

TEST_P(DigestVectorFiles, OneShotAndThroughAContext) {
  const record_row& r = GetParam();
  // One context serves all vectors of the file, so each message after the first also tests
  // starting again after a final.
  auto d = through_context(r.get());
  int checked = 0;
  for (auto& v : qz_test::nist_records(r.file)) {
    const bytes msg = qz_test::nist_message(v);
    const std::string& want = v.at(r.digest_field);
    ASSERT_EQ(hex(oneshot(r.get(), msg)), want) << r.name << " Len=" << v.at("Len");
    // The same message goes through init, update and final, so a fault in only one of the two
    // paths can be told apart.
    ASSERT_EQ(hex(qz_test::digest_whole(d, msg)), want) << r.name << " Len=" << v.at("Len");
    ++checked;
  }
  // Without a lower bound the test would pass on a file that gave no records at all.
  EXPECT_GE(checked, 6) << r.name;
}

// One call, every split into two, and pieces of every size up to 70 give
// the same digest.
TEST_P(DigestRecords, AnyFeedingGivesTheSameDigest) {
  auto d = through_context(GetParam().get());
  // 168 is the largest block size in the table, that of SHAKE128. The 2 * 168 + 3 = 339 bytes thus
  // hold at least two whole blocks for every record that has a block size. Pieces of up to 70
  // bytes go past the common 64-byte block.
  qz_test::expect_any_feeding(d, qz_test::counting_bytes(2 * 168 + 3), 70);
}

// Makes the tests appear under the record's name instead of an index.
std::string row_name(const ::testing::TestParamInfo<record_row>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(All, DigestRecords, ::testing::ValuesIn(records), row_name);
INSTANTIATE_TEST_SUITE_P(All, DigestVectorFiles, ::testing::ValuesIn(with_vector_files()),
                         row_name);

// Records whose published values are in no vector file.
TEST_F(DigestRecordTest, PublishedValuesOfTheOtherRecords) {
  const struct {
    const EVP_MD* md;
    const char* msg;
    const char* want;
  } cases[] = {
      // RFC 1319 and RFC 1320.
      {EVP_md2(), "abc", "da853b0d3f88d99b30283a69e6ded6bb"},
      {EVP_md2(), "message digest", "ab4f496bfb2a530b219ff33031fe06b0"},
      {EVP_md4(), "abc", "a448017aaf21d8525fc10ae87aa6729d"},
      {EVP_md4(), "message digest", "d9130a8164549fe818874806e1c7014b"},
      // ISO/IEC 10118-2 with padding 1.
      {EVP_mdc2(), "Now is the time for all ", "42e50cd224baceba760bdd2bd409281a"},
      // The Whirlpool authors' ISO test vectors (also Botan's value).
      {EVP_whirlpool(), "abc",
       "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c"
       "7181eebdb6c57e277d0e34957114cbd6c797fc9d95d8b582d225292076d4eef5"},
      // MD5("abc") followed by SHA-1("abc").
      {EVP_md5_sha1(), "abc",
       "900150983cd24fb0d6963f7d28e17f72a9993e364706816aba3e25717850c26c9cd0d89d"},
      {EVP_md_null(), "abc", ""},
  };
  for (const auto& c : cases) {
    // The null digest gives no bytes, so its hex is the empty string in the table. The type is
    // printed because the rows carry no name.
    EXPECT_EQ(hex(oneshot(c.md, text_bytes(c.msg))), c.want) << EVP_MD_type(c.md) << " " << c.msg;
  }
}

// The null digest finishes with size 0 and writes nothing.
TEST_F(DigestRecordTest, NullDigestWritesNothing) {
  auto ctx = new_md_ctx();
  ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), EVP_md_null(), nullptr), 1);
  EXPECT_EQ(EVP_DigestUpdate(ctx.get(), "abc", 3), 1);
  unsigned char out[4] = {0x5a, 0x5a, 0x5a, 0x5a};
  // 99 is a value the final must replace: a size left alone would fail the check for 0.
  unsigned int size = 99;
  EXPECT_EQ(EVP_DigestFinal_ex(ctx.get(), out, &size), 1);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(hex(out, 4), "5a5a5a5a");
}

// RFC 6101 section 5.6.8: hash(master_secret + pad_2 + hash(handshake_messages
// + master_secret + pad_1)), with 48-byte pads for MD5 and 40-byte pads for
// SHA-1.
bytes ssl3_expected(bool md5, const bytes& handshake, const bytes& ms) {
  const std::size_t pad = md5 ? 48 : 40;
  // The order is part of the definition: messages, then secret, then the 0x36 pad. The secret
  // comes before its pad in the outer hash too.
  bytes inner_in = handshake;
  inner_in.insert(inner_in.end(), ms.begin(), ms.end());
  inner_in.insert(inner_in.end(), pad, 0x36);
  // 20 bytes fit either inner digest; for MD5 only the first 16 are filled.
  unsigned char inner[20];
  if (md5) {
    // The one-shot library functions are used so that the expected value does not pass through the
    // digest contexts being tested.
    MD5(inner_in.data(), inner_in.size(), inner);
  } else {
    SHA1(inner_in.data(), inner_in.size(), inner);
  }
  bytes outer_in = ms;
  outer_in.insert(outer_in.end(), pad, 0x5c);
  // Only the inner digest's own length is added, or the MD5 form would take in 4 unset bytes.
  outer_in.insert(outer_in.end(), inner, inner + (md5 ? 16 : 20));
  bytes out(md5 ? 16 : 20);
  if (md5) {
    MD5(outer_in.data(), outer_in.size(), out.data());
  } else {
    SHA1(outer_in.data(), outer_in.size(), out.data());
  }
  return out;
}

TEST_F(DigestRecordTest, Ssl3MasterSecretControlGivesTheCertificateVerifyHash) {
  const bytes handshake = qz_test::counting_bytes(300);
  // Making 49 bytes and dropping the first leaves a 48-byte secret that starts one step later than
  // the handshake bytes, so swapping the two inputs would change the hash.
  bytes ms = qz_test::counting_bytes(49);
  ms.erase(ms.begin());
  for (const EVP_MD* md : {EVP_sha1(), EVP_md5_sha1()}) {
    const bool both = md == EVP_md5_sha1();
    auto ctx = new_md_ctx();
    ASSERT_EQ(EVP_DigestInit_ex(ctx.get(), md, nullptr), 1);
    ASSERT_EQ(EVP_DigestUpdate(ctx.get(), handshake.data(), handshake.size()), 1);
    // A short secret leaves the state as it was.
    bytes before(static_cast<const std::uint8_t*>(EVP_MD_CTX_md_data(ctx.get())),
                 static_cast<const std::uint8_t*>(EVP_MD_CTX_md_data(ctx.get())) + md->ctx_size);
    // The secret has to be exactly 48 bytes; 47 is answered with 0, and the snapshot shows that
    // nothing was hashed before the refusal.
    EXPECT_EQ(EVP_MD_CTX_ctrl(ctx.get(), EVP_CTRL_SSL3_MASTER_SECRET, 47, ms.data()), 0);
    EXPECT_EQ(std::memcmp(before.data(), EVP_MD_CTX_md_data(ctx.get()), before.size()), 0);
    EXPECT_EQ(md->md_ctrl(ctx.get(), EVP_CTRL_SSL3_MASTER_SECRET, 47, ms.data()), 0);
    // Called directly, the slot answers -2 to a command it does not take. Through EVP_MD_CTX_ctrl
    // the same command on SHA-1 gives 0, so the context turns one into the other.
    EXPECT_EQ(md->md_ctrl(ctx.get(), EVP_MD_CTRL_XOF_LEN, 48, ms.data()), -2);
    EXPECT_EQ(md->md_ctrl(nullptr, EVP_CTRL_SSL3_MASTER_SECRET, 48, ms.data()), 0);

    // The control comes after all handshake data and before the final. It adds the secret and
    // first pad, then sets up the outer hash, so the ordinary final gives the finished value.
    ASSERT_EQ(EVP_MD_CTX_ctrl(ctx.get(), EVP_CTRL_SSL3_MASTER_SECRET, 48, ms.data()), 1);
    unsigned char out[36];
    ASSERT_EQ(EVP_DigestFinal_ex(ctx.get(), out, nullptr), 1);
    std::string want = hex(ssl3_expected(false, handshake, ms));
    // The joined record puts the 16 bytes of MD5 before the 20 of SHA-1, 36 in all, and each half
    // uses its own pad length.
    if (both) want = hex(ssl3_expected(true, handshake, ms)) + want;
    // Two hex digits stand for a byte, so this compares 20 bytes for SHA-1 and 36 for the joined
    // record.
    EXPECT_EQ(hex(out, want.size() / 2), want);
  }
}

// SHA-512/224 and SHA-512/256 share SHA-512's update and final but start
// from their own values (FIPS 180-4 examples).
TEST_F(DigestRecordTest, TruncatedSha512FormsGiveTheirOwnResults) {
  // Because the starting values differ, these results are not the first 28 or 32 bytes of the
  // SHA-512 digest. A record with the wrong init would give just those.
  EXPECT_EQ(hex(oneshot(EVP_sha512_224(), text_bytes("abc"))),
            "4634270f707b6a54daae7530460842e20e37ed265ceee9a43e8924aa");
  EXPECT_EQ(hex(oneshot(EVP_sha512_256(), text_bytes("abc"))),
            "53048e2681941ef99b2e29b76b4c7dabe4c2d0c634fc6d46e0e2f13107e7af23");
}

}  // namespace
