// What the handshake asks of SRP: the client's check of the server's
// parameters, the client's A, and the failures of both premasters. Each
// fatal failure raises its reason and leaves the connection failed.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "support/raised_error.h"
#include "tests/ssl/srp_fixture.h"

namespace {

using srp_test::bn_ptr;
using srp_test::hex;
using srp_test::SrpTest;
using srp_test::word;
namespace rfc5054 = srp_test::rfc5054;

// The state machine's state of a connection that failed for good.
constexpr int flow_error = 1;

// The pre-master secret the last master-secret derivation was given.
std::vector<unsigned char> last_premaster;

// Keeps the pre-master secret and makes a master secret of 48 zero bytes.
int record_premaster(SSL*, unsigned char* out, unsigned char* p, std::size_t len,
                     std::size_t* secret_size) {
  last_premaster.assign(p, p + len);
  std::memset(out, 0, 48);
  *secret_size = 48;
  return 1;
}

void expect_fatal(SSL* s, int func, int reason, const char* file) {
  const qz_test::raised_error e = qz_test::first_raised_error();
  EXPECT_EQ(e, (qz_test::raised_error{ERR_LIB_SSL, func, reason, file}));
  EXPECT_EQ(s->statem.state, flow_error);
  EXPECT_EQ(s->statem.in_init, 1);
  ERR_clear_error();
}

int accept_param(SSL*, void* arg) { return *static_cast<int*>(arg); }

TEST_F(SrpTest, ServerParamCheckOnTheClient) {
  const BIGNUM* N = group_1024()->N;
  // An N of 1023 bits and a g that no known group has.
  bn_ptr short_N(BN_dup(N));
  BN_clear_bit(short_N.get(), 1023);
  bn_ptr g_five(word(5)), two(word(2)), zero(word(0)), B(hex(rfc5054::B));
  struct check_case {
    const char* what;
    const BIGNUM *N, *g, *B;
    int callback_answer;  // 0: no callback
    int result, reason;
  };
  const check_case cases[] = {
      {"known group", N, two.get(), B.get(), 0, 1, 0},
      {"B equal to N", N, two.get(), N, 0, 0, SSL_R_BAD_DATA},
      {"B zero", N, two.get(), zero.get(), 0, 0, SSL_R_BAD_DATA},
      {"g not below N", N, N, B.get(), 0, 0, SSL_R_BAD_DATA},
      {"1023-bit N", short_N.get(), two.get(), two.get(), 0, 0, SSL_R_INSUFFICIENT_SECURITY},
      {"unknown pair", N, g_five.get(), B.get(), 0, 0, SSL_R_INSUFFICIENT_SECURITY},
      {"unknown pair, callback accepts", N, g_five.get(), B.get(), 1, 1, 0},
      {"callback refuses", N, two.get(), B.get(), -1, 0, SSL_R_CALLBACK_FAILED},
  };
  for (const check_case& c : cases) {
    SCOPED_TRACE(c.what);
    SSL_SRP_CTX_free(ssl_.get());
    ssl_->statem.state = 0;
    ssl_->statem.in_init = 0;
    ERR_clear_error();
    int answer = c.callback_answer;
    srp().N = BN_dup(c.N);
    srp().g = BN_dup(c.g);
    srp().B = BN_dup(c.B);
    srp().SRP_verify_param_callback = c.callback_answer != 0 ? accept_param : nullptr;
    srp().SRP_cb_arg = &answer;
    EXPECT_EQ(srp_verify_server_param(ssl_.get()), c.result);
    if (c.result == 1) {
      EXPECT_EQ(ERR_peek_error(), 0u);
      EXPECT_EQ(ssl_->statem.state, 0);
    } else {
      expect_fatal(ssl_.get(), SSL_F_SRP_VERIFY_SERVER_PARAM, c.reason, "ssl/tls_srp_client");
    }
  }
}

TEST_F(SrpTest, ClientValueA) {
  const SRP_gN* group = group_1024();
  srp().N = BN_dup(group->N);
  srp().g = BN_dup(group->g);
  ASSERT_EQ(SSL_srp_calc_a_param(ssl_.get()), 1);
  ASSERT_NE(srp().a, nullptr);
  EXPECT_LE(BN_num_bits(srp().a), 384);
  bn_ptr A(SRP_Calc_A(srp().a, srp().N, srp().g));
  EXPECT_EQ(BN_cmp(srp().A, A.get()), 0);
  // A second call draws a new a into the same number.
  const BIGNUM* held = srp().a;
  bn_ptr first(BN_dup(srp().a));
  ASSERT_EQ(SSL_srp_calc_a_param(ssl_.get()), 1);
  EXPECT_EQ(srp().a, held);
  EXPECT_NE(BN_cmp(srp().a, first.get()), 0);
  BN_free(srp().N);
  srp().N = nullptr;
  EXPECT_EQ(SSL_srp_calc_a_param(ssl_.get()), 0);
}

// The client's values of RFC 5054 up to the password.
void client_values(SRP_CTX& srp) {
  const SRP_gN* group = SRP_get_default_gN("1024");
  srp.N = BN_dup(group->N);
  srp.g = BN_dup(group->g);
  srp.s = hex(rfc5054::salt);
  srp.B = hex(rfc5054::B);
  srp.a = hex(rfc5054::a);
  srp.A = hex(rfc5054::A);
  srp.login = CRYPTO_strdup(rfc5054::user, __FILE__, __LINE__);
}

char* no_password(SSL*, void*) { return nullptr; }

char* rfc_password(SSL*, void*) { return CRYPTO_strdup(rfc5054::password, __FILE__, __LINE__); }

// A connection in the middle of an SRP handshake: its TLS state with the
// suite SRP-AES-128-CBC-SHA and a session for the master secret, whose
// derivation records the pre-master secret.
class SrpPremasterTest : public SrpTest {
 protected:
  void SetUp() override {
    SrpTest::SetUp();
    ASSERT_EQ(ssl3_new_state(ssl_.get()), 1);
    const unsigned char suite[2] = {0xC0, 0x1D};
    ssl_->s3->tmp.new_cipher = ssl3_suite_by_wire(suite);
    ASSERT_NE(ssl_->s3->tmp.new_cipher, nullptr);
    ssl_->session = &session_;
    method_ = *ssl_->method;
    enc_ = *method_.ssl3_enc;
    enc_.generate_master_secret = record_premaster;
    method_.ssl3_enc = &enc_;
    ssl_->method = &method_;
    last_premaster.clear();
  }
  void TearDown() override {
    ssl_->session = nullptr;
    ssl3_free_state(ssl_.get());
    SrpTest::TearDown();
  }
  std::string premaster_hex() const {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : last_premaster) {
      out += digits[b >> 4];
      out += digits[b & 0xF];
    }
    return out;
  }
  SSL_SESSION session_{};
  SSL_METHOD method_{};
  SSL3_ENC_METHOD enc_{};
};

// RFC 5054, appendix B: both sides reach the RFC's premaster secret.
TEST_F(SrpPremasterTest, BothSidesReachTheRfcPremaster) {
  client_values(srp());
  srp().SRP_give_srp_client_pwd_callback = rfc_password;
  EXPECT_EQ(srp_generate_client_master_secret(ssl_.get()), 1);
  EXPECT_EQ(premaster_hex(), rfc5054::premaster);
  EXPECT_EQ(session_.master_key_length, 48u);

  SSL_SRP_CTX_free(ssl_.get());
  last_premaster.clear();
  const SRP_gN* group = group_1024();
  srp().N = BN_dup(group->N);
  srp().g = BN_dup(group->g);
  srp().v = hex(rfc5054::verifier);
  srp().b = hex(rfc5054::b);
  srp().B = hex(rfc5054::B);
  srp().A = hex(rfc5054::A);
  ssl_->server = 1;
  EXPECT_EQ(srp_generate_server_master_secret(ssl_.get()), 1);
  EXPECT_EQ(premaster_hex(), rfc5054::premaster);
}

// A wrong password gives the client another premaster.
TEST_F(SrpPremasterTest, AnotherPasswordAnotherPremaster) {
  client_values(srp());
  srp().SRP_give_srp_client_pwd_callback = [](SSL*, void*) {
    return CRYPTO_strdup("password124", __FILE__, __LINE__);
  };
  EXPECT_EQ(srp_generate_client_master_secret(ssl_.get()), 1);
  EXPECT_FALSE(last_premaster.empty());
  EXPECT_NE(premaster_hex(), rfc5054::premaster);
}

TEST_F(SrpTest, ClientPremasterFailures) {
  client_values(srp());
  ERR_clear_error();
  // No password callback.
  EXPECT_EQ(srp_generate_client_master_secret(ssl_.get()), -1);
  expect_fatal(ssl_.get(), SSL_F_SRP_GENERATE_CLIENT_MASTER_SECRET, ERR_R_INTERNAL_ERROR,
               "ssl/tls_srp_client");
  srp().SRP_give_srp_client_pwd_callback = no_password;
  EXPECT_EQ(srp_generate_client_master_secret(ssl_.get()), -1);
  expect_fatal(ssl_.get(), SSL_F_SRP_GENERATE_CLIENT_MASTER_SECRET, SSL_R_CALLBACK_FAILED,
               "ssl/tls_srp_client");
  // B a multiple of N.
  BN_copy(srp().B, srp().N);
  ERR_clear_error();
  EXPECT_EQ(srp_generate_client_master_secret(ssl_.get()), -1);
  expect_fatal(ssl_.get(), SSL_F_SRP_GENERATE_CLIENT_MASTER_SECRET, ERR_R_INTERNAL_ERROR,
               "ssl/tls_srp_client");
}

TEST_F(SrpTest, ServerPremasterRefusesAZeroA) {
  const SRP_gN* group = group_1024();
  srp().N = BN_dup(group->N);
  srp().g = BN_dup(group->g);
  srp().v = hex(rfc5054::verifier);
  srp().b = hex(rfc5054::b);
  srp().B = hex(rfc5054::B);
  const BIGNUM* const refused[] = {nullptr, group->N};
  for (const BIGNUM* A : refused) {
    BN_free(srp().A);
    srp().A = A != nullptr ? BN_dup(A) : nullptr;
    EXPECT_EQ(srp_generate_server_master_secret(ssl_.get()), -1);
  }
}

}  // namespace
