// What the stand-in of the TLS key derivation (tests/ssl/later_standins.cpp)
// records, apart from later_standins.h, whose stand-in records clash with
// the real ones that tests of the TLS state include.
#pragma once

#include <vector>

namespace ssl_test {

// The pre-master secret the last master-secret derivation was given.
inline std::vector<unsigned char> last_premaster;

}  // namespace ssl_test
