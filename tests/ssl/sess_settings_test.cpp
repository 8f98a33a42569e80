// Session settings of contexts and connections.
#include <gtest/gtest.h>

#include <cstring>

#include "support/raised_error.h"
#include "tests/ssl/sess_fixture.h"
#include "tolvane/engine.h"

namespace {

using qz_test::raised_error;

// Checks settings kept on a context or connection: the session lifetime, the ticket extension
// data, two extension callbacks and the client certificate engine. The tests set a value and read
// it back through a getter or straight from the structure, and check that null or unfit input is
// refused. The extended master secret test instead moves the handshake flags that decide whether a
// question about the session gets an answer.
class SessSettingsTest : public sess_test::SessTest {
 protected:
  const TLS_SESSION_TICKET_EXT* ticket_ext() {
    return static_cast<const TLS_SESSION_TICKET_EXT*>(ssl()->ext.session_ticket);
  }
};

TEST_F(SessSettingsTest, TheLifetimeSetterReturnsTheOldValue) {
  // The setter hands back the previous lifetime, here the context's initial 7200.
  EXPECT_EQ(SSL_CTX_set_timeout(ctx(), 60), 7200);
  EXPECT_EQ(SSL_CTX_get_timeout(ctx()), 60);
  EXPECT_EQ(SSL_CTX_set_timeout(nullptr, 60), 0);
  EXPECT_EQ(SSL_CTX_get_timeout(nullptr), 0);
}

TEST_F(SessSettingsTest, TheTicketExtensionDataIsCopied) {
  char data[] = "opaque";
  ASSERT_EQ(SSL_set_session_ticket_ext(ssl(), data, 6), 1);
  ASSERT_NE(ticket_ext(), nullptr);
  EXPECT_EQ(ticket_ext()->length, 6);
  EXPECT_NE(ticket_ext()->data, data);
  EXPECT_EQ(std::memcmp(ticket_ext()->data, "opaque", 6), 0);
  // Null data succeeds and stores an empty extension: the record exists, but the length of 6 is
  // dropped to 0.
  ASSERT_EQ(SSL_set_session_ticket_ext(ssl(), nullptr, 6), 1);
  EXPECT_EQ(ticket_ext()->length, 0);
  EXPECT_EQ(ticket_ext()->data, nullptr);

  // A negative length would wrap the size of the copy: refused, and the
  // old value stays.
  EXPECT_EQ(SSL_set_session_ticket_ext(ssl(), data, -1), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (raised_error{ERR_LIB_SSL, SSL_F_SSL_SET_SESSION_TICKET_EXT, SSL_R_BAD_LENGTH,
                          "ssl/ssl_sess_settings"}));
  EXPECT_NE(ticket_ext(), nullptr);
  ERR_clear_error();
  // The same 6 bytes were accepted above, so the version alone causes this refusal.
  ssl()->version = 0x300;
  EXPECT_EQ(SSL_set_session_ticket_ext(ssl(), data, 6), 0);
}

TEST_F(SessSettingsTest, TheExtendedMasterSecretIsReportedAfterTheHandshake) {
  sess_test::session_ptr ss = sess_test::make_session(0x303, 1);
  ASSERT_EQ(SSL_set_session(ssl(), ss.get()), 1);
  EXPECT_EQ(SSL_ctrl(ssl(), SSL_CTRL_GET_EXTMS_SUPPORT, 0, nullptr), -1);  // in init
  ssl()->statem.in_init = 0;
  EXPECT_EQ(SSL_ctrl(ssl(), SSL_CTRL_GET_EXTMS_SUPPORT, 0, nullptr), 0);
  // The connection shares this session object rather than a copy, so a flag set here is seen by
  // the next query.
  ss->flags = SSL_SESS_FLAG_EXTMS;
  EXPECT_EQ(SSL_ctrl(ssl(), SSL_CTRL_GET_EXTMS_SUPPORT, 0, nullptr), 1);
  // Either flag is enough for -1: in_init is 0 by now, yet a running handshake still withholds the
  // answer.
  ssl()->statem.in_handshake = 1;
  EXPECT_EQ(SSL_ctrl(ssl(), SSL_CTRL_GET_EXTMS_SUPPORT, 0, nullptr), -1);
  ssl()->statem.in_handshake = 0;
  SSL_set_session(ssl(), nullptr);
}

int ticket_cb(SSL*, const unsigned char*, int, void*) { return 1; }
int secret_cb(SSL*, void*, int*, STACK_OF(SSL_CIPHER)*, const SSL_CIPHER**, void*) { return 1; }

TEST_F(SessSettingsTest, ExtensionCallbacksAreStoredWithTheirArguments) {
  int arg = 0;
  // Without a connection there is nowhere to store the callback, and the setters return 0.
  EXPECT_EQ(SSL_set_session_secret_cb(nullptr, secret_cb, &arg), 0);
  EXPECT_EQ(SSL_set_session_ticket_ext_cb(nullptr, ticket_cb, &arg), 0);
  ASSERT_EQ(SSL_set_session_secret_cb(ssl(), secret_cb, &arg), 1);
  ASSERT_EQ(SSL_set_session_ticket_ext_cb(ssl(), ticket_cb, &arg), 1);
  EXPECT_EQ(ssl()->ext.session_secret_cb, secret_cb);
  EXPECT_EQ(ssl()->ext.session_secret_cb_arg, &arg);
  EXPECT_EQ(ssl()->ext.session_ticket_cb, ticket_cb);
  EXPECT_EQ(ssl()->ext.session_ticket_cb_arg, &arg);
}

// The engine needs to have this function to be accepted; its result plays no part in the test.
int client_cert(ENGINE*, SSL*, STACK_OF(X509_NAME)*, X509**, EVP_PKEY**, STACK_OF(X509)**,
                UI_METHOD*, void*) {
  return 0;
}

TEST_F(SessSettingsTest, AClientCertificateEngineMustSupplyCertificates) {
  ENGINE* e = ENGINE_new();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(ENGINE_set_id(e, "sess-test"), 1);
  ASSERT_EQ(ENGINE_set_name(e, "session test engine"), 1);
  // The engine has an id and a name but no certificate function yet, so it is refused and the
  // context's field stays null.
  EXPECT_EQ(SSL_CTX_set_client_cert_engine(ctx(), e), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (raised_error{ERR_LIB_SSL, SSL_F_SSL_CTX_SET_CLIENT_CERT_ENGINE,
                          SSL_R_NO_CLIENT_CERT_METHOD, "ssl/ssl_sess_settings"}));
  EXPECT_EQ(ctx()->client_cert_engine, nullptr);
  ERR_clear_error();
  ASSERT_EQ(ENGINE_set_load_ssl_client_cert_function(e, client_cert), 1);
  ASSERT_EQ(SSL_CTX_set_client_cert_engine(ctx(), e), 1);
  EXPECT_EQ(ctx()->client_cert_engine, e);
  // Gives back the reference from ENGINE_new; the context goes on using the engine through its
  // own.
  ENGINE_free(e);
}

}  // namespace
