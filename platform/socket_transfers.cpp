// Sending and receiving. A blocking send hands over all its bytes before it
// returns, unless the wait for room fails after some of them went.
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "platform/failures.h"
#include "platform/socket_descriptors.h"
#include "platform/socket_library_calls.h"
#include "platform/socket_tasks.h"
#include "platform/socket_translation.h"
#include "platform/socket_wait.h"
#include "platform/standin.h"

namespace standin {
namespace {

// Moves bytes between the caller's buffers and the host, trying the host call first and turning to
// wait_ready only when it would block. socket_send and socket_recv are the forms without an
// address and lead into socket_sendto and socket_recvfrom, which hold the loops. A receive returns
// with what arrives first and does not try to fill the buffer. One datagram limit, shared by all
// sockets, makes larger datagram sends fail with EMSGSIZE before the host sees them.
bool would_block(int host_errno) { return host_errno == EAGAIN || host_errno == EWOULDBLOCK; }

// The largest datagram a send takes; 0: no limit.
std::atomic<uint32> datagram_limit{0};

}  // namespace

// With a limit of 1400, a datagram of 1400 bytes passes and one of 1401 does not; stream sockets
// pass at any length. The cast needs a len that is not negative, which socket_sendto checks first.
bool datagram_too_large(int host_fd, int32 len) {
  const uint32 limit = datagram_limit.load();
  if (limit == 0 || static_cast<uint32>(len) <= limit) {
    return false;
  }
  int type = 0;
  socklen_t type_len = sizeof type;
  return ::getsockopt(host_fd, SOL_SOCKET, SO_TYPE, &type, &type_len) == 0 && type == SOCK_DGRAM;
}

void clear_datagram_failures() { datagram_limit = 0; }

int32 socket_sendto(SocketIFace*, int32 s, const void* msg, int32 len, int32 flags, const SockAddr* to,
                    int32 tolen) {
  SocketRef socket = find_socket(s);
  if (socket == nullptr) {
    return socket_failure(EBADF);
  }
  std::optional<int> host_flags = host_message_flags(flags);
  if (!host_flags || len < 0) {
    return socket_failure(EINVAL);
  }
  sockaddr_in address;
  if (to != nullptr) {
    if (int failure = host_address(to, tolen, &address)) {
      return socket_failure(failure);
    }
  }
  if (datagram_too_large(socket->fd, len)) {
    return socket_failure(EMSGSIZE);
  }
  const auto* bytes = static_cast<const std::byte*>(msg);
  // Made once, so the timeout covers the whole send and not each piece.
  Deadline deadline(socket->send_timeout());
  int32 sent = 0;
  for (;;) {
    // MSG_NOSIGNAL turns a send on a broken connection into EPIPE; without it SIGPIPE could end
    // the process.
    ssize_t n =
        ::sendto(socket->fd, bytes + sent, static_cast<std::size_t>(len - sent), *host_flags | MSG_NOSIGNAL,
                 to != nullptr ? reinterpret_cast<const sockaddr*>(&address) : nullptr,
                 to != nullptr ? sizeof address : 0);
    if (n >= 0) {
      sent += static_cast<int32>(n);
      // If the host takes 600 of 1000 bytes, a non-blocking socket returns 600 and a blocking one
      // goes round for the other 400. A length of 0 ends here after one successful host call.
      if (sent == len || socket->non_blocking) {
        return sent;
      }
      continue;
    }
    if (errno == EINTR) {
      continue;
    }
    int failure = would_block(errno) ? wait_ready(*socket, POLLOUT, deadline) : errno;
    if (failure != 0) {
      // Bytes already handed over count for more than the failure: their number is returned and no
      // error is stored.
      return sent > 0 ? sent : socket_failure(failure);
    }
  }
}

int32 socket_send(SocketIFace* self, int32 s, const void* msg, int32 len, int32 flags) {
  return socket_sendto(self, s, msg, len, flags, nullptr, 0);
}

int32 socket_recvfrom(SocketIFace*, int32 s, void* buf, int32 len, int32 flags, SockAddr* from,
                      int32* fromlen) {
  SocketRef socket = find_socket(s);
  if (socket == nullptr) {
    return socket_failure(EBADF);
  }
  std::optional<int> host_flags = host_message_flags(flags);
  if (!host_flags || len < 0) {
    return socket_failure(EINVAL);
  }
  Deadline deadline(socket->receive_timeout());
  for (;;) {
    sockaddr_in sender{};
    socklen_t sender_length = sizeof sender;
    ssize_t n = ::recvfrom(socket->fd, buf, static_cast<std::size_t>(len), *host_flags,
                           reinterpret_cast<sockaddr*>(&sender), &sender_length);
    if (n >= 0) {
      store_platform_address(sender, sender_length, from, fromlen);
      // For a stream, 0 with a non-zero len means that the peer has finished sending.
      return static_cast<int32>(n);
    }
    if (errno == EINTR) {
      continue;
    }
    if (int failure = would_block(errno) ? wait_ready(*socket, POLLIN, deadline) : errno) {
      return socket_failure(failure);
    }
  }
}

int32 socket_recv(SocketIFace* self, int32 s, void* buf, int32 len, int32 flags) {
  return socket_recvfrom(self, s, buf, len, flags, nullptr, nullptr);
}

}  // namespace standin

// Holds for every socket from its next send on; a size of 0 lifts the limit, as
// clear_datagram_failures does.
void standin_fail_datagrams_above(uint32 size) { standin::datagram_limit = size; }
