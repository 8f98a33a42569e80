// The server's processing of the client's flight: ClientKeyExchange of each
// kind, the client's Certificate, NextProtocol and EndOfEarlyData, with
// one failure table per message.
#include <cstring>
#include <functional>
#include <string>

#include "ssl/record/record_local.h"
#include "ssl/s3_local.h"
#include "ssl/t1_enc_local.h"
#include "support/vector_files.h"
#include "tests/ssl/srp_fixture.h"
#include "tests/ssl/srvr_msg_fixture.h"
#include "tolvane/bn.h"
#include "tolvane/dh.h"
#include "tolvane/evp.h"
#include "tolvane/rsa.h"

namespace srvr_test {
namespace {

// The server gets this key through the callback, and the reference derivations copy it directly.
// Those copies use a literal 16, which must follow any change of length here.
const bytes psk_key(16, 0x77);

// Returning 0 means that there is no key, both for an unknown identity and for a buffer that is
// too small. The "unknown identity" row relies on the first case.
unsigned int psk_for_id(SSL*, const char* identity, unsigned char* psk, unsigned int max) {
  if (std::strcmp(identity, "id") != 0 || max < psk_key.size()) return 0;
  std::memcpy(psk, psk_key.data(), psk_key.size());
  return static_cast<unsigned int>(psk_key.size());
}

// The identity as sent: a two-byte length, 2, then the text. The PSK bodies start with it and add
// the key share, if any, after it.
const bytes id_field = {0, 2, 'i', 'd'};

// The server's ephemeral key, as its ServerKeyExchange leaves it.
void make_server_share(SSL* s) {
  // The message itself is thrown away; what counts is the private key that building it leaves in
  // s3->tmp.pkey. The suite must be set beforehand, and also dh_tmp_auto for DHE or the client's
  // groups for ECDHE.
  BUF_MEM* buf = BUF_MEM_new();
  WPACKET pkt;
  ASSERT_EQ(WPACKET_init(&pkt, buf), 1);
  ASSERT_EQ(tls_construct_server_key_exchange(s, &pkt), 1);
  WPACKET_cleanup(&pkt);
  BUF_MEM_free(buf);
  ASSERT_NE(s->s3->tmp.pkey, nullptr);
}

// Stands in for the client's supported groups, so that the server can choose X25519 for its key.
// The list is handed to the connection and not freed here. Its length counts groups, not bytes:
// one entry in a two-byte allocation.
void offer_x25519(SSL* s) {
  auto* list = static_cast<std::uint16_t*>(CRYPTO_malloc(2, __FILE__, __LINE__));
  list[0] = 0x001d;
  s->ext.peer_supportedgroups = list;
  s->ext.peer_supportedgroups_len = 1;
}

// The caller owns the result, unless it passes the number on to the connection as the SRP setup
// does.
BIGNUM* word(BN_ULONG w) {
  BIGNUM* b = BN_new();
  BN_set_word(b, w);
  return b;
}

class ClientKeyExchangeTest : public ServerMsgTest {
 protected:
  void SetUp() override {
    ServerMsgTest::SetUp();
    // This holds only for the first connection. Tests that call fresh_connection must set the
    // callback again.
    s_->psk_server_callback = psk_for_id;
  }

  // Returns a copy, because the reference derivation later writes its own result to the same
  // session field.
  bytes master_key() const {
    return bytes(s_->session->master_key, s_->session->master_key + s_->session->master_key_length);
  }
};

TEST_F(ClientKeyExchangeTest, Failures) {
  // Each row gets its own connection. The setup runs after the suite is chosen and before the body
  // is processed, and the alert and the reason must both match.
  struct row {
    const char* name;
    const char* suite;
    bytes body;
    std::function<void(SSL*)> setup;
    int alert;
    int reason;
  };
  const auto none = [](SSL*) {};
  // Gives the server its DHE key first, so that a row using this fails on the client's value and
  // not on a missing key.
  const auto dh_share = [](SSL* s) {
    s->cert->dh_tmp_auto = 1;
    make_server_share(s);
  };
  // With N = 0x1000, the body bytes 0x10 0x00 make A equal to N, which is zero modulo N. SRP must
  // refuse that just like a plain zero, since the shared secret would no longer depend on the
  // password.
  const auto srp_n = [](SSL* s) { s->srp_ctx.N = word(0x1000); };
  // The framing rows differ from a good body by a single count: {0, 3, 'i'} promises three bytes
  // and holds one, and {0, 2, 1, 2, 3} promises two and holds three. The missing DH key reason
  // appears with two alerts: an internal error when the server has no key, and a decode error when
  // the client's value is empty.
  const std::vector<row> rows = {
      {"identity framing", "TLS_PSK_WITH_AES_128_GCM_SHA256", bytes{0, 3, 'i'}, none,
       SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"identity too long", "TLS_PSK_WITH_AES_128_GCM_SHA256", cat({u16(129), bytes(129, 'x')}),
       none, SSL_AD_DECODE_ERROR, SSL_R_DATA_LENGTH_TOO_LONG},
      {"no callback", "TLS_PSK_WITH_AES_128_GCM_SHA256", id_field,
       [](SSL* s) { s->psk_server_callback = nullptr; }, SSL_AD_INTERNAL_ERROR,
       SSL_R_PSK_NO_SERVER_CB},
      {"unknown identity", "TLS_PSK_WITH_AES_128_GCM_SHA256", bytes{0, 2, 'x', 'y'}, none,
       SSL_AD_UNKNOWN_PSK_IDENTITY, SSL_R_PSK_IDENTITY_NOT_FOUND},
      {"plain PSK trailing byte", "TLS_PSK_WITH_AES_128_GCM_SHA256", cat({id_field, {0}}), none,
       SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"DHE length one short", "TLS_DHE_PSK_WITH_AES_128_GCM_SHA256",
       cat({id_field, {0, 2, 1, 2, 3}}), dh_share, SSL_AD_DECODE_ERROR,
       SSL_R_DH_PUBLIC_VALUE_LENGTH_IS_WRONG},
      {"DHE without server key", "TLS_DHE_PSK_WITH_AES_128_GCM_SHA256", cat({id_field, {0, 1, 5}}),
       none, SSL_AD_INTERNAL_ERROR, SSL_R_MISSING_TMP_DH_KEY},
      {"DHE empty value", "TLS_DHE_PSK_WITH_AES_128_GCM_SHA256", cat({id_field, {0, 0}}), dh_share,
       SSL_AD_DECODE_ERROR, SSL_R_MISSING_TMP_DH_KEY},
      {"ECDHE empty", "TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256", id_field, none,
       SSL_AD_HANDSHAKE_FAILURE, SSL_R_MISSING_TMP_ECDH_KEY},
      {"ECDHE point framing", "TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256", cat({id_field, {2, 9}}),
       none, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"ECDHE without server key", "TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256",
       cat({id_field, {32}, bytes(32, 9)}), none, SSL_AD_INTERNAL_ERROR,
       SSL_R_MISSING_TMP_ECDH_KEY},
      {"SRP framing", "TLS_SRP_SHA_WITH_AES_128_CBC_SHA", bytes{0, 2, 1}, none, SSL_AD_DECODE_ERROR,
       SSL_R_BAD_SRP_A_LENGTH},
      {"SRP A equal to N", "TLS_SRP_SHA_WITH_AES_128_CBC_SHA", bytes{0, 2, 0x10, 0x00}, srp_n,
       SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_SRP_PARAMETERS},
      {"SRP A zero", "TLS_SRP_SHA_WITH_AES_128_CBC_SHA", bytes{0, 1, 0x00}, srp_n,
       SSL_AD_ILLEGAL_PARAMETER, SSL_R_BAD_SRP_PARAMETERS},
      {"GOST without key", "TLS_GOSTR341001_WITH_28147_CNT_IMIT", bytes{0x30, 0}, none,
       SSL_AD_INTERNAL_ERROR, ERR_R_MALLOC_FAILURE},
      {"RSA without key", "TLS_RSA_WITH_AES_128_GCM_SHA256", bytes{0, 1, 0}, none,
       SSL_AD_INTERNAL_ERROR, SSL_R_MISSING_RSA_CERTIFICATE},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fresh_connection();
    // Must come before the row's setup, because the "no callback" row takes it away again.
    s_->psk_server_callback = psk_for_id;
    use_suite(r.suite);
    r.setup(s_.get());
    // Empties the error queue, so that the reason checked below comes from this row.
    ERR_clear_error();
    EXPECT_EQ(process(tls_process_client_key_exchange, r.body), MSG_PROCESS_ERROR);
    expect_fatal(r.alert, r.reason);
    // Whatever stage a row reaches before it fails, no PSK may stay on the connection.
    EXPECT_EQ(s_->s3->tmp.psk, nullptr);
    EXPECT_EQ(s_->s3->tmp.psklen, 0u);
  }
}

TEST_F(ClientKeyExchangeTest, PlainPskMakesTheMasterSecret) {
  // In a plain PSK exchange the body ends with the identity, so the key from the callback is the
  // only secret input.
  use_suite("TLS_PSK_WITH_AES_128_GCM_SHA256");
  EXPECT_EQ(process(tls_process_client_key_exchange, id_field), MSG_PROCESS_CONTINUE_PROCESSING);
  expect_no_error();
  EXPECT_STREQ(s_->session->psk_identity, "id");
  // A TLS master secret is 48 bytes long whatever the key exchange.
  EXPECT_EQ(s_->session->master_key_length, 48u);
  EXPECT_EQ(s_->s3->tmp.psk, nullptr) << "the PSK is spent";
}

// Both sides of the agreement give one master secret: the server's from the
// client's share, the reference from the client's key and the server's.
TEST_F(ClientKeyExchangeTest, EcdheAndDhePskAgreeWithTheClient) {
  for (const char* suite :
       {"TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256", "TLS_DHE_PSK_WITH_AES_128_GCM_SHA256"}) {
    SCOPED_TRACE(suite);
    fresh_connection();
    s_->psk_server_callback = psk_for_id;
    use_suite(suite);
    // The search is for "ECDHE" because "DHE" occurs in both suite names.
    const bool ec = std::string(suite).find("ECDHE") != std::string::npos;
    if (ec) {
      // Each branch prepares what make_server_share needs to choose a group, so this has to come
      // first.
      offer_x25519(s_.get());
    } else {
      s_->cert->dh_tmp_auto = 1;
    }
    make_server_share(s_.get());
    EVP_PKEY* server_key = s_->s3->tmp.pkey;
    // Processing the client's message releases the connection's reference. This extra one keeps
    // the server's public value for the client's side of the calculation below.
    EVP_PKEY_up_ref(server_key);
    // The client's key must be in the server's group: X25519 again, or the same DH parameters
    // taken from the server's key.
    EVP_PKEY* client_key =
        ec ? ssl_generate_pkey_group(s_.get(), 0x001d) : ssl_keygen_from_params(server_key);
    ASSERT_NE(client_key, nullptr);
    bytes share;
    if (ec) {
      unsigned char* point = nullptr;
      const std::size_t len = EVP_PKEY_get1_tls_encodedpoint(client_key, &point);
      // An ECDHE point has a one-byte length in front, while the DHE value below has two bytes.
      share = cat({{static_cast<unsigned char>(len)}, bytes(point, point + len)});
      CRYPTO_free(point, __FILE__, __LINE__);
    } else {
      const BIGNUM* pub = nullptr;
      // The public value is borrowed from the client's key, so it is not freed here.
      DH_get0_key(EVP_PKEY_get0_DH(client_key), &pub, nullptr);
      // Rounds the bits up to whole bytes: 1017 bits give (1017 + 7) / 8 = 128, and 1016 give 127.
      bytes value(static_cast<std::size_t>(BN_num_bits(pub) + 7) / 8);
      BN_bn2bin(pub, value.data());
      share = cat({u16(value.size()), value});
    }

    EXPECT_EQ(process(tls_process_client_key_exchange, cat({id_field, share})),
              MSG_PROCESS_CONTINUE_PROCESSING);
    expect_no_error();
    EXPECT_EQ(s_->s3->tmp.pkey, nullptr) << "the server's key is spent";
    const bytes server_master = master_key();

    // The client's view: its key, the server's public value, the same PSK.
    s_->s3->tmp.psk =
        static_cast<unsigned char*>(CRYPTO_memdup(psk_key.data(), 16, __FILE__, __LINE__));
    s_->s3->tmp.psklen = 16;
    // The same connection now plays the client. This must wait until the server has processed the
    // message.
    s_->server = 0;
    // The client's private key meets the server's public one. The result goes into the session,
    // where master_key reads it, so server_master had to be copied first.
    ASSERT_EQ(ssl_derive(s_.get(), client_key, server_key, 1), 1);
    EXPECT_EQ(master_key(), server_master);
    EVP_PKEY_free(client_key);
    // Drops the extra reference taken before the message was processed.
    EVP_PKEY_free(server_key);
  }
}

// RFC 5054, appendix B: the client's A gives the RFC's premaster secret,
// and the session learns the user.
TEST_F(ClientKeyExchangeTest, SrpReachesTheRfcPremaster) {
  use_suite("TLS_SRP_SHA_WITH_AES_128_CBC_SHA");
  const SRP_gN* group = SRP_get_default_gN("1024");
  ASSERT_NE(group, nullptr);
  SRP_CTX& srp = s_->srp_ctx;
  // The default group belongs to the library, so the connection gets copies that it can own.
  srp.N = BN_dup(group->N);
  srp.g = BN_dup(group->g);
  // The verifier and the server's key pair come from the RFC's example and not from a random
  // choice. Only then can its A lead to the listed premaster secret.
  srp.v = srp_test::hex(srp_test::rfc5054::verifier);
  srp.b = srp_test::hex(srp_test::rfc5054::b);
  srp.B = srp_test::hex(srp_test::rfc5054::B);
  // The client's message does not carry the user name. It has to be known already for the session
  // to learn it.
  srp.login = CRYPTO_strdup(srp_test::rfc5054::user, __FILE__, __LINE__);
  BIGNUM* a = srp_test::hex(srp_test::rfc5054::A);
  bytes a_bytes(static_cast<std::size_t>(BN_num_bits(a) + 7) / 8);
  BN_bn2bin(a, a_bytes.data());
  BN_free(a);

  EXPECT_EQ(process(tls_process_client_key_exchange, cat({u16(a_bytes.size()), a_bytes})),
            MSG_PROCESS_CONTINUE_PROCESSING);
  expect_no_error();
  EXPECT_STREQ(s_->session->srp_username, "alice");
  const bytes server_master = master_key();
  // The RFC lists the premaster secret, not the master secret. Passing it through the same
  // derivation on the same connection makes the two results comparable.
  BIGNUM* pms = srp_test::hex(srp_test::rfc5054::premaster);
  bytes pms_bytes(static_cast<std::size_t>(BN_num_bits(pms) + 7) / 8);
  BN_bn2bin(pms, pms_bytes.data());
  BN_free(pms);
  ASSERT_EQ(ssl_make_master_secret(s_.get(), pms_bytes.data(), pms_bytes.size(), 0), 1);
  EXPECT_EQ(server_master, master_key());
}

// Wycheproof's X25519 and X448 cases as the client's share against the
// case's private key: the server derives the listed shared value, and an
// invalid share or one that gives the zero value ends with an alert.
TEST_F(ClientKeyExchangeTest, WycheproofSharesOfTheXCurves) {
  struct curve {
    const char* file;
    int type;
    std::uint16_t group;
  };
  for (const curve& c : {curve{"x25519_test.json", EVP_PKEY_X25519, 0x001d},
                         curve{"x448_test.json", EVP_PKEY_X448, 0x001e}}) {
    SCOPED_TRACE(c.file);
    const qz_test::json file = qz_test::wycheproof(c.file);
    // Counts the cases that really ran, for the check after the loops.
    int checked = 0;
    for (const auto& group : file["testGroups"].items) {
      for (const auto& tc : group["tests"].items) {
        SCOPED_TRACE(tc["tcId"].integer());
        fresh_connection();
        s_->psk_server_callback = psk_for_id;
        use_suite("TLS_ECDHE_PSK_WITH_AES_128_CBC_SHA256");
        const bytes priv = tc["private"].hex_bytes();
        const bytes pub = tc["public"].hex_bytes();
        // The case's private key takes the place of the server's ephemeral key, so no
        // ServerKeyExchange is built here.
        s_->s3->tmp.pkey = EVP_PKEY_new_raw_private_key(c.type, nullptr, priv.data(), priv.size());
        ASSERT_NE(s_->s3->tmp.pkey, nullptr);
        // The public value keeps the length listed in the file, even a wrong one, so the server
        // itself has to refuse it.
        const bytes body = cat({id_field, {static_cast<unsigned char>(pub.size())}, pub});
        const MSG_PROCESS_RETURN ret = process(tls_process_client_key_exchange, body);
        ++checked;
        // A zero shared value must fail whatever the case's result field says, because it would
        // not depend on the server's private key.
        if (tc["result"].str == "invalid" || tc["flags"].has("ZeroSharedSecret")) {
          EXPECT_EQ(ret, MSG_PROCESS_ERROR);
          // Alert level 2 is fatal. Only the level is checked, since these cases do not all fail
          // for the same cause.
          EXPECT_EQ(s_->s3->send_alert[0], 2);
          continue;
        }
        ASSERT_EQ(ret, MSG_PROCESS_CONTINUE_PROCESSING);
        const bytes server_master = master_key();
        // The server has spent its PSK, and the reference needs it again: the suite mixes the PSK
        // with the shared value.
        s_->s3->tmp.psk =
            static_cast<unsigned char*>(CRYPTO_memdup(psk_key.data(), 16, __FILE__, __LINE__));
        s_->s3->tmp.psklen = 16;
        bytes shared = tc["shared"].hex_bytes();
        ASSERT_EQ(ssl_make_master_secret(s_.get(), shared.data(), shared.size(), 0), 1);
        EXPECT_EQ(server_master, master_key());
      }
    }
    // Without this, a file with no cases would pass, since the loops would have nothing to check.
    EXPECT_GT(checked, 100);
  }
}

// RSA: a block with a bad version gives no error, only a master secret the
// client cannot know.
class RsaKeyExchangeTest : public ClientKeyExchangeTest {
 protected:
  void SetUp() override {
    ClientKeyExchangeTest::SetUp();
    use_suite("TLS_RSA_WITH_AES_128_GCM_SHA256");
    rsa_ = RSA_new();
    // 65537 is the usual public exponent. Key generation does not take it over, so it is freed
    // below.
    BIGNUM* e = word(65537);
    ASSERT_EQ(RSA_generate_key_ex(rsa_, 1024, e, nullptr), 1);
    BN_free(e);
    EVP_PKEY* pkey = EVP_PKEY_new();
    // The key object takes its own reference to rsa_, so the fixture still has to free its own in
    // TearDown.
    ASSERT_EQ(EVP_PKEY_set1_RSA(pkey, rsa_), 1);
    // The server finds its decryption key in this slot. The connection holds it from here on, so
    // the tests cannot switch to a fresh connection without losing it.
    s_->cert->pkeys[SSL_PKEY_RSA].privatekey = pkey;
    // The version from the client's hello, which the first two bytes of the pre-master secret must
    // repeat.
    s_->client_version = 0x0303;
  }
  void TearDown() override {
    RSA_free(rsa_);
    ClientKeyExchangeTest::TearDown();
  }

  bytes encrypted(const bytes& pms) {
    bytes out(static_cast<std::size_t>(RSA_size(rsa_)));
    // Padding type 1 is PKCS #1 v1.5. The output is always as long as the modulus, here 1024 / 8 =
    // 128 bytes, whatever the length of the input.
    EXPECT_EQ(RSA_public_encrypt(static_cast<int>(pms.size()), pms.data(), out.data(), rsa_, 1),
              RSA_size(rsa_));
    return cat({u16(out.size()), out});
  }

  // The master secret the client derives from its pre-master secret.
  bytes master_from(bytes pms) {
    // Overwrites the session's master key, so the server's result has to be copied before this is
    // called.
    EXPECT_EQ(ssl_make_master_secret(s_.get(), pms.data(), pms.size(), 0), 1);
    return master_key();
  }

  RSA* rsa_ = nullptr;
};

TEST_F(RsaKeyExchangeTest, VersionCheckWithoutAnOracle) {
  struct row {
    std::uint8_t minor;
    std::uint32_t options;
    bool accepted;
  };
  // The negotiated version is lower than the offered 0x0303, so the rows can tell which of the two
  // the server compares with.
  s_->version = 0x0302;
  // Minor 0x03 matches the offer and is accepted. Minor 0x02 matches only the negotiated version
  // and needs the rollback option, and 0x01 matches neither.
  for (const row& r : {row{0x03, 0, true}, row{0x02, 0, false},
                       row{0x02, SSL_OP_TLS_ROLLBACK_BUG, true}, row{0x01, 0, false}}) {
    // Gives each row its own number in a failure message: 6, 4, 5 and 2.
    SCOPED_TRACE(static_cast<int>(r.minor) * 2 + (r.options != 0));
    s_->options = r.options;
    bytes pms(48, 0xA5);
    pms[0] = 3;
    pms[1] = r.minor;
    // Good and bad versions must look the same here. An error for the bad ones would tell the
    // sender something about the decrypted block.
    EXPECT_EQ(process(tls_process_client_key_exchange, encrypted(pms)),
              MSG_PROCESS_CONTINUE_PROCESSING);
    expect_no_error();
    const bytes server_master = master_key();
    // For a refused version the server carries on with a secret of its own, so its master secret
    // differs from the one made with pms.
    EXPECT_EQ(server_master == master_from(pms), r.accepted);
  }
}

TEST_F(RsaKeyExchangeTest, FramingMustEndTheBody) {
  bytes body = encrypted(bytes(48, 3));
  // The length field still says 128, but 129 bytes now follow it.
  body.push_back(0);
  EXPECT_EQ(process(tls_process_client_key_exchange, body), MSG_PROCESS_ERROR);
  expect_fatal(SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
}

// The key-transport blob stays the complete encoding of its SEQUENCE, which
// is what the GOST decryption takes.
TEST_F(ServerMsgTest, GostKeyExchangeMessageKeepsItsBlobEncoding) {
  // The outer SEQUENCE holds nine bytes: five for the inner SEQUENCE 30 03 02 01 01, and four for
  // the octet string 04 02 AA BB.
  const bytes der = {0x30, 0x09, 0x30, 0x03, 0x02, 0x01, 0x01, 0x04, 0x02, 0xAA, 0xBB};
  const unsigned char* p = der.data();
  GOST_KX_MESSAGE* msg = d2i_GOST_KX_MESSAGE(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(msg, nullptr);
  // The decoder moves p past what it has read, so this shows that the whole input was used.
  EXPECT_EQ(p, der.data() + der.size());
  ASSERT_NE(msg->kxBlob, nullptr);
  ASSERT_EQ(msg->kxBlob->type, V_ASN1_SEQUENCE);
  const ASN1_STRING* blob = msg->kxBlob->value.sequence;
  // Bytes 2 to 6 are the inner SEQUENCE with its own tag and length. Keeping only its contents
  // would lose the first two.
  EXPECT_EQ(bytes(blob->data, blob->data + blob->length), bytes(der.begin() + 2, der.begin() + 7));
  ASSERT_NE(msg->opaqueBlob, nullptr);
  // A null pointer makes the encoder allocate the output, which is why it is freed below.
  unsigned char* out = nullptr;
  const int len = i2d_GOST_KX_MESSAGE(msg, &out);
  EXPECT_EQ(bytes(out, out + len), der);
  CRYPTO_free(out, __FILE__, __LINE__);
  GOST_KX_MESSAGE_free(msg);
}

// The client's Certificate.

TEST_F(ServerMsgTest, ClientCertificateFailures) {
  struct row {
    const char* name;
    bool tls13;
    bytes body;
    int alert;
    int reason;
  };
  // In the framing rows a length promises more than follows: a list of 5 with one byte present,
  // then an entry of 5 with one byte present. The third row is framed correctly but holds an empty
  // SEQUENCE. The TLS 1.3 bodies have a context length in front, which must be 0 during the
  // handshake.
  const std::vector<row> rows = {
      {"list framing", false, bytes{0, 0, 5, 0}, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
      {"entry framing", false, bytes{0, 0, 4, 0, 0, 5, 0x30}, SSL_AD_DECODE_ERROR,
       SSL_R_CERT_LENGTH_MISMATCH},
      {"not a certificate", false, bytes{0, 0, 5, 0, 0, 2, 0x30, 0x00}, SSL_AD_DECODE_ERROR,
       ERR_R_ASN1_LIB},
      {"context in the handshake", true, bytes{1, 0xAA, 0, 0, 0}, SSL_AD_DECODE_ERROR,
       SSL_R_INVALID_CONTEXT},
      {"no certificate but required", true, bytes{0, 0, 0, 0}, SSL_AD_CERTIFICATE_REQUIRED,
       SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE},
      // TLS 1.2 has no certificate_required alert.
      {"no certificate but required, TLS 1.2", false, bytes{0, 0, 0}, SSL_AD_HANDSHAKE_FAILURE,
       SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fresh_connection();
    if (r.tls13) use_tls13();
    // Both flags are needed for an empty list to be an error; the next test sets only the first.
    s_->verify_mode = SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT;
    EXPECT_EQ(process(tls_process_client_certificate, r.body), MSG_PROCESS_ERROR);
    expect_fatal(r.alert, r.reason);
    // Even a refused Certificate must leave the read state valid.
    EXPECT_EQ(s_->statem.enc_read_state, ENC_READ_VALID);
  }
}

TEST_F(ServerMsgTest, EmptyClientCertificateWhenNotRequired) {
  use_suite("TLS_PSK_WITH_AES_128_GCM_SHA256");
  ASSERT_EQ(ssl3_init_finished_mac(s_.get()), 1);
  const unsigned char hello[] = {1, 0, 0, 0};
  // Puts one message in the transcript, here a bare handshake header of type 1 and length 0, so
  // there is a buffer to be released.
  ASSERT_EQ(ssl3_finish_mac(s_.get(), hello, sizeof(hello)), 1);
  s_->verify_mode = SSL_VERIFY_PEER;
  EXPECT_EQ(process(tls_process_client_certificate, {0, 0, 0}), MSG_PROCESS_CONTINUE_READING);
  expect_no_error();
  EXPECT_EQ(s_->session->peer, nullptr);
  // The raw messages are kept only for checking a signature over them. Without a certificate there
  // is no signature to check.
  EXPECT_EQ(s_->s3->handshake_buffer, nullptr) << "no CertificateVerify will follow";
}

// After a post-handshake request the answer must carry its context.
class PostHandshakeCertificateTest : public ServerMsgTest {
 protected:
  // Sets by hand the state that a sent request would leave, including the context that the answer
  // has to repeat.
  void prepare_request() {
    use_tls13();
    use_suite("TLS_AES_128_GCM_SHA256");
    ASSERT_EQ(ssl3_init_finished_mac(s_.get()), 1);
    const unsigned char hello[] = {1, 0, 0, 0};
    ASSERT_EQ(ssl3_finish_mac(s_.get(), hello, sizeof(hello)), 1);
    s_->post_handshake_auth = 4;
    s_->pha_context = static_cast<std::uint8_t*>(CRYPTO_malloc(32, __FILE__, __LINE__));
    std::memset(s_->pha_context, 0x42, 32);
    s_->pha_context_len = 32;
    // Not zero, so that the reset after the answer can be seen.
    s_->sent_tickets = 2;
  }
};

TEST_F(PostHandshakeCertificateTest, ContextMustMatchTheRequest) {
  prepare_request();
  bytes body = cat({{32}, bytes(32, 0x42), {0, 0, 0}});
  // Byte 0 is the length, so index 32 is the last byte of the context. A comparison that stopped
  // early would miss the change.
  body[32] ^= 1;
  EXPECT_EQ(process(tls_process_client_certificate, body), MSG_PROCESS_ERROR);
  expect_fatal(SSL_AD_DECODE_ERROR, SSL_R_INVALID_CONTEXT);
}

TEST_F(PostHandshakeCertificateTest, AnswerReplacesTheSessionAndReopensTickets) {
  prepare_request();
  // Used only as an address to compare with, since processing may release the old session.
  const SSL_SESSION* before = s_->session;
  EXPECT_EQ(process(tls_process_client_certificate, cat({{32}, bytes(32, 0x42), {0, 0, 0}})),
            MSG_PROCESS_CONTINUE_READING);
  expect_no_error();
  EXPECT_NE(s_->session, before) << "a cached session does not change";
  EXPECT_EQ(s_->sent_tickets, 0u);
  // The handshake hash at this point is kept, and this suite's SHA-256 gives 32 bytes.
  EXPECT_EQ(s_->cert_verify_hash_len, 32u);
}

// NextProtocol and EndOfEarlyData.

TEST_F(ServerMsgTest, NextProtocol) {
  // The body is a name and its padding, each with a one-byte length. Only the name is stored.
  EXPECT_EQ(process(tls_process_next_proto, {2, 'h', '2', 1, 0}), MSG_PROCESS_CONTINUE_READING);
  EXPECT_EQ(bytes(s_->ext.npn, s_->ext.npn + s_->ext.npn_len), (bytes{'h', '2'}));
  // The first body has a name one byte short, the second lacks the padding length, and the third
  // has a byte left after empty padding.
  for (const bytes& bad : {bytes{2, 'h'}, bytes{1, 'a'}, bytes{1, 'a', 0, 0}}) {
    fresh_connection();
    EXPECT_EQ(process(tls_process_next_proto, bad), MSG_PROCESS_ERROR);
    expect_fatal(SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH);
  }
}

int recorded_key_switch = 0;
// Keeps only the latest argument, which is enough because the test looks at a single switch.
int record_key_switch(SSL*, int which) {
  recorded_key_switch = which;
  return 1;
}

TEST_F(ServerMsgTest, EndOfEarlyData) {
  use_tls13();
  enc_.change_cipher_state = record_key_switch;
  s_->early_data_state = SSL_EARLY_DATA_READING;
  EXPECT_EQ(process(tls_process_end_of_early_data, {}), MSG_PROCESS_CONTINUE_READING);
  EXPECT_EQ(s_->early_data_state, SSL_EARLY_DATA_FINISHED_READING);
  EXPECT_EQ(recorded_key_switch, 0xA1) << "the client's handshake keys, read side";

  // The message must have an empty body, must come while early data is being read, and must end
  // its record. Each row breaks one of these.
  struct row {
    bytes body;
    int state;
    bool more_in_record;
    int alert;
    int reason;
  };
  for (const row& r :
       {row{{0}, SSL_EARLY_DATA_READING, false, SSL_AD_DECODE_ERROR, SSL_R_LENGTH_MISMATCH},
        row{{},
            SSL_EARLY_DATA_FINISHED_READING,
            false,
            SSL_AD_INTERNAL_ERROR,
            ERR_R_INTERNAL_ERROR},
        row{{},
            SSL_EARLY_DATA_READ_RETRY,
            true,
            SSL_AD_UNEXPECTED_MESSAGE,
            SSL_R_NOT_ON_RECORD_BOUNDARY}}) {
    fresh_connection();
    use_tls13();
    s_->early_data_state = r.state;
    if (r.more_in_record) {
      // One record with its read mark at 0 looks like data still waiting. That is refused because
      // the read keys change after this message, so nothing under the old keys may follow it.
      s_->rlayer.numrpipes = 1;
      s_->rlayer.rrec[0].read = 0;
    }
    EXPECT_EQ(process(tls_process_end_of_early_data, r.body), MSG_PROCESS_ERROR);
    expect_fatal(r.alert, r.reason);
    // Takes the made-up record away again before the connection is replaced or torn down.
    s_->rlayer.numrpipes = 0;
  }
}

}  // namespace
}  // namespace srvr_test
