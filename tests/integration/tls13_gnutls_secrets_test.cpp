// The secrets of a connection equal the peer's: our key-log lines are the
// lines GnuTLS writes to SSLKEYLOGFILE for the same connection, and our
// exported keying material is what gnutls-cli/gnutls-serv --keymatexport
// and NSS tstclnt -x print, with and without a context. TLS 1.2 and 1.3,
// both roles.
#include <algorithm>
#include <set>
#include <sstream>

#include "integration/tls13_gnutls_fixture.h"
// The call forms above come first.
#include "support/vector_files.h"

namespace {

using namespace std::chrono_literals;
using qz_test::PeerProcess;

// Both ends must derive with the same label and size, so these two constants feed our own export
// call as well as the command lines of the peers. The EXPERIMENTAL prefix is the one the exporter
// standard leaves open for labels that are not registered.
constexpr char kLabel[] = "EXPERIMENTAL-quorza";
constexpr std::size_t kExportSize = 32;

// One row drives a connection in each role. key_log_labels does two jobs: its size is the number
// of distinct lines we must write, and its entries pick which of the peer's lines are compared.
struct Version {
  const char* name;
  int version;
  std::string peer_priority;
  // Null leaves the context's cipher list as it is, since TLS 1.3 suites are not chosen through
  // that list.
  const char* ciphers;  // ours below TLS 1.3
  std::vector<std::string> key_log_labels;
};

// The TLS 1.3 row has to stay first, because the tstclnt test takes it by index. TLS 1.3 logs one
// line for each traffic or exporter secret, five here, while TLS 1.2 logs its single master secret
// under CLIENT_RANDOM.
const Version kVersions[] = {
    {"TLS 1.3",
     qz_test::kTls13,
     std::string(qz_test::kTls13Priority) + ":-GROUP-ALL:+GROUP-X25519",
     nullptr,
     {"CLIENT_HANDSHAKE_TRAFFIC_SECRET", "SERVER_HANDSHAKE_TRAFFIC_SECRET",
      "CLIENT_TRAFFIC_SECRET_0", "SERVER_TRAFFIC_SECRET_0", "EXPORTER_SECRET"}},
    {"TLS 1.2",
     0x0303,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+PSK:-CIPHER-ALL:+AES-128-GCM",
     "PSK-AES128-GCM-SHA256",
     {"CLIENT_RANDOM"}},
};

// The key-log callback has no argument for user data, so the lines gather in one list shared by
// the whole process. context_for empties it for each connection.
std::vector<std::string>& our_key_log() {
  static std::vector<std::string> lines;
  return lines;
}

// OpenSSL hands over the line without a newline, the same form std::getline gives for the peer's
// file, so the two compare as plain strings.
void note_key_log(const SSL*, const char* line) { our_key_log().emplace_back(line); }

// The peer's lines of the labels we write, in a set as ours.
std::set<std::string> peer_key_log(const std::string& path,
                                   const std::vector<std::string>& labels) {
  // A set, because the two sides may write their lines in a different order. A file that cannot be
  // opened gives an empty set, which then fails against our lines.
  std::set<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    // A line without a space is taken whole as its label, and so is dropped unless it equals a
    // listed one.
    const std::string label = line.substr(0, line.find(' '));
    if (std::find(labels.begin(), labels.end(), label) != labels.end()) lines.insert(line);
  }
  return lines;
}

// The keying material blocks tstclnt prints ("Keying Material:" and lines
// of colon-separated hex bytes), each as plain hex.
std::vector<std::string> tstclnt_exports(const std::string& output) {
  std::vector<std::string> blocks;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    // The test for npos must come first: substr throws when it is given npos as its start, which a
    // blank line would cause.
    if (line.find_first_not_of(' ') == std::string::npos ||
        line.substr(line.find_first_not_of(' ')) != "Keying Material:") {
      continue;
    }
    std::string block;
    // A block runs while lines hold only spaces, lowercase hex digits and colons, with at least
    // one colon. A line "   00:ff:10" adds "00ff10". The line that ends the block is consumed here
    // and not tested as a heading.
    while (std::getline(in, line) &&
           line.find_first_not_of(" 0123456789abcdef:") == std::string::npos &&
           line.find(':') != std::string::npos) {
      for (char c : line) {
        if (c != ' ' && c != ':') block += c;
      }
    }
    blocks.push_back(block);
  }
  return blocks;
}

class Tls13GnutlsSecrets : public qz_test::Tls13GnutlsTest {
 protected:
  // Call this before the handshake: it drops the lines of the connection before, and secrets are
  // logged while the handshake runs.
  SSL_CTX* context_for(const Version& v, bool server) {
    our_key_log().clear();
    SSL_CTX* ctx = context(server, v.version);
    if (v.ciphers != nullptr) EXPECT_EQ(SSL_CTX_set_cipher_list(ctx, v.ciphers), 1);
    SSL_CTX_set_keylog_callback(ctx, note_key_log);
    return ctx;
  }

  // The context's length is passed apart from its pointer because a context may hold zero bytes.
  // use_context is a separate flag since TLS 1.2 derives different material for an empty context
  // than for none.
  static std::string exported(SSL* s, const char* context, std::size_t context_size,
                              bool use_context) {
    unsigned char out[kExportSize];
    const int done = SSL_export_keying_material(s, out, sizeof out, kLabel, std::strlen(kLabel),
                                                reinterpret_cast<const unsigned char*>(context),
                                                context_size, use_context ? 1 : 0);
    EXPECT_EQ(done, 1) << first_error();
    return qz_test::hex(out, sizeof out);
  }

  // The size check catches a label we failed to write or wrote beyond the list; the set comparison
  // then checks the secrets themselves. Run it once the peer has written its log.
  void expect_same_key_log(const Version& v, const std::string& path) {
    const std::set<std::string> ours(our_key_log().begin(), our_key_log().end());
    EXPECT_EQ(ours.size(), v.key_log_labels.size());
    EXPECT_EQ(ours, peer_key_log(path, v.key_log_labels));
  }

  std::vector<std::string> peer_export_arguments() const {
    return {"--keymatexport", kLabel, "--keymatexportsize", std::to_string(kExportSize)};
  }
};

TEST_F(Tls13GnutlsSecrets, OurClientAndGnutlsServ) {
  for (const Version& v : kVersions) {
    SCOPED_TRACE(v.name);
    // Each version gets its own file, for example serv-771.log for 0x0303, so one row's secrets
    // never mix with another's.
    const std::string log = folder_ + "/serv-" + std::to_string(v.version) + ".log";
    PeerProcess server;
    int port = 0;
    ASSERT_TRUE(start_server(server, port, v.peer_priority, peer_export_arguments(),
                             {"SSLKEYLOGFILE=" + log}))
        << server.output();
    SSL_CTX* ctx = context_for(v, false);
    SSL* s = SSL_new(ctx);
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_connect(s), 1) << first_error() << "\n" << server.output();
    // A TLS 1.3 client finishes its handshake before the server has read its Finished. The echoed
    // line shows that the server got through too, before its output is searched.
    EXPECT_TRUE(echoes(s, "hello from quorza\n"));
    const std::string material = exported(s, nullptr, 0, false);
    EXPECT_NE(server.output().find("Key material: " + material), std::string::npos)
        << material << "\n"
        << server.output();
    SSL_shutdown(s);
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    // The server is ended before its log is read, so the file no longer changes under the
    // comparison.
    server.stop();
    expect_same_key_log(v, log);
  }
}

TEST_F(Tls13GnutlsSecrets, GnutlsCliAndOurServer) {
  for (const Version& v : kVersions) {
    SCOPED_TRACE(v.name);
    const std::string log = folder_ + "/cli-" + std::to_string(v.version) + ".log";
    int port = 0;
    const int listener = listen_loopback(&port);
    ASSERT_GE(listener, 0);
    PeerProcess client;
    // The listener is already open, so the client's connection can wait in the queue until
    // BIO_accept_ex takes it.
    ASSERT_TRUE(start_client(client, port, v.peer_priority, peer_export_arguments(),
                             {"SSLKEYLOGFILE=" + log}));
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    SSL_CTX* ctx = context_for(v, true);
    SSL* s = SSL_new(ctx);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
    EXPECT_TRUE(exchanges(s, client, "hello from gnutls\n"));
    // Exported while the connection is still open; the client's output is searched only after the
    // close.
    const std::string material = exported(s, nullptr, 0, false);
    EXPECT_TRUE(closes(s, client));
    EXPECT_NE(client.output().find("Key material: " + material), std::string::npos)
        << material << "\n"
        << client.output();
    expect_same_key_log(v, log);
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    BIO_closesocket(listener);
  }
}

// NSS's client with the external key: it exports once without and once
// with a context after the handshake.
TEST_F(Tls13GnutlsSecrets, TstclntExportsAgainstOurServer) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("tstclnt") && qz_test::program_at_hand("certutil"),
                  "NSS tools (libnss3-tools)");
  const std::string database = folder_ + "/nss";
  std::filesystem::create_directory(database);
  PeerProcess certutil;
  ASSERT_TRUE(certutil.start({"certutil", "-N", "-d", database, "--empty-password"}));
  // The database must be complete before tstclnt opens it, hence the wait for certutil's exit
  // code.
  ASSERT_EQ(certutil.wait(5s), 0) << certutil.output();

  int port = 0;
  const int listener = listen_loopback(&port);
  ASSERT_GE(listener, 0);
  const std::string size = std::to_string(kExportSize);
  PeerProcess client;
  // The -x argument lists exports separated by commas, each as label:size with an optional hex
  // context. Here it reads "EXPERIMENTAL-quorza:32,EXPERIMENTAL-quorza:32:0x00ff10".
  ASSERT_TRUE(
      client.start({"stdbuf", "-o0", "tstclnt", "-d", database, "-h", "127.0.0.1", "-p",
                    std::to_string(port), "-V", "tls1.3:tls1.3", "-z",
                    std::string("0x") + qz_test::kTls13KeyHex + ":" + qz_test::kTls13User, "-x",
                    std::string(kLabel) + ":" + size + "," + kLabel + ":" + size + ":0x00ff10"},
                   true));
  const int fd = BIO_accept_ex(listener, nullptr, 0);
  ASSERT_GE(fd, 0);
  SSL_CTX* ctx = context_for(kVersions[0], true);
  SSL* s = SSL_new(ctx);
  ASSERT_EQ(SSL_set_fd(s, fd), 1);
  ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
  const std::string without_context = exported(s, nullptr, 0, false);
  // The same three bytes as 0x00ff10 on the command line. The length is written out because the
  // first byte is zero, where strlen would stop at 0.
  const std::string with_context = exported(s, "\x00\xff\x10", 3, true);
  // If the two were equal, matching the peer's output would not show that the context entered the
  // derivation.
  EXPECT_NE(without_context, with_context);
  // tstclnt prints them once its handshake is done (unbuffered, as it
  // does not end by itself when its input ends).
  const std::vector<std::string> expected = {without_context, with_context};
  // Polls for at most 200 times 10 ms, about two seconds. Both blocks must match in order, so
  // output caught half printed only means another round; the check after the loop reports the
  // final state.
  for (int i = 0; i < 200 && tstclnt_exports(client.output()) != expected; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(tstclnt_exports(client.output()), expected) << client.output();
  client.stop();
  SSL_free(s);
  SSL_CTX_free(ctx);
  BIO_closesocket(fd);
  BIO_closesocket(listener);
}

}  // namespace
