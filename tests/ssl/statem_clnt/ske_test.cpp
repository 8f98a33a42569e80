// The client's side of ServerKeyExchange for the suites without server
// certificate (PSK, DHE-PSK, ECDHE-PSK, ADH, AECDH, SRP), and the
// ClientKeyExchange that answers it: the client reaches the premaster the
// server computes from the client's share.
#include <cstring>

#include "ssl/t1_groups_local.h"
#include "tests/ssl/statem_clnt/msg_fixture.h"
#include "tolvane/bn.h"
#include "tolvane/dh.h"
#include "tolvane/evp.h"

namespace clnt_test {
namespace {

// Feeds ServerKeyExchange bodies to the client and checks what it stores, which alert it sends,
// and whether its answer leads both sides to one premaster. In the success tests dh_server or
// x25519_server makes a real key pair, process() parses its parameters, and construct() builds the
// ClientKeyExchange. The server object then computes the secret from the public value in that
// message, and the result must equal the client's tmp.pms. The suite has to be chosen first, since
// it decides how the body is read. Malformed bodies are rows of one table, run by SkeFailureTest.
bytes bn_bytes(const BIGNUM* bn) {
  bytes out(static_cast<std::size_t>((BN_num_bits(bn) + 7) / 8));
  BN_bn2bin(bn, out.data());
  return out;
}

// The server's DH share over the 2048-bit MODP group of RFC 3526.
struct dh_server {
  // The struct owns dh and frees it in the destructor, so it is used in place and not copied; two
  // copies would free the same key.
  DH* dh = DH_new();
  dh_server() {
    BIGNUM* g = BN_new();
    BN_set_word(g, 2);
    // On success DH_set0_pqg takes over both the prime and g, so neither is freed here. The
    // missing q is allowed for this group.
    EXPECT_TRUE(DH_set0_pqg(dh, BN_get_rfc3526_prime_2048(nullptr), nullptr, g));
    EXPECT_TRUE(DH_generate_key(dh));
  }
  ~dh_server() { DH_free(dh); }
  bytes params() const {
    // These pointers are borrowed from dh and must not be freed.
    const BIGNUM *p = nullptr, *g = nullptr;
    DH_get0_pqg(dh, &p, nullptr, &g);
    return concat({vec16(bn_bytes(p)), vec16(bn_bytes(g)), vec16(bn_bytes(DH_get0_pub_key(dh)))});
  }
};

// The server's X25519 share.
struct x25519_server {
  // It has to start as null: EVP_PKEY_keygen allocates a key only when the pointer it gets is
  // null.
  EVP_PKEY* key = nullptr;
  x25519_server() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_X25519, nullptr);
    EXPECT_TRUE(ctx != nullptr && EVP_PKEY_keygen_init(ctx) > 0 && EVP_PKEY_keygen(ctx, &key) > 0);
    EVP_PKEY_CTX_free(ctx);
  }
  ~x25519_server() { EVP_PKEY_free(key); }
  bytes params() const {
    unsigned char* pt = nullptr;
    // The encoded point is a new buffer owned by the caller, so it is copied into a vector and
    // then freed.
    const std::size_t len = EVP_PKEY_get1_tls_encodedpoint(key, &pt);
    bytes point(pt, pt + len);
    CRYPTO_free(pt, __FILE__, __LINE__);
    // The bytes are curve type 3 (named curve), group 0x001D (X25519), then the point behind a
    // one-byte length.
    return concat({{3, 0x00, 0x1D}, vec8(point)});
  }
  // What the server derives from the client's point.
  bytes derive(const bytes& client_point) const {
    // This key carries only the group's parameters; the client's point has to be put into it
    // before it can serve as the peer.
    EVP_PKEY* peer = ssl_group_param_key(0x1D);
    EXPECT_TRUE(EVP_PKEY_set1_tls_encodedpoint(peer, client_point.data(), client_point.size()));
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    // An X25519 shared secret is 32 bytes long.
    bytes secret(32);
    std::size_t len = secret.size();
    EXPECT_TRUE(EVP_PKEY_derive_init(ctx) > 0 && EVP_PKEY_derive_set_peer(ctx, peer) > 0 &&
                EVP_PKEY_derive(ctx, secret.data(), &len) > 0);
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(peer);
    return secret;
  }
};

unsigned int psk_alice(SSL*, const char*, char* identity, unsigned int, unsigned char* psk,
                       unsigned int) {
  std::strcpy(identity, "alice");
  std::memset(psk, 0x11, 16);
  // The return value is the length of the key written to psk; DhePskSendsTheIdentityThenTheDhValue
  // expects exactly these 16 bytes in tmp.psk.
  return 16;
}

class SkeTest : public ClientMsgTest {};

TEST_F(SkeTest, PskHintIsStoredAndAnEmptyOneClearsIt) {
  use_suite(0x00, 0x8C);  // PSK-AES128-CBC-SHA
  // 128 bytes is the longest hint accepted; PskHintTooLong in the failure table sends 129.
  const std::string longest(128, 'h');
  ASSERT_EQ(process(tls_process_key_exchange, vec16(text(longest))), MSG_PROCESS_CONTINUE_READING);
  ASSERT_NE(ssl()->session->psk_identity_hint, nullptr);
  EXPECT_EQ(std::string(ssl()->session->psk_identity_hint), longest);
  // The second message goes to the same session, so this shows that an empty hint replaces the
  // stored one with null, not with an empty string.
  ASSERT_EQ(process(tls_process_key_exchange, vec16({})), MSG_PROCESS_CONTINUE_READING);
  EXPECT_EQ(ssl()->session->psk_identity_hint, nullptr);
}

// A row of the failure table; prime_bits 2048 or 768 puts that MODP prime
// (with its length) in front of the body, made once the opener is entered.
struct suite_case {
  unsigned char hi, lo;
  fatal_case c;
  int prime_bits = 0;
};

// A case is shown by its name: printed as bytes, its padding would be read.
void PrintTo(const suite_case& c, std::ostream* os) { *os << c.c.name; }

bytes modp2048() {
  // The prime is newly allocated and stays with the caller, so it is freed here, unlike in
  // dh_server, where the DH object takes it over.
  BIGNUM* p = BN_get_rfc3526_prime_2048(nullptr);
  bytes out = bn_bytes(p);
  BN_free(p);
  return out;
}
bytes modp768() {
  BIGNUM* p = BN_get_rfc2409_prime_768(nullptr);
  bytes out = bn_bytes(p);
  BN_free(p);
  return out;
}

class SkeFailureTest : public ClientMsgTest, public ::testing::WithParamInterface<suite_case> {};

TEST_P(SkeFailureTest, EndsWithAlertAndReason) {
  const suite_case& p = GetParam();
  use_suite(p.hi, p.lo);
  // Any size other than 0 and 2048 gets the 768-bit prime, so a row with a third size needs its
  // own branch here.
  const bytes body = p.prime_bits == 0      ? p.c.body
                     : p.prime_bits == 2048 ? concat({vec16(modp2048()), p.c.body})
                                            : concat({vec16(modp768()), p.c.body});
  EXPECT_EQ(process(tls_process_key_exchange, body), MSG_PROCESS_ERROR);
  EXPECT_TRUE(in_error());
  EXPECT_EQ(alert_sent(), p.c.alert);
  EXPECT_EQ(first_reason(), p.c.reason);
  // Nothing half-made stays behind.
  EXPECT_EQ(ssl()->s3->peer_tmp, nullptr);
}

// Each row should break one rule only, so that the first reason is the one meant. DhTruncated has
// a prime and a generator but no public value. DhGroupTooSmall uses acceptable values with a
// 768-bit prime. AnonymousDhExtraByte is complete and then has one byte over, which is refused
// because no signature follows. EcPointPastTheEnd claims 33 point bytes and brings one.
// EcdhePskWithoutHint starts with the curve parameters, so their first two bytes, 3 and 0, are
// read as a hint length of 768 with one byte left.
const suite_case ske_failures[] = {
    {0x00,
     0x8C,
     {"PskHintTooLong", vec16(bytes(129, 'h')), SSL_AD_HANDSHAKE_FAILURE,
      SSL_R_DATA_LENGTH_TOO_LONG}},
    {0x00,
     0x8C,
     {"PskHintPastTheEnd", concat({u16(5), text("abc")}), SSL_AD_DECODE_ERROR,
      SSL_R_LENGTH_MISMATCH}},
    {0x00,
     0x8C,
     {"PskExtraByte", concat({vec16(text("hint")), {0}}), SSL_AD_DECODE_ERROR,
      SSL_R_EXTRA_DATA_IN_MESSAGE}},
    {0x00, 0x34, {"DhTruncated", vec16({2}), SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}, 2048},
    {0x00,
     0x34,
     {"DhZeroPublicValue", concat({vec16({2}), vec16({0})}), SSL_AD_ILLEGAL_PARAMETER,
      SSL_R_BAD_DH_VALUE},
     2048},
    {0x00,
     0x34,
     {"DhGeneratorOne", concat({vec16({1}), vec16({5})}), SSL_AD_ILLEGAL_PARAMETER,
      SSL_R_BAD_DH_VALUE},
     2048},
    {0x00,
     0x34,
     {"DhGroupTooSmall", concat({vec16({2}), vec16({5})}), SSL_AD_HANDSHAKE_FAILURE,
      SSL_R_DH_KEY_TOO_SMALL},
     768},
    {0x00,
     0x34,
     {"AnonymousDhExtraByte", concat({vec16({2}), vec16({5}), {0}}), SSL_AD_DECODE_ERROR,
      SSL_R_EXTRA_DATA_IN_MESSAGE},
     2048},
    {0xC0, 0x18, {"EcMissingGroup", {3, 0x00}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_TOO_SHORT}},
    {0xC0,
     0x18,
     {"EcExplicitCurve", concat({{1, 0x00, 0x1D}, vec8(bytes(32, 9))}), SSL_AD_ILLEGAL_PARAMETER,
      SSL_R_WRONG_CURVE}},
    {0xC0,
     0x18,
     {"EcGroupNotOffered", concat({{3, 0x00, 0x16}, vec8(bytes(65, 4))}), SSL_AD_ILLEGAL_PARAMETER,
      SSL_R_WRONG_CURVE}},
    {0xC0,
     0x18,
     {"EcPointPastTheEnd", {3, 0x00, 0x1D, 33, 9}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
    {0xC0,
     0x18,
     {"EcShortPoint", concat({{3, 0x00, 0x1D}, vec8(bytes(3, 9))}), SSL_AD_ILLEGAL_PARAMETER,
      SSL_R_BAD_ECPOINT}},
    {0xC0,
     0x35,
     {"EcdhePskWithoutHint", {3, 0x00, 0x1D}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH}},
    {0xC0,
     0x1D,
     {"SrpMissingB", concat({vec16({2}), vec8({1, 2})}), SSL_AD_DECODE_ERROR,
      SSL_R_LENGTH_MISMATCH},
     2048},
    {0x00, 0x2F, {"PlainRsaSendsNone", {}, SSL_AD_UNEXPECTED_MESSAGE, SSL_R_UNEXPECTED_MESSAGE}},
    // An RSA-signed suite without a server certificate: no key to check the
    // signature with.
    {0xC0,
     0x13,
     {"SignedSuiteWithoutCertificate", concat({{3, 0x00, 0x1D}, vec8(bytes(32, 9))}),
      SSL_AD_HANDSHAKE_FAILURE, SSL_R_MISSING_SIGNING_CERT}},
};

INSTANTIATE_TEST_SUITE_P(Table, SkeFailureTest, ::testing::ValuesIn(ske_failures),
                         [](const auto& info) { return std::string(info.param.c.name); });

TEST_F(SkeTest, AnonymousEcdheReachesTheServersPremaster) {
  use_suite(0xC0, 0x18);  // AECDH-AES128-SHA
  x25519_server server;
  ASSERT_EQ(process(tls_process_key_exchange, server.params()), MSG_PROCESS_CONTINUE_READING);
  ASSERT_NE(ssl()->s3->peer_tmp, nullptr);
  int ok = 0;
  const bytes cke = construct(tls_construct_client_key_exchange, &ok);
  ASSERT_EQ(ok, 1);
  // One length byte and the 32-byte point make 33; the point handed to derive() therefore starts
  // at offset 1.
  ASSERT_EQ(cke.size(), 33u);
  EXPECT_EQ(cke[0], 32);
  const bytes pms(ssl()->s3->tmp.pms, ssl()->s3->tmp.pms + ssl()->s3->tmp.pmslen);
  EXPECT_EQ(pms, server.derive(bytes(cke.begin() + 1, cke.end())));
}

TEST_F(SkeTest, DhePskSendsTheIdentityThenTheDhValue) {
  use_suite(0x00, 0x90);  // DHE-PSK-AES128-CBC-SHA
  // The callback has to be in place before the ClientKeyExchange is built, because that message
  // starts with the identity it supplies.
  SSL_set_psk_client_callback(ssl(), psk_alice);
  dh_server server;
  ASSERT_EQ(process(tls_process_key_exchange, concat({vec16(text("hint")), server.params()})),
            MSG_PROCESS_CONTINUE_READING);
  EXPECT_STREQ(ssl()->session->psk_identity_hint, "hint");
  int ok = 0;
  const bytes cke = construct(tls_construct_client_key_exchange, &ok);
  ASSERT_EQ(ok, 1);
  const bytes identity = vec16(text("alice"));
  // The offsets below are fixed: the identity takes 2 + 5 = 7 bytes, the length of the DH value
  // bytes 7 and 8, and the value starts at 9. This check stops the test before an iterator can
  // pass the end.
  ASSERT_GT(cke.size(), identity.size() + 2);
  EXPECT_EQ(bytes(cke.begin(), cke.begin() + 7), identity);
  const bytes yc(cke.begin() + 9, cke.end());
  EXPECT_EQ(bytes(cke.begin() + 7, cke.begin() + 9), u16(yc.size()));

  BIGNUM* pub = BN_bin2bn(yc.data(), static_cast<int>(yc.size()), nullptr);
  bytes secret(static_cast<std::size_t>(DH_size(server.dh)));
  const int len = DH_compute_key(secret.data(), pub, server.dh);
  BN_free(pub);
  ASSERT_GT(len, 0);
  // DH_compute_key drops leading zero bytes, so the secret can be shorter than DH_size; without
  // the resize the comparison would now and then fail on trailing zeros.
  secret.resize(static_cast<std::size_t>(len));
  // At this point tmp.pms holds the DH secret alone, with the PSK kept apart in tmp.psk.
  EXPECT_EQ(bytes(ssl()->s3->tmp.pms, ssl()->s3->tmp.pms + ssl()->s3->tmp.pmslen), secret);
  EXPECT_EQ(bytes(ssl()->s3->tmp.psk, ssl()->s3->tmp.psk + ssl()->s3->tmp.psklen), bytes(16, 0x11));
  EXPECT_STREQ(ssl()->session->psk_identity, "alice");
}

}  // namespace
}  // namespace clnt_test
