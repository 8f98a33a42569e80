// The body of a DTLS HelloVerifyRequest: always version 0xFEFF, whatever
// version is negotiated later, and the cookie.
#include "ssl/statem/statem_srvr_local.h"
#include "ssl/wpacket.h"

namespace {

constexpr unsigned int hello_verify_version = 0xFEFF;

}  // namespace

extern "C" int dtls_raw_hello_verify_request(WPACKET* pkt, unsigned char* cookie,
                                             std::size_t cookie_len) {
  return WPACKET_put_bytes_u16(pkt, hello_verify_version) &&
                 WPACKET_sub_memcpy_u8(pkt, cookie, cookie_len)
             ? 1
             : 0;
}
