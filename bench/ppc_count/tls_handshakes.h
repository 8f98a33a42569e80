// Whole TLS and DTLS handshakes of our client and server over a BIO pair
// (bench/tls_pair_ours.h), with certtool's certificates or a pre-shared
// key, as the ppc view counts them: one operation is one handshake of both
// sides.
#pragma once

#include <span>

#include "bench/ppc_count/workload.h"

namespace ppc_count {

std::span<const workload> handshake_workloads();

}  // namespace ppc_count
