// The HTTP/1.0 exchange over a BIO pair: the request bytes it sends, the
// status line, header and DER length checks on the reply, and reading a
// reply that arrives a byte at a time.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "crypto/ocsp/ocsp_http_local.h"
#include "http_exchange.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/err.h"
#include "tolvane/ocsp.h"

namespace {

using OcspHttpTest = qz_test::OpenerTest;
using ocsp_test::http_exchange;
using namespace std::string_literals;

// Plays the server side of an HTTP exchange and checks what the client code makes of it. A test
// queues the request line first, then headers or a body, on the context of an http_exchange. Then
// run delivers a canned reply and returns the state of the exchange: 1 is complete, 0 is failed
// and -1 is still waiting for bytes. Afterwards sent gives the request as it went out. Most
// replies are ok_head followed by small_der, or by a long_form header and filler bytes.
const std::string ok_head = "HTTP/1.0 200 OK\r\nContent-Type: application/ocsp-response\r\n\r\n";
// A SEQUENCE of one INTEGER.
const std::string small_der("\x30\x03\x02\x01\x05", 5);

// The DER header of a SEQUENCE with a long-form length of the given size.
std::string long_form(unsigned long length, int octets) {
  std::string h = "\x30";
  // The first length octet is 0x80 plus the count of octets that follow, highest first:
  // long_form(300, 2) gives 30 82 01 2C. The count is not reduced to the shortest form, so
  // long_form(200, 2) keeps a zero octet, 00 C8.
  h += static_cast<char>(0x80 | octets);
  for (int i = octets - 1; i >= 0; --i) h += static_cast<char>((length >> (8 * i)) & 0xFF);
  return h;
}

std::string error_data() {
  const char* data = nullptr;
  int flags = 0;
  ERR_peek_last_error_line_data(nullptr, nullptr, &data, &flags);
  // The data pointer is text only when ERR_TXT_STRING is set, so an entry without it reads as an
  // empty string.
  return (flags & ERR_TXT_STRING) != 0 && data != nullptr ? data : "";
}

TEST_F(OcspHttpTest, BodylessRequestIsSentAsLinesAndOneBlankLine) {
  http_exchange x;
  ASSERT_EQ(OCSP_REQ_CTX_http(x.rctx(), "GET", "/ca.crl"), 1);
  ASSERT_EQ(OCSP_REQ_CTX_add1_header(x.rctx(), "Host", "127.0.0.1"), 1);
  // A null value writes the bare name, with neither colon nor blank after it.
  ASSERT_EQ(OCSP_REQ_CTX_add1_header(x.rctx(), "Connection", nullptr), 1);
  EXPECT_EQ(x.run(ok_head + small_der), 1);
  EXPECT_EQ(x.sent(), "GET /ca.crl HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection\r\n\r\n");
}

TEST_F(OcspHttpTest, BodyFollowsContentHeadersByteForByte) {
  http_exchange x;
  // A null path is sent as "/".
  ASSERT_EQ(OCSP_REQ_CTX_http(x.rctx(), "POST", nullptr), 1);
  ASN1_INTEGER* value = ASN1_INTEGER_new();
  ASSERT_EQ(ASN1_INTEGER_set(value, 0x1234), 1);
  ASSERT_EQ(OCSP_REQ_CTX_i2d(x.rctx(), ASN1_INTEGER_item(), reinterpret_cast<ASN1_VALUE*>(value)),
            1);
  // The value is freed before the exchange runs, so the request must already hold its encoding, 02
  // 02 12 34, whose four bytes are the Content-Length.
  ASN1_INTEGER_free(value);
  EXPECT_EQ(x.run(ok_head + small_der), 1);
  EXPECT_EQ(x.sent(),
            "POST / HTTP/1.0\r\nContent-Type: application/ocsp-request\r\n"
            "Content-Length: 4\r\n\r\n\x02\x02\x12\x34"s);
}

// A line break in a path, method or header would start a new line of the request, and a blank in
// the path would add a field to the request line.
TEST_F(OcspHttpTest, LineBreaksAndPathBlanksAreRefused) {
  http_exchange x;
  EXPECT_EQ(OCSP_REQ_CTX_http(x.rctx(), "POST", "/a\r\nX-Injected: 1"), 0);
  EXPECT_EQ(OCSP_REQ_CTX_http(x.rctx(), "POST", "/a b"), 0);
  EXPECT_EQ(OCSP_REQ_CTX_http(x.rctx(), "PO\nST", "/"), 0);
  EXPECT_EQ(OCSP_REQ_CTX_add1_header(x.rctx(), "Host", "h\r\n\r\nGET / HTTP/1.0"), 0);
  EXPECT_EQ(OCSP_REQ_CTX_add1_header(x.rctx(), "Ho\rst", "h"), 0);
  EXPECT_EQ(OCSP_REQ_CTX_add1_header(x.rctx(), nullptr, "h"), 0);
  // ERR_peek_error looks at the oldest entry, so this is the reason of an early refusal, not of
  // the last one.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_error()), ERR_R_PASSED_INVALID_ARGUMENT);
  ERR_clear_error();
  // Nothing refused reached the request, which is still empty.
  EXPECT_EQ(BIO_pending(OCSP_REQ_CTX_get0_mem_bio(x.rctx())), 0);
  // Blanks stay allowed in header values, byte for byte.
  ASSERT_EQ(OCSP_REQ_CTX_http(x.rctx(), "GET", "/a%20b?x=1"), 1);
  ASSERT_EQ(OCSP_REQ_CTX_add1_header(x.rctx(), "User-Agent", "test agent/1.0"), 1);
  EXPECT_EQ(x.run(ok_head + small_der), 1);
  EXPECT_EQ(x.sent(), "GET /a%20b?x=1 HTTP/1.0\r\nUser-Agent: test agent/1.0\r\n\r\n");
}

// A bad status code fails on the status line alone: the 503 row has no blank line after it. Its
// phrase loses the outer blanks but keeps the two inside. Rows with result 0 and reason 0 must
// fail without leaving an error entry.
TEST_F(OcspHttpTest, RepliesAreCheckedLineByLine) {
  struct {
    const char* name;
    std::string reply;
    int result;
    int reason;  // 0: no error entry
    const char* data;
  } cases[] = {
      {"200 with headers", ok_head + small_der + "trailing", 1, 0, ""},
      {"404 with phrase", "HTTP/1.0 404 Not Found\r\n\r\n", 0, OCSP_R_SERVER_RESPONSE_ERROR,
       "Code=404,Reason=Not Found"},
      {"500 without phrase", "HTTP/1.0 500\r\n\r\n", 0, OCSP_R_SERVER_RESPONSE_ERROR, "Code=500"},
      {"phrase blanks trimmed", "HTTP/1.1 503  Try  later \t\r\n", 0, OCSP_R_SERVER_RESPONSE_ERROR,
       "Code=503,Reason=Try  later"},
      {"version only", "HTTP/1.0\r\n", 0, OCSP_R_SERVER_RESPONSE_PARSE_ERROR, ""},
      {"version and blanks", "HTTP/1.0   \r\n", 0, OCSP_R_SERVER_RESPONSE_PARSE_ERROR, ""},
      {"letter after code", "HTTP/1.0 200x OK\r\n\r\n" + small_der, 0, 0, ""},
      {"sign before code", "HTTP/1.0 +200 OK\r\n\r\n" + small_der, 0, 0, ""},
      {"carriage returns end the headers", "HTTP/1.0 200 OK\r\nX: 1\r\n\r\r\n" + small_der, 1, 0,
       ""},
      {"blank before CR is a header", "HTTP/1.0 200 OK\r\n \r\n\r\n" + small_der, 1, 0, ""},
      {"not a SEQUENCE", ok_head + "\x31\x00"s, 0, 0, ""},
      {"indefinite length", ok_head + "\x30\x80\x02\x01\x05\x00\x00"s, 0, 0, ""},
      {"five length octets", ok_head + "\x30\x85\x00\x00\x00\x00\x10"s, 0, 0, ""},
      {"above the maximum", ok_head + long_form(102401, 3) + "\x04", 0, 0, ""},
      {"at the maximum", ok_head + long_form(102400, 3) + std::string(102400, '\0'), 1, 0, ""},
      {"short form is not limited", ok_head + "\x30\x7f" + std::string(127, '\0'), 1, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a row that expects no error would see the entry left by the row before it.
    ERR_clear_error();
    http_exchange x;
    ASSERT_EQ(OCSP_REQ_CTX_http(x.rctx(), "GET", "/"), 1);
    EXPECT_EQ(x.run(c.reply, 1000), c.result);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), c.reason);
    if (c.reason != 0) {
      EXPECT_EQ(ERR_GET_LIB(ERR_peek_last_error()), ERR_LIB_OCSP);
      EXPECT_EQ(ERR_GET_FUNC(ERR_peek_last_error()), OCSP_F_PARSE_HTTP_LINE1);
      EXPECT_EQ(error_data(), c.data);
    }
    // A failed exchange stays failed.
    if (c.result == 0) EXPECT_EQ(OCSP_REQ_CTX_nbio(x.rctx()), 0);
  }
  ERR_clear_error();
}

TEST_F(OcspHttpTest, ByteAtATimeReplyRetriesUntilComplete) {
  http_exchange x;
  ASSERT_EQ(OCSP_REQ_CTX_http(x.rctx(), "GET", "/"), 1);
  const std::string reply = ok_head + long_form(200, 2) + std::string(200, '\x05');
  EXPECT_EQ(x.run(reply, 1), 1);
  // One byte per step means at least one retry for each byte: 60 for ok_head, 4 for the DER header
  // and 200 of content, 264 in all.
  EXPECT_GE(x.retries(), static_cast<int>(reply.size()));
  // Done stays done.
  EXPECT_EQ(OCSP_REQ_CTX_nbio(x.rctx()), 1);
}

TEST_F(OcspHttpTest, IncompleteReplyWaitsAndEndOfStreamFails) {
  http_exchange x;
  ASSERT_EQ(OCSP_REQ_CTX_http(x.rctx(), "GET", "/"), 1);
  const std::string partial = ok_head + long_form(300, 2) + std::string(100, '\0');
  // The header announces 300 bytes and 100 have come, so the exchange waits; the 104 pending bytes
  // below are those 100 and the 4 header octets.
  EXPECT_EQ(x.run(partial), -1);
  // What was read is kept while waiting.
  EXPECT_EQ(BIO_pending(OCSP_REQ_CTX_get0_mem_bio(x.rctx())), 104);
  // The same exchange goes on with no new bytes but an ended stream, which turns waiting into
  // failure.
  EXPECT_EQ(x.run("", 4096, true), 0);

  http_exchange headers_only;
  ASSERT_EQ(OCSP_REQ_CTX_http(headers_only.rctx(), "GET", "/"), 1);
  EXPECT_EQ(headers_only.run("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n", 7, true), 0);
}

TEST_F(OcspHttpTest, OverlongLinesFail) {
  http_exchange x(64);
  ASSERT_EQ(OCSP_REQ_CTX_http(x.rctx(), "GET", "/"), 1);
  EXPECT_EQ(
      x.run("HTTP/1.0 200 OK\r\nX-Long: " + std::string(100, 'a') + "\r\n\r\n" + small_der, 10), 0);
  // No line end ever comes here. The limit must also apply to an unfinished line of 115
  // characters, or the result would be -1 instead of 0.
  http_exchange unended(64);
  ASSERT_EQ(OCSP_REQ_CTX_http(unended.rctx(), "GET", "/"), 1);
  EXPECT_EQ(unended.run("HTTP/1.0 200 OK" + std::string(100, ' '), 10), 0);
}

TEST_F(OcspHttpTest, LengthNearTheTopOfTheMaximumDoesNotWrap) {
  http_exchange x;
  ASSERT_EQ(OCSP_REQ_CTX_http(x.rctx(), "GET", "/"), 1);
  OCSP_set_max_response_length(x.rctx(), ULONG_MAX);
  // On 32-bit targets L + 6 would wrap to a small length and end the read.
  const int expected = sizeof(unsigned long) == 4 ? 0 : -1;
  // The 6 is the header itself: 30 84 and four length octets. In 32 bits 0xFFFFFFFF + 6 is 5,
  // which the 8 bytes delivered would already satisfy.
  EXPECT_EQ(x.run(ok_head + long_form(0xFFFFFFFFUL, 4) + "\x02\x01"), expected);
}

TEST_F(OcspHttpTest, MaximumZeroRestoresTheDefault) {
  http_exchange x;
  ASSERT_EQ(OCSP_REQ_CTX_http(x.rctx(), "GET", "/"), 1);
  OCSP_set_max_response_length(x.rctx(), 10);
  OCSP_set_max_response_length(x.rctx(), 0);
  // A length of 200 exceeds the earlier maximum of 10, so success shows that 10 is no longer in
  // force.
  EXPECT_EQ(x.run(ok_head + long_form(200, 2) + std::string(200, '\0')), 1);
}

TEST_F(OcspHttpTest, DecodingFormsReadOneValueAndFailOnGarbage) {
  http_exchange x;
  ASSERT_EQ(OCSP_REQ_CTX_http(x.rctx(), "GET", "/"), 1);
  ASN1_VALUE* value = nullptr;
  // The second SEQUENCE in the reply must stay out of the value, which holds the one INTEGER of
  // small_der.
  EXPECT_EQ(x.run([&] { return OCSP_REQ_CTX_nbio_d2i(x.rctx(), &value, ASN1_SEQUENCE_ANY_item()); },
                  ok_head + small_der + "\x30\x00"s, 1),
            1);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(sk_ASN1_TYPE_num(reinterpret_cast<ASN1_SEQUENCE_ANY*>(value)), 1);
  sk_ASN1_TYPE_pop_free(reinterpret_cast<ASN1_SEQUENCE_ANY*>(value), ASN1_TYPE_free);

  http_exchange bad;
  ASSERT_EQ(OCSP_REQ_CTX_http(bad.rctx(), "GET", "/"), 1);
  value = nullptr;
  // The outer length of 3 is right, so the reply is read in full. The INTEGER inside claims 5
  // bytes where 1 is left, so it is the decoding that fails, and it leaves the context failed too.
  EXPECT_EQ(
      bad.run([&] { return OCSP_REQ_CTX_nbio_d2i(bad.rctx(), &value, ASN1_SEQUENCE_ANY_item()); },
              ok_head + "\x30\x03\x02\x05\x05"),
      0);
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(OCSP_REQ_CTX_nbio(bad.rctx()), 0);
  ERR_clear_error();
}

}  // namespace
