// Configuration commands through the interface, as an application gives
// its command line to a context and names configuration sections.
#include "integration/application_test.h"
// The call forms above come first.

namespace {

using SslConf = qz_test::ApplicationTest;

TEST_F(SslConf, CommandLineArgumentsConfigureAContext) {
  SSL_CTX* ctx = SSL_CTX_new(TLS_method());
  ASSERT_NE(ctx, nullptr);
  SSL_CONF_CTX* cctx = SSL_CONF_CTX_new();
  ASSERT_NE(cctx, nullptr);
  EXPECT_EQ(SSL_CONF_CTX_set_flags(cctx, SSL_CONF_ROLE_SERVER | SSL_CONF_ROLE_CLIENT), 0xCu);
  EXPECT_EQ(SSL_CONF_CTX_clear_flags(cctx, SSL_CONF_ROLE_CLIENT), 0x8u);
  EXPECT_EQ(SSL_CONF_CTX_set1_prefix(cctx, "--tls-"), 1);
  SSL_CONF_CTX_set_ssl_ctx(cctx, ctx);

  char a0[] = "--tls-min_protocol", a1[] = "TLSv1.2", a2[] = "--tls-no_ticket", a3[] = "other";
  char* args[] = {a0, a1, a2, a3};
  int argc = 4;
  char** argv = args;
  EXPECT_EQ(SSL_CONF_cmd_argv(cctx, &argc, &argv), 2);
  EXPECT_EQ(SSL_CONF_cmd_argv(cctx, &argc, &argv), 1);
  EXPECT_EQ(SSL_CONF_cmd_argv(cctx, &argc, &argv), 0);  // not ours
  EXPECT_EQ(argc, 1);
  EXPECT_EQ(SSL_CONF_cmd_value_type(cctx, "--tls-cipher"), SSL_CONF_TYPE_STRING);
  EXPECT_EQ(SSL_CONF_cmd(cctx, "--tls-num_tickets", "3"), 2);
  EXPECT_EQ(SSL_CONF_CTX_finish(cctx), 1);
  SSL_CONF_CTX_free(cctx);

  EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_GET_MIN_PROTO_VERSION, 0, nullptr), 0x303);
  EXPECT_NE(SSL_CTX_get_options(ctx) & SSL_OP_NO_TICKET, 0u);

  // Sections the configuration does not have.
  EXPECT_EQ(SSL_CTX_config(ctx, "absent"), 0);
  SSL* s = SSL_new(ctx);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SSL_config(s, "absent"), 0);
  ERR_clear_error();
  SSL_free(s);
  SSL_CTX_free(ctx);
}

}  // namespace
