// The client's side of the server's Certificate, CertificateStatus,
// CertificateRequest, ServerHelloDone, NewSessionTicket and
// EncryptedExtensions: their failure tables and what each stores.
#include <cstring>

#include "tests/ssl/statem_clnt/msg_fixture.h"
#include "tolvane/ssl.h"

namespace clnt_test {
namespace {

using parser = MSG_PROCESS_RETURN (*)(SSL*, PACKET*);

// Feeds bodies to the client's message parsers through the fixture's process() and checks the
// return value, the alert, the first error reason and the session fields. Malformed bodies sit in
// one table of message_case rows that a single parameterised test runs; bodies that are accepted
// or ignored have tests of their own. A row selects its parser by function pointer and says
// whether the connection is TLS 1.3, because some parsers read a different layout there. The
// status callback test needs two messages in order, since the response stored by the first is
// judged when the second arrives.
struct message_case {
  const char* name;
  parser f;
  bool tls13;
  fatal_case c;
};

class ServerMessageFailureTest : public ClientMsgTest,
                                 public ::testing::WithParamInterface<message_case> {};

// A case is shown by its name: printed as bytes, its padding would be read.
void PrintTo(const message_case& c, std::ostream* os) { *os << c.name; }

// The suite is set for the TLS 1.3 rows too, before use_tls13() changes the version. The last two
// checks hold for every row: a refused message leaves neither a peer chain nor a ticket in the
// session, so a parser that stores before it has finished checking fails here.
TEST_P(ServerMessageFailureTest, EndsWithAlertAndReason) {
  const message_case& p = GetParam();
  use_suite(0x00, 0x8C);
  if (p.tls13) use_tls13();
  EXPECT_EQ(process(p.f, p.c.body), MSG_PROCESS_ERROR);
  EXPECT_TRUE(in_error());
  EXPECT_EQ(alert_sent(), p.c.alert);
  EXPECT_EQ(first_reason(), p.c.reason);
  EXPECT_EQ(ssl()->session->peer_chain, nullptr);
  EXPECT_EQ(ssl()->session->ext.tick, nullptr);
}

// Bytes that do not decode as a certificate.
const bytes not_der = {0x30, 0x03, 0x02, 0x01, 0x05};

// Most rows make a declared length disagree with the bytes behind it. In CertificateListShort the
// list claims 9 bytes, but a 3-byte length and 5 bytes of content give 8; in
// CertificatePastTheList the outer length is right and the inner one claims 40 bytes where 5
// remain. TicketShort ends after 3 of the 4 lifetime bytes. Others are well framed but refused for
// their content, such as Tls13TicketEmpty. The string inside the braces stays empty because the
// row's own name is the one shown.
const message_case server_message_failures[] = {
    {"CertificateContextNotEmpty",
     tls_process_server_certificate,
     true,
     {"", concat({vec8({1}), vec24(vec24(not_der))}), SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
    {"CertificateListEmpty",
     tls_process_server_certificate,
     true,
     {"", concat({vec8({}), vec24({})}), SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
    {"CertificateListShort",
     tls_process_server_certificate,
     false,
     {"", concat({u24(9), vec24(not_der)}), SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
    {"CertificatePastTheList",
     tls_process_server_certificate,
     false,
     {"", vec24(concat({u24(40), not_der})), SSL_AD_DECODE_ERROR, SSL_R_CERT_LENGTH_MISMATCH}},
    {"CertificateNotDer",
     tls_process_server_certificate,
     false,
     {"", vec24(vec24(not_der)), SSL_AD_BAD_CERTIFICATE, ERR_R_ASN1_LIB}},
    {"StatusNotOcsp",
     tls_process_cert_status,
     false,
     {"", concat({{2}, vec24({1, 2})}), SSL_AD_DECODE_ERROR, SSL_R_UNSUPPORTED_STATUS_TYPE}},
    {"StatusLengthMismatch",
     tls_process_cert_status,
     false,
     {"", concat({{1}, u24(3), {1, 2}}), SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
    {"StatusEmpty",
     tls_process_cert_status,
     false,
     {"", concat({{1}, u24(0)}), SSL_AD_INTERNAL_ERROR, ERR_R_MALLOC_FAILURE}},
    {"ServerDoneNotEmpty",
     tls_process_server_done,
     false,
     {"", {0}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
    {"RequestTypesPastTheEnd",
     tls_process_certificate_request,
     false,
     {"", {3, 1, 64}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
    {"RequestSigalgsPastTheEnd",
     tls_process_certificate_request,
     false,
     {"", concat({vec8({1}), u16(4), {4, 3}}), SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
    {"Tls13RequestContextPastTheEnd",
     tls_process_certificate_request,
     true,
     {"", {4, 1}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
    {"Tls13RequestExtensionsPastTheEnd",
     tls_process_certificate_request,
     true,
     {"", concat({vec8({}), u16(6), {0, 13}}), SSL_AD_DECODE_ERROR, SSL_R_BAD_LENGTH}},
    {"TicketShort",
     tls_process_new_session_ticket,
     false,
     {"", {0, 0, 1}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
    {"TicketLengthNotTheRest",
     tls_process_new_session_ticket,
     false,
     {"", concat({{0, 0, 0, 60}, vec16(text("abc")), {0}}), SSL_AD_DECODE_ERROR,
      SSL_R_LENGTH_MISMATCH}},
    {"Tls13TicketEmpty",
     tls_process_new_session_ticket,
     true,
     {"", concat({{0, 0, 0, 60}, {1, 2, 3, 4}, vec8({0}), vec16({}), vec16({})}),
      SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
    {"Tls13TicketPastTheEnd",
     tls_process_new_session_ticket,
     true,
     {"", concat({{0, 0, 0, 60}, {1, 2, 3, 4}, vec8({0}), u16(9), text("abc")}),
      SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
    {"Tls13TicketExtensionsNotTheRest",
     tls_process_new_session_ticket,
     true,
     {"", concat({{0, 0, 0, 60}, {1, 2, 3, 4}, vec8({0}), vec16(text("abc")), u16(1)}),
      SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
    {"EncryptedExtensionsLengthMismatch",
     tls_process_encrypted_extensions,
     true,
     {"", concat({u16(3), {0, 0}}), SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
};

// GoogleTest accepts only unique names of letters, digits and underscores here, so a new row needs
// a name of that form that no other row uses.
INSTANTIATE_TEST_SUITE_P(Table, ServerMessageFailureTest,
                         ::testing::ValuesIn(server_message_failures),
                         [](const auto& info) { return std::string(info.param.name); });

// The client keeps the response as raw bytes without the header: the body is 1 type byte, 3 length
// bytes and 5 response bytes, and only the last 5 are stored.
TEST_F(ClientMsgTest, StatusResponseIsKeptForTheCallback) {
  const bytes response = {0x30, 0x03, 0x0A, 0x01, 0x00};
  ASSERT_EQ(process(tls_process_cert_status, concat({{1}, vec24(response)})),
            MSG_PROCESS_CONTINUE_READING);
  // This has to stop the test on a mismatch, because the next line reads response.size() bytes
  // from the stored pointer.
  ASSERT_EQ(ssl()->ext.ocsp.resp_len, response.size());
  EXPECT_EQ(bytes(ssl()->ext.ocsp.resp, ssl()->ext.ocsp.resp + response.size()), response);
}

// The callback is a plain function pointer and can capture nothing, so the test passes the wanted
// answer through this variable.
int status_answer = 1;
int scripted_status(SSL* s, void*) {
  // An ASSERT would not compile in a function that returns a value, so this check is an EXPECT.
  EXPECT_NE(s->ext.ocsp.resp, nullptr);
  return status_answer;
}

// ServerHelloDone ends the server's flight: the status callback decides on
// the response it received.
TEST_F(ClientMsgTest, ServerDoneAsksTheStatusCallback) {
  // A positive answer accepts the response, zero refuses it with a certificate status alert, and a
  // negative one reports that the callback itself failed, which becomes an internal error. In the
  // accepting row, alert -1 and reason 0 stand for none.
  const struct {
    int answer;
    MSG_PROCESS_RETURN ret;
    int alert;
    int reason;
  } cases[] = {
      {1, MSG_PROCESS_FINISHED_READING, -1, 0},
      {0, MSG_PROCESS_ERROR, SSL_AD_BAD_CERTIFICATE_STATUS_RESPONSE, SSL_R_INVALID_STATUS_RESPONSE},
      {-1, MSG_PROCESS_ERROR, SSL_AD_INTERNAL_ERROR, SSL_R_OCSP_CALLBACK_FAILURE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // Each row starts on a fresh fixture, so the alert and first reason of one failure cannot be
    // taken for those of the next. The calls stay paired: this TearDown answers the SetUp that
    // GoogleTest ran before the body, and the last SetUp is answered by GoogleTest's own TearDown.
    ClientMsgTest::TearDown();
    ClientMsgTest::SetUp();
    use_suite(0x00, 0x8C);
    ssl()->ext.status_type = 1;
    ssl()->ctx->status_cb = scripted_status;
    // The response has to be stored first, since scripted_status expects to find one when
    // ServerHelloDone calls it.
    ASSERT_EQ(process(tls_process_cert_status, concat({{1}, vec24({5})})),
              MSG_PROCESS_CONTINUE_READING);
    status_answer = c.answer;
    EXPECT_EQ(process(tls_process_server_done, {}), c.ret);
    EXPECT_EQ(alert_sent(), c.alert);
    EXPECT_EQ(first_reason(), c.reason);
  }
}

TEST_F(ClientMsgTest, Tls13RequestAfterCloseNotifyIsIgnored) {
  use_tls13();
  ssl()->shutdown = SSL_SENT_SHUTDOWN;
  // The body would be refused if it were parsed: it declares a 255-byte context and has nothing
  // behind it. Finishing without an error shows that the shutdown check comes before any parsing,
  // and cert_req stays 0 so that no certificate is sent in reply.
  EXPECT_EQ(process(tls_process_certificate_request, {0xFF}), MSG_PROCESS_FINISHED_READING);
  EXPECT_FALSE(in_error());
  EXPECT_EQ(ssl()->s3->tmp.cert_req, 0);
}

// SHA-256 of "abc" (FIPS 180-2, appendix B.1).
const bytes sha256_abc = {0xBA, 0x78, 0x16, 0xBF, 0x8F, 0x01, 0xCF, 0xEA, 0x41, 0x41, 0x40,
                          0xDE, 0x5D, 0xAE, 0x22, 0x23, 0xB0, 0x03, 0x61, 0xA3, 0x96, 0x17,
                          0x7A, 0x9C, 0xB4, 0x10, 0xFF, 0x61, 0xF2, 0x00, 0x15, 0xAD};

TEST_F(ClientMsgTest, TicketGoesIntoACopyWithItsDigestAsId) {
  SSL_SESSION* before = ssl()->session;
  // A non-zero length gives the old session an id, so the 32 checked below can only come from the
  // ticket's digest.
  before->session_id_length = 4;
  // The connection drops its own reference when it swaps sessions. This extra one keeps the old
  // session alive for the checks on it and is released by SSL_SESSION_free below.
  SSL_SESSION_up_ref(before);
  // The lifetime bytes 0x1C20 are 7200 seconds, the hint expected below.
  ASSERT_EQ(
      process(tls_process_new_session_ticket, concat({{0, 0, 0x1C, 0x20}, vec16(text("abc"))})),
      MSG_PROCESS_CONTINUE_READING);
  SSL_SESSION* after = ssl()->session;
  EXPECT_NE(after, before);
  EXPECT_EQ(before->ext.tick, nullptr);
  SSL_SESSION_free(before);
  ASSERT_EQ(after->ext.ticklen, 3u);
  EXPECT_EQ(std::memcmp(after->ext.tick, "abc", 3), 0);
  EXPECT_EQ(after->ext.tick_lifetime_hint, 7200u);
  // The TLS 1.2 message has no age_add field, so the value stays 0.
  EXPECT_EQ(after->ext.tick_age_add, 0u);
  ASSERT_EQ(after->session_id_length, 32u);
  EXPECT_EQ(bytes(after->session_id, after->session_id + 32), sha256_abc);
  EXPECT_EQ(after->not_resumable, 0);
}

// An empty ticket is valid in TLS 1.2 and means that the server sends none, while Tls13TicketEmpty
// in the table above shows the same thing refused in TLS 1.3. Comparing pointers proves that no
// copy of the session was made.
TEST_F(ClientMsgTest, EmptyTls12TicketLeavesTheSessionAlone) {
  SSL_SESSION* before = ssl()->session;
  ASSERT_EQ(process(tls_process_new_session_ticket, concat({{0, 0, 0, 60}, vec16({})})),
            MSG_PROCESS_CONTINUE_READING);
  EXPECT_EQ(ssl()->session, before);
  EXPECT_EQ(before->ext.tick, nullptr);
  EXPECT_EQ(before->session_id_length, 0u);
}

}  // namespace
}  // namespace clnt_test
