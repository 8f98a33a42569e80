/*
 * Translates socket numbers and addresses between the platform and the host, without keeping state
 * or making host calls. Numbers on their way to the host that have no counterpart yield nullopt or
 * a host errno, so a caller can refuse them before it touches a socket. Numbers on their way back
 * get a fixed fallback instead. Most translations scan a small constant table, so supporting one
 * more error, type or option means adding a row.
 */
#include "platform/socket_translation.h"

#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace standin {
namespace {

// Host errno values and the platform's (BSD) numbers. Up to 34 the host's
// numbers are the platform's, EAGAIN (11 on the host) aside; they are listed
// all the same, so that the table says every number the library reports.
constexpr std::pair<int, int32> error_numbers[] = {
    {EPERM, 1},          {ENOENT, 2},          {EINTR, 4},           {EIO, 5},
    {EBADF, 9},          {ENOMEM, 12},         {EACCES, 13},         {EFAULT, 14},
    {EINVAL, 22},        {ENFILE, 23},         {EMFILE, 24},         {ENOTTY, 25},
    {EPIPE, 32},         {EDOM, 33},           {EAGAIN, 35},         {EINPROGRESS, 36},
    {EALREADY, 37},      {ENOTSOCK, 38},       {EDESTADDRREQ, 39},   {EMSGSIZE, 40},
    {EPROTOTYPE, 41},    {ENOPROTOOPT, 42},    {EPROTONOSUPPORT, 43}, {ESOCKTNOSUPPORT, 44},
    {EOPNOTSUPP, 45},    {EPFNOSUPPORT, 46},   {EAFNOSUPPORT, 47},   {EADDRINUSE, 48},
    {EADDRNOTAVAIL, 49}, {ENETDOWN, 50},       {ENETUNREACH, 51},    {ENETRESET, 52},
    {ECONNABORTED, 53},  {ECONNRESET, 54},     {ENOBUFS, 55},        {EISCONN, 56},
    {ENOTCONN, 57},      {ESHUTDOWN, 58},      {ETOOMANYREFS, 59},   {ETIMEDOUT, 60},
    {ECONNREFUSED, 61},  {ELOOP, 62},          {ENAMETOOLONG, 63},   {EHOSTDOWN, 64},
    {EHOSTUNREACH, 65},
};
constexpr int32 unlisted_error = 5;  // EIO: a host failure the platform has no number for

// Read in both directions: by the first number for host_socket_type, by the second for
// platform_socket_type. Both columns must therefore stay free of duplicates.
constexpr std::pair<int32, int> socket_types[] = {
    {SOCK_STREAM_PLATFORM, SOCK_STREAM},
    {SOCK_DGRAM_PLATFORM, SOCK_DGRAM},
};

// One row of the option table: the platform's level and name form the key, host is what the lookup
// hands out.
struct IntOption {
  int32 level;
  int32 name;
  HostOption host;
};
using Value = HostOption::Value;
// The Value in a row decides how platform_option_value treats the number read from the host, so a
// new option whose value is itself a host number must not be listed as a flag.
constexpr IntOption int_options[] = {
    {SOL_SOCKET_PLATFORM, SO_REUSEADDR_PLATFORM, {SOL_SOCKET, SO_REUSEADDR, Value::flag}},
    {SOL_SOCKET_PLATFORM, SO_KEEPALIVE_PLATFORM, {SOL_SOCKET, SO_KEEPALIVE, Value::flag}},
    {SOL_SOCKET_PLATFORM, SO_ERROR_PLATFORM, {SOL_SOCKET, SO_ERROR, Value::error_number}},
    {SOL_SOCKET_PLATFORM, SO_TYPE_PLATFORM, {SOL_SOCKET, SO_TYPE, Value::socket_type}},
    {IPPROTO_TCP_PLATFORM, TCP_NODELAY_PLATFORM, {IPPROTO_TCP, TCP_NODELAY, Value::flag}},
};

}  // namespace

// Success is not an error here: 0 is not in the table and would come out as 5, so callers test for
// it first. On a Linux host ECONNREFUSED, 111, becomes 61.
int32 platform_error_number(int host_errno) {
  for (const auto& [host, platform] : error_numbers) {
    if (host == host_errno) {
      return platform;
    }
  }
  return unlisted_error;
}

int host_address(const SockAddr* name, int32 namelen, sockaddr_in* out) {
  if (name == nullptr) {
    return EFAULT;
  }
  // A longer buffer is accepted and its tail ignored; a shorter one must be refused before the
  // copy below reads a whole SockAddrIn.
  if (namelen < static_cast<int32>(sizeof(SockAddrIn))) {
    return EINVAL;
  }
  // The length byte is not read: callers leave it 0, the length argument counts.
  SockAddrIn in;
  // Copied rather than cast, because the caller's pointer promises neither the type nor the
  // alignment of SockAddrIn.
  std::memcpy(&in, name, sizeof in);
  if (in.sin_family != AF_INET_PLATFORM) {
    return EAFNOSUPPORT;
  }
  *out = {};
  out->sin_family = AF_INET;
  // Port and address are in network byte order on both sides, so the bytes move unchanged.
  std::memcpy(&out->sin_port, &in.sin_port, sizeof in.sin_port);
  std::memcpy(&out->sin_addr, &in.sin_addr, sizeof in.sin_addr);
  return 0;
}

void store_platform_address(const sockaddr_in& address, socklen_t host_length, SockAddr* out, int32* length) {
  if (length == nullptr) {
    return;
  }
  if (host_length == 0) {
    *length = 0;
    return;
  }
  SockAddrIn in{};
  in.sin_len = sizeof in;
  in.sin_family = AF_INET_PLATFORM;
  std::memcpy(&in.sin_port, &address.sin_port, sizeof in.sin_port);
  std::memcpy(&in.sin_addr, &address.sin_addr, sizeof in.sin_addr);
  // The size is still signed here: a negative one would turn into a huge std::size_t and defeat
  // the min. With *length 8 the caller gets the first 8 bytes, yet reads back the full size and
  // can tell that the address was cut.
  if (out != nullptr && *length > 0) {
    std::memcpy(out, &in, std::min<std::size_t>(static_cast<std::size_t>(*length), sizeof in));
  }
  *length = sizeof in;
}

std::optional<int> host_domain(int32 domain) {
  return domain == PF_INET_PLATFORM ? std::optional<int>(AF_INET) : std::nullopt;
}

std::optional<int> host_socket_type(int32 type) {
  for (const auto& [platform, host] : socket_types) {
    if (platform == type) {
      return host;
    }
  }
  return std::nullopt;
}

int32 platform_socket_type(int host_type) {
  for (const auto& [platform, host] : socket_types) {
    if (host == host_type) {
      return platform;
    }
  }
  return 0;
}

std::optional<int> host_message_flags(int32 flags) {
  // Any bit besides MSG_PEEK_PLATFORM refuses the whole call, rather than being dropped silently.
  if ((flags & ~MSG_PEEK_PLATFORM) != 0) {
    return std::nullopt;
  }
  return (flags & MSG_PEEK_PLATFORM) != 0 ? MSG_PEEK : 0;
}

std::optional<HostOption> host_int_option(int32 level, int32 name) {
  for (const IntOption& option : int_options) {
    if (option.level == level && option.name == name) {
      return option.host;
    }
  }
  return std::nullopt;
}

int32 platform_option_value(const HostOption& option, int host_value) {
  switch (option.value) {
    case Value::error_number:
      // No pending error must stay 0; the table lookup would report it as 5.
      return host_value == 0 ? 0 : platform_error_number(host_value);
    case Value::socket_type:
      return platform_socket_type(host_value);
    case Value::flag:
      break;
  }
  return host_value;
}

}  // namespace standin
