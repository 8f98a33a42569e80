// Writes one PEM block: begin line, header lines and their empty line, the
// body in base64 lines of 64 characters, end line.
#include <cstring>

#include "crypto/pem/pem_local.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"

namespace {

PEM_RAISER("crypto/pem/pem_write")

constexpr int output_size = 8192;
// The encoder's output of one chunk (at most 108 lines of 65 characters)
// always fits the output buffer.
constexpr long chunk_size = 5120;

bool write_all(BIO* bp, const void* data, int n) { return BIO_write(bp, data, n) == n; }

bool write_text(BIO* bp, const char* text) { return write_all(bp, text, static_cast<int>(std::strlen(text))); }

}  // namespace

extern "C" int PEM_write_bio(BIO* bp, const char* name, const char* header, const unsigned char* data, long len) {
  EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
  if (ctx == nullptr) {
    raise(PEM_F_PEM_WRITE_BIO, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  EVP_EncodeInit(ctx);
  unsigned char* out = nullptr;
  int reason = ERR_R_BUF_LIB;
  long total = 0;
  const bool ok = [&] {
    if (!write_all(bp, "-----BEGIN ", 11) || !write_text(bp, name) || !write_all(bp, "-----\n", 6)) return false;
    if (header[0] != '\0' && (!write_text(bp, header) || !write_all(bp, "\n", 1))) return false;
    out = static_cast<unsigned char*>(CRYPTO_malloc(output_size, source_path, __LINE__));
    if (out == nullptr) {
      reason = ERR_R_MALLOC_FAILURE;
      return false;
    }
    for (long done = 0; done < len;) {
      const long n = len - done < chunk_size ? len - done : chunk_size;
      int produced = 0;
      if (!EVP_EncodeUpdate(ctx, out, &produced, data + done, static_cast<int>(n))) return false;
      if (produced > 0 && !write_all(bp, out, produced)) return false;
      total += produced;
      done += n;
    }
    int produced = 0;
    EVP_EncodeFinal(ctx, out, &produced);
    if (produced > 0 && !write_all(bp, out, produced)) return false;
    total += produced;
    if (!write_all(bp, "-----END ", 9) || !write_text(bp, name) || !write_all(bp, "-----\n", 6)) return false;
    // A block without a body is written but does not count as written.
    return total > 0;
  }();
  EVP_ENCODE_CTX_free(ctx);
  if (out != nullptr) CRYPTO_clear_free(out, output_size, source_path, __LINE__);
  if (!ok) {
    raise(PEM_F_PEM_WRITE_BIO, reason);
    return 0;
  }
  return static_cast<int>(total);
}
