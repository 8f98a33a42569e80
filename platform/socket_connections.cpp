// Making, naming, connecting and closing sockets.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/socket_descriptors.h"
#include "platform/socket_library_calls.h"
#include "platform/socket_tasks.h"
#include "platform/socket_translation.h"
#include "platform/socket_wait.h"

namespace standin {
namespace {

// Turns the platform's socket calls into host calls: arguments are translated first, and a failing
// host errno goes through socket_failure, which yields the -1 the caller sees. Sockets enter the
// descriptor table through add_socket in socket_socket and socket_accept and leave it in
// socket_close; the calls between look the number up with find_socket and stop with EBADF when it
// names nothing. Host sockets are non-blocking, so accept and connect do their blocking in
// wait_ready. The helper here reads the error a finished connect left on the socket, or gives
// errno when that read itself fails.
int pending_error(const HostSocket& socket) {
  int error = 0;
  socklen_t length = sizeof error;
  return getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 ? error : errno;
}

}  // namespace

int32 socket_socket(SocketIFace*, int32 domain, int32 type, int32 protocol) {
  std::optional<int> host_family = host_domain(domain);
  if (!host_family) {
    return socket_failure(EAFNOSUPPORT);
  }
  std::optional<int> host_type = host_socket_type(type);
  if (!host_type) {
    return socket_failure(ESOCKTNOSUPPORT);
  }
  // Protocol numbers (6, 17) are the host's as well.
  int fd = ::socket(*host_family, *host_type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  return fd < 0 ? socket_failure(errno) : add_socket(fd);
}

int32 socket_bind(SocketIFace*, int32 s, const SockAddr* name, int32 namelen) {
  SocketRef socket = find_socket(s);
  if (socket == nullptr) {
    return socket_failure(EBADF);
  }
  sockaddr_in address;
  if (int failure = host_address(name, namelen, &address)) {
    return socket_failure(failure);
  }
  if (::bind(socket->fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return socket_failure(errno);
  }
  return 0;
}

int32 socket_listen(SocketIFace*, int32 s, int32 backlog) {
  SocketRef socket = find_socket(s);
  if (socket == nullptr) {
    return socket_failure(EBADF);
  }
  return ::listen(socket->fd, backlog) == 0 ? 0 : socket_failure(errno);
}

// The new socket starts blocking, whatever the listening one is, and takes
// the listening one's timeouts.
int32 socket_accept(SocketIFace*, int32 s, SockAddr* addr, int32* addrlen) {
  SocketRef listener = find_socket(s);
  if (listener == nullptr) {
    return socket_failure(EBADF);
  }
  // One deadline spans all passes of the loop, so losing a connection to another task does not
  // start the listener's receive timeout afresh.
  Deadline deadline(listener->receive_timeout());
  for (;;) {
    sockaddr_in peer{};
    socklen_t peer_length = sizeof peer;
    int fd = ::accept4(listener->fd, reinterpret_cast<sockaddr*>(&peer), &peer_length,
                       SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      store_platform_address(peer, peer_length, addr, addrlen);
      const int32 accepted = add_socket(fd);
      // Another task may close the new number as soon as it is in the table, so this lookup can
      // come back empty.
      if (SocketRef socket = find_socket(accepted)) {
        socket->set_send_timeout(listener->send_timeout());
        socket->set_receive_timeout(listener->receive_timeout());
      }
      return accepted;
    }
    // These errors mean only that no connection was handed over this time. After a successful wait
    // accept4 is tried again, as the connection may be gone by then.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      return socket_failure(errno);
    }
    if (int failure = wait_ready(*listener, POLLIN, deadline)) {
      return socket_failure(failure);
    }
  }
}

// A blocking connect waits for the host's non-blocking one to finish; it
// has no timeout, but a break ends the wait (the connection goes on, as
// after an interrupted connect).
int32 socket_connect(SocketIFace*, int32 s, const SockAddr* name, int32 namelen) {
  SocketRef socket = find_socket(s);
  if (socket == nullptr) {
    return socket_failure(EBADF);
  }
  sockaddr_in address;
  if (int failure = host_address(name, namelen, &address)) {
    return socket_failure(failure);
  }
  if (::connect(socket->fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return 0;
  }
  // EINPROGRESS is how the host reports a connect it has only started. A non-blocking caller gets
  // it as the error; a blocking one goes on to the wait.
  if (errno != EINPROGRESS || socket->non_blocking) {
    return socket_failure(errno);
  }
  if (int failure = wait_ready(*socket, POLLOUT, Deadline::none())) {
    return socket_failure(failure);
  }
  // Writable means that the attempt has ended, not that it worked: a refused connection ends the
  // wait too and shows here as ECONNREFUSED.
  int error = pending_error(*socket);
  return error == 0 ? 0 : socket_failure(error);
}

// The directions 0, 1 and 2 are the host's as well.
int32 socket_shutdown(SocketIFace*, int32 s, int32 how) {
  SocketRef socket = find_socket(s);
  if (socket == nullptr) {
    return socket_failure(EBADF);
  }
  return ::shutdown(socket->fd, how) == 0 ? 0 : socket_failure(errno);
}

int32 socket_getsockname(SocketIFace*, int32 s, SockAddr* name, int32* namelen) {
  SocketRef socket = find_socket(s);
  if (socket == nullptr) {
    return socket_failure(EBADF);
  }
  if (namelen == nullptr) {
    return socket_failure(EFAULT);
  }
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket->fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return socket_failure(errno);
  }
  store_platform_address(address, length, name, namelen);
  return 0;
}

// The number is free at once, but the host socket closes only when the last call still holding it
// returns.
int32 socket_close(SocketIFace*, int32 s) { return remove_socket(s) ? 0 : socket_failure(EBADF); }

}  // namespace standin
