// Whole TLS handshakes of our client and server over a BIO pair
// (bench/tls_pair_ours.h), with certtool's certificates, as the ppc view
// counts them: one operation is one handshake of both sides.
#pragma once

#include <cstddef>

namespace ppc_count {

void tls12_ecdhe_rsa_full(std::size_t handshakes);
void tls12_ecdhe_rsa_resumed(std::size_t handshakes);
void tls12_ecdhe_ecdsa_full(std::size_t handshakes);
void tls12_ecdhe_ecdsa_resumed(std::size_t handshakes);
void tls13_rsa_pss_full(std::size_t handshakes);
void tls13_rsa_pss_resumed(std::size_t handshakes);
void tls13_ecdsa_full(std::size_t handshakes);
void tls13_ecdsa_resumed(std::size_t handshakes);

}  // namespace ppc_count
