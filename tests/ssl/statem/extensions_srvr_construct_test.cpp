// The server's answers, byte for byte, and when it keeps quiet.
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "ssl/ssl_cipher_local.h"
#include "tests/ssl/statem/ext_srvr_fixture.h"

namespace ext_srvr_test {
namespace {

// The connection a case starts from: TLS 1.2 (with an AEAD suite with
// ECDHE, or a CBC one without ECC) or TLS 1.3.
enum class on { tls12, ecdhe_gcm, psk_cbc, tls13 };

// One row of the table. start picks the version and suite, prepare then adjusts that connection,
// and handler runs for the message named by context. The row passes when both the return value and
// the bytes match, so a handler that stays quiet must also leave nothing written.
struct answer_case {
  const char* what;
  ext_construct_f handler;
  // Part of the input, as one handler can serve several messages: tls_construct_stoc_early_data
  // writes a four-byte size for a session ticket but an empty body in EncryptedExtensions.
  unsigned int context;
  on start;
  // May be null, for rows where the starting connection is already the case under test.
  std::function<void(SSL*)> prepare;
  EXT_RETURN result;
  // The whole extension with its framing: two bytes of type, two bytes of length, then the body.
  // For "alpn", 0,16 is the type, 0,5 the length, 0,3 the length of the name list and 2 that of
  // "h2".
  bytes out;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const answer_case& c, std::ostream* os) { *os << c.what; }

// The framework builds a new fixture object for each row, so flags that one prepare sets on its
// connection don't carry over to the next row.
class ServerAnswerTableTest : public ExtSrvrTest,
                              public ::testing::WithParamInterface<answer_case> {};

// Every row passes through use_tls12() first; the TLS 1.3 rows are then switched over by the case
// below.
TEST_P(ServerAnswerTableTest, WritesExactly) {
  const answer_case& c = GetParam();
  use_tls12();
  switch (c.start) {
    case on::tls12:
      break;
    case on::ecdhe_gcm:
      // The two arguments are the suite's number as sent on the wire, high byte first.
      choose_suite(0xC0, 0x2F);
      break;
    case on::psk_cbc:
      choose_suite(0x00, 0x8C);
      break;
    case on::tls13:
      use_tls13();
      break;
  }
  // Comes after version and suite are set, so a row can still override them, as "cryptopro" does
  // with new_cipher.
  if (c.prepare) c.prepare(s());
  const written w = construct(c.handler, c.context);
  EXPECT_EQ(w.result, c.result);
  EXPECT_EQ(w.out, c.out);
  // Applies to the quiet rows as well: leaving an extension out is a normal outcome and must not
  // put an error on the connection.
  expect_no_error();
}

// A stand-alone suite with everything but its id zeroed. It is static because the connection keeps
// the bare pointer after prepare has returned, and the handler reads through it later.
const SSL_CIPHER* gost_suite() {
  static SSL_CIPHER c{};
  c.id = 0x03000081;
  return &c;
}

const unsigned char cryptopro_bytes[] = {0xfd, 0xe8, 0x00, 0x20, 0x30, 0x1e, 0x30, 0x08, 0x06,
                                         0x06, 0x2a, 0x85, 0x03, 0x02, 0x02, 0x09, 0x30, 0x08,
                                         0x06, 0x06, 0x2a, 0x85, 0x03, 0x02, 0x02, 0x16, 0x30,
                                         0x08, 0x06, 0x06, 0x2a, 0x85, 0x03, 0x02, 0x02, 0x17};

// Many rows come in pairs that differ in one condition, so a change in a handler shows which
// condition it broke. For example, "etm_cbc" and "etm_aead" both ask for encrypt-then-MAC and
// differ in the suite alone. A new condition in a handler is best covered by another such pair.
const answer_case answer_cases[] = {
    {"renegotiate_not_bound",
     tls_construct_stoc_renegotiate,
     ctx_server_hello12,
     on::tls12,
     nullptr,
     EXT_RETURN_NOT_SENT,
     {}},
    {"renegotiate_first",
     tls_construct_stoc_renegotiate,
     ctx_server_hello12,
     on::tls12,
     [](SSL* s) { s->s3->send_connection_binding = 1; },
     EXT_RETURN_SENT,
     {0xff, 0x01, 0x00, 0x01, 0x00}},
    {"renegotiate_both_finished",
     tls_construct_stoc_renegotiate,
     ctx_server_hello12,
     on::tls12,
     [](SSL* s) {
       // With both Finished values stored, the body is one length byte and then the client's value
       // followed by the server's: 2 + 3 = 5, which makes the extension 6 bytes long.
       // "renegotiate_first" has neither value and so sends a single zero length.
       s->s3->send_connection_binding = 1;
       s->s3->previous_client_finished_len = 2;
       std::memcpy(s->s3->previous_client_finished, "\xc1\xc2", 2);
       // A length other than the client's 2, so swapping the two lengths or the two values would
       // change the expected bytes.
       s->s3->previous_server_finished_len = 3;
       std::memcpy(s->s3->previous_server_finished, "\x51\x52\x53", 3);
     },
     EXT_RETURN_SENT,
     {0xff, 0x01, 0x00, 0x06, 0x05, 0xc1, 0xc2, 0x51, 0x52, 0x53}},
    {"server_name_new",
     tls_construct_stoc_server_name,
     ctx_server_hello12,
     on::tls12,
     [](SSL* s) { s->servername_done = 1; },
     EXT_RETURN_SENT,
     {0, 0, 0, 0}},
    {"server_name_resumed",
     tls_construct_stoc_server_name,
     ctx_server_hello12,
     on::tls12,
     [](SSL* s) {
       // The name was accepted, yet a resumed TLS 1.2 session gets no acknowledgement; hit is what
       // separates this row from "server_name_new".
       s->servername_done = 1;
       s->hit = 1;
     },
     EXT_RETURN_NOT_SENT,
     {}},
    {"server_name_resumed_tls13",
     tls_construct_stoc_server_name,
     ctx_encrypted_extensions,
     on::tls13,
     [](SSL* s) {
       // The same two flags as in the TLS 1.2 row above, but with the opposite result: TLS 1.3
       // negotiates the name anew on resumption, so it is acknowledged again.
       s->servername_done = 1;
       s->hit = 1;
     },
     EXT_RETURN_SENT,
     {0, 0, 0, 0}},
    {"maxfrag",
     tls_construct_stoc_maxfragmentlen,
     ctx_server_hello12,
     on::tls12,
     [](SSL* s) { s->session->ext.max_fragment_len_mode = 2; },
     EXT_RETURN_SENT,
     {0, 1, 0, 1, 2}},
    {"maxfrag_none",
     tls_construct_stoc_maxfragmentlen,
     ctx_server_hello12,
     on::tls12,
     nullptr,
     EXT_RETURN_NOT_SENT,
     {}},
    {"point_formats_ecdhe",
     tls_construct_stoc_ec_pt_formats,
     ctx_server_hello12,
     on::ecdhe_gcm,
     [](SSL* s) {
       // Zeroed memory makes the client's list a single format 0, uncompressed. The expected
       // answer has three formats, 0, 1 and 2, so it is the server's own list and no echo of this
       // one.
       s->ext.peer_ecpointformats = static_cast<unsigned char*>(CRYPTO_zalloc(1, __FILE__, 1));
       s->ext.peer_ecpointformats_len = 1;
     },
     EXT_RETURN_SENT,
     {0, 11, 0, 4, 3, 0, 1, 2}},
    {"point_formats_not_asked",
     tls_construct_stoc_ec_pt_formats,
     ctx_server_hello12,
     on::ecdhe_gcm,
     nullptr,
     EXT_RETURN_NOT_SENT,
     {}},
    {"point_formats_no_ecc",
     tls_construct_stoc_ec_pt_formats,
     ctx_server_hello12,
     on::psk_cbc,
     [](SSL* s) {
       // The client's list is the same as in "point_formats_ecdhe"; the suite without ECC is what
       // silences the answer.
       s->ext.peer_ecpointformats = static_cast<unsigned char*>(CRYPTO_zalloc(1, __FILE__, 1));
       s->ext.peer_ecpointformats_len = 1;
     },
     EXT_RETURN_NOT_SENT,
     {}},
    {"groups_favourite",
     tls_construct_stoc_supported_groups,
     ctx_encrypted_extensions,
     on::tls13,
     [](SSL* s) { s->s3->group_id = 0x1d; },
     EXT_RETURN_NOT_SENT,
     {}},
    {"groups_other",
     tls_construct_stoc_supported_groups,
     ctx_encrypted_extensions,
     on::tls13,
     [](SSL* s) { s->s3->group_id = 0x17; },
     EXT_RETURN_SENT,
     {0, 10, 0, 12, 0, 10, 0, 0x1d, 0, 0x17, 0, 0x1e, 0, 0x19, 0, 0x18}},
    {"groups_no_share",
     tls_construct_stoc_supported_groups,
     ctx_encrypted_extensions,
     on::tls13,
     nullptr,
     EXT_RETURN_NOT_SENT,
     {}},
    {"ticket",
     tls_construct_stoc_session_ticket,
     ctx_server_hello12,
     on::tls12,
     [](SSL* s) { s->ext.ticket_expected = 1; },
     EXT_RETURN_SENT,
     {0, 35, 0, 0}},
    {"ticket_refused",
     tls_construct_stoc_session_ticket,
     ctx_server_hello12,
     on::tls12,
     [](SSL* s) {
       // A ticket is expected here just as in the "ticket" row, so the row shows that the option
       // wins over the expectation.
       s->ext.ticket_expected = 1;
       s->options |= SSL_OP_NO_TICKET;
     },
     EXT_RETURN_NOT_SENT,
     {}},
    {"status",
     tls_construct_stoc_status_request,
     ctx_server_hello12,
     on::tls12,
     [](SSL* s) { s->ext.status_expected = 1; },
     EXT_RETURN_SENT,
     {0, 5, 0, 0}},
    {"status_in_certificate_request",
     tls_construct_stoc_status_request,
     SSL_EXT_TLS1_3_CERTIFICATE_REQUEST,
     on::tls12,
     [](SSL* s) { s->ext.status_expected = 1; },
     EXT_RETURN_NOT_SENT,
     {}},
    {"alpn",
     tls_construct_stoc_alpn,
     ctx_server_hello12,
     on::tls12,
     [](SSL* s) {
       // Copies the two letters without the terminating zero; the length set next is what bounds
       // the name.
       s->s3->alpn_selected = static_cast<unsigned char*>(CRYPTO_memdup("h2", 2, __FILE__, 1));
       s->s3->alpn_selected_len = 2;
     },
     EXT_RETURN_SENT,
     {0, 16, 0, 5, 0, 3, 2, 'h', '2'}},
    {"alpn_none",
     tls_construct_stoc_alpn,
     ctx_server_hello12,
     on::tls12,
     nullptr,
     EXT_RETURN_NOT_SENT,
     {}},
    {"srtp",
     tls_construct_stoc_use_srtp,
     ctx_server_hello12,
     on::tls12,
     [](SSL* s) {
       // Static, since the connection holds a pointer to it beyond the end of this lambda. The id
       // 0x0001 appears in the answer after the list length 0,2, and the last 0 is the length of
       // an empty MKI.
       static SRTP_PROTECTION_PROFILE profile{"SRTP_AES128_CM_SHA1_80", 0x0001};
       s->srtp_profile = &profile;
     },
     EXT_RETURN_SENT,
     {0, 14, 0, 5, 0, 2, 0, 1, 0}},
    {"etm_cbc",
     tls_construct_stoc_etm,
     ctx_server_hello12,
     on::psk_cbc,
     [](SSL* s) { s->ext.use_etm = 1; },
     EXT_RETURN_SENT,
     {0, 22, 0, 0}},
    {"etm_aead",
     tls_construct_stoc_etm,
     ctx_server_hello12,
     on::ecdhe_gcm,
     [](SSL* s) { s->ext.use_etm = 1; },
     EXT_RETURN_NOT_SENT,
     {}},
    {"ems",
     tls_construct_stoc_ems,
     ctx_server_hello12,
     on::tls12,
     [](SSL* s) { s->s3->flags |= 0x200; },
     EXT_RETURN_SENT,
     {0, 23, 0, 0}},
    {"ems_none",
     tls_construct_stoc_ems,
     ctx_server_hello12,
     on::tls12,
     nullptr,
     EXT_RETURN_NOT_SENT,
     {}},
    {"versions",
     tls_construct_stoc_supported_versions,
     ctx_server_hello13,
     on::tls13,
     nullptr,
     EXT_RETURN_SENT,
     {0, 43, 0, 2, 3, 4}},
    {"early_data_ticket",
     tls_construct_stoc_early_data,
     ctx_new_session_ticket,
     on::tls13,
     [](SSL* s) { s->max_early_data = 16384; },
     EXT_RETURN_SENT,
     {0, 42, 0, 4, 0, 0, 0x40, 0}},
    {"early_data_ticket_none",
     tls_construct_stoc_early_data,
     ctx_new_session_ticket,
     on::tls13,
     [](SSL* s) { s->max_early_data = 0; },
     EXT_RETURN_NOT_SENT,
     {}},
    {"early_data_accepted",
     tls_construct_stoc_early_data,
     ctx_encrypted_extensions,
     on::tls13,
     [](SSL* s) { s->ext.early_data = 2; },
     EXT_RETURN_SENT,
     {0, 42, 0, 0}},
    {"early_data_rejected",
     tls_construct_stoc_early_data,
     ctx_encrypted_extensions,
     on::tls13,
     [](SSL* s) { s->ext.early_data = 1; },
     EXT_RETURN_NOT_SENT,
     {}},
    {"psk",
     tls_construct_stoc_psk,
     ctx_server_hello13,
     on::tls13,
     [](SSL* s) {
       // The answer is made on resumption only; "psk_full_handshake" leaves hit unset and gets
       // none.
       s->hit = 1;
       // A zero-based index into the identities the client offered, so 1 selects the second and is
       // written as 0,1.
       s->ext.tick_identity = 1;
     },
     EXT_RETURN_SENT,
     {0, 41, 0, 2, 0, 1}},
    {"psk_full_handshake",
     tls_construct_stoc_psk,
     ctx_server_hello13,
     on::tls13,
     nullptr,
     EXT_RETURN_NOT_SENT,
     {}},
    {"key_share_retry",
     tls_construct_stoc_key_share,
     ctx_hello_retry,
     on::tls13,
     [](SSL* s) {
       // In a retry the extension names just the wanted group, with no key: the body is the two
       // bytes 0,0x17.
       s->hello_retry_request = 1;
       s->s3->group_id = 0x17;
     },
     EXT_RETURN_SENT,
     {0, 51, 0, 2, 0, 0x17}},
    {"cryptopro", tls_construct_stoc_cryptopro_bug, ctx_server_hello12, on::tls12,
     [](SSL* s) {
       // The suite alone is not enough: "cryptopro_off" sets it without the option below and
       // expects silence.
       s->s3->tmp.new_cipher = gost_suite();
       s->options |= SSL_OP_CRYPTOPRO_TLSEXT_BUG;
     },
     EXT_RETURN_SENT, bytes(std::begin(cryptopro_bytes), std::end(cryptopro_bytes))},
    {"cryptopro_off",
     tls_construct_stoc_cryptopro_bug,
     ctx_server_hello12,
     on::tls12,
     [](SSL* s) { s->s3->tmp.new_cipher = gost_suite(); },
     EXT_RETURN_NOT_SENT,
     {}},
};

// The row's name becomes part of the test's name, so what must be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(ServerExtensions, ServerAnswerTableTest, ::testing::ValuesIn(answer_cases),
                         [](const auto& info) { return std::string(info.param.what); });

using ServerAnswerTest = ExtSrvrTest;

// Checks a side effect the table can't see: besides staying quiet, the handler clears use_etm. An
// AEAD suite has no separate MAC, so the flag must not outlive the choice of suite.
TEST_F(ServerAnswerTest, EncryptThenMacIsDroppedForAead) {
  use_tls12();
  choose_suite(0xC0, 0x2F);
  s()->ext.use_etm = 1;
  EXPECT_EQ(construct(tls_construct_stoc_etm, ctx_server_hello12).result, EXT_RETURN_NOT_SENT);
  EXPECT_EQ(s()->ext.use_etm, 0);
}

TEST_F(ServerAnswerTest, NextProtocolsComeFromTheAdvertisement) {
  use_tls12();
  // The callback is a plain function pointer and its lambda can't capture, so the test steers its
  // return value through a static.
  static int answer = 0;
  SSL_CTX_set_next_protos_advertised_cb(
      ctx_.get(),
      [](SSL*, const unsigned char** list, unsigned int* len, void*) {
        *list = reinterpret_cast<const unsigned char*>("\x02h2");
        *len = 3;
        return answer;
      },
      nullptr);
  // The callback is already installed, but the client has not asked for the extension, so nothing
  // is sent.
  EXPECT_EQ(construct(tls_construct_stoc_next_proto_neg, ctx_server_hello12).result,
            EXT_RETURN_NOT_SENT);
  s()->s3->npn_seen = 1;
  const written w = construct(tls_construct_stoc_next_proto_neg, ctx_server_hello12);
  EXPECT_EQ(w.result, EXT_RETURN_SENT);
  EXPECT_EQ(w.out, (bytes{0x33, 0x74, 0, 3, 2, 'h', '2'}));
  // Sending keeps the flag set, which the next call relies on: it starts from a client that has
  // asked and changes the callback's answer alone.
  EXPECT_EQ(s()->s3->npn_seen, 1);
  answer = 1;
  EXPECT_EQ(construct(tls_construct_stoc_next_proto_neg, ctx_server_hello12).result,
            EXT_RETURN_NOT_SENT);
  // When the callback declines, the handler also forgets that the client asked, so later steps
  // don't wait for a protocol choice.
  EXPECT_EQ(s()->s3->npn_seen, 0);
  // The static outlives the test, and a repeated run in the same process must start from 0 again.
  answer = 0;
}

TEST_F(ServerAnswerTest, TicketRefusalStopsExpectingOne) {
  use_tls12();
  s()->ext.ticket_expected = 1;
  s()->options |= SSL_OP_NO_TICKET;
  EXPECT_EQ(construct(tls_construct_stoc_session_ticket, ctx_server_hello12).result,
            EXT_RETURN_NOT_SENT);
  // The table row "ticket_refused" covers the silence; this covers the flag, which the handler
  // itself resets.
  EXPECT_EQ(s()->ext.ticket_expected, 0);
}

TEST_F(ServerAnswerTest, Tls13StatusOnlyForTheEndEntity) {
  use_tls13();
  s()->ext.status_expected = 1;
  // The last argument is the certificate's place in the chain, counted from 0. With
  // status_expected set, index 1 is the reason for the silence.
  EXPECT_EQ(construct(tls_construct_stoc_status_request, SSL_EXT_TLS1_3_CERTIFICATE, 1).result,
            EXT_RETURN_NOT_SENT);
  expect_no_error();
}

TEST_F(ServerAnswerTest, VersionsOnlyOnTls13) {
  use_tls12();
  // Asking for this extension on a TLS 1.2 connection is a fault of the caller, so it fails with
  // an alert instead of being skipped.
  EXPECT_EQ(construct(tls_construct_stoc_supported_versions, ctx_server_hello13).result,
            EXT_RETURN_FAIL);
  expect_fatal(alert_internal_error, ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
}

TEST_F(ServerAnswerTest, KeyShareWithoutClientShareOnlyWhenResuming) {
  use_tls13();
  choose_suite(0x13, 0x01);
  // No key share was parsed and hit is unset, so there is neither a peer key nor a resumed session
  // to go on with.
  EXPECT_EQ(construct(tls_construct_stoc_key_share, ctx_server_hello13).result, EXT_RETURN_FAIL);
  expect_fatal(alert_internal_error, ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
}

}  // namespace
}  // namespace ext_srvr_test
