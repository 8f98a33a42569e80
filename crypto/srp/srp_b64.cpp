// The SRP base64 text form: the big-endian value of a byte string written in
// base 64 over the verifier files' alphabet, with no padding and no line
// breaks. It is the standard codec's output with leading zero bytes added
// before encoding (and their characters dropped), and the same in reverse.
#include <climits>
#include <cstring>

#include "crypto/evp/encode_local.h"
#include "crypto/srp/srp_local.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char source_path[] = "crypto/srp/srp_b64";

struct codec {
  EVP_ENCODE_CTX* ctx = EVP_ENCODE_CTX_new();
  ~codec() { EVP_ENCODE_CTX_free(ctx); }
};

}  // namespace

int srp_b64_decode(unsigned char* out, size_t capacity, const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n') ++text;
  const size_t length = std::strlen(text);
  const size_t pad = (4 - length % 4) % 4;
  if (length > INT_MAX || pad == 3 || capacity < (length + pad) / 4 * 3) return -1;
  codec c;
  if (c.ctx == nullptr) return -1;
  EVP_DecodeInit(c.ctx);
  evp_encode_ctx_set_flags(c.ctx, EVP_ENCODE_CTX_ALT_ALPHABET);
  const unsigned char zeros[2] = {'0', '0'};
  int produced = 0;
  int n = 0;
  if (pad > 0) {
    if (EVP_DecodeUpdate(c.ctx, out, &n, zeros, static_cast<int>(pad)) < 0) return -1;
    produced += n;
  }
  if (EVP_DecodeUpdate(c.ctx, out + produced, &n, reinterpret_cast<const unsigned char*>(text),
                       static_cast<int>(length)) < 0)
    return -1;
  produced += n;
  if (EVP_DecodeFinal(c.ctx, out + produced, &n) < 0) return -1;
  produced += n;
  if (pad > 0) {
    if (produced <= static_cast<int>(pad)) return -1;
    produced -= static_cast<int>(pad);
    std::memmove(out, out + pad, static_cast<size_t>(produced));
  }
  return produced;
}

int srp_b64_encode(char* out, const unsigned char* in, int n) {
  const int zeros = n % 3 == 0 ? 0 : 3 - n % 3;
  const size_t padded = static_cast<size_t>(n + zeros);
  auto* buffer = static_cast<unsigned char*>(CRYPTO_zalloc(padded, source_path, __LINE__));
  auto* text = static_cast<unsigned char*>(
      CRYPTO_malloc(padded / 3 * 4 + 1, source_path, __LINE__));
  codec c;
  bool ok = buffer != nullptr && text != nullptr && c.ctx != nullptr;
  if (ok) {
    std::memcpy(buffer + zeros, in, static_cast<size_t>(n));
    EVP_EncodeInit(c.ctx);
    evp_encode_ctx_set_flags(c.ctx, EVP_ENCODE_CTX_NO_NEWLINES | EVP_ENCODE_CTX_ALT_ALPHABET);
    int written = 0;
    int last = 0;
    ok = EVP_EncodeUpdate(c.ctx, text, &written, buffer, static_cast<int>(padded)) != 0;
    if (ok) {
      EVP_EncodeFinal(c.ctx, text + written, &last);
      written += last;
      text[written] = '\0';
      std::memcpy(out, text + zeros, static_cast<size_t>(written - zeros) + 1);
    }
  }
  CRYPTO_free(buffer, source_path, __LINE__);
  CRYPTO_free(text, source_path, __LINE__);
  return ok ? 1 : 0;
}
