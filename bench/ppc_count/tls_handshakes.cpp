// The handshakes of bench/tls_cert_handshakes.cpp and bench/dtls_handshakes.cpp,
// ours alone (GnuTLS is not built for ppc). The certificates are made when
// the program is built (tls_fixtures.cpp), so that no counted run makes
// them; the contexts, the certificates' decoding and the first session of a
// resumed row are set-up, the same in both runs of the view, and cancel.
#include "bench/ppc_count/tls_handshakes.h"

#include "bench/tls_pair_certs.h"
#include "bench/tls_pair_ours.h"

namespace ppc_count {
namespace {

using tls_bench::ours_pair;

struct row {
  const char* kind;  // certtool's key kind of the chain; none: the pre-shared key
  int version;
  const char* suite;
  const char* sigalg;
  const char* groups;
  bool datagram = false;
};

// As in the host benchmarks: TLS's key exchange on X25519, the TLS 1.2
// ECDSA client also naming P-256, the curve of the leaf; DTLS at a link
// MTU of 1200 on P-256.
constexpr row tls12_rsa{"rsa", 0x0303, "ECDHE-RSA-AES128-GCM-SHA256", "rsa_pkcs1_sha256", "X25519"};
constexpr row tls12_ecdsa{"ecdsa", 0x0303, "ECDHE-ECDSA-AES128-GCM-SHA256",
                          "ecdsa_secp256r1_sha256", "X25519:P-256"};
constexpr row tls13_rsa_pss{"rsa", 0x0304, "TLS_AES_128_GCM_SHA256", "rsa_pss_rsae_sha256",
                            "X25519"};
constexpr row tls13_ecdsa{"ecdsa", 0x0304, "TLS_AES_128_GCM_SHA256", "ecdsa_secp256r1_sha256",
                          "X25519"};
constexpr row dtls12_psk{nullptr, 0xfefd, "PSK-AES128-GCM-SHA256", nullptr, "P-256", true};
constexpr row dtls12_ecdsa{
    "ecdsa", 0xfefd, "ECDHE-ECDSA-AES128-GCM-SHA256", "ecdsa_secp256r1_sha256", "P-256", true};

template <const row& R, bool Resumed>
void handshakes(std::size_t count) {
  const tls_bench::certificates chain =
      R.kind != nullptr ? tls_bench::certtool_certificates(R.kind) : tls_bench::certificates{};
  ours_pair pair({R.version, R.suite, Resumed, R.kind != nullptr ? &chain : nullptr, R.sigalg,
                  R.groups, R.datagram});
  if (Resumed) pair.keep_session();
  for (std::size_t i = 0; i < count; ++i) pair.handshake_once();
}

template <const row& R, bool Resumed>
constexpr workload handshake_row(const char* name) {
  return {name, "as chosen", unit::operation, handshakes<R, Resumed>};
}

constexpr workload workloads[] = {
    handshake_row<tls12_rsa, false>("TLS 1.2 handshake ECDHE-RSA RSA-2048, full"),
    handshake_row<tls12_rsa, true>("TLS 1.2 handshake ECDHE-RSA RSA-2048, resumed"),
    handshake_row<tls12_ecdsa, false>("TLS 1.2 handshake ECDHE-ECDSA P-256, full"),
    handshake_row<tls12_ecdsa, true>("TLS 1.2 handshake ECDHE-ECDSA P-256, resumed"),
    handshake_row<tls13_rsa_pss, false>("TLS 1.3 handshake X25519 rsa_pss_rsae_sha256, full"),
    handshake_row<tls13_rsa_pss, true>("TLS 1.3 handshake X25519 rsa_pss_rsae_sha256, resumed"),
    handshake_row<tls13_ecdsa, false>("TLS 1.3 handshake X25519 ecdsa_secp256r1_sha256, full"),
    handshake_row<tls13_ecdsa, true>("TLS 1.3 handshake X25519 ecdsa_secp256r1_sha256, resumed"),
    handshake_row<dtls12_psk, false>("DTLS 1.2 handshake PSK-AES128-GCM, full"),
    handshake_row<dtls12_ecdsa, false>("DTLS 1.2 handshake ECDHE-ECDSA P-256, full"),
};

}  // namespace

std::span<const workload> handshake_workloads() { return workloads; }

}  // namespace ppc_count
