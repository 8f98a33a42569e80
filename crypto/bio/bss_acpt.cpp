// The accept BIO: listens on a host and service and attaches each accepted
// connection, as a socket BIO behind an optional copy of a chain, after
// itself.
#include <cstring>

#include "crypto/bio/bio_addr.h"
#include "crypto/bio/bio_local.h"
#include "crypto/bio/bio_sock_local.h"
#include "frame/socket_calls.h"

namespace {

constexpr const char* source_path = "crypto/bio/bss_acpt";

enum acpt_state_value {
  ACPT_S_BEFORE = 1,
  ACPT_S_GET_ADDR = 2,
  ACPT_S_CREATE_SOCKET = 3,
  ACPT_S_LISTEN = 4,
  ACPT_S_ACCEPT = 5,
  ACPT_S_OK = 6,
};

struct BIO_ACCEPT {
  int state;
  int accept_family;
  int bind_mode;
  int accepted_mode;
  char* param_addr;
  char* param_serv;
  int accept_sock;
  BIO_ADDRINFO* addr_first;
  const BIO_ADDRINFO* addr_iter;
  BIO_ADDR cache_accepting_addr;
  char* cache_accepting_name;
  char* cache_accepting_serv;
  BIO_ADDR cache_peer_addr;
  char* cache_peer_name;
  char* cache_peer_serv;
  BIO* bio_chain;
};

void free_text(char*& text) {
  CRYPTO_free(text, source_path, __LINE__);
  text = nullptr;
}

void forget_addresses(BIO_ACCEPT* a) {
  BIO_ADDRINFO_free(a->addr_first);
  a->addr_first = nullptr;
  a->addr_iter = nullptr;
}

void close_listening(BIO* b, BIO_ACCEPT* a) {
  if (a->accept_sock != -1) {
    frame::net::shutdown(a->accept_sock, 2);
    BIO_closesocket(a->accept_sock);
  }
  a->accept_sock = -1;
  b->num = -1;
}

void add_host_data(const BIO_ACCEPT* a) {
  ERR_add_error_data(4, "hostname=", a->param_addr, " service=", a->param_serv);
}

// Attaches a new connection after the accept BIO; the machine's result.
int attach_connection(BIO* b, BIO_ACCEPT* a, int sock) {
  BIO* conn = BIO_new_socket(sock, BIO_CLOSE);
  if (conn == nullptr) {
    BIO_closesocket(sock);
    return -1;
  }
  BIO_set_callback(conn, BIO_get_callback(b));
  BIO_set_callback_arg(conn, BIO_get_callback_arg(b));
  if (a->bio_chain != nullptr) {
    BIO* copy = BIO_dup_chain(a->bio_chain);
    if (copy == nullptr) {
      BIO_free(conn);
      return -1;
    }
    conn = BIO_push(copy, conn);
  }
  BIO_push(b, conn);
  a->cache_peer_name = BIO_ADDR_hostname_string(&a->cache_peer_addr, 1);
  a->cache_peer_serv = BIO_ADDR_service_string(&a->cache_peer_addr, 1);
  a->state = ACPT_S_OK;
  return 1;
}

int acpt_state(BIO* b, BIO_ACCEPT* a) {
  for (;;) {
    switch (a->state) {
      case ACPT_S_BEFORE:
        if (a->param_addr == nullptr && a->param_serv == nullptr) {
          bio_raise_here(BIO_F_ACPT_STATE, BIO_R_NO_ACCEPT_ADDR_OR_SERVICE_SPECIFIED, source_path);
          add_host_data(a);
          return -1;
        }
        free_text(a->cache_accepting_name);
        free_text(a->cache_accepting_serv);
        free_text(a->cache_peer_name);
        free_text(a->cache_peer_serv);
        a->state = ACPT_S_GET_ADDR;
        break;
      case ACPT_S_GET_ADDR: {
        int family;
        switch (a->accept_family) {
          case BIO_FAMILY_IPV6:
            bio_raise_here(BIO_F_ACPT_STATE, BIO_R_UNAVAILABLE_IP_FAMILY, source_path);
            return -1;
          case BIO_FAMILY_IPANY:
            family = 0;
            break;
          case BIO_FAMILY_IPV4:
            family = AF_INET_PLATFORM;
            break;
          default:
            bio_raise_here(BIO_F_ACPT_STATE, BIO_R_UNSUPPORTED_IP_FAMILY, source_path);
            return -1;
        }
        forget_addresses(a);
        if (BIO_lookup(a->param_addr, a->param_serv, BIO_LOOKUP_SERVER, family, SOCK_STREAM_PLATFORM,
                       &a->addr_first) == 0) {
          return -1;
        }
        if (a->addr_first == nullptr) {
          bio_raise_here(BIO_F_ACPT_STATE, BIO_R_LOOKUP_RETURNED_NOTHING, source_path);
          return -1;
        }
        a->addr_iter = a->addr_first;
        a->state = ACPT_S_CREATE_SOCKET;
        break;
      }
      case ACPT_S_CREATE_SOCKET: {
        int s = BIO_socket(BIO_ADDRINFO_family(a->addr_iter), BIO_ADDRINFO_socktype(a->addr_iter),
                           BIO_ADDRINFO_protocol(a->addr_iter), 0);
        if (s == -1) {
          bio_raise_sys(SYS_F_SOCKET, source_path);
          add_host_data(a);
          bio_raise_here(BIO_F_ACPT_STATE, BIO_R_UNABLE_TO_CREATE_SOCKET, source_path);
          return -1;
        }
        a->accept_sock = s;
        b->num = s;
        a->state = ACPT_S_LISTEN;
        break;
      }
      case ACPT_S_LISTEN: {
        BIO_SOCK_INFO info{&a->cache_accepting_addr};
        if (!BIO_listen(a->accept_sock, BIO_ADDRINFO_address(a->addr_iter), a->bind_mode) ||
            !BIO_sock_info(a->accept_sock, BIO_SOCK_INFO_ADDRESS, &info)) {
          BIO_closesocket(a->accept_sock);
          a->accept_sock = -1;
          b->num = -1;
          return -1;
        }
        a->cache_accepting_name = BIO_ADDR_hostname_string(&a->cache_accepting_addr, 1);
        a->cache_accepting_serv = BIO_ADDR_service_string(&a->cache_accepting_addr, 1);
        a->state = ACPT_S_ACCEPT;
        return 1;
      }
      case ACPT_S_ACCEPT: {
        if (b->next_bio != nullptr) {
          a->state = ACPT_S_OK;
          break;
        }
        BIO_clear_retry_flags(b);
        b->retry_reason = 0;
        free_text(a->cache_peer_name);
        free_text(a->cache_peer_serv);
        int s = BIO_accept_ex(a->accept_sock, &a->cache_peer_addr, a->accepted_mode);
        if (s < 0) {
          if (BIO_sock_should_retry(s)) {
            BIO_set_retry_special(b);
            b->retry_reason = BIO_RR_ACCEPT;
            return -1;
          }
          return s;
        }
        return attach_connection(b, a, s);
      }
      case ACPT_S_OK:
        if (b->next_bio == nullptr) {
          a->state = ACPT_S_ACCEPT;
          break;
        }
        return 1;
      default:
        return 0;
    }
  }
}

int acpt_new(BIO* b) {
  b->init = 0;
  b->flags = 0;
  b->num = -1;
  auto* a = static_cast<BIO_ACCEPT*>(CRYPTO_zalloc(sizeof(BIO_ACCEPT), source_path, __LINE__));
  if (a == nullptr) {
    bio_raise_here(BIO_F_BIO_ACCEPT_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  a->accept_family = BIO_FAMILY_IPANY;
  a->accept_sock = -1;
  a->state = ACPT_S_BEFORE;
  b->ptr = a;
  b->shutdown = 1;
  return 1;
}

int acpt_free(BIO* b) {
  if (b == nullptr) return 0;
  auto* a = static_cast<BIO_ACCEPT*>(b->ptr);
  if (a == nullptr) return 1;
  // Without the close flag the listening socket stays open; the record goes anyway.
  if (b->shutdown) close_listening(b, a);
  free_text(a->param_addr);
  free_text(a->param_serv);
  forget_addresses(a);
  free_text(a->cache_accepting_name);
  free_text(a->cache_accepting_serv);
  free_text(a->cache_peer_name);
  free_text(a->cache_peer_serv);
  BIO_free_all(a->bio_chain);
  CRYPTO_free(a, source_path, __LINE__);
  b->ptr = nullptr;
  b->init = 0;
  b->flags = 0;
  return 1;
}

// Accepts until a connection is attached; false with the machine's result.
bool ensure_connection(BIO* b, int& ret) {
  auto* a = static_cast<BIO_ACCEPT*>(b->ptr);
  while (b->next_bio == nullptr) {
    ret = acpt_state(b, a);
    if (ret <= 0) return false;
  }
  return true;
}

int acpt_read(BIO* b, char* out, int outl) {
  BIO_clear_retry_flags(b);
  int ret = 0;
  if (!ensure_connection(b, ret)) return ret;
  ret = BIO_read(b->next_bio, out, outl);
  BIO_copy_next_retry(b);
  return ret;
}

int acpt_write(BIO* b, const char* in, int inl) {
  BIO_clear_retry_flags(b);
  int ret = 0;
  if (!ensure_connection(b, ret)) return ret;
  ret = BIO_write(b->next_bio, in, inl);
  BIO_copy_next_retry(b);
  return ret;
}

int acpt_puts(BIO* b, const char* text) { return acpt_write(b, text, static_cast<int>(std::strlen(text))); }

long set_accept(BIO* b, BIO_ACCEPT* a, long num, void* ptr) {
  if (ptr == nullptr) {
    if (num == 2) a->bind_mode &= ~BIO_SOCK_NONBLOCK;
    return 1;
  }
  switch (num) {
    case 0: {
      b->init = 1;
      char* host = nullptr;
      char* service = a->param_serv;
      int ret = BIO_parse_hostserv(static_cast<const char*>(ptr), &host, &service, BIO_PARSE_PRIO_SERV);
      if (ret) {
        free_text(a->param_addr);
        a->param_addr = host;
        if (service != a->param_serv) {
          free_text(a->param_serv);
          a->param_serv = service;
        }
      }
      return ret;
    }
    case 1: {
      b->init = 1;
      char* service = CRYPTO_strdup(static_cast<const char*>(ptr), source_path, __LINE__);
      if (service == nullptr) return 0;
      free_text(a->param_serv);
      a->param_serv = service;
      return 1;
    }
    case 2:
      a->bind_mode |= BIO_SOCK_NONBLOCK;
      return 1;
    case 3:
      BIO_free_all(a->bio_chain);
      a->bio_chain = static_cast<BIO*>(ptr);
      return 1;
    case 4:
      a->accept_family = *static_cast<int*>(ptr);
      return 1;
    default:
      return 1;
  }
}

long get_accept(BIO* b, BIO_ACCEPT* a, long num, void* ptr) {
  if (!b->init) return -1;
  if (num == 4) {
    if (a->addr_iter == nullptr || BIO_ADDRINFO_family(a->addr_iter) == 0) return a->accept_family;
    return BIO_ADDRINFO_family(a->addr_iter) == AF_INET_PLATFORM ? BIO_FAMILY_IPV4 : -1;
  }
  if (ptr == nullptr) return -1;
  auto** out = static_cast<const char**>(ptr);
  switch (num) {
    case 0:
      *out = a->cache_accepting_name;
      return 1;
    case 1:
      *out = a->cache_accepting_serv;
      return 1;
    case 2:
      *out = a->cache_peer_name;
      return 1;
    case 3:
      *out = a->cache_peer_serv;
      return 1;
    default:
      return -1;
  }
}

long acpt_ctrl(BIO* b, int cmd, long num, void* ptr) {
  auto* a = static_cast<BIO_ACCEPT*>(b->ptr);
  switch (cmd) {
    case BIO_CTRL_RESET:
      a->state = ACPT_S_BEFORE;
      close_listening(b, a);
      forget_addresses(a);
      b->flags = 0;
      return 0;
    case BIO_CTRL_EOF:
      return b->next_bio != nullptr ? BIO_ctrl(b->next_bio, cmd, num, ptr) : 0;
    case BIO_CTRL_GET_CLOSE:
      return b->shutdown;
    case BIO_CTRL_SET_CLOSE:
      b->shutdown = static_cast<int>(num);
      return 1;
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP:
      return 1;
    case BIO_C_DO_STATE_MACHINE:
      return acpt_state(b, a);
    case BIO_C_SET_NBIO:
      if (num != 0) {
        a->accepted_mode |= BIO_SOCK_NONBLOCK;
      } else {
        a->accepted_mode &= ~BIO_SOCK_NONBLOCK;
      }
      return 1;
    case BIO_C_SET_FD:
      a->accept_sock = *static_cast<int*>(ptr);
      b->num = a->accept_sock;
      a->state = ACPT_S_ACCEPT;
      b->init = 1;
      b->shutdown = static_cast<int>(num);
      return 1;
    case BIO_C_GET_FD:
      if (!b->init) return -1;
      if (ptr != nullptr) *static_cast<int*>(ptr) = a->accept_sock;
      return a->accept_sock;
    case BIO_C_SET_ACCEPT:
      return set_accept(b, a, num, ptr);
    case BIO_C_GET_ACCEPT:
      return get_accept(b, a, num, ptr);
    case BIO_C_SET_BIND_MODE:
      a->bind_mode = static_cast<int>(num);
      return 1;
    case BIO_C_GET_BIND_MODE:
      return a->bind_mode;
    default:
      return 0;
  }
}

constexpr BIO_METHOD accept_method = {
    BIO_TYPE_ACCEPT, "socket accept", bio_write_adapter, acpt_write, bio_read_adapter, acpt_read,
    acpt_puts,       nullptr,         acpt_ctrl,         acpt_new,   acpt_free,        nullptr,
};

}  // namespace

extern "C" const BIO_METHOD* BIO_s_accept(void) { return &accept_method; }

extern "C" BIO* BIO_new_accept(const char* host_port) {
  BIO* b = BIO_new(BIO_s_accept());
  if (b == nullptr) return nullptr;
  if (BIO_ctrl(b, BIO_C_SET_ACCEPT, 0, const_cast<char*>(host_port)) == 0) {
    BIO_free(b);
    return nullptr;
  }
  return b;
}
