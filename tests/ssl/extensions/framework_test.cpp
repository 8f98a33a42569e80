/*
 * Calls the extension framework directly on a prepared connection, with no handshake running.
 * Incoming messages are hand-built byte blocks: collect turns one into the slot array raw_, which
 * the parsing and validation functions then read. Outgoing messages come back from construct as
 * plain bytes. The finaliser tests skip both and set the connection fields a finaliser reads
 * before calling it. A refusal shows in the return value, the alert noted in s3->send_alert and
 * the error queue, so table cases begin with fresh, which replaces the connection and empties that
 * queue.
 */
#include <cstring>

#include "ssl/session_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_clienthello.h"
#include "ssl/t1_groups_local.h"
#include "tests/ssl/extensions/extensions_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/buffer.h"

namespace {

using ext_test::bytes;
using ext_test::cat;
using ext_test::ext;

// These are the type numbers on the wire, used to build blocks. The slots in raw_ and extflags are
// indexed by the TLSEXT_IDX_ constants instead, and the two must not be mixed: ALPN is 16 in a
// block but TLSEXT_IDX_application_layer_protocol_negotiation in the arrays.
constexpr unsigned type_server_name = 0, type_alpn = 16, type_use_srtp = 14, type_psk = 41,
                   type_ca = 47, type_reneg = 0xff01, type_cryptopro = 65000;

// Owns the slot array of the latest collection, so a test can collect repeatedly without freeing
// anything itself.
class FrameworkTest : public ext_test::ExtensionsTest {
 protected:
  // Collects a block; the slots stay in raw_ until the next call.
  int collect(const bytes& block, unsigned int context, int init = 0) {
    CRYPTO_free(raw_, "tests", 0);
    // Without this reset a refused collection would leave the freed pointer behind, to be freed
    // again later, and the tests could not check that a refusal yields no array.
    raw_ = nullptr;
    PACKET pkt;
    PACKET_buf_init(&pkt, block.data(), block.size());
    return tls_collect_extensions(s_.get(), &pkt, context, &raw_, &raw_len_, init);
  }
  void TearDown() override {
    // Frees the slots of the last collection; raw_ is still null here in tests that never
    // collected.
    CRYPTO_free(raw_, "tests", 0);
    ExtensionsTest::TearDown();
  }
  // The extension block a connection writes for a message.
  bytes construct(unsigned int context, int* result) {
    // Writes into a growing buffer that lives only inside this function, so the bytes are copied
    // out before it is freed.
    BUF_MEM* buf = BUF_MEM_new();
    WPACKET pkt;
    EXPECT_TRUE(WPACKET_init(&pkt, buf));
    *result = tls_construct_extensions(s_.get(), &pkt, context, nullptr, 0);
    std::size_t written = 0;
    bytes out;
    // A failed construction and a block that was left out both return empty bytes. Callers tell
    // them apart by the result, which is set in either case.
    if (*result && WPACKET_finish(&pkt) && WPACKET_get_total_written(&pkt, &written)) {
      out.assign(buf->data, buf->data + written);
    }
    BUF_MEM_free(buf);
    return out;
  }

  RAW_EXTENSION* raw_ = nullptr;
  std::size_t raw_len_ = 0;
};

// Two masks meet here: extctx says where an extension may appear and under which conditions,
// msgctx names the message at hand. Some rows are pairs that isolate one input. The two 0xa0 rows
// with message 0x80 differ only in the role: a client may still offer a TLS 1.3 extension before a
// version is agreed, a server outside TLS 1.3 ignores it. The last two differ only in bit 0x40,
// which switches the extension off on resumption.
TEST_F(FrameworkTest, RelevanceFollowsProtocolVersionRoleAndResumption) {
  const struct {
    const char* what;
    bool dtls, tls13, server, hit;
    unsigned int extctx, msgctx;
    int relevant;
  } cases[] = {
      {"implementation-only over DTLS", true, false, false, false, 0x84, 0x80, 0},
      {"TLS 1.2-only under TLS 1.3", false, true, false, false, 0x190, 0x400, 0},
      {"TLS 1.3-only in a TLS 1.2 ServerHello", false, false, false, false, 0xa0, 0x100, 0},
      {"TLS 1.3-only offered in a ClientHello", false, false, false, false, 0xa0, 0x80, 1},
      {"TLS 1.3-only at a server not in TLS 1.3", false, false, true, false, 0xa0, 0x80, 0},
      {"a HelloRetryRequest is TLS 1.3", false, false, false, false, 0xa84, 0x800, 1},
      {"ignored on resumption", false, false, false, true, 0xc0, 0x80, 0},
      {"resumption without the bit", false, false, false, true, 0x80, 0x80, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SSL* s = fresh(c.server);
    // The DTLS method is set directly because use_version knows only the two TLS methods. No row
    // sets both dtls and tls13, so one of the three branches applies to each case.
    if (c.dtls) s->method = dtlsv1_2_method();
    if (c.tls13) use_version(0x304);
    if (!c.dtls && !c.tls13) use_version(0x303);
    s->hit = c.hit;
    EXPECT_EQ(extension_is_relevant(s, c.extctx, c.msgctx), c.relevant);
  }
}

// The last argument is the highest version the client has enabled. With the same mask 0xa0, 0x304
// adds the extension and 0x303 drops it.
TEST_F(FrameworkTest, AClientOffersTls13ExtensionsOnlyWithTls13Enabled) {
  EXPECT_EQ(should_add_extension(s_.get(), 0xa0, SSL_EXT_CLIENT_HELLO, 0x304), 1);
  EXPECT_EQ(should_add_extension(s_.get(), 0xa0, SSL_EXT_CLIENT_HELLO, 0x303), 0);
  // Refused for a different reason: the mask 0x80 does not include the TLS 1.2 ServerHello,
  // whatever the version.
  EXPECT_EQ(should_add_extension(s_.get(), 0x80, SSL_EXT_TLS1_2_SERVER_HELLO, 0x304), 0);
  // Repeats the first call, which returned 1. Over DTLS the TLS 1.3 extension stays out even with
  // 0x304 as the maximum.
  s_->method = dtlsv1_2_method();
  EXPECT_EQ(should_add_extension(s_.get(), 0xa0, SSL_EXT_CLIENT_HELLO, 0x304), 0);
}

TEST_F(FrameworkTest, CollectionRefusesDuplicatesMisplacementAndUnsolicitedAnswers) {
  // This body holds no usable name. That is enough here, because collection without initialisers
  // looks at types, lengths and placement and leaves the body to the handler.
  const bytes sni = ext(type_server_name, {0x00, 0x01, 0x00});
  // The body is a list length of 3, a name length of 2 and the name h2.
  const bytes alpn = ext(type_alpn, {0x00, 0x03, 0x02, 'h', '2'});
  // An alert of -1 means none was sent. The codes separate the kinds of refusal: 47
  // (illegal_parameter) for a block that can be read but breaks a rule, 50 (decode_error) for one
  // that cannot be split into extensions, 110 (unsupported_extension) for an answer the client
  // never asked for. In the row with a body beyond the block, the header announces 5 bytes and
  // only 1 follows; in the half header, 3 bytes stand where type and length need 4.
  const struct {
    const char* what;
    int server;
    unsigned int context;
    bool alpn_sent;
    bytes block;
    int result, alert, reason;
  } cases[] = {
      {"server_name twice", 1, 0x80, false, cat({sni, sni}), 0, 47, SSL_R_BAD_EXTENSION},
      {"ALPN twice in EncryptedExtensions", 0, 0x400, true, cat({alpn, alpn}), 0, 47,
       SSL_R_BAD_EXTENSION},
      {"pre_shared_key not last", 1, 0x80, false, cat({ext(type_psk, {0}), sni}), 0, 47,
       SSL_R_BAD_EXTENSION},
      {"pre_shared_key last", 1, 0x80, false, cat({sni, ext(type_psk, {0})}), 1, -1, 0},
      {"use_srtp over TLS", 1, 0x80, false, ext(type_use_srtp, {0, 2, 0, 1, 0}), 0, 47,
       SSL_R_BAD_EXTENSION},
      {"ALPN not offered", 0, 0x100, false, alpn, 0, 110, SSL_R_UNSOLICITED_EXTENSION},
      {"ALPN offered", 0, 0x100, true, alpn, 1, -1, 0},
      {"renegotiation_info needs no offer", 0, 0x100, false, ext(type_reneg, {0}), 1, -1, 0},
      {"cryptopro_bug in a TLS 1.2 ServerHello", 0, 0x100, false, ext(type_cryptopro), 1, -1, 0},
      {"unknown type skipped", 1, 0x80, false, ext(0x1234, {1, 2}), 1, -1, 0},
      {"body beyond the block",
       1,
       0x80,
       false,
       {0x00, 0x00, 0x00, 0x05, 0x00},
       0,
       50,
       SSL_R_BAD_EXTENSION},
      {"half a header", 1, 0x80, false, {0x00, 0x00, 0x00}, 0, 50, SSL_R_BAD_EXTENSION},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh(c.server);
    use_version(0x303);
    if (c.alpn_sent) {
      // Stands in for a ClientHello that carried ALPN. Collection on a client consults this flag
      // to decide whether the server's answer was solicited; renegotiation_info and cryptopro_bug
      // pass in the table without it.
      s_->ext.extflags[TLSEXT_IDX_application_layer_protocol_negotiation] =
          SSL_EXT_FLAG_SENT_BUILTIN;
    }
    EXPECT_EQ(collect(c.block, c.context), c.result);
    EXPECT_EQ(fatal_alert(), c.alert);
    if (c.result == 0) {
      EXPECT_EQ(raised(), std::make_pair(int{SSL_F_TLS_COLLECT_EXTENSIONS}, c.reason));
      // On refusal the caller gets no array, so there is nothing to free or to read by mistake.
      EXPECT_EQ(raw_, nullptr);
    } else {
      ASSERT_NE(raw_, nullptr);
      // The length does not depend on how many extensions arrived: a block with one unknown type
      // still gives a slot for each built-in extension, with the absent ones unmarked.
      EXPECT_EQ(raw_len_, TLSEXT_IDX_NUM_BUILTINS);
    }
  }
}

// What the debug callback saw: (client, type, length).
std::vector<std::tuple<int, int, int>> debug_seen;

TEST_F(FrameworkTest, CollectedSlotsKeepTheirBodiesAndArrivalOrder) {
  // The list is global because the callback below is a plain function pointer and its lambda
  // cannot capture. It has to be emptied here in case the test is repeated in one process.
  debug_seen.clear();
  fresh(1);
  use_version(0x303);
  s_->ext.debug_cb = [](SSL*, int client, int type, const unsigned char*, int len, void*) {
    debug_seen.emplace_back(client, type, len);
  };
  // Initialisers run with the collection: encrypt-then-MAC starts off.
  s_->ext.use_etm = 1;
  // Kept in a named variable so the bytes are still there when the slots are inspected and parsed
  // below. The unknown type 0x7777 sits between the two known ones on purpose: server_name must
  // still get order 1, not 2, so skipped types do not use up a number. The server_name body is 10
  // bytes: list length 8, type 0, name length 5 and a.com.
  const bytes block = cat({ext(type_alpn, {0, 3, 2, 'h', '2'}), ext(0x7777, {9}),
                           ext(type_server_name, {0, 8, 0, 0, 5, 'a', '.', 'c', 'o', 'm'})});
  ASSERT_EQ(collect(block, SSL_EXT_CLIENT_HELLO, 1), 1);
  const RAW_EXTENSION& alpn = raw_[TLSEXT_IDX_application_layer_protocol_negotiation];
  const RAW_EXTENSION& sni = raw_[TLSEXT_IDX_server_name];
  EXPECT_TRUE(alpn.present && sni.present);
  EXPECT_EQ(alpn.received_order, 0u);
  EXPECT_EQ(sni.received_order, 1u);
  EXPECT_EQ(PACKET_remaining(&alpn.data), 5u);
  EXPECT_EQ(s_->ext.use_etm, 0);
  // Unknown types have no slot and are not reported.
  const std::vector<std::tuple<int, int, int>> expected = {{0, type_alpn, 5},
                                                           {0, type_server_name, 10}};
  EXPECT_EQ(debug_seen, expected);
  // A slot is parsed once, by its handler.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(tls_parse_extension(s_.get(), TLSEXT_IDX_server_name, SSL_EXT_CLIENT_HELLO, raw_,
                                  nullptr, 0),
              1);
  }
  EXPECT_EQ(sni.parsed, 1);
  ASSERT_NE(s_->ext.hostname, nullptr);
  EXPECT_STREQ(s_->ext.hostname, "a.com");
}

TEST_F(FrameworkTest, ValidationOfAllContextsTakesTheVersionTheServerChose) {
  fresh(0);
  use_version(0x304);
  // Marks ALPN as offered; otherwise collection would already refuse it as unsolicited and the
  // validation would not be reached.
  s_->ext.extflags[TLSEXT_IDX_application_layer_protocol_negotiation] = SSL_EXT_FLAG_SENT_BUILTIN;
  // Collected for both ServerHello forms, then checked against the TLS 1.3 one.
  ASSERT_EQ(collect(ext(type_alpn, {0, 3, 2, 'h', '2'}),
                    SSL_EXT_TLS1_2_SERVER_HELLO | SSL_EXT_TLS1_3_SERVER_HELLO),
            1);
  EXPECT_EQ(tls_validate_all_contexts(s_.get(), SSL_EXT_TLS1_2_SERVER_HELLO, raw_), 1);
  EXPECT_EQ(tls_validate_all_contexts(s_.get(), SSL_EXT_TLS1_3_SERVER_HELLO, raw_), 0);
}

TEST_F(FrameworkTest, AnEmptyBlockIsLeftOutOfHellosOnly) {
  int result = 0;
  fresh(1);
  use_version(0x304);
  // With no extension to send, EncryptedExtensions still carries the two-byte length of zero.
  EXPECT_EQ(construct(SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS, &result), (bytes{0, 0}));
  EXPECT_EQ(result, 1);
  fresh(1);
  use_version(0x303);
  // Here the length field goes too, so the message ends without an extension block. Only the
  // result shows that this was not a failure.
  EXPECT_EQ(construct(SSL_EXT_TLS1_2_SERVER_HELLO, &result), bytes{});
  EXPECT_EQ(result, 1);
}

TEST_F(FrameworkTest, AClientHelloOffersCaNamesOnlyWithTls13AndMarksThemSent) {
  X509_NAME* name = X509_NAME_new();
  ASSERT_TRUE(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                         reinterpret_cast<const unsigned char*>("ca"), -1, -1, 0));
  STACK_OF(X509_NAME)* names = sk_X509_NAME_new_null();
  sk_X509_NAME_push(names, name);
  // The list, with the name in it, is handed to the connection. The test keeps using name for the
  // encoding below and frees only der.
  s_->ca_names = names;
  unsigned char* der = nullptr;
  // A null der makes i2d_X509_NAME allocate the buffer, which the test releases at the end.
  const int derlen = i2d_X509_NAME(name, &der);
  ASSERT_GT(derlen, 0);

  int result = 0;
  const bytes offered = construct(SSL_EXT_CLIENT_HELLO, &result);
  ASSERT_EQ(result, 1);
  bytes names_field;
  // The outer length covers the inner length field as well as the name. CN=ca encodes to 15 bytes,
  // so the two fields hold 17 and 15 and the extension body is 19 bytes long.
  ext_test::put16(names_field, static_cast<unsigned>(derlen) + 2);
  ext_test::put16(names_field, static_cast<unsigned>(derlen));
  names_field.insert(names_field.end(), der, der + derlen);
  // The client's own extensions come with it.
  const auto extension_of_type = [](const bytes& block, unsigned type) {
    // Starts at 2 to step over the length of the whole block, then advances by the 4-byte header
    // plus the body. The condition ensures a full header is left to read, and it also ends the
    // search at once for an empty block.
    for (std::size_t at = 2; at + 4 <= block.size();) {
      const std::size_t len = block[at + 2] * 256u + block[at + 3];
      if (block[at] * 256u + block[at + 1] == type) {
        return bytes(block.begin() + at, block.begin() + at + 4 + len);
      }
      at += 4 + len;
    }
    return bytes{};
  };
  EXPECT_EQ(extension_of_type(offered, type_ca), ext(type_ca, names_field));
  // The mark is what later lets the answer to this extension count as solicited when a message is
  // collected.
  EXPECT_EQ(s_->ext.extflags[TLSEXT_IDX_certificate_authorities], SSL_EXT_FLAG_SENT_BUILTIN);

  // Cleared by hand, so that the zero checked after the second construction shows that an
  // extension left out is not marked as sent.
  s_->ext.extflags[TLSEXT_IDX_certificate_authorities] = 0;
  s_->max_proto_version = 0x303;
  EXPECT_EQ(extension_of_type(construct(SSL_EXT_CLIENT_HELLO, &result), type_ca), bytes{});
  EXPECT_EQ(s_->ext.extflags[TLSEXT_IDX_certificate_authorities], 0);
  CRYPTO_free(der, "tests", 0);
}

TEST_F(FrameworkTest, TheSecureRenegotiationFinaliserRefusesLegacyPeers) {
  // sent says whether the peer's message carried renegotiation_info. For a client its absence
  // matters already in the first handshake, and either option excuses it. For a server it matters
  // only when renegotiating, and there SSL_OP_LEGACY_SERVER_CONNECT does not help; the unsafe
  // option is needed.
  const struct {
    const char* what;
    int server, renegotiating;
    std::uint32_t options;
    int sent, result;
  } cases[] = {
      {"client, server without it", 0, 0, 0, 0, 0},
      {"client, legacy server connect", 0, 0, SSL_OP_LEGACY_SERVER_CONNECT, 0, 1},
      {"client, unsafe renegotiation allowed", 0, 0, SSL_OP_ALLOW_UNSAFE_LEGACY_RENEGOTIATION, 0,
       1},
      {"client, server sent it", 0, 0, 0, 1, 1},
      {"server, first handshake", 1, 0, 0, 0, 1},
      {"server, renegotiation without it", 1, 1, 0, 0, 0},
      {"server, renegotiation, legacy server connect", 1, 1, SSL_OP_LEGACY_SERVER_CONNECT, 0, 0},
      {"server, renegotiation, unsafe allowed", 1, 1, SSL_OP_ALLOW_UNSAFE_LEGACY_RENEGOTIATION, 0,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SSL* s = fresh(c.server);
    s->options = c.options;
    s->renegotiate = c.renegotiating;
    EXPECT_EQ(final_renegotiate(s, SSL_EXT_CLIENT_HELLO, c.sent), c.result);
    if (c.result == 0) {
      EXPECT_EQ(fatal_alert(), 40);
      EXPECT_EQ(raised(), std::make_pair(int{SSL_F_FINAL_RENEGOTIATE},
                                         int{SSL_R_UNSAFE_LEGACY_RENEGOTIATION_DISABLED}));
    }
  }
}

TEST_F(FrameworkTest, FinalisersRunForExtensionsTheMessageLacked) {
  fresh(0);
  use_version(0x303);
  s_->session = SSL_SESSION_new();
  // With this option set, the client would put up with the missing renegotiation_info and the
  // failure expected below would not occur.
  s_->options &= ~SSL_OP_LEGACY_SERVER_CONNECT;
  // An empty block still yields the slot array, with nothing marked present. The finalisers need
  // it to learn that an extension was absent.
  ASSERT_EQ(collect({}, SSL_EXT_TLS1_2_SERVER_HELLO, 1), 1);
  // The last argument turns the finalisers on. The second half of the test repeats the call with
  // 0, and the same empty block is accepted.
  EXPECT_EQ(tls_parse_all_extensions(s_.get(), SSL_EXT_TLS1_2_SERVER_HELLO, raw_, nullptr, 0, 1),
            0);
  EXPECT_EQ(fatal_alert(), 40);
  EXPECT_EQ(raised(), std::make_pair(int{SSL_F_FINAL_RENEGOTIATE},
                                     int{SSL_R_UNSAFE_LEGACY_RENEGOTIATION_DISABLED}));
  // Without finalisers nothing is missing.
  fresh(0);
  use_version(0x303);
  ASSERT_EQ(collect({}, SSL_EXT_TLS1_2_SERVER_HELLO, 1), 1);
  EXPECT_EQ(tls_parse_all_extensions(s_.get(), SSL_EXT_TLS1_2_SERVER_HELLO, raw_, nullptr, 0, 0),
            1);
}

TEST_F(FrameworkTest, FinalisersRefuseMissingAndInconsistentExtensions) {
  // This and the two format arrays are static so that the prepare lambdas can use them without a
  // capture, which would stop them converting to the function pointer type in the table.
  static const SSL_CIPHER ecdhe = [] {
    SSL_CIPHER c{};
    c.kx_mask = SSL_kECDHE;
    return c;
  }();
  static unsigned char own_formats[] = {0};
  static unsigned char peer_formats[] = {1, 2};
  CLIENTHELLO_MSG hello{};
  // All slots start out absent, so the pre_shared_key case finds no psk_key_exchange_modes.
  RAW_EXTENSION hello_exts[TLSEXT_IDX_NUM_BUILTINS] = {};
  hello.pre_proc_exts = hello_exts;
  hello.pre_proc_exts_len = TLSEXT_IDX_NUM_BUILTINS;

  using setup = void (*)(SSL*, CLIENTHELLO_MSG*);
  // prepare puts the connection into the faulty state, final is the one finaliser under test, and
  // sent tells it whether its extension was in the message. Every row must be refused, so only the
  // alert, function and reason are listed.
  const struct {
    const char* what;
    int server;
    setup prepare;
    int (*final)(SSL*, unsigned int, int);
    unsigned int context;
    int sent, alert, func, reason;
  } cases[] = {
      {"extended master secret dropped", 1, [](SSL* s, CLIENTHELLO_MSG*) { s->s3->flags = 0x1000; },
       final_ems, 0x80, 0, 40, SSL_F_FINAL_EMS, SSL_R_INCONSISTENT_EXTMS},
      {"resumed client, extended master secret changed", 0,
       [](SSL* s, CLIENTHELLO_MSG*) {
         // The session was made with the extended master secret while the present handshake lacks
         // it, a mismatch the client must not accept on resumption.
         s->hit = 1;
         s->session->flags = SSL_SESS_FLAG_EXTMS;
       },
       final_ems, 0x100, 0, 40, SSL_F_FINAL_EMS, SSL_R_INCONSISTENT_EXTMS},
      {"TLS 1.3 without signature_algorithms", 1,
       [](SSL* s, CLIENTHELLO_MSG*) { s->method = tlsv1_3_method(); }, final_sig_algs, 0x80, 0, 109,
       SSL_F_FINAL_SIG_ALGS, SSL_R_MISSING_SIGALGS_EXTENSION},
      {"pre_shared_key without psk_key_exchange_modes", 1,
       [](SSL* s, CLIENTHELLO_MSG* h) {
         s->method = tlsv1_3_method();
         s->clienthello = h;
       },
       final_psk, 0x80, 1, 109, SSL_F_FINAL_PSK, SSL_R_MISSING_PSK_KEX_MODES_EXTENSION},
      {"point formats without uncompressed", 0,
       [](SSL* s, CLIENTHELLO_MSG*) {
         // Point formats matter only for an elliptic-curve suite, hence the ECDHE cipher. The peer
         // lists 1 and 2 but not 0, the uncompressed format that has to be among them.
         s->s3->tmp.new_cipher = &ecdhe;
         s->ext.ecpointformats = own_formats;
         s->ext.ecpointformats_len = 1;
         s->ext.peer_ecpointformats = peer_formats;
         s->ext.peer_ecpointformats_len = 2;
       },
       final_ec_pt_formats, 0x100, 1, 47, SSL_F_FINAL_EC_PT_FORMATS,
       SSL_R_TLS_INVALID_ECPOINTFORMAT_LIST},
      {"resumed fragment limit not asked for again", 1,
       [](SSL* s, CLIENTHELLO_MSG*) {
         s->method = tlsv1_3_method();
         s->hit = 1;
         s->session->ext.max_fragment_len_mode = TLSEXT_max_fragment_length_1024;
       },
       final_maxfragmentlen, 0x80, 0, 109, SSL_F_FINAL_MAXFRAGMENTLEN, SSL_R_BAD_EXTENSION},
      {"early data in EncryptedExtensions not offered", 0,
       [](SSL* s, CLIENTHELLO_MSG*) { s->ext.early_data_ok = 0; }, final_early_data, 0x400, 1, 47,
       SSL_F_FINAL_EARLY_DATA, SSL_R_BAD_EARLY_DATA},
      {"TLS 1.3 client without a key share", 0,
       [](SSL* s, CLIENTHELLO_MSG*) { s->method = tlsv1_3_method(); }, final_key_share, 0x200, 0,
       109, SSL_F_FINAL_KEY_SHARE, SSL_R_NO_SUITABLE_KEY_SHARE},
      {"TLS 1.3 server, no common group", 1,
       [](SSL* s, CLIENTHELLO_MSG*) {
         s->method = tlsv1_3_method();
         // Static because the finaliser reads the array after this lambda has returned. The client
         // did send a key_share here, so the alert is 40 (handshake_failure); the next row has
         // none at all and gets 109 (missing_extension).
         static std::uint16_t none_of_ours[] = {0x1234};
         s->ext.peer_supportedgroups = none_of_ours;
         s->ext.peer_supportedgroups_len = 1;
       },
       final_key_share, 0x80, 1, 40, SSL_F_FINAL_KEY_SHARE, SSL_R_NO_SUITABLE_KEY_SHARE},
      {"TLS 1.3 server, no key_share at all", 1,
       [](SSL* s, CLIENTHELLO_MSG*) { s->method = tlsv1_3_method(); }, final_key_share, 0x80, 0,
       109, SSL_F_FINAL_KEY_SHARE, SSL_R_NO_SUITABLE_KEY_SHARE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SSL* s = fresh(c.server);
    // Several prepare functions write through s->session, so it must exist before they run.
    s->session = SSL_SESSION_new();
    c.prepare(s, &hello);
    EXPECT_EQ(c.final(s, c.context, c.sent), 0);
    EXPECT_EQ(fatal_alert(), c.alert);
    EXPECT_EQ(raised(), std::make_pair(c.func, c.reason));
    // The connection does not own these.
    s->clienthello = nullptr;
    s->ext.ecpointformats = nullptr;
    s->ext.peer_ecpointformats = nullptr;
    s->ext.peer_supportedgroups = nullptr;
  }
}

TEST_F(FrameworkTest, AServerWithoutAUsableKeyShareAsksForOneOfItsGroups) {
  SSL* s = fresh(1);
  s->method = tlsv1_3_method();
  const std::uint16_t* own = nullptr;
  std::size_t own_len = 0;
  tls1_get_supported_groups(s, &own, &own_len);
  // The test reads own[1] below.
  ASSERT_GE(own_len, 2u);
  // The client supports our second group only.
  std::uint16_t client_groups[] = {0x1234, own[1]};
  s->ext.peer_supportedgroups = client_groups;
  s->ext.peer_supportedgroups_len = 2;
  // 0x1234 matches nothing, so the choice falls on own[1]. Returning 1 means the handshake goes
  // on, with a HelloRetryRequest that names this group.
  EXPECT_EQ(final_key_share(s, SSL_EXT_CLIENT_HELLO, 1), 1);
  EXPECT_EQ(s->hello_retry_request, 1);
  EXPECT_EQ(s->s3->group_id, own[1]);
  // The second ClientHello still has none: nothing more to ask.
  EXPECT_EQ(final_key_share(s, SSL_EXT_CLIENT_HELLO, 1), 0);
  EXPECT_EQ(fatal_alert(), 40);
  // Points to an array on this function's stack, so it is cleared before TearDown releases the
  // connection.
  s->ext.peer_supportedgroups = nullptr;
}

TEST_F(FrameworkTest, TheServerNameCallbackDecidesTheAnswer) {
  // level is the alert level, 0 for none, 1 for a warning and 2 for fatal. servername_done starts
  // at 1 and is cleared when the name is not acknowledged, as with the results 1 and 3.
  const struct {
    int callback_result;
    int result, level, alert, servername_done;
  } cases[] = {
      {0, 1, 0, 0, 1},    // accepted
      {1, 1, 1, 112, 0},  // a warning with the callback's alert
      {2, 0, 2, 80, 1},   // fatal, with the callback's alert
      {3, 1, 0, 0, 0},    // no acknowledgement
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.callback_result);
    SSL* s = fresh(1);
    use_version(0x303);
    s->session = SSL_SESSION_new();
    // Allocated with the library's own allocator because the connection takes this string over,
    // unlike the borrowed arrays in the tests above.
    s->ext.hostname = CRYPTO_strdup("example.test", "tests", 0);
    s->servername_done = 1;
    // A warning alert goes out at once.
    SSL_set_bio(s, BIO_new(BIO_s_mem()), BIO_new(BIO_s_mem()));
    static int answer;
    // Assigned separately: an initialiser on the static would run only for the first case. The
    // static itself is needed because the callback cannot capture.
    answer = c.callback_result;
    s->ctx->servername_cb = [](SSL*, int* al, void*) {
      *al = answer == 2 ? 80 : 112;
      return answer;
    };
    EXPECT_EQ(final_server_name(s, SSL_EXT_CLIENT_HELLO, 1), c.result);
    // Read directly, since fatal_alert reports only alerts of level 2 and would hide the warning.
    EXPECT_EQ(s->s3->send_alert[0], c.level);
    if (c.level != 0) EXPECT_EQ(s->s3->send_alert[1], c.alert);
    EXPECT_EQ(s->servername_done, c.servername_done);
    if (c.callback_result == 0) {
      ASSERT_NE(s->session->ext.hostname, nullptr);
      EXPECT_STREQ(s->session->ext.hostname, "example.test");
    }
    // The callback sits on the context, which outlives this connection and is shared with the
    // following ones.
    s->ctx->servername_cb = nullptr;
  }
}

TEST_F(FrameworkTest, EarlyDataIsRejectedUnlessEveryConditionHolds) {
  SSL* s = fresh(1);
  s->method = tlsv1_3_method();
  s->max_early_data = 16384;
  s->hit = 1;
  s->early_data_state = SSL_EARLY_DATA_ACCEPTING;
  s->ext.early_data_ok = 1;
  // The one condition that fails: the other fields set above would allow early data, but a
  // HelloRetryRequest has been asked for. Rejection is not an error, so the finaliser still
  // returns 1.
  s->hello_retry_request = 1;
  EXPECT_EQ(final_early_data(s, SSL_EXT_CLIENT_HELLO, 1), 1);
  EXPECT_EQ(s->ext.early_data, SSL_EARLY_DATA_REJECTED);
  // Cleared so that the second call, for a ClientHello without the extension, can be seen to leave
  // the field alone.
  s->ext.early_data = 0;
  EXPECT_EQ(final_early_data(s, SSL_EXT_CLIENT_HELLO, 0), 1);
  EXPECT_EQ(s->ext.early_data, 0);
}

}  // namespace
