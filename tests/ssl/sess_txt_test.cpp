// A session as text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ssl/ssl_cipher_local.h"
#include "tests/ssl/sess_fixture.h"
#include "tolvane/err.h"

namespace {

using sess_test::session_ptr;

using SessTxtTest = qz_test::OpenerTest;

// Checks a session's two text forms, the report of SSL_SESSION_print and the single key log line.
// printable_session fixes the id, key, times and verify result, so that the output is the same on
// every run and can be compared whole. printed runs a printing call on a memory BIO and returns
// its text, and print_session does this for the report. The tests then change a few fields and see
// which lines appear or when printing fails.
session_ptr printable_session(int version) {
  const unsigned char id[] = {0x10, 0x11, 0x12};
  session_ptr s = sess_test::make_session(version, id, sizeof(id));
  s->cipher = ssl3_suite_by_id(0x0300c02f);
  s->master_key_length = 4;
  std::memcpy(s->master_key, "\x01\x02\x03\x04", 4);
  SSL_SESSION_set1_id_context(s.get(), reinterpret_cast<const unsigned char*>("ctx"), 3);
  SSL_SESSION_set_time(s.get(), 1600000000);
  SSL_SESSION_set_timeout(s.get(), 7200);
  s->verify_result = 0;
  return s;
}

// What a printing call wrote, or "failed".
template <class F>
std::string printed(F print) {
  BIO* out = BIO_new(BIO_s_mem());
  const int ok = print(out);
  char* text = nullptr;
  const long len = BIO_get_mem_data(out, &text);
  // The text is copied here because the pointer leads into the BIO's own buffer, which BIO_free
  // releases.
  std::string result = ok == 1 ? std::string(text, static_cast<std::size_t>(len)) : "failed";
  BIO_free(out);
  return result;
}

std::string print_session(const SSL_SESSION* s) {
  return printed([s](BIO* b) { return SSL_SESSION_print(b, s); });
}

TEST_F(SessTxtTest, ATls12SessionShowsItsMasterKey) {
  session_ptr s = printable_session(0x303);
  // Ids and keys are printed as hex digits without separators: the bytes 0x10, 0x11, 0x12 give
  // 101112, and the context \"ctx\" gives 637478.
  EXPECT_EQ(print_session(s.get()),
            "SSL-Session:\n"
            "    Protocol  : TLSv1.2\n"
            "    Cipher    : ECDHE-RSA-AES128-GCM-SHA256\n"
            "    Session-ID: 101112\n"
            "    Session-ID-ctx: 637478\n"
            "    Master-Key: 01020304\n"
            "    PSK identity: None\n"
            "    PSK identity hint: None\n"
            "    SRP username: None\n"
            "    Start Time: 1600000000\n"
            "    Timeout   : 7200 (sec)\n"
            "    Verify return code: 0 (ok)\n"
            "    Extended master secret: no\n");
}

TEST_F(SessTxtTest, ATls13SessionShowsItsResumptionSecretAndEarlyData) {
  session_ptr s = printable_session(0x304);
  s->psk_identity = CRYPTO_strdup("me", "test", 0);
  s->ext.tick_lifetime_hint = 300;
  s->ext.max_early_data = 5;
  s->flags = SSL_SESS_FLAG_EXTMS;
  s->ext.tick = static_cast<unsigned char*>(CRYPTO_memdup("TICKET", 6, "test", 0));
  s->ext.ticklen = 6;
  const std::string text = print_session(s.get());
  EXPECT_NE(text.find("    Protocol  : TLSv1.3\n"), std::string::npos) << text;
  // The same four key bytes as in the TLS 1.2 report, under another label; the old label must be
  // gone, as the last check shows.
  EXPECT_NE(text.find("\n    Resumption PSK: 01020304\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n    PSK identity: me\n"), std::string::npos) << text;
  // Searching for both lines in one string also checks that the ticket follows its lifetime hint
  // directly.
  EXPECT_NE(text.find("\n    TLS session ticket lifetime hint: 300 (seconds)\n    TLS session ticket:\n"),
            std::string::npos)
      << text;
  // The ticket's dump shows printable bytes as characters, so its content can be found as plain
  // text.
  EXPECT_NE(text.find("TICKET"), std::string::npos) << text;
  EXPECT_NE(text.find("    Extended master secret: yes\n    Max Early Data: 5\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("Master-Key"), std::string::npos);
}

TEST_F(SessTxtTest, ASuiteWithoutRecordShowsItsIdentifier) {
  session_ptr s = printable_session(0x303);
  s->cipher = nullptr;
  // The top byte of the id decides how much is printed: 0x02010080 starts with 02 and shows its
  // low three bytes, 010080, while 0x0300c02f starts with 03 and shows its low two, C02F.
  const struct {
    std::uint32_t id;
    const char* line;
  } cases[] = {
      {0x02010080, "    Cipher    : 010080\n"},
      {0x0300c02f, "    Cipher    : C02F\n"},
  };
  for (const auto& c : cases) {
    s->cipher_id = c.id;
    EXPECT_NE(print_session(s.get()).find(c.line), std::string::npos) << c.line;
  }
  // A compression id needs the suite to be looked up.
  s->compress_meth = 1;
  // The suite is still null here, so the whole report fails; with the suite set again the same
  // session prints its compression.
  EXPECT_EQ(print_session(s.get()), "failed");
  s->cipher = ssl3_suite_by_id(0x0300c02f);
  EXPECT_NE(print_session(s.get()).find("\n    Compression: 1\n"), std::string::npos);
}

TEST_F(SessTxtTest, FailedWritesAndMissingSessionsGiveZero) {
  session_ptr s = printable_session(0x303);
  // A BIO over constant memory refuses writes, so the 0 comes from the output side while the
  // session itself is fine.
  BIO* read_only = BIO_new_mem_buf("x", 1);
  EXPECT_EQ(SSL_SESSION_print(read_only, s.get()), 0);
  EXPECT_EQ(SSL_SESSION_print_keylog(read_only, s.get()), 0);
  BIO_free(read_only);
  EXPECT_EQ(print_session(nullptr), "failed");
  ERR_clear_error();
}

TEST_F(SessTxtTest, TheKeyLogLineNamesIdAndMasterKey) {
  session_ptr s = printable_session(0x303);
  auto keylog = [](const SSL_SESSION* x) {
    return printed([x](BIO* b) { return SSL_SESSION_print_keylog(b, x); });
  };
  EXPECT_EQ(keylog(s.get()), "RSA Session-ID:101112 Master-Key:01020304\n");
  // The line needs both an id and a key; an empty one of either makes the call fail.
  s->master_key_length = 0;
  EXPECT_EQ(keylog(s.get()), "failed");
  // The key is restored first, so that the next failure is due to the missing id alone.
  s->master_key_length = 4;
  s->session_id_length = 0;
  EXPECT_EQ(keylog(s.get()), "failed");
  EXPECT_EQ(keylog(nullptr), "failed");
}

}  // namespace
