// Memory BIOs for the PKCS#7 front-end tests.
#pragma once

#include <memory>
#include <string>

#include "tolvane/bio.h"

namespace pkcs7_test {

struct bio_free {
  void operator()(BIO* b) const { BIO_free(b); }
};
using bio_ptr = std::unique_ptr<BIO, bio_free>;

inline bio_ptr mem_of(const std::string& text) {
  return bio_ptr(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
}

inline bio_ptr new_mem() { return bio_ptr(BIO_new(BIO_s_mem())); }

// Copies the bytes out, so the string outlives the BIO. An empty BIO or a failed call gives n <= 0
// and an empty string, and p is not read then.
inline std::string text_of(BIO* b) {
  char* p = nullptr;
  const long n = BIO_get_mem_data(b, &p);
  return n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
}

}  // namespace pkcs7_test
