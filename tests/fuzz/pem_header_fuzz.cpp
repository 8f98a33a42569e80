// Fuzz target of the PEM encryption headers: the input up to its first
// empty line is the header text, parsed into a cipher and IV (and left as
// it was); the rest is a body decrypted in place with a fixed pass phrase
// from a callback, whose result is never longer than the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/pem.h"

namespace {

int fixed_pass(char* buf, int size, int, void*) {
  if (size < 4) std::abort();
  std::memcpy(buf, "fuzz", 4);
  return 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find("\n\n");
  std::string header = input.substr(0, split == std::string::npos ? size : split + 1);
  const std::string kept = header;
  EVP_CIPHER_INFO cipher;
  if (PEM_get_EVP_CIPHER_INFO(header.data(), &cipher)) {
    if (header != kept) std::abort();
    std::vector<unsigned char> body;
    if (split != std::string::npos) body.assign(input.begin() + static_cast<long>(split) + 2, input.end());
    long len = static_cast<long>(body.size());
    if (PEM_do_header(&cipher, body.data(), &len, fixed_pass, nullptr) &&
        (len < 0 || static_cast<size_t>(len) > body.size()))
      std::abort();
  }
  ERR_clear_error();
  return 0;
}
