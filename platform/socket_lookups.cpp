// Inet_NtoA and the host and service lookups answer in buffers of the
// calling task, each valid until the task's next call of the same kind:
// the platform's library answers in buffers of its opener, and here every
// task shares one library.
#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/socket_hosts.h"
#include "platform/socket_library_calls.h"

namespace standin {
namespace {

constexpr std::size_t max_addresses = 16;

struct HostRecord {
  HostEnt entry;
  char name[256];
  char* no_aliases[1];
  uint32 addresses[max_addresses];
  char* address_list[max_addresses + 1];
};

struct ServiceRecord {
  ServEnt entry;
  char name[64];
  char protocol[16];
  char* no_aliases[1];
};

thread_local char address_text[sizeof "255.255.255.255"];
thread_local HostRecord host_record;
thread_local ServiceRecord service_record;

std::optional<std::vector<uint32>> host_addresses(const char* name) {
  in_addr numeric;
  if (inet_pton(AF_INET, name, &numeric) == 1) {
    return std::vector<uint32>{numeric.s_addr};
  }
  return known_host(name);
}

}  // namespace

// The address is a word in network order: its bytes in memory are the
// dotted parts.
char* socket_inet_ntoa(SocketIFace*, uint32 in) {
  unsigned char bytes[4];
  std::memcpy(bytes, &in, sizeof bytes);
  std::snprintf(address_text, sizeof address_text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return address_text;
}

HostEnt* socket_gethostbyname(SocketIFace*, const char* name) {
  HostRecord& record = host_record;
  if (name == nullptr || std::strlen(name) >= sizeof record.name) {
    return nullptr;
  }
  std::optional<std::vector<uint32>> addresses = host_addresses(name);
  if (!addresses) {
    return nullptr;
  }
  std::strcpy(record.name, name);
  record.no_aliases[0] = nullptr;
  std::size_t count = std::min(addresses->size(), max_addresses);
  for (std::size_t i = 0; i < count; ++i) {
    record.addresses[i] = (*addresses)[i];
    record.address_list[i] = reinterpret_cast<char*>(&record.addresses[i]);
  }
  record.address_list[count] = nullptr;
  record.entry = {.h_name = record.name,
                  .h_aliases = record.no_aliases,
                  .h_addrtype = AF_INET_PLATFORM,
                  .h_length = sizeof(uint32),
                  .h_addr_list = record.address_list};
  return &record.entry;
}

// The host's service database answers; its ports are in network order too.
ServEnt* socket_getservbyname(SocketIFace*, const char* name, const char* proto) {
  if (name == nullptr) {
    return nullptr;
  }
  servent host;
  servent* found = nullptr;
  char buffer[1024];
  if (getservbyname_r(name, proto, &host, buffer, sizeof buffer, &found) != 0 || found == nullptr) {
    return nullptr;
  }
  ServiceRecord& record = service_record;
  std::snprintf(record.name, sizeof record.name, "%s", host.s_name);
  std::snprintf(record.protocol, sizeof record.protocol, "%s", host.s_proto);
  record.no_aliases[0] = nullptr;
  record.entry = {.s_name = record.name,
                  .s_aliases = record.no_aliases,
                  .s_port = host.s_port,
                  .s_proto = record.protocol};
  return &record.entry;
}

}  // namespace standin
