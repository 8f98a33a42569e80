// Fuzz target of the signature-scheme list strings. The first byte picks
// the list (configured or client authentication); the rest up to a NUL is
// the string. A refused string leaves the holder's list as it was; an
// accepted one holds known schemes, each once, at most 52, and validation
// alone agrees with setting.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "ssl/cert_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

void check(const std::uint8_t* data, std::size_t size) {
  const int client = size > 0 ? data[0] & 1 : 0;
  const auto* text = reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0);
  const std::string list(text, std::find(text, reinterpret_cast<const char*>(data) + size, '\0'));

  CERT* c = ssl_cert_new();
  if (c == nullptr) std::abort();
  const std::uint16_t before[] = {0x0807, 0x0403};
  if (tls1_set_raw_sigalgs(c, before, 2, client) != 1) std::abort();
  std::uint16_t* const old = client ? c->client_sigalgs : c->conf_sigalgs;

  const int set = tls1_set_sigalgs_list(c, list.c_str(), client);
  if (tls1_set_sigalgs_list(nullptr, list.c_str(), client) != set) std::abort();
  const std::uint16_t* now = client ? c->client_sigalgs : c->conf_sigalgs;
  const std::size_t count = client ? c->client_sigalgslen : c->conf_sigalgslen;
  if (set != 1) {
    if (now != old || count != 2 || now[0] != 0x0807 || now[1] != 0x0403) std::abort();
  } else {
    if (count == 0 || count > TLS_MAX_SIGALGCNT) std::abort();
    std::set<std::uint16_t> seen;
    for (std::size_t i = 0; i < count; ++i) {
      if (tls1_lookup_sigalg(now[i]) == nullptr || !seen.insert(now[i]).second) std::abort();
    }
  }
  if ((client ? c->conf_sigalgs : c->client_sigalgs) != nullptr) std::abort();
  ssl_cert_free(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  static const bool loaded =
      TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_DIGESTS, nullptr) && ssl_load_suite_algorithms();
  if (!loaded) std::abort();
  check(data, size);
  ERR_clear_error();
  return 0;
}
