// What the stand-in of the PSK binder saw.
#pragma once

#include <cstddef>
#include <vector>

#include "ssl/ssl_local.h"

namespace ext_clnt_test {

// The binder offset of every binder computed.
inline std::vector<std::size_t> binder_offsets;

}  // namespace ext_clnt_test
