// The client's key shares: which one the server takes, which ones end the
// handshake, and the server's own share with the shared secret.
#include <algorithm>
#include <ostream>
#include <string>

#include "support/vector_files.h"
#include "tests/ssl/statem/ext_srvr_fixture.h"

namespace ext_srvr_test {
namespace {

constexpr unsigned int x25519 = 0x1d;
constexpr unsigned int p256 = 0x17;
constexpr unsigned int ffdhe2048 = 0x100;

// One share: group, key length, key.
bytes share(unsigned int group, const bytes& key) {
  bytes b = {static_cast<unsigned char>(group >> 8), static_cast<unsigned char>(group),
             static_cast<unsigned char>(key.size() >> 8), static_cast<unsigned char>(key.size())};
  b.insert(b.end(), key.begin(), key.end());
  return b;
}
bytes share_list(const bytes& shares) {
  bytes b = {static_cast<unsigned char>(shares.size() >> 8),
             static_cast<unsigned char>(shares.size())};
  b.insert(b.end(), shares.begin(), shares.end());
  return b;
}
bytes cat(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An X25519 public value that is no small-order point.
const bytes x25519_key =
    qz_test::unhex("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
// A P-256 point that is not on the curve.
bytes off_curve_p256() {
  bytes b(65, 0x01);
  b[0] = 0x04;
  return b;
}

class ServerKeyShareTest : public ExtSrvrTest {
 protected:
  void SetUp() override {
    ExtSrvrTest::SetUp();
    use_tls13();
    choose_suite(0x13, 0x01);
  }
  // The client's supported_groups.
  void client_groups(const bytes& list) {
    ASSERT_EQ(parse(tls_parse_ctos_supported_groups, list), 1);
  }
};

struct bad_share {
  const char* what;
  bytes body;
  unsigned int requested;  // group of a HelloRetryRequest, 0 for none
  int alert;
  int reason;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const bad_share& c, std::ostream* os) { *os << c.what; }

class ServerKeyShareFailureTest : public ServerKeyShareTest,
                                  public ::testing::WithParamInterface<bad_share> {};

TEST_P(ServerKeyShareFailureTest, TakesTheFatalPath) {
  const bad_share& c = GetParam();
  client_groups({0, 6, 0, x25519, 0, p256, 1, 0});
  s()->s3->group_id = static_cast<std::uint16_t>(c.requested);
  EXPECT_EQ(parse(tls_parse_ctos_key_share, c.body), 0);
  expect_fatal(c.alert, c.reason);
}

const bad_share bad_shares[] = {
    {"list_too_long", {0, 40, 0, x25519, 0, 32}, 0, alert_decode_error, SSL_R_LENGTH_MISMATCH},
    {"list_short", {0, 1}, 0, alert_decode_error, SSL_R_LENGTH_MISMATCH},
    {"empty_key", share_list(share(x25519, {})), 0, alert_decode_error, SSL_R_LENGTH_MISMATCH},
    {"key_past_list", share_list({0, x25519, 0, 33, 1}), 0, alert_decode_error,
     SSL_R_LENGTH_MISMATCH},
    {"group_not_offered", share_list(share(0x1e, bytes(56, 9))), 0, alert_illegal_parameter,
     SSL_R_BAD_KEY_SHARE},
    {"not_on_curve", share_list(share(p256, off_curve_p256())), 0, alert_illegal_parameter,
     SSL_R_BAD_ECPOINT},
    {"x25519_short", share_list(share(x25519, bytes(31, 9))), 0, alert_illegal_parameter,
     SSL_R_BAD_ECPOINT},
    {"retry_empty", share_list({}), p256, alert_illegal_parameter, SSL_R_BAD_KEY_SHARE},
    {"retry_other_group", share_list(share(x25519, x25519_key)), p256, alert_illegal_parameter,
     SSL_R_BAD_KEY_SHARE},
    {"retry_two_shares", share_list(cat(share(p256, off_curve_p256()), share(x25519, x25519_key))),
     p256, alert_illegal_parameter, SSL_R_BAD_KEY_SHARE},
};

INSTANTIATE_TEST_SUITE_P(ServerExtensions, ServerKeyShareFailureTest,
                         ::testing::ValuesIn(bad_shares),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ServerKeyShareTest, WithoutSupportedGroups) {
  EXPECT_EQ(parse(tls_parse_ctos_key_share, share_list(share(x25519, x25519_key))), 0);
  expect_fatal(alert_missing_extension, SSL_R_MISSING_SUPPORTED_GROUPS_EXTENSION);
}

TEST_F(ServerKeyShareTest, UnsupportedGroupIsSkippedAndLaterSharesOnlyFramed) {
  client_groups({0, 6, 1, 0, 0, x25519, 0, 0x42});
  // ffdhe2048 is not among the server's groups; after the X25519 share is
  // taken, a share for a group the client never listed is not looked at.
  const bytes body = share_list(
      cat(cat(share(ffdhe2048, bytes(256, 7)), share(x25519, x25519_key)), share(0x42, {1})));
  EXPECT_EQ(parse(tls_parse_ctos_key_share, body), 1);
  expect_no_error();
  EXPECT_EQ(s()->s3->group_id, x25519);
  ASSERT_NE(s()->s3->peer_tmp, nullptr);
}

TEST_F(ServerKeyShareTest, NoUsableShareLeavesTheGroupOpen) {
  client_groups({0, 4, 1, 0, 0, x25519});
  EXPECT_EQ(parse(tls_parse_ctos_key_share, share_list(share(ffdhe2048, bytes(256, 7)))), 1);
  EXPECT_EQ(s()->s3->peer_tmp, nullptr);
  EXPECT_EQ(s()->s3->group_id, 0);
  // The retry names the group; a retry for another reason names none.
  s()->hello_retry_request = 1;
  s()->s3->group_id = x25519;
  EXPECT_EQ(construct(tls_construct_stoc_key_share, ctx_hello_retry).out,
            (bytes{0, 51, 0, 2, 0, x25519}));
  expect_no_error();
}

TEST_F(ServerKeyShareTest, ResumptionWithoutDheIgnoresShares) {
  s()->hit = 1;
  s()->ext.psk_kex_mode = 1;
  EXPECT_EQ(parse(tls_parse_ctos_key_share, {0xFF}), 1);
  expect_no_error();
}

TEST_F(ServerKeyShareTest, SecondShareIsAnInternalFault) {
  client_groups({0, 2, 0, x25519});
  ASSERT_EQ(parse(tls_parse_ctos_key_share, share_list(share(x25519, x25519_key))), 1);
  EXPECT_EQ(parse(tls_parse_ctos_key_share, share_list(share(x25519, x25519_key))), 0);
  expect_fatal(alert_internal_error, ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
}

// The Wycheproof public values of a group as the client's share: a good
// one is answered with the server's own share of the group; a bad one (not
// on the curve, or giving a zero secret) ends the handshake with an alert,
// when the share is read or when the secret is made.
class ServerWycheproofShareTest : public ServerKeyShareTest {
 protected:
  struct counts {
    int answered = 0;
    int refused = 0;
  };
  // The share the server answers with: group, key length.
  counts run(const char* file_name, unsigned int group, std::size_t key_len,
             bytes (*key_of)(const qz_test::json&), bool (*good)(const qz_test::json&)) {
    counts n;
    const qz_test::json file = qz_test::wycheproof(file_name);
    for (const auto& g : file["testGroups"].items) {
      for (const auto& t : g["tests"].items) {
        const bytes key = key_of(t);
        if (key.empty()) continue;
        s_.reset(SSL_new(ctx_.get()));
        if (s_ == nullptr) {
          ADD_FAILURE() << "no connection";
          return n;
        }
        SetUpConnection();
        use_tls13();
        choose_suite(0x13, 0x01);
        client_groups(
            {0, 2, static_cast<unsigned char>(group >> 8), static_cast<unsigned char>(group)});
        const int id = t["tcId"].integer();
        written w{EXT_RETURN_FAIL, {}};
        if (parse(tls_parse_ctos_key_share, share_list(share(group, key))) == 1) {
          w = construct(tls_construct_stoc_key_share, ctx_server_hello13);
        }
        if (good(t)) {
          EXPECT_EQ(w.result, EXT_RETURN_SENT) << file_name << " " << id;
          EXPECT_EQ(w.out.size(), 8 + key_len) << file_name << " " << id;
          ++n.answered;
        } else {
          EXPECT_EQ(w.result, EXT_RETURN_FAIL) << file_name << " " << id;
          EXPECT_EQ(s()->statem.state, FLOW_ERROR) << file_name << " " << id;
          EXPECT_NE(s()->s3->send_alert[1], 0) << file_name << " " << id;
          ++n.refused;
        }
        ERR_clear_error();
      }
    }
    return n;
  }

  static bytes raw_public(const qz_test::json& t) { return t["public"].hex_bytes(); }
  static bool nonzero_secret(const qz_test::json& t) {
    return t["shared"].str.find_first_not_of('0') != std::string::npos;
  }
};

TEST_F(ServerWycheproofShareTest, X25519) {
  const counts n = run("x25519_test.json", x25519, 32, raw_public, nonzero_secret);
  EXPECT_GT(n.answered, 400);
  EXPECT_GT(n.refused, 0);
}

TEST_F(ServerWycheproofShareTest, X448) {
  const counts n = run("x448_test.json", 0x1e, 56, raw_public, nonzero_secret);
  EXPECT_GT(n.answered, 100);
  EXPECT_GT(n.refused, 0);
}

// The P-256 cases whose public key is a named-curve key with an
// uncompressed point, the form a TLS 1.3 share takes; "acceptable" cases
// are left out.
TEST_F(ServerWycheproofShareTest, P256) {
  const counts n = run(
      "ecdh_secp256r1_test.json", p256, 65,
      [](const qz_test::json& t) {
        static const bytes prefix =
            qz_test::unhex("3059301306072a8648ce3d020106082a8648ce3d030107034200");
        const bytes spki = t["public"].hex_bytes();
        if (t["result"].str == "acceptable" || spki.size() != prefix.size() + 65 ||
            !std::equal(prefix.begin(), prefix.end(), spki.begin())) {
          return bytes{};
        }
        return bytes(spki.begin() + static_cast<long>(prefix.size()), spki.end());
      },
      [](const qz_test::json& t) { return t["result"].str == "valid"; });
  EXPECT_GT(n.answered, 200);
  EXPECT_GT(n.refused, 10);
}

}  // namespace
}  // namespace ext_srvr_test
