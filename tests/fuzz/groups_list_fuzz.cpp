// Fuzz target of the group list text (up to a NUL): a refused text leaves the
// list as it was; an accepted one gives at most 30 distinct known group ids,
// and the text validates alike without a list.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ssl/t1_groups_local.h"
#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  const auto* text = reinterpret_cast<const char*>(data);
  const std::string line(text, std::find(text, text + size, '\0'));

  std::uint16_t* list = nullptr;
  std::size_t len = 0;
  if (!tls1_set_groups_list(&list, &len, "X25519:P-256")) std::abort();
  std::uint16_t* const before = list;
  const int ok = tls1_set_groups_list(&list, &len, line.c_str());
  if (ok != tls1_set_groups_list(nullptr, nullptr, line.c_str())) std::abort();
  if (!ok) {
    if (list != before || len != 2 || list[0] != 29 || list[1] != 23) std::abort();
  } else {
    if (len == 0 || len > TLS_GROUP_COUNT) std::abort();
    std::uint32_t seen = 0;
    for (std::size_t i = 0; i < len; ++i) {
      if (tls1_group_id_lookup(list[i]) == nullptr) std::abort();
      if ((seen & (std::uint32_t{1} << list[i])) != 0) std::abort();
      seen |= std::uint32_t{1} << list[i];
    }
  }
  CRYPTO_free(list, "tests/fuzz/groups_list_fuzz", __LINE__);
  ERR_clear_error();
  return 0;
}
