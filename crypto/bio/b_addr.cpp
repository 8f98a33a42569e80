// Socket addresses (IPv4 only: the platform has nothing else), resolved
// address lists, host-and-service texts and the lookups.
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "crypto/bio/bio_addr.h"
#include "crypto/bio/bio_local.h"
#include "crypto/err/err_raise.h"
#include "frame/opener_data.h"
#include "frame/socket_calls.h"

namespace {

constexpr const char* source_path = "crypto/bio/b_addr";

OPENER_GLOBAL(CRYPTO_ONCE, bio_lookup_once, CRYPTO_ONCE_STATIC_INIT);
OPENER_GLOBAL(CRYPTO_RWLOCK*, bio_lookup_lock, nullptr);
OPENER_GLOBAL(int, bio_lookup_ready, 0);
// The address of a lookup without host: 0.0.0.0.
OPENER_GLOBAL(uint32_t, fallback_address, 0);

void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_BIO, func, reason, source_path, line);
}

uint16_t network_order16(uint16_t v) {
  if constexpr (std::endian::native == std::endian::little) return static_cast<uint16_t>(v << 8 | v >> 8);
  return v;
}

void do_bio_lookup_init() {
  *bio_lookup_ready = 0;
  if (!TOLVANE_init_crypto(0, nullptr)) return;
  *bio_lookup_lock = CRYPTO_THREAD_lock_new();
  *bio_lookup_ready = *bio_lookup_lock != nullptr;
}

char* copy_part(const char* start, size_t length) {
  return CRYPTO_strndup(start, length, source_path, __LINE__);
}

// Stores a present part: NULL for an empty part or "*", else a copy.
bool store_part(char** out, const char* start, size_t length) {
  if (out == nullptr) return true;
  if (length == 0 || (length == 1 && *start == '*')) {
    *out = nullptr;
    return true;
  }
  *out = copy_part(start, length);
  return *out != nullptr;
}

// One entry of a resolved list: the entry and its address record.
BIO_ADDRINFO* addrinfo_wrap(int family, int socktype, const void* where, size_t wherelen, uint16_t port) {
  auto* entry = static_cast<BIO_ADDRINFO*>(CRYPTO_zalloc(sizeof(BIO_ADDRINFO), source_path, __LINE__));
  if (entry == nullptr) {
    raise(BIO_F_ADDRINFO_WRAP, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  entry->family = family;
  entry->socktype = socktype;
  entry->protocol = socktype == SOCK_STREAM_PLATFORM  ? IPPROTO_TCP_PLATFORM
                    : socktype == SOCK_DGRAM_PLATFORM ? IPPROTO_UDP_PLATFORM
                                                      : 0;
  entry->addr = BIO_ADDR_new();
  if (entry->addr == nullptr) {
    CRYPTO_free(entry, source_path, __LINE__);
    return nullptr;
  }
  if (family == AF_INET_PLATFORM) BIO_ADDR_rawmake(entry->addr, family, where, wherelen, port);
  return entry;
}

class write_hold {
 public:
  explicit write_hold(CRYPTO_RWLOCK* lock) : lock_(lock) { CRYPTO_THREAD_write_lock(lock_); }
  ~write_hold() { CRYPTO_THREAD_unlock(lock_); }
  write_hold(const write_hold&) = delete;
  write_hold& operator=(const write_hold&) = delete;

 private:
  CRYPTO_RWLOCK* lock_;
};

// The port of a service text, in network order; false after raising.
bool service_port(const char* service, int socktype, uint16_t& port) {
  port = 0;
  if (service == nullptr) return true;
  const char* proto = socktype == SOCK_STREAM_PLATFORM ? "tcp" : socktype == SOCK_DGRAM_PLATFORM ? "udp" : nullptr;
  char* end = nullptr;
  long number = std::strtol(service, &end, 10);
  if (end == service) {
    ServEnt* se = frame::net::getservbyname(service, proto);
    if (se == nullptr) {
      ERR_put_error(ERR_LIB_SYS, SYS_F_GETSERVBYNAME, errno, source_path, __LINE__);
      return false;
    }
    port = static_cast<uint16_t>(se->s_port);
    return true;
  }
  if (*end != '\0' || number < 1 || number > 65535) {
    raise(BIO_F_BIO_LOOKUP_EX, BIO_R_MALFORMED_HOST_OR_SERVICE);
    return false;
  }
  port = network_order16(static_cast<uint16_t>(number));
  return true;
}

}  // namespace

void bio_lookup_cleanup() {
  CRYPTO_THREAD_lock_free(*bio_lookup_lock);
  *bio_lookup_lock = nullptr;
  *bio_lookup_ready = 0;
}

int bio_addr_make(BIO_ADDR* ap, const SockAddr* sa) {
  if (sa->sa_family != AF_INET_PLATFORM) return 0;
  std::memcpy(ap, sa, sizeof(BIO_ADDR));
  return 1;
}

extern "C" BIO_ADDR* BIO_ADDR_new(void) {
  auto* ap = static_cast<BIO_ADDR*>(CRYPTO_zalloc(sizeof(BIO_ADDR), source_path, __LINE__));
  if (ap == nullptr) raise(BIO_F_BIO_ADDR_NEW, ERR_R_MALLOC_FAILURE);
  return ap;
}

extern "C" void BIO_ADDR_free(BIO_ADDR* ap) { CRYPTO_free(ap, source_path, __LINE__); }

extern "C" void BIO_ADDR_clear(BIO_ADDR* ap) { std::memset(ap, 0, sizeof(*ap)); }

extern "C" int BIO_ADDR_rawmake(BIO_ADDR* ap, int family, const void* where, size_t wherelen,
                                unsigned short port) {
  if (family != AF_INET_PLATFORM || wherelen != 4) return 0;
  BIO_ADDR_clear(ap);
  ap->family = static_cast<uint8_t>(family);
  ap->port = port;
  std::memcpy(&ap->address, where, 4);
  return 1;
}

extern "C" int BIO_ADDR_family(const BIO_ADDR* ap) { return ap->family; }

extern "C" int BIO_ADDR_rawaddress(const BIO_ADDR* ap, void* p, size_t* l) {
  if (ap->family != AF_INET_PLATFORM) return 0;
  if (p != nullptr) std::memcpy(p, &ap->address, 4);
  if (l != nullptr) *l = 4;
  return 1;
}

extern "C" unsigned short BIO_ADDR_rawport(const BIO_ADDR* ap) {
  return ap->family == AF_INET_PLATFORM ? ap->port : 0;
}

namespace {

int addr_strings(const BIO_ADDR* ap, char** host, char** service) {
  if (BIO_sock_init() != 1) return 0;
  if (host != nullptr) {
    const char* text = frame::net::Inet_NtoA(ap->address);
    *host = text == nullptr ? nullptr : CRYPTO_strdup(text, source_path, __LINE__);
  }
  if (service != nullptr) {
    char port[6];
    BIO_snprintf(port, sizeof(port), "%d", static_cast<int>(network_order16(ap->port)));
    *service = CRYPTO_strdup(port, source_path, __LINE__);
  }
  if ((host != nullptr && *host == nullptr) || (service != nullptr && *service == nullptr)) {
    if (host != nullptr) {
      CRYPTO_free(*host, source_path, __LINE__);
      *host = nullptr;
    }
    if (service != nullptr) {
      CRYPTO_free(*service, source_path, __LINE__);
      *service = nullptr;
    }
    raise(BIO_F_ADDR_STRINGS, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" char* BIO_ADDR_hostname_string(const BIO_ADDR* ap, int) {
  char* host = nullptr;
  return addr_strings(ap, &host, nullptr) ? host : nullptr;
}

extern "C" char* BIO_ADDR_service_string(const BIO_ADDR* ap, int) {
  char* service = nullptr;
  return addr_strings(ap, nullptr, &service) ? service : nullptr;
}

extern "C" char* BIO_ADDR_path_string(const BIO_ADDR*) { return nullptr; }

extern "C" const BIO_ADDRINFO* BIO_ADDRINFO_next(const BIO_ADDRINFO* bai) {
  return bai == nullptr ? nullptr : bai->next;
}
extern "C" int BIO_ADDRINFO_family(const BIO_ADDRINFO* bai) { return bai == nullptr ? 0 : bai->family; }
extern "C" int BIO_ADDRINFO_socktype(const BIO_ADDRINFO* bai) { return bai == nullptr ? 0 : bai->socktype; }

extern "C" int BIO_ADDRINFO_protocol(const BIO_ADDRINFO* bai) {
  if (bai == nullptr) return 0;
  if (bai->protocol != 0) return bai->protocol;
  return bai->socktype == SOCK_STREAM_PLATFORM  ? IPPROTO_TCP_PLATFORM
         : bai->socktype == SOCK_DGRAM_PLATFORM ? IPPROTO_UDP_PLATFORM
                                                : 0;
}

extern "C" const BIO_ADDR* BIO_ADDRINFO_address(const BIO_ADDRINFO* bai) {
  return bai == nullptr ? nullptr : bai->addr;
}

extern "C" void BIO_ADDRINFO_free(BIO_ADDRINFO* bai) {
  while (bai != nullptr) {
    BIO_ADDRINFO* next = bai->next;
    BIO_ADDR_free(bai->addr);
    CRYPTO_free(bai, source_path, __LINE__);
    bai = next;
  }
}

extern "C" int BIO_parse_hostserv(const char* hostserv, char** host, char** service, int hostserv_prio) {
  const char* h = nullptr;
  size_t hl = 0;
  const char* p = nullptr;
  size_t pl = 0;
  if (*hostserv == '[') {
    const char* close = std::strchr(hostserv, ']');
    if (close == nullptr) goto malformed;
    h = hostserv + 1;
    hl = static_cast<size_t>(close - h);
    if (close[1] == ':') {
      p = close + 2;
      pl = std::strlen(p);
    } else if (close[1] != '\0') {
      goto malformed;
    }
  } else {
    const char* first = std::strchr(hostserv, ':');
    const char* last = std::strrchr(hostserv, ':');
    if (first != last) {
      raise(BIO_F_BIO_PARSE_HOSTSERV, BIO_R_AMBIGUOUS_HOST_OR_SERVICE);
      return 0;
    }
    if (first != nullptr) {
      h = hostserv;
      hl = static_cast<size_t>(first - hostserv);
      p = first + 1;
      pl = std::strlen(p);
    } else if (hostserv_prio == BIO_PARSE_PRIO_HOST) {
      h = hostserv;
      hl = std::strlen(h);
    } else {
      p = hostserv;
      pl = std::strlen(p);
    }
  }
  if (p != nullptr && std::memchr(p, ':', pl) != nullptr) goto malformed;
  if ((h != nullptr && !store_part(host, h, hl)) || (p != nullptr && !store_part(service, p, pl))) {
    raise(BIO_F_BIO_PARSE_HOSTSERV, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return 1;

malformed:
  raise(BIO_F_BIO_PARSE_HOSTSERV, BIO_R_MALFORMED_HOST_OR_SERVICE);
  return 0;
}

extern "C" int BIO_lookup(const char* host, const char* service, int lookup_type, int family, int socktype,
                          BIO_ADDRINFO** res) {
  return BIO_lookup_ex(host, service, lookup_type, family, socktype, 0, res);
}

extern "C" int BIO_lookup_ex(const char* host, const char* service, int lookup_type, int family, int socktype,
                             int, BIO_ADDRINFO** res) {
  if (family != 0 && family != AF_INET_PLATFORM) {
    raise(BIO_F_BIO_LOOKUP_EX, BIO_R_UNSUPPORTED_PROTOCOL_FAMILY);
    return 0;
  }
  if (BIO_sock_init() != 1) return 0;
  if (!CRYPTO_THREAD_run_once(&*bio_lookup_once, do_bio_lookup_init) || !*bio_lookup_ready) {
    raise(BIO_F_BIO_LOOKUP_EX, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  write_hold hold(*bio_lookup_lock);
  *fallback_address = 0;
  // The host record is used only while the lock is held.
  char* fallback_list[] = {reinterpret_cast<char*>(&*fallback_address), nullptr};
  HostEnt fallback{nullptr, nullptr, AF_INET_PLATFORM, 4, fallback_list};
  const HostEnt* he = &fallback;
  if (host == nullptr) {
    if (lookup_type != BIO_LOOKUP_CLIENT && lookup_type != BIO_LOOKUP_SERVER) {
      raise(BIO_F_BIO_LOOKUP_EX, ERR_R_INTERNAL_ERROR);
      return 0;
    }
  } else {
    he = frame::net::gethostbyname(host);
    if (he == nullptr) {
      ERR_put_error(ERR_LIB_SYS, SYS_F_GETHOSTBYNAME, 1000, source_path, __LINE__);
      return 0;
    }
  }
  uint16_t port;
  if (!service_port(service, socktype, port)) return 0;

  *res = nullptr;
  int count = 0;
  while (he->h_addr_list != nullptr && he->h_addr_list[count] != nullptr) ++count;
  for (int i = count - 1; i >= 0; --i) {
    BIO_ADDRINFO* entry = addrinfo_wrap(he->h_addrtype, socktype, he->h_addr_list[i],
                                        static_cast<size_t>(he->h_length), port);
    if (entry == nullptr) {
      BIO_ADDRINFO_free(*res);
      *res = nullptr;
      raise(BIO_F_BIO_LOOKUP_EX, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    entry->next = *res;
    *res = entry;
  }
  return 1;
}
