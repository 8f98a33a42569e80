// The handshakes of bench/tls_cert_handshakes.cpp, ours alone (GnuTLS is
// not built for ppc). The certificates are made when the program is built
// (tls_fixtures.cpp), so that no counted run makes them; the contexts, the
// certificates' decoding and the first session of a resumed row are set-up,
// the same in both runs of the view, and cancel.
#include "bench/ppc_count/tls_handshakes.h"

#include "bench/tls_pair_certs.h"
#include "bench/tls_pair_ours.h"

namespace ppc_count {
namespace {

using tls_bench::ours_pair;

struct row {
  const char* kind;  // certtool's key kind of the chain
  int version;
  const char* suite;
  const char* sigalg;
  const char* groups;
};

// As in bench/tls_cert_handshakes.cpp: the key exchange on X25519, the
// TLS 1.2 ECDSA client also naming P-256, the curve of the leaf.
constexpr row tls12_rsa{"rsa", 0x0303, "ECDHE-RSA-AES128-GCM-SHA256", "rsa_pkcs1_sha256", "X25519"};
constexpr row tls12_ecdsa{"ecdsa", 0x0303, "ECDHE-ECDSA-AES128-GCM-SHA256",
                          "ecdsa_secp256r1_sha256", "X25519:P-256"};
constexpr row tls13_rsa_pss{"rsa", 0x0304, "TLS_AES_128_GCM_SHA256", "rsa_pss_rsae_sha256",
                            "X25519"};
constexpr row tls13_ecdsa{"ecdsa", 0x0304, "TLS_AES_128_GCM_SHA256", "ecdsa_secp256r1_sha256",
                          "X25519"};

void handshakes(const row& r, bool resumed, std::size_t count) {
  const tls_bench::certificates chain = tls_bench::certtool_certificates(r.kind);
  ours_pair pair({r.version, r.suite, resumed, &chain, r.sigalg, r.groups});
  if (resumed) pair.keep_session();
  for (std::size_t i = 0; i < count; ++i) pair.handshake_once();
}

}  // namespace

void tls12_ecdhe_rsa_full(std::size_t n) { handshakes(tls12_rsa, false, n); }
void tls12_ecdhe_rsa_resumed(std::size_t n) { handshakes(tls12_rsa, true, n); }
void tls12_ecdhe_ecdsa_full(std::size_t n) { handshakes(tls12_ecdsa, false, n); }
void tls12_ecdhe_ecdsa_resumed(std::size_t n) { handshakes(tls12_ecdsa, true, n); }
void tls13_rsa_pss_full(std::size_t n) { handshakes(tls13_rsa_pss, false, n); }
void tls13_rsa_pss_resumed(std::size_t n) { handshakes(tls13_rsa_pss, true, n); }
void tls13_ecdsa_full(std::size_t n) { handshakes(tls13_ecdsa, false, n); }
void tls13_ecdsa_resumed(std::size_t n) { handshakes(tls13_ecdsa, true, n); }

}  // namespace ppc_count
