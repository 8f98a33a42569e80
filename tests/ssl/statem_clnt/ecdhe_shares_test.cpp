// The Wycheproof X25519 and X448 public values as the server's ECDHE share:
// a share of the wrong size is refused with ServerKeyExchange, one that
// gives the all-zero secret (small order) ends the handshake with an alert
// when the client derives its premaster, and every other share gives a
// premaster of the group's size.
#include "support/vector_files.h"
#include "tests/ssl/statem_clnt/msg_fixture.h"

namespace clnt_test {
namespace {

struct curve {
  const char* file;
  std::uint16_t group;
  std::size_t size;
};

void PrintTo(const curve& c, std::ostream* os) { *os << c.file; }

class EcdheShareTest : public ClientMsgTest, public ::testing::WithParamInterface<curve> {};

TEST_P(EcdheShareTest, WycheproofShares) {
  const curve& c = GetParam();
  const qz_test::json file = qz_test::wycheproof(c.file);
  int refused = 0;
  for (const auto& group : file["testGroups"].items) {
    for (const auto& t : group["tests"].items) {
      SCOPED_TRACE(t["tcId"].integer());
      ClientMsgTest::TearDown();
      ClientMsgTest::SetUp();
      use_suite(0xC0, 0x18);  // AECDH-AES128-SHA
      const qz_test::bytes pub = t["public"].hex_bytes();
      const bytes ske = concat(
          {{3, static_cast<unsigned char>(c.group >> 8), static_cast<unsigned char>(c.group)},
           vec8(bytes(pub.begin(), pub.end()))});
      if (pub.size() != c.size) {
        EXPECT_EQ(process(tls_process_key_exchange, ske), MSG_PROCESS_ERROR);
        EXPECT_EQ(alert_sent(), SSL_AD_ILLEGAL_PARAMETER);
        EXPECT_EQ(first_reason(), SSL_R_BAD_ECPOINT);
        continue;
      }
      ASSERT_EQ(process(tls_process_key_exchange, ske), MSG_PROCESS_CONTINUE_READING);
      int ok = 0;
      construct(tls_construct_client_key_exchange, &ok);
      const bool zero_secret = t["shared"].str == std::string(2 * c.size, '0');
      if (zero_secret) {
        ++refused;
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(alert_sent(), SSL_AD_INTERNAL_ERROR);
        EXPECT_EQ(ssl()->s3->tmp.pms, nullptr);
      } else {
        EXPECT_EQ(ok, 1);
        EXPECT_EQ(ssl()->s3->tmp.pmslen, c.size);
      }
    }
  }
  EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Curves, EcdheShareTest,
                         ::testing::Values(curve{"x25519_test.json", 0x1D, 32},
                                           curve{"x448_test.json", 0x1E, 56}),
                         [](const auto& info) {
                           return info.param.size == 32 ? "X25519" : "X448";
                         });

}  // namespace
}  // namespace clnt_test
