// The server's parse handlers on bad ClientHello extensions (one table of
// alert and reason per handler family) and on the inputs they must take.
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "tests/ssl/statem/ext_srvr_fixture.h"
#include "tolvane/ocsp.h"

namespace ext_srvr_test {
namespace {

// Wraps name as a server_name list with one entry: two-byte list length, type 0, two-byte name
// length, then the name. The list length also counts the type and the name length, hence n + 3, so
// a name of 11 bytes starts {0, 14, 0, 0, 11}. Nothing is checked here, which lets the table build
// a name of 256 bytes and one with a zero byte inside.
bytes host_name_ext(const std::string& name) {
  const std::size_t n = name.size();
  bytes b = {static_cast<unsigned char>((n + 3) >> 8), static_cast<unsigned char>(n + 3), 0,
             static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n)};
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

// One row of the failure table: body goes to handler, which has to return 0 and leave exactly this
// alert and reason behind.
struct bad_case {
  const char* what;
  ext_parse_f handler;
  bytes body;
  int alert;
  int reason;
  // Puts the connection into the state the case depends on; null where a new TLS 1.2 connection is
  // enough.
  std::function<void(SSL*)> prepare;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const bad_case& c, std::ostream* os) { *os << c.what; }

class ServerParseFailureTest : public ExtSrvrTest,
                               public ::testing::WithParamInterface<bad_case> {};

// Runs once per row of bad_cases. The return value alone would not tell a fatal error from another
// kind of stop, so the alert and the queued reason are checked too.
TEST_P(ServerParseFailureTest, TakesTheFatalPath) {
  const bad_case& c = GetParam();
  use_tls12();
  // Runs after the version is chosen and right before the parse, so that nothing in between can
  // overwrite what the row has set up.
  if (c.prepare) c.prepare(s());
  EXPECT_EQ(parse(c.handler, c.body), 0);
  expect_fatal(c.alert, c.reason);
}

// Makes the connection look resumed from a session that agreed on mode 2. The row using it offers
// 3, which would do for a new session, so only the difference from the session can cause the
// failure.
void resumed_with_mode_2(SSL* s) {
  s->hit = 1;
  s->session->ext.max_fragment_len_mode = 2;
}
// Places the connection behind a HelloRetryRequest, after which a ClientHello must not offer early
// data. The body of that row is empty and well formed, so the state alone makes it fail.
void after_hello_retry(SSL* s) { s->hello_retry_request = 1; }
// Pretends that an earlier handshake ended with the client Finished AA BB. From then on
// renegotiation_info has to be {0x02, 0xAA, 0xBB}; two bytes instead of a full Finished keep the
// bodies readable.
void previous_finished(SSL* s) {
  s->s3->previous_client_finished_len = 2;
  s->s3->previous_client_finished[0] = 0xAA;
  s->s3->previous_client_finished[1] = 0xBB;
}

// Bodies hold the extension's content without its type and outer length. A length that disagrees
// with the bytes expects decode_error: in alpn_name_past_list the list has 3 bytes, the name "h"
// takes two, and the next name claims 2 bytes where none are left. Well-framed values can have an
// alert of their own, as with maxfrag_5 or renegotiate_wrong_value. In status_bad_id the lengths
// add up, but the single byte 0x05 is no encoded responder id; in status_bad_exts the SEQUENCE
// announces 5 bytes and holds none.
const bad_case bad_cases[] = {
    {"renegotiate_empty",
     tls_parse_ctos_renegotiate,
     {},
     alert_decode_error,
     SSL_R_RENEGOTIATION_ENCODING_ERR,
     nullptr},
    {"renegotiate_short",
     tls_parse_ctos_renegotiate,
     {0x01},
     alert_decode_error,
     SSL_R_RENEGOTIATION_ENCODING_ERR,
     nullptr},
    // Bytes after the value are an encoding fault, not ignored.
    {"renegotiate_trailing",
     tls_parse_ctos_renegotiate,
     {0x00, 0x00},
     alert_decode_error,
     SSL_R_RENEGOTIATION_ENCODING_ERR,
     nullptr},
    {"renegotiate_unexpected_value",
     tls_parse_ctos_renegotiate,
     {0x01, 0xAA},
     alert_handshake_failure,
     SSL_R_RENEGOTIATION_MISMATCH,
     nullptr},
    {"renegotiate_wrong_value",
     tls_parse_ctos_renegotiate,
     {0x02, 0xAA, 0xBC},
     alert_handshake_failure,
     SSL_R_RENEGOTIATION_MISMATCH,
     previous_finished},
    {"renegotiate_missing_value",
     tls_parse_ctos_renegotiate,
     {0x00},
     alert_handshake_failure,
     SSL_R_RENEGOTIATION_MISMATCH,
     previous_finished},
    {"server_name_empty",
     tls_parse_ctos_server_name,
     {},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"server_name_empty_list",
     tls_parse_ctos_server_name,
     {0, 0},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"server_name_other_type",
     tls_parse_ctos_server_name,
     {0, 4, 1, 0, 1, 'a'},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"server_name_second_entry",
     tls_parse_ctos_server_name,
     {0, 5, 0, 0, 1, 'a', 'b'},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"server_name_list_too_long",
     tls_parse_ctos_server_name,
     {0, 9, 0, 0, 1, 'a'},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"server_name_256_bytes", tls_parse_ctos_server_name, host_name_ext(std::string(256, 'h')),
     alert_unrecognized_name, SSL_R_BAD_EXTENSION, nullptr},
    {"server_name_zero_byte", tls_parse_ctos_server_name, host_name_ext(std::string("a\0b", 3)),
     alert_unrecognized_name, SSL_R_BAD_EXTENSION, nullptr},
    {"maxfrag_empty",
     tls_parse_ctos_maxfragmentlen,
     {},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"maxfrag_two_bytes",
     tls_parse_ctos_maxfragmentlen,
     {1, 2},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"maxfrag_5",
     tls_parse_ctos_maxfragmentlen,
     {5},
     alert_illegal_parameter,
     SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH,
     nullptr},
    {"maxfrag_0",
     tls_parse_ctos_maxfragmentlen,
     {0},
     alert_illegal_parameter,
     SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH,
     nullptr},
    {"maxfrag_resumed_other",
     tls_parse_ctos_maxfragmentlen,
     {3},
     alert_illegal_parameter,
     SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH,
     resumed_with_mode_2},
    {"srp_zero_byte",
     tls_parse_ctos_srp,
     {2, 'a', 0},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"srp_short", tls_parse_ctos_srp, {2, 'a'}, alert_decode_error, SSL_R_BAD_EXTENSION, nullptr},
    {"point_formats_empty",
     tls_parse_ctos_ec_pt_formats,
     {0},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"point_formats_short",
     tls_parse_ctos_ec_pt_formats,
     {2, 0},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"groups_empty",
     tls_parse_ctos_supported_groups,
     {0, 0},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"groups_odd",
     tls_parse_ctos_supported_groups,
     {0, 3, 0, 0x1d, 0},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"groups_short",
     tls_parse_ctos_supported_groups,
     {0, 4, 0, 0x1d},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"ems_body", tls_parse_ctos_ems, {0}, alert_decode_error, SSL_R_BAD_EXTENSION, nullptr},
    {"pha_body",
     tls_parse_ctos_post_handshake_auth,
     {0},
     alert_decode_error,
     SSL_R_POST_HANDSHAKE_AUTH_ENCODING_ERR,
     nullptr},
    {"kex_modes_empty",
     tls_parse_ctos_psk_kex_modes,
     {0},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"kex_modes_short",
     tls_parse_ctos_psk_kex_modes,
     {2, 1},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"early_data_body",
     tls_parse_ctos_early_data,
     {0},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"early_data_after_retry",
     tls_parse_ctos_early_data,
     {},
     alert_illegal_parameter,
     SSL_R_BAD_EXTENSION,
     after_hello_retry},
    {"alpn_empty_list",
     tls_parse_ctos_alpn,
     {0, 0},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"alpn_one_byte_list",
     tls_parse_ctos_alpn,
     {0, 1, 0},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"alpn_empty_name",
     tls_parse_ctos_alpn,
     {0, 4, 1, 'h', 0, 0},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"alpn_name_past_list",
     tls_parse_ctos_alpn,
     {0, 3, 1, 'h', 2},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"alpn_trailing",
     tls_parse_ctos_alpn,
     {0, 2, 1, 'h', 0},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"sigalgs_empty",
     tls_parse_ctos_sig_algs,
     {0, 0},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"sigalgs_cert_short",
     tls_parse_ctos_sig_algs_cert,
     {0, 2, 4},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"sigalgs_odd",
     tls_parse_ctos_sig_algs,
     {0, 3, 4, 3, 8},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"status_empty",
     tls_parse_ctos_status_request,
     {},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"status_ids_short",
     tls_parse_ctos_status_request,
     {1, 0, 4, 0, 1},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"status_empty_id",
     tls_parse_ctos_status_request,
     {1, 0, 2, 0, 0, 0, 0},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"status_bad_id",
     tls_parse_ctos_status_request,
     {1, 0, 3, 0, 1, 0x05, 0, 0},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"status_no_exts",
     tls_parse_ctos_status_request,
     {1, 0, 0},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"status_trailing",
     tls_parse_ctos_status_request,
     {1, 0, 0, 0, 0, 0xFF},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
    {"status_bad_exts",
     tls_parse_ctos_status_request,
     {1, 0, 0, 0, 2, 0x30, 0x05},
     alert_decode_error,
     SSL_R_BAD_EXTENSION,
     nullptr},
};

// The lambda turns what into the test's name, so a new row needs a unique one made of letters,
// digits and underscores; GoogleTest rejects others.
INSTANTIATE_TEST_SUITE_P(ServerExtensions, ServerParseFailureTest, ::testing::ValuesIn(bad_cases),
                         [](const auto& info) { return std::string(info.param.what); });

using ServerParseTest = ExtSrvrTest;

// Covers both accepted forms: an empty value while no Finished is stored, and the stored client
// Finished afterwards. Their failing counterparts are the renegotiate rows of the table.
TEST_F(ServerParseTest, RenegotiationInfoMatchesThePreviousFinished) {
  use_tls12();
  EXPECT_EQ(parse(tls_parse_ctos_renegotiate, {0x00}), 1);
  EXPECT_EQ(s()->s3->send_connection_binding, 1);
  previous_finished(s());
  // Cleared so that the second parse has to set the flag itself instead of leaving the first one's
  // value to be found.
  s()->s3->send_connection_binding = 0;
  EXPECT_EQ(parse(tls_parse_ctos_renegotiate, {0x02, 0xAA, 0xBB}), 1);
  EXPECT_EQ(s()->s3->send_connection_binding, 1);
  expect_no_error();
}

// The longest name accepted; one byte more is the server_name_256_bytes row. The list length here
// is 258, so both of its bytes are in use.
TEST_F(ServerParseTest, HostNameOf255BytesIsKept) {
  use_tls12();
  const std::string name(255, 'h');
  EXPECT_EQ(parse(tls_parse_ctos_server_name, host_name_ext(name)), 1);
  // Has to stop the test on null, because building a std::string from a null pointer is undefined.
  ASSERT_NE(s()->ext.hostname, nullptr);
  EXPECT_EQ(std::string(s()->ext.hostname), name);
  EXPECT_EQ(s()->servername_done, 1);
}

// When TLS 1.2 resumes, the name is compared with the one in the session and the answer goes to
// servername_done. A different name still returns 1: it is no error at this point, only a name
// that does not count as acknowledged.
TEST_F(ServerParseTest, ResumptionOnlyComparesTheHostName) {
  use_tls12();
  s()->hit = 1;
  // The session needs a heap copy from the library's own allocator, since it holds the pointer
  // beyond this call; a string literal could not be released.
  s()->session->ext.hostname = CRYPTO_strdup("example.org", __FILE__, __LINE__);
  EXPECT_EQ(parse(tls_parse_ctos_server_name, host_name_ext("example.org")), 1);
  EXPECT_EQ(s()->servername_done, 1);
  EXPECT_EQ(parse(tls_parse_ctos_server_name, host_name_ext("example.com")), 1);
  EXPECT_EQ(s()->servername_done, 0);
  // A longer name with the same start is another name.
  EXPECT_EQ(parse(tls_parse_ctos_server_name, host_name_ext("example.org.")), 1);
  EXPECT_EQ(s()->servername_done, 0);
  // Three parses have compared names and none stored one on the connection, so the name found
  // after the TLS 1.3 parse below can only come from that parse.
  EXPECT_EQ(s()->ext.hostname, nullptr);
  // TLS 1.3 takes the name again even when resuming.
  use_tls13();
  // The session still says example.org and hit is still 1, yet the differing name is kept.
  EXPECT_EQ(parse(tls_parse_ctos_server_name, host_name_ext("example.com")), 1);
  EXPECT_STREQ(s()->ext.hostname, "example.com");
  expect_no_error();
}

// The first body lists one mode, 0, which is PSK without a Diffie-Hellman exchange. It is dropped
// without an error while the option is off, so psk_kex_mode stays 0.
TEST_F(ServerParseTest, PskModeWithoutDheNeedsTheOption) {
  use_tls13();
  EXPECT_EQ(parse(tls_parse_ctos_psk_kex_modes, {1, 0}), 1);
  EXPECT_EQ(s()->ext.psk_kex_mode, 0);
  s()->options |= SSL_OP_ALLOW_NO_DHE_KEX;
  // Three modes: 0, the unknown 7 and 1. The unknown one is skipped, and the result 3 combines the
  // two others, so the field is a set of bits rather than the mode number sent.
  EXPECT_EQ(parse(tls_parse_ctos_psk_kex_modes, {3, 0, 7, 1}), 1);
  EXPECT_EQ(s()->ext.psk_kex_mode, 3);
  // Without a usable mode pre_shared_key is not even read.
  s()->ext.psk_kex_mode = 0;
  // A single byte cannot even hold the list length, so the result 1 shows that the handler
  // returned before looking at the body.
  EXPECT_EQ(parse(tls_parse_ctos_psk, {0xFF}), 1);
  expect_no_error();
}

// One well-formed body per handler, all on the same connection, with a look at where each value
// ends up. The stored forms differ in how much of the framing they retain.
TEST_F(ServerParseTest, KeptValues) {
  use_tls12();
  EXPECT_EQ(parse(tls_parse_ctos_maxfragmentlen, {4}), 1);
  EXPECT_EQ(s()->session->ext.max_fragment_len_mode, 4);
  EXPECT_EQ(parse(tls_parse_ctos_srp, {4, 'u', 's', 'e', 'r'}), 1);
  EXPECT_STREQ(s()->srp_ctx.login, "user");
  EXPECT_EQ(parse(tls_parse_ctos_ec_pt_formats, {2, 0, 1}), 1);
  // The length byte is gone: {2, 0, 1} is stored as {0, 1}.
  EXPECT_EQ(bytes(s()->ext.peer_ecpointformats,
                  s()->ext.peer_ecpointformats + s()->ext.peer_ecpointformats_len),
            (bytes{0, 1}));
  EXPECT_EQ(parse(tls_parse_ctos_supported_groups, {0, 4, 0, 0x1d, 0, 0x17}), 1);
  // Groups are stored as 16-bit numbers, so four bytes of list make two entries. The check must
  // stop the test, because the next line reads entry 1.
  ASSERT_EQ(s()->ext.peer_supportedgroups_len, 2u);
  EXPECT_EQ(s()->ext.peer_supportedgroups[1], 0x17);
  EXPECT_EQ(parse(tls_parse_ctos_alpn, {0, 6, 2, 'h', '2', 2, 'h', '3'}), 1);
  // Only the outer two-byte length is dropped. Each protocol keeps its own length byte, so the
  // stored value can be walked as a list later.
  EXPECT_EQ(bytes(s()->s3->alpn_proposed, s()->s3->alpn_proposed + s()->s3->alpn_proposed_len),
            (bytes{2, 'h', '2', 2, 'h', '3'}));
  EXPECT_EQ(parse(tls_parse_ctos_ems, {}), 1);
  EXPECT_NE(s()->s3->flags & 0x200, 0);
  EXPECT_EQ(parse(tls_parse_ctos_etm, {}), 1);
  EXPECT_EQ(s()->ext.use_etm, 1);
  EXPECT_EQ(parse(tls_parse_ctos_post_handshake_auth, {}), 1);
  EXPECT_EQ(s()->post_handshake_auth, 2);
  EXPECT_EQ(parse(tls_parse_ctos_npn, {}), 1);
  EXPECT_EQ(s()->s3->npn_seen, 1);
  expect_no_error();
}

TEST_F(ServerParseTest, RenegotiationKeepsTheFirstHandshakesProtocols) {
  use_tls12();
  // A Finished length other than 0 is the sign that a handshake has already completed on this
  // connection.
  s()->s3->tmp.finish_md_len = 12;
  // Too short for a protocol list, which would be fatal in a first handshake. In a renegotiation
  // the body is ignored, so the parse succeeds and stores nothing.
  EXPECT_EQ(parse(tls_parse_ctos_alpn, {0xFF}), 1);
  EXPECT_EQ(s()->s3->alpn_proposed, nullptr);
  EXPECT_EQ(parse(tls_parse_ctos_npn, {}), 1);
  EXPECT_EQ(s()->s3->npn_seen, 0);
  expect_no_error();
}

// Refusing is not an error: the extension is accepted and simply leaves use_etm at 0. KeptValues
// shows the same empty body setting it to 1 without the option.
TEST_F(ServerParseTest, EncryptThenMacCanBeRefused) {
  use_tls12();
  s()->options |= SSL_OP_NO_ENCRYPT_THEN_MAC;
  EXPECT_EQ(parse(tls_parse_ctos_etm, {}), 1);
  EXPECT_EQ(s()->ext.use_etm, 0);
}

TEST_F(ServerParseTest, StatusRequestKeepsResponderIdsAndExtensions) {
  use_tls12();
  // One responder id by key hash ([2] OCTET STRING of 20 bytes) and an
  // empty extension list (SEQUENCE {}).
  bytes body = {1, 0, 26, 0, 24, 0xA2, 0x16, 0x04, 0x14};
  // The lengths nest: 20 bytes of hash plus the header 04 14 make 22 (0x16), plus A2 16 make an id
  // of 24, and its own two-byte length makes a list of 26. Changing the hash size means changing
  // all of them.
  body.insert(body.end(), 20, 0x5C);
  body.insert(body.end(), {0, 2, 0x30, 0x00});
  EXPECT_EQ(parse(tls_parse_ctos_status_request, body), 1);
  EXPECT_EQ(s()->ext.status_type, 1);
  ASSERT_NE(s()->ext.ocsp.ids, nullptr);
  EXPECT_EQ(sk_OCSP_RESPID_num(s()->ext.ocsp.ids), 1);
  // An extension list that is present but empty gives an empty stack, not a null pointer, and the
  // count below relies on that.
  ASSERT_NE(s()->ext.ocsp.exts, nullptr);
  EXPECT_EQ(sk_X509_EXTENSION_num(s()->ext.ocsp.exts), 0);
  // Another status type is ignored, whatever follows.
  EXPECT_EQ(parse(tls_parse_ctos_status_request, {2, 0xFF}), 1);
  // The connection still held type 1 from the parse above, so -1 shows that an unknown type resets
  // the field rather than leaving it alone.
  EXPECT_EQ(s()->ext.status_type, -1);
  expect_no_error();
}

TEST_F(ServerParseTest, SessionTicketBytesGoToTheCallback) {
  use_tls12();
  // Static because the callback is a plain function pointer: a lambda converts to one only without
  // captures, and static locals can be used without capturing them.
  static bytes seen;
  static int answer = 1;
  SSL_set_session_ticket_ext_cb(
      s(),
      [](SSL*, const unsigned char* data, int len, void*) {
        seen.assign(data, data + len);
        return answer;
      },
      nullptr);
  EXPECT_EQ(parse(tls_parse_ctos_session_ticket, {1, 2, 3}), 1);
  EXPECT_EQ(seen, (bytes{1, 2, 3}));
  // From here the callback reports failure, which the handler must turn into a fatal
  // internal_error even though the empty ticket is fine in itself.
  answer = 0;
  EXPECT_EQ(parse(tls_parse_ctos_session_ticket, {}), 0);
  expect_fatal(alert_internal_error, ERR_GET_REASON(ERR_R_INTERNAL_ERROR));
}

}  // namespace
}  // namespace ext_srvr_test
