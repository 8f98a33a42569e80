// Socket helpers: start-up, options, retry classification, and the older
// address helpers built on the lookups.
#include <bit>
#include <cstring>

#include "crypto/bio/bio_addr.h"
#include "crypto/bio/bio_local.h"
#include "crypto/bio/bio_sock_local.h"
#include "frame/socket_calls.h"

namespace {

constexpr const char* source_path = "crypto/bio/b_sock";

}  // namespace

// The socket library is handed over per task: there is nothing to start.
extern "C" int BIO_sock_init(void) { return 1; }
extern "C" void BIO_sock_cleanup(void) {}

// Returns an error number either way: the one pending on the socket, or the task's errno when the
// query itself fails. 0 means that none is pending. Reading SO_ERROR also clears it, so a second
// call may give 0.
extern "C" int BIO_sock_error(int sock) {
  int32 error = 0;
  int32 size = sizeof(error);
  if (frame::net::getsockopt(sock, SOL_SOCKET_PLATFORM, SO_ERROR_PLATFORM, &error, &size) < 0) {
    return task_errno_get();
  }
  return error;
}

extern "C" struct hostent* BIO_gethostbyname(const char* name) {
  return reinterpret_cast<struct hostent*>(frame::net::gethostbyname(name));
}

// Raises the system error itself on failure, so callers such as BIO_socket_nbio need not.
extern "C" int BIO_socket_ioctl(int fd, long type, void* arg) {
  int32 ret = frame::net::IoctlSocket(fd, static_cast<uint32>(type), static_cast<char*>(arg));
  if (ret < 0) bio_raise_sys(SYS_F_IOCTLSOCKET, source_path);
  return ret;
}

extern "C" int BIO_socket_nbio(int fd, int mode) {
  // The call takes the address of a 32-bit word, so mode is copied into one. Any nonzero mode asks
  // for non-blocking.
  int32 value = mode;
  return BIO_socket_ioctl(fd, static_cast<long>(FIONBIO_PLATFORM), &value) == 0;
}

// Returns 1 on success and 0 on failure, turning round the socket call's own 0 for success; no
// error is raised here.
extern "C" int BIO_set_tcp_ndelay(int sock, int turn_on) {
  int32 value = turn_on;
  return frame::net::setsockopt(sock, IPPROTO_TCP_PLATFORM, TCP_NODELAY_PLATFORM, &value, sizeof(value)) == 0;
}

extern "C" int BIO_closesocket(int sock) { return frame::net::CloseSocket(sock) >= 0; }

// These codes mean that the operation may still succeed later: interrupted, would block, or a
// connection not yet finished.
extern "C" int BIO_sock_non_fatal_error(int error) {
  switch (error) {
    case EINTR_PLATFORM:
    case EWOULDBLOCK_PLATFORM:
    case EINPROGRESS_PLATFORM:
    case EALREADY_PLATFORM:
    case ENOTCONN_PLATFORM:
      return 1;
    default:
      return 0;
  }
}

extern "C" int BIO_sock_should_retry(int i) {
  // Only 0 and -1 lead to a look at errno, so this must run before another call can change it.
  // Other results are never a reason to retry.
  if (i == 0 || i == -1) return BIO_sock_non_fatal_error(task_errno_get());
  return 0;
}

// Looks at the first address found only. ip must have room for 4 bytes, and is written only when
// the result is 1.
extern "C" int BIO_get_host_ip(const char* str, unsigned char* ip) {
  BIO_ADDRINFO* res = nullptr;
  if (BIO_lookup(str, nullptr, BIO_LOOKUP_CLIENT, AF_INET_PLATFORM, SOCK_STREAM_PLATFORM, &res) == 0) {
    // Adds the name to the error that the failed lookup left behind.
    ERR_add_error_data(2, "host=", str);
    return 0;
  }
  int ret = 0;
  size_t length = 0;
  if (BIO_ADDRINFO_family(res) != AF_INET_PLATFORM) {
    bio_raise_here(BIO_F_BIO_GET_HOST_IP, BIO_R_GETHOSTBYNAME_ADDR_IS_NOT_AF_INET, source_path);
  } else if (BIO_ADDR_rawaddress(BIO_ADDRINFO_address(res), nullptr, &length) && length == 4) {
    // The call before this one asked for the length alone; the bytes are copied only once it is
    // known to be 4.
    BIO_ADDR_rawaddress(BIO_ADDRINFO_address(res), ip, nullptr);
    ret = 1;
  }
  BIO_ADDRINFO_free(res);
  return ret;
}

extern "C" int BIO_get_port(const char* str, unsigned short* port_ptr) {
  if (str == nullptr) {
    bio_raise_here(BIO_F_BIO_GET_PORT, BIO_R_NO_PORT_DEFINED, source_path);
    return 0;
  }
  BIO_ADDRINFO* res = nullptr;
  if (BIO_lookup(nullptr, str, BIO_LOOKUP_CLIENT, AF_INET_PLATFORM, SOCK_STREAM_PLATFORM, &res) == 0) {
    ERR_add_error_data(2, "host=", str);
    return 0;
  }
  int ret = 0;
  if (BIO_ADDRINFO_family(res) != AF_INET_PLATFORM) {
    bio_raise_here(BIO_F_BIO_GET_PORT, BIO_R_ADDRINFO_ADDR_IS_NOT_AF_INET, source_path);
  } else {
    // Host order: on the big-endian platform the same bits as network order.
    uint16_t port = BIO_ADDR_rawport(BIO_ADDRINFO_address(res));
    // The raw port is in network order. Port 80 reads as 0x5000 on a little-endian machine, and
    // the swap makes it 0x0050.
    if constexpr (std::endian::native == std::endian::little) port = static_cast<uint16_t>(port << 8 | port >> 8);
    *port_ptr = port;
    ret = 1;
  }
  BIO_ADDRINFO_free(res);
  return ret;
}

// Returns a listening socket or -1. The pointers start as null because the steps share one exit,
// which releases them whichever step failed.
extern "C" int BIO_get_accept_socket(char* host_port, int bind_mode) {
  char* host = nullptr;
  char* port = nullptr;
  BIO_ADDRINFO* res = nullptr;
  int s = -1;
  if (BIO_parse_hostserv(host_port, &host, &port, BIO_PARSE_PRIO_SERV) &&
      BIO_lookup(host, port, BIO_LOOKUP_SERVER, 0, SOCK_STREAM_PLATFORM, &res)) {
    s = BIO_socket(BIO_ADDRINFO_family(res), BIO_ADDRINFO_socktype(res), BIO_ADDRINFO_protocol(res), 0);
    // BIO_listen also does the binding, so no separate BIO_bind call is needed. If it fails, the
    // socket is closed here, as the caller receives only -1.
    if (s != -1 && !BIO_listen(s, BIO_ADDRINFO_address(res), bind_mode ? BIO_SOCK_REUSEADDR : 0)) {
      BIO_closesocket(s);
      s = -1;
    }
  }
  BIO_ADDRINFO_free(res);
  CRYPTO_free(host, source_path, __LINE__);
  CRYPTO_free(port, source_path, __LINE__);
  return s;
}

// Returns the new socket, -2 when the caller should try again, or -1 on failure. On success
// *ip_port holds a newly allocated "host:port" text that the caller must free; a null ip_port
// skips that work.
extern "C" int BIO_accept(int sock, char** ip_port) {
  BIO_ADDR peer;
  int s = BIO_accept_ex(sock, &peer, 0);
  if (s == -1) {
    // errno must still be the one accept left, so this test comes before anything else is called.
    if (BIO_sock_should_retry(s)) return -2;
    bio_raise_sys(SYS_F_ACCEPT, source_path);
    bio_raise_here(BIO_F_BIO_ACCEPT, BIO_R_ACCEPT_ERROR, source_path);
    return -1;
  }
  if (ip_port == nullptr) return s;
  char* host = BIO_ADDR_hostname_string(&peer, 1);
  char* port = BIO_ADDR_service_string(&peer, 1);
  *ip_port = nullptr;
  if (host != nullptr && port != nullptr) {
    // The 2 is for the colon and the NUL: a host of 9 characters and a port of 4 need 15 bytes.
    size_t size = std::strlen(host) + std::strlen(port) + 2;
    *ip_port = static_cast<char*>(CRYPTO_malloc(size, source_path, __LINE__));
    if (*ip_port != nullptr) BIO_snprintf(*ip_port, size, "%s:%s", host, port);
  }
  CRYPTO_free(host, source_path, __LINE__);
  CRYPTO_free(port, source_path, __LINE__);
  // One test covers a missing host, a missing port and a failed allocation. The connection is
  // closed because the caller will not learn its number.
  if (*ip_port == nullptr) {
    bio_raise_here(BIO_F_BIO_ACCEPT, ERR_R_MALLOC_FAILURE, source_path);
    BIO_closesocket(s);
    return -1;
  }
  return s;
}
