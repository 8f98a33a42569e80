// Creating, connecting, binding, listening and accepting sockets with the
// option flags of the socket BIOs.
#include "crypto/bio/bio_addr.h"
#include "crypto/bio/bio_local.h"
#include "crypto/bio/bio_sock_local.h"
#include "frame/socket_calls.h"

namespace {

constexpr const char* source_path = "crypto/bio/b_sock2";

// Only switches options on. It raises nothing, so that each caller can add its own reason.
bool set_option(int sock, int32 level, int32 option) {
  int32 on = 1;
  return frame::net::setsockopt(sock, level, option, &on, sizeof(on)) == 0;
}

// Blocking mode, keep-alive and no-delay, raised under the caller's name.
bool apply_options(int sock, int options, int func) {
  // The blocking mode is set both ways: without the flag the socket is put back to blocking.
  // Keep-alive and no-delay are only switched on, and a missing flag leaves them as they are. No
  // error is added here because BIO_socket_ioctl has raised one.
  if (!BIO_socket_nbio(sock, (options & BIO_SOCK_NONBLOCK) != 0)) return false;
  if ((options & BIO_SOCK_KEEPALIVE) && !set_option(sock, SOL_SOCKET_PLATFORM, SO_KEEPALIVE_PLATFORM)) {
    bio_raise_sys(SYS_F_SETSOCKOPT, source_path);
    bio_raise_here(func, BIO_R_UNABLE_TO_KEEPALIVE, source_path);
    return false;
  }
  if ((options & BIO_SOCK_NODELAY) && !set_option(sock, IPPROTO_TCP_PLATFORM, TCP_NODELAY_PLATFORM)) {
    bio_raise_sys(SYS_F_SETSOCKOPT, source_path);
    bio_raise_here(func, BIO_R_UNABLE_TO_NODELAY, source_path);
    return false;
  }
  return true;
}

}  // namespace

// The last parameter is unused. A failure returns -1 with two errors raised, the system's and then
// the reason.
extern "C" int BIO_socket(int domain, int socktype, int protocol, int) {
  int sock = frame::net::socket(domain, socktype, protocol);
  if (sock == -1) {
    bio_raise_sys(SYS_F_SOCKET, source_path);
    bio_raise_here(BIO_F_BIO_SOCKET, BIO_R_UNABLE_TO_CREATE_SOCKET, source_path);
  }
  return sock;
}

extern "C" int BIO_connect(int sock, const BIO_ADDR* addr, int options) {
  if (sock == -1) {
    bio_raise_here(BIO_F_BIO_CONNECT, BIO_R_INVALID_SOCKET, source_path);
    return 0;
  }
  // Comes before the connect, which would otherwise still run in the old blocking mode.
  if (!apply_options(sock, options, BIO_F_BIO_CONNECT)) return 0;
  if (frame::net::connect(sock, bio_addr_sockaddr(addr), bio_addr_sockaddr_size(addr)) == -1) {
    // A non-blocking connect in progress is no error.
    if (!BIO_sock_should_retry(-1)) {
      bio_raise_sys(SYS_F_CONNECT, source_path);
      bio_raise_here(BIO_F_BIO_CONNECT, BIO_R_CONNECT_ERROR, source_path);
    }
    // A connect in progress ends here too, but with no error raised. The caller tells it from a
    // failure with BIO_sock_should_retry(-1), before errno changes.
    return 0;
  }
  return 1;
}

extern "C" int BIO_bind(int sock, const BIO_ADDR* addr, int options) {
  if (sock == -1) {
    bio_raise_here(BIO_F_BIO_BIND, BIO_R_INVALID_SOCKET, source_path);
    return 0;
  }
  // Address reuse has to be set before bind, since bind is what checks it.
  if ((options & BIO_SOCK_REUSEADDR) && !set_option(sock, SOL_SOCKET_PLATFORM, SO_REUSEADDR_PLATFORM)) {
    bio_raise_sys(SYS_F_SETSOCKOPT, source_path);
    bio_raise_here(BIO_F_BIO_BIND, BIO_R_UNABLE_TO_REUSEADDR, source_path);
    return 0;
  }
  if (frame::net::bind(sock, bio_addr_sockaddr(addr), bio_addr_sockaddr_size(addr)) != 0) {
    bio_raise_sys(SYS_F_BIND, source_path);
    bio_raise_here(BIO_F_BIO_BIND, BIO_R_UNABLE_TO_BIND_SOCKET, source_path);
    return 0;
  }
  return 1;
}

// Applies the options, binds and then listens, so callers need no BIO_bind of their own. A failure
// at any step returns 0 and leaves the socket open for the caller to close.
extern "C" int BIO_listen(int sock, const BIO_ADDR* addr, int options) {
  if (sock == -1) {
    bio_raise_here(BIO_F_BIO_LISTEN, BIO_R_INVALID_SOCKET, source_path);
    return 0;
  }
  int32 socktype = 0;
  int32 size = sizeof(socktype);
  // The size must come back unchanged, or socktype would be only partly filled.
  if (frame::net::getsockopt(sock, SOL_SOCKET_PLATFORM, SO_TYPE_PLATFORM, &socktype, &size) != 0 ||
      size != sizeof(socktype)) {
    bio_raise_sys(SYS_F_GETSOCKOPT, source_path);
    bio_raise_here(BIO_F_BIO_LISTEN, BIO_R_GETTING_SOCKTYPE, source_path);
    return 0;
  }
  if (!apply_options(sock, options, BIO_F_BIO_LISTEN)) return 0;
  if (!BIO_bind(sock, addr, options)) return 0;
  // Datagram sockets have no connections to queue, so for them binding is the last step. The 5 is
  // the length of the queue of pending connections.
  if (socktype != SOCK_DGRAM_PLATFORM && frame::net::listen(sock, 5) == -1) {
    bio_raise_sys(SYS_F_LISTEN, source_path);
    bio_raise_here(BIO_F_BIO_LISTEN, BIO_R_UNABLE_TO_LISTEN_SOCKET, source_path);
    return 0;
  }
  return 1;
}

extern "C" int BIO_accept_ex(int accept_sock, BIO_ADDR* addr, int options) {
  BIO_ADDR local;
  // A caller that does not want the peer's address may pass null; accept then fills the local one.
  BIO_ADDR* peer = addr != nullptr ? addr : &local;
  // Goes in as the room available, the whole BIO_ADDR, so that any address family it can hold
  // fits.
  int32 length = sizeof(BIO_ADDR);
  int sock = frame::net::accept(accept_sock, bio_addr_sockaddr_noconst(peer), &length);
  if (sock == -1) {
    // A retryable failure also returns -1 but raises nothing, which lets BIO_accept turn it into
    // -2.
    if (!BIO_sock_should_retry(sock)) {
      bio_raise_sys(SYS_F_ACCEPT, source_path);
      bio_raise_here(BIO_F_BIO_ACCEPT_EX, BIO_R_ACCEPT_ERROR, source_path);
    }
    return -1;
  }
  // Sets the mode explicitly either way, as platforms differ on whether an accepted socket
  // inherits it from the listening one.
  if (!BIO_socket_nbio(sock, (options & BIO_SOCK_NONBLOCK) != 0)) {
    // The caller gets only -1, so the new socket must be closed here or it would leak.
    BIO_closesocket(sock);
    return -1;
  }
  return sock;
}

extern "C" int BIO_sock_info(int sock, int type, BIO_SOCK_INFO* info) {
  if (type != BIO_SOCK_INFO_ADDRESS) {
    bio_raise_here(BIO_F_BIO_SOCK_INFO, BIO_R_UNKNOWN_INFO_TYPE, source_path);
    return 0;
  }
  // The size of the caller's address goes in as the room and comes back as the length of the real
  // one, so info->addr must be usable before the call.
  int32 length = bio_addr_sockaddr_size(info->addr);
  if (frame::net::getsockname(sock, bio_addr_sockaddr_noconst(info->addr), &length) == -1) {
    bio_raise_sys(SYS_F_GETSOCKNAME, source_path);
    bio_raise_here(BIO_F_BIO_SOCK_INFO, BIO_R_GETSOCKNAME_ERROR, source_path);
    return 0;
  }
  // getsockname cuts an address that does not fit but still reports its full length, so a larger
  // value means that the stored one is incomplete.
  if (length > bio_addr_sockaddr_size(info->addr)) {
    bio_raise_here(BIO_F_BIO_SOCK_INFO, BIO_R_GETSOCKNAME_TRUNCATED_ADDRESS, source_path);
    return 0;
  }
  return 1;
}
