/*
 * Checks the scheme of the peer's signature: which codes are accepted for a version, key, offered
 * list, set of holder flags and security level, and which default applies when no code is sent.
 * Both tables run each row on a new client connection, so no row sees the state of another. An
 * accepted or default scheme ends up in s3.tmp.peer_sigalg, while a refused code leaves it null
 * and queues an error. The last part asks for this side's default scheme by suite or by slot.
 */
#include <gtest/gtest.h>

#include "support/raised_error.h"
#include "tests/ssl/sigalgs_fixture.h"
#include "tolvane/dsa.h"

namespace {

using sigalgs_test::codes;
using sigalgs_test::pkey_ptr;
using sigalgs_test::SigalgsTest;
using sigalgs_test::test_conn;

pkey_ptr bare_dsa_key() {
  // The DSA object has no parameters or key values. That is enough here, since the code under test
  // looks at the key's type and computes no signature. After the assignment the EVP_PKEY owns the
  // DSA object.
  EVP_PKEY* key = EVP_PKEY_new();
  EXPECT_EQ(EVP_PKEY_assign(key, EVP_PKEY_DSA, DSA_new()), 1);
  return pkey_ptr(key);
}

TEST_F(SigalgsTest, PeerSchemeChecks) {
  pkey_ptr rsa = sigalgs_test::rsa_key(1024);
  pkey_ptr pss = sigalgs_test::rsa_key(1024, EVP_PKEY_RSA_PSS);
  pkey_ptr dsa = bare_dsa_key();
  struct peer_case {
    const char* what;
    const SSL_METHOD* method;
    EVP_PKEY* key;
    std::uint16_t code;
    codes conf;  // empty: the default list
    // 0x1 is the strict flag, and 0x30000 turns on Suite B.
    std::uint32_t cert_flags;
    // Level 4 asks for 192 bits of security. SHA-256 counts as 128 and SHA-384 as 192, so at that
    // level 0x0401 is refused and 0x0501 accepted.
    int sec_level;
    int reason;  // 0: accepted
  };
  // Many rows differ from a neighbour in one input. 0x0804 and 0x0809 are both PSS with SHA-256,
  // but the first belongs to plain RSA keys and the second to RSA-PSS keys, so either is refused
  // with the other key. A SHA-1 code passes even when it was not offered, unless the strict flag
  // is set; SHA-224 has no such exception.
  const peer_case cases[] = {
      {"TLS 1.3 PKCS#1", tlsv1_3_method(), rsa.get(), 0x0401, {}, 0, 1, SSL_R_WRONG_SIGNATURE_TYPE},
      {"TLS 1.3 rsae", tlsv1_3_method(), rsa.get(), 0x0804, {}, 0, 1, 0},
      {"TLS 1.3 pss with an RSA key", tlsv1_3_method(), rsa.get(), 0x0809, {}, 0, 1,
       SSL_R_WRONG_SIGNATURE_TYPE},
      {"TLS 1.3 DSA", tlsv1_3_method(), dsa.get(), 0x0402, {}, 0, 1, SSL_R_WRONG_SIGNATURE_TYPE},
      {"TLS 1.3 SHA-1", tlsv1_3_method(), pss.get(), 0x0201, {}, 0, 1,
       SSL_R_WRONG_SIGNATURE_TYPE},
      {"unknown code", tlsv1_2_method(), rsa.get(), 0x0420, {}, 0, 1, SSL_R_WRONG_SIGNATURE_TYPE},
      {"key type differs", tlsv1_2_method(), rsa.get(), 0x0403, {}, 0, 1,
       SSL_R_WRONG_SIGNATURE_TYPE},
      {"offered", tlsv1_2_method(), rsa.get(), 0x0401, {0x0401}, 0, 1, 0},
      {"SHA-1 unoffered", tlsv1_2_method(), rsa.get(), 0x0201, {0x0401}, 0, 1, 0},
      {"SHA-1 unoffered, strict", tlsv1_2_method(), rsa.get(), 0x0201, {0x0401}, 0x1, 1,
       SSL_R_WRONG_SIGNATURE_TYPE},
      {"SHA-224 unoffered", tlsv1_2_method(), rsa.get(), 0x0301, {0x0401}, 0, 1,
       SSL_R_WRONG_SIGNATURE_TYPE},
      {"rsae with a PSS key", tlsv1_2_method(), pss.get(), 0x0804, {}, 0, 1,
       SSL_R_WRONG_SIGNATURE_TYPE},
      {"pss with a PSS key", tlsv1_2_method(), pss.get(), 0x0809, {}, 0, 1, 0},
      {"Suite B refuses RSA", tlsv1_2_method(), rsa.get(), 0x0401, {}, 0x30000, 1,
       SSL_R_WRONG_SIGNATURE_TYPE},
      {"too weak for the level", tlsv1_2_method(), rsa.get(), 0x0401, {}, 0, 4,
       SSL_R_WRONG_SIGNATURE_TYPE},
      {"strong enough", tlsv1_2_method(), rsa.get(), 0x0501, {}, 0, 4, 0},
  };
  for (const peer_case& c : cases) {
    SCOPED_TRACE(c.what);
    test_conn conn(c.method, false);
    if (!c.conf.empty()) conn.set_conf(c.conf);
    conn.ssl.cert->cert_flags = c.cert_flags;
    conn.ssl.cert->sec_level = c.sec_level;
    const int r = tls12_check_peer_sigalg(conn.get(), c.code, c.key);
    if (c.reason == 0) {
      EXPECT_EQ(r, 1);
      // Compares addresses: the connection has to point at the same table entry that a lookup of
      // the code returns.
      EXPECT_EQ(conn.s3.tmp.peer_sigalg, tls1_lookup_sigalg(c.code));
      int nid = 0;
      EXPECT_EQ(SSL_get_peer_signature_type_nid(conn.get(), &nid), 1);
      EXPECT_EQ(nid, conn.s3.tmp.peer_sigalg->sig);
      EXPECT_EQ(ERR_peek_error(), 0u);
    } else {
      EXPECT_EQ(r, 0);
      // The connection is new, so null shows that the refused scheme was not recorded.
      EXPECT_EQ(conn.s3.tmp.peer_sigalg, nullptr);
      EXPECT_EQ(qz_test::first_raised_error(),
                (qz_test::raised_error{ERR_LIB_SSL, SSL_F_TLS12_CHECK_PEER_SIGALG, c.reason,
                                       "ssl/t1_sigalgs_peer"}));
      ERR_clear_error();
    }
  }
  test_conn conn(tlsv1_2_method(), false);
  // A missing key is told apart from a refused scheme: -1 with an empty queue, against 0 with an
  // error.
  EXPECT_EQ(tls12_check_peer_sigalg(conn.get(), 0x0401, nullptr), -1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(SigalgsTest, LegacySchemes) {
  pkey_ptr rsa = sigalgs_test::rsa_key(1024);
  pkey_ptr ec = sigalgs_test::ec_key(NID_prime256v1);
  struct legacy_case {
    const SSL_METHOD* method;
    EVP_PKEY* key;
    const SIGALG_LOOKUP* expected;
  };
  // The same RSA key has two defaults: the combined MD5 and SHA-1 scheme before TLS 1.2, and plain
  // SHA-1, 0x0201, in TLS 1.2. For an EC key it is ECDSA with SHA-1 already in TLS 1.1.
  const legacy_case cases[] = {
      {tlsv1_1_method(), rsa.get(), tls1_legacy_rsa_sigalg()},
      {tlsv1_2_method(), rsa.get(), tls1_lookup_sigalg(0x0201)},
      {tlsv1_1_method(), ec.get(), tls1_lookup_sigalg(0x0203)},
  };
  for (const legacy_case& c : cases) {
    test_conn conn(c.method, false);
    ASSERT_EQ(tls1_set_peer_legacy_sigalg(conn.get(), c.key), 1);
    EXPECT_EQ(conn.s3.tmp.peer_sigalg, c.expected);
  }
  // Refused by the security level: no default.
  test_conn strict(tlsv1_1_method(), false);
  // Both defaults rest on SHA-1, which falls short of a level that refuses even SHA-256 in the
  // table above.
  strict.ssl.cert->sec_level = 4;
  EXPECT_EQ(tls1_set_peer_legacy_sigalg(strict.get(), rsa.get()), 0);
  EXPECT_EQ(tls1_set_peer_legacy_sigalg(strict.get(), ec.get()), 0);

  // The server's slot follows the suite's authentication; a client's is
  // its current slot.
  test_conn server(tlsv1_2_method(), true);
  SSL_CIPHER suite{};
  suite.auth_mask = SSL_aECDSA;
  server.s3.tmp.new_cipher = &suite;
  // An index of -1 lets the function find the slot itself. No key is installed on this server, so
  // the answer comes from the suite's mask alone.
  EXPECT_EQ(tls1_get_legacy_sigalg(server.get(), -1), tls1_lookup_sigalg(0x0203));
  suite.auth_mask = SSL_aDSS;
  EXPECT_EQ(tls1_get_legacy_sigalg(server.get(), -1), tls1_lookup_sigalg(0x0202));
  suite.auth_mask = SSL_aNULL;
  EXPECT_EQ(tls1_get_legacy_sigalg(server.get(), -1), nullptr);
  test_conn client(tlsv1_2_method(), false);
  // Ed25519 has no default scheme to fall back on, so the result is null although a current slot
  // is set.
  client.ssl.cert->key = &client.ssl.cert->pkeys[SSL_PKEY_ED25519];
  EXPECT_EQ(tls1_get_legacy_sigalg(client.get(), -1), nullptr);
  client.ssl.cert->key = &client.ssl.cert->pkeys[SSL_PKEY_RSA];
  EXPECT_EQ(tls1_get_legacy_sigalg(client.get(), -1), tls1_lookup_sigalg(0x0201));
  // An explicit index out of range gives null, even though the current slot has a default.
  EXPECT_EQ(tls1_get_legacy_sigalg(client.get(), 9), nullptr);
}

}  // namespace
