// The verifier base: loading verifier files (groups, users, skipped and
// broken lines), lookups and substitute records for unknown users, new
// verifiers as numbers and texts, and the SRP base64 form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "crypto/srp/srp_local.h"
#include "support/opener_fixture.h"
#include "support/test_random.h"
#include "support/wipe_checking_allocator.h"
#include "tolvane/evp.h"
#include "tolvane/srp.h"

namespace {

// Writes small verifier files into a temporary folder, loads them into a verifier base and checks
// what lookups return. text_of encodes bytes and numbers in the SRP base64 form that the files and
// the text interface use, so the lines can be built from plain values. Records from
// SRP_VBASE_get_by_user stay with the base, while those from SRP_VBASE_get1_by_user belong to the
// caller and go into user_ptr. The remaining tests create verifiers as numbers and texts and
// follow the seed key through substitute records to its release.
struct bn_free {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using bn_ptr = std::unique_ptr<BIGNUM, bn_free>;
struct vbase_free {
  void operator()(SRP_VBASE* vb) const { SRP_VBASE_free(vb); }
};
using vbase_ptr = std::unique_ptr<SRP_VBASE, vbase_free>;
struct user_free {
  void operator()(SRP_user_pwd* u) const { SRP_user_pwd_free(u); }
};
using user_ptr = std::unique_ptr<SRP_user_pwd, user_free>;

std::string text_of(const std::vector<unsigned char>& bytes) {
  // Four characters for each started group of three bytes, plus the closing zero: 20 bytes get
  // room for 29.
  std::vector<char> out((bytes.size() + 2) / 3 * 4 + 1);
  EXPECT_EQ(srp_b64_encode(out.data(), bytes.data(), static_cast<int>(bytes.size())), 1);
  return out.data();
}

std::string text_of(const BIGNUM* n) {
  // Rounds the bits up to whole bytes, so the 3 bits of the number 5 take one byte.
  std::vector<unsigned char> bytes(static_cast<size_t>((BN_num_bits(n) + 7) / 8));
  BN_bn2bin(n, bytes.data());
  return text_of(bytes);
}

class SrpVerifierTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    qz_test::use_test_random();
    // mkdtemp writes the chosen name over the X letters, so this must be an array and not a
    // literal.
    char pattern[] = "/tmp/qz_srp_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // Ties the prefix QZSRP to the folder, so that QZSRP:verifiers names the file written by load.
    standin_set_assign("QZSRP", folder_.c_str());
  }
  void TearDown() override {
    std::system(("rm -rf " + folder_).c_str());
    OpenerTest::TearDown();
  }
  // Writes the lines and loads them into the base.
  int load(SRP_VBASE* vb, const std::string& lines) {
    // The stream is a temporary and is closed at the end of this statement, so the file is
    // complete when SRP_VBASE_init reads it. A second load replaces the earlier lines.
    std::ofstream(folder_ + "/verifiers") << lines;
    char name[] = "QZSRP:verifiers";
    return SRP_VBASE_init(vb, name);
  }
  std::string folder_;
};

TEST_F(SrpVerifierTest, Base64Form) {
  EXPECT_EQ(text_of({0x01}), "01");
  // Padding goes in front and its characters are dropped. 00 01 00 splits into the 6-bit values 0,
  // 0, 4, 0, and of 0040 the last three characters remain.
  EXPECT_EQ(text_of({0x01, 0x00}), "040");
  EXPECT_EQ(text_of({0xFF, 0xFF, 0xFF}), "////");
  unsigned char out[8];
  ASSERT_EQ(srp_b64_decode(out, sizeof(out), "01"), 1);
  EXPECT_EQ(out[0], 0x01);
  ASSERT_EQ(srp_b64_decode(out, sizeof(out), "040"), 2);
  EXPECT_EQ(out[0], 0x01);
  EXPECT_EQ(out[1], 0x00);
  // Five characters leave one over after a group of four, and its 6 bits cannot hold a byte.
  EXPECT_EQ(srp_b64_decode(out, sizeof(out), "01234"), -1);
  EXPECT_EQ(srp_b64_decode(out, sizeof(out), ""), 0);
  // Eight characters stand for 6 bytes, but the room is 2.
  EXPECT_EQ(srp_b64_decode(out, 2, "////////"), -1);
}

// RFC 5054 appendix B: alice, password123 and the given salt give the
// published verifier.
TEST_F(SrpVerifierTest, Rfc5054Verifier) {
  const SRP_gN* group = SRP_get_default_gN("1024");
  BIGNUM* s = nullptr;
  BN_hex2bn(&s, "BEB25379D1A8581EB5A727673A2441EE");
  BIGNUM* given = s;
  BIGNUM* v = nullptr;
  ASSERT_EQ(SRP_create_verifier_BN("alice", "password123", &s, &v, group->N, group->g), 1);
  // A salt that is passed in is used as it is and not replaced, so s still belongs to the test.
  EXPECT_EQ(s, given);
  bn_ptr expected;
  BIGNUM* e = nullptr;
  BN_hex2bn(&e,
            "7E273DE8696FFC4F4E337D05B4B375BEB0DDE1569E8FA00A9886D8129BADA1F1822223CA1A605B530E"
            "379BA4729FDC59F105B4787E5186F5C671085A1447B52A48CF1970B4FB6F8400BBF4CEBFBB168152E0"
            "8AB5EA53D15C1AFF87B2B9DA6E04E058AD51CC72BFC9033B564E26480D78E955A5E29E7AB245DB2BE3"
            "15E2099AFB");
  expected.reset(e);
  EXPECT_EQ(BN_cmp(v, expected.get()), 0);
  // The text form gives the same verifier.
  const std::string salt_text = text_of(s);
  char* salt = const_cast<char*>(salt_text.c_str());
  char* verifier = nullptr;
  // With a null N the last argument is the name of a known group, and that name is returned.
  EXPECT_STREQ(SRP_create_verifier("alice", "password123", &salt, &verifier, nullptr, "1024"),
               "1024");
  EXPECT_EQ(verifier, text_of(expected.get()));
  CRYPTO_free(verifier, __FILE__, __LINE__);
  BN_free(s);
  BN_clear_free(v);
  // Without a place for the salt the call is refused.
  EXPECT_EQ(SRP_create_verifier_BN("alice", "pw", nullptr, &v, group->N, group->g), 0);
}

TEST_F(SrpVerifierTest, CreateVerifierTexts) {
  const SRP_gN* group = SRP_get_default_gN("2048");
  char* salt = nullptr;
  char* verifier = nullptr;
  EXPECT_STREQ(SRP_create_verifier("bob", "secret", &salt, &verifier, nullptr, "2048"), "2048");
  ASSERT_NE(salt, nullptr);
  // 20 bytes give 27 characters: 18 bytes make 24, and the last two bytes make 3.
  EXPECT_EQ(std::strlen(salt), 27u);
  CRYPTO_free(verifier, __FILE__, __LINE__);
  verifier = nullptr;
  const std::string N = text_of(group->N), g = text_of(group->g);
  // A group given as texts has no name, so the answer is an asterisk. The salt of the first call
  // is passed in again.
  EXPECT_STREQ(SRP_create_verifier("bob", "secret", &salt, &verifier, N.c_str(), g.c_str()), "*");
  CRYPTO_free(verifier, __FILE__, __LINE__);
  CRYPTO_free(salt, __FILE__, __LINE__);
  // Cleared after being freed, so that the checks at the end can show that failed calls leave both
  // null.
  salt = nullptr;
  verifier = nullptr;
  EXPECT_EQ(SRP_create_verifier("bob", "secret", &salt, &verifier, nullptr, "no group"), nullptr);
  // N as text without g is not a group.
  EXPECT_EQ(SRP_create_verifier("bob", "secret", &salt, &verifier, N.c_str(), nullptr), nullptr);
  EXPECT_EQ(salt, nullptr);
  EXPECT_EQ(verifier, nullptr);
}

TEST_F(SrpVerifierTest, LoadsGroupsAndUsers) {
  vbase_ptr vb(SRP_VBASE_new(nullptr));
  const std::string N = text_of({0x17}), g = text_of({0x05});
  const std::string lines = "I\t" + N + "\t" + g + "\tgrp\t\t\n" +
                            "V\t" + text_of({0x0A}) + "\t" + text_of({0x0B}) + "\talice\tgrp\tfirst\n" +
                            "V\t" + text_of({0x0C}) + "\t" + text_of({0x0D}) + "\tbob\t1024\tbuilt-in\n" +
                            "V\t" + text_of({0x0E}) + "\t" + text_of({0x0F}) + "\tcarol\tnone\tskipped\n" +
                            "V\t" + text_of({0x10}) + "\t" + text_of({0x11}) + "\talice\tgrp\tlater\n";
  ASSERT_EQ(load(vb.get(), lines), SRP_NO_ERROR);
  char alice[] = "alice", bob[] = "bob", carol[] = "carol";
  const SRP_user_pwd* a = SRP_VBASE_get_by_user(vb.get(), alice);
  ASSERT_NE(a, nullptr);
  // For a name that appears twice the later line wins.
  EXPECT_STREQ(a->info, "later");
  EXPECT_TRUE(BN_is_word(a->N, 0x17));
  EXPECT_TRUE(BN_is_word(a->g, 5));
  EXPECT_TRUE(BN_is_word(a->v, 0x10));
  const SRP_user_pwd* b = SRP_VBASE_get_by_user(vb.get(), bob);
  ASSERT_NE(b, nullptr);
  // The same pointer, not just the same value: the record shares the built-in group's N.
  EXPECT_EQ(b->N, SRP_get_default_gN("1024")->N);
  // The unknown group costs this user the record, but the load as a whole still succeeds.
  EXPECT_EQ(SRP_VBASE_get_by_user(vb.get(), carol), nullptr);
  // No seed key: no substitute for an unknown name.
  EXPECT_EQ(SRP_VBASE_get1_by_user(vb.get(), carol), nullptr);
  user_ptr copy(SRP_VBASE_get1_by_user(vb.get(), alice));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy.get(), a);
  EXPECT_EQ(BN_cmp(copy->s, a->s), 0);
  // The copy has its own salt and verifier but shares N with the base, so it must not outlive the
  // base here.
  EXPECT_EQ(copy->N, a->N);
}

TEST_F(SrpVerifierTest, BrokenFiles) {
  vbase_ptr vb(SRP_VBASE_new(nullptr));
  // Five fields instead of six.
  EXPECT_EQ(load(vb.get(), "V\ta\tb\tc\td\n"), SRP_ERR_VBASE_INCOMPLETE_FILE);
  // The exclamation mark is outside the base64 alphabet, so the salt cannot be read.
  EXPECT_EQ(load(vb.get(), "V\t01\t0!\tdan\t1024\tbad salt\n"), SRP_ERR_VBASE_BN_LIB);
  char name[] = "QZSRP:absent";
  EXPECT_EQ(SRP_VBASE_init(vb.get(), name), SRP_ERR_OPEN_FILE);
}

TEST_F(SrpVerifierTest, SeededBaseAnswersUnknownUsers) {
  char seed[] = "server seed";
  vbase_ptr vb(SRP_VBASE_new(seed));
  ASSERT_EQ(load(vb.get(), "# no groups\n"), SRP_NO_ERROR);
  char name[] = "mallory";
  user_ptr first(SRP_VBASE_get1_by_user(vb.get(), name));
  user_ptr second(SRP_VBASE_get1_by_user(vb.get(), name));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // The file names no group, so the substitute uses the 8192-bit one, whose generator is 19.
  EXPECT_TRUE(BN_is_word(first->g, 19));
  EXPECT_EQ(BN_num_bits(first->N), 8192);
  // The salt must repeat, as a stored user's would, or asking twice would reveal an unknown name.
  // The verifier is new each time.
  EXPECT_EQ(BN_cmp(first->s, second->s), 0);
  EXPECT_NE(BN_cmp(first->v, second->v), 0);
  unsigned char digest[20];
  // The salt is SHA-1 over the seed followed directly by the name, without a separator or closing
  // zero.
  const std::string input = std::string(seed) + name;
  ASSERT_TRUE(EVP_Digest(input.data(), input.size(), digest, nullptr, EVP_sha1(), nullptr));
  bn_ptr expected(BN_bin2bn(digest, 20, nullptr));
  EXPECT_EQ(BN_cmp(first->s, expected.get()), 0);
}

}  // namespace

namespace {

// The seed key is a secret of the server: the base wipes its copy.
TEST_F(SrpVerifierTest, SeedKeyIsWipedOnRelease) {
  const std::string seed = "seed key marker";
  // Installed before the base is made, so that the base's copy of the seed passes through it.
  ASSERT_TRUE(qz_test::wipe_checking_allocator::install(seed));
  std::vector<char> text(seed.begin(), seed.end());
  text.push_back('\0');
  SRP_VBASE* vb = SRP_VBASE_new(text.data());
  ASSERT_NE(vb, nullptr);
  // Freed by hand and not by vbase_ptr, because the count must be read after the release.
  SRP_VBASE_free(vb);
  EXPECT_EQ(qz_test::wipe_checking_allocator::unwiped_releases, 0);
}

}  // namespace
