// The DTLS control commands: the retransmission timer and the MTU; every
// other command is the stream protocols'.
#include "ssl/d1_local.h"

namespace {

constexpr long smallest_link_mtu = 256;
// The smallest MTU an application may set: the smallest link MTU less the
// largest datagram overhead (IPv6 and UDP).
constexpr long smallest_mtu = smallest_link_mtu - 48;

}  // namespace

long dtls1_ctrl(SSL* s, int cmd, long larg, void* parg) {
  switch (cmd) {
    case DTLS_CTRL_GET_TIMEOUT:
      return dtls1_get_timeout(s, static_cast<dtls1_timeval*>(parg)) != nullptr ? 1 : 0;
    case DTLS_CTRL_HANDLE_TIMEOUT:
      return dtls1_handle_timeout(s);
    case DTLS_CTRL_SET_LINK_MTU:
      if (larg < smallest_link_mtu) return 0;
      s->d1->link_mtu = static_cast<std::uint32_t>(larg);
      return 1;
    case DTLS_CTRL_GET_LINK_MIN_MTU:
      return smallest_link_mtu;
    case SSL_CTRL_SET_MTU:
      if (larg < smallest_mtu) return 0;
      s->d1->mtu = static_cast<std::uint32_t>(larg);
      return larg;
    default:
      return ssl3_ctrl(s, cmd, larg, parg);
  }
}
