// Fuzz target of the base64 reader of signed public keys and challenges:
// the first byte picks the length passed (0: the text's own), the rest up
// to a NUL is the text. A record that reads writes back as base64 that
// reads to the same DER.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"

namespace {

std::string der_of(NETSCAPE_SPKI* spki) {
  unsigned char* der = nullptr;
  const int len = i2d_NETSCAPE_SPKI(spki, &der);
  if (len <= 0) std::abort();
  std::string out(reinterpret_cast<char*>(der), static_cast<size_t>(len));
  CRYPTO_free(der, __FILE__, __LINE__);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size < 1) return 0;
  const auto* text = reinterpret_cast<const char*>(data + 1);
  const std::string input(text, std::find(text, text + size - 1, '\0'));
  const int len = data[0] == 0 ? 0 : static_cast<int>(std::min<size_t>(data[0], input.size()));
  if (len == 0 && input.empty()) return 0;
  NETSCAPE_SPKI* spki = NETSCAPE_SPKI_b64_decode(input.c_str(), len);
  if (spki != nullptr) {
    char* b64 = NETSCAPE_SPKI_b64_encode(spki);
    if (b64 == nullptr || std::strchr(b64, '\n') != nullptr) std::abort();
    NETSCAPE_SPKI* again = NETSCAPE_SPKI_b64_decode(b64, 0);
    if (again == nullptr || der_of(again) != der_of(spki)) std::abort();
    NETSCAPE_SPKI_free(again);
    CRYPTO_free(b64, __FILE__, __LINE__);
    NETSCAPE_SPKI_free(spki);
  }
  ERR_clear_error();
  return 0;
}
