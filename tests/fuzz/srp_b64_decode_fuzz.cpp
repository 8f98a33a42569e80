// Fuzz target of the SRP base64 decoder of verifier files: the input is a
// text; what decodes encodes again to a text that decodes to the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/srp/srp_local.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<unsigned char> bytes(2500);
  const int n = srp_b64_decode(bytes.data(), bytes.size(), text.c_str());
  if (n > 0) {
    std::vector<char> again((static_cast<size_t>(n) + 2) / 3 * 4 + 1);
    if (!srp_b64_encode(again.data(), bytes.data(), n)) std::abort();
    std::vector<unsigned char> back(2500);
    const int m = srp_b64_decode(back.data(), back.size(), again.data());
    if (m != n || std::memcmp(back.data(), bytes.data(), static_cast<size_t>(n)) != 0) std::abort();
  }
  ERR_clear_error();
  return 0;
}
