// What the server tests put in place of the extension framework, which the
// library does not link yet: the block is checked for framing, only
// supported_versions is kept in its slot (the version choice reads it), and
// nothing is parsed. Each definition goes when the framework lands (a duplicate symbol
// at link time says which).
#include <cstddef>
#include <cstdint>

#include "ssl/packet_local.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/extensions_raw.h"

namespace {

constexpr const char* source_path = "tests/ssl/srvr/framework_standins";
constexpr unsigned int ext_type_supported_versions = 43;

}  // namespace

extern "C" {

int tls_collect_extensions(SSL*, PACKET* packet, unsigned int, RAW_EXTENSION** res,
                           std::size_t* len, int) {
  auto* raw = static_cast<RAW_EXTENSION*>(
      CRYPTO_zalloc(sizeof(RAW_EXTENSION) * TLSEXT_IDX_NUM_BUILTINS, source_path, __LINE__));
  if (raw == nullptr) return 0;
  PACKET rest = *packet;
  while (PACKET_remaining(&rest) != 0) {
    unsigned int type = 0;
    PACKET body;
    if (!PACKET_get_net_2(&rest, &type) || !PACKET_get_length_prefixed_2(&rest, &body)) {
      CRYPTO_free(raw, source_path, __LINE__);
      return 0;
    }
    if (type == ext_type_supported_versions) {
      RAW_EXTENSION& slot = raw[TLSEXT_IDX_supported_versions];
      slot.data = body;
      slot.present = 1;
      slot.type = static_cast<std::uint16_t>(type);
    }
  }
  *res = raw;
  if (len != nullptr) *len = TLSEXT_IDX_NUM_BUILTINS;
  return 1;
}

int tls_parse_all_extensions(SSL*, int, RAW_EXTENSION*, X509*, std::size_t, int) { return 1; }

int tls_parse_extension(SSL*, std::size_t, int, RAW_EXTENSION*, X509*, std::size_t) { return 1; }

}  // extern "C"
