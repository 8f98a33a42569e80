// What the record writer and the connection entry points tests put in
// place of the handshake driver and the server role, which are not linked
// yet. Each definition goes when its family lands.
#pragma once

namespace ssl_test {

// What the driver's flush and the server's CertificateRequest choice
// answer.
inline int flush_result = 1;
inline int certificate_request_result = 1;

}  // namespace ssl_test
