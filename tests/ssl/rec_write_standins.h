// What the record writer and the connection entry points tests put in
// place of the server role, which is not linked yet. Each definition goes when its family lands.
#pragma once

namespace ssl_test {

// What the server role's CertificateRequest choice answers.
inline int certificate_request_result = 1;

}  // namespace ssl_test
