// The datagram BIO: whole datagrams on a UDP socket, the peer address, and
// the DTLS layer's timer and MTU commands.
#include <cstring>
#include <sys/time.h>

#include "crypto/bio/bio_descriptor.h"
#include "crypto/bio/bio_addr.h"
#include "crypto/bio/bio_local.h"
#include "frame/runtime_report.h"
#include "frame/socket_calls.h"
#include "frame/task_context.h"

namespace {

// Moves whole datagrams through the UDP socket in b->num, with the peer, timer, MTU and last
// retryable error kept in a BIO_DGRAM_DATA record behind b->ptr. On an unconnected socket a
// successful read stores the sender as the peer, and the next write goes to that address. While a
// timer is set, a read first shortens the socket's receive timeout to the time left and afterwards
// puts the old value back.
constexpr const char* source_path = "crypto/bio/bss_dgram";
// With the 28 bytes of overhead below, 20 for an IPv4 header without options and 8 for UDP, this
// payload makes a 576-byte packet.
constexpr int fallback_mtu = 548;
constexpr int ipv4_udp_overhead = 28;

struct BIO_DGRAM_DATA {
  BIO_ADDR peer;
  unsigned int connected;
  unsigned int last_errno;
  unsigned int mtu;
  // An absolute wall-clock time, not a duration; zero means no timer.
  TimeVal next_timeout;
  // The socket's own receive timeout, saved by adjust_rcv_timeout for reset_rcv_timeout to
  // restore.
  TimeVal socket_timeout;
  unsigned int peek_mode;
};

BIO_DGRAM_DATA* data_of(BIO* b) { return static_cast<BIO_DGRAM_DATA*>(b->ptr); }

bool is_zero(const TimeVal& t) { return t.tv_sec == 0 && t.tv_usec == 0; }

bool set_timeout(int sock, int32 option, const TimeVal& t) {
  if (frame::net::setsockopt(sock, SOL_SOCKET_PLATFORM, option, &t, sizeof(t)) < 0) {
    runtime_error_output("setsockopt");
    return false;
  }
  return true;
}

int dgram_new(BIO* b) {
  b->ptr = CRYPTO_zalloc(sizeof(BIO_DGRAM_DATA), source_path, __LINE__);
  return b->ptr != nullptr;
}

// Runs before a free and before a new descriptor is taken over. Without the close flag the socket
// is left open and nothing changes.
void dgram_release(BIO* b) {
  if (!b->shutdown) return;
  if (b->init) BIO_closesocket(b->num);
  b->init = 0;
  b->flags = 0;
}

int dgram_free(BIO* b) {
  if (b == nullptr) return 0;
  dgram_release(b);
  CRYPTO_free(b->ptr, source_path, __LINE__);
  b->ptr = nullptr;
  return 1;
}

// Shortens the receive timeout so that a read ends by the timer's expiry.
void adjust_rcv_timeout(BIO* b, BIO_DGRAM_DATA* data) {
  if (is_zero(data->next_timeout)) return;
  int32 size = sizeof(data->socket_timeout);
  if (frame::net::getsockopt(b->num, SOL_SOCKET_PLATFORM, SO_RCVTIMEO_PLATFORM, &data->socket_timeout, &size) < 0) {
    runtime_error_output("getsockopt");
  }
  struct timeval host_now;
  gettimeofday(&host_now, nullptr);
  TimeVal now{static_cast<uint32>(host_now.tv_sec), static_cast<uint32>(host_now.tv_usec)};
  TimeVal left;
  // Borrows a second when the microseconds would go negative. With expiry at 105.2 s and now at
  // 103.7 s, 200000 - 700000 + 1000000 = 500000 and 105 - 1 - 103 = 1, so 1.5 s are left.
  if (data->next_timeout.tv_usec < now.tv_usec) {
    left.tv_usec = data->next_timeout.tv_usec - now.tv_usec + 1000000;
    left.tv_sec = data->next_timeout.tv_sec - 1;
  } else {
    left.tv_usec = data->next_timeout.tv_usec - now.tv_usec;
    left.tv_sec = data->next_timeout.tv_sec;
  }
  // Seconds are compared before they are subtracted. An expiry in an earlier second yields one
  // microsecond, since a zero timeout would make the socket wait without limit.
  if (left.tv_sec < now.tv_sec) {
    left = TimeVal{0, 1};
  } else {
    left.tv_sec -= now.tv_sec;
  }
  const TimeVal& own = data->socket_timeout;
  // A shorter timeout of the socket's own wins. With 1.5 s left, an own timeout of 3 s or of zero
  // (no limit) is replaced, while 1 s stays.
  if (is_zero(own) || own.tv_sec > left.tv_sec || (own.tv_sec == left.tv_sec && own.tv_usec >= left.tv_usec)) {
    set_timeout(b->num, SO_RCVTIMEO_PLATFORM, left);
  }
}

void reset_rcv_timeout(BIO* b, BIO_DGRAM_DATA* data) {
  if (!is_zero(data->next_timeout)) set_timeout(b->num, SO_RCVTIMEO_PLATFORM, data->socket_timeout);
}

int dgram_read(BIO* b, char* out, int outl) {
  if (out == nullptr) return 0;
  BIO_DGRAM_DATA* data = data_of(b);
  task_errno_set(0);
  BIO_ADDR peer{};
  adjust_rcv_timeout(b, data);
  int32 length = sizeof(peer);
  // Peek mode leaves the datagram queued for the next read. Zero is a valid result, an empty
  // datagram, so only a negative one is checked for a retry.
  int ret = frame::net::recvfrom(b->num, out, outl, data->peek_mode ? MSG_PEEK_PLATFORM : 0,
                                 bio_addr_sockaddr_noconst(&peer), &length);
  // Through the control call, so that BIO callbacks see the new peer.
  if (!data->connected && ret >= 0) BIO_ctrl(b, BIO_CTRL_DGRAM_SET_PEER, 0, &peer);
  BIO_clear_retry_flags(b);
  // errno is read before reset_rcv_timeout, whose setsockopt call could overwrite it.
  if (ret < 0 && BIO_dgram_non_fatal_error(task_errno_get())) {
    BIO_set_retry_read(b);
    data->last_errno = static_cast<unsigned>(task_errno_get());
  }
  reset_rcv_timeout(b, data);
  return ret;
}

int dgram_write(BIO* b, const char* in, int inl) {
  BIO_DGRAM_DATA* data = data_of(b);
  task_errno_set(0);
  int ret = data->connected
                ? frame::net::send(b->num, in, inl, 0)
                : frame::net::sendto(b->num, in, inl, 0, bio_addr_sockaddr(&data->peer), sizeof(BIO_ADDR));
  BIO_clear_retry_flags(b);
  if ((ret == 0 || ret == -1) && BIO_dgram_non_fatal_error(task_errno_get())) {
    BIO_set_retry_write(b);
    data->last_errno = static_cast<unsigned>(task_errno_get());
  }
  return ret;
}

int dgram_puts(BIO* b, const char* text) { return dgram_write(b, text, static_cast<int>(std::strlen(text))); }

long get_timeout(BIO* b, int32 option, void* ptr) {
  int32 size = sizeof(TimeVal);
  if (frame::net::getsockopt(b->num, SOL_SOCKET_PLATFORM, option, ptr, &size) < 0) {
    runtime_error_output("getsockopt");
    return -1;
  }
  return size;
}

// Reports an error once: after a read that timed out, the first timer query returns 1 and zeroes
// the record, the second returns 0.
long clear_if(unsigned int& last_errno, unsigned int error) {
  if (last_errno != error) return 0;
  last_errno = 0;
  return 1;
}

long dgram_ctrl(BIO* b, int cmd, long num, void* ptr) {
  BIO_DGRAM_DATA* data = data_of(b);
  switch (cmd) {
    case BIO_CTRL_GET_CLOSE:
      return b->shutdown;
    case BIO_CTRL_SET_CLOSE:
      b->shutdown = static_cast<int>(num);
      return 1;
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP:
      return 1;
    case BIO_CTRL_DGRAM_CONNECT:
    case BIO_CTRL_DGRAM_SET_PEER:
      bio_addr_make(&data->peer, static_cast<const SockAddr*>(ptr));
      return 1;
    // The socket itself must already be connected: this only sets the flag that makes dgram_write
    // use send and stops reads from changing the peer.
    case BIO_CTRL_DGRAM_SET_CONNECTED:
      if (ptr != nullptr) {
        data->connected = 1;
        bio_addr_make(&data->peer, static_cast<const SockAddr*>(ptr));
      } else {
        data->connected = 0;
        std::memset(&data->peer, 0, sizeof(data->peer));
      }
      return 1;
    case BIO_CTRL_DGRAM_SET_RECV_TIMEOUT:
      return set_timeout(b->num, SO_RCVTIMEO_PLATFORM, *static_cast<const TimeVal*>(ptr)) ? 1 : -1;
    case BIO_CTRL_DGRAM_GET_RECV_TIMEOUT:
      return get_timeout(b, SO_RCVTIMEO_PLATFORM, ptr);
    case BIO_CTRL_DGRAM_SET_SEND_TIMEOUT:
      return set_timeout(b->num, SO_SNDTIMEO_PLATFORM, *static_cast<const TimeVal*>(ptr)) ? 1 : -1;
    case BIO_CTRL_DGRAM_GET_SEND_TIMEOUT:
      return get_timeout(b, SO_SNDTIMEO_PLATFORM, ptr);
    case BIO_CTRL_DGRAM_GET_RECV_TIMER_EXP:
    case BIO_CTRL_DGRAM_GET_SEND_TIMER_EXP:
      return clear_if(data->last_errno, EWOULDBLOCK_PLATFORM);
    // No MTU is learnt from the socket; BIO_CTRL_DGRAM_GET_MTU returns just what
    // BIO_CTRL_DGRAM_SET_MTU stored, 0 at first.
    case BIO_CTRL_DGRAM_MTU_DISCOVER:
      return -1;
    case BIO_CTRL_DGRAM_QUERY_MTU:
      return 0;
    case BIO_CTRL_DGRAM_GET_MTU:
      return data->mtu;
    case BIO_CTRL_DGRAM_SET_MTU:
      data->mtu = static_cast<unsigned>(num);
      return num;
    case BIO_CTRL_DGRAM_MTU_EXCEEDED:
      return clear_if(data->last_errno, EMSGSIZE_PLATFORM);
    case BIO_CTRL_DGRAM_SET_NEXT_TIMEOUT:
      std::memcpy(&data->next_timeout, ptr, sizeof(data->next_timeout));
      return 1;
    case BIO_CTRL_DGRAM_GET_PEER: {
      // A num outside 1 to sizeof(BIO_ADDR) means the whole address, so with num 0 ptr needs room
      // for all of it.
      long n = (num >= 1 && num <= static_cast<long>(sizeof(BIO_ADDR))) ? num : static_cast<long>(sizeof(BIO_ADDR));
      std::memcpy(ptr, &data->peer, static_cast<size_t>(n));
      return n;
    }
    case BIO_CTRL_DGRAM_GET_FALLBACK_MTU:
      return fallback_mtu;
    case BIO_CTRL_DGRAM_SET_DONT_FRAG:
      return -1;
    case BIO_CTRL_DGRAM_GET_MTU_OVERHEAD:
      return ipv4_udp_overhead;
    case BIO_CTRL_DGRAM_SET_PEEK_MODE:
    case BIO_CTRL_DGRAM_SET_PEEK_MODE_ALT:
      data->peek_mode = static_cast<unsigned>(num);
      return 1;
    case BIO_C_SET_FD:
      // The old socket is released first, while b->num still names it.
      dgram_release(b);
      return bio_set_descriptor(b, num, ptr);
    case BIO_C_GET_FD:
      return bio_get_descriptor(b, ptr);
    default:
      return 0;
  }
}

constexpr BIO_METHOD dgram_method = {
    BIO_TYPE_DGRAM, "datagram socket", bio_write_adapter, dgram_write, bio_read_adapter, dgram_read,
    dgram_puts,     nullptr,           dgram_ctrl,        dgram_new,   dgram_free,       nullptr,
};

}  // namespace

extern "C" const BIO_METHOD* BIO_s_datagram(void) { return &dgram_method; }

extern "C" BIO* BIO_new_dgram(int fd, int close_flag) {
  return bio_new_on_descriptor(BIO_s_datagram(), fd, close_flag);
}

extern "C" int BIO_dgram_non_fatal_error(int error) {
  switch (error) {
    case EINTR_PLATFORM:
    case EWOULDBLOCK_PLATFORM:
    case EINPROGRESS_PLATFORM:
    case EALREADY_PLATFORM:
      return 1;
    default:
      return 0;
  }
}
