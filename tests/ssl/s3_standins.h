// What the TLS state tests put in place of the record layer and the state
// machine, which are not linked yet: the marks and queries the stream
// operations use. Each definition goes when its family lands.
#pragma once

namespace ssl_test {

// What the record layer reports as unread and unwritten data.
inline bool record_read_pending = false;
inline bool record_write_pending = false;

}  // namespace ssl_test
