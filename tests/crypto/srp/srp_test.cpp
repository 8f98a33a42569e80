// SRP arithmetic: the exchange of RFC 5054 appendix B, the rules of the
// padded hash, the range tests and the known groups.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/srp.h"

namespace {

// Recomputes one published SRP exchange from its fixed inputs and checks each value on the way to
// the shared secret, then tries the limits of the helper functions. hex, word and expect_hex make
// and compare numbers, and bn_ptr frees what the SRP_Calc functions return. Groups come from the
// library's own table and are not freed here. In the exchange each result feeds the next step, so
// the first failing comparison points at the wrong step.
struct bn_free {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using bn_ptr = std::unique_ptr<BIGNUM, bn_free>;

bn_ptr hex(const std::string& text) {
  // A null pointer makes BN_hex2bn allocate the number. It returns the count of digits read, so 0
  // means failure.
  BIGNUM* b = nullptr;
  EXPECT_GT(BN_hex2bn(&b, text.c_str()), 0);
  return bn_ptr(b);
}

bn_ptr word(BN_ULONG w) {
  bn_ptr b(BN_new());
  BN_set_word(b.get(), w);
  return b;
}

void expect_hex(const BIGNUM* value, const std::string& expected) {
  // Stops before BN_cmp would read a null number. The assertion leaves only this helper, and the
  // calling test goes on.
  ASSERT_NE(value, nullptr);
  bn_ptr want = hex(expected);
  EXPECT_EQ(BN_cmp(value, want.get()), 0) << expected;
}

class SrpTest : public qz_test::OpenerTest {};

// RFC 5054, appendix B: user "alice", password "password123", the
// 1024-bit group.
TEST_F(SrpTest, Rfc5054Exchange) {
  const SRP_gN* group = SRP_get_default_gN("1024");
  ASSERT_NE(group, nullptr);
  const BIGNUM* N = group->N;
  const BIGNUM* g = group->g;
  bn_ptr s = hex("BEB25379D1A8581EB5A727673A2441EE");
  // x is the SHA-1 hash of the salt and of the inner hash over name, colon and password, hence 160
  // bits.
  bn_ptr x(SRP_Calc_x(s.get(), "alice", "password123"));
  expect_hex(x.get(), "94B7555AABE9127CC58CCF4993DB6CF84D16C124");

  BN_CTX* ctx = BN_CTX_new();
  bn_ptr v(BN_new());
  // The verifier is g^x mod N, computed here without the library's verifier call.
  ASSERT_TRUE(BN_mod_exp(v.get(), g, x.get(), N, ctx));
  BN_CTX_free(ctx);
  expect_hex(v.get(),
             "7E273DE8696FFC4F4E337D05B4B375BEB0DDE1569E8FA00A9886D8129BADA1F1822223CA1A605B530E"
             "379BA4729FDC59F105B4787E5186F5C671085A1447B52A48CF1970B4FB6F8400BBF4CEBFBB168152E0"
             "8AB5EA53D15C1AFF87B2B9DA6E04E058AD51CC72BFC9033B564E26480D78E955A5E29E7AB245DB2BE3"
             "15E2099AFB");

  bn_ptr a = hex("60975527035CF2AD1989806F0407210BC81EDC04E2762A56AFD529DDDA2D4393");
  bn_ptr b = hex("E487CB59D31AC550471E81F00F6928E01DDA08E974A004F49E61F5D105284D20");
  // A is g^a mod N.
  bn_ptr A(SRP_Calc_A(a.get(), N, g));
  expect_hex(A.get(),
             "61D5E490F6F1B79547B0704C436F523DD0E560F0C64115BB72557EC44352E8903211C04692272D8B2D"
             "1A5358A2CF1B6E0BFCF99F921530EC8E39356179EAE45E42BA92AEACED825171E1E8B9AF6D9C03E132"
             "7F44BE087EF06530E69F66615261EEF54073CA11CF5858F0EDFDFE15EFEAB349EF5D76988A3672FAC4"
             "7B0769447B");
  // B is k*v + g^b mod N, so the server needs the verifier but neither x nor the password.
  bn_ptr B(SRP_Calc_B(b.get(), N, g, v.get()));
  expect_hex(B.get(),
             "BD0C61512C692C0CB6D041FA01BB152D4916A1E77AF46AE105393011BAF38964DC46A0670DD125B95A"
             "981652236F99D9B681CBF87837EC996C6DA04453728610D0C6DDB58B318885D7D82C7F8DEB75CE7BD4"
             "FBAA37089E6F9C6059F388838E7A00030B331EB76840910440B1B27AAEAEEB4012B7D7665238A8E3FB"
             "004B117B58");
  // u hashes A and B, each padded to the length of N.
  bn_ptr u(SRP_Calc_u(A.get(), B.get(), N));
  expect_hex(u.get(), "CE38B9593487DA98554ED47D70A7AE5F462EF019");

  const std::string premaster =
      "B0DC82BABCF30674AE450C0287745E7990A3381F63B387AAF271A10D233861E359B48220F7C4693C9AE1"
      "2B0A6F67809F0876E2D013800D6C41BB59B6D5979B5C00A172B4A2A5903A0BDCAF8A709585EB2AFAFA8F"
      "3499B200210DCC1F10EB33943CD67FC88A2F39A4BE5BEC4EC0A3212DC346D7E474B29EDE8A469FFECA68"
      "6E5A";
  // The client raises B - k*g^x to a + u*x, the server A*v^u to b. Both reach the same secret from
  // different private values.
  bn_ptr client(SRP_Calc_client_key(N, B.get(), g, x.get(), a.get(), u.get()));
  expect_hex(client.get(), premaster);
  bn_ptr server(SRP_Calc_server_key(A.get(), v.get(), u.get(), b.get(), N));
  expect_hex(server.get(), premaster);
}

TEST_F(SrpTest, PaddedHashRefusesValuesNotBelowN) {
  const SRP_gN* group = SRP_get_default_gN("1024");
  bn_ptr N_copy(BN_dup(group->N));
  bn_ptr B = word(7);
  // N itself is refused in either place, since padding assumes values below N.
  EXPECT_EQ(SRP_Calc_u(N_copy.get(), B.get(), group->N), nullptr);
  EXPECT_EQ(SRP_Calc_u(B.get(), N_copy.get(), group->N), nullptr);
  // N - 1 is accepted, so the bound is exact.
  BN_sub_word(N_copy.get(), 1);
  bn_ptr u(SRP_Calc_u(N_copy.get(), B.get(), group->N));
  EXPECT_NE(u, nullptr);
  EXPECT_EQ(SRP_Calc_u(nullptr, B.get(), group->N), nullptr);
}

TEST_F(SrpTest, RangeTestsOfThePublicValues) {
  const BIGNUM* N = SRP_get_default_gN("1024")->N;
  // Three copies of N, of which two are changed below to 2N and N + 1.
  bn_ptr zero = word(0), n(BN_dup(N)), twice(BN_dup(N)), above(BN_dup(N));
  BN_lshift1(twice.get(), twice.get());
  BN_add_word(above.get(), 1);
  EXPECT_EQ(SRP_Verify_A_mod_N(zero.get(), N), 0);
  EXPECT_EQ(SRP_Verify_A_mod_N(n.get(), N), 0);
  // 0, N and 2N all leave remainder 0. Such an A would make the server's secret 0 whatever the
  // password is.
  EXPECT_EQ(SRP_Verify_A_mod_N(twice.get(), N), 0);
  // N + 1 leaves 1 and passes, although it is larger than N: the remainder counts, not the size.
  EXPECT_EQ(SRP_Verify_A_mod_N(above.get(), N), 1);
  EXPECT_EQ(SRP_Verify_B_mod_N(twice.get(), N), 0);
  EXPECT_EQ(SRP_Verify_B_mod_N(above.get(), N), 1);
  EXPECT_EQ(SRP_Verify_B_mod_N(nullptr, N), 0);
}

TEST_F(SrpTest, KnownGroups) {
  struct group_case {
    const char* id;
    int bits;
    BN_ULONG g;
  };
  constexpr group_case cases[] = {{"8192", 8192, 19}, {"6144", 6144, 5}, {"4096", 4096, 5},
                                  {"3072", 3072, 5},  {"2048", 2048, 2}, {"1536", 1536, 2},
                                  {"1024", 1024, 2}};
  for (const group_case& c : cases) {
    const SRP_gN* group = SRP_get_default_gN(c.id);
    ASSERT_NE(group, nullptr) << c.id;
    EXPECT_STREQ(group->id, c.id);
    EXPECT_EQ(BN_num_bits(group->N), c.bits);
    EXPECT_TRUE(BN_is_word(group->g, c.g));
    // The reverse lookup must lead from the numbers back to the same name.
    EXPECT_STREQ(SRP_check_known_gN_param(group->g, group->N), c.id);
  }
  // Without a name the largest group is the default.
  EXPECT_STREQ(SRP_get_default_gN(nullptr)->id, "8192");
  EXPECT_EQ(SRP_get_default_gN("1023"), nullptr);
  bn_ptr five = word(5);
  // Both numbers must match: this N is known, but with generator 2 and not 5.
  EXPECT_EQ(SRP_check_known_gN_param(five.get(), SRP_get_default_gN("2048")->N), nullptr);
}

}  // namespace
