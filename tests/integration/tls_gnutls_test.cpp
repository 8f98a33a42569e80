// Our client against gnutls-serv and our server against gnutls-cli on
// loopback, with pre-shared keys and anonymous key exchange: each version
// from TLS 1.0 to 1.3 completes in each role and a line travels both ways.
// The fuller matrices below TLS 1.3 are in tls12_*_test.cpp. Through the
// interface, over the stand-in's socket library.
#include "integration/gnutls_peer_test.h"

namespace {

using namespace qz_test;

// Both tests walk these rows, so each one has to set up either role. The priority string removes a
// whole class (-KX-ALL, -CIPHER-ALL) and adds one member back, leaving GnuTLS a single choice to
// agree on. TLS 1.3 rows leave the cipher list null and name a suite; older rows do the reverse.
// The PSK-only TLS 1.3 row needs SSL_OP_ALLOW_NO_DHE_KEX because its peer has no (EC)DHE to offer.
// "@SECLEVEL=0" admits anonymous suites and versions below TLS 1.2, and is not part of the
// negotiated name.
const TlsCase kCases[] = {
    {"TLS 1.3 ECDHE-PSK AES-128-GCM", kTls13,
     "NORMAL:-VERS-ALL:+VERS-TLS1.3:-KX-ALL:+ECDHE-PSK:-CIPHER-ALL:+AES-128-GCM", nullptr,
     "TLS_AES_128_GCM_SHA256", "TLS_AES_128_GCM_SHA256"},
    {"TLS 1.3 ECDHE-PSK ChaCha20 X448", kTls13,
     "NORMAL:-VERS-ALL:+VERS-TLS1.3:-KX-ALL:+ECDHE-PSK:-CIPHER-ALL:+CHACHA20-POLY1305:-GROUP-ALL:"
     "+GROUP-X448",
     nullptr, "TLS_CHACHA20_POLY1305_SHA256", "TLS_CHACHA20_POLY1305_SHA256"},
    {"TLS 1.3 PSK AES-128-CCM", kTls13,
     "NORMAL:-VERS-ALL:+VERS-TLS1.3:-KX-ALL:+PSK:-CIPHER-ALL:+AES-128-CCM", nullptr,
     "TLS_AES_128_CCM_SHA256", "TLS_AES_128_CCM_SHA256", SSL_OP_ALLOW_NO_DHE_KEX},
    {"TLS 1.2 PSK AES-128-GCM", kTls12,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+PSK:-CIPHER-ALL:+AES-128-GCM", "PSK-AES128-GCM-SHA256",
     nullptr, "PSK-AES128-GCM-SHA256"},
    {"TLS 1.2 ECDHE-PSK AES-128-CBC", kTls12,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-PSK:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA256",
     "ECDHE-PSK-AES128-CBC-SHA256", nullptr, "ECDHE-PSK-AES128-CBC-SHA256"},
    {"TLS 1.2 DHE-PSK ChaCha20", kTls12,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-PSK:-CIPHER-ALL:+CHACHA20-POLY1305",
     "DHE-PSK-CHACHA20-POLY1305", nullptr, "DHE-PSK-CHACHA20-POLY1305"},
    {"TLS 1.2 ECDHE-PSK Camellia", kTls12,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-PSK:-CIPHER-ALL:+CAMELLIA-128-CBC:-MAC-ALL:"
     "+SHA256",
     "ECDHE-PSK-CAMELLIA128-SHA256", nullptr, "ECDHE-PSK-CAMELLIA128-SHA256"},
    {"TLS 1.2 anonymous ECDH", kTls12,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ANON-ECDH:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1",
     "AECDH-AES128-SHA:@SECLEVEL=0", nullptr, "AECDH-AES128-SHA"},
    {"TLS 1.1 PSK AES-128-CBC", kTls11,
     "NORMAL:-VERS-ALL:+VERS-TLS1.1:-KX-ALL:+PSK:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1",
     "PSK-AES128-CBC-SHA:@SECLEVEL=0", nullptr, "PSK-AES128-CBC-SHA"},
    {"TLS 1.0 ECDHE-PSK AES-256-CBC", kTls10,
     "NORMAL:-VERS-ALL:+VERS-TLS1.0:-KX-ALL:+ECDHE-PSK:-CIPHER-ALL:+AES-256-CBC:-MAC-ALL:+SHA1",
     "ECDHE-PSK-AES256-CBC-SHA:@SECLEVEL=0", nullptr, "ECDHE-PSK-AES256-CBC-SHA"},
};

// Adds no state of its own; it only gives these tests a suite name over the shared peer fixture.
class TlsGnutls : public GnutlsPeerTest {};

TEST_F(TlsGnutls, OurClientAgainstGnutlsServ) {
  for (const TlsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fatal assertion inside the helper would return from the helper alone, so the remaining
    // rows still run, and the trace names the row that failed.
    our_client_against_gnutls_serv(c);
  }
}

TEST_F(TlsGnutls, GnutlsCliAgainstOurServer) {
  for (const TlsCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Takes the same rows with the roles swapped, so a failure in just one test points to one
    // side's role.
    gnutls_cli_against_our_server(c);
  }
}

}  // namespace
