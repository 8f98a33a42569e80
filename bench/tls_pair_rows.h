// The four certificate rows of the TLS handshake benchmarks, ours and
// GnuTLS's settings for the same negotiation, and certtool's chains they
// point at.
#pragma once

#include <map>
#include <string>

#include "bench/tls_pair_ours.h"

namespace tls_bench {

inline constexpr int kTls12 = 0x0303;
inline constexpr int kTls13 = 0x0304;

inline std::string tls12_priority(const char* kx, const char* groups, const char* signature) {
  return std::string("NORMAL:-VERS-ALL:+VERS-TLS1.2:-CIPHER-ALL:+AES-128-GCM:-MAC-ALL:+AEAD:") +
         "-KX-ALL:+" + kx + ":-GROUP-ALL:" + groups + ":-SIGN-ALL:+SIGN-" + signature;
}
inline std::string tls13_priority(const char* signature) {
  return std::string("NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM:") +
         "-GROUP-ALL:+GROUP-X25519:-SIGN-ALL:+SIGN-" + signature;
}

struct row {
  const char* name;
  const char* kind;  // certtool's key kind of the chain
  int version;
  const char* suite;
  const char* sigalg;
  const char* groups;
  std::string gnutls;
};

// The key exchange is on X25519 throughout; the TLS 1.2 ECDSA client also
// names P-256, the curve of the leaf.
inline const row rows[] = {
    {"TLS1.2-ECDHE-RSA-AES128-GCM/RSA-2048", "rsa", kTls12, "ECDHE-RSA-AES128-GCM-SHA256",
     "rsa_pkcs1_sha256", "X25519", tls12_priority("ECDHE-RSA", "+GROUP-X25519", "RSA-SHA256")},
    {"TLS1.2-ECDHE-ECDSA-AES128-GCM/P-256", "ecdsa", kTls12, "ECDHE-ECDSA-AES128-GCM-SHA256",
     "ecdsa_secp256r1_sha256", "X25519:P-256",
     tls12_priority("ECDHE-ECDSA", "+GROUP-X25519:+GROUP-SECP256R1", "ECDSA-SHA256")},
    {"TLS1.3-X25519-rsa_pss_rsae_sha256/RSA-2048", "rsa", kTls13, "TLS_AES_128_GCM_SHA256",
     "rsa_pss_rsae_sha256", "X25519", tls13_priority("RSA-PSS-RSAE-SHA256")},
    {"TLS1.3-X25519-ecdsa_secp256r1_sha256/P-256", "ecdsa", kTls13, "TLS_AES_128_GCM_SHA256",
     "ecdsa_secp256r1_sha256", "X25519", tls13_priority("ECDSA-SECP256R1-SHA256")},
};

// Made once, before the rows that point at them.
inline std::map<std::string, certificates>& chains() {
  static std::map<std::string, certificates> all;
  return all;
}

inline tls_config config_of(const row& r, bool tickets) {
  return {r.version, r.suite, tickets, &chains().at(r.kind), r.sigalg, r.groups};
}

}  // namespace tls_bench
