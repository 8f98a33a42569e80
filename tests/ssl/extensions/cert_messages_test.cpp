/*
 * Checks the building and parsing of certificate lists, CA names, KeyUpdate and CertificateVerify
 * messages, together with a few small helpers for alerts, groups and compression. Built messages
 * pass through written(), which turns a packet writer's output into bytes to compare with
 * encodings assembled by hand. Parsed messages are fed in as a PACKET and judged by the return
 * value, the fatal alert and the raised error. The tests work on the fixture's connection s_;
 * after fresh() starts a new one, the version, session and handshake state a test depends on have
 * to be set again.
 */
#include <cstring>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/statem/statem_lib_cert.h"
#include "ssl/statem/statem_record.h"
#include "ssl/t1_sigalgs_local.h"
#include "tests/ssl/certtool_credentials.h"
#include "tests/ssl/extensions/extensions_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/buffer.h"

namespace {

using ext_test::bytes;

class CertMessagesTest : public ext_test::ExtensionsTest {
 protected:
  // What a construct function writes.
  template <typename F>
  bytes written(F&& construct, int* result) {
    // The buffer belongs to this helper, so the bytes are copied into out before it is freed. The
    // construct function's own result goes back through result, which lets a caller tell a failure
    // from an empty message.
    BUF_MEM* buf = BUF_MEM_new();
    WPACKET pkt;
    EXPECT_TRUE(WPACKET_init(&pkt, buf));
    *result = construct(&pkt);
    std::size_t len = 0;
    bytes out;
    // Finishing comes before asking for the total, since it closes the packet and fills in open
    // length fields. When any of the three steps fails, the writer is cleaned up and the returned
    // bytes stay empty.
    if (*result && WPACKET_finish(&pkt) && WPACKET_get_total_written(&pkt, &len)) {
      out.assign(buf->data, buf->data + len);
    } else {
      WPACKET_cleanup(&pkt);
    }
    BUF_MEM_free(buf);
    return out;
  }
  // The caller owns the returned name; the tests hand it over to a stack that is later freed
  // together with its elements.
  X509_NAME* name(const char* cn) {
    X509_NAME* n = X509_NAME_new();
    X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                               -1, -1, 0);
    return n;
  }
  bytes der(X509_NAME* n) {
    // A null output pointer makes i2d allocate the buffer itself, so the encoding is copied and
    // the allocation released here.
    unsigned char* out = nullptr;
    const int len = i2d_X509_NAME(n, &out);
    bytes b(out, out + len);
    CRYPTO_free(out, "tests", 0);
    return b;
  }
};

// Both a slot without a certificate and no slot at all must still produce a well-formed message:
// the three zero bytes are the length of an empty list.
TEST_F(CertMessagesTest, ASlotWithoutACertificateSendsAnEmptyList) {
  int result = 0;
  CERT_PKEY empty{};
  EXPECT_EQ(
      written([&](WPACKET* p) { return ssl3_output_cert_chain(s_.get(), p, &empty); }, &result),
      (bytes{0, 0, 0}));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(
      written([&](WPACKET* p) { return ssl3_output_cert_chain(s_.get(), p, nullptr); }, &result),
      (bytes{0, 0, 0}));
}

bytes der_of(X509* x) {
  unsigned char* out = nullptr;
  const int len = i2d_X509(x, &out);
  bytes b(out, out + len);
  CRYPTO_free(out, "tests", 0);
  return b;
}

// Appends v as three bytes, high byte first: 0x012345 gives 0x01 here and 0x23, 0x45 from put16.
// Bits above the lowest 24 are dropped.
void put24(bytes& b, std::size_t v) {
  b.push_back(static_cast<unsigned char>(v >> 16));
  ext_test::put16(b, static_cast<unsigned>(v & 0xffff));
}

// The certificate_list of these certificates, each with an empty extension
// block under TLS 1.3.
bytes certificate_list(const std::vector<X509*>& certs, bool tls13) {
  // The entries are collected first because the list starts with their total length, which does
  // not count its own three bytes. A 300-byte certificate makes an entry of 303 bytes, or 305 with
  // the empty extension block of TLS 1.3.
  bytes entries;
  for (X509* x : certs) {
    const bytes d = der_of(x);
    put24(entries, d.size());
    entries.insert(entries.end(), d.begin(), d.end());
    if (tls13) entries.insert(entries.end(), {0, 0});
  }
  bytes list;
  put24(list, entries.size());
  list.insert(list.end(), entries.begin(), entries.end());
  return list;
}

TEST_F(CertMessagesTest, TheListIsTheLeafThenItsChainOrWhatTheStoreBuilt) {
  ssl_test::x509_ptr leaf = ssl_test::certtool_cert("ecdsa", "leaf");
  ssl_test::x509_ptr ca = ssl_test::certtool_cert("ecdsa", "ca");
  ASSERT_NE(leaf, nullptr);
  ASSERT_NE(ca, nullptr);
  STACK_OF(X509)* chain = sk_X509_new_null();
  // The stack borrows the certificate: pushing takes no reference, and ca stays the owner.
  sk_X509_push(chain, ca.get());
  CERT_PKEY cpk{};
  cpk.x509 = leaf.get();
  cpk.chain = chain;
  int result = 0;
  // 0x303 is TLS 1.2 and 0x304 is TLS 1.3; the same chain is sent under both, and the entry format
  // alone differs.
  for (int version : {0x303, 0x304}) {
    SCOPED_TRACE(version);
    fresh(1);
    use_version(version);
    EXPECT_EQ(
        written([&](WPACKET* p) { return ssl3_output_cert_chain(s_.get(), p, &cpk); }, &result),
        certificate_list({leaf.get(), ca.get()}, version == 0x304));
  }
  // Without a chain of its own the store builds one; an empty store gives
  // the leaf alone, as does turning the building off.
  cpk.chain = nullptr;
  for (std::uint32_t mode : {0u, static_cast<std::uint32_t>(SSL_MODE_NO_AUTO_CHAIN)}) {
    fresh(1);
    use_version(0x303);
    s_->mode = mode;
    EXPECT_EQ(
        written([&](WPACKET* p) { return ssl3_output_cert_chain(s_.get(), p, &cpk); }, &result),
        certificate_list({leaf.get()}, false));
  }
  // Frees the stack but not its elements, which the smart pointers release; freeing them here as
  // well would release ca twice.
  sk_X509_free(chain);
}

TEST_F(CertMessagesTest, KeyUpdateCarriesTheRequestOnceAndRefusesBadBodies) {
  int result = 0;
  s_->key_update = SSL_KEY_UPDATE_REQUESTED;
  EXPECT_EQ(written([&](WPACKET* p) { return tls_construct_key_update(s_.get(), p); }, &result),
            bytes{1});
  // Building the message clears the pending request, so one request yields one KeyUpdate.
  EXPECT_EQ(s_->key_update, SSL_KEY_UPDATE_NONE);

  // A body of the right size with an undefined value gives alert 47, while a body that is not
  // exactly one byte long gives alert 50.
  const struct {
    bytes body;
    int alert, reason;
  } cases[] = {
      {{2}, 47, SSL_R_BAD_KEY_UPDATE},
      {{0, 0}, 50, SSL_R_BAD_KEY_UPDATE},
      {{}, 50, SSL_R_BAD_KEY_UPDATE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.size());
    fresh(0);
    use_version(0x304);
    PACKET pkt;
    PACKET_buf_init(&pkt, c.body.data(), c.body.size());
    EXPECT_EQ(tls_process_key_update(s_.get(), &pkt), MSG_PROCESS_ERROR);
    EXPECT_EQ(fatal_alert(), c.alert);
    EXPECT_EQ(raised(), std::make_pair(int{SSL_F_TLS_PROCESS_KEY_UPDATE}, c.reason));
  }
}

TEST_F(CertMessagesTest, ARequestedKeyUpdateIsAnsweredWithoutAnotherRequest) {
  use_version(0x304);
  const unsigned char requested = 1;
  PACKET pkt;
  PACKET_buf_init(&pkt, &requested, 1);
  // No keys are installed here: the switch itself fails after the answer
  // was set up.
  tls_process_key_update(s_.get(), &pkt);
  // The answer must not ask for an update in turn, or two peers would keep answering each other
  // without end.
  EXPECT_EQ(s_->key_update, SSL_KEY_UPDATE_NOT_REQUESTED);
}

TEST_F(CertMessagesTest, CaNamesRoundTripAndBadEntriesLeaveTheOldList) {
  X509_NAME* a = name("first");
  X509_NAME* b = name("second");
  STACK_OF(X509_NAME)* names = sk_X509_NAME_new_null();
  // The stack takes over both names. They stay usable through a and b until the pop_free at the
  // end of the test.
  sk_X509_NAME_push(names, a);
  sk_X509_NAME_push(names, b);
  int result = 0;
  const bytes list =
      written([&](WPACKET* p) { return construct_ca_names(s_.get(), names, p); }, &result);
  ASSERT_EQ(result, 1);
  const bytes da = der(a), db = der(b);
  bytes expected;
  // The 4 covers the two-byte length in front of each of the two names; the list's own length
  // field is not counted.
  ext_test::put16(expected, static_cast<unsigned>(da.size() + db.size() + 4));
  ext_test::put16(expected, static_cast<unsigned>(da.size()));
  expected.insert(expected.end(), da.begin(), da.end());
  ext_test::put16(expected, static_cast<unsigned>(db.size()));
  expected.insert(expected.end(), db.begin(), db.end());
  EXPECT_EQ(list, expected);

  PACKET pkt;
  PACKET_buf_init(&pkt, list.data(), list.size());
  ASSERT_EQ(parse_ca_names(s_.get(), &pkt), 1);
  ASSERT_EQ(sk_X509_NAME_num(s_->s3->tmp.peer_ca_names), 2);
  // The second element is compared to show that parsing keeps the order in which the names were
  // sent.
  EXPECT_EQ(X509_NAME_cmp(sk_X509_NAME_value(s_->s3->tmp.peer_ca_names, 1), b), 0);

  // The entry's DER is one byte shorter than its length field says.
  bytes padded;
  // Both length fields agree with the bytes present: the list holds 2 + da.size() + 1 bytes and
  // the entry da.size() + 1. The framing is therefore accepted, and it is the unused last byte
  // that gets the entry refused.
  ext_test::put16(padded, static_cast<unsigned>(da.size() + 3));
  ext_test::put16(padded, static_cast<unsigned>(da.size() + 1));
  padded.insert(padded.end(), da.begin(), da.end());
  padded.push_back(0);
  // Dropping the last byte leaves the list length one larger than what follows it.
  bytes truncated = expected;
  truncated.pop_back();
  const struct {
    const char* what;
    bytes body;
    int alert, reason;
  } cases[] = {
      {"DER shorter than its field", padded, 50, SSL_R_CA_DN_LENGTH_MISMATCH},
      {"list longer than the body", truncated, 50, SSL_R_LENGTH_MISMATCH},
      {"entry longer than the list", {0, 2, 0, 5}, 50, SSL_R_LENGTH_MISMATCH},
      {"not a name", {0, 4, 0, 2, 0x05, 0x00}, 50, ERR_R_ASN1_LIB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The alert, the state and the error queue are reset by hand instead of calling fresh(),
    // because the list from the successful parse has to survive for the count at the end of the
    // loop.
    s_->s3->send_alert[0] = 0;
    s_->statem.state = 0;
    ERR_clear_error();
    PACKET_buf_init(&pkt, c.body.data(), c.body.size());
    EXPECT_EQ(parse_ca_names(s_.get(), &pkt), 0);
    EXPECT_EQ(fatal_alert(), c.alert);
    EXPECT_EQ(raised(), std::make_pair(int{SSL_F_PARSE_CA_NAMES}, c.reason));
    // Still the two names parsed earlier: a refused list must not replace or shorten them.
    EXPECT_EQ(sk_X509_NAME_num(s_->s3->tmp.peer_ca_names), 2);
  }

  // An empty list replaces the earlier one.
  const bytes empty = {0, 0};
  PACKET_buf_init(&pkt, empty.data(), empty.size());
  EXPECT_EQ(parse_ca_names(s_.get(), &pkt), 1);
  EXPECT_EQ(sk_X509_NAME_num(s_->s3->tmp.peer_ca_names), 0);
  // Frees a and b along with the stack; the parsed list belongs to the connection and is not
  // touched.
  sk_X509_NAME_pop_free(names, X509_NAME_free);
}

TEST_F(CertMessagesTest, ACertificateRequestNamesTheServersClientCas) {
  fresh(1);
  STACK_OF(X509_NAME)* cas = sk_X509_NAME_new_null();
  // The connection owns its list, so the old one is freed before the pointer is overwritten, and
  // the new one becomes the connection's to free.
  sk_X509_NAME_pop_free(s_->ca_names, X509_NAME_free);
  s_->ca_names = cas;
  EXPECT_EQ(get_ca_names(s_.get()), cas);
  STACK_OF(X509_NAME)* client_cas = sk_X509_NAME_new_null();
  sk_X509_NAME_pop_free(s_->client_ca_names, X509_NAME_free);
  s_->client_ca_names = client_cas;
  EXPECT_EQ(get_ca_names(s_.get()), cas);  // empty: not the one to send
  sk_X509_NAME_push(client_cas, name("client ca"));
  EXPECT_EQ(get_ca_names(s_.get()), client_cas);
  // As a client the same connection returns ca_names again, although the client CA list is not
  // empty now.
  s_->server = 0;
  EXPECT_EQ(get_ca_names(s_.get()), cas);
}

TEST_F(CertMessagesTest, Tls13SignedContentHasTheRolesContextAndTheSavedHash) {
  use_version(0x304);
  const struct {
    int state;
    const char* context;
  } cases[] = {
      {HS_READ_SERVER_CERTIFICATE_VERIFY, "TLS 1.3, server CertificateVerify"},
      {HS_READ_CLIENT_CERTIFICATE_VERIFY, "TLS 1.3, client CertificateVerify"},
  };
  for (const auto& c : cases) {
    // The handshake state picks the context string: reading the server's message uses the server's
    // string even though the client does the checking.
    s_->statem.hand_state = c.state;
    s_->cert_verify_hash_len = 32;
    // A recognizable fill stands in for the saved hash; finding it at the end of the content shows
    // that the reading side uses this field and not a running digest.
    std::memset(s_->cert_verify_hash, 0xAB, 32);
    unsigned char tbs[TLS13_TBS_BUFFER_SIZE];
    void* data = nullptr;
    std::size_t len = 0;
    ASSERT_EQ(get_cert_verify_tbs_data(s_.get(), tbs, &data, &len), 1);
    // 64 bytes of padding, 34 for the context and 32 for the hash make 130. The context has 33
    // characters, and its terminating zero is part of the signed content, which is why the
    // comparison below also covers 34 bytes.
    ASSERT_EQ(len, 64 + 34 + 32u);
    const auto* p = static_cast<const unsigned char*>(data);
    EXPECT_EQ(bytes(p, p + 64), bytes(64, 0x20));
    EXPECT_EQ(std::memcmp(p + 64, c.context, 34), 0);
    EXPECT_EQ(bytes(p + 98, p + len), bytes(32, 0xAB));
  }
}

TEST_F(CertMessagesTest, BeforeTls13TheSignedContentIsTheBufferedTranscript) {
  use_version(0x303);
  unsigned char tbs[TLS13_TBS_BUFFER_SIZE];
  void* data = nullptr;
  std::size_t len = 0;
  // No handshake buffer exists yet, so there is no transcript to return and the call fails with an
  // internal error.
  EXPECT_EQ(get_cert_verify_tbs_data(s_.get(), tbs, &data, &len), 0);
  EXPECT_EQ(fatal_alert(), 80);
  EXPECT_EQ(raised(),
            std::make_pair(int{SSL_F_GET_CERT_VERIFY_TBS_DATA}, int{ERR_R_INTERNAL_ERROR}));
  // The failed call left an alert and an error behind, so the successful case starts on a new
  // connection.
  fresh(0);
  use_version(0x303);
  s_->s3->handshake_buffer = BIO_new(BIO_s_mem());
  BIO_write(s_->s3->handshake_buffer, "hello", 5);
  ASSERT_EQ(get_cert_verify_tbs_data(s_.get(), tbs, &data, &len), 1);
  EXPECT_EQ(bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + len),
            (bytes{'h', 'e', 'l', 'l', 'o'}));
}

TEST_F(CertMessagesTest, AVerifyWithoutAPeerKeyFailsAndDropsTheTranscriptBuffer) {
  use_version(0x303);
  // The new session holds no peer certificate, so there is no public key to verify with.
  s_->session = SSL_SESSION_new();
  s_->s3->handshake_buffer = BIO_new(BIO_s_mem());
  // A scheme, a length of 1 and one signature byte: the framing is consistent, so the missing key
  // is what ends the processing.
  const unsigned char body[] = {0x04, 0x03, 0x00, 0x01, 0x00};
  PACKET pkt;
  PACKET_buf_init(&pkt, body, sizeof body);
  EXPECT_EQ(tls_process_cert_verify(s_.get(), &pkt), MSG_PROCESS_ERROR);
  EXPECT_EQ(fatal_alert(), 80);
  // The transcript buffer has to be released on the failure path as well, not just after a
  // successful verification.
  EXPECT_EQ(s_->s3->handshake_buffer, nullptr);
}

TEST_F(CertMessagesTest, Tls13CertificateVerifyRoundTripsAndRefusesBadSignatures) {
  ssl_test::x509_ptr leaf = ssl_test::certtool_cert("ecdsa", "leaf");
  ssl_test::pkey_ptr key = ssl_test::certtool_key("ecdsa", "leaf-key");
  ASSERT_NE(leaf, nullptr);
  ASSERT_NE(key, nullptr);
  CERT_PKEY cpk{};
  cpk.x509 = leaf.get();
  cpk.privatekey = key.get();

  // The client signs the transcript so far.
  fresh(0);
  use_version(0x304);
  // The running digest takes the place of a real transcript. Its hash is what the client signs and
  // what the server is given further down.
  s_->s3->handshake_dgst = EVP_MD_CTX_new();
  ASSERT_GT(EVP_DigestInit_ex(s_->s3->handshake_dgst, EVP_sha256(), nullptr), 0);
  ASSERT_GT(EVP_DigestUpdate(s_->s3->handshake_dgst, "transcript", 10), 0);
  // 0x0403 is ecdsa_secp256r1_sha256, which suits the ECDSA key; the same two bytes must open the
  // message.
  s_->s3->tmp.sigalg = tls1_lookup_sigalg(0x0403);
  s_->s3->tmp.cert = &cpk;
  s_->statem.hand_state = HS_WRITE_CLIENT_CERTIFICATE_VERIFY;
  int result = 0;
  const bytes body =
      written([&](WPACKET* p) { return tls_construct_cert_verify(s_.get(), p); }, &result);
  ASSERT_EQ(result, 1);
  ASSERT_GT(body.size(), 4u);
  EXPECT_EQ(body[0], 0x04);
  EXPECT_EQ(body[1], 0x03);
  // The length field counts the signature alone, without the two bytes of the scheme and its own
  // two: for a 71-byte signature the body has 75 bytes.
  EXPECT_EQ((std::size_t{body[2]} << 8 | body[3]), body.size() - 4);
  unsigned char hash[64];
  std::size_t hashlen = 0;
  // Taken now, because verify() starts by calling fresh() and the client's digest is no longer
  // available on the new connection.
  ASSERT_EQ(ssl_handshake_hash(s_.get(), hash, sizeof hash, &hashlen), 1);

  // The server checks it against the hash the record reader saved.
  auto verify = [&](const bytes& b) {
    fresh(1);
    use_version(0x304);
    s_->session = SSL_SESSION_new();
    // The session releases its peer certificate when it is freed. The extra reference pays for
    // that, so leaf stays valid through all calls of verify().
    X509_up_ref(leaf.get());
    s_->session->peer = leaf.get();
    s_->statem.hand_state = HS_READ_CLIENT_CERTIFICATE_VERIFY;
    std::memcpy(s_->cert_verify_hash, hash, hashlen);
    s_->cert_verify_hash_len = hashlen;
    PACKET pkt;
    PACKET_buf_init(&pkt, b.data(), b.size());
    return tls_process_cert_verify(s_.get(), &pkt);
  };
  EXPECT_EQ(verify(body), MSG_PROCESS_CONTINUE_READING);
  EXPECT_EQ(fatal_alert(), -1);

  bytes flipped = body;
  // The last byte lies inside the signature's final integer, so lengths and encoding stay intact
  // and the check fails on the signature's value.
  flipped.back() ^= 0x01;
  bytes too_long = {0x04, 0x03, 0x7f, 0xff};
  // The body really has the 0x7fff bytes that its length field announces. The packet reader is
  // satisfied, and the comparison with the key's largest signature size has to refuse it.
  too_long.resize(4 + 0x7fff);
  const struct {
    const char* what;
    bytes body;
    int alert, reason;
  } cases[] = {
      {"changed signature", flipped, 51, SSL_R_BAD_SIGNATURE},
      {"longer than the key's signatures", too_long, 50, SSL_R_WRONG_SIGNATURE_SIZE},
      {"nothing after the length", {0x04, 0x03, 0x00, 0x00}, 50, SSL_R_WRONG_SIGNATURE_SIZE},
      {"length beyond the body", {0x04, 0x03, 0x00, 0x09, 0x01}, 50, SSL_R_LENGTH_MISMATCH},
      {"no length", {0x04, 0x03, 0x00}, 50, SSL_R_LENGTH_MISMATCH},
      {"half a scheme", {0x04}, 50, SSL_R_BAD_PACKET},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each call runs on a fresh connection, so the alert and the error checked next come from this
    // case alone.
    EXPECT_EQ(verify(c.body), MSG_PROCESS_ERROR);
    EXPECT_EQ(fatal_alert(), c.alert);
    EXPECT_EQ(raised(), std::make_pair(int{SSL_F_TLS_PROCESS_CERT_VERIFY}, c.reason));
  }
}

TEST_F(CertMessagesTest, VerificationErrorsMapToTheirAlerts) {
  const struct {
    long error;
    int alert;
  } cases[] = {{50, 40}, {10, 45}, {23, 44}, {7, 51},  {26, 43}, {2, 48},
               {17, 80}, {62, 42}, {0, 46},  {-1, 46}, {99, 46}};
  // The codes 0, -1 and 99 all map to 46, so an error without an alert of its own still yields a
  // value that can be sent.
  for (const auto& c : cases) EXPECT_EQ(ssl_verify_error_to_alert(c.error), c.alert) << c.error;
}

TEST_F(CertMessagesTest, GroupSearchAndKeyExchangeData) {
  const std::uint16_t groups[] = {23, 29, 0x1234};
  EXPECT_EQ(check_in_list(s_.get(), 29, groups, 3, 0), 1);
  EXPECT_EQ(check_in_list(s_.get(), 24, groups, 3, 0), 0);
  // A count of zero and a null list both mean that nothing is found; neither is an error.
  EXPECT_EQ(check_in_list(s_.get(), 29, groups, 0, 0), 0);
  EXPECT_EQ(check_in_list(s_.get(), 29, nullptr, 3, 0), 0);
  // With the check, a group the library does not know is not allowed.
  EXPECT_EQ(check_in_list(s_.get(), 0x1234, groups, 3, 0), 1);
  // The group is in the list, as the call before shows, so the 0 here comes from the extra check
  // requested by the last argument.
  EXPECT_EQ(check_in_list(s_.get(), 0x1234, groups, 3, 1), 0);
  EXPECT_EQ(check_in_list(s_.get(), 29, groups, 3, 1), 1);

  std::memset(s_->s3->client_random, 0xC1, 32);
  std::memset(s_->s3->server_random, 0x5E, 32);
  const unsigned char params[] = {1, 2, 3};
  unsigned char* tbs = nullptr;
  // 32 bytes of client random, 32 of server random and 3 of parameters make 67, in that order.
  // Distinct fill bytes would expose swapped randoms.
  ASSERT_EQ(construct_key_exchange_tbs(s_.get(), &tbs, params, 3), 67u);
  bytes expected(32, 0xC1);
  expected.insert(expected.end(), 32, 0x5E);
  expected.insert(expected.end(), {1, 2, 3});
  EXPECT_EQ(bytes(tbs, tbs + 67), expected);
  // The function allocated the buffer and passed ownership to its caller.
  CRYPTO_free(tbs, "tests", 0);
}

TEST_F(CertMessagesTest, CompressionNeedsItsOptionClear) {
  s_->options |= SSL_OP_NO_COMPRESSION;
  EXPECT_EQ(ssl_allow_compression(s_.get()), 0);
  // Clears this one bit and leaves the other options as they were, so the changed answer depends
  // on it alone.
  s_->options &= ~SSL_OP_NO_COMPRESSION;
  EXPECT_EQ(ssl_allow_compression(s_.get()), 1);
}

}  // namespace
