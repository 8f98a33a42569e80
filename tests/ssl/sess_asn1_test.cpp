// The DER and PEM forms of a session, checked against asn1crypto and
// against crafted encodings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "support/missing_peer.h"
#include "support/python_peer.h"
#include "support/raised_error.h"
#include "ssl/ssl_cipher_local.h"
#include "tests/ssl/sess_fixture.h"

namespace {

using bytes = std::vector<unsigned char>;
using qz_test::raised_error;
using sess_test::session_ptr;

using SessAsn1Test = qz_test::OpenerTest;

// asn1crypto's reading of the sequence: every field by name.
constexpr const char* python_schema =
    "from asn1crypto import core\n"
    "def f(name, kind, tag):\n"
    "    return (name, kind, {'explicit': tag, 'optional': True})\n"
    "class Sess(core.Sequence):\n"
    "    _fields = [('version', core.Integer), ('ssl_version', core.Integer),\n"
    "        ('cipher', core.OctetString), ('session_id', core.OctetString),\n"
    "        ('master_key', core.OctetString),\n"
    "        ('key_arg', core.OctetString, {'implicit': 0, 'optional': True}),\n"
    "        f('time', core.Integer, 1), f('timeout', core.Integer, 2), f('peer', core.Sequence, 3),\n"
    "        f('session_id_context', core.OctetString, 4), f('verify_result', core.Integer, 5),\n"
    "        f('tlsext_hostname', core.OctetString, 6), f('psk_identity_hint', core.OctetString, 7),\n"
    "        f('psk_identity', core.OctetString, 8), f('tlsext_tick_lifetime_hint', core.Integer, 9),\n"
    "        f('tlsext_tick', core.OctetString, 10), f('comp_id', core.OctetString, 11),\n"
    "        f('srp_username', core.OctetString, 12), f('flags', core.Integer, 13),\n"
    "        f('tlsext_tick_age_add', core.Integer, 14), f('max_early_data', core.Integer, 15),\n"
    "        f('alpn_selected', core.OctetString, 16),\n"
    "        f('tlsext_max_fragment_len_mode', core.Integer, 17),\n"
    "        f('ticket_appdata', core.OctetString, 18)]\n";

std::string temp_path(const char* name) { return ::testing::TempDir() + name; }

// ASSERT_NE needs a void function and leaves just this helper on failure, so the calling test goes
// on even when the file could not be opened.
void write_bytes(const std::string& path, const bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

bytes read_bytes(const std::string& path) {
  bytes out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
  }
  return out;
}

// Joins the prelude, the schema and the body into one script, runs it and returns what it printed.
// The arguments go into a shell command as they are, so they must not hold spaces or shell
// characters.
std::string run_python(const std::string& body, const std::string& args) {
  const std::string script = temp_path("qz_sess_asn1.py");
  FILE* f = std::fopen(script.c_str(), "w");
  if (f == nullptr) return "";
  std::fputs((std::string(qz_test::python_prelude) + python_schema + body).c_str(), f);
  std::fclose(f);
  std::string out;
  // stderr is merged into stdout, so a Python traceback lands in the returned text and shows up in
  // the caller's comparison.
  if (FILE* p = popen(("/usr/bin/python3 " + script + " " + args + " 2>&1").c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof(buf), p) != nullptr) out += buf;
    pclose(p);
  }
  std::remove(script.c_str());
  return out;
}

bool asn1crypto_at_hand() {
  return std::system("/usr/bin/python3 -c 'import asn1crypto' 2> /dev/null") == 0;
}

// Works in two calls: with a null output pointer i2d_SSL_SESSION just reports the length, then it
// writes into a buffer of that size and moves p past the last byte. Both calls must agree on the
// length, and p must stop exactly at the end. A length of 0 or less gives an empty vector.
bytes encode(const SSL_SESSION* s) {
  const int len = i2d_SSL_SESSION(s, nullptr);
  bytes out(static_cast<std::size_t>(len > 0 ? len : 0));
  unsigned char* p = out.data();
  EXPECT_EQ(i2d_SSL_SESSION(s, &p), len);
  EXPECT_EQ(p, out.data() + out.size());
  return out;
}

// The caller owns the returned session, which is null when decoding fails. On success the whole
// input must be used up, so this helper does not suit an encoding with bytes behind it; such a
// case calls d2i_SSL_SESSION directly.
SSL_SESSION* decode(const bytes& der) {
  const unsigned char* p = der.data();
  SSL_SESSION* s = d2i_SSL_SESSION(nullptr, &p, static_cast<long>(der.size()));
  if (s != nullptr) EXPECT_EQ(p, der.data() + der.size());
  return s;
}

// A TLS 1.2 session with every field set.
session_ptr full_session() {
  const unsigned char id[] = {0x10, 0x11, 0x12};
  session_ptr s = sess_test::make_session(0x303, id, sizeof(id));
  // Record and identifier are set as a pair. The encoding carries just the low two bytes, c0 2f,
  // so the 0x0300 prefix has to come back from the decoder.
  s->cipher = ssl3_suite_by_id(0x0300c02f);
  s->cipher_id = 0x0300c02f;
  s->master_key_length = 4;
  std::memcpy(s->master_key, "\x01\x02\x03\x04", 4);
  SSL_SESSION_set1_id_context(s.get(), reinterpret_cast<const unsigned char*>("ctx"), 3);
  SSL_SESSION_set_time(s.get(), 1600000000);
  SSL_SESSION_set_timeout(s.get(), 7200);
  s->verify_result = 19;
  SSL_SESSION_set1_hostname(s.get(), "example.org");
  // These fields are set directly, without a setter, so the strings must be heap copies from the
  // library's allocator: the session releases them when it is freed.
  s->psk_identity_hint = CRYPTO_strdup("hint", "test", 0);
  s->psk_identity = CRYPTO_strdup("ident", "test", 0);
  s->ext.tick_lifetime_hint = 300;
  s->ext.tick = static_cast<unsigned char*>(CRYPTO_memdup("TICK", 4, "test", 0));
  s->ext.ticklen = 4;
  s->compress_meth = 1;
  s->srp_username = CRYPTO_strdup("user", "test", 0);
  s->flags = SSL_SESS_FLAG_EXTMS;
  // The top bit is set, so DER needs a leading zero byte to keep the number positive; Python must
  // read 2309737967 and not a negative value.
  s->ext.tick_age_add = 0x89abcdef;
  s->ext.max_early_data = 16384;
  SSL_SESSION_set1_alpn_selected(s.get(), reinterpret_cast<const unsigned char*>("h2"), 2);
  s->ext.max_fragment_len_mode = 2;
  SSL_SESSION_set1_ticket_appdata(s.get(), "appdata", 7);
  return s;
}

TEST_F(SessAsn1Test, Asn1cryptoReadsEveryField) {
  QZ_REQUIRE_PEER(asn1crypto_at_hand(), "asn1crypto");
  session_ptr s = full_session();
  const bytes der = encode(s.get());
  ASSERT_FALSE(der.empty());
  write_bytes(temp_path("qz_sess.der"), der);
  const std::string out = run_python(
      "import sys\n"
      "v = Sess.load(open(sys.argv[1], 'rb').read(), strict=True)\n"
      "for field in Sess._fields:\n"
      "    name = field[0]\n"
      "    x = v[name]\n"
      "    if isinstance(x, core.Void): continue\n"
      "    n = x.native\n"
      "    print(name, n.hex() if isinstance(n, bytes) else n)\n",
      temp_path("qz_sess.der"));
  // Octet strings are printed in hex and integers in decimal: 0x303 is 771, the context "ctx" is
  // 637478. There is no line for key_arg or peer, since the encoding has neither and the script
  // skips absent fields.
  EXPECT_EQ(out,
            "version 1\nssl_version 771\ncipher c02f\nsession_id 101112\nmaster_key 01020304\n"
            "time 1600000000\ntimeout 7200\nsession_id_context 637478\nverify_result 19\n"
            "tlsext_hostname 6578616d706c652e6f7267\npsk_identity_hint 68696e74\n"
            "psk_identity 6964656e74\ntlsext_tick_lifetime_hint 300\ntlsext_tick 5449434b\n"
            "comp_id 01\nsrp_username 75736572\nflags 1\ntlsext_tick_age_add 2309737967\n"
            "max_early_data 16384\nalpn_selected 6832\ntlsext_max_fragment_len_mode 2\n"
            "ticket_appdata 61707064617461\n");
  std::remove(temp_path("qz_sess.der").c_str());
}

TEST_F(SessAsn1Test, AnEncodingOfAsn1cryptoDecodes) {
  QZ_REQUIRE_PEER(asn1crypto_at_hand(), "asn1crypto");
  const std::string path = temp_path("qz_sess_py.der");
  // This session differs from full_session on purpose: it holds a key_arg, which has to be passed
  // over, leaves out time, verify_result and others, and carries a flags value of 33 bits. The
  // script prints nothing unless it fails.
  const std::string out = run_python(
      "import sys\n"
      "v = Sess({'version': 1, 'ssl_version': 0x304, 'cipher': b'\\x13\\x01',\n"
      "    'session_id': b'', 'master_key': bytes(range(48)), 'key_arg': b'ignored',\n"
      "    'timeout': 86400, 'session_id_context': b'', 'tlsext_hostname': b'h.example',\n"
      "    'tlsext_tick': b'\\x00' * 100, 'tlsext_tick_age_add': 5, 'max_early_data': 9,\n"
      "    'flags': 0x100000001})\n"
      "open(sys.argv[1], 'wb').write(v.dump())\n",
      path);
  EXPECT_EQ(out, "");
  const bytes der = read_bytes(path);
  std::remove(path.c_str());
  // Taken before decoding, because the decoder fills the absent time from the clock and the result
  // can then be no earlier than this.
  const long before = static_cast<long>(std::time(nullptr));
  session_ptr s(decode(der));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->ssl_version, 0x304);
  EXPECT_EQ(s->cipher_id, 0x03001301u);
  EXPECT_STREQ(SSL_CIPHER_get_name(s->cipher), "TLS_AES_128_GCM_SHA256");
  EXPECT_EQ(s->session_id_length, 0u);
  EXPECT_EQ(s->master_key_length, 48u);
  EXPECT_EQ(s->master_key[47], 47);
  EXPECT_GE(SSL_SESSION_get_time(s.get()), before);  // absent: now
  EXPECT_EQ(SSL_SESSION_get_timeout(s.get()), 86400);
  EXPECT_STREQ(SSL_SESSION_get0_hostname(s.get()), "h.example");
  EXPECT_EQ(s->ext.ticklen, 100u);
  EXPECT_EQ(s->ext.tick_age_add, 5u);
  EXPECT_EQ(s->ext.max_early_data, 9u);
  EXPECT_EQ(s->flags, 1u);  // the low 32 bits
  EXPECT_EQ(s->verify_result, 0);
  EXPECT_EQ(s->compress_meth, 0u);
  EXPECT_EQ(s->psk_identity, nullptr);
}

TEST_F(SessAsn1Test, ARoundTripKeepsEveryField) {
  session_ptr s = full_session();
  const bytes der = encode(s.get());
  session_ptr back(decode(der));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->cipher, s->cipher);
  EXPECT_EQ(back->cipher_id, 0x0300c02fu);
  EXPECT_EQ(SSL_SESSION_get_time(back.get()), 1600000000);
  EXPECT_STREQ(back->psk_identity_hint, "hint");
  EXPECT_STREQ(back->srp_username, "user");
  EXPECT_EQ(back->compress_meth, 1u);
  EXPECT_EQ(back->ext.max_fragment_len_mode, 2);
  // Encoding the decoded session again and comparing the bytes covers the fields not checked one
  // by one above.
  EXPECT_EQ(encode(back.get()), der);

  // Without a record the identifier alone gives the cipher bytes.
  s->cipher = nullptr;
  EXPECT_EQ(encode(s.get()), der);
  // With neither a record nor an identifier there are no cipher bytes to write, and the encoder
  // reports 0, as it does for a null session.
  s->cipher_id = 0;
  EXPECT_EQ(i2d_SSL_SESSION(s.get(), nullptr), 0);
  EXPECT_EQ(i2d_SSL_SESSION(nullptr, nullptr), 0);
}

TEST_F(SessAsn1Test, DecodingIntoTheCallersSessionReplacesItsValues) {
  session_ptr s = full_session();
  const bytes der = encode(s.get());
  session_ptr target(SSL_SESSION_new());
  SSL_SESSION_set1_hostname(target.get(), "old");
  // A plain pointer for the in-out argument; target keeps the ownership, and the decoder must hand
  // back this same object with the old host name replaced.
  SSL_SESSION* t = target.get();
  const unsigned char* p = der.data();
  ASSERT_EQ(d2i_SSL_SESSION(&t, &p, static_cast<long>(der.size())), target.get());
  EXPECT_STREQ(target->ext.hostname, "example.org");
  SSL_SESSION* fresh = nullptr;
  p = der.data();
  session_ptr made(d2i_SSL_SESSION(&fresh, &p, static_cast<long>(der.size())));
  EXPECT_EQ(made.get(), fresh);
}

// Crafted encodings: a DER writer for the few forms the cases need.
bytes tlv(unsigned char tag, const bytes& content) {
  // The length takes one byte below 0x80 and otherwise 0x81 with one more, so content may be at
  // most 255 bytes. The five fields of session_der for version 0x303 and a 32-byte id come to 3 +
  // 4 + 4 + 34 + 50 = 95 bytes, written as 5f; a 33-byte id context adds 37, and 132 is written as
  // 81 84.
  bytes out{tag};
  if (content.size() < 0x80) {
    out.push_back(static_cast<unsigned char>(content.size()));
  } else {
    out.push_back(0x81);
    out.push_back(static_cast<unsigned char>(content.size()));
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}
// Takes values from 0 to 0x7fffffff. The loop skips leading zero bytes, the last byte is written
// even for 0, and a zero goes in front when the top bit is set: 0 becomes 02 01 00 and 0xfefd
// becomes 02 03 00 fe fd.
bytes integer(long v) {
  bytes b;
  for (int shift = 24; shift > 0; shift -= 8) {
    if (!b.empty() || (v >> shift) != 0) b.push_back(static_cast<unsigned char>(v >> shift));
  }
  b.push_back(static_cast<unsigned char>(v));
  if (b[0] & 0x80) b.insert(b.begin(), 0);
  return tlv(0x02, b);
}
bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Builds the five leading fields with a 48-byte key of sevens and puts extra behind them. Extra
// must already be tagged: 0xab wraps field 11 and 0xa4 field 4, that is 0xa0 plus the field
// number.
bytes session_der(long version, long ssl_version, const bytes& cipher, const bytes& id,
                  const bytes& extra = {}) {
  return tlv(0x30, cat({integer(version), integer(ssl_version), tlv(0x04, cipher), tlv(0x04, id),
                        tlv(0x04, bytes(48, 7)), extra}));
}

TEST_F(SessAsn1Test, CraftedEncodingsAreCheckedFieldByField) {
  const bytes c02f{0xc0, 0x2f};
  const bytes id(32, 1);
  // Library 0 marks a row whose error is not compared, either because it is accepted or because
  // just the refusal counts.
  const raised_error none{0, 0, 0, ""};
  auto error = [](int reason) {
    return raised_error{ERR_LIB_SSL, SSL_F_D2I_SSL_SESSION, reason, "ssl/ssl_asn1"};
  };
  const struct {
    const char* what;
    bytes der;
    bool accepted;
    raised_error raised;
  } cases[] = {
      {"TLS 1.2", session_der(1, 0x303, c02f, id), true, none},
      {"DTLS 1.2", session_der(1, 0xfefd, c02f, id), true, none},
      {"DTLS 0x100", session_der(1, 0x100, c02f, id), true, none},
      {"format version 2", session_der(2, 0x303, c02f, id), false, error(SSL_R_UNKNOWN_SSL_VERSION)},
      {"protocol 0x0200", session_der(1, 0x200, c02f, id), false,
       error(SSL_R_UNSUPPORTED_SSL_VERSION)},
      {"protocol 0x10303", session_der(1, 0x10303, c02f, id), false,
       error(SSL_R_UNSUPPORTED_SSL_VERSION)},
      {"three cipher bytes", session_der(1, 0x303, {0, 0xc0, 0x2f}, id), false,
       error(SSL_R_CIPHER_CODE_WRONG_LENGTH)},
      {"unknown suite", session_der(1, 0x303, {0xee, 0xee}, id), false, none},
      {"33-byte id", session_der(1, 0x303, c02f, bytes(33, 1)), false, none},
      {"two comp_id bytes", session_der(1, 0x303, c02f, id, tlv(0xab, tlv(0x04, {1, 2}))), false,
       error(SSL_R_BAD_LENGTH)},
      {"33-byte id context", session_der(1, 0x303, c02f, id, tlv(0xa4, tlv(0x04, bytes(33, 0)))),
       false, none},
      {"bytes after the sequence", cat({session_der(1, 0x303, c02f, id), bytes{5, 0}}), true, none},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ERR_clear_error();
    const unsigned char* p = c.der.data();
    // Called directly and not through decode, since the last row is accepted with two bytes left
    // unread.
    session_ptr s(d2i_SSL_SESSION(nullptr, &p, static_cast<long>(c.der.size())));
    EXPECT_EQ(s != nullptr, c.accepted);
    if (!c.accepted) {
      EXPECT_EQ(p, c.der.data());
      if (c.raised.lib != 0) EXPECT_EQ(qz_test::last_raised_error(), c.raised);
      continue;
    }
    // A missing timeout reads as 3 seconds, a missing verify result as 0.
    EXPECT_EQ(SSL_SESSION_get_timeout(s.get()), 3);
    EXPECT_EQ(s->verify_result, 0);
    EXPECT_EQ(s->session_id_length, 32u);
  }
  ERR_clear_error();
}

TEST_F(SessAsn1Test, ZeroValuesAreLeftOut) {
  session_ptr s(SSL_SESSION_new());
  // The encoder falls back on cipher_id because a new session has no cipher record; with 0 here it
  // would refuse to encode.
  s->cipher_id = 0x0300c02f;
  SSL_SESSION_set_time(s.get(), 0);
  SSL_SESSION_set_timeout(s.get(), 0);
  s->verify_result = 0;
  const bytes der = encode(s.get());
  // version, ssl_version, cipher, id, key and the always written id context.
  const bytes expected = tlv(0x30, cat({integer(1), integer(0), tlv(0x04, {0xc0, 0x2f}),
                                        tlv(0x04, {}), tlv(0x04, {}), tlv(0xa4, tlv(0x04, {}))}));
  // The content is 3 + 3 + 4 + 2 + 2 + 4 = 18 bytes, so the expected encoding starts with 30 12.
  // The mandatory ssl_version is written although it is 0.
  EXPECT_EQ(der, expected);
}

TEST_F(SessAsn1Test, ThePemFormHoldsTheDer) {
  session_ptr s = full_session();
  BIO* out = BIO_new(BIO_s_mem());
  ASSERT_EQ(PEM_write_bio_SSL_SESSION(out, s.get()), 1);
  char* text = nullptr;
  const long len = BIO_get_mem_data(out, &text);
  const std::string pem(text, static_cast<std::size_t>(len));
  EXPECT_EQ(pem.rfind("-----BEGIN SSL SESSION PARAMETERS-----\n", 0), 0u);
  // This BIO reads pem in place without copying it, so pem must outlive in.
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  session_ptr back(PEM_read_bio_SSL_SESSION(in, nullptr, nullptr, nullptr));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(encode(back.get()), encode(s.get()));
  BIO_free(in);
  BIO_free(out);
}

}  // namespace
