// Sections of the "ssl_conf" module run against contexts and connections,
// and the "system_default" section at context creation.
#include <gtest/gtest.h>

#include <string>

#include "ssl/cert_local.h"
#include "ssl/ssl_mcnf.h"
#include "tests/crypto/conf/conf_fixture.h"
#include "tests/ssl/certtool_pem.h"
#include "tests/ssl/ssl_test_support.h"

namespace {

using conf_test::newest_error;
using conf_test::raised;
using ssl_test::ctx_ptr;
using ssl_test::ssl_ptr;

raised config_error(int reason, const std::string& data) {
  return {ERR_LIB_SSL, SSL_F_SSL_DO_CONFIG, reason, data};
}

class ConfSectionTest : public conf_test::ConfTest {
 protected:
  // Unloading with 1 removes the built-in modules too, so sections read by one test are gone
  // before the next one loads its own. It runs first, while the fixture below still stands.
  void TearDown() override {
    CONF_modules_unload(1);
    ConfTest::TearDown();
  }
  // Loads the module's sections from a file of the given lists.
  void load_sections(const std::string& lists) {
    // The built-in modules must be registered before the file is read, or the ssl_conf entry would
    // name a module nobody knows. The given lists have to define [ssl_sect], because the fixed
    // head of the file points there.
    TOLVANE_load_builtin_modules();
    put("tls.cnf", "tolvane_conf = init\n[init]\nssl_conf = ssl_sect\n" + lists);
    ASSERT_EQ(CONF_modules_load_file("QZCONF:tls.cnf", nullptr, 0), 1);
    ERR_clear_error();
  }
};

TEST_F(ConfSectionTest, SectionCommandsApplyInOrder) {
  load_sections(
      "[ssl_sect]\nserver = server_cmds\nclient = client_cmds\nbroken = broken_cmds\n"
      "[server_cmds]\nMinProtocol = TLSv1.2\nOptions = ServerPreference,-SessionTicket\n"
      "VerifyMode = Require\nNumTickets = 4\n"
      "[client_cmds]\nServer.Options = ServerPreference\n"
      "[broken_cmds]\nCipherString = AES128-SHA\nMaxProtocol = TLSv9\nNumTickets = 5\n");
  // ServerPreference sets one option bit, and the minus before SessionTicket sets the bit that
  // turns tickets off, so both bits of 0x404000 are expected. Require gives 3: verify the peer (1)
  // plus fail when it sends no certificate (2).
  ctx_ptr ctx(SSL_CTX_new(TLS_server_method()));
  ASSERT_NE(ctx, nullptr);
  ERR_clear_error();
  ASSERT_EQ(SSL_CTX_config(ctx.get(), "server"), 1);
  EXPECT_EQ(ctx->min_proto_version, 0x303);
  EXPECT_EQ(ctx->options & 0x404000u, 0x404000u);
  EXPECT_EQ(ctx->verify_mode, 3);
  EXPECT_EQ(ctx->num_tickets, 4u);
  EXPECT_EQ(ERR_peek_error(), 0u);

  // A failing command stops the section; what came before it stays.
  EXPECT_EQ(SSL_CTX_config(ctx.get(), "broken"), 0);
  EXPECT_EQ(newest_error(),
            config_error(SSL_R_BAD_VALUE, "section=broken, cmd=MaxProtocol, arg=TLSv9"));
  // CipherString came before the failing command, so the list is now the one named suite plus the
  // three TLS 1.3 suites, which a cipher string does not remove. NumTickets came after it, so 4
  // stays from the "server" section instead of 5.
  EXPECT_EQ(sk_SSL_CIPHER_num(ctx->cipher_list), 1 + 3);
  EXPECT_EQ(ctx->num_tickets, 4u);

  // The module keeps what follows a dot in a name; a client-only method
  // knows no server words.
  ctx_ptr client(SSL_CTX_new(TLS_client_method()));
  ERR_clear_error();
  EXPECT_EQ(SSL_CTX_config(client.get(), "client"), 0);
  EXPECT_EQ(newest_error(),
            config_error(SSL_R_BAD_VALUE, "section=client, cmd=Options, arg=ServerPreference"));

  // A connection's section leaves its context alone.
  ctx_ptr any(SSL_CTX_new(TLS_method()));
  ssl_ptr s(SSL_new(any.get()));
  ASSERT_EQ(SSL_config(s.get(), "server"), 1);
  EXPECT_EQ(s->min_proto_version, 0x303);
  EXPECT_EQ(s->verify_mode, 3u);
  EXPECT_EQ(s->num_tickets, 4u);
  EXPECT_EQ(any->min_proto_version, 0);
  EXPECT_EQ(any->verify_mode, 0);
}

TEST_F(ConfSectionTest, MissingSectionsAndObjects) {
  load_sections("[ssl_sect]\nother = other_cmds\n[other_cmds]\nOptions = Bugs\n");
  ctx_ptr ctx(SSL_CTX_new(TLS_method()));
  ERR_clear_error();
  EXPECT_EQ(SSL_CTX_config(ctx.get(), "nosuch"), 0);
  EXPECT_EQ(newest_error(), config_error(SSL_R_INVALID_CONFIGURATION_NAME, "name=nosuch"));
  // A missing system_default section is no error: the call returns 0 and the queue stays empty,
  // unlike the lookup above, where the caller asked for a name.
  EXPECT_EQ(ssl_ctx_apply_system_config(ctx.get()), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // The section "other" does exist, so the refusal comes from having neither a connection nor a
  // context, not from the name.
  EXPECT_EQ(ssl_do_config(nullptr, nullptr, "other", 0), 0);
  EXPECT_EQ(newest_error(), config_error(ERR_R_PASSED_NULL_PARAMETER, ""));
}

TEST_F(ConfSectionTest, SystemDefaultAtContextCreation) {
  load_sections(
      "[ssl_sect]\nsystem_default = system_cmds\n"
      "[system_cmds]\nMinProtocol = TLSv1.2\nCipherString = AES256-SHA\n");
  // No SSL_CTX_config call is made here: SSL_CTX_new applies the section itself. The count is
  // again one named suite plus the three of TLS 1.3.
  ctx_ptr ctx(SSL_CTX_new(TLS_method()));
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->min_proto_version, 0x303);
  EXPECT_EQ(sk_SSL_CIPHER_num(ctx->cipher_list), 1 + 3);
  // A DTLS method takes the TLS bound as no bound of its own.
  ctx_ptr dtls(SSL_CTX_new(DTLS_method()));
  ASSERT_NE(dtls, nullptr);
  EXPECT_EQ(dtls->min_proto_version, 0);
}

TEST_F(ConfSectionTest, TheSystemSectionLoadsNoCertificates) {
  load_sections(
      "[ssl_sect]\nsystem_default = system_cmds\n"
      "[system_cmds]\nOptions = NoRenegotiation\nVerifyCAFile = QZCONF:ca.pem\n"
      "MaxProtocol = TLSv1.2\n");
  // Creation succeeds although a command in the section is refused, and the error stays in the
  // queue for the caller. ca.pem is not written by this test; the expected reason is an unknown
  // command, not a file that fails to open.
  ctx_ptr ctx(SSL_CTX_new(TLS_method()));
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->options & 0x40000000u, 0x40000000u);
  EXPECT_EQ(ctx->cert->verify_store, nullptr);
  EXPECT_EQ(ctx->max_proto_version, 0);  // after the refused command
  EXPECT_EQ(newest_error(), config_error(SSL_R_UNKNOWN_COMMAND,
                                         "section=system_default, cmd=VerifyCAFile, "
                                         "arg=QZCONF:ca.pem"));
}

TEST_F(ConfSectionTest, ApplicationSectionsLoadCertificateAndKey) {
  // Certificate and key share one file and the section names just the certificate, so the private
  // key can come from nowhere else.
  put("both.pem", ssl_test::cert_pem("ecdsa", "leaf") + ssl_test::key_pem("ecdsa"));
  load_sections("[ssl_sect]\ncerts = cert_cmds\n[cert_cmds]\nCertificate = QZCONF:both.pem\n");
  ctx_ptr ctx(SSL_CTX_new(TLS_server_method()));
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(SSL_CTX_config(ctx.get(), "certs"), 1);
  // The key comes from the certificate's file at the end of the section.
  EXPECT_NE(ctx->cert->pkeys[SSL_PKEY_ECC].x509, nullptr);
  EXPECT_NE(ctx->cert->pkeys[SSL_PKEY_ECC].privatekey, nullptr);
  EXPECT_EQ(SSL_CTX_check_private_key(ctx.get()), 1);
}

}  // namespace
