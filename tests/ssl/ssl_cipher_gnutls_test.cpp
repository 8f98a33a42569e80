// GnuTLS's view of the suites it shares with us: key exchange and
// authentication, bulk cipher with its bits, MAC and lowest version, from
// `gnutls-cli --priority ... --list`.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/ssl/ssl_cipher_fixture.h"
#include "tests/support/missing_peer.h"

namespace {

using ssl_test::SuiteTest;

// Compares the suite table with the listing of an installed gnutls-cli. The listing is parsed into
// a map from wire number to name and version, each number is looked up in our table, and the
// GnuTLS name is translated into the texts our accessors should return. Suites missing from our
// table are skipped, so a minimum number of matches guards against a comparison that covers almost
// nothing. This priority string starts from NONE, so only what it adds is listed.
constexpr const char* priority =
    "NONE:+VERS-TLS-ALL:+AES-256-GCM:+AES-128-GCM:+CHACHA20-POLY1305:+AES-256-CCM:+AES-128-CCM:"
    "+AES-256-CCM-8:+AES-128-CCM-8:+AES-256-CBC:+AES-128-CBC:+CAMELLIA-256-CBC:+CAMELLIA-128-CBC:"
    "+NULL:+SHA1:+SHA256:+SHA384:+AEAD:+MD5:+RSA:+DHE-RSA:+DHE-DSS:+ECDHE-RSA:+ECDHE-ECDSA:+PSK:"
    "+DHE-PSK:+ECDHE-PSK:+RSA-PSK:+ANON-DH:+ANON-ECDH:+SRP:+SRP-RSA:+SRP-DSS:+SIGN-ALL:"
    "+GROUP-ALL:+COMP-NULL";

struct gnutls_suite {
  std::string name;
  std::string version;
};

std::map<unsigned, gnutls_suite> gnutls_suites() {
  std::map<unsigned, gnutls_suite> out;
  FILE* p = popen((std::string("gnutls-cli --priority '") + priority + "' --list 2>/dev/null").c_str(),
                  "r");
  // If the program cannot be started the map stays empty, and the size check in the test fails.
  if (p == nullptr) return out;
  char line[512];
  while (std::fgets(line, sizeof line, p) != nullptr) {
    char name[128];
    char version[32];
    unsigned hi = 0;
    unsigned lo = 0;
    // Only lines yielding all four fields are suites; other output is passed over. The widths 127
    // and 31 leave room for the terminating zero.
    if (std::sscanf(line, "%127s 0x%x, 0x%x %31s", name, &hi, &lo, version) == 4) {
      // The two bytes form the key: 0x13 and 0x01 give 0x1301.
      out[hi << 8 | lo] = {name, version};
    }
  }
  pclose(p);
  return out;
}

// The kx and auth texts, cipher text and MAC text a GnuTLS name stands for.
struct expected_texts {
  std::string kx, auth, enc, mac;
};

// Removes the prefix only when s starts with it and otherwise leaves s untouched, so callers can
// try candidates in turn.
bool take(std::string& s, const std::string& prefix) {
  if (s.rfind(prefix, 0) != 0) return false;
  s.erase(0, prefix.size());
  return true;
}

// Consumes the name from the left. TLS_ECDHE_RSA_AES_128_GCM_SHA256 gives ECDH and RSA, then
// AESGCM(128); the remaining _SHA256 is ignored because the cipher is an AEAD.
expected_texts from_gnutls_name(std::string s) {
  expected_texts t;
  take(s, "TLS_");
  // The first match wins, so longer prefixes precede their own beginnings: SRP_SHA_RSA_ before
  // SRP_SHA_, and RSA_PSK_ before RSA_. Otherwise the leftover RSA_ or PSK_ would hide the cipher
  // name.
  const std::pair<const char*, expected_texts> kx[] = {
      {"ECDHE_ECDSA_", {"ECDH", "ECDSA", "", ""}}, {"ECDHE_RSA_", {"ECDH", "RSA", "", ""}},
      {"ECDHE_PSK_", {"ECDHEPSK", "PSK", "", ""}}, {"ECDH_ANON_", {"ECDH", "None", "", ""}},
      {"DHE_RSA_", {"DH", "RSA", "", ""}},         {"DHE_DSS_", {"DH", "DSS", "", ""}},
      {"DHE_PSK_", {"DHEPSK", "PSK", "", ""}},     {"DH_ANON_", {"DH", "None", "", ""}},
      {"RSA_PSK_", {"RSAPSK", "RSA", "", ""}},     {"SRP_SHA_RSA_", {"SRP", "RSA", "", ""}},
      {"SRP_SHA_DSS_", {"SRP", "DSS", "", ""}},    {"SRP_SHA_", {"SRP", "SRP", "", ""}},
      {"PSK_", {"PSK", "PSK", "", ""}},            {"RSA_", {"RSA", "RSA", "", ""}},
  };
  for (const auto& [prefix, texts] : kx) {
    if (take(s, prefix)) {
      t.kx = texts.kx;
      t.auth = texts.auth;
      break;
    }
  }
  // The CCM_8 entries must precede CCM, or AES_128_CCM_8 would be taken for AESCCM(128).
  const std::pair<const char*, const char*> enc[] = {
      {"AES_128_GCM", "AESGCM(128)"},     {"AES_256_GCM", "AESGCM(256)"},
      {"AES_128_CCM_8", "AESCCM8(128)"},  {"AES_256_CCM_8", "AESCCM8(256)"},
      {"AES_128_CCM", "AESCCM(128)"},     {"AES_256_CCM", "AESCCM(256)"},
      {"AES_128_CBC", "AES(128)"},        {"AES_256_CBC", "AES(256)"},
      {"CAMELLIA_128_CBC", "Camellia(128)"}, {"CAMELLIA_256_CBC", "Camellia(256)"},
      {"CHACHA20_POLY1305", "CHACHA20/POLY1305(256)"}, {"NULL", "None"},
  };
  for (const auto& [prefix, text] : enc) {
    if (take(s, prefix)) {
      t.enc = text;
      break;
    }
  }
  const bool aead = t.enc.find("GCM") != std::string::npos ||
                    t.enc.find("CCM") != std::string::npos ||
                    t.enc.find("CHACHA") != std::string::npos;
  // Without an AEAD the rest of the name is the MAC. An unknown suffix leaves the text empty, so
  // the comparison fails instead of passing unnoticed.
  if (aead) {
    t.mac = "AEAD";
  } else if (s == "_SHA1") {
    t.mac = "SHA1";
  } else if (s == "_SHA256") {
    t.mac = "SHA256";
  } else if (s == "_SHA384") {
    t.mac = "SHA384";
  } else if (s == "_MD5") {
    t.mac = "MD5";
  }
  return t;
}

TEST_F(SuiteTest, GnutlsAgreesOnTheSharedSuites) {
  QZ_REQUIRE_PEER(qz_test::program_at_hand("gnutls-cli"), "gnutls-cli");
  const auto theirs = gnutls_suites();
  ASSERT_GT(theirs.size(), 100u);
  int shared = 0;
  for (const auto& [wire, g] : theirs) {
    // Our ids carry 0x0300 above the wire number: 0x002F is looked up as 0x0300002F.
    const SSL_CIPHER* c = ssl3_suite_by_id(0x03000000u | wire);
    if (c == nullptr) continue;  // GnuTLS has a few (CAMELLIA-GCM) we do not
    SCOPED_TRACE(g.name + " / " + c->name);
    ++shared;
    const expected_texts t = from_gnutls_name(g.name);
    // TLS 1.3 suite names carry no key exchange or authentication, so only the version is
    // compared.
    if (c->tls_min == 0x304) {
      EXPECT_EQ(g.version, "TLS1.3");
      continue;
    }
    EXPECT_EQ(SSL_CIPHER_get_kx_name(c), t.kx);
    EXPECT_EQ(SSL_CIPHER_get_auth_name(c), t.auth);
    EXPECT_EQ(SSL_CIPHER_get_enc_name(c), t.enc);
    EXPECT_EQ(SSL_CIPHER_get_mac_name(c), t.mac);
    // GnuTLS starts at TLS 1.0 where we allow SSL 3.0 too, and keeps the
    // PSK suites with SHA-2 MACs (RFC 5487: TLS 1.0 on) to TLS 1.2.
    const bool psk_sha2 = (c->kx_mask & SSL_PSK) != 0 && (c->mac_mask & (SSL_SHA256 | SSL_SHA384)) != 0;
    // Compares two yes-or-no answers: both sides must limit the suite to TLS 1.2, or neither.
    if (!psk_sha2) EXPECT_EQ(g.version == "TLS1.2", c->tls_min == 0x303) << g.version;
  }
  EXPECT_GE(shared, 130);
}

}  // namespace
