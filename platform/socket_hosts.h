// The host names the socket library knows: "localhost" and whatever
// standin_set_host adds. Addresses are 32-bit words in network order.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace standin {

std::optional<std::vector<std::uint32_t>> known_host(const char* name);

}  // namespace standin
