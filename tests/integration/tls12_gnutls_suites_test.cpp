// TLS 1.0 to 1.2 against GnuTLS in both roles, suite by suite: each key
// exchange that needs no certificate with each bulk cipher, CBC both with
// MAC-then-encrypt and encrypt-then-MAC, and the extended master secret on
// and off. gnutls-cli also offers record_size_limit, which we do not know
// and must skip.
#include "integration/gnutls_peer_test.h"

namespace {

using namespace qz_test;

// Joins adjacent string literals, so both arguments must be literals and not variables.
// GNUTLS_PRIORITY("TLS1.2", "+PSK") gives "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+PSK". Key
// exchanges start out empty, so each row has to add its own; ciphers and MACs keep the NORMAL set
// unless the row clears them too.
#define GNUTLS_PRIORITY(version, rest) "NORMAL:-VERS-ALL:+VERS-" version ":-KX-ALL:" rest

const TlsCase kSuites[] = {
    {"PSK AES-128-CBC-SHA256 encrypt-then-MAC",
     kTls12,
     GNUTLS_PRIORITY("TLS1.2", "+PSK:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA256"),
     "PSK-AES128-CBC-SHA256",
     nullptr,
     "PSK-AES128-CBC-SHA256",
     0,
     {},
     1,
     1},
    {"PSK AES-128-CBC-SHA MAC-then-encrypt",
     kTls12,
     GNUTLS_PRIORITY("TLS1.2", "+PSK:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1:%NO_ETM"),
     "PSK-AES128-CBC-SHA",
     nullptr,
     "PSK-AES128-CBC-SHA",
     0,
     {},
     -1,
     0},
    {"ECDHE-PSK AES-256-CBC-SHA384 MAC-then-encrypt", kTls12,
     GNUTLS_PRIORITY("TLS1.2", "+ECDHE-PSK:-CIPHER-ALL:+AES-256-CBC:-MAC-ALL:+SHA384:%NO_ETM"),
     "ECDHE-PSK-AES256-CBC-SHA384", nullptr, "ECDHE-PSK-AES256-CBC-SHA384"},
    {"PSK AES-256-GCM", kTls12, GNUTLS_PRIORITY("TLS1.2", "+PSK:-CIPHER-ALL:+AES-256-GCM"),
     "PSK-AES256-GCM-SHA384", nullptr, "PSK-AES256-GCM-SHA384"},
    {"DHE-PSK AES-128-GCM", kTls12, GNUTLS_PRIORITY("TLS1.2", "+DHE-PSK:-CIPHER-ALL:+AES-128-GCM"),
     "DHE-PSK-AES128-GCM-SHA256", nullptr, "DHE-PSK-AES128-GCM-SHA256"},
    {"PSK AES-128-CCM", kTls12, GNUTLS_PRIORITY("TLS1.2", "+PSK:-CIPHER-ALL:+AES-128-CCM"),
     "PSK-AES128-CCM", nullptr, "PSK-AES128-CCM"},
    {"PSK AES-128-CCM-8", kTls12, GNUTLS_PRIORITY("TLS1.2", "+PSK:-CIPHER-ALL:+AES-128-CCM-8"),
     "PSK-AES128-CCM8", nullptr, "PSK-AES128-CCM8"},
    {"DHE-PSK AES-256-CCM-8", kTls12,
     GNUTLS_PRIORITY("TLS1.2", "+DHE-PSK:-CIPHER-ALL:+AES-256-CCM-8"), "DHE-PSK-AES256-CCM8",
     nullptr, "DHE-PSK-AES256-CCM8"},
    {"PSK ChaCha20-Poly1305", kTls12,
     GNUTLS_PRIORITY("TLS1.2", "+PSK:-CIPHER-ALL:+CHACHA20-POLY1305"), "PSK-CHACHA20-POLY1305",
     nullptr, "PSK-CHACHA20-POLY1305"},
    {"ECDHE-PSK ChaCha20-Poly1305", kTls12,
     GNUTLS_PRIORITY("TLS1.2", "+ECDHE-PSK:-CIPHER-ALL:+CHACHA20-POLY1305"),
     "ECDHE-PSK-CHACHA20-POLY1305", nullptr, "ECDHE-PSK-CHACHA20-POLY1305"},
    {"PSK Camellia-256-CBC-SHA384", kTls12,
     GNUTLS_PRIORITY("TLS1.2", "+PSK:-CIPHER-ALL:+CAMELLIA-256-CBC:-MAC-ALL:+SHA384"),
     "PSK-CAMELLIA256-SHA384", nullptr, "PSK-CAMELLIA256-SHA384"},
    {"DHE-PSK Camellia-128-CBC-SHA256", kTls12,
     GNUTLS_PRIORITY("TLS1.2", "+DHE-PSK:-CIPHER-ALL:+CAMELLIA-128-CBC:-MAC-ALL:+SHA256"),
     "DHE-PSK-CAMELLIA128-SHA256", nullptr, "DHE-PSK-CAMELLIA128-SHA256"},
    {"PSK NULL-SHA256", kTls12,
     GNUTLS_PRIORITY("TLS1.2", "+PSK:-CIPHER-ALL:+NULL:-MAC-ALL:+SHA256"),
     "PSK-NULL-SHA256:@SECLEVEL=0", nullptr, "PSK-NULL-SHA256"},
    {"ECDHE-PSK NULL-SHA", kTls12,
     GNUTLS_PRIORITY("TLS1.2", "+ECDHE-PSK:-CIPHER-ALL:+NULL:-MAC-ALL:+SHA1"),
     "ECDHE-PSK-NULL-SHA:@SECLEVEL=0", nullptr, "ECDHE-PSK-NULL-SHA"},
    {"anonymous DH AES-256-GCM", kTls12,
     GNUTLS_PRIORITY("TLS1.2", "+ANON-DH:-CIPHER-ALL:+AES-256-GCM"),
     "ADH-AES256-GCM-SHA384:@SECLEVEL=0", nullptr, "ADH-AES256-GCM-SHA384"},
    {"anonymous DH Camellia-128-CBC-SHA256", kTls12,
     GNUTLS_PRIORITY("TLS1.2", "+ANON-DH:-CIPHER-ALL:+CAMELLIA-128-CBC:-MAC-ALL:+SHA256"),
     "ADH-CAMELLIA128-SHA256:@SECLEVEL=0", nullptr, "ADH-CAMELLIA128-SHA256"},
    {"anonymous ECDH AES-256-CBC TLS 1.1", kTls11,
     GNUTLS_PRIORITY("TLS1.1", "+ANON-ECDH:-CIPHER-ALL:+AES-256-CBC:-MAC-ALL:+SHA1"),
     "AECDH-AES256-SHA:@SECLEVEL=0", nullptr, "AECDH-AES256-SHA"},
    {"DHE-PSK AES-128-CBC TLS 1.0 MAC-then-encrypt", kTls10,
     GNUTLS_PRIORITY("TLS1.0", "+DHE-PSK:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1:%NO_ETM"),
     "DHE-PSK-AES128-CBC-SHA:@SECLEVEL=0", nullptr, "DHE-PSK-AES128-CBC-SHA"},
    {"anonymous DH AES-128-CBC TLS 1.0",
     kTls10,
     GNUTLS_PRIORITY("TLS1.0", "+ANON-DH:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1"),
     "ADH-AES128-SHA:@SECLEVEL=0",
     nullptr,
     "ADH-AES128-SHA",
     0,
     {},
     -1,
     1},
    {"without the extended master secret",
     kTls12,
     GNUTLS_PRIORITY("TLS1.2", "+PSK:-CIPHER-ALL:+AES-128-GCM:%NO_SESSION_HASH"),
     "PSK-AES128-GCM-SHA256",
     nullptr,
     "PSK-AES128-GCM-SHA256",
     0,
     {},
     0},
    {"a small record size limit offered",
     kTls12,
     GNUTLS_PRIORITY("TLS1.2", "+PSK:-CIPHER-ALL:+AES-128-GCM"),
     "PSK-AES128-GCM-SHA256",
     nullptr,
     "PSK-AES128-GCM-SHA256",
     0,
     {"--recordsize=512"},
     1},
};

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class Tls12GnutlsSuites : public GnutlsPeerTest {};

TEST_F(Tls12GnutlsSuites, OurClientAgainstGnutlsServ) {
  for (const TlsCase& c : kSuites) {
    // Puts the row's name into any failure message from the helper, whose own line number would be
    // the same for every row.
    SCOPED_TRACE(c.name);
    // A fatal assertion inside a called function returns from that function only, so a row failing
    // that way does not keep the later rows from running.
    our_client_against_gnutls_serv(c);
  }
}

TEST_F(Tls12GnutlsSuites, GnutlsCliAgainstOurServer) {
  // The same rows with the roles swapped: the priority string now limits what gnutls-cli offers,
  // and our cipher string limits what the server may choose. Since each side is narrowed to the
  // row's suite, a mismatch between the two strings shows up as a failed handshake and not as a
  // different suite.
  for (const TlsCase& c : kSuites) {
    SCOPED_TRACE(c.name);
    gnutls_cli_against_our_server(c);
  }
}

}  // namespace
