// The one place where the socket library's numbering meets the host's:
// socket addresses, domains and types, message flags, socket options and
// error numbers. Failures come back as host errno values, so that every
// error number the library reports passes the same table.
#pragma once

#include <netinet/in.h>

#include <optional>

#include "platform/socket.h"

namespace standin {

// The platform's number for a host errno value.
int32 platform_error_number(int host_errno);

// A platform socket address of namelen bytes as a host one; 0 or a host
// errno.
int host_address(const SockAddr* name, int32 namelen, sockaddr_in* out);
// Stores a host address into a platform buffer of *length bytes (cut to
// fit) and sets *length to the full size. A host length of 0 (no address)
// stores nothing and sets *length to 0.
void store_platform_address(const sockaddr_in& address, socklen_t host_length, SockAddr* out, int32* length);

std::optional<int> host_domain(int32 domain);
std::optional<int> host_socket_type(int32 type);
int32 platform_socket_type(int host_type);
std::optional<int> host_message_flags(int32 flags);

// The options that carry an int on both sides. The pending error and the
// socket type are host numbers to translate, and cannot be set.
struct HostOption {
  enum class Value { flag, error_number, socket_type };
  int level;
  int name;
  Value value;
};
std::optional<HostOption> host_int_option(int32 level, int32 name);
int32 platform_option_value(const HostOption& option, int host_value);

}  // namespace standin
