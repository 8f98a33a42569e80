// Names are looked up here, never through the host's resolver, so that a
// lookup neither leaves the machine nor waits for it.
#include "platform/socket_hosts.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <string>

#include "platform/fatal.h"
#include "platform/standin.h"

namespace standin {
namespace {

// Holds a table from lower-case host names to IPv4 addresses, shared by all tasks under
// hosts_lock. standin_set_host writes it and known_host reads it; both fold the name with
// lower_case, so "LocalHost" finds "localhost". known_host returns a copy, which stays valid when
// the entry is replaced later.
std::string lower_case(const char* name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::uint32_t parsed_address(const char* dotted) {
  in_addr address;
  if (inet_pton(AF_INET, dotted, &address) != 1) {
    fatal("standin_set_host: %s is not an IPv4 address", dotted);
  }
  return address.s_addr;
}

std::mutex hosts_lock;
std::map<std::string, std::vector<std::uint32_t>> hosts{{"localhost", {htonl(INADDR_LOOPBACK)}}};

}  // namespace

std::optional<std::vector<std::uint32_t>> known_host(const char* name) {
  std::lock_guard guard(hosts_lock);
  auto host = hosts.find(lower_case(name));
  return host == hosts.end() ? std::nullopt : std::optional(host->second);
}

}  // namespace standin

void standin_set_host(const char* name, std::initializer_list<const char*> addresses) {
  std::vector<std::uint32_t> words;
  for (const char* dotted : addresses) {
    words.push_back(standin::parsed_address(dotted));
  }
  std::lock_guard guard(standin::hosts_lock);
  // The new list replaces the old one, so setting "localhost" drops the loopback address unless it
  // is given again.
  standin::hosts[standin::lower_case(name)] = std::move(words);
}
