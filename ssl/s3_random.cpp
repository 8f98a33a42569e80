// The client and server random of a hello, with the TLS 1.3 downgrade
// sentinel of RFC 8446 in its last 8 bytes when asked for.
#include <cstring>
#include <ctime>

#include "ssl/s3_local.h"
#include "tolvane/rand.h"

namespace {

constexpr std::uint32_t mode_client_hello_time = 0x20;
constexpr std::uint32_t mode_server_hello_time = 0x40;

constexpr std::size_t sentinel_len = 8;
// Downgrade 1: the server negotiated TLS 1.2; 2: TLS 1.1 or below.
constexpr unsigned char tls12_downgrade[sentinel_len] = {'D', 'O', 'W', 'N', 'G', 'R', 'D', 1};
constexpr unsigned char tls11_downgrade[sentinel_len] = {'D', 'O', 'W', 'N', 'G', 'R', 'D', 0};

}  // namespace

int ssl_make_hello_random(SSL* s, int server, unsigned char* result, std::size_t len,
                          int downgrade) {
  if (len < 4) return 0;
  const std::uint32_t time_mode = server ? mode_server_hello_time : mode_client_hello_time;
  int ret;
  if ((s->mode & time_mode) != 0) {
    const auto now = static_cast<std::uint32_t>(std::time(nullptr));
    result[0] = static_cast<unsigned char>(now >> 24);
    result[1] = static_cast<unsigned char>(now >> 16);
    result[2] = static_cast<unsigned char>(now >> 8);
    result[3] = static_cast<unsigned char>(now);
    ret = RAND_bytes(result + 4, static_cast<int>(len - 4));
  } else {
    ret = RAND_bytes(result, static_cast<int>(len));
  }
  if (ret > 0) {
    if (len <= sentinel_len) return 0;
    if (downgrade == 1) {
      std::memcpy(result + len - sentinel_len, tls12_downgrade, sentinel_len);
    } else if (downgrade == 2) {
      std::memcpy(result + len - sentinel_len, tls11_downgrade, sentinel_len);
    }
  }
  return ret;
}
