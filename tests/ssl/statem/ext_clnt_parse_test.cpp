// How the client reads the server's copies of its extensions: what each
// accepts and stores, and every refusal with its alert and reason.
#include <cstring>

#include "ssl/cert_local.h"
#include "tests/ssl/statem/ext_clnt_fixture.h"

namespace ext_clnt_test {
namespace {

using ParseTest = ExtClntTest;

// Context bits that tell a handler which message carried the extension. parse falls back to sh12,
// so only the TLS 1.3 messages have to be named by a test. Some handlers read the same extension
// in two forms: early_data is a four-byte number in nst but an empty answer in ee, and key_share
// is a bare group in hrr but a group plus a key in sh13.
constexpr unsigned int sh12 = SSL_EXT_TLS1_2_SERVER_HELLO;
constexpr unsigned int sh13 = SSL_EXT_TLS1_3_SERVER_HELLO;
constexpr unsigned int hrr = SSL_EXT_TLS1_3_HELLO_RETRY_REQUEST;
constexpr unsigned int ee = SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS;
constexpr unsigned int nst = SSL_EXT_TLS1_3_NEW_SESSION_TICKET;

// Stands for an earlier handshake whose Finished values the renegotiation binding must repeat. The
// two sides get different fill bytes, so a wrong or missing half shows up in the comparison.
void finished_values(SSL* s) {
  std::memset(s->s3->previous_client_finished, 0xC1, 12);
  s->s3->previous_client_finished_len = 12;
  std::memset(s->s3->previous_server_finished, 0x5E, 12);
  s->s3->previous_server_finished_len = 12;
}

// Builds the extension body: one length byte, the client's 12 bytes, then the rest as the
// server's. len counts both halves and must be between 12 and 255, since len - 12 is unsigned and
// the length has one byte. For example, binding(24, 0xC1, 0x5E) gives 25 bytes starting with 0x18,
// while binding(12, 0xC1, 0) stops after the client half.
bytes binding(std::size_t len, unsigned char client, unsigned char server) {
  bytes b{static_cast<unsigned char>(len)};
  b.insert(b.end(), 12, client);
  b.insert(b.end(), len - 12, server);
  return b;
}

// An own X25519 key, as after sending a key share for it.
void own_share(SSL* s, std::uint16_t group) {
  // Both fields are needed: the handler compares the server's group with group_id and answers with
  // an internal error when there is no pkey.
  s->s3->group_id = group;
  s->s3->tmp.pkey = ssl_generate_pkey_group(s, group);
  // ASSERT in a helper leaves only the helper. The calling test records the failure but runs on.
  ASSERT_NE(s->s3->tmp.pkey, nullptr);
}

// NPN callback that takes the first entry of a length-prefixed list: for {2, 'h', '2', 3, 'f',
// 'o', 'o'} it returns "h2". It relies on a list that is not empty and is well formed, and out
// points into that list, with no copy made.
int select_first(SSL*, unsigned char** out, unsigned char* outlen, const unsigned char* in,
                 unsigned int, void*) {
  *out = const_cast<unsigned char*>(in + 1);
  *outlen = in[0];
  // Zero reports a successful choice. The row "npn choice failed" returns 3 instead and expects
  // the handshake to end.
  return 0;
}

// Runs one malformed or unexpected body per row and checks result, alert and reason together.
// Where a handler has several checks, prepare brings the connection past the earlier ones, so that
// the named check is the one that refuses. A new row should break one thing only, or another check
// may answer first.
TEST_F(ParseTest, Refusals) {
  struct row {
    const char* name;
    parse_fn fn;
    unsigned int context;
    bytes body;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*prepare)(SSL*);
    int alert;
    // Compared with the first SSL library error in the queue, so errors queued by a lower library,
    // such as for a bad key, do not matter here.
    int reason;
  };
  const auto none = [](SSL*) {};
  // Bodies are raw extension contents without the extension's type and outer length. Most decode
  // errors come from a length that disagrees with what follows: {1} for the binding promises a
  // byte that is not there, and {0, 0} leaves one over. In {0, 4, 2, 'h', '2'} the ALPN list
  // claims 4 bytes but has 3, whereas {0, 3, 3, 'h', '2'} has the right list length and a name of
  // 3 with only 2 bytes left.
  const row rows[] = {
      {"binding length beyond the body",
       tls_parse_stoc_renegotiate,
       sh12,
       {1},
       none,
       SSL_AD_DECODE_ERROR,
       SSL_R_RENEGOTIATION_ENCODING_ERR},
      {"binding with bytes after it",
       tls_parse_stoc_renegotiate,
       sh12,
       {0, 0},
       none,
       SSL_AD_DECODE_ERROR,
       SSL_R_RENEGOTIATION_ENCODING_ERR},
      {"binding of a first handshake that is not empty",
       tls_parse_stoc_renegotiate,
       sh12,
       {1, 0},
       none,
       SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_RENEGOTIATION_MISMATCH},
      {"binding without the server's Finished", tls_parse_stoc_renegotiate, sh12,
       binding(12, 0xC1, 0), finished_values, SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_RENEGOTIATION_MISMATCH},
      {"binding with another server Finished", tls_parse_stoc_renegotiate, sh12,
       binding(24, 0xC1, 0x5F), finished_values, SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_RENEGOTIATION_MISMATCH},
      {"binding with another client Finished", tls_parse_stoc_renegotiate, sh12,
       binding(24, 0xC2, 0x5E), finished_values, SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_RENEGOTIATION_MISMATCH},
      {"server_name not asked for",
       tls_parse_stoc_server_name,
       sh12,
       {},
       none,
       SSL_AD_INTERNAL_ERROR,
       ERR_R_INTERNAL_ERROR},
      {"server_name with a body",
       tls_parse_stoc_server_name,
       sh12,
       {0},
       [](SSL* c) { c->ext.hostname = CRYPTO_strdup("a.example", "test", 0); },
       SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
      {"max_fragment_length other than asked",
       tls_parse_stoc_maxfragmentlen,
       sh12,
       {2},
       [](SSL* c) { c->ext.max_fragment_len_mode = 1; },
       SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH},
      {"max_fragment_length 5",
       tls_parse_stoc_maxfragmentlen,
       sh12,
       {5},
       [](SSL* c) { c->ext.max_fragment_len_mode = 5; },
       SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH},
      {"max_fragment_length of two bytes",
       tls_parse_stoc_maxfragmentlen,
       sh12,
       {1, 1},
       none,
       SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
      {"point formats short",
       tls_parse_stoc_ec_pt_formats,
       sh12,
       {2, 0},
       none,
       SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
      {"point formats empty",
       tls_parse_stoc_ec_pt_formats,
       sh12,
       {0},
       none,
       SSL_AD_DECODE_ERROR,
       SSL_R_BAD_LENGTH},
      {"ticket refused by the application",
       tls_parse_stoc_session_ticket,
       sh12,
       {},
       [](SSL* c) {
         // The same empty body is accepted in FlagsOfEmptyAnswers, so the refusal here comes from
         // the callback's 0 alone.
         c->ext.session_ticket_cb = [](SSL*, const unsigned char*, int, void*) { return 0; };
       },
       SSL_AD_HANDSHAKE_FAILURE,
       SSL_R_BAD_EXTENSION},
      {"ticket without tickets",
       tls_parse_stoc_session_ticket,
       sh12,
       {},
       [](SSL* c) { c->options |= SSL_OP_NO_TICKET; },
       SSL_AD_UNSUPPORTED_EXTENSION,
       SSL_R_BAD_EXTENSION},
      {"ticket with a body",
       tls_parse_stoc_session_ticket,
       sh12,
       {1},
       none,
       SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
      {"status not asked for",
       tls_parse_stoc_status_request,
       sh12,
       {},
       none,
       SSL_AD_UNSUPPORTED_EXTENSION,
       SSL_R_BAD_EXTENSION},
      {"status with a body",
       tls_parse_stoc_status_request,
       sh12,
       {1},
       [](SSL* c) { c->ext.status_type = 1; },
       SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
      {"npn without a callback",
       tls_parse_stoc_npn,
       sh12,
       {2, 'h', '2'},
       none,
       SSL_AD_UNSUPPORTED_EXTENSION,
       SSL_R_BAD_EXTENSION},
      {"npn with an empty name",
       tls_parse_stoc_npn,
       sh12,
       {2, 'h', '2', 0},
       [](SSL* c) { c->ctx->npn_select_cb = select_first; },
       SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
      {"npn with a name beyond the body",
       tls_parse_stoc_npn,
       sh12,
       {3, 'h', '2'},
       [](SSL* c) { c->ctx->npn_select_cb = select_first; },
       SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
      {"npn choice failed",
       tls_parse_stoc_npn,
       sh12,
       {2, 'h', '2'},
       [](SSL* c) {
         // The list is valid, so only the nonzero result can cause the refusal. The callback is
         // set on the context that all rows share and stays there for later rows, which is why
         // "npn without a callback" has to come before the rows that install one.
         c->ctx->npn_select_cb = [](SSL*, unsigned char**, unsigned char*, const unsigned char*,
                                    unsigned int, void*) { return 3; };
       },
       SSL_AD_HANDSHAKE_FAILURE,
       SSL_R_BAD_EXTENSION},
      {"alpn not offered",
       tls_parse_stoc_alpn,
       sh12,
       {0, 3, 2, 'h', '2'},
       none,
       SSL_AD_UNSUPPORTED_EXTENSION,
       SSL_R_BAD_EXTENSION},
      {"alpn with two protocols",
       tls_parse_stoc_alpn,
       sh12,
       {0, 6, 2, 'h', '2', 2, 'h', '3'},
       [](SSL* c) { c->s3->alpn_sent = 1; },
       SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
      {"alpn list length off",
       tls_parse_stoc_alpn,
       sh12,
       {0, 4, 2, 'h', '2'},
       [](SSL* c) { c->s3->alpn_sent = 1; },
       SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
      {"alpn protocol length off",
       tls_parse_stoc_alpn,
       sh12,
       {0, 3, 3, 'h', '2'},
       [](SSL* c) { c->s3->alpn_sent = 1; },
       SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
      {"alpn empty protocol",
       tls_parse_stoc_alpn,
       sh12,
       {0, 1, 0},
       [](SSL* c) { c->s3->alpn_sent = 1; },
       SSL_AD_INTERNAL_ERROR,
       ERR_R_INTERNAL_ERROR},
      {"srtp without the MKI length",
       tls_parse_stoc_use_srtp,
       sh12,
       {0, 2, 0, 1},
       none,
       SSL_AD_DECODE_ERROR,
       SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST},
      {"srtp with two profiles",
       tls_parse_stoc_use_srtp,
       sh12,
       {0, 4, 0, 1, 0, 2, 0},
       none,
       SSL_AD_DECODE_ERROR,
       SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST},
      {"srtp with an MKI",
       tls_parse_stoc_use_srtp,
       sh12,
       {0, 2, 0, 1, 1},
       none,
       SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_BAD_SRTP_MKI_VALUE},
      {"srtp not offered",
       tls_parse_stoc_use_srtp,
       sh12,
       {0, 2, 0, 1, 0},
       none,
       SSL_AD_DECODE_ERROR,
       SSL_R_NO_SRTP_PROFILES},
      {"sct without CT or a handler",
       tls_parse_stoc_sct,
       sh12,
       {0, 0},
       none,
       SSL_AD_UNSUPPORTED_EXTENSION,
       SSL_R_BAD_EXTENSION},
      {"versions: TLS 1.2",
       tls_parse_stoc_supported_versions,
       sh13,
       {3, 3},
       none,
       SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_BAD_PROTOCOL_VERSION_NUMBER},
      {"versions: one byte",
       tls_parse_stoc_supported_versions,
       sh13,
       {3},
       none,
       SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"versions: three bytes",
       tls_parse_stoc_supported_versions,
       sh13,
       {3, 4, 0},
       none,
       SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"key share without an own key",
       tls_parse_stoc_key_share,
       sh13,
       {0, 29, 0, 1, 1},
       none,
       SSL_AD_INTERNAL_ERROR,
       ERR_R_INTERNAL_ERROR},
      {"key share: short group",
       tls_parse_stoc_key_share,
       sh13,
       {0},
       [](SSL* c) { own_share(c, 29); },
       SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"retry for the group sent",
       tls_parse_stoc_key_share,
       hrr,
       {0, 29},
       [](SSL* c) { own_share(c, 29); },
       SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_BAD_KEY_SHARE},
      {"retry for a group not offered",
       tls_parse_stoc_key_share,
       hrr,
       {0x12, 0x34},
       [](SSL* c) { own_share(c, 29); },
       SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_BAD_KEY_SHARE},
      {"retry with a key",
       tls_parse_stoc_key_share,
       hrr,
       {0, 23, 0},
       [](SSL* c) { own_share(c, 29); },
       SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"share of another group",
       tls_parse_stoc_key_share,
       sh13,
       {0, 23, 0, 1, 4},
       [](SSL* c) { own_share(c, 29); },
       SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_BAD_KEY_SHARE},
      {"share without a key",
       tls_parse_stoc_key_share,
       sh13,
       {0, 29, 0, 0},
       [](SSL* c) { own_share(c, 29); },
       SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"share longer than the body",
       tls_parse_stoc_key_share,
       sh13,
       {0, 29, 0, 2, 1},
       [](SSL* c) { own_share(c, 29); },
       SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"share that is no X25519 key",
       tls_parse_stoc_key_share,
       sh13,
       {0, 29, 0, 1, 9},
       [](SSL* c) { own_share(c, 29); },
       SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_BAD_ECPOINT},
      {"share that is no P-256 point",
       tls_parse_stoc_key_share,
       sh13,
       {0, 23, 0, 3, 4, 1, 2},
       [](SSL* c) { own_share(c, 23); },
       SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_BAD_ECPOINT},
      {"cookie beyond the body",
       tls_parse_stoc_cookie,
       hrr,
       {0, 5, 1},
       none,
       SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"cookie with bytes after it",
       tls_parse_stoc_cookie,
       hrr,
       {0, 1, 1, 2},
       none,
       SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"ticket max_early_data short",
       tls_parse_stoc_early_data,
       nst,
       {0, 0, 1},
       none,
       SSL_AD_DECODE_ERROR,
       SSL_R_INVALID_MAX_EARLY_DATA},
      {"early data answer with a body",
       tls_parse_stoc_early_data,
       ee,
       {0},
       none,
       SSL_AD_DECODE_ERROR,
       SSL_R_BAD_EXTENSION},
      {"early data accepted though not sent",
       tls_parse_stoc_early_data,
       ee,
       {},
       [](SSL* c) { c->hit = 1; },
       SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_BAD_EXTENSION},
      {"early data accepted without the PSK",
       tls_parse_stoc_early_data,
       ee,
       {},
       [](SSL* c) { c->ext.early_data_ok = 1; },
       SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_BAD_EXTENSION},
      {"psk index short",
       tls_parse_stoc_psk,
       sh13,
       {0},
       none,
       SSL_AD_DECODE_ERROR,
       SSL_R_LENGTH_MISMATCH},
      {"psk index beyond those sent",
       tls_parse_stoc_psk,
       sh13,
       {0, 1},
       [](SSL* c) { c->ext.tick_identity = 1; },
       SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_BAD_PSK_IDENTITY},
      {"psk index without identities",
       tls_parse_stoc_psk,
       sh13,
       {0, 0},
       none,
       SSL_AD_ILLEGAL_PARAMETER,
       SSL_R_BAD_PSK_IDENTITY},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ERR_clear_error();
    // Each row needs its own connection: a refusal leaves the state at FLOW_ERROR, where alert()
    // would report an old alert, and the fields set by prepare would reach the next row. s only
    // borrows from fresh and is valid until the end of the iteration.
    ssl_test::ssl_ptr fresh(SSL_new(ctx_.get()));
    s = fresh.get();
    SSL_set_connect_state(s);
    // SetUp gave a session to its own connection only, so each new one needs its own before
    // prepare and the handler run.
    s->session = SSL_SESSION_new();
    r.prepare(s);
    // parse empties the error queue first, so errors left by prepare, for instance from key
    // generation, cannot be taken for the handler's.
    EXPECT_EQ(parse(r.fn, r.body, r.context), 0);
    EXPECT_EQ(alert(), r.alert);
    // reason() removes entries from the queue as it searches, so it can be asked only once per
    // parse.
    EXPECT_EQ(reason(), r.reason);
  }
}

// The accepted counterparts of the binding rows in Refusals: an empty binding on a first
// handshake, and both stored Finished values, client first, on a renegotiation.
TEST_F(ParseTest, RenegotiationBindingConfirmed) {
  EXPECT_EQ(parse(tls_parse_stoc_renegotiate, {0}), 1);
  EXPECT_EQ(s->s3->send_connection_binding, 1);
  // Cleared so that the check below proves the second parse set it, not the first.
  s->s3->send_connection_binding = 0;
  finished_values(s);
  EXPECT_EQ(parse(tls_parse_stoc_renegotiate, binding(24, 0xC1, 0x5E)), 1);
  EXPECT_EQ(s->s3->send_connection_binding, 1);
}

// The server's answer to server_name is empty, so the name stored in the session is the one the
// client asked for.
TEST_F(ParseTest, AcknowledgedServerNameAndFragmentLengthEnterTheSession) {
  s->ext.hostname = CRYPTO_strdup("a.example", "test", 0);
  EXPECT_EQ(parse(tls_parse_stoc_server_name, {}), 1);
  ASSERT_NE(s->session->ext.hostname, nullptr);
  EXPECT_STREQ(s->session->ext.hostname, "a.example");
  // The session has its name already: only a resumption may see it again.
  EXPECT_EQ(parse(tls_parse_stoc_server_name, {}), 0);
  EXPECT_EQ(alert(), SSL_AD_INTERNAL_ERROR);

  s->ext.max_fragment_len_mode = 2;
  // The refusal above left the connection in its fatal state. It is reset so that the next handler
  // starts from a connection without an error.
  s->statem.state = FLOW_UNINITED;
  // The answer must equal the mode asked for: 2 against 2 passes here, while 2 against 1 is
  // refused in the table.
  EXPECT_EQ(parse(tls_parse_stoc_maxfragmentlen, {2}), 1);
  EXPECT_EQ(s->session->ext.max_fragment_len_mode, 2);
}

// An ALPN answer holds a two-byte list length, then one name with its own length byte: {0, 3, 2,
// 'h', '2'} is a list of 3 bytes with a name of 2. alpn_sent must be set first, or the answer
// counts as unsolicited.
TEST_F(ParseTest, SelectedProtocol) {
  s->s3->alpn_sent = 1;
  s->ext.early_data_ok = 1;
  EXPECT_EQ(parse(tls_parse_stoc_alpn, {0, 3, 2, 'h', '2'}), 1);
  const unsigned char* data = nullptr;
  unsigned int len = 0;
  SSL_get0_alpn_selected(s, &data, &len);
  EXPECT_EQ(bytes(data, data + len), (bytes{'h', '2'}));
  // The session keeps its own record of the protocol, against which the resumption below is
  // compared.
  EXPECT_EQ(bytes(s->session->ext.alpn_selected,
                  s->session->ext.alpn_selected + s->session->ext.alpn_selected_len),
            (bytes{'h', '2'}));
  // The session had none: early data cannot have been sent for it.
  EXPECT_EQ(s->ext.early_data_ok, 0);

  // A resumption with the same protocol keeps early data possible.
  s->hit = 1;
  // The first parse switched this off, so it has to be set again before the resumption can show
  // that it is kept.
  s->ext.early_data_ok = 1;
  EXPECT_EQ(parse(tls_parse_stoc_alpn, {0, 3, 2, 'h', '2'}), 1);
  EXPECT_EQ(s->ext.early_data_ok, 1);
  // "h3" differs from the session's "h2". The protocol is still accepted, with result 1, and only
  // early data is given up.
  EXPECT_EQ(parse(tls_parse_stoc_alpn, {0, 3, 2, 'h', '3'}), 1);
  EXPECT_EQ(s->ext.early_data_ok, 0);
}

// The NPN list has no outer length: the names fill the whole body, here "h2" and "foo".
TEST_F(ParseTest, NextProtocolChosen) {
  s->ctx->npn_select_cb = select_first;
  EXPECT_EQ(parse(tls_parse_stoc_npn, {2, 'h', '2', 3, 'f', 'o', 'o'}), 1);
  const unsigned char* data = nullptr;
  unsigned int len = 0;
  SSL_get0_next_proto_negotiated(s, &data, &len);
  // The list given to parse was a temporary and is gone by now, so the name read here has to be
  // the connection's own copy.
  EXPECT_EQ(bytes(data, data + len), (bytes{'h', '2'}));
  EXPECT_EQ(s->s3->npn_seen, 1);
}

TEST_F(ParseTest, FlagsOfEmptyAnswers) {
  EXPECT_EQ(parse(tls_parse_stoc_session_ticket, {}), 1);
  EXPECT_EQ(s->ext.ticket_expected, 1);
  EXPECT_EQ(parse(tls_parse_stoc_ems, {}), 1);
  // The ems answer is recorded twice, in the connection's flags and in the session's, and both are
  // checked.
  EXPECT_NE(s->s3->flags & 0x200, 0);
  EXPECT_EQ(s->session->flags & 0x1, 0x1u);
  // Without this the same empty body is refused as a status that was not asked for.
  s->ext.status_type = 1;
  EXPECT_EQ(parse(tls_parse_stoc_status_request, {}), 1);
  EXPECT_EQ(s->ext.status_expected, 1);
  // A TLS 1.3 CertificateRequest may carry a status request: nothing to do.
  s->ext.status_type = -1;
  EXPECT_EQ(parse(tls_parse_stoc_status_request, {}, SSL_EXT_TLS1_3_CERTIFICATE_REQUEST), 1);
}

// The server's answer is accepted in all three rows, and what varies is whether it takes effect.
// It does only for the CBC suite with the option unset; GCM authenticates by itself and has no
// separate MAC to reorder.
TEST_F(ParseTest, EncryptThenMacOnlyForCbcSuites) {
  struct row {
    unsigned char suite[2];
    std::uint32_t options;
    int use_etm;
  };
  // PSK-AES128-CBC-SHA, PSK-AES128-GCM-SHA256
  for (const row& r : {row{{0x00, 0x8C}, 0, 1}, row{{0x00, 0xA8}, 0, 0},
                       row{{0x00, 0x8C}, SSL_OP_NO_ENCRYPT_THEN_MAC, 0}}) {
    SCOPED_TRACE(int{r.suite[1]});
    // All rows use one connection, and the first row leaves this at 1, so without the reset the
    // later zeros would fail.
    s->ext.use_etm = 0;
    s->options = r.options;
    // The handler decides by the chosen suite, so the suite must be in place before parse.
    s->s3->tmp.new_cipher = SSL_find_cipher_by_bytes(s, r.suite);
    ASSERT_NE(s->s3->tmp.new_cipher, nullptr);
    EXPECT_EQ(parse(tls_parse_stoc_etm, {}), 1);
    EXPECT_EQ(s->ext.use_etm, r.use_etm);
  }
}

TEST_F(ParseTest, TimestampsKeptForCtValidation) {
  // Without CT enabled or a custom handler the extension is refused as unsupported, as a row in
  // Refusals shows.
  ASSERT_EQ(SSL_enable_ct(s, SSL_CT_VALIDATION_PERMISSIVE), 1);
  EXPECT_EQ(parse(tls_parse_stoc_sct, {0, 2, 0xAA, 0xBB}), 1);
  // The body is kept whole, with its two-byte list length, unlike the cookie, which is stored
  // without its prefix.
  EXPECT_EQ(bytes(s->ext.scts, s->ext.scts + s->ext.scts_len), (bytes{0, 2, 0xAA, 0xBB}));
  // An empty body still succeeds and drops the list stored by the call before.
  EXPECT_EQ(parse(tls_parse_stoc_sct, {}), 1);
  EXPECT_EQ(s->ext.scts, nullptr);
}

TEST_F(ParseTest, VersionAndCookieOfTls13) {
  // Starts below TLS 1.3 so that the switch is visible. A retry request has its version checked
  // but leaves s->version alone; the ServerHello is what moves it to 0x304.
  s->version = 0x303;
  EXPECT_EQ(parse(tls_parse_stoc_supported_versions, {3, 4}, hrr), 1);
  EXPECT_EQ(s->version, 0x303);
  EXPECT_EQ(parse(tls_parse_stoc_supported_versions, {3, 4}, sh13), 1);
  EXPECT_EQ(s->version, 0x304);
  // The first two bytes are the length, 2, and only the bytes 7 and 8 are stored.
  EXPECT_EQ(parse(tls_parse_stoc_cookie, {0, 2, 7, 8}, hrr), 1);
  EXPECT_EQ(bytes(s->ext.tls13_cookie, s->ext.tls13_cookie + s->ext.tls13_cookie_len),
            (bytes{7, 8}));
}

// A retry names a group and carries no key. It must be one the client offered and not the one
// already sent, so 23 is accepted after a share for 29.
TEST_F(ParseTest, RetryRequestChangesTheGroup) {
  own_share(s, 29);
  EXPECT_EQ(parse(tls_parse_stoc_key_share, {0, 23}, hrr), 1);
  EXPECT_EQ(s->s3->group_id, 23);
  // The old key belongs to group 29, so it has to go along with the change of group_id; keeping it
  // would pair the new group with a key of another type.
  EXPECT_EQ(s->s3->tmp.pkey, nullptr);
}

TEST_F(ParseTest, ServerShareBecomesThePeerKey) {
  own_share(s, 29);
  static const unsigned char aes128gcm[] = {0x13, 0x01};
  // A valid share leads on to the shared secret, and the TLS 1.3 key schedule takes its hash from
  // the chosen suite. The refused shares in the table stop before that and set no suite.
  s->s3->tmp.new_cipher = SSL_find_cipher_by_bytes(s, aes128gcm);
  EVP_PKEY* server = ssl_generate_pkey_group(s, 29);
  ASSERT_NE(server, nullptr);
  unsigned char* point = nullptr;
  // The encoded point is allocated for the caller, so the test frees it once its bytes are in
  // body. An X25519 public value is 32 bytes.
  const std::size_t len = EVP_PKEY_get1_tls_encodedpoint(server, &point);
  ASSERT_EQ(len, 32u);
  // Group 29, then the key length 32, both as two-byte numbers; with the key the body has 36
  // bytes.
  bytes body{0, 29, 0, 32};
  body.insert(body.end(), point, point + len);
  CRYPTO_free(point, "test", 0);
  EVP_PKEY_free(server);
  const int ok = parse(tls_parse_stoc_key_share, body, sh13);
  // parse cleared the queue before the handler ran, so a reason printed on failure belongs to this
  // call.
  EXPECT_EQ(ok, 1) << ERR_GET_REASON(ERR_peek_error());
  EXPECT_NE(s->s3->peer_tmp, nullptr);
}

// tick_identity is used here as the number of identities sent, and the server's index must be
// below it: index 0 passes with 1 sent and index 1 with 2, while the table refuses index 1 with 1
// sent and index 0 with none.
TEST_F(ParseTest, ChosenPsk) {
  // The ticket, the only identity.
  s->ext.tick_identity = 1;
  EXPECT_EQ(parse(tls_parse_stoc_psk, {0, 0}, sh13), 1);
  EXPECT_EQ(s->hit, 1);

  // The external PSK as second identity: it becomes the session, and
  // early data, only allowed with the first, is off.
  s->hit = 0;
  s->ext.tick_identity = 2;
  s->ext.early_data_ok = 1;
  SSL_SESSION* psk = SSL_SESSION_new();
  // A recognisable pattern, looked for below in the connection's own early_secret to show that it
  // was copied from the PSK session.
  std::memset(psk->early_secret, 0xEE, sizeof psk->early_secret);
  // The connection owns psk from here on, so the test does not free it. The handler moves the
  // pointer to s->session and must clear psksession, or one reference would be held in two places.
  s->psksession = psk;
  EXPECT_EQ(parse(tls_parse_stoc_psk, {0, 1}, sh13), 1);
  EXPECT_EQ(s->session, psk);
  EXPECT_EQ(s->psksession, nullptr);
  EXPECT_EQ(s->hit, 1);
  EXPECT_EQ(s->ext.early_data_ok, 0);
  EXPECT_EQ(s->early_secret[0], 0xEE);
}

TEST_F(ParseTest, EarlyDataAnswers) {
  // In a session ticket the extension is a four-byte number, high byte first: {0, 0, 0x40, 0} is
  // 0x4000, or 16384, kept in the session.
  EXPECT_EQ(parse(tls_parse_stoc_early_data, {0, 0, 0x40, 0}, nst), 1);
  EXPECT_EQ(s->session->ext.max_early_data, 0x4000u);
  // Acceptance needs both a resumed session and early data that was allowed; the table has a
  // refused row with each of the two missing.
  s->hit = 1;
  s->ext.early_data_ok = 1;
  // Starts from rejected, so that accepted can only come from the server's empty answer.
  s->ext.early_data = SSL_EARLY_DATA_REJECTED;
  EXPECT_EQ(parse(tls_parse_stoc_early_data, {}, ee), 1);
  EXPECT_EQ(s->ext.early_data, SSL_EARLY_DATA_ACCEPTED);
}

}  // namespace
}  // namespace ext_clnt_test
