// Key derivation of TLS 1.0-1.2: master secrets and key blocks against
// ACVP, the key block's layout as installed in the record contexts,
// Finished, the exporter's refusals, and the transcript.
#include <gtest/gtest.h>

#include <string>

#include "support/raised_error.h"
#include "tests/ssl/keysched_fixture.h"
#include "tolvane/kdf.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::text_bytes;
using qz_test::unhex;

// Value the tests compare statem.state with: a failure that ends the connection leaves it there,
// while a refused exporter label must not.
constexpr int flow_error = 1;

// The PRF written with the public-key layer's TLS PRF on its own.
bytes prf(const EVP_MD* md, const bytes& secret, const bytes& seed, std::size_t len) {
  // The label is not a separate input of this PRF. Callers put its bytes in front of the seed, so
  // PRF(secret, label, seed) becomes one call over label + seed.
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_id(EVP_PKEY_TLS1_PRF, nullptr);
  bytes out(len);
  // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and so only
  // compiles in a void function.
  EXPECT_GT(EVP_PKEY_derive_init(pctx), 0);
  EXPECT_GT(EVP_PKEY_CTX_set_tls1_prf_md(pctx, md), 0);
  EXPECT_GT(EVP_PKEY_CTX_set1_tls1_prf_secret(pctx, secret.data(), static_cast<int>(secret.size())),
            0);
  EXPECT_GT(EVP_PKEY_CTX_add1_tls1_prf_seed(pctx, seed.data(), static_cast<int>(seed.size())), 0);
  // len goes in as the wanted size and the call may write it back; out was sized before, so the
  // result keeps the requested length.
  EXPECT_GT(EVP_PKEY_derive(pctx, out.data(), &len), 0);
  EVP_PKEY_CTX_free(pctx);
  return out;
}

// Joins the parts in the order given. That order is part of what is tested, since the PRF seed
// depends on which random or hash comes first.
bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

bytes sha256(const bytes& data) {
  bytes out(32);
  EVP_Digest(data.data(), data.size(), out.data(), nullptr, EVP_sha256(), nullptr);
  return out;
}

// Puts known secrets and randoms straight into the session and the connection, so that each
// derivation has fixed inputs without a handshake.
class Tls1KeyTest : public ssl_test::KeyschedTest {
 protected:
  // The copy is not bounded here, so master has to fit session_.master_key; the tests pass 48
  // bytes. The length is stored too, as the session keeps it apart from the bytes.
  void set_master(const bytes& master) {
    std::memcpy(session_.master_key, master.data(), master.size());
    session_.master_key_length = static_cast<std::uint32_t>(master.size());
  }
  // Both arguments must hold at least SSL3_RANDOM_SIZE bytes, because that many are copied
  // whatever their size.
  void set_randoms(const bytes& client, const bytes& server) {
    std::memcpy(s3()->client_random, client.data(), SSL3_RANDOM_SIZE);
    std::memcpy(s3()->server_random, server.data(), SSL3_RANDOM_SIZE);
  }
  // Returns a copy, which stays valid when the connection's block is later cleaned up or derived
  // again. Call it after tls1_setup_key_block.
  bytes key_block() const {
    return bytes(s_->s3->tmp.key_block, s_->s3->tmp.key_block + s_->s3->tmp.key_block_length);
  }
};

// ACVP master secrets (hello randoms) and key blocks through the
// connection's operations; a suite's key block is a prefix of the PRF
// output, so the vector's longer block is compared over its length. No
// suite has a SHA-512 PRF: those groups stay out.
TEST_F(Tls1KeyTest, AcvpMasterSecretsAndKeyBlocks) {
  // version and hash select the vector groups; the other fields configure the connection so that
  // its suite uses the same PRF.
  struct version_suite {
    std::string version, hash;
    int method_version;
    const SSL_METHOD* method;
    const char* suite;
  };
  // TLS 1.0 and 1.1 share one PRF, so a single row at 0x302 covers both. For TLS 1.2 the suite
  // decides the hash: SHA-256 for the first, SHA-384 for the second.
  const version_suite rows[] = {
      {"v1.0/1.1", "SHA-1", 0x302, tlsv1_1_method(), "AES128-SHA"},
      {"v1.2", "SHA2-256", 0x303, tlsv1_2_method(), "AES128-SHA256"},
      {"v1.2", "SHA2-384", 0x303, tlsv1_2_method(), "AES256-GCM-SHA384"},
  };
  const std::string content =
      qz_test::read_file("acvp/kdf-components-tls-1.0/internalProjection.json");
  const qz_test::json doc = qz_test::json_parser(content).parse();
  int cases = 0;
  for (const auto& group : doc["testGroups"].items) {
    for (const version_suite& row : rows) {
      if (group["tlsVersion"].str != row.version || group["hashAlg"].str != row.hash) continue;
      for (const auto& t : group["tests"].items) {
        use_suite(row.method_version, row.method, row.suite);
        // Drops the block of the previous case, so that the one compared below is derived from
        // this case's inputs.
        ssl3_cleanup_key_block(s());
        // These are the randoms for the master secret only; the vectors give the key block a
        // second pair, set further down.
        set_randoms(t["clientHelloRandom"].hex_bytes(), t["serverHelloRandom"].hex_bytes());
        bytes pms = t["preMasterSecret"].hex_bytes();
        std::size_t master_len = 0;
        ASSERT_EQ(tls1_generate_master_secret(s(), session_.master_key, pms.data(), pms.size(),
                                              &master_len),
                  1);
        // The call writes the secret into the session but reports its length apart, so the length
        // is stored here before the key block is derived from it.
        session_.master_key_length = static_cast<std::uint32_t>(master_len);
        EXPECT_EQ(hex(session_.master_key, master_len), hex(t["masterSecret"].hex_bytes()))
            << row.suite << " tcId " << t["tcId"].integer();

        // Has to come before tls1_setup_key_block, or the block would be expanded with the hello
        // randoms and miss the vector.
        set_randoms(t["clientRandom"].hex_bytes(), t["serverRandom"].hex_bytes());
        ASSERT_EQ(tls1_setup_key_block(s()), 1);
        const bytes expected = t["keyBlock"].hex_bytes();
        const bytes block = key_block();
        // Guards the range taken from expected on the next line. AES128-SHA, for example, needs 2
        // * (20 + 16 + 16) = 104 bytes.
        ASSERT_LE(block.size(), expected.size());
        EXPECT_EQ(hex(block), hex(bytes(expected.begin(), expected.begin() + block.size())))
            << row.suite << " tcId " << t["tcId"].integer();
        ++cases;
      }
    }
  }
  // Without this count the test would pass with nothing checked if no group matched a row, for
  // instance after a change of names in the vector file.
  EXPECT_EQ(cases, 60);
}

// With the extended master secret the PRF covers the session hash of the
// transcript, which stays buffered for a later CertificateVerify; the ACVP
// RFC 7627 vectors check the PRF with that label and a given hash.
TEST_F(Tls1KeyTest, ExtendedMasterSecretCoversTheSessionHash) {
  const std::string content =
      qz_test::read_file("acvp/TLS-v1.2-KDF-RFC7627/internalProjection.json");
  const qz_test::json doc = qz_test::json_parser(content).parse();
  const auto& t = doc["testGroups"].items.at(0)["tests"].items.at(0);
  const bytes pms = t["preMasterSecret"].hex_bytes();
  // Checks the prf helper against a published value first, since the expectations below are
  // computed with that helper.
  EXPECT_EQ(prf(EVP_sha256(), pms,
                cat({text_bytes("extended master secret"), t["sessionHash"].hex_bytes()}), 48),
            t["masterSecret"].hex_bytes());

  use_suite(0x303, tlsv1_2_method(), "ECDHE-RSA-AES128-GCM-SHA256");
  // This flag on the session selects the extended label and the session hash in place of the
  // randoms.
  session_.flags |= SSL_SESS_FLAG_EXTMS;
  ASSERT_EQ(ssl3_init_finished_mac(s()), 1);
  const bytes hello = text_bytes("client hello, server hello, certificate, key exchange");
  transcript(hello);
  // The call takes a non-const pointer, so it gets its own copy and pms stays as the reference for
  // the expected values.
  bytes p = pms;
  unsigned char out[48];
  std::size_t len = 0;
  ASSERT_EQ(tls1_generate_master_secret(s(), out, p.data(), p.size(), &len), 1);
  EXPECT_EQ(len, 48u);
  EXPECT_EQ(hex(out, 48), hex(prf(EVP_sha256(), pms,
                                  cat({text_bytes("extended master secret"), sha256(hello)}), 48)));
  EXPECT_NE(s3()->handshake_buffer, nullptr);

  // Same premaster secret with the flag cleared: now the ordinary label and both randoms count.
  // The two fill bytes differ, so swapping client and server would change the result.
  session_.flags = 0;
  set_randoms(bytes(32, 0xc1), bytes(32, 0x5e));
  ASSERT_EQ(tls1_generate_master_secret(s(), out, p.data(), p.size(), &len), 1);
  EXPECT_EQ(hex(out, 48),
            hex(prf(EVP_sha256(), pms,
                    cat({text_bytes("master secret"), bytes(32, 0xc1), bytes(32, 0x5e)}), 48)));
}

// The key block's parts by `which`: MAC secret, key and IV of the client
// (client write, server read) or of the server.
struct layout_case {
  const char* suite;
  // For CBC suites block_len is 2 * (M + K + F): AES256-SHA256 gives 2 * (32 + 32 + 16) = 160. For
  // GCM and CCM iv is only the fixed 4-byte part, while the block reserves 12 bytes a side: 2 *
  // (16 + 12) = 56.
  std::size_t block_len, mac, key, iv;  // sizes: M, K, F
};

TEST_F(Tls1KeyTest, KeyBlockLayoutAsInstalled) {
  const layout_case cases[] = {
      {"AES128-GCM-SHA256", 56, 0, 16, 4},
      {"AES128-SHA", 104, 20, 16, 16},
      {"AES256-SHA256", 160, 32, 32, 16},
      {"AES128-CCM8", 56, 0, 16, 4},
  };
  for (const layout_case& c : cases) {
    use_suite(0x303, tlsv1_2_method(), c.suite);
    ssl3_cleanup_key_block(s());
    set_master(bytes(48, 0x4d));
    ASSERT_EQ(tls1_setup_key_block(s()), 1) << c.suite;
    ASSERT_EQ(s3()->tmp.key_block_length, c.block_len) << c.suite;
    const bytes block = key_block();
    // client tells whose keys a change installs, not which end the connection is: client write and
    // server read take the same parts.
    struct side {
      int which;
      bool client;
    };
    for (const side& sd :
         {side{SSL3_CHANGE_CIPHER_CLIENT_WRITE, true}, side{SSL3_CHANGE_CIPHER_SERVER_READ, true},
          side{SSL3_CHANGE_CIPHER_CLIENT_READ, false},
          side{SSL3_CHANGE_CIPHER_SERVER_WRITE, false}}) {
      ASSERT_EQ(tls1_change_cipher_state(s(), sd.which), 1) << c.suite;
      const bool reading = (sd.which & SSL3_CC_READ) != 0;
      // Order in the block: both MAC secrets, both keys, both IVs, client first each time. For
      // AES128-SHA the MAC secrets are at 0 and 20, the keys at 40 and 56, the IVs at 72 and 88.
      const std::size_t mac_at = sd.client ? 0 : c.mac;
      const std::size_t iv_at = 2 * c.mac + 2 * c.key + (sd.client ? 0 : c.iv);
      const unsigned char* secret = reading ? s3()->read_mac_secret : s3()->write_mac_secret;
      // For the AEAD suites mac is 0, so both sides are empty strings and only the IV and
      // direction checks say something.
      EXPECT_EQ(hex(secret, c.mac), hex(block.data() + mac_at, c.mac)) << c.suite;
      EVP_CIPHER_CTX* ctx = reading ? s_->enc_read_ctx : s_->enc_write_ctx;
      EXPECT_EQ(hex(EVP_CIPHER_CTX_iv(ctx), c.iv), hex(block.data() + iv_at, c.iv)) << c.suite;
      EXPECT_EQ(EVP_CIPHER_CTX_encrypting(ctx), reading ? 0 : 1);
    }
    EXPECT_EQ(s_->statem.enc_write_state, 0);
  }
}

// The tag length a CCM context was given is what it adds to a TLS record
// after the additional data is set.
TEST_F(Tls1KeyTest, CcmSuitesInstallTheirTagLength) {
  for (const auto& [suite, overhead] : {std::pair{"AES128-CCM8", 8}, std::pair{"AES128-CCM", 16}}) {
    use_suite(0x303, tlsv1_2_method(), suite);
    ssl3_cleanup_key_block(s());
    set_master(bytes(48, 0x4d));
    ASSERT_EQ(tls1_setup_key_block(s()), 1);
    ASSERT_EQ(tls1_change_cipher_state(s(), SSL3_CHANGE_CIPHER_CLIENT_WRITE), 1);
    // Additional data of a TLS record: eight bytes of sequence number, type 23 (application data),
    // version 3.3 and the length 40 in two bytes.
    unsigned char aad[13] = {0, 0, 0, 0, 0, 0, 0, 0, 23, 3, 3, 0, 40};
    EXPECT_EQ(EVP_CIPHER_CTX_ctrl(s_->enc_write_ctx, EVP_CTRL_AEAD_TLS1_AAD, 13, aad), overhead)
        << suite;
  }
}

// What one direction sealed with the client's keys the other direction
// opens with them; the server's keys do not.
TEST_F(Tls1KeyTest, ClientKeysOpenWhatClientKeysSealed) {
  use_suite(0x303, tlsv1_2_method(), "AES128-SHA");
  set_master(bytes(48, 0x4d));
  ASSERT_EQ(tls1_setup_key_block(s()), 1);
  ASSERT_EQ(tls1_change_cipher_state(s(), SSL3_CHANGE_CIPHER_CLIENT_WRITE), 1);
  // Fifteen characters and the terminating zero fill one AES block exactly, so no padding is
  // involved.
  const unsigned char plain[16] = "sixteen bytes..";
  unsigned char sealed[16], opened[16];
  ASSERT_EQ(EVP_Cipher(s_->enc_write_ctx, sealed, plain, 16), 1);
  for (const auto& [which, same] : {std::pair{SSL3_CHANGE_CIPHER_SERVER_READ, true},
                                    std::pair{SSL3_CHANGE_CIPHER_CLIENT_READ, false}}) {
    // Each change loads the key and the IV from the key block afresh, so the second pass does not
    // continue the CBC chain of the first.
    ASSERT_EQ(tls1_change_cipher_state(s(), which), 1);
    // Decrypting a whole block succeeds under a wrong key too, as no MAC is checked here; only the
    // comparison below tells the keys apart.
    ASSERT_EQ(EVP_Cipher(s_->enc_read_ctx, opened, sealed, 16), 1);
    EXPECT_EQ(std::memcmp(opened, plain, 16) == 0, same) << which;
  }
}

// TLS 1.0 takes a record's CBC IV from the record before, which is what the empty fragment is for.
// From TLS 1.1 each record carries its own IV, and a NULL cipher has none.
TEST_F(Tls1KeyTest, EmptyFragmentsOnlyForTls10BlockCiphers) {
  struct row {
    int version;
    const SSL_METHOD* method;
    const char* suite;
    std::uint32_t options;
    int expected;
  };
  const row rows[] = {
      {0x301, tlsv1_1_method(), "AES128-SHA", 0, 1},
      {0x301, tlsv1_1_method(), "NULL-SHA", 0, 0},
      {0x301, tlsv1_1_method(), "AES128-SHA", SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS, 0},
      {0x302, tlsv1_1_method(), "AES128-SHA", 0, 0},
  };
  for (const row& r : rows) {
    use_suite(r.version, r.method, r.suite);
    // The 0x301 rows borrow the TLS 1.1 method, so the version in the fixture's method record is
    // set to the row's as well.
    method_.version = r.version;
    ssl3_cleanup_key_block(s());
    // Cleared for every row, or the 1 left by the first row would show up in those that expect 0.
    s3()->need_empty_fragments = 0;
    // Options have to be in place before the key block is set up, because that call decides on the
    // fragments.
    s_->options = r.options;
    set_master(bytes(48, 1));
    ASSERT_EQ(tls1_setup_key_block(s()), 1) << r.suite;
    EXPECT_EQ(s3()->need_empty_fragments, r.expected) << r.suite << " " << r.version;
  }
}

// tls1_setup_key_block is left out on purpose: changing keys before it is a caller's mistake,
// reported as fatal.
TEST_F(Tls1KeyTest, KeyChangeWithoutKeyBlockIsInternalError) {
  use_suite(0x303, tlsv1_2_method(), "AES128-SHA");
  EXPECT_EQ(tls1_change_cipher_state(s(), SSL3_CHANGE_CIPHER_CLIENT_WRITE), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_TLS1_CHANGE_CIPHER_STATE,
                                   ERR_R_INTERNAL_ERROR, "ssl/t1_enc_change"}));
  EXPECT_EQ(s_->statem.state, flow_error);
}

// Finished: 12 bytes of PRF(label, transcript hash) over the master
// secret; the buffered messages are dropped.
TEST_F(Tls1KeyTest, FinishedIsTwelveBytesOverTheTranscriptHash) {
  use_suite(0x303, tlsv1_2_method(), "ECDHE-RSA-AES128-GCM-SHA256");
  const bytes master(48, 0x6d);
  set_master(master);
  ASSERT_EQ(ssl3_init_finished_mac(s()), 1);
  const bytes first = text_bytes("ClientHello"), second = text_bytes("ServerHello...");
  transcript(first);
  transcript(second);
  unsigned char out[12];
  // 15 is the label's length without its terminator; the terminator must not enter the PRF.
  ASSERT_EQ(tls1_final_finish_mac(s(), "client finished", 15, out), 12u);
  EXPECT_EQ(hex(out, 12),
            hex(prf(EVP_sha256(), master,
                    cat({text_bytes("client finished"), sha256(cat({first, second}))}), 12)));
  EXPECT_EQ(s3()->handshake_buffer, nullptr);

  // Later messages go into the running digest.
  const bytes third = text_bytes("Finished");
  transcript(third);
  // The first Finished must leave the running digest usable: this value covers all three messages,
  // not just the third.
  ASSERT_EQ(tls1_final_finish_mac(s(), "server finished", 15, out), 12u);
  EXPECT_EQ(
      hex(out, 12),
      hex(prf(EVP_sha256(), master,
              cat({text_bytes("server finished"), sha256(cat({first, second, third}))}), 12)));
}

TEST_F(Tls1KeyTest, TranscriptFailures) {
  use_suite(0x303, tlsv1_2_method(), "AES128-GCM-SHA256");
  // Nothing buffered: nothing to hash.
  ASSERT_EQ(ssl3_init_finished_mac(s()), 1);
  // The transcript has been started but holds no bytes, which is refused rather than hashed as an
  // empty message.
  EXPECT_EQ(ssl3_digest_cached_records(s(), 0), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL3_DIGEST_CACHED_RECORDS,
                                   SSL_R_BAD_HANDSHAKE_LENGTH, "ssl/s3_finished_mac"}));
  EXPECT_EQ(s_->statem.state, flow_error);
  // With keep set the buffer stays beside the digest.
  ERR_clear_error();
  transcript(text_bytes("x"));
  EXPECT_EQ(ssl3_digest_cached_records(s(), 1), 1);
  EXPECT_NE(s3()->handshake_buffer, nullptr);
  EXPECT_NE(s3()->handshake_dgst, nullptr);
  // Releases buffer and digest together and nulls both pointers, whichever of them exist.
  ssl3_free_digest_list(s());
  EXPECT_EQ(s3()->handshake_buffer, nullptr);
  EXPECT_EQ(s3()->handshake_dgst, nullptr);
}

TEST_F(Tls1KeyTest, ExporterRefusesScheduleLabels) {
  use_suite(0x303, tlsv1_2_method(), "AES128-GCM-SHA256");
  const bytes master(48, 0x33);
  set_master(master);
  set_randoms(bytes(32, 0xc1), bytes(32, 0x5e));
  unsigned char out[20];
  // The last two labels only begin with a reserved one and are refused as well: the match covers
  // the reserved label's length, not the whole string.
  for (const char* label :
       {"client finished", "server finished", "master secret", "extended master secret",
        "key expansion", "key expansionX", "master secretive"}) {
    // Cleared per label, since the refusals raise identical errors and an old one would hide a
    // label that raised none.
    ERR_clear_error();
    EXPECT_EQ(
        tls1_export_keying_material(s(), out, sizeof out, label, std::strlen(label), nullptr, 0, 0),
        0)
        << label;
    EXPECT_EQ(qz_test::last_raised_error(),
              (qz_test::raised_error{ERR_LIB_SSL, SSL_F_TLS1_EXPORT_KEYING_MATERIAL,
                                     SSL_R_TLS_ILLEGAL_EXPORTER_LABEL, "ssl/t1_enc_export"}))
        << label;
  }
  // Without an alert: the connection goes on.
  EXPECT_NE(s_->statem.state, flow_error);
  // A shorter prefix of a reserved label is allowed.
  EXPECT_EQ(tls1_export_keying_material(s(), out, sizeof out, "key", 3, nullptr, 0, 0), 1);
}

TEST_F(Tls1KeyTest, ExporterValueWithAndWithoutContext) {
  use_suite(0x303, tlsv1_2_method(), "AES128-GCM-SHA256");
  const bytes master(48, 0x33), cr(32, 0xc1), sr(32, 0x5e);
  set_master(master);
  set_randoms(cr, sr);
  const bytes label = text_bytes("EXPORTER-test");
  const unsigned char context[3] = {1, 2, 3};
  struct row {
    const unsigned char* context;
    std::size_t len;
    int use_context;
    bytes seed;
  };
  // With a context, its length follows the randoms as two big-endian bytes, then the context
  // itself: three bytes give 0, 3, 1, 2, 3. An empty context still adds 0, 0.
  const row rows[] = {
      {nullptr, 0, 0, cat({label, cr, sr})},
      {context, 0, 1, cat({label, cr, sr, bytes{0, 0}})},
      {context, 3, 1, cat({label, cr, sr, bytes{0, 3, 1, 2, 3}})},
  };
  std::vector<std::string> outputs;
  for (const row& r : rows) {
    // 42 bytes are more than one SHA-256 output of 32, so the second PRF block is used too, cut
    // after 10 bytes.
    unsigned char out[42];
    ASSERT_EQ(tls1_export_keying_material(s(), out, sizeof out, "EXPORTER-test", label.size(),
                                          r.context, r.len, r.use_context),
              1);
    EXPECT_EQ(hex(out, sizeof out), hex(prf(EVP_sha256(), master, r.seed, sizeof out)));
    outputs.push_back(hex(out, sizeof out));
  }
  // No context and an empty context are different requests and must not export the same value.
  EXPECT_NE(outputs[0], outputs[1]);
}

}  // namespace
