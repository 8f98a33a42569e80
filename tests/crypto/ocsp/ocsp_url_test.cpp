// Responder URLs split into host, port and path; anything that could
// change the request line, and ports outside 1-65535, is refused.
#include <gtest/gtest.h>

#include <string>

#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/ocsp.h"

namespace {

using OcspUrlTest = qz_test::OpenerTest;

// Where the URL names no port or path, 80 or 443 follows from the scheme and the path is a single
// slash. Brackets mark off an IPv6 host, whose own colons could otherwise be taken for the start
// of a port, and are dropped from the result. The port stays text, so 080 keeps its zero.
TEST_F(OcspUrlTest, UrlsSplitIntoHostPortAndPath) {
  struct {
    const char* url;
    const char* host;
    const char* port;
    const char* path;
    int ssl;
  } cases[] = {
      {"http://ocsp.example.com", "ocsp.example.com", "80", "/", 0},
      {"https://ocsp.example.com", "ocsp.example.com", "443", "/", 1},
      {"http://ocsp.example.com:8080/a/b?c=d", "ocsp.example.com", "8080", "/a/b?c=d", 0},
      {"https://10.0.0.1:1/", "10.0.0.1", "1", "/", 1},
      {"http://[::1]", "::1", "80", "/", 0},
      {"http://[2001:db8::5]:65535/ocsp", "2001:db8::5", "65535", "/ocsp", 0},
      {"https://[fe80::1%25eth0]/x:y", "fe80::1%25eth0", "443", "/x:y", 1},
      {"http://host/p:1", "host", "80", "/p:1", 0},
      {"http://h:080/", "h", "080", "/", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    char* host = nullptr;
    char* port = nullptr;
    char* path = nullptr;
    // ssl starts as neither 0 nor 1, so a call that left it unset would fail the comparison.
    int ssl = -1;
    ASSERT_EQ(OCSP_parse_url(c.url, &host, &port, &path, &ssl), 1);
    EXPECT_STREQ(host, c.host);
    EXPECT_STREQ(port, c.port);
    EXPECT_STREQ(path, c.path);
    EXPECT_EQ(ssl, c.ssl);
    CRYPTO_free(host, "test", 0);
    CRYPTO_free(port, "test", 0);
    CRYPTO_free(path, "test", 0);
  }
}

TEST_F(OcspUrlTest, MalformedOrUnsafeUrlsAreRefused) {
  // The ports step over each end of the range, with 0 and 65536, and one has too many digits for a
  // 64-bit integer. Signs are refused too, as is a scheme in capitals.
  const char* cases[] = {
      "ocsp.example.com",   "ftp://host/",
      "HTTP://host/",       "http:/host/",
      "http://[::1/",       "http://host:0/",
      "http://host:65536/", "http://host:/",
      "http://host:80a/",   "http://host:-80/",
      "http://host:+80/",   "http://host:99999999999999999999/",
      "http://host/a b",    "http://host/a\r\nX-Injected: 1",
      "http://ho\nst/",     "http://host:80\r/",
      "http://host/\x7f",
  };
  for (const char* url : cases) {
    SCOPED_TRACE(url);
    ERR_clear_error();
    // The pointers start as a non-null dummy that is never read or freed, so the null checks show
    // that a failed parse resets its outputs.
    char* host = reinterpret_cast<char*>(1);
    char* port = reinterpret_cast<char*>(1);
    char* path = reinterpret_cast<char*>(1);
    int ssl = 0;
    EXPECT_EQ(OCSP_parse_url(url, &host, &port, &path, &ssl), 0);
    EXPECT_EQ(host, nullptr);
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(ERR_peek_last_error(),
              ERR_PACK(ERR_LIB_OCSP, OCSP_F_OCSP_PARSE_URL, OCSP_R_ERROR_PARSING_URL));
  }
  ERR_clear_error();
}

}  // namespace
