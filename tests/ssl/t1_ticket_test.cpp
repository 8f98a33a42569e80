// Session tickets built by pycryptodome (AES-256-CBC, HMAC-SHA-256 over key
// name, IV and ciphertext) around session encodings built by asn1crypto,
// under the context's keys read back through control 58.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "ssl/cert_local.h"
#include "ssl/packet_local.h"
#include "ssl/session_local.h"
#include "ssl/statem/statem_clienthello.h"
#include "ssl/t1_lib_local.h"
#include "support/missing_peer.h"
#include "support/python_peer.h"
#include "support/vector_files.h"
#include "tests/ssl/connection_fixture.h"
#include "tolvane/err.h"

namespace {

using bytes = std::vector<unsigned char>;
using ssl_test::ctx_ptr;
using ssl_test::ssl_ptr;

using qz_test::hex;
using qz_test::unhex;

// One line of output per ticket.
std::vector<std::string> python_lines(const std::string& program, const std::string& args) {
  // Writing the program to a file keeps its quotes and newlines out of the shell command. args
  // does pass through the shell unquoted, so callers hand over plain words such as hex strings.
  // Each failure ends in an empty vector.
  const std::string path = testing::TempDir() + "t1_ticket_peer.py";
  FILE* script = std::fopen(path.c_str(), "w");
  if (script == nullptr) return {};
  std::fputs((std::string(qz_test::python_prelude) + program).c_str(), script);
  std::fclose(script);
  FILE* out = popen(("/usr/bin/python3 " + path + " " + args + " 2>/dev/null").c_str(), "r");
  if (out == nullptr) return {};
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, out)) > 0;) text.append(buf, n);
  // The pipe is read to its end before pclose waits for the child, so a long output cannot block
  // it. After a nonzero exit the lines already printed are dropped as well, so a caller sees the
  // whole output or none of it.
  if (pclose(out) != 0) return {};
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Imports both modules in a child process; the status is 0 only if Python started and found them.
// Tests that build tickets ask this first, as without the modules make_tickets can only fail.
bool have_peers() {
  return std::system("/usr/bin/python3 -c 'import Cryptodome, asn1crypto' >/dev/null 2>&1") == 0;
}

// argv: key name, MAC key, AES key, IV, master key (hex). Prints, one per
// line: a good ticket, one with a DER element after the session, one with
// bad padding, one whose plaintext is not a session.
constexpr const char* ticket_program = R"(
import sys
from asn1crypto import core
from Cryptodome.Cipher import AES
from Cryptodome.Hash import HMAC, SHA256
from Cryptodome.Util.Padding import pad
name, mac_key, aes_key, iv, master = (bytes.fromhex(a) for a in sys.argv[1:6])
class Session(core.Sequence):
    _fields = [('version', core.Integer), ('ssl_version', core.Integer),
               ('cipher', core.OctetString), ('session_id', core.OctetString),
               ('master_key', core.OctetString),
               ('timeout', core.Integer, {'explicit': 2, 'optional': True})]
der = Session({'version': 1, 'ssl_version': 0x303, 'cipher': b'\xc0\x2f',
               'session_id': b'', 'master_key': master, 'timeout': 300}).dump()
def ticket(plain):
    body = name + iv + AES.new(aes_key, AES.MODE_CBC, iv).encrypt(plain)
    return (body + HMAC.new(mac_key, body, SHA256).digest()).hex()
print(ticket(pad(der, 16)))
print(ticket(pad(der + core.Null().dump(), 16)))
print(ticket(der + bytes(16 - len(der) % 16)))
print(ticket(pad(core.OctetString(b'not a session').dump(), 16)))
)";

const unsigned char master_key[48] = {
    0x4b, 0x1c, 0x90, 0x3e, 0x22, 0x7a, 0x05, 0xd1, 0x66, 0x80, 0x13, 0xfe, 0x38, 0x0b, 0xc4, 0x59,
    0xa7, 0x2d, 0x71, 0xe0, 0x9b, 0x44, 0x1f, 0x6c, 0x03, 0xb8, 0x5e, 0x97, 0xd2, 0x31, 0x0a, 0xef,
    0x60, 0x8d, 0x14, 0xc9, 0x7b, 0x26, 0xf3, 0x58, 0x9e, 0x01, 0xaa, 0x45, 0xbd, 0x12, 0x77, 0xcc};
const unsigned char iv[16] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                              0x98, 0xa9, 0xba, 0xcb, 0xdc, 0xed, 0xfe, 0x0f};

// The tickets stand in the order in which the program prints them, as make_tickets fills them by
// position. All four carry a correct MAC, so a refusal of the last three stems from their
// plaintext. The session encodes to 71 bytes; padded to 80 and joined by name, IV and MAC it makes
// a good ticket of 16 + 16 + 80 + 32 = 144 bytes. bad_padding fills the same 9 bytes with zeros,
// which PKCS#7 does not allow.
struct tickets {
  bytes good, trailing, bad_padding, not_a_session;
};

// Runs ticket decryption on a server connection. A test calls make_tickets first, since the
// tickets depend on the keys ctx_ holds, then passes them to decrypt. A session that comes back
// belongs to the test, which frees it.
class TicketTest : public ssl_test::ConnectionTest {
 protected:
  TicketTest() : ConnectionTest(TLS_server_method) {}

  // The context's keys, read back as an application would.
  bool make_tickets(tickets& t) {
    // The 80 bytes split into a 16-byte key name, a 32-byte MAC key from offset 16 and a 32-byte
    // AES key from offset 48. ticket_key_callback below cuts them at the same offsets.
    unsigned char keys[80];
    if (SSL_CTX_ctrl(ctx_.get(), SSL_CTRL_GET_TLSEXT_TICKET_KEYS, sizeof keys, keys) != 1) return false;
    const std::string args = hex(keys, 16) + " " + hex(keys + 16, 32) + " " + hex(keys + 48, 32) +
                             " " + hex(iv, 16) + " " + hex(master_key, 48);
    const std::vector<std::string> lines = python_lines(ticket_program, args);
    if (lines.size() != 4) return false;
    t = {unhex(lines[0]), unhex(lines[1]), unhex(lines[2]), unhex(lines[3])};
    return true;
  }

  // Goes straight to tls_decrypt_ticket, past the extension lookup that tls_get_ticket_from_client
  // needs. Without an id the session gets an empty one.
  SSL_TICKET_STATUS decrypt(const bytes& ticket, SSL_SESSION** sess,
                            const unsigned char* id = nullptr, std::size_t idlen = 0) {
    // The flag stays in s_ between calls. Cleared here, a 1 afterwards can only come from this
    // call.
    s_->ext.ticket_expected = 0;
    return tls_decrypt_ticket(s_.get(), ticket.data(), ticket.size(), id, idlen, sess);
  }
};

TEST_F(TicketTest, APeerBuiltTicketGivesItsSession) {
  QZ_REQUIRE_PEER(have_peers(), "pycryptodome and asn1crypto");
  tickets t;
  ASSERT_TRUE(make_tickets(t));
  const unsigned char id[32] = {7, 7, 7};
  SSL_SESSION* sess = nullptr;
  EXPECT_EQ(decrypt(t.good, &sess, id, sizeof id), SSL_TICKET_SUCCESS);
  ASSERT_NE(sess, nullptr);
  EXPECT_EQ(sess->ssl_version, 0x303);
  // The ticket holds the two cipher bytes c0 2f; the expected id puts 0x0300 in front of them,
  // giving 0x0300C02F.
  EXPECT_EQ(sess->cipher_id, 0x0300C02Fu);
  ASSERT_EQ(sess->master_key_length, sizeof master_key);
  EXPECT_EQ(std::memcmp(sess->master_key, master_key, sizeof master_key), 0);
  // The ClientHello's session id stands for the session.
  ASSERT_EQ(sess->session_id_length, sizeof id);
  EXPECT_EQ(std::memcmp(sess->session_id, id, sizeof id), 0);
  EXPECT_EQ(s_->ext.ticket_expected, 0) << "the ticket stays valid";
  SSL_SESSION_free(sess);

  // TLS 1.3 always renews.
  ASSERT_EQ(SSL_set_ssl_method(s_.get(), tlsv1_3_server_method()), 1);
  EXPECT_EQ(decrypt(t.good, &sess), SSL_TICKET_SUCCESS_RENEW);
  ASSERT_NE(sess, nullptr);
  EXPECT_EQ(sess->session_id_length, 0u);
  EXPECT_EQ(s_->ext.ticket_expected, 1);
  SSL_SESSION_free(sess);
}

TEST_F(TicketTest, UnusableTicketsGiveNoDecrypt) {
  QZ_REQUIRE_PEER(have_peers(), "pycryptodome and asn1crypto");
  tickets t;
  ASSERT_TRUE(make_tickets(t));
  bytes altered_mac = t.good;
  altered_mac.back() ^= 1;
  bytes other_name = t.good;
  other_name[0] ^= 0x80;
  // One byte less than key name and IV take together (16 + 16).
  const bytes too_short(t.good.begin(), t.good.begin() + 31);
  // Key name, IV and a MAC, but nothing to decrypt.
  const bytes no_ciphertext(t.good.begin(), t.good.begin() + 16 + 16 + 32);
  struct ticket_case {
    const char* what;
    const bytes& ticket;
  };
  for (const ticket_case& c : {ticket_case{"altered MAC", altered_mac},
                               ticket_case{"another key name", other_name},
                               ticket_case{"31 bytes", too_short},
                               ticket_case{"no ciphertext", no_ciphertext},
                               ticket_case{"trailing DER", t.trailing},
                               ticket_case{"bad padding", t.bad_padding},
                               ticket_case{"not a session", t.not_a_session}}) {
    SCOPED_TRACE(c.what);
    ERR_clear_error();
    // Starts as a non-null pointer that is no session, so the null found below must have been
    // written by the call. It must not be freed or followed.
    SSL_SESSION* sess = reinterpret_cast<SSL_SESSION*>(&sess);
    EXPECT_EQ(decrypt(c.ticket, &sess), SSL_TICKET_NO_DECRYPT);
    EXPECT_EQ(sess, nullptr);
    EXPECT_EQ(s_->ext.ticket_expected, 1) << "a new ticket replaces it";
    EXPECT_EQ(ERR_peek_error(), 0u) << "the decoder's errors are dropped";
  }
}

TEST_F(TicketTest, EmptyTicketsAndTheSecretCallback) {
  SSL_SESSION* sess = nullptr;
  EXPECT_EQ(decrypt({}, &sess), SSL_TICKET_EMPTY);
  EXPECT_EQ(s_->ext.ticket_expected, 1);
  // A session-secret callback takes tickets over below TLS 1.3.
  s_->ext.session_secret_cb = [](SSL*, void*, int*, STACK_OF(SSL_CIPHER)*, const SSL_CIPHER**, void*) {
    return 0;
  };
  // Eighty bytes are room for name, IV, one cipher block and MAC (16 + 16 + 16 + 32), so the
  // length is not what stops this ticket. Without the callback an unknown ticket would set
  // ticket_expected to 1; here it stays 0, which tells the two paths apart.
  const bytes ticket(80, 0x5a);
  EXPECT_EQ(decrypt(ticket, &sess), SSL_TICKET_NO_DECRYPT);
  EXPECT_EQ(s_->ext.ticket_expected, 0);
  EXPECT_EQ(sess, nullptr);
}

// What the application's key callback answers, with the context's own keys
// installed by the callback itself.
int key_callback_answer = 1;
// The answer comes from a global because the callback type has no argument for user data. Negative
// and zero answers return before the contexts are touched. For 1 and 2 both are set up with the
// context's own keys, the ones make_tickets encrypts under, and with the IV handed in for the
// ticket.
int ticket_key_callback(SSL* s, unsigned char*, unsigned char* iv_in, EVP_CIPHER_CTX* ectx,
                        HMAC_CTX* hctx, int enc) {
  if (enc != 0) return -1;
  if (key_callback_answer <= 0) return key_callback_answer;
  unsigned char keys[80];
  SSL_CTX_ctrl(SSL_get_SSL_CTX(s), SSL_CTRL_GET_TLSEXT_TICKET_KEYS, sizeof keys, keys);
  HMAC_Init_ex(hctx, keys + 16, 32, EVP_sha256(), nullptr);
  EVP_DecryptInit_ex(ectx, EVP_aes_256_cbc(), nullptr, keys + 48, iv_in);
  return key_callback_answer;
}

TEST_F(TicketTest, TheKeyCallbackDecides) {
  QZ_REQUIRE_PEER(have_peers(), "pycryptodome and asn1crypto");
  tickets t;
  ASSERT_TRUE(make_tickets(t));
  ASSERT_EQ(SSL_CTX_callback_ctrl(ctx_.get(), SSL_CTRL_SET_TLSEXT_TICKET_KEY_CB,
                                  reinterpret_cast<void (*)(void)>(ticket_key_callback)),
            1);
  struct answer_case {
    int answer;
    SSL_TICKET_STATUS result;
  };
  for (const answer_case& c : {answer_case{-1, SSL_TICKET_FATAL_ERR_OTHER},
                               answer_case{0, SSL_TICKET_NO_DECRYPT},
                               answer_case{1, SSL_TICKET_SUCCESS},
                               answer_case{2, SSL_TICKET_SUCCESS_RENEW}}) {
    SCOPED_TRACE(c.answer);
    key_callback_answer = c.answer;
    SSL_SESSION* sess = nullptr;
    EXPECT_EQ(decrypt(t.good, &sess), c.result);
    // Relies on the enum placing both successes above the other statuses. For answer 0 the status
    // is SSL_TICKET_NO_DECRYPT, the comparison is false and sess has to be null.
    EXPECT_EQ(sess != nullptr, c.result >= SSL_TICKET_SUCCESS);
    SSL_SESSION_free(sess);
  }
  key_callback_answer = 1;
}

// The decryption callback: what it was told, and its answer.
struct decrypt_seen {
  int calls = 0;
  bool had_session = false;
  // Matches neither 0 nor 16, the two lengths the test expects, so a callback that was not called
  // cannot pass.
  std::size_t keyname_length = 99;
  int status = -1;
  SSL_TICKET_RETURN answer = SSL_TICKET_RETURN_USE;
};

int decrypt_callback(SSL*, SSL_SESSION* ss, const unsigned char*, size_t keyname_length,
                     SSL_TICKET_STATUS status, void* arg) {
  auto* seen = static_cast<decrypt_seen*>(arg);
  ++seen->calls;
  seen->had_session = ss != nullptr;
  seen->keyname_length = keyname_length;
  seen->status = status;
  return seen->answer;
}

TEST_F(TicketTest, EveryAnswerOfTheDecryptionCallback) {
  QZ_REQUIRE_PEER(have_peers(), "pycryptodome and asn1crypto");
  tickets t;
  ASSERT_TRUE(make_tickets(t));
  bytes altered_mac = t.good;
  altered_mac.back() ^= 1;
  decrypt_seen seen;
  // The context keeps the address of seen, so the loop resets the object by assignment and does
  // not replace it. The null argument leaves out a callback for generating tickets.
  ASSERT_EQ(SSL_CTX_set_session_ticket_cb(ctx_.get(), nullptr, decrypt_callback, &seen), 1);

  constexpr SSL_TICKET_STATUS fatal = SSL_TICKET_FATAL_ERR_OTHER;
  struct answer_case {
    SSL_TICKET_RETURN answer;
    SSL_TICKET_STATUS after_empty, after_no_decrypt, after_success;
  };
  // Rows are the callback's answers, columns the status decryption had reached. USE and USE_RENEW
  // need a session, so after an empty or undecryptable ticket they turn fatal. IGNORE_RENEW after
  // a success drops the session and reports NO_DECRYPT, which asks for a new ticket. The 7 in the
  // last row is none of the answers named above it and is fatal throughout.
  const answer_case cases[] = {
      {SSL_TICKET_RETURN_ABORT, fatal, fatal, fatal},
      {SSL_TICKET_RETURN_IGNORE, SSL_TICKET_NONE, SSL_TICKET_NONE, SSL_TICKET_NONE},
      {SSL_TICKET_RETURN_IGNORE_RENEW, SSL_TICKET_EMPTY, SSL_TICKET_NO_DECRYPT,
       SSL_TICKET_NO_DECRYPT},
      {SSL_TICKET_RETURN_USE, fatal, fatal, SSL_TICKET_SUCCESS},
      {SSL_TICKET_RETURN_USE_RENEW, fatal, fatal, SSL_TICKET_SUCCESS_RENEW},
      {7, fatal, fatal, fatal},
  };
  struct ticket_case {
    const bytes ticket;
    SSL_TICKET_STATUS status;
    std::size_t keyname_length;
  };
  const ticket_case tickets_in[] = {{{}, SSL_TICKET_EMPTY, 0},
                                    {altered_mac, SSL_TICKET_NO_DECRYPT, 16},
                                    {t.good, SSL_TICKET_SUCCESS, 16}};
  for (const answer_case& a : cases) {
    const SSL_TICKET_STATUS expected[] = {a.after_empty, a.after_no_decrypt, a.after_success};
    for (std::size_t i = 0; i < 3; ++i) {
      SCOPED_TRACE(testing::Message() << "answer " << a.answer << ", ticket " << i);
      seen = decrypt_seen{};
      seen.answer = a.answer;
      SSL_SESSION* sess = nullptr;
      const SSL_TICKET_STATUS result = decrypt(tickets_in[i].ticket, &sess);
      EXPECT_EQ(result, expected[i]);
      EXPECT_EQ(seen.calls, 1);
      EXPECT_EQ(seen.status, tickets_in[i].status);
      EXPECT_EQ(seen.keyname_length, tickets_in[i].keyname_length);
      EXPECT_EQ(seen.had_session, tickets_in[i].status == SSL_TICKET_SUCCESS);
      // A session comes out only with a success.
      EXPECT_EQ(sess != nullptr, result == SSL_TICKET_SUCCESS || result == SSL_TICKET_SUCCESS_RENEW);
      // The flag follows the final result, not the status the callback was told: IGNORE turns an
      // empty ticket into NONE, and no new ticket is due.
      const bool renews = result == SSL_TICKET_EMPTY || result == SSL_TICKET_NO_DECRYPT ||
                          result == SSL_TICKET_SUCCESS_RENEW;
      EXPECT_EQ(s_->ext.ticket_expected, renews ? 1 : 0);
      SSL_SESSION_free(sess);
    }
  }
  // Fatal results of the decryption itself are not the callback's to judge.
  ASSERT_EQ(SSL_CTX_callback_ctrl(ctx_.get(), SSL_CTRL_SET_TLSEXT_TICKET_KEY_CB,
                                  reinterpret_cast<void (*)(void)>(ticket_key_callback)),
            1);
  key_callback_answer = -1;
  seen = decrypt_seen{};
  SSL_SESSION* sess = nullptr;
  EXPECT_EQ(decrypt(t.good, &sess), SSL_TICKET_FATAL_ERR_OTHER);
  EXPECT_EQ(seen.calls, 0);
  key_callback_answer = 1;
}

TEST_F(TicketTest, TheTicketOfAClientHello) {
  QZ_REQUIRE_PEER(have_peers(), "pycryptodome and asn1crypto");
  tickets t;
  ASSERT_TRUE(make_tickets(t));
  std::vector<RAW_EXTENSION> exts(26);
  CLIENTHELLO_MSG hello{};
  hello.pre_proc_exts = exts.data();
  hello.pre_proc_exts_len = exts.size();
  hello.session_id_len = 3;
  hello.session_id[0] = 0xee;
  s_->version = 0x303;
  SSL_SESSION* sess = nullptr;
  // Set beforehand so that the 0 below shows the call clearing it.
  s_->ext.ticket_expected = 1;
  EXPECT_EQ(tls_get_ticket_from_client(s_.get(), &hello, &sess), SSL_TICKET_NONE) << "none offered";
  EXPECT_EQ(s_->ext.ticket_expected, 0);

  RAW_EXTENSION& ticket = exts[TLSEXT_IDX_session_ticket];
  ticket.present = 1;
  ASSERT_TRUE(PACKET_buf_init(&ticket.data, t.good.data(), 0));
  EXPECT_EQ(tls_get_ticket_from_client(s_.get(), &hello, &sess), SSL_TICKET_EMPTY);
  EXPECT_EQ(s_->ext.ticket_expected, 1);
  ASSERT_TRUE(PACKET_buf_init(&ticket.data, t.good.data(), t.good.size()));
  EXPECT_EQ(tls_get_ticket_from_client(s_.get(), &hello, &sess), SSL_TICKET_SUCCESS);
  ASSERT_NE(sess, nullptr);
  EXPECT_EQ(sess->session_id_length, 3u);
  EXPECT_EQ(sess->session_id[0], 0xee);
  SSL_SESSION_free(sess);

  // Tickets off: by option, below TLS 1.0, and from security level 3 on.
  s_->options |= SSL_OP_NO_TICKET;
  // The good ticket is still in the extension, so NONE here and below comes from the setting just
  // changed. Each setting is put back before the next, so that one cause acts at a time.
  EXPECT_EQ(tls_get_ticket_from_client(s_.get(), &hello, &sess), SSL_TICKET_NONE);
  EXPECT_EQ(sess, nullptr);
  s_->options &= ~SSL_OP_NO_TICKET;
  s_->version = 0x300;
  EXPECT_EQ(tls_get_ticket_from_client(s_.get(), &hello, &sess), SSL_TICKET_NONE);
  s_->version = 0x303;
  s_->cert->sec_level = 3;
  EXPECT_EQ(tls_use_ticket(s_.get()), 0);
  EXPECT_EQ(tls_get_ticket_from_client(s_.get(), &hello, &sess), SSL_TICKET_NONE);
  s_->cert->sec_level = 2;
  EXPECT_EQ(tls_use_ticket(s_.get()), 1);
}

}  // namespace
