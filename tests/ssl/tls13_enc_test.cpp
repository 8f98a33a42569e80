// The TLS 1.3 key schedule: RFC 8448's traces walked through the
// operations (secrets, keys, IVs, Finished, protected records), the ACVP
// TLS 1.3 KDF vectors, HkdfLabel bytes, the label limit, key update, the
// exporters and the failure of the HKDF context.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "ssl/tls13_enc_local.h"
#include "support/counting_allocator.h"
#include "support/raised_error.h"
#include "tests/ssl/keysched_fixture.h"
#include "tolvane/kdf.h"

namespace {

using qz_test::bytes;
using qz_test::hex;
using qz_test::text_bytes;
using qz_test::unhex;
using ssl_test::keylog_lines;

// The value statem.state holds after a fatal error; the tests compare against it to tell a failure
// that ended the connection from one that was only reported.
constexpr int flow_error = 1;
// Each name gives the side and its direction. On a server, server_write installs the server's own
// sending keys and server_read the keys made from the client's secret.
constexpr int cc_server_write = SSL3_CHANGE_CIPHER_SERVER_WRITE;
constexpr int cc_server_read = SSL3_CHANGE_CIPHER_SERVER_READ;
constexpr int cc_client_write = SSL3_CHANGE_CIPHER_CLIENT_WRITE;
constexpr int cc_client_read = SSL3_CHANGE_CIPHER_CLIENT_READ;

// The named values of one RFC 8448 trace (the first of each name).
std::map<std::string, bytes> read_trace(const std::string& name) {
  std::istringstream lines(qz_test::read_file("rfc8448/" + name + ".tsv"));
  std::map<std::string, bytes> values;
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::vector<std::string> cols;
    std::stringstream fields(line);
    std::string col;
    while (std::getline(fields, col, '\t')) cols.push_back(col);
    // Column 4 is the name and column 5 the value in hex, counted from 0. Rows without a name or
    // with fewer than six columns are skipped, and emplace leaves an existing name alone, so a
    // repeated one keeps its first value. The tests read with at(), which throws on a name the
    // trace lacks.
    if (cols.size() >= 6 && !cols[4].empty()) values.emplace(cols[4], unhex(cols[5]));
  }
  return values;
}

bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// HKDF-Expand with an info given byte for byte.
bytes hkdf_expand(const EVP_MD* md, const bytes& secret, const bytes& info, std::size_t len) {
  // Built on the public EVP interface alone, so that expected values do not pass through
  // tls13_hkdf_expand, the function they check. The steps use EXPECT because ASSERT cannot be used
  // in a function that returns a value.
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
  bytes out(len);
  EXPECT_GT(EVP_PKEY_derive_init(pctx), 0);
  // Expand only: secret already is the pseudorandom key. The default mode would run an extract
  // first and give other bytes.
  EXPECT_GT(EVP_PKEY_CTX_hkdf_mode(pctx, EVP_PKEY_HKDEF_MODE_EXPAND_ONLY), 0);
  EXPECT_GT(EVP_PKEY_CTX_set_hkdf_md(pctx, md), 0);
  EXPECT_GT(EVP_PKEY_CTX_set1_hkdf_key(pctx, secret.data(), static_cast<int>(secret.size())), 0);
  EXPECT_GT(EVP_PKEY_CTX_add1_hkdf_info(pctx, info.data(), static_cast<int>(info.size())), 0);
  EXPECT_GT(EVP_PKEY_derive(pctx, out.data(), &len), 0);
  EVP_PKEY_CTX_free(pctx);
  return out;
}

// A protected record under an installed context: sealed with the nonce of
// sequence 0 and compared with the record on the wire, or opened.
bytes gcm_record(EVP_CIPHER_CTX* ctx, const unsigned char* iv, const bytes& header,
                 const bytes& content, bool seal) {
  // Sealing adds a 16-byte tag. When opening, content ends with that tag and must be at least 16
  // bytes long; the result is cut back to the length without it.
  bytes out(content.size() + (seal ? 16 : 0));
  int n = 0, m = 0;
  // Null cipher and key with -1 for the direction keep what tls13_change_cipher_state installed;
  // only the nonce is set. The nonce of a record is the IV xored with the sequence number, so for
  // sequence 0 it is the IV itself.
  EXPECT_GT(EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, iv, -1), 0);
  // With a null output the bytes count as additional data: TLS 1.3 authenticates the five-byte
  // record header without encrypting it.
  EXPECT_GT(EVP_CipherUpdate(ctx, nullptr, &n, header.data(), static_cast<int>(header.size())), 0);
  if (seal) {
    EXPECT_GT(
        EVP_CipherUpdate(ctx, out.data(), &n, content.data(), static_cast<int>(content.size())), 0);
    EXPECT_GT(EVP_CipherFinal_ex(ctx, out.data() + n, &m), 0);
    EXPECT_GT(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_GET_TAG, 16, out.data() + content.size()), 0);
    return cat({header, out});
  }
  const std::size_t body = content.size() - 16;
  bytes tag(content.end() - 16, content.end());
  // Final compares against the tag set here, so it has to be in place first. A wrong key, IV or
  // header shows up as a failed Final.
  EXPECT_GT(EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_TAG, 16, tag.data()), 0);
  EXPECT_GT(EVP_CipherUpdate(ctx, out.data(), &n, content.data(), static_cast<int>(body)), 0);
  EXPECT_GT(EVP_CipherFinal_ex(ctx, out.data() + n, &m), 0) << "tag";
  out.resize(body);
  return out;
}

// Walks the TLS 1.3 operations step by step on the fixture's connection: transcript() feeds
// handshake bytes, logged() gives back a secret from the key log under its label. A secret depends
// on what the transcript holds when it is derived, so the order of transcript() and
// tls13_change_cipher_state in the tests is part of what they check.
class Tls13KeyTest : public ssl_test::KeyschedTest {
 protected:
  const EVP_MD* sha256() const { return EVP_sha256(); }
  // Selects the suite, whose hash and cipher the later calls use, and then starts a fresh
  // handshake buffer. It therefore runs before the first transcript() call of a test.
  void tls13(const char* suite = "TLS_AES_128_GCM_SHA256") {
    use_suite(0x304, tlsv1_3_method(), suite);
    ASSERT_EQ(ssl3_init_finished_mac(s()), 1);
  }
};

// The strings are names in the map of read_trace. The record names lack their ending: the test
// appends _plaintext for what goes into a record and _wire for its protected form.
struct trace_case {
  const char* name;
  // The server's messages of its first flight after ServerHello, and the
  // client's before its Finished.
  std::vector<std::string> server_flight, client_flight;
  std::string server_record, client_record;
};

// A server walks each 1-RTT trace: every secret in the key log, the IVs,
// both Finished, the resumption and exporter secrets, and the handshake
// records sealed (server) and opened (client) with the installed keys.
TEST_F(Tls13KeyTest, Rfc8448TracesFromTheServerSide) {
  const std::string ee = "server_EncryptedExtensions_message", cert = "server_Certificate_message",
                    cv = "server_CertificateVerify_message";
  const trace_case cases[] = {
      {"simple-1rtt",
       {ee, cert, cv},
       {},
       "server_EncryptedExtensions+Certificate+CertificateVerify+Finished_record",
       "client_Finished_record"},
      {"compatibility-mode",
       {ee, cert, cv},
       {},
       "server_EncryptedExtensions+Certificate+CertificateVerify+Finished_record",
       "client_Finished_record"},
      {"client-authentication",
       {ee, "server_CertificateRequest_message", cert, cv},
       {"client_Certificate_message", "client_CertificateVerify_message"},
       "server_EncryptedExtensions+CertificateRequest+Certificate+CertificateVerify+Finished_"
       "record",
       "client_Certificate+CertificateVerify+Finished_record"},
  };
  for (const trace_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = read_trace(c.name);
    // The three traces share one connection. Without dropping the old handshake buffer, the log
    // lines and the finished lengths, the second trace would start on remains of the first.
    ssl3_free_digest_list(s());
    keylog_lines.clear();
    s_->server = 1;
    tls13();
    s3()->tmp.finish_md_len = 0;
    s3()->tmp.peer_finish_md_len = 0;
    const bytes& ch = v.at("client_ClientHello_message");
    // The random follows one byte of message type, three of length and two of version, hence
    // offset 6. Key log lines carry it to identify the connection.
    std::memcpy(s3()->client_random, ch.data() + 6, 32);
    transcript(ch);
    transcript(v.at("server_ServerHello_message"));

    // No PSK: the early secret is the extract of zeros with an empty salt.
    ASSERT_EQ(tls13_generate_secret(s(), sha256(), nullptr, nullptr, 0, s_->early_secret), 1);
    EXPECT_EQ(hex(s_->early_secret, 32), hex(v.at("early_secret")));
    ASSERT_EQ(tls13_setup_key_block(s()), 1);
    const bytes& shared = v.at("ecdhe_shared_secret");
    ASSERT_EQ(tls13_generate_handshake_secret(s(), shared.data(), shared.size()), 1);
    EXPECT_EQ(hex(s_->handshake_secret, 32), hex(v.at("handshake_secret")));

    // Both handshake secrets cover ClientHello and ServerHello only, so the read keys below are
    // installed as well before the server's flight enters the transcript.
    ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_HANDSHAKE | cc_server_write), 1);
    EXPECT_EQ(logged("SERVER_HANDSHAKE_TRAFFIC_SECRET"),
              hex(v.at("server_handshake_traffic_secret")));
    EXPECT_EQ(hex(s_->write_iv, 12), hex(v.at("server_handshake_write_iv")));
    EXPECT_EQ(hex(s_->server_finished_secret, 32), hex(v.at("server_finished_key")));
    const bytes& server_wire = v.at(c.server_record + "_wire");
    // The type byte 22 (handshake) follows the plaintext inside the encryption, as TLS 1.3 hides
    // the real type there. bytes{22} is one byte of that value; with parentheses it would be 22
    // zero bytes.
    EXPECT_EQ(hex(gcm_record(s_->enc_write_ctx, s_->write_iv,
                             bytes(server_wire.begin(), server_wire.begin() + 5),
                             cat({v.at(c.server_record + "_plaintext"), bytes{22}}), true)),
              hex(server_wire));

    ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_HANDSHAKE | cc_server_read), 1);
    EXPECT_EQ(logged("CLIENT_HANDSHAKE_TRAFFIC_SECRET"),
              hex(v.at("client_handshake_traffic_secret")));
    EXPECT_EQ(hex(s_->read_iv, 12), hex(v.at("client_handshake_write_iv")));
    EXPECT_EQ(hex(s_->client_finished_secret, 32), hex(v.at("client_finished_key")));
    const bytes& client_wire = v.at(c.client_record + "_wire");
    EXPECT_EQ(hex(gcm_record(s_->enc_read_ctx, s_->read_iv,
                             bytes(client_wire.begin(), client_wire.begin() + 5),
                             bytes(client_wire.begin() + 5, client_wire.end()), false)),
              hex(cat({v.at(c.client_record + "_plaintext"), bytes{22}})));

    // A Finished covers the messages before it, not itself. So the flight goes in first, the MAC
    // is taken, and only then the Finished message joins the transcript. The client's Finished
    // below follows the same order.
    for (const std::string& m : c.server_flight) transcript(v.at(m));
    unsigned char fin[EVP_MAX_MD_SIZE];
    ASSERT_EQ(tls13_final_finish_mac(s(), "server finished", 15, fin), 32u);
    EXPECT_EQ(hex(fin, 32), hex(v.at("server_finished_verify_data")));
    transcript(v.at("server_Finished_message"));

    std::size_t master_len = 0;
    ASSERT_EQ(
        tls13_generate_master_secret(s(), s_->master_secret, s_->handshake_secret, 32, &master_len),
        1);
    EXPECT_EQ(master_len, 32u);
    EXPECT_EQ(hex(s_->master_secret, 32), hex(v.at("master_secret")));
    // Runs with the transcript ending at the server's Finished, the point to which the application
    // and exporter secrets are bound. The client's messages must not be in it yet.
    ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_APPLICATION | cc_server_write), 1);
    EXPECT_EQ(logged("SERVER_TRAFFIC_SECRET_0"), hex(v.at("server_application_traffic_secret_0")));
    EXPECT_EQ(logged("EXPORTER_SECRET"), hex(v.at("exporter_master_secret")));
    EXPECT_EQ(hex(s_->write_iv, 12), hex(v.at("server_application_write_iv")));

    for (const std::string& m : c.client_flight) transcript(v.at(m));
    ASSERT_EQ(tls13_final_finish_mac(s(), "client finished", 15, fin), 32u);
    EXPECT_EQ(hex(fin, 32), hex(v.at("client_finished_verify_data")));
    transcript(v.at("client_Finished_message"));
    // Two secrets with different ranges meet in this call: the client's application secret covers
    // the transcript to the server's Finished, the resumption secret runs to the client's. The
    // first can therefore not be taken from the transcript as it now stands.
    ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_APPLICATION | cc_server_read), 1);
    EXPECT_EQ(logged("CLIENT_TRAFFIC_SECRET_0"), hex(v.at("client_application_traffic_secret_0")));
    EXPECT_EQ(hex(s_->read_iv, 12), hex(v.at("client_application_write_iv")));
    EXPECT_EQ(hex(s_->resumption_master_secret, 32), hex(v.at("resumption_master_secret")));
    EXPECT_EQ(s_->statem.enc_write_state, 0);
  }
}

// The client's side of the simple trace: its own Finished and the keys it
// reads (the server's) and writes.
TEST_F(Tls13KeyTest, Rfc8448SimpleTraceFromTheClientSide) {
  auto v = read_trace("simple-1rtt");
  s_->server = 0;
  tls13();
  const bytes& ch = v.at("client_ClientHello_message");
  std::memcpy(s3()->client_random, ch.data() + 6, 32);
  transcript(ch);
  transcript(v.at("server_ServerHello_message"));
  ASSERT_EQ(tls13_generate_secret(s(), sha256(), nullptr, nullptr, 0, s_->early_secret), 1);
  ASSERT_EQ(tls13_setup_key_block(s()), 1);
  const bytes& shared = v.at("ecdhe_shared_secret");
  ASSERT_EQ(tls13_generate_handshake_secret(s(), shared.data(), shared.size()), 1);
  ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_HANDSHAKE | cc_client_read), 1);
  EXPECT_EQ(hex(s_->read_iv, 12), hex(v.at("server_handshake_write_iv")));
  ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_HANDSHAKE | cc_client_write), 1);
  EXPECT_EQ(hex(s_->write_iv, 12), hex(v.at("client_handshake_write_iv")));
  for (const char* m : {"server_EncryptedExtensions_message", "server_Certificate_message",
                        "server_CertificateVerify_message", "server_Finished_message"}) {
    transcript(v.at(m));
  }
  std::size_t len = 0;
  ASSERT_EQ(tls13_generate_master_secret(s(), s_->master_secret, s_->handshake_secret, 32, &len),
            1);
  // The client can read application data as soon as the server's Finished is in, while its own
  // Finished still goes out under handshake keys. So the write keys change only after that
  // message.
  ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_APPLICATION | cc_client_read), 1);
  EXPECT_EQ(hex(s_->read_iv, 12), hex(v.at("server_application_write_iv")));
  unsigned char fin[32];
  ASSERT_EQ(tls13_final_finish_mac(s(), "client finished", 15, fin), 32u);
  EXPECT_EQ(hex(fin, 32), hex(v.at("client_finished_verify_data")));
  transcript(v.at("client_Finished_message"));
  ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_APPLICATION | cc_client_write), 1);
  EXPECT_EQ(hex(s_->write_iv, 12), hex(v.at("client_application_write_iv")));
  EXPECT_EQ(logged("CLIENT_TRAFFIC_SECRET_0"), hex(v.at("client_application_traffic_secret_0")));
}

// The resumed 0-RTT trace from the client: the early secret from the first
// trace's resumption PSK, the early keys over the whole ClientHello (with
// its binders) sealing the early data, then the PSK-DHE handshake secret.
TEST_F(Tls13KeyTest, Rfc8448ResumedZeroRttFromTheClientSide) {
  const auto first = read_trace("simple-1rtt");
  auto v = read_trace("resumed-0rtt");
  s_->server = 0;
  tls13();
  s_->early_data_state = 2;
  s_->max_early_data = 16384;
  session_.ext.max_early_data = 16384;
  const bytes& psk = first.at("resumption_psk");
  ASSERT_EQ(tls13_generate_secret(s(), sha256(), nullptr, psk.data(), psk.size(), s_->early_secret),
            1);
  EXPECT_EQ(hex(s_->early_secret, 32), hex(v.at("early_secret")));

  const bytes& ch = v.at("client_ClientHello_record_plaintext");
  std::memcpy(s3()->client_random, ch.data() + 6, 32);
  transcript(ch);
  // ServerHello must not be in the transcript yet, as the early secrets cover the ClientHello
  // alone. The call also works before tls13_setup_key_block, which runs only once ServerHello is
  // in.
  ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_EARLY | cc_client_write), 1);
  EXPECT_EQ(logged("CLIENT_EARLY_TRAFFIC_SECRET"), hex(v.at("client_early_traffic_secret")));
  EXPECT_EQ(logged("EARLY_EXPORTER_SECRET"), hex(v.at("early_exporter_master_secret")));
  EXPECT_EQ(hex(s_->write_iv, 12), hex(v.at("client_early_application_write_iv")));
  EXPECT_EQ(s_->statem.enc_write_state, 2);
  const bytes& wire = v.at("client_application_data_record_wire");
  EXPECT_EQ(
      hex(gcm_record(s_->enc_write_ctx, s_->write_iv, bytes(wire.begin(), wire.begin() + 5),
                     cat({v.at("client_application_data_record_plaintext"), bytes{23}}), true)),
      hex(wire));

  transcript(v.at("server_ServerHello_message"));
  ASSERT_EQ(tls13_setup_key_block(s()), 1);
  const bytes& shared = v.at("ecdhe_shared_secret");
  ASSERT_EQ(tls13_generate_handshake_secret(s(), shared.data(), shared.size()), 1);
  EXPECT_EQ(hex(s_->handshake_secret, 32), hex(v.at("handshake_secret")));
  ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_HANDSHAKE | cc_client_read), 1);
  EXPECT_EQ(logged("SERVER_HANDSHAKE_TRAFFIC_SECRET"),
            hex(v.at("server_handshake_traffic_secret")));
  EXPECT_EQ(hex(s_->read_iv, 12), hex(v.at("server_handshake_write_iv")));
}

// ACVP TLS 1.3 KDF: the transcript grows by the four randoms; every secret
// of the schedule through the operations, in the three running modes.
TEST_F(Tls13KeyTest, AcvpKeySchedule) {
  const std::string content =
      qz_test::read_file("acvp/TLS-v1.3-KDF-RFC8446/internalProjection.json");
  const qz_test::json doc = qz_test::json_parser(content).parse();
  // Checked after the loops: with a file that parses to no groups, nothing else here would fail.
  int cases = 0;
  for (const auto& group : doc["testGroups"].items) {
    const bool sha384 = group["hmacAlg"].str == "SHA2-384";
    const std::string mode = group["runningMode"].str;
    const EVP_MD* md = sha384 ? EVP_sha384() : EVP_sha256();
    const std::size_t len = sha384 ? 48 : 32;
    for (const auto& t : group["tests"].items) {
      SCOPED_TRACE("tcId " + std::to_string(t["tcId"].integer()));
      ssl3_free_digest_list(s());
      keylog_lines.clear();
      s_->server = 1;
      tls13(sha384 ? "TLS_AES_256_GCM_SHA384" : "TLS_AES_128_GCM_SHA256");
      ASSERT_EQ(tls13_setup_key_block(s()), 1);
      const bytes psk = t["psk"].hex_bytes(), dhe = t["dhe"].hex_bytes();
      // DHE runs without a PSK and PSK without a shared secret; another mode uses both. A missing
      // input goes in as null with length 0, and the schedule puts zeros in its place.
      const bool with_psk = mode != "DHE", with_dhe = mode != "PSK";
      ASSERT_EQ(tls13_generate_secret(s(), md, nullptr, with_psk ? psk.data() : nullptr,
                                      with_psk ? psk.size() : 0, s_->early_secret),
                1);
      // The vectors do not contain messages; their random values are hashed directly where
      // ClientHello, ServerHello and the two Finished would stand.
      transcript(t["helloClientRandom"].hex_bytes());
      ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_EARLY | cc_server_read), 1);
      EXPECT_EQ(logged("CLIENT_EARLY_TRAFFIC_SECRET"),
                hex(t["clientEarlyTrafficSecret"].hex_bytes()));
      EXPECT_EQ(logged("EARLY_EXPORTER_SECRET"), hex(t["earlyExporterMasterSecret"].hex_bytes()));

      transcript(t["helloServerRandom"].hex_bytes());
      ASSERT_EQ(tls13_generate_handshake_secret(s(), with_dhe ? dhe.data() : nullptr,
                                                with_dhe ? dhe.size() : 0),
                1);
      ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_HANDSHAKE | cc_server_write), 1);
      ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_HANDSHAKE | cc_server_read), 1);
      EXPECT_EQ(logged("SERVER_HANDSHAKE_TRAFFIC_SECRET"),
                hex(t["serverHandshakeTrafficSecret"].hex_bytes()));
      EXPECT_EQ(logged("CLIENT_HANDSHAKE_TRAFFIC_SECRET"),
                hex(t["clientHandshakeTrafficSecret"].hex_bytes()));

      transcript(t["finishedServerRandom"].hex_bytes());
      std::size_t master_len = 0;
      ASSERT_EQ(tls13_generate_master_secret(s(), s_->master_secret, s_->handshake_secret, len,
                                             &master_len),
                1);
      EXPECT_EQ(master_len, len);
      ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_APPLICATION | cc_server_write), 1);
      EXPECT_EQ(logged("SERVER_TRAFFIC_SECRET_0"),
                hex(t["serverApplicationTrafficSecret"].hex_bytes()));
      EXPECT_EQ(logged("EXPORTER_SECRET"), hex(t["exporterMasterSecret"].hex_bytes()));

      transcript(t["finishedClientRandom"].hex_bytes());
      ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_APPLICATION | cc_server_read), 1);
      EXPECT_EQ(logged("CLIENT_TRAFFIC_SECRET_0"),
                hex(t["clientApplicationTrafficSecret"].hex_bytes()));
      EXPECT_EQ(hex(s_->resumption_master_secret, len),
                hex(t["resumptionMasterSecret"].hex_bytes()));
      ++cases;
    }
  }
  EXPECT_EQ(cases, 250);
}

// The HkdfLabel of the client handshake traffic secret with SHA-256:
// length 32, label length 18 ("tls13 c hs traffic"), then the 32-byte hash.
TEST_F(Tls13KeyTest, HkdfLabelBytes) {
  tls13();
  const bytes secret(32, 0x11), hash(32, 0x22);
  unsigned char out[32];
  // The label goes in without the prefix: 12 bytes here, and with the 6 of "tls13 " in front the
  // length byte becomes 18, or 0x12. The info below starts with the output length in two bytes,
  // 0x00 0x20 for 32.
  ASSERT_EQ(tls13_hkdf_expand(s(), sha256(), secret.data(), label_bytes("c hs traffic"), 12,
                              hash.data(), hash.size(), out, sizeof out, 1),
            1);
  const bytes info =
      cat({bytes{0x00, 0x20, 0x12}, text_bytes("tls13 c hs traffic"), bytes{0x20}, hash});
  EXPECT_EQ(hex(out, 32), hex(hkdf_expand(sha256(), secret, info, 32)));
}

// 249 label bytes fit the one-byte length with the prefix; 250 do not:
// the exporter refuses them without an alert, the handshake with one.
TEST_F(Tls13KeyTest, LabelLimit) {
  tls13();
  s3()->previous_server_finished_len = 12;  // the handshake is done
  // The prefix takes 6 bytes: 249 + 6 = 255 is the largest value one byte holds, 250 + 6 = 256 is
  // past it.
  const std::string fits(249, 'l'), too_long(250, 'l');
  unsigned char out[16];
  EXPECT_EQ(
      tls13_export_keying_material(s(), out, sizeof out, fits.data(), fits.size(), nullptr, 0, 0),
      1);
  EXPECT_EQ(tls13_export_keying_material(s(), out, sizeof out, too_long.data(), too_long.size(),
                                         nullptr, 0, 0),
            0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_TLS13_HKDF_EXPAND,
                                   SSL_R_TLS_ILLEGAL_EXPORTER_LABEL, "ssl/tls13_hkdf"}));
  // Has to be checked before the fatal call below, which puts the state into error.
  EXPECT_NE(s_->statem.state, flow_error);
  EXPECT_EQ(tls13_hkdf_expand(s(), sha256(), s_->master_secret, label_bytes(too_long.data()),
                              too_long.size(), nullptr, 0, out, sizeof out, 1),
            0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_TLS13_HKDF_EXPAND, ERR_R_INTERNAL_ERROR,
                                   "ssl/tls13_hkdf"}));
  EXPECT_EQ(s_->statem.state, flow_error);
}

// Exporter: use-context 0 is the empty context; both follow RFC 8446 7.5.
TEST_F(Tls13KeyTest, ExporterContexts) {
  tls13();
  s3()->previous_server_finished_len = 12;  // the handshake is done
  // Set by hand, so the expected output can be computed from 32 known bytes without running the
  // schedule.
  std::memset(s_->exporter_master_secret, 0x45, 32);
  const unsigned char ctx3[3] = {1, 2, 3};
  unsigned char none[24], empty[24], three[24];
  // The context and its length are passed, yet with the flag 0 they are ignored: the output equals
  // the one for a context of length 0.
  ASSERT_EQ(tls13_export_keying_material(s(), none, 24, "EXPORTER-x", 10, ctx3, 3, 0), 1);
  ASSERT_EQ(tls13_export_keying_material(s(), empty, 24, "EXPORTER-x", 10, ctx3, 0, 1), 1);
  ASSERT_EQ(tls13_export_keying_material(s(), three, 24, "EXPORTER-x", 10, ctx3, 3, 1), 1);
  EXPECT_EQ(hex(none, 24), hex(empty, 24));
  EXPECT_NE(hex(none, 24), hex(three, 24));

  auto digest = [](const bytes& data) {
    bytes out(32);
    EVP_Digest(data.data(), data.size(), out.data(), nullptr, EVP_sha256(), nullptr);
    return out;
  };
  // First step: a secret for this label, expanded over the hash of empty input. The length byte 16
  // is 6 for the prefix plus 10 for the label.
  const bytes secret = hkdf_expand(
      sha256(), bytes(32, 0x45),
      cat({bytes{0x00, 0x20, 16}, text_bytes("tls13 EXPORTER-x"), bytes{0x20}, digest({})}), 32);
  // Second step: the fixed label "exporter" with the hash of the context; 24 is the output length
  // and 14 the label length, 6 + 8.
  const bytes expected = hkdf_expand(
      sha256(), secret,
      cat({bytes{0x00, 24, 14}, text_bytes("tls13 exporter"), bytes{0x20}, digest({1, 2, 3})}), 24);
  EXPECT_EQ(hex(three, 24), hex(expected));

  // Before the server Finished, and without accepted early data: nothing.
  s3()->previous_server_finished_len = 0;
  EXPECT_EQ(tls13_export_keying_material(s(), three, 24, "EXPORTER-x", 10, ctx3, 3, 1), 0);
  EXPECT_EQ(tls13_export_keying_material_early(s(), three, 24, "EXPORTER-x", 10, ctx3, 3), 0);
}

// A key update renews only this side's sending secret and sequence.
TEST_F(Tls13KeyTest, KeyUpdateChangesOneDirection) {
  tls13();
  ASSERT_EQ(tls13_setup_key_block(s()), 1);
  s_->server = 1;
  std::memset(s_->server_app_traffic_secret, 0x51, 32);
  std::memset(s_->client_app_traffic_secret, 0xc1, 32);
  // Made by hand because no tls13_change_cipher_state has run here to create them before the
  // update.
  s_->enc_write_ctx = EVP_CIPHER_CTX_new();
  s_->enc_read_ctx = EVP_CIPHER_CTX_new();
  std::memset(s_->rlayer.write_sequence, 7, 8);
  std::memset(s_->rlayer.read_sequence, 9, 8);
  ASSERT_EQ(tls13_update_key(s(), 1), 1);
  // The label has 6 + 11 = 17 bytes and the closing zero is the length of an absent hash: the new
  // secret depends on the old one alone, not on the transcript.
  const bytes info = cat({bytes{0x00, 0x20, 17}, text_bytes("tls13 traffic upd"), bytes{0}});
  EXPECT_EQ(hex(s_->server_app_traffic_secret, 32),
            hex(hkdf_expand(sha256(), bytes(32, 0x51), info, 32)));
  EXPECT_EQ(hex(s_->client_app_traffic_secret, 32), hex(bytes(32, 0xc1)));
  // A new key starts again at sequence 0, and the 9s in the read sequence show that the other
  // direction was left alone.
  EXPECT_EQ(hex(s_->rlayer.write_sequence, 8), hex(bytes(8, 0)));
  EXPECT_EQ(hex(s_->rlayer.read_sequence, 8), hex(bytes(8, 9)));
  EXPECT_EQ(s_->statem.enc_write_state, 0);

  // Receiving: the peer's secret and the read sequence.
  ASSERT_EQ(tls13_update_key(s(), 0), 1);
  EXPECT_EQ(hex(s_->client_app_traffic_secret, 32),
            hex(hkdf_expand(sha256(), bytes(32, 0xc1), info, 32)));
  EXPECT_EQ(hex(s_->rlayer.read_sequence, 8), hex(bytes(8, 0)));
}

// CCM-8 suites: a 12-byte IV and an 8-byte tag.
TEST_F(Tls13KeyTest, Ccm8InstallsItsTag) {
  s_->server = 1;
  tls13("TLS_AES_128_CCM_8_SHA256");
  transcript(text_bytes("hello"));
  ASSERT_EQ(tls13_setup_key_block(s()), 1);
  ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_HANDSHAKE | cc_server_write), 1);
  int ivlen = 0;
  ASSERT_EQ(EVP_CIPHER_CTX_ctrl(s_->enc_write_ctx, EVP_CTRL_GET_IVLEN, 0, &ivlen), 1);
  EXPECT_EQ(ivlen, 12);
  // A record header as the cipher control takes it: eight bytes of sequence, type 23, version 3 3
  // and a length of 40. The control returns the tag length.
  unsigned char aad[13] = {0, 0, 0, 0, 0, 0, 0, 0, 23, 3, 3, 0, 40};
  EXPECT_EQ(EVP_CIPHER_CTX_ctrl(s_->enc_write_ctx, EVP_CTRL_AEAD_TLS1_AAD, 13, aad), 8);
}

// A client installing early keys may then write only alerts in the clear.
TEST_F(Tls13KeyTest, ClientEarlyKeysLeavePlainAlerts) {
  s_->server = 0;
  tls13();
  ASSERT_EQ(tls13_setup_key_block(s()), 1);
  transcript(text_bytes("ClientHello"));
  ASSERT_EQ(tls13_change_cipher_state(s(), SSL3_CC_EARLY | cc_client_write), 1);
  EXPECT_EQ(s_->statem.enc_write_state, 2);
  EXPECT_FALSE(logged("CLIENT_EARLY_TRAFFIC_SECRET").empty());

  // Without buffered messages there is nothing to hash.
  ssl3_free_digest_list(s());
  // Starts an empty buffer, so the call below finds a transcript of length 0 and fails with a bad
  // handshake length.
  ASSERT_EQ(ssl3_init_finished_mac(s()), 1);
  EXPECT_EQ(tls13_change_cipher_state(s(), SSL3_CC_EARLY | cc_client_write), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_TLS13_CHANGE_CIPHER_STATE,
                                   SSL_R_BAD_HANDSHAKE_LENGTH, "ssl/tls13_enc_keys"}));
}

// When the HKDF context cannot be made the failure is reported: with the
// fatal flag through the fatal path, else as an error.
class Tls13AllocationTest : public Tls13KeyTest {
 protected:
  void prepare() override { ASSERT_TRUE(qz_test::counting_allocator::install()); }
  void TearDown() override {
    // Lifts the limit before the base class cleans up, in case a test stopped while it was 0.
    qz_test::counting_allocator::allocations_left = -1;
    Tls13KeyTest::TearDown();
  }
};

TEST_F(Tls13AllocationTest, HkdfContextFailureIsReported) {
  tls13();
  unsigned char out[16];
  // The nonfatal form has to come first: a fatal one leaves statem.state in error, and the check
  // at the end of the loop would then fail for 0.
  for (int fatal : {0, 1}) {
    ERR_clear_error();
    // A budget of 0 makes the next allocation fail. It is lifted right after the call, before the
    // assertions and the error queue may need memory themselves.
    qz_test::counting_allocator::allocations_left = 0;
    const int r = tls13_hkdf_expand(s(), sha256(), s_->master_secret, label_bytes("key"), 3,
                                    nullptr, 0, out, sizeof out, fatal);
    qz_test::counting_allocator::allocations_left = -1;
    EXPECT_EQ(r, 0);
    // The digest layer reports first; the fatal form's alert may add more.
    bool reported = false;
    for (unsigned long e; (e = ERR_get_error()) != 0;) {
      reported |= ERR_GET_LIB(e) == ERR_LIB_SSL && ERR_GET_FUNC(e) == SSL_F_TLS13_HKDF_EXPAND &&
                  ERR_GET_REASON(e) == ERR_R_MALLOC_FAILURE;
    }
    EXPECT_TRUE(reported) << fatal;
    EXPECT_EQ(s_->statem.state == flow_error, fatal == 1);
  }
}

}  // namespace
