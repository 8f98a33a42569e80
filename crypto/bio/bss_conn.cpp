// The connect BIO: resolves a host and service, connects a stream socket to
// each address in turn, then reads and writes it like the socket BIO.
#include <cstring>

#include "crypto/bio/bio_local.h"
#include "crypto/bio/bio_sock_local.h"
#include "frame/callback.h"
#include "frame/socket_calls.h"

namespace {

// Drives a resumable state machine kept in the BIO_CONNECT record behind b->ptr, while the socket
// itself sits in b->num. Control calls fill in the target; the first read, write or
// BIO_C_DO_STATE_MACHINE then takes conn_state through lookup, socket creation and connect up to
// BIO_CONN_S_OK. A non-blocking connect returns midway with retry flags set, and the next call
// picks up at the saved state. A reset drops the socket and the addresses but keeps the target, so
// a later transfer connects anew.
constexpr const char* source_path = "crypto/bio/bss_conn";

enum conn_state_value {
  BIO_CONN_S_BEFORE = 1,
  BIO_CONN_S_GET_ADDR = 2,
  BIO_CONN_S_CREATE_SOCKET = 3,
  BIO_CONN_S_CONNECT = 4,
  BIO_CONN_S_OK = 5,
  BIO_CONN_S_BLOCKED_CONNECT = 6,
  BIO_CONN_S_CONNECT_ERROR = 7,
};

// The two strings and the list at addr_first belong to the record. addr_iter only points into that
// list, so it has to be dropped whenever the list is freed.
struct BIO_CONNECT {
  int state;
  int connect_family;
  char* param_hostname;
  char* param_service;
  int connect_mode;
  BIO_ADDRINFO* addr_first;
  const BIO_ADDRINFO* addr_iter;
  BIO_info_cb* info_callback;
};

void add_host_data(const BIO_CONNECT* c) {
  ERR_add_error_data(4, "hostname=", c->param_hostname, " service=", c->param_service);
}

BIO_CONNECT* BIO_CONNECT_new() {
  auto* c = static_cast<BIO_CONNECT*>(CRYPTO_zalloc(sizeof(BIO_CONNECT), source_path, __LINE__));
  if (c == nullptr) {
    bio_raise_here(BIO_F_BIO_CONNECT_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  // Zeroed memory already gives null pointers and no connect mode bits, but no state has the value
  // 0: conn_state would fall to its default arm and return -1.
  c->state = BIO_CONN_S_BEFORE;
  c->connect_family = BIO_FAMILY_IPANY;
  return c;
}

void BIO_CONNECT_free(BIO_CONNECT* c) {
  if (c == nullptr) return;
  CRYPTO_free(c->param_hostname, source_path, __LINE__);
  CRYPTO_free(c->param_service, source_path, __LINE__);
  BIO_ADDRINFO_free(c->addr_first);
  CRYPTO_free(c, source_path, __LINE__);
}

void forget_addresses(BIO_CONNECT* c) {
  BIO_ADDRINFO_free(c->addr_first);
  c->addr_first = nullptr;
  c->addr_iter = nullptr;
}

// Moves to the next address; false at the end of the list.
bool next_address(BIO* b, BIO_CONNECT* c) {
  // At the last address nothing is touched: the failed socket stays in b->num and the state
  // stands, so that the caller can report the error.
  if (c->addr_iter == nullptr || BIO_ADDRINFO_next(c->addr_iter) == nullptr) return false;
  BIO_closesocket(b->num);
  c->addr_iter = BIO_ADDRINFO_next(c->addr_iter);
  c->state = BIO_CONN_S_CREATE_SOCKET;
  // The final error names only the last address's failure.
  ERR_clear_error();
  return true;
}

// Each pass handles one state: break goes on to the next, goto exit_loop ends the call. Without a
// callback the result is 1 once connected and 0 or -1 otherwise. A pending connect also gives 0,
// so the retry flags tell waiting from failure. With two addresses of which the first refuses, the
// states run 1, 2, 3, 4, 3, 4, 5.
int conn_state(BIO* b, BIO_CONNECT* c) {
  int ret = -1;
  for (;;) {
    switch (c->state) {
      case BIO_CONN_S_BEFORE:
        if (c->param_hostname == nullptr && c->param_service == nullptr) {
          bio_raise_here(BIO_F_CONN_STATE, BIO_R_NO_HOSTNAME_OR_SERVICE_SPECIFIED, source_path);
          add_host_data(c);
          goto exit_loop;
        }
        c->state = BIO_CONN_S_GET_ADDR;
        break;
      case BIO_CONN_S_GET_ADDR: {
        int family;
        switch (c->connect_family) {
          case BIO_FAMILY_IPV6:
            bio_raise_here(BIO_F_CONN_STATE, BIO_R_UNAVAILABLE_IP_FAMILY, source_path);
            goto exit_loop;
          case BIO_FAMILY_IPANY:
            family = 0;
            break;
          case BIO_FAMILY_IPV4:
            family = AF_INET_PLATFORM;
            break;
          default:
            bio_raise_here(BIO_F_CONN_STATE, BIO_R_UNSUPPORTED_IP_FAMILY, source_path);
            goto exit_loop;
        }
        // Frees the list of an earlier lookup, which BIO_lookup would otherwise overwrite through
        // addr_first.
        forget_addresses(c);
        if (BIO_lookup(c->param_hostname, c->param_service, BIO_LOOKUP_CLIENT, family, SOCK_STREAM_PLATFORM,
                       &c->addr_first) == 0) {
          goto exit_loop;
        }
        if (c->addr_first == nullptr) {
          bio_raise_here(BIO_F_CONN_STATE, BIO_R_LOOKUP_RETURNED_NOTHING, source_path);
          goto exit_loop;
        }
        c->addr_iter = c->addr_first;
        c->state = BIO_CONN_S_CREATE_SOCKET;
        break;
      }
      case BIO_CONN_S_CREATE_SOCKET:
        ret = BIO_socket(BIO_ADDRINFO_family(c->addr_iter), BIO_ADDRINFO_socktype(c->addr_iter),
                         BIO_ADDRINFO_protocol(c->addr_iter), 0);
        if (ret == -1) {
          bio_raise_sys(SYS_F_SOCKET, source_path);
          add_host_data(c);
          bio_raise_here(BIO_F_CONN_STATE, BIO_R_UNABLE_TO_CREATE_SOCKET, source_path);
          goto exit_loop;
        }
        b->num = ret;
        c->state = BIO_CONN_S_CONNECT;
        break;
      case BIO_CONN_S_CONNECT:
        // Clears a retry left by an earlier call, so that a hard failure below is not taken for a
        // pending connect.
        BIO_clear_retry_flags(b);
        ret = BIO_connect(b->num, BIO_ADDRINFO_address(c->addr_iter), BIO_SOCK_KEEPALIVE | c->connect_mode);
        b->retry_reason = 0;
        if (ret == 0) {
          if (BIO_sock_should_retry(ret)) {
            BIO_set_retry_special(b);
            // Saving this state makes the next call ask the socket for the outcome instead of
            // connecting a second time.
            c->state = BIO_CONN_S_BLOCKED_CONNECT;
            b->retry_reason = BIO_RR_CONNECT;
            ERR_clear_error();
            goto exit_loop;
          }
          if (!next_address(b, c)) {
            bio_raise_sys(SYS_F_CONNECT, source_path);
            add_host_data(c);
            // This state sticks: later calls report the connect error again and return 0 until a
            // reset.
            c->state = BIO_CONN_S_CONNECT_ERROR;
          }
          break;
        }
        c->state = BIO_CONN_S_OK;
        break;
      case BIO_CONN_S_BLOCKED_CONNECT: {
        // Fetches the outcome of the pending connect. A nonzero value is the error code itself, so
        // it is passed on explicitly below.
        int i = BIO_sock_error(b->num);
        if (i == 0) {
          c->state = BIO_CONN_S_OK;
          break;
        }
        BIO_clear_retry_flags(b);
        if (next_address(b, c)) break;
        err_raise_at(ERR_LIB_SYS, SYS_F_CONNECT, i, source_path, __LINE__);
        add_host_data(c);
        bio_raise_here(BIO_F_CONN_STATE, BIO_R_NBIO_CONNECT_ERROR, source_path);
        ret = 0;
        goto exit_loop;
      }
      case BIO_CONN_S_CONNECT_ERROR:
        bio_raise_here(BIO_F_CONN_STATE, BIO_R_CONNECT_ERROR, source_path);
        ret = 0;
        goto exit_loop;
      case BIO_CONN_S_OK:
        ret = 1;
        goto exit_loop;
      default:
        goto exit_loop;
    }
    // The callback sees the state just entered and can replace ret. If it returns 0 the call stops
    // here, and the next one resumes from the state already stored.
    if (c->info_callback != nullptr) {
      ret = frame::invoke_callback(c->info_callback, b, c->state, ret);
      if (ret == 0) return 0;
    }
  }
exit_loop:
  if (c->info_callback != nullptr) ret = frame::invoke_callback(c->info_callback, b, c->state, ret);
  return ret;
}

// init stays 0 until set_connect receives a value, and -1 marks the absence of a socket for the
// close and reset paths.
int conn_new(BIO* b) {
  b->init = 0;
  b->num = -1;
  b->flags = 0;
  b->ptr = BIO_CONNECT_new();
  return b->ptr != nullptr;
}

void conn_close_socket(BIO* b) {
  auto* c = static_cast<BIO_CONNECT*>(b->ptr);
  if (b->num == -1) return;
  // Only an established connection is shut down first; a socket still connecting is just closed.
  if (c->state == BIO_CONN_S_OK) frame::net::shutdown(b->num, 2);
  BIO_closesocket(b->num);
  b->num = -1;
}

int conn_free(BIO* b) {
  if (b == nullptr) return 0;
  // Without the close flag the socket stays open; the record goes anyway.
  if (b->shutdown && b->ptr != nullptr) conn_close_socket(b);
  BIO_CONNECT_free(static_cast<BIO_CONNECT*>(b->ptr));
  b->ptr = nullptr;
  b->init = 0;
  b->flags = 0;
  return 1;
}

// Connects first when not yet connected; a result of 0 or less ends the call.
bool ensure_connected(BIO* b, int& ret) {
  auto* c = static_cast<BIO_CONNECT*>(b->ptr);
  if (c->state == BIO_CONN_S_OK) return true;
  ret = conn_state(b, c);
  return ret > 0;
}

int conn_read(BIO* b, char* out, int outl) {
  int ret = 0;
  if (!ensure_connected(b, ret)) return ret;
  if (out == nullptr) return ret;
  // A zero from recv means end of stream, but the retry check consults errno for zero as well. A
  // stale "would block" would turn the end into a retry, so errno is cleared first.
  task_errno_set(0);
  ret = frame::net::recv(b->num, out, outl, 0);
  BIO_clear_retry_flags(b);
  if (ret <= 0) {
    if (BIO_sock_should_retry(ret)) {
      BIO_set_retry_read(b);
    } else if (ret == 0) {
      b->flags |= BIO_FLAGS_IN_EOF;
    }
  }
  return ret;
}

int conn_write(BIO* b, const char* in, int inl) {
  int ret = 0;
  if (!ensure_connected(b, ret)) return ret;
  task_errno_set(0);
  ret = frame::net::send(b->num, in, inl, 0);
  BIO_clear_retry_flags(b);
  if (ret <= 0 && BIO_sock_should_retry(ret)) BIO_set_retry_write(b);
  return ret;
}

int conn_puts(BIO* b, const char* text) { return conn_write(b, text, static_cast<int>(std::strlen(text))); }

// num picks the setting: 0 takes a host with an optional service, 1 a service, 2 a binary address,
// 3 an address family. A null ptr changes nothing and still returns 1.
long set_connect(BIO* b, BIO_CONNECT* c, long num, void* ptr) {
  if (ptr == nullptr) return 1;
  b->init = 1;
  switch (num) {
    case 0: {
      char* host = nullptr;
      // Starts from the current service so that a string without one keeps it. "localhost:80" sets
      // both parts, while "localhost" replaces just the host; the pointer comparison below then
      // spares the kept string from being freed.
      char* service = c->param_service;
      int ret = BIO_parse_hostserv(static_cast<const char*>(ptr), &host, &service, BIO_PARSE_PRIO_HOST);
      if (ret) {
        CRYPTO_free(c->param_hostname, source_path, __LINE__);
        c->param_hostname = host;
        if (service != c->param_service) {
          CRYPTO_free(c->param_service, source_path, __LINE__);
          c->param_service = service;
        }
      }
      return ret;
    }
    case 1: {
      // Copies before freeing: a failed allocation keeps the old service, and ptr may even be that
      // old string.
      char* service = CRYPTO_strdup(static_cast<const char*>(ptr), source_path, __LINE__);
      if (service == nullptr) return 0;
      CRYPTO_free(c->param_service, source_path, __LINE__);
      c->param_service = service;
      return 1;
    }
    case 2: {
      const auto* addr = static_cast<const BIO_ADDR*>(ptr);
      // The address becomes numeric text, which conn_state later resolves like any other target.
      // Both strings must exist before the old ones go, so a failure leaves the target as it was.
      char* host = BIO_ADDR_hostname_string(addr, 1);
      char* service = BIO_ADDR_service_string(addr, 1);
      if (host == nullptr || service == nullptr) {
        CRYPTO_free(host, source_path, __LINE__);
        CRYPTO_free(service, source_path, __LINE__);
        return 0;
      }
      CRYPTO_free(c->param_hostname, source_path, __LINE__);
      CRYPTO_free(c->param_service, source_path, __LINE__);
      c->param_hostname = host;
      c->param_service = service;
      forget_addresses(c);
      return 1;
    }
    case 3:
      c->connect_family = *static_cast<int*>(ptr);
      return 1;
    default:
      return 0;
  }
}

// The family comes back as the return value, though ptr must still be non-null; the other requests
// store a pointer through ptr. Those pointers still belong to the BIO and can become invalid once
// the target changes or the BIO is reset or freed.
long get_connect(BIO_CONNECT* c, long num, void* ptr) {
  if (ptr == nullptr) return 0;
  if (num == 3) {
    if (c->addr_iter == nullptr || BIO_ADDRINFO_family(c->addr_iter) == 0) return c->connect_family;
    return BIO_ADDRINFO_family(c->addr_iter) == AF_INET_PLATFORM ? BIO_FAMILY_IPV4 : -1;
  }
  auto** out = static_cast<const void**>(ptr);
  switch (num) {
    case 0:
      *out = c->param_hostname;
      return 1;
    case 1:
      *out = c->param_service;
      return 1;
    case 2:
      *out = BIO_ADDRINFO_address(c->addr_iter);
      return 1;
    default:
      return 0;
  }
}

long conn_ctrl(BIO* b, int cmd, long num, void* ptr) {
  auto* c = static_cast<BIO_CONNECT*>(b->ptr);
  switch (cmd) {
    case BIO_CTRL_RESET:
      c->state = BIO_CONN_S_BEFORE;
      if (b->num != -1) {
        BIO_closesocket(b->num);
        b->num = -1;
      }
      forget_addresses(c);
      b->flags = 0;
      return 0;
    case BIO_CTRL_EOF:
      return (b->flags & BIO_FLAGS_IN_EOF) != 0;
    case BIO_CTRL_GET_CLOSE:
      return b->shutdown;
    case BIO_CTRL_SET_CLOSE:
      b->shutdown = static_cast<int>(num);
      return 1;
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_CTRL_DUP: {
      // Copies the settings, not the socket or the progress made. Going through the control calls
      // gives the duplicate its own strings, so either BIO can be freed first.
      auto* dup = static_cast<BIO*>(ptr);
      if (c->param_hostname != nullptr) BIO_ctrl(dup, BIO_C_SET_CONNECT, 0, c->param_hostname);
      if (c->param_service != nullptr) BIO_ctrl(dup, BIO_C_SET_CONNECT, 1, c->param_service);
      BIO_ctrl(dup, BIO_C_SET_CONNECT, 3, &c->connect_family);
      BIO_ctrl(dup, BIO_C_SET_CONNECT_MODE, c->connect_mode, nullptr);
      BIO_callback_ctrl(dup, BIO_CTRL_SET_CALLBACK, c->info_callback);
      return 1;
    }
    case BIO_CTRL_GET_CALLBACK:
      *static_cast<BIO_info_cb**>(ptr) = c->info_callback;
      return 1;
    case BIO_C_SET_CONNECT:
      return set_connect(b, c, num, ptr);
    case BIO_C_DO_STATE_MACHINE:
      return c->state == BIO_CONN_S_OK ? 1 : conn_state(b, c);
    case BIO_C_SET_NBIO:
      // Takes effect at the next BIO_connect; a socket already open is not changed.
      if (num != 0) {
        c->connect_mode |= BIO_SOCK_NONBLOCK;
      } else {
        c->connect_mode &= ~BIO_SOCK_NONBLOCK;
      }
      return 1;
    case BIO_C_GET_FD:
      if (!b->init) return -1;
      if (ptr != nullptr) *static_cast<int*>(ptr) = b->num;
      return b->num;
    case BIO_C_GET_CONNECT:
      return get_connect(c, num, ptr);
    case BIO_C_SET_CONNECT_MODE:
      c->connect_mode = static_cast<int>(num);
      return 1;
    default:
      return 0;
  }
}

long conn_callback_ctrl(BIO* b, int cmd, BIO_info_cb* fp) {
  if (cmd != BIO_CTRL_SET_CALLBACK) return 0;
  static_cast<BIO_CONNECT*>(b->ptr)->info_callback = fp;
  return 1;
}

constexpr BIO_METHOD connect_method = {
    BIO_TYPE_CONNECT, "socket connect", bio_write_adapter, conn_write, bio_read_adapter, conn_read,
    conn_puts,        nullptr,          conn_ctrl,         conn_new,   conn_free,        conn_callback_ctrl,
};

}  // namespace

extern "C" const BIO_METHOD* BIO_s_connect(void) { return &connect_method; }

// Nothing is resolved or connected here; that waits for the first transfer or state machine
// command. If the target is refused, the new BIO is freed and null returned.
extern "C" BIO* BIO_new_connect(const char* host_port) {
  BIO* b = BIO_new(BIO_s_connect());
  if (b == nullptr) return nullptr;
  if (BIO_ctrl(b, BIO_C_SET_CONNECT, 0, const_cast<char*>(host_port)) == 0) {
    BIO_free(b);
    return nullptr;
  }
  return b;
}
