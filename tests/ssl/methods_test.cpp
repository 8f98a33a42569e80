/*
 * Compares the SSL_METHOD records that the version getters return with a table of expected
 * numbers, then calls the functions that fill slots a record does not support. One loop fetches
 * each record through its getter and checks numbers, function pointers and handshake labels. A
 * record holds no role field, so the role is read from which of its accept and connect slots
 * points at ssl_undefined_function. The last test carries a client-only record into a real
 * connection, where the refusal appears only once the handshake function is called.
 */
#include <gtest/gtest.h>

#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tests/ssl/ssl_test_support.h"

namespace {

using MethodsTest = qz_test::OpenerTest;

// For client the accept slot must refuse, for server the connect slot, and for both neither.
enum class role { both, server, client };

struct method_case {
  const char* name;
  const SSL_METHOD* (*getter)();
  int version;
  std::uint32_t flags;
  std::uint32_t mask;
  role r;
  std::uint32_t enc_flags;
};

// Expected ssl3_enc->enc_flags values. The DTLS ones are a TLS value with 0x8 added: 0x1 gives 0x9
// and 0x17 gives 0x1f.
constexpr std::uint32_t tls10 = 0x0, tls11 = 0x1, tls12 = 0x17, tls13 = 0x6, dtls10 = 0x9,
                        dtls12 = 0x1f;

// The version-flexible getters have a zero mask and share the enc_flags of their 1.2 rows. DTLS
// version numbers count downwards, so 1.2 (0xfefd) is below 1.0 (0xfeff).
const method_case methods[] = {
    {"TLS_method", TLS_method, 0x10000, 0, 0, role::both, tls12},
    {"TLS 1.3", tlsv1_3_method, 0x304, 0, 0x20000000, role::both, tls13},
    {"TLS 1.2", tlsv1_2_method, 0x303, 0, 0x8000000, role::both, tls12},
    {"TLS 1.1", tlsv1_1_method, 0x302, 2, 0x10000000, role::both, tls11},
    {"TLS 1.0 (SSLv3_method)", SSLv3_method, 0x301, 2, 0x4000000, role::both, tls10},
    {"TLS_server_method", TLS_server_method, 0x10000, 0, 0, role::server, tls12},
    {"TLS 1.3 server", tlsv1_3_server_method, 0x304, 0, 0x20000000, role::server, tls13},
    {"TLS 1.2 server", tlsv1_2_server_method, 0x303, 0, 0x8000000, role::server, tls12},
    {"TLS 1.1 server", tlsv1_1_server_method, 0x302, 2, 0x10000000, role::server, tls11},
    {"TLS 1.0 server", SSLv3_server_method, 0x301, 2, 0x4000000, role::server, tls10},
    {"TLS_client_method", TLS_client_method, 0x10000, 0, 0, role::client, tls12},
    {"TLS 1.3 client", tlsv1_3_client_method, 0x304, 0, 0x20000000, role::client, tls13},
    {"TLS 1.2 client", tlsv1_2_client_method, 0x303, 0, 0x8000000, role::client, tls12},
    {"TLS 1.1 client", tlsv1_1_client_method, 0x302, 2, 0x10000000, role::client, tls11},
    {"TLS 1.0 client", SSLv3_client_method, 0x301, 2, 0x4000000, role::client, tls10},
    {"DTLS 1.0", dtlsv1_method, 0xfeff, 2, 0x4000000, role::both, dtls10},
    {"DTLS 1.2", dtlsv1_2_method, 0xfefd, 0, 0x8000000, role::both, dtls12},
    {"DTLS_method", DTLS_method, 0x1ffff, 0, 0, role::both, dtls12},
    {"DTLS 1.0 server", dtlsv1_server_method, 0xfeff, 2, 0x4000000, role::server, dtls10},
    {"DTLS 1.2 server", dtlsv1_2_server_method, 0xfefd, 0, 0x8000000, role::server, dtls12},
    {"DTLS_server_method", DTLS_server_method, 0x1ffff, 0, 0, role::server, dtls12},
    {"DTLS 1.0 client", dtlsv1_client_method, 0xfeff, 2, 0x4000000, role::client, dtls10},
    {"DTLS bad version client", dtls_bad_ver_client_method, 0x100, 2, 0x4000000, role::client,
     dtls10},
    {"DTLS 1.2 client", dtlsv1_2_client_method, 0xfefd, 0, 0x8000000, role::client, dtls12},
    {"DTLS_client_method", DTLS_client_method, 0x1ffff, 0, 0, role::client, dtls12},
};

TEST_F(MethodsTest, TheRecordsAsTabled) {
  for (const method_case& c : methods) {
    SCOPED_TRACE(c.name);
    const SSL_METHOD* m = c.getter();
    // The lines below dereference the record, so a null one ends the test here and the remaining
    // rows go unchecked.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->version, c.version);
    EXPECT_EQ(m->flags, c.flags);
    EXPECT_EQ(m->mask, c.mask);
    EXPECT_EQ(m->ssl3_enc->enc_flags, c.enc_flags);
    // The role is told by the identity of the one refusing function.
    EXPECT_EQ(m->ssl_accept == ssl_undefined_function, c.r == role::client);
    EXPECT_EQ(m->ssl_connect == ssl_undefined_function, c.r == role::server);
    EXPECT_EQ(m->ssl_version, ssl_undefined_void_function);
    EXPECT_EQ(m->ssl_ctx_ctrl, ssl3_ctx_ctrl);
    EXPECT_EQ(m->ssl_callback_ctrl, ssl3_callback_ctrl);
    EXPECT_EQ(m->ssl_ctx_callback_ctrl, ssl3_ctx_callback_ctrl);
    EXPECT_STREQ(m->ssl3_enc->client_finished_label, "client finished");
    // The length leaves out the terminating zero: 6 letters, a space and 8 letters make 15.
    EXPECT_EQ(m->ssl3_enc->client_finished_label_len, 15u);
    EXPECT_STREQ(m->ssl3_enc->server_finished_label, "server finished");
    EXPECT_EQ(m->ssl3_enc->server_finished_label_len, 15u);
    EXPECT_EQ(m->get_timeout(), 7200);
  }
}

TEST_F(MethodsTest, TheRefusingFunctionsRaiseUnderTheirNames) {
  // A null connection is enough here, as the refusal does not depend on one.
  EXPECT_EQ(ssl_undefined_function(nullptr), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_UNDEFINED_FUNCTION,
                                   ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED, "ssl/methods"}));
  EXPECT_EQ(ssl_undefined_void_function(), 0);
  EXPECT_EQ(qz_test::last_raised_error().func, SSL_F_SSL_UNDEFINED_VOID_FUNCTION);
  EXPECT_EQ(ssl_bad_method(0x300), 0);
  EXPECT_EQ(qz_test::last_raised_error().func, SSL_F_SSL_BAD_METHOD);
  // The next function returns 0 without raising anything; the queue must be empty beforehand, or
  // the peek would find the previous error.
  ERR_clear_error();
  EXPECT_EQ(ssl_undefined_const_function(nullptr), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// A client-only record's connection is a client; made a server, its
// handshake reaches the refusing function.
TEST_F(MethodsTest, ARoleTheRecordLacksIsRefused) {
  ssl_test::ctx_ptr ctx(SSL_CTX_new(TLS_client_method()));
  ASSERT_NE(ctx, nullptr);
  ssl_test::ssl_ptr s(SSL_new(ctx.get()));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(SSL_is_server(s.get()), 0);
  // Changing the role succeeds even though the record has no accept function; it only selects the
  // handshake function called below.
  SSL_set_accept_state(s.get());
  EXPECT_EQ(SSL_is_server(s.get()), 1);
  ERR_clear_error();
  EXPECT_EQ(s->handshake_func(s.get()), 0);
  EXPECT_EQ(qz_test::last_raised_error().reason, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
}

}  // namespace
