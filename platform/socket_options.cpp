// Socket options and IoctlSocket. The timeouts and the blocking mode are
// the library's own (its waits apply them), the other options the host's.
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "platform/socket_descriptors.h"
#include "platform/socket_library_calls.h"
#include "platform/socket_tasks.h"
#include "platform/socket_translation.h"

namespace standin {
namespace {

// Serves setsockopt, getsockopt and IoctlSocket for a socket found by its number. Timeouts are
// split off first by is_timeout and kept in the HostSocket, where accept, send and receive take
// their deadlines from; the host is not told of them. Other options are translated by
// host_int_option and passed to the host as an int. Values are moved with memcpy, since the
// caller's pointer need not be aligned for them.
constexpr int32 int_size = sizeof(int32);
constexpr int32 time_size = sizeof(TimeVal);

bool is_timeout(int32 level, int32 optname) {
  return level == SOL_SOCKET_PLATFORM && (optname == SO_SNDTIMEO_PLATFORM || optname == SO_RCVTIMEO_PLATFORM);
}

// Returns 0 or a host errno for the caller to pass to socket_failure; *value is written only on
// success.
int read_int_option(const HostSocket& socket, int32 level, int32 optname, int32* value) {
  std::optional<HostOption> option = host_int_option(level, optname);
  if (!option) {
    return ENOPROTOOPT;
  }
  int host_value = 0;
  socklen_t length = sizeof host_value;
  if (getsockopt(socket.fd, option->level, option->name, &host_value, &length) != 0) {
    return errno;
  }
  *value = platform_option_value(*option, host_value);
  return 0;
}

}  // namespace

int32 socket_setsockopt(SocketIFace*, int32 s, int32 level, int32 optname, const void* optval, int32 optlen) {
  SocketRef socket = find_socket(s);
  if (socket == nullptr) {
    return socket_failure(EBADF);
  }
  if (is_timeout(level, optname)) {
    // A longer value is accepted, and only its first time_size bytes are read.
    if (optval == nullptr || optlen < time_size) {
      return socket_failure(EINVAL);
    }
    TimeVal timeout;
    std::memcpy(&timeout, optval, sizeof timeout);
    // 999999 is the largest part of a second taken; 1000000 has to be given as one more second.
    if (timeout.tv_usec >= 1'000'000) {
      return socket_failure(EDOM);
    }
    if (optname == SO_SNDTIMEO_PLATFORM) {
      socket->set_send_timeout(timeout);
    } else {
      socket->set_receive_timeout(timeout);
    }
    return 0;
  }
  std::optional<HostOption> option = host_int_option(level, optname);
  // An option that host_int_option knows but does not mark as a flag can be read through
  // socket_getsockopt, not set.
  if (!option || option->value != HostOption::Value::flag) {
    return socket_failure(ENOPROTOOPT);
  }
  if (optval == nullptr || optlen < int_size) {
    return socket_failure(EINVAL);
  }
  int32 value;
  std::memcpy(&value, optval, sizeof value);
  int host_value = value;
  if (setsockopt(socket->fd, option->level, option->name, &host_value, sizeof host_value) != 0) {
    return socket_failure(errno);
  }
  return 0;
}

int32 socket_getsockopt(SocketIFace*, int32 s, int32 level, int32 optname, void* optval, int32* optlen) {
  SocketRef socket = find_socket(s);
  if (socket == nullptr) {
    return socket_failure(EBADF);
  }
  if (optval == nullptr || optlen == nullptr) {
    return socket_failure(EFAULT);
  }
  if (is_timeout(level, optname)) {
    // *optlen comes in as the room at optval and goes out as the bytes written, so it is tested
    // before the copy.
    if (*optlen < time_size) {
      return socket_failure(EINVAL);
    }
    TimeVal timeout = optname == SO_SNDTIMEO_PLATFORM ? socket->send_timeout() : socket->receive_timeout();
    std::memcpy(optval, &timeout, sizeof timeout);
    *optlen = time_size;
    return 0;
  }
  if (*optlen < int_size) {
    return socket_failure(EINVAL);
  }
  int32 value = 0;
  if (int failure = read_int_option(*socket, level, optname, &value)) {
    return socket_failure(failure);
  }
  std::memcpy(optval, &value, sizeof value);
  *optlen = int_size;
  return 0;
}

int32 socket_ioctl(SocketIFace*, int32 s, uint32 request, char* argp) {
  SocketRef socket = find_socket(s);
  if (socket == nullptr) {
    return socket_failure(EBADF);
  }
  if (request != FIONBIO_PLATFORM) {
    return socket_failure(ENOTTY);
  }
  if (argp == nullptr) {
    return socket_failure(EFAULT);
  }
  int32 mode;
  std::memcpy(&mode, argp, sizeof mode);
  // The host descriptor is left as it is. socket_sendto reads this mode anew after each piece, so
  // a change reaches a send already under way.
  socket->non_blocking = mode != 0;
  return 0;
}

}  // namespace standin
