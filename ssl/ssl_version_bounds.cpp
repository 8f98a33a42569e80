// Version bounds: a bound of the other family than its partner, or a stream
// range starting below SSL 3.0, is refused; the method family decides the
// rest.
#include "ssl/ssl_version_bounds.h"

#include "ssl/statem/statem_version.h"

namespace {

constexpr int ssl3_version = 0x300;
constexpr int tls_max_version = 0x304;

bool is_dtls_version(int v) { return v == 0x100 || ((v >> 8) & 0xff) == 0xfe; }

bool allowed(int min_version, int max_version) {
  if (is_dtls_version(min_version)) {
    if (max_version != 0 && !is_dtls_version(max_version)) return false;
  } else if (is_dtls_version(max_version)) {
    if (min_version != 0) return false;
  } else {
    if (min_version == 0) min_version = ssl3_version;
    if (max_version == 0) max_version = tls_max_version;
    if (min_version < ssl3_version && max_version >= ssl3_version) return false;
  }
  return true;
}

}  // namespace

int ssl_set_proto_bound(const SSL_METHOD* method, std::int32_t* bound, int version,
                        std::int32_t other, bool is_min) {
  if (!(is_min ? allowed(version, other) : allowed(other, version))) return 0;
  int value = *bound;
  if (!ssl_set_version_bound(method->version, version, &value)) return 0;
  *bound = value;
  return 1;
}
