// Control commands answered from the TLS state record.
#include <gtest/gtest.h>

#include <vector>

#include "ssl/session_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "tests/ssl/s3_fixture.h"

namespace {

class StateCtrlTest : public ssl_test::StateTest {};

TEST_F(StateCtrlTest, FlagsSecureRenegotiationAndTheRawSuiteList) {
  s3()->flags = 0x810;
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_FLAGS, 0, nullptr), 0x810);
  // Secure renegotiation support is read from send_connection_binding, not from the flags set
  // above, so it is 0 until that field is set.
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_RI_SUPPORT, 0, nullptr), 0);
  s3()->send_connection_binding = 1;
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_RI_SUPPORT, 0, nullptr), 1);

  unsigned char* raw = nullptr;
  // A null pointer asks for the size of one suite code, 2 bytes. With a pointer the result is the
  // length of the whole list in bytes: 0 before one is stored, then 4 for two suites.
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_RAW_CIPHERLIST, 0, nullptr), 2);
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_RAW_CIPHERLIST, 0, &raw), 0);
  unsigned char suites[] = {0x00, 0x2f, 0x13, 0x01};
  s3()->tmp.ciphers_raw = suites;
  s3()->tmp.ciphers_rawlen = sizeof(suites);
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_RAW_CIPHERLIST, 0, &raw), 4);
  // The caller gets the state's own array and not a copy, so it must not free it.
  EXPECT_EQ(raw, suites);
  // The array is on the stack, so the state must let go of it before TearDown.
  s3()->tmp.ciphers_raw = nullptr;
}

TEST_F(StateCtrlTest, ReceivedCertificateTypesOnAClientOnly) {
  unsigned char types[] = {1, 64};
  s3()->tmp.ctype = types;
  s3()->tmp.ctype_len = sizeof(types);
  const unsigned char* out = nullptr;
  s()->server = 0;
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_CLIENT_CERT_TYPES, 0, &out), 0);  // no request
  s3()->tmp.cert_req = 1;
  // The count comes back even when no output pointer is given.
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_CLIENT_CERT_TYPES, 0, nullptr), 2);
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_CLIENT_CERT_TYPES, 0, &out), 2);
  EXPECT_EQ(out, types);
  // The request flag and the types are still set, so the 0 comes from the role alone.
  s()->server = 1;
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_CLIENT_CERT_TYPES, 0, &out), 0);
  s3()->tmp.ctype = nullptr;
}

TEST_F(StateCtrlTest, SchemeDigestsAndEphemeralKeys) {
  int nid = -1;
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_PEER_SIGNATURE_NID, 0, &nid), 0);
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_SIGNATURE_NID, 0, &nid), 0);
  // Only the hash identifier, NID_sha256, matters here: it is what both signature commands report.
  const SIGALG_LOOKUP scheme{"x", 0x0804, NID_sha256, 4, NID_rsassaPss, 1, 0, 0};
  s3()->tmp.peer_sigalg = &scheme;
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_PEER_SIGNATURE_NID, 0, &nid), 1);
  EXPECT_EQ(nid, NID_sha256);
  s3()->tmp.sigalg = &scheme;
  // Reset so that the second check cannot pass on the first command's answer.
  nid = -1;
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_SIGNATURE_NID, 0, &nid), 1);
  EXPECT_EQ(nid, NID_sha256);
  s3()->tmp.peer_sigalg = s3()->tmp.sigalg = nullptr;

  s3()->peer_tmp = EVP_PKEY_new();
  s3()->tmp.pkey = EVP_PKEY_new();
  EVP_PKEY* key = nullptr;
  // Without a session there is nothing to report.
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_PEER_TMP_KEY, 0, &key), 0);
  // The session is a stack object with no counted reference, so it must be detached again before
  // TearDown could free it.
  SSL_SESSION sess{};
  s()->session = &sess;
  ASSERT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_PEER_TMP_KEY, 0, &key), 1);
  EXPECT_EQ(key, s3()->peer_tmp);
  EVP_PKEY_free(key);  // the caller's own reference
  ASSERT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_TMP_KEY, 0, &key), 1);
  EXPECT_EQ(key, s3()->tmp.pkey);
  EVP_PKEY_free(key);
  s()->session = nullptr;
}

TEST_F(StateCtrlTest, PeerGroupsAsNids) {
  // 29 and 23 are X25519 and P-256. 0xfe00 has no known identifier, so it is reported as 0x1000000
  // | 0xfe00 = 0x100fe00 instead of being left out.
  std::uint16_t offered[] = {29, 23, 0xfe00};
  s()->ext.peer_supportedgroups = offered;
  s()->ext.peer_supportedgroups_len = 3;
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_GROUPS, 0, nullptr), 0);  // no session
  SSL_SESSION sess{};
  s()->session = &sess;
  // A null array returns only the count, which lets a caller size its buffer before asking again;
  // the filling call takes no length.
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_GROUPS, 0, nullptr), 3);
  std::vector<int> nids(3);
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_GROUPS, 0, nids.data()), 3);
  EXPECT_EQ(nids, (std::vector<int>{NID_X25519, NID_prime256v1, 0x100fe00}));
  s()->session = nullptr;
  s()->ext.peer_supportedgroups = nullptr;
  s()->ext.peer_supportedgroups_len = 0;
}

TEST_F(StateCtrlTest, SharedGroupsOfAServer) {
  std::uint16_t offered[] = {24, 23};
  s()->ext.peer_supportedgroups = offered;
  s()->ext.peer_supportedgroups_len = 2;
  s()->server = 1;
  // The argument picks the answer: -1 counts the shared groups, and 0 upwards indexes them. With
  // two shared, index 2 is past the end and gives 0.
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_SHARED_GROUP, -1, nullptr), 2);
  // In the client's order, the server not preferring its own.
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_SHARED_GROUP, 0, nullptr), NID_secp384r1);
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_SHARED_GROUP, 1, nullptr), NID_prime256v1);
  EXPECT_EQ(SSL_ctrl(s(), SSL_CTRL_GET_SHARED_GROUP, 2, nullptr), 0);
  // Stack storage again, detached with its length so that the two never disagree.
  s()->ext.peer_supportedgroups = nullptr;
  s()->ext.peer_supportedgroups_len = 0;
}

}  // namespace
