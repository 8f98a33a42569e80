/*
 * Checks the one-time start-up of the TLS library: which error texts get loaded, which digest
 * aliases are registered, and what happens after clean-up. The first call to TOLVANE_init_ssl that
 * names a text option settles the matter, and later calls succeed without changing it. That
 * decision and the stopped state belong to an opener, so each test depends on starting with one
 * that has not been initialised. ssl_texts_loaded is the probe that the tests share.
 */
#include <gtest/gtest.h>

#include "ssl/ssl_local.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tolvane/evp.h"

namespace {

using SslInitTest = qz_test::OpenerTest;

// Looks up the text of one known function code; the lookup gives null while the library's texts
// are not registered, and it does not load them itself.
bool ssl_texts_loaded() {
  return ERR_func_error_string(ERR_PACK(ERR_LIB_SSL, SSL_F_SSL_CTX_NEW, 0)) != nullptr;
}

TEST_F(SslInitTest, LoadsTheTextsOnceAndRegistersTheAliases) {
  ASSERT_EQ(TOLVANE_init_ssl(TOLVANE_INIT_LOAD_SSL_STRINGS, nullptr), 1);
  EXPECT_TRUE(ssl_texts_loaded());
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_NULL_SSL_CTX)),
               "null ssl ctx");
  // A peer's fatal alert is reported under 1000 + its description.
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, 1040)),
               "sslv3 alert handshake failure");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, 1090)),
               "tlsv1 alert user cancelled");
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, 1116)),
               "tlsv1 alert certificate required");
  EXPECT_EQ(EVP_get_digestbyname("ssl3-md5"), EVP_md5());
  EXPECT_EQ(EVP_get_digestbyname("ssl3-sha1"), EVP_sha1());
  EXPECT_NE(EVP_get_digestbyname("RSA-SHA1-2"), nullptr);
  // A later call with the other variant changes nothing.
  ASSERT_EQ(TOLVANE_init_ssl(TOLVANE_INIT_NO_LOAD_SSL_STRINGS, nullptr), 1);
  EXPECT_TRUE(ssl_texts_loaded());
  EXPECT_EQ(ERR_load_SSL_strings(), 1);
}

TEST_F(SslInitTest, BothVariantsInOneCallLoadNothing) {
  ASSERT_EQ(TOLVANE_init_ssl(TOLVANE_INIT_NO_LOAD_SSL_STRINGS | TOLVANE_INIT_LOAD_SSL_STRINGS,
                             nullptr),
            1);
  EXPECT_FALSE(ssl_texts_loaded());
  // The call reports success yet loads nothing, because the combined call before it already
  // settled that the texts stay out.
  ASSERT_EQ(TOLVANE_init_ssl(TOLVANE_INIT_LOAD_SSL_STRINGS, nullptr), 1);
  EXPECT_FALSE(ssl_texts_loaded());
}

// The exit handler runs at the opener's clean-up; the TLS side stays
// stopped for the rest of the opener's life.
TEST_F(SslInitTest, AfterTheExitHandlerInitialisationFails) {
  ASSERT_EQ(TOLVANE_init_ssl(0, nullptr), 1);
  ASSERT_NE(SSL_COMP_get_compression_methods(), nullptr);
  TOLVANE_cleanup();
  EXPECT_EQ(TOLVANE_init_ssl(0, nullptr), 0);
  EXPECT_EQ(TOLVANE_init_ssl(TOLVANE_INIT_LOAD_SSL_STRINGS, nullptr), 0);
  EXPECT_EQ(SSL_CTX_new(TLS_method()), nullptr);
}

// Each opener makes its own decision about the texts.
TEST_F(SslInitTest, OpenersStartUpOnTheirOwn) {
  ASSERT_EQ(TOLVANE_init_ssl(TOLVANE_INIT_NO_LOAD_SSL_STRINGS, nullptr), 1);
  bool other_loaded = false;
  opener().run_in_task([] {});
  // The result is carried out through a captured variable and checked after the task ends; the
  // probe has to run inside the task to see the other opener's texts.
  other_opener().run_in_task([&] {
    other_loaded = TOLVANE_init_ssl(TOLVANE_INIT_LOAD_SSL_STRINGS, nullptr) == 1 &&
                   ssl_texts_loaded();
  });
  EXPECT_TRUE(other_loaded);
  EXPECT_FALSE(ssl_texts_loaded());
}

}  // namespace
