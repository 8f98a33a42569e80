// The server's key share against a client key: Wycheproof's X25519 and X448
// values as the server's public value.
#include <algorithm>
#include <string>

#include "support/vector_files.h"
#include "tests/ssl/statem/ext_clnt_fixture.h"
#include "tolvane/evp.h"

namespace ext_clnt_test {
namespace {

using KeyShareTest = ExtClntTest;

struct curve {
  const char* file;
  int type;
  std::uint16_t group;
};

// Values whose shared secret is zero end the handshake with an alert; every
// other one is taken as the peer key.
TEST_F(KeyShareTest, WycheproofPublicValuesAsTheServersShare) {
  static const unsigned char aes128gcm[] = {0x13, 0x01};
  for (const curve& c : {curve{"x25519_test.json", EVP_PKEY_X25519, 29},
                         curve{"x448_test.json", EVP_PKEY_X448, 30}}) {
    SCOPED_TRACE(c.file);
    const qz_test::json file = qz_test::wycheproof(c.file);
    int taken = 0;
    int refused = 0;
    for (const auto& group : file["testGroups"].items) {
      for (const auto& t : group["tests"].items) {
        SCOPED_TRACE(t["tcId"].integer());
        ssl_test::ssl_ptr fresh(SSL_new(ctx_.get()));
        s = fresh.get();
        SSL_set_connect_state(s);
        s->session = SSL_SESSION_new();
        s->s3->tmp.new_cipher = SSL_find_cipher_by_bytes(s, aes128gcm);
        const bytes priv = t["private"].hex_bytes();
        s->s3->tmp.pkey = EVP_PKEY_new_raw_private_key(c.type, nullptr, priv.data(), priv.size());
        ASSERT_NE(s->s3->tmp.pkey, nullptr);
        s->s3->group_id = c.group;
        const bytes pub = t["public"].hex_bytes();
        bytes body(4 + pub.size());
        body[1] = static_cast<unsigned char>(c.group);
        body[3] = static_cast<unsigned char>(pub.size());
        std::copy(pub.begin(), pub.end(), body.begin() + 4);
        const int ok = parse(tls_parse_stoc_key_share, body, SSL_EXT_TLS1_3_SERVER_HELLO);
        if (t["shared"].str == std::string(t["shared"].str.size(), '0')) {
          EXPECT_EQ(ok, 0);
          EXPECT_NE(alert(), -1);
          EXPECT_EQ(s->s3->peer_tmp, nullptr);
          ++refused;
        } else {
          EXPECT_EQ(ok, 1);
          EXPECT_NE(s->s3->peer_tmp, nullptr);
          ++taken;
        }
      }
    }
    EXPECT_GT(taken, 100);
    EXPECT_GT(refused, 0);
  }
}

}  // namespace
}  // namespace ext_clnt_test
