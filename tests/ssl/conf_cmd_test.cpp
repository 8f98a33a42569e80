// Configuration commands: name forms, role filters, switches, list words and
// the actions of the valued commands on a bound context or connection.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ssl/cert_local.h"
#include "ssl/ssl_conf_local.h"
#include "tests/crypto/conf/conf_fixture.h"
#include "tests/ssl/certtool_pem.h"
#include "tests/ssl/ssl_test_support.h"

namespace {

using conf_test::newest_error;
using conf_test::raised;
using ssl_test::cert_pem;
using ssl_test::ctx_ptr;
using ssl_test::key_pem;
using ssl_test::ssl_ptr;

// Lets conf_ptr release its state through the library's own free call, which also drops CA names
// that were gathered but not handed over by a finish.
struct conf_free {
  void operator()(SSL_CONF_CTX* c) const { SSL_CONF_CTX_free(c); }
};
using conf_ptr = std::unique_ptr<SSL_CONF_CTX, conf_free>;

constexpr unsigned int file = SSL_CONF_FROM_FILE;
constexpr unsigned int cmdline = SSL_CONF_FROM_CMDLINE;
constexpr unsigned int client = SSL_CONF_ROLE_CLIENT;
constexpr unsigned int server = SSL_CONF_ROLE_SERVER;
// The role filters are bits, so "both" makes a state that accepts client and server commands
// alike, while a single role hides the commands of the other.
constexpr unsigned int both = client | server;
constexpr unsigned int show = SSL_CONF_SHOW_ERRORS;

// Builds the expected record for a failed command. Library and function are fixed, so a test gives
// the reason and the exact data text, and the comparison with newest_error() covers all four
// parts.
raised ssl_error(int reason, const std::string& data) {
  return {ERR_LIB_SSL, SSL_F_SSL_CONF_CMD, reason, data};
}

// Gives each test a fresh TLS context. The tests reach straight into its fields, such as options,
// cert and num_tickets, to see what a command changed. A file stored as put("ca.pem", ...) is
// named "QZCONF:ca.pem" in a command.
class ConfCmdTest : public conf_test::ConfTest {
 protected:
  // The base set-up goes first so that the context is created in the environment it prepares. The
  // queue must be empty here because several tests take a non-empty queue later as an error raised
  // by the command under test.
  void SetUp() override {
    ConfTest::SetUp();
    ctx_.reset(SSL_CTX_new(TLS_method()));
    ASSERT_NE(ctx_, nullptr);
    // An absent default configuration file leaves nothing on the queue.
    ASSERT_EQ(ERR_peek_error(), 0u);
  }
  void TearDown() override {
    // Reverse order of SetUp. Without the reset the context would live until the fixture is
    // destroyed, which is after the base has torn down its environment.
    ctx_.reset();
    ConfTest::TearDown();
  }
  // A state bound to the context with the flags.
  conf_ptr bound(unsigned int flags, const char* prefix = nullptr) {
    // The origin flags decide how names are read and the role flags which ones are found. A null
    // prefix means none. Tests on a connection, or without an object, build their state by hand
    // instead of calling this.
    conf_ptr c(SSL_CONF_CTX_new());
    SSL_CONF_CTX_set_flags(c.get(), flags);
    SSL_CONF_CTX_set1_prefix(c.get(), prefix);
    SSL_CONF_CTX_set_ssl_ctx(c.get(), ctx_.get());
    return c;
  }
  ctx_ptr ctx_;
};

// Checks which spellings of a name are found. A result of 2 means that name and value were both
// used, and -2 that the name is not a command for this state. The server role is added to the
// flags of each row.
TEST_F(ConfCmdTest, NamesByOriginAndPrefix) {
  const struct {
    unsigned int flags;
    const char* prefix;
    const char* cmd;
    int expected;
  } cases[] = {
      {file, nullptr, "cipherstring", 2},  // file names ignore case
      {file, nullptr, "cipher", -2},       // a command-line name only
      {cmdline, nullptr, "-cipher", 2},
      {cmdline, nullptr, "cipher", -2},  // the "-" is needed without a prefix
      {cmdline, nullptr, "-", -2},
      {cmdline, nullptr, "-Cipher", -2},  // command-line names are exact
      {cmdline, nullptr, "-CipherString", -2},
      {file, "Server.", "server.Options", 2},
      {file, "Server.", "Server.", -2},  // nothing after the prefix
      {file, "Server.", "Options", -2},
      {cmdline, "--", "--cipher", 2},
      {cmdline, "s_", "S_cipher", -2},  // a command-line prefix is exact
      {file | cmdline, nullptr, "-cipher", 2},
  };
  for (const auto& c : cases) {
    conf_ptr cctx = bound(c.flags | server, c.prefix);
    // The value has to suit the command, or a found name would fail with 0 instead of 2. Searching
    // for "ptions" matches "Options" with or without a prefix and gives it a list word; the other
    // names get a cipher string.
    const char* value = std::string(c.cmd).find("ptions") != std::string::npos ? "Bugs" : "HIGH";
    EXPECT_EQ(SSL_CONF_cmd(cctx.get(), c.cmd, value), c.expected) << c.cmd;
    // No row sets SSL_CONF_SHOW_ERRORS, so even an unknown name has to leave the queue empty.
    EXPECT_EQ(ERR_peek_error(), 0u) << c.cmd << ": " << newest_error().data;
  }
}

// Separates three failures: -2 for an unknown name, 0 for a null name and -3 for a known command
// whose value is missing. An unknown name raises an error when the state shows errors and stays
// silent otherwise.
TEST_F(ConfCmdTest, UnknownAndNullCommandsAndMissingValues) {
  conf_ptr quiet = bound(file | server);
  EXPECT_EQ(SSL_CONF_cmd(quiet.get(), "NoSuchCommand", "x"), -2);
  EXPECT_EQ(ERR_peek_error(), 0u);

  // This prefix brings its own dash, so "-x-nosuch" is looked up as "nosuch", and the error data
  // shows the name without the prefix.
  conf_ptr loud = bound(cmdline | server | show, "-x-");
  EXPECT_EQ(SSL_CONF_cmd(loud.get(), "-x-nosuch", "1"), -2);
  EXPECT_EQ(newest_error(), ssl_error(SSL_R_UNKNOWN_CMD_NAME, "cmd=nosuch"));
  EXPECT_EQ(SSL_CONF_cmd(loud.get(), nullptr, "1"), 0);
  EXPECT_EQ(newest_error(), ssl_error(SSL_R_INVALID_NULL_CMD_NAME, ""));
  EXPECT_EQ(SSL_CONF_cmd(loud.get(), "-x-cipher", nullptr), -3);
  // A switch needs no value.
  EXPECT_EQ(SSL_CONF_cmd(loud.get(), "-x-no_ticket", nullptr), 1);
  // Neither the missing value nor the switch may raise an error, although this state shows errors.
  EXPECT_EQ(ERR_peek_error(), 0u);
}

// Runs each switch against the exact option bits it changes. Rows with set == false are switches
// that clear a bit: "-comp" clears the 0x20000 that "-no_comp" sets.
TEST_F(ConfCmdTest, SwitchesSetAndClearTheirBits) {
  const struct {
    const char* name;
    std::uint32_t bits;
    bool set;
  } cases[] = {
      {"-no_ssl3", 0x2000000, true},
      {"-no_tls1", 0x4000000, true},
      {"-no_tls1_1", 0x10000000, true},
      {"-no_tls1_2", 0x8000000, true},
      {"-no_tls1_3", 0x20000000, true},
      {"-bugs", 0x80000854, true},
      {"-no_comp", 0x20000, true},
      {"-comp", 0x20000, false},
      {"-no_ticket", 0x4000, true},
      {"-serverpref", 0x400000, true},
      {"-legacy_renegotiation", 0x40000, true},
      {"-legacy_server_connect", 0x4, true},
      {"-no_renegotiation", 0x40000000, true},
      {"-no_resumption_on_reneg", 0x10000, true},
      {"-no_legacy_server_connect", 0x4, false},
      {"-allow_no_dhe_kex", 0x400, true},
      {"-prioritize_chacha", 0x200000, true},
      {"-no_middlebox", 0x100000, false},
      {"-anti_replay", 0x1000000, false},
      {"-no_anti_replay", 0x1000000, true},
  };
  for (const auto& c : cases) {
    // Start from the opposite state, so that a missing change and a stray one both show.
    // "-no_comp" goes from 0 to 0x20000, and "-comp" from 0xFFFFFFFF to 0xFFFDFFFF.
    ctx_->options = c.set ? 0 : 0xFFFFFFFF;
    conf_ptr cctx = bound(cmdline | server);
    // A switch uses up its name alone, hence 1 and not 2.
    EXPECT_EQ(SSL_CONF_cmd(cctx.get(), c.name, nullptr), 1) << c.name;
    EXPECT_EQ(ctx_->options, c.set ? c.bits : ~c.bits) << c.name;
  }
  // Two switches that leave the options alone: "-ecdh_single" is accepted without setting a bit,
  // and "-strict" sets its flag in the certificate state.
  ctx_->options = 0;
  conf_ptr cctx = bound(cmdline | server);
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "-ecdh_single", nullptr), 1);
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "-strict", nullptr), 1);
  EXPECT_EQ(ctx_->options, 0u);
  EXPECT_EQ(ctx_->cert->cert_flags & SSL_CERT_FLAG_TLS_STRICT, SSL_CERT_FLAG_TLS_STRICT);

  // Server switches are not found for a client; without an object a switch
  // is accepted and changes nothing.
  conf_ptr for_client = bound(cmdline | client);
  EXPECT_EQ(SSL_CONF_cmd(for_client.get(), "-serverpref", nullptr), -2);
  conf_ptr unbound(SSL_CONF_CTX_new());
  SSL_CONF_CTX_set_flags(unbound.get(), cmdline | both);
  EXPECT_EQ(SSL_CONF_cmd(unbound.get(), "-no_tls1", nullptr), 1);
}

// List words are applied one by one and not rolled back, so a list that fails with 0 keeps the
// changes made before the bad word. For "Bugs,Nope" the options end as 0x80000854. Spaces around
// words and letter case do not matter.
TEST_F(ConfCmdTest, ListWordsByRoleAndSign) {
  const struct {
    const char* cmd;
    const char* value;
    unsigned int roles;
    std::uint32_t options_before, options_after;
    int expected;
  } cases[] = {
      {"Options", "-SessionTicket", both, 0, 0x4000, 2},
      {"Options", "SessionTicket", both, 0x4000, 0, 2},
      {"Options", " +sessionticket , ServerPreference ", server, 0x4000, 0x400000, 2},
      {"Options", "ServerPreference", client, 0, 0, 0},
      {"Options", "Bugs,,Compression", both, 0x20000, 0x80020854, 0},  // stops at the empty word
      {"Options", "Bugs,Nope", both, 0, 0x80000854, 0},
      {"Options", "-", both, 0, 0, 0},
      {"Options", "", both, 0, 0, 0},
      {"Options", "PrioritizeChaCha,-AntiReplay,EncryptThenMac", client, 0x80000, 0x1200000, 2},
      {"Protocol", "-ALL,TLSv1.2", both, 0, 0x36000000, 2},
      {"Protocol", "SSLv2,DTLSv1", both, 0x4000000, 0, 2},
      {"Protocol", "TLSv1.4", both, 0, 0, 0},
  };
  // Some words name a feature whose bit turns it off, so "SessionTicket" clears 0x4000 and
  // "-SessionTicket" sets it. In "-ALL,TLSv1.2" the first word sets the five version bits,
  // 0x3E000000, and the second clears 0x8000000, which leaves 0x36000000.
  for (const auto& c : cases) {
    ctx_->options = c.options_before;
    conf_ptr cctx = bound(file | c.roles);
    EXPECT_EQ(SSL_CONF_cmd(cctx.get(), c.cmd, c.value), c.expected) << c.value;
    EXPECT_EQ(ctx_->options, c.options_after) << c.value;
  }
  ctx_->options = 0;
  conf_ptr loud = bound(file | client | show);
  // A word of the other role is a bad value and not an unknown command: the result is 0, and the
  // error data repeats the command as the caller spelled it.
  EXPECT_EQ(SSL_CONF_cmd(loud.get(), "options", "ServerPreference"), 0);
  EXPECT_EQ(newest_error(), ssl_error(SSL_R_BAD_VALUE, "cmd=options, value=ServerPreference"));
}

// Words combine into the verify mode bits: "Request" is 1, "Require" 1 + 2, "Once" adds 4 and the
// post-handshake words add 8. "Require,-Request" therefore goes to 3 and then down to 2. A word
// for the wrong role fails and leaves the mode at 0.
TEST_F(ConfCmdTest, VerifyModeWords) {
  const struct {
    const char* value;
    unsigned int roles;
    int mode;
    int expected;
  } cases[] = {
      {"Peer", client, 1, 2},
      {"Peer", server, 0, 0},
      {"Require", server, 3, 2},
      {"Request,Once", server, 5, 2},
      {"RequirePostHandshake", server, 0xB, 2},
      {"RequestPostHandshake", server, 9, 2},
      {"Require,-Request", server, 2, 2},
      {"Require", client, 0, 0},
  };
  for (const auto& c : cases) {
    ctx_->verify_mode = 0;
    conf_ptr cctx = bound(file | c.roles);
    EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "VerifyMode", c.value), c.expected) << c.value;
    EXPECT_EQ(ctx_->verify_mode, c.mode) << c.value;
  }
}

// Bounds are stored as protocol numbers, 0x303 for TLSv1.2 and 0x302 for TLSv1.1, and 0 means no
// bound. An unknown version fails with 0 and stores nothing.
TEST_F(ConfCmdTest, VersionBounds) {
  const struct {
    const char* cmd;
    const char* value;
    int min, max, expected;
  } cases[] = {
      {"MinProtocol", "TLSv1.2", 0x303, 0, 2},
      {"MaxProtocol", "TLSv1.1", 0, 0x302, 2},
      {"MinProtocol", "None", 0, 0, 2},
      {"MinProtocol", "tlsv1.2", 0, 0, 0},   // version names are exact
      {"MaxProtocol", "DTLSv1.2", 0, 0, 2},  // another family's bound is ignored
      {"MinProtocol", "TLSv1.9", 0, 0, 0},
  };
  for (const auto& c : cases) {
    // Both bounds start at 0, so each row also shows that the command left the other bound alone.
    ctx_->min_proto_version = 0;
    ctx_->max_proto_version = 0;
    conf_ptr cctx = bound(file | both);
    EXPECT_EQ(SSL_CONF_cmd(cctx.get(), c.cmd, c.value), c.expected) << c.cmd << " " << c.value;
    EXPECT_EQ(ctx_->min_proto_version, c.min) << c.value;
    EXPECT_EQ(ctx_->max_proto_version, c.max) << c.value;
  }
  // A connection's bound, through its context's method.
  ssl_ptr s(SSL_new(ctx_.get()));
  conf_ptr cctx(SSL_CONF_CTX_new());
  SSL_CONF_CTX_set_flags(cctx.get(), cmdline | both);
  SSL_CONF_CTX_set_ssl(cctx.get(), s.get());
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "-max_protocol", "TLSv1.2"), 2);
  EXPECT_EQ(s->max_proto_version, 0x303);
  // The connection has its own bound, and the context it came from must not change.
  EXPECT_EQ(ctx_->max_proto_version, 0);
  // With the connection taken away there is no method to judge the version by, so the command
  // fails, unlike a switch, which is accepted without an object.
  SSL_CONF_CTX_set_ssl(cctx.get(), nullptr);
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "-min_protocol", "TLSv1.2"), 0);
}

// Numbers are checked before they are narrowed to the field. Padding goes up to 16384 and the
// ticket count up to 4294967295. Above that the command must fail instead of wrapping: 4294967297
// is 2^32 + 1 and would otherwise pass as 1.
TEST_F(ConfCmdTest, PaddingAndTicketCountsFailOutsideTheirRange) {
  const struct {
    const char* cmd;
    const char* value;
    std::uint64_t stored;
    int expected;
  } cases[] = {
      {"RecordPadding", "512", 512, 2},
      {"RecordPadding", "1", 0, 2},  // 1 means none
      {"RecordPadding", "16384", 16384, 2},
      {"RecordPadding", "16385", 7, 0},
      {"RecordPadding", "-2", 7, 0},
      {"RecordPadding", "4294967297", 7, 0},  // would wrap to 1
      {"RecordPadding", "99999999999999999999999999", 7, 0},
      {"RecordPadding", "64 bytes", 64, 2},  // the leading digits
      {"NumTickets", "0", 0, 2},
      {"NumTickets", "4294967295", 4294967295, 2},
      {"NumTickets", "4294967296", 7, 0},
      {"NumTickets", "18446744073709551617", 7, 0},  // would wrap to 1 in 64 bits
      {"NumTickets", "-1", 7, 0},
      {"NumTickets", "-0", 0, 2},
      {"NumTickets", "x", 0, 2},  // no digits: 0
  };
  for (const auto& c : cases) {
    // 7 is a marker that no accepted row stores, so finding it afterwards proves that a refused
    // value left the field untouched.
    ctx_->block_padding = 7;
    ctx_->num_tickets = 7;
    conf_ptr cctx = bound(file | server);
    EXPECT_EQ(SSL_CONF_cmd(cctx.get(), c.cmd, c.value), c.expected) << c.cmd << " " << c.value;
    // The first letter tells the two commands apart: 'R' for RecordPadding, else NumTickets.
    const std::uint64_t stored = c.cmd[0] == 'R' ? ctx_->block_padding : ctx_->num_tickets;
    EXPECT_EQ(stored, c.stored) << c.cmd << " " << c.value;
  }
  conf_ptr client_only = bound(file | client);
  // For a client NumTickets is not a command at all, hence -2. Without an object, below, the
  // commands are found but have nowhere to store the number and give 0.
  EXPECT_EQ(SSL_CONF_cmd(client_only.get(), "NumTickets", "3"), -2);
  conf_ptr unbound(SSL_CONF_CTX_new());
  SSL_CONF_CTX_set_flags(unbound.get(), file | server);
  EXPECT_EQ(SSL_CONF_cmd(unbound.get(), "RecordPadding", "512"), 0);
  EXPECT_EQ(SSL_CONF_cmd(unbound.get(), "NumTickets", "3"), 0);

  ssl_ptr s(SSL_new(ctx_.get()));
  conf_ptr on_conn(SSL_CONF_CTX_new());
  SSL_CONF_CTX_set_flags(on_conn.get(), cmdline | server);
  SSL_CONF_CTX_set_ssl(on_conn.get(), s.get());
  EXPECT_EQ(SSL_CONF_cmd(on_conn.get(), "-record_padding", "256"), 2);
  EXPECT_EQ(SSL_CONF_cmd(on_conn.get(), "-num_tickets", "9"), 2);
  EXPECT_EQ(s->block_padding, 256u);
  EXPECT_EQ(s->num_tickets, 9u);
}

// Drives the list commands on one context in sequence, so later counts depend on earlier commands.
// Group numbers are the TLS ones: 23 is P-256 and 24 is P-384.
TEST_F(ConfCmdTest, AlgorithmListsCiphersAndCurves) {
  conf_ptr cctx = bound(file | server | show);
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "Groups", "P-384:X25519"), 2);
  ASSERT_EQ(ctx_->supportedgroups_len, 2u);
  EXPECT_EQ(ctx_->supportedgroups[0], 24);
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "Curves", "P-256:nosuch"), 0);
  // One bad name refuses the whole list, and the two groups set before stay in place, unlike the
  // word lists of Options.
  EXPECT_EQ(ctx_->supportedgroups_len, 2u);
  EXPECT_EQ(newest_error(), ssl_error(SSL_R_BAD_VALUE, "cmd=Curves, value=P-256:nosuch"));
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "SignatureAlgorithms", "ECDSA+SHA256:RSA-PSS+SHA256"), 2);
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "ClientSignatureAlgorithms", "RSA+SHA1000"), 0);
  ERR_clear_error();
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "CipherString", "NOSUCHSUITE"), 0);
  ERR_clear_error();
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "CipherString", "AES128-SHA"), 2);
  EXPECT_EQ(sk_SSL_CIPHER_num(ctx_->cipher_list), 1 + 3);  // with the TLS 1.3 suites
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "Ciphersuites", "TLS_AES_256_GCM_SHA384"), 2);
  // The TLS 1.3 suites are replaced on their own: the three defaults give way to one, and
  // AES128-SHA from the CipherString stays.
  EXPECT_EQ(sk_SSL_CIPHER_num(ctx_->cipher_list), 1 + 1);

  // ECDHParameters: "automatic" only in a file, "auto" only on a command
  // line; a named curve becomes the only group.
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "ECDHParameters", "auto"), 0);
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "ECDHParameters", "+Automatic"), 2);
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "ECDHParameters", "P-256"), 2);
  ASSERT_EQ(ctx_->supportedgroups_len, 1u);
  EXPECT_EQ(ctx_->supportedgroups[0], 23);
  // The curve's other name form is accepted too and replaces P-256 from the step before.
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "ECDHParameters", "secp384r1"), 2);
  EXPECT_EQ(ctx_->supportedgroups[0], 24);
  conf_ptr on_cmdline = bound(cmdline | server);
  EXPECT_EQ(SSL_CONF_cmd(on_cmdline.get(), "-named_curve", "auto"), 2);
  EXPECT_EQ(SSL_CONF_cmd(on_cmdline.get(), "-named_curve", "automatic"), 0);
  ERR_clear_error();

  // Without an object the lists are only checked, the rest accepted.
  conf_ptr unbound(SSL_CONF_CTX_new());
  SSL_CONF_CTX_set_flags(unbound.get(), file | server);
  EXPECT_EQ(SSL_CONF_cmd(unbound.get(), "Groups", "X448:P-521"), 2);
  EXPECT_EQ(SSL_CONF_cmd(unbound.get(), "Groups", "P-999"), 0);
  EXPECT_EQ(SSL_CONF_cmd(unbound.get(), "CipherString", "NOSUCHSUITE"), 2);
  EXPECT_EQ(SSL_CONF_cmd(unbound.get(), "ECDHParameters", "P-521"), 2);
  EXPECT_EQ(SSL_CONF_cmd(unbound.get(), "ECDHParameters", "nosuch"), 0);
  ERR_clear_error();
}

// The argument form returns how many entries it took: 1 for a switch, 2 for a name with its value.
// It gives 0 when the first entry is not a command, -1 when the value is refused and -3 when the
// value is missing. All rows share one state, which starts out reading file names.
TEST_F(ConfCmdTest, ArgumentVectors) {
  conf_ptr cctx = bound(file | server);
  const struct {
    std::vector<const char*> args;
    int argc;
    int expected;
    int left;
  } cases[] = {
      {{"-no_tls1", "x"}, 2, 1, 1},   {{"-cipher", "HIGH"}, 2, 2, 0},
      {{"-cipher"}, 1, -3, 1},        {{"-cipher", "NOSUCHSUITE"}, 2, -1, 2},
      {{"-unknown", "x"}, 2, 0, 2},   {{"plain", "x"}, 2, 0, 2},
      {{"-cipher", "HIGH"}, 0, 0, 0},
      {{"-cipher", "HIGH"}, -1, 0, -1}, {{nullptr}, 1, 0, 1},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    // A copy of the array pointer is passed because the call moves it. The vector is already full
    // here, so its data no longer moves and the distance p - argv.data() stays meaningful.
    char** p = argv.data();
    int argc = c.argc;
    EXPECT_EQ(SSL_CONF_cmd_argv(cctx.get(), &argc, &p), c.expected) << c.args[0];
    EXPECT_EQ(argc, c.left);
    // Count and pointer move together and only on success. {"-no_tls1", "x"} with a count of 2
    // leaves 1 and advances p by one; a failed or unknown command leaves both as they were, even a
    // count of -1.
    EXPECT_EQ(p - argv.data(), c.expected > 0 ? c.expected : 0);
    ERR_clear_error();
  }
  // The state now reads command-line names; without a count both entries
  // are taken.
  EXPECT_EQ(cctx->flags & (file | cmdline), cmdline);
  const char* args[] = {"-num_tickets", "4"};
  char** p = const_cast<char**>(args);
  EXPECT_EQ(SSL_CONF_cmd_argv(cctx.get(), nullptr, &p), 2);
  EXPECT_EQ(ctx_->num_tickets, 4u);
}

// The kind of value depends on what the state can find, so "-cert" is unknown until certificates
// are allowed. The table holds raw pointers, so plain and certs must outlive it.
TEST_F(ConfCmdTest, ValueKinds) {
  conf_ptr plain = bound(cmdline | server);
  conf_ptr certs = bound(cmdline | server | SSL_CONF_ALLOW_CERTIFICATE);
  const struct {
    SSL_CONF_CTX* cctx;
    const char* cmd;
    int kind;
  } cases[] = {
      {plain.get(), "-cipher", SSL_CONF_TYPE_STRING},
      {plain.get(), "-no_tls1", SSL_CONF_TYPE_NONE},
      {plain.get(), "-cert", SSL_CONF_TYPE_UNKNOWN},
      {certs.get(), "-cert", SSL_CONF_TYPE_FILE},
      {certs.get(), "-chainCApath", SSL_CONF_TYPE_DIR},
      {certs.get(), "-dhparam", SSL_CONF_TYPE_FILE},
      {plain.get(), "cipher", SSL_CONF_TYPE_UNKNOWN},
      {plain.get(), nullptr, SSL_CONF_TYPE_UNKNOWN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SSL_CONF_cmd_value_type(c.cctx, c.cmd), c.kind) << (c.cmd ? c.cmd : "null");
  }
}

// Without SSL_CONF_ALLOW_CERTIFICATE these commands count as unknown, so the result is -2 and not
// the 0 of a file that cannot be read. No such file is stored here.
TEST_F(ConfCmdTest, CertificateCommandsNeedThePermission) {
  conf_ptr cctx = bound(file | server);
  for (const char* cmd :
       {"Certificate", "PrivateKey", "VerifyCAFile", "ClientCAFile", "DHParameters"}) {
    EXPECT_EQ(SSL_CONF_cmd(cctx.get(), cmd, "QZCONF:any.pem"), -2) << cmd;
  }
  // The key loader itself refuses a state without the permission.
  EXPECT_EQ(ssl_conf_cmd_private_key(cctx.get(), "QZCONF:any.pem"), -2);
}

// Each CA file command fills its own store: after VerifyCAFile the chain store is still null, and
// ChainCAFile then creates it.
TEST_F(ConfCmdTest, StoresAndDhParametersFromFiles) {
  put("ca.pem", cert_pem("ecdsa", "ca"));
  put("dh.pem",
      "-----BEGIN DH PARAMETERS-----\n"
      "MIGHAoGBALsrWt44U1ojqTy88o0wfjysBE51V6Vtarjm2+5BslQK/RtlndHde3gx\n"
      "+ccNs+InANszcuJFI8AHt4743kGRzy5XSlul4q4dDJENOHoyqYxueFuFVJELEwLQ\n"
      "XrX/McKw+hS6GPVQnw6tZhgGo9apdNdYgeLQeQded8Bum8jqzP3rAgEC\n"
      "-----END DH PARAMETERS-----\n");
  put("broken.pem", "-----BEGIN DH PARAMETERS-----\nMIGH\n-----END DH PARAMETERS-----\n");

  conf_ptr cctx = bound(file | server | SSL_CONF_ALLOW_CERTIFICATE);
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "VerifyCAFile", "QZCONF:ca.pem"), 2);
  ASSERT_NE(ctx_->cert->verify_store, nullptr);
  EXPECT_EQ(ctx_->cert->chain_store, nullptr);
  EXPECT_EQ(sk_X509_OBJECT_num(X509_STORE_get0_objects(ctx_->cert->verify_store)), 1);
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "ChainCAFile", "QZCONF:ca.pem"), 2);
  ASSERT_NE(ctx_->cert->chain_store, nullptr);
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "ChainCAFile", "QZCONF:absent.pem"), 0);
  ERR_clear_error();

  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "DHParameters", "QZCONF:dh.pem"), 2);
  ASSERT_NE(ctx_->cert->dh_tmp, nullptr);
  EXPECT_EQ(EVP_PKEY_bits(ctx_->cert->dh_tmp), 1024);
  // The three bad files are one with a cut-off body, one that does not exist and one holding a
  // certificate instead of parameters. The pointer comparison shows that the earlier parameters
  // were kept, not reloaded.
  EVP_PKEY* before = ctx_->cert->dh_tmp;
  for (const char* bad : {"QZCONF:broken.pem", "QZCONF:absent.pem", "QZCONF:ca.pem"}) {
    EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "DHParameters", bad), 0) << bad;
    EXPECT_EQ(ctx_->cert->dh_tmp, before) << bad;
  }
  ERR_clear_error();
}

// Follows the private key through three cases: loaded by its own command, loaded at finish from
// the certificate's file, and missing from that file.
TEST_F(ConfCmdTest, CertificatesKeysAndTheKeyLoadedAtFinish) {
  const std::string cert = cert_pem("ecdsa", "leaf");
  const std::string key = key_pem("ecdsa");
  put("leaf.pem", cert);
  put("key.pem", key);
  put("both.pem", cert + key);
  const unsigned int certs = file | server | SSL_CONF_ALLOW_CERTIFICATE;
  const CERT_PKEY& slot = ctx_->cert->pkeys[SSL_PKEY_ECC];

  conf_ptr plain = bound(certs);
  EXPECT_EQ(SSL_CONF_cmd(plain.get(), "Certificate", "QZCONF:absent.pem"), 0);
  ERR_clear_error();
  EXPECT_EQ(SSL_CONF_cmd(plain.get(), "Certificate", "QZCONF:both.pem"), 2);
  EXPECT_NE(slot.x509, nullptr);
  EXPECT_EQ(plain->cert_filename[SSL_PKEY_ECC], nullptr);  // remembered only when asked
  ASSERT_EQ(SSL_CONF_CTX_finish(plain.get()), 1);
  // both.pem holds a key as well, but without SSL_CONF_REQUIRE_KEY neither the Certificate command
  // nor the finish picks it up.
  EXPECT_EQ(slot.privatekey, nullptr);
  EXPECT_EQ(SSL_CONF_cmd(plain.get(), "PrivateKey", "QZCONF:key.pem"), 2);
  EXPECT_NE(slot.privatekey, nullptr);

  // Asked to, the finishing step loads the missing key from the
  // certificate's own file, and fails when that file has none.
  ctx_.reset(SSL_CTX_new(TLS_method()));
  // The old slot reference pointed into the context just replaced, so it is looked up again here.
  // Neither slot nor plain may be used from this point on.
  const CERT_PKEY& fresh = ctx_->cert->pkeys[SSL_PKEY_ECC];
  conf_ptr keyed = bound(certs | SSL_CONF_REQUIRE_KEY);
  EXPECT_EQ(SSL_CONF_cmd(keyed.get(), "Certificate", "QZCONF:leaf.pem"), 2);
  // The second certificate has the same key type, so its file name replaces leaf.pem in the ECC
  // slot. The finish needs that, since leaf.pem has no key.
  EXPECT_EQ(SSL_CONF_cmd(keyed.get(), "Certificate", "QZCONF:both.pem"), 2);
  EXPECT_STREQ(keyed->cert_filename[SSL_PKEY_ECC], "QZCONF:both.pem");
  EXPECT_EQ(fresh.privatekey, nullptr);
  ASSERT_EQ(SSL_CONF_CTX_finish(keyed.get()), 1);
  EXPECT_NE(fresh.privatekey, nullptr);

  ssl_ptr s(SSL_new(ctx_.get()));
  ASSERT_EQ(SSL_use_certificate(s.get(), nullptr), 0);
  ERR_clear_error();
  conf_ptr on_conn(SSL_CONF_CTX_new());
  SSL_CONF_CTX_set_flags(on_conn.get(), certs | SSL_CONF_REQUIRE_KEY);
  SSL_CONF_CTX_set_ssl(on_conn.get(), s.get());
  // A new connection starts with the context's certificate and key. They have to go first, or the
  // inherited key would leave the finish nothing to load and it could not fail.
  SSL_certs_clear(s.get());
  EXPECT_EQ(SSL_CONF_cmd(on_conn.get(), "Certificate", "QZCONF:leaf.pem"), 2);
  EXPECT_EQ(SSL_CONF_CTX_finish(on_conn.get()), 0);
  EXPECT_EQ(s->cert->pkeys[SSL_PKEY_ECC].privatekey, nullptr);
  ERR_clear_error();

  // Server info is read for contexts only.
  EXPECT_EQ(SSL_CONF_cmd(on_conn.get(), "ServerInfoFile", "QZCONF:absent.pem"), 2);
  EXPECT_EQ(SSL_CONF_cmd(keyed.get(), "ServerInfoFile", "QZCONF:absent.pem"), 0);
  ERR_clear_error();
}

// CA names collect in the state and reach the context or connection at finish. The file holds two
// certificates with different subjects, so reading it twice still has to give two names.
TEST_F(ConfCmdTest, CaNamesAreHandedOverAtFinish) {
  put("ca.pem", cert_pem("ecdsa", "ca") + cert_pem("rsa", "leaf"));
  const unsigned int certs = file | server | SSL_CONF_ALLOW_CERTIFICATE;
  conf_ptr cctx = bound(certs);
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "RequestCAFile", "QZCONF:ca.pem"), 2);
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "ClientCAFile", "QZCONF:ca.pem"), 2);  // no duplicates
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "RequestCAFile", "QZCONF:absent.pem"), 0);
  EXPECT_EQ(SSL_CONF_cmd(cctx.get(), "RequestCAPath", "QZCONF:"), 0);  // no directory reading
  ERR_clear_error();
  // Nothing has reached the context yet. The two failed commands above must not discard the names
  // gathered before them, as the count after the finish shows.
  EXPECT_EQ(sk_X509_NAME_num(SSL_CTX_get0_CA_list(ctx_.get())), 0);
  ASSERT_EQ(SSL_CONF_CTX_finish(cctx.get()), 1);
  EXPECT_EQ(sk_X509_NAME_num(SSL_CTX_get0_CA_list(ctx_.get())), 2);
  // The finish gives the list away, and the state must forget it, or freeing the state would
  // release names the context now uses.
  EXPECT_EQ(cctx->canames, nullptr);

  ssl_ptr s(SSL_new(ctx_.get()));
  conf_ptr on_conn(SSL_CONF_CTX_new());
  SSL_CONF_CTX_set_flags(on_conn.get(), certs);
  SSL_CONF_CTX_set_ssl(on_conn.get(), s.get());
  EXPECT_EQ(SSL_CONF_cmd(on_conn.get(), "RequestCAFile", "QZCONF:ca.pem"), 2);
  ASSERT_EQ(SSL_CONF_CTX_finish(on_conn.get()), 1);
  EXPECT_EQ(sk_X509_NAME_num(SSL_get0_CA_list(s.get())), 2);

  // Gathered without an object, the names are dropped at finish (and at
  // free when never finished).
  for (bool finish : {true, false}) {
    conf_ptr unbound(SSL_CONF_CTX_new());
    SSL_CONF_CTX_set_flags(unbound.get(), certs);
    EXPECT_EQ(SSL_CONF_cmd(unbound.get(), "RequestCAFile", "QZCONF:ca.pem"), 2);
    if (finish) EXPECT_EQ(SSL_CONF_CTX_finish(unbound.get()), 1);
  }
}

}  // namespace
