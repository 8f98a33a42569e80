// What the record writer and the connection entry points tests put in
// place of the read side's buffers and the handshake driver, which are not
// linked yet. Each definition goes when its family lands.
#pragma once

#include <cstddef>

namespace ssl_test {

// Each write buffer the stand-in allocates holds this much.
inline constexpr std::size_t standin_write_buffer_len = 17736 + 1024;
// What the driver's flush and the server's CertificateRequest choice
// answer.
inline int flush_result = 1;
inline int certificate_request_result = 1;
inline int early_data_count_result = 1;

}  // namespace ssl_test
