// The public SRP setters and getters and the server's preparation of its
// parameters.
#include <gtest/gtest.h>

#include "support/raised_error.h"
#include "tests/ssl/srp_fixture.h"

namespace {

using srp_test::bn_ptr;
using srp_test::hex;
using srp_test::SrpTest;
using srp_test::word;
namespace rfc5054 = srp_test::rfc5054;

TEST_F(SrpTest, GettersFallBackToTheContext) {
  ASSERT_EQ(SSL_CTX_set_srp_username(ctx_.get(), const_cast<char*>("carol")), 1);
  // Set after the fixture made the connection's copy, so the connection's own fields are still
  // null and the getters have to look in the context.
  ctx_->srp_ctx.N = word(23);
  ctx_->srp_ctx.g = word(5);
  ctx_->srp_ctx.info = CRYPTO_strdup("ctx info", __FILE__, __LINE__);
  EXPECT_STREQ(SSL_get_srp_username(ssl_.get()), "carol");
  EXPECT_STREQ(SSL_get_srp_userinfo(ssl_.get()), "ctx info");
  // The same pointer, not an equal number: the getter hands out the held value, which the caller
  // must not free.
  EXPECT_EQ(SSL_get_srp_N(ssl_.get()), ctx_->srp_ctx.N);
  EXPECT_EQ(SSL_get_srp_g(ssl_.get()), ctx_->srp_ctx.g);
  // Once the connection has values of its own, they win over the context's, which are still set.
  srp().login = CRYPTO_strdup("dave", __FILE__, __LINE__);
  srp().N = word(29);
  srp().g = word(2);
  srp().info = CRYPTO_strdup("own info", __FILE__, __LINE__);
  EXPECT_STREQ(SSL_get_srp_username(ssl_.get()), "dave");
  EXPECT_STREQ(SSL_get_srp_userinfo(ssl_.get()), "own info");
  EXPECT_EQ(SSL_get_srp_N(ssl_.get()), srp().N);
  EXPECT_EQ(SSL_get_srp_g(ssl_.get()), srp().g);
}

// The context setters are its control commands: each adds kSRP, and the
// results are the commands' own.
TEST_F(SrpTest, ContextSettersGoThroughTheControlCommands) {
  int arg = 0;
  EXPECT_EQ(SSL_CTX_set_srp_cb_arg(ctx_.get(), &arg), 1);
  EXPECT_EQ(ctx_->srp_ctx.SRP_cb_arg, &arg);
  EXPECT_EQ(ctx_->srp_ctx.srp_Mask, 0x20u);
  // Cleared so that the check further down sees a bit set by the strength and username commands,
  // not the one left by the callback argument.
  ctx_->srp_ctx.srp_Mask = 0;
  EXPECT_EQ(SSL_CTX_set_srp_strength(ctx_.get(), 2048), 1);
  EXPECT_EQ(ctx_->srp_ctx.strength, 2048);
  // An empty name is refused with 0 and a reason of its own; the mask checked below is set all the
  // same.
  EXPECT_EQ(SSL_CTX_set_srp_username(ctx_.get(), const_cast<char*>("")), 0);
  EXPECT_EQ(qz_test::last_raised_error().reason, SSL_R_INVALID_SRP_USERNAME);
  EXPECT_EQ(ctx_->srp_ctx.srp_Mask, 0x20u);
  EXPECT_EQ(SSL_CTX_set_srp_password(ctx_.get(), nullptr), 0);
  EXPECT_EQ(SSL_CTX_set_srp_password(ctx_.get(), const_cast<char*>("secret")), 1);
  // The password is kept in info, the field that the userinfo getter reads too.
  EXPECT_STREQ(ctx_->srp_ctx.info, "secret");
  auto user = [](SSL*, int*, void*) { return 0; };
  auto verify = [](SSL*, void*) { return 1; };
  auto pwd = [](SSL*, void*) -> char* { return nullptr; };
  EXPECT_EQ(SSL_CTX_set_srp_username_callback(ctx_.get(), user), 1);
  EXPECT_EQ(SSL_CTX_set_srp_verify_param_callback(ctx_.get(), verify), 1);
  EXPECT_EQ(SSL_CTX_set_srp_client_pwd_callback(ctx_.get(), pwd), 1);
  // The unary plus turns the captureless lambda into a plain function pointer, which can be
  // compared with the stored one.
  EXPECT_EQ(ctx_->srp_ctx.TLS_ext_srp_username_callback, +user);
  EXPECT_EQ(ctx_->srp_ctx.SRP_verify_param_callback, +verify);
  EXPECT_EQ(ctx_->srp_ctx.SRP_give_srp_client_pwd_callback, +pwd);
}

TEST_F(SrpTest, ServerParamNeedsAllFourValues) {
  bn_ptr N(word(23)), g(word(5)), s(word(7)), v(word(9));
  // The answer is -1 because two of the four values are still missing, yet N and g are stored, as
  // the next checks show.
  EXPECT_EQ(SSL_set_srp_server_param(ssl_.get(), N.get(), g.get(), nullptr, nullptr, nullptr), -1);
  ASSERT_NE(srp().N, nullptr);
  // The record holds its own copy; the argument stays with the caller's bn_ptr.
  EXPECT_NE(srp().N, N.get());
  EXPECT_EQ(BN_cmp(srp().N, N.get()), 0);
  // The answer depends on what the record holds after the call, not on the arguments: N and g are
  // null here but were stored before, so the result is 1.
  EXPECT_EQ(SSL_set_srp_server_param(ssl_.get(), nullptr, nullptr, s.get(), v.get(),
                                     const_cast<char*>("user info")),
            1);
  EXPECT_STREQ(srp().info, "user info");
  // A held value takes a copy of the new one in place.
  const BIGNUM* held = srp().N;
  bn_ptr N2(word(29));
  EXPECT_EQ(SSL_set_srp_server_param(ssl_.get(), N2.get(), nullptr, nullptr, nullptr, nullptr), 1);
  // The number object stays the same while its value goes from 23 to 29, so pointers taken
  // earlier, such as those from the getters, remain valid.
  EXPECT_EQ(srp().N, held);
  EXPECT_TRUE(BN_is_word(srp().N, 29));
}

TEST_F(SrpTest, ServerParamFromPasswordMakesTheVerifierOverTheGroup) {
  // No known group is called "1023", so there is nothing to compute a verifier over.
  EXPECT_EQ(SSL_set_srp_server_param_pw(ssl_.get(), "alice", "pw", "1023"), -1);
  // A recognisable old salt, so that keeping it instead of drawing a new one would show.
  srp().s = word(3);
  ASSERT_EQ(SSL_set_srp_server_param_pw(ssl_.get(), rfc5054::user, rfc5054::password, "1024"),
            1);
  const SRP_gN* group = group_1024();
  EXPECT_EQ(BN_cmp(srp().N, group->N), 0);
  EXPECT_EQ(BN_cmp(srp().g, group->g), 0);
  // A fresh 20-byte salt, not the one held before.
  ASSERT_NE(srp().s, nullptr);
  // Twenty bytes are 160 bits. Only an upper limit can be tested, as leading zero bits make the
  // number shorter.
  EXPECT_LE(BN_num_bits(srp().s), 160);
  EXPECT_FALSE(BN_is_word(srp().s, 3));
  // Repeats the computation independently from the salt the call drew: x from salt, name and
  // password, then v = g^x mod N.
  bn_ptr x(SRP_Calc_x(srp().s, rfc5054::user, rfc5054::password));
  bn_ptr v(BN_new());
  BN_CTX* bn_ctx = BN_CTX_new();
  ASSERT_TRUE(BN_mod_exp(v.get(), group->g, x.get(), group->N, bn_ctx));
  BN_CTX_free(bn_ctx);
  EXPECT_EQ(BN_cmp(srp().v, v.get()), 0);
}

// With RFC 5054's salt the verifier is the RFC's.
TEST_F(SrpTest, ServerParamFromTheRfcVerifier) {
  bn_ptr s(hex(rfc5054::salt)), v(hex(rfc5054::verifier));
  ASSERT_EQ(SSL_set_srp_server_param(ssl_.get(), group_1024()->N, group_1024()->g, s.get(),
                                     v.get(), nullptr),
            1);
  int ad = 0;
  // Zero is the answer for success here, unlike the 1 of the setters.
  ASSERT_EQ(SSL_srp_server_param_with_username(ssl_.get(), &ad), 0);
  ASSERT_NE(srp().b, nullptr);
  EXPECT_LE(BN_num_bits(srp().b), 384);
  // The call made b itself, so the RFC's B can't be expected; the value is recomputed from the b
  // now in the record.
  bn_ptr B(SRP_Calc_B(srp().b, srp().N, srp().g, srp().v));
  EXPECT_EQ(BN_cmp(srp().B, B.get()), 0);
}

// Tells look_up_user what to do and brings back what it saw. It reaches the callback through
// SRP_cb_arg.
struct user_lookup {
  int result;
  int alert;  // set by the callback, or 0: left alone
  bool set_params;
  int seen_alert = 0;
};

int look_up_user(SSL* s, int* ad, void* arg) {
  auto* lookup = static_cast<user_lookup*>(arg);
  // Read before the callback overwrites it, to show which alert the caller had preset.
  lookup->seen_alert = *ad;
  if (lookup->alert != 0) *ad = lookup->alert;
  if (lookup->set_params) {
    const SRP_gN* group = SRP_get_default_gN("1024");
    // These may be freed on return, because the setter copies its arguments.
    bn_ptr salt(srp_test::word(77)), v(srp_test::word(12345));
    SSL_set_srp_server_param(s, group->N, group->g, salt.get(), v.get(), nullptr);
  }
  return lookup->result;
}

TEST_F(SrpTest, ServerPreparationAnswers) {
  // A nonzero callback result comes back unchanged. With {3, 0, false} the callback leaves the
  // alert alone, so the preset unknown-identity alert stands. With result 0 the alert becomes the
  // internal error, and the answer is 2 if the parameters are incomplete.
  const struct {
    bool callback;
    user_lookup lookup;
    int result, alert;
  } cases[] = {
      {false, {0, 0, false}, 2, SSL_AD_INTERNAL_ERROR},                      // no verifier
      {true, {0, 0, false}, 2, SSL_AD_INTERNAL_ERROR},                       // callback set none
      {true, {3, 0, false}, 3, SSL_AD_UNKNOWN_PSK_IDENTITY},                 // unknown user
      {true, {-1, SSL_AD_INSUFFICIENT_SECURITY, false}, -1, SSL_AD_INSUFFICIENT_SECURITY},
      {true, {0, 0, true}, 0, SSL_AD_INTERNAL_ERROR},                        // B made
  };
  for (const auto& c : cases) {
    // Removes the parameters, callback and argument of the previous round, which would otherwise
    // decide this one.
    SSL_SRP_CTX_free(ssl_.get());
    // The table is const and the callback writes seen_alert, so each round works on a copy.
    user_lookup lookup = c.lookup;
    srp().TLS_ext_srp_username_callback = c.callback ? look_up_user : nullptr;
    srp().SRP_cb_arg = &lookup;
    int ad = 0;
    EXPECT_EQ(SSL_srp_server_param_with_username(ssl_.get(), &ad), c.result);
    EXPECT_EQ(ad, c.alert);
    if (c.callback) EXPECT_EQ(lookup.seen_alert, SSL_AD_UNKNOWN_PSK_IDENTITY);
    // B exists exactly when the preparation succeeded.
    EXPECT_EQ(srp().B != nullptr, c.result == 0);
  }
}

}  // namespace
