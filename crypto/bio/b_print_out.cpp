// Character output of the formatting engine, with the heap buffer that a
// growable run moves to when its fixed buffer is full.
#include <climits>
#include <cstring>

#include "crypto/bio/b_print_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/bio.h"

namespace bio_print {

namespace {

constexpr const char* source_path = "crypto/bio/b_print";
constexpr std::size_t buffer_limit = INT_MAX;

// The buffer doubles, so that a long output is copied a few times rather
// than once per kilobyte; it never passes 2^31 - 1 bytes.
bool grow(output& out) {
  if (out.max >= buffer_limit) return false;
  std::size_t max = out.max > buffer_limit / 2 ? buffer_limit : out.max * 2;
  if (*out.heap == nullptr) {
    auto* block = static_cast<char*>(CRYPTO_malloc(max, source_path, __LINE__));
    if (block == nullptr) {
      err_raise(ERR_LIB_BIO, BIO_F_DOAPR_OUTCH, ERR_R_MALLOC_FAILURE, source_path);
      return false;
    }
    if (out.length > 0) std::memcpy(block, out.fixed, out.length);
    *out.heap = block;
    out.fixed = nullptr;
  } else {
    auto* block = static_cast<char*>(CRYPTO_realloc(*out.heap, max, source_path, __LINE__));
    if (block == nullptr) return false;
    *out.heap = block;
  }
  out.max = max;
  return true;
}

}  // namespace

bool doapr_outch(output& out, char c) {
  if (out.fixed == nullptr && (out.heap == nullptr || *out.heap == nullptr)) return false;
  if (out.length > out.max) return false;
  if (out.heap != nullptr && out.length == out.max && !grow(out)) return false;
  if (out.length < out.max) {
    char* buffer = out.fixed != nullptr ? out.fixed : *out.heap;
    buffer[out.length++] = c;
  }
  return true;
}

}  // namespace bio_print
