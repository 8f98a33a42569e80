// CA-name lists as an application uses them, through the interface of an
// opened library file: the subjects of a CA file become the names a server
// asks client certificates for.
#include <string>

#include "integration/application_test.h"
#include "platform/standin.h"

namespace {

using CaNameCalls = qz_test::ApplicationTest;

TEST_F(CaNameCalls, ClientCaFileBecomesTheServersRequestList) {
  standin_set_assign("QZCAVECTORS", QZ_VECTORS_DIR "/pki/gnutls/tests/ocsp-tests/signer-verify");
  STACK_OF(X509_NAME)* names = SSL_load_client_CA_file("QZCAVECTORS:trust.pem");
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(sk_X509_NAME_num(names), 2);
  char text[64] = {};
  X509_NAME_oneline(sk_X509_NAME_value(names, 0), text, sizeof text);
  EXPECT_EQ(std::string(text), "/CN=Sub CA");

  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  ASSERT_NE(ctx, nullptr);
  SSL_CTX_set_client_CA_list(ctx, names);
  EXPECT_EQ(SSL_add_file_cert_subjects_to_stack(names, "QZCAVECTORS:trust.pem"), 1);
  EXPECT_EQ(sk_X509_NAME_num(SSL_CTX_get_client_CA_list(ctx)), 2);
  SSL* s = SSL_new(ctx);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SSL_get_client_ca_names(s), names);
  STACK_OF(X509_NAME)* copy = SSL_dup_CA_list(SSL_get_client_ca_names(s));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(X509_NAME_cmp(sk_X509_NAME_value(copy, 1), sk_X509_NAME_value(names, 1)), 0);
  SSL_set0_CA_list(s, copy);
  EXPECT_EQ(SSL_get0_CA_list(s), copy);
  EXPECT_EQ(SSL_add_dir_cert_subjects_to_stack(copy, "QZCAVECTORS:"), 0);
  SSL_free(s);
  SSL_CTX_free(ctx);
}

}  // namespace
