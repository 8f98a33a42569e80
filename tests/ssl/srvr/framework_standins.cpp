// What the server tests put in place of the extension framework, which the
// library does not link yet: the block is split into slots and nothing is
// parsed. Each definition goes when the framework lands (a duplicate symbol
// at link time says which).
#include <cstddef>

#include "ssl/packet_local.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/extensions_raw.h"

namespace {

constexpr const char* source_path = "tests/ssl/srvr/framework_standins";

}  // namespace

extern "C" {

int tls_collect_extensions(SSL*, PACKET* packet, unsigned int, RAW_EXTENSION** res,
                           std::size_t* len, int) {
  PACKET rest = *packet;
  while (PACKET_remaining(&rest) != 0) {
    unsigned int type = 0;
    PACKET body;
    if (!PACKET_get_net_2(&rest, &type) || !PACKET_get_length_prefixed_2(&rest, &body)) return 0;
  }
  *res = static_cast<RAW_EXTENSION*>(
      CRYPTO_zalloc(sizeof(RAW_EXTENSION) * TLSEXT_IDX_NUM_BUILTINS, source_path, __LINE__));
  if (*res == nullptr) return 0;
  if (len != nullptr) *len = TLSEXT_IDX_NUM_BUILTINS;
  return 1;
}

int tls_parse_all_extensions(SSL*, int, RAW_EXTENSION*, X509*, std::size_t, int) { return 1; }

int tls_parse_extension(SSL*, std::size_t, int, RAW_EXTENSION*, X509*, std::size_t) { return 1; }

}  // extern "C"
