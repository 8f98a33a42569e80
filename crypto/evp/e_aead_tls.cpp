// The TLS record header of the GCM and CCM records.
#include "crypto/evp/e_aead_tls.h"

#include <cstring>

// Checks a TLS record header and stores it with its big-endian length field reduced to the
// plaintext length.
int evp_aead_tls_header(EVP_CIPHER_CTX* ctx, int arg, const void* ptr, int tag_len,
                        int* tls_aad_len) {
  constexpr int header_len = 13, explicit_iv = 8;
  if (arg != header_len) return 0;
  const auto* header = static_cast<const unsigned char*>(ptr);
  int len = header[header_len - 2] << 8 | header[header_len - 1];
  len -= explicit_iv;
  // With a 16-byte tag, a length of 40 becomes 32 when encrypting and 16 when decrypting.
  if (!ctx->encrypt) len -= tag_len;
  if (len < 0) return 0;
  std::memcpy(ctx->buf, header, header_len);
  ctx->buf[header_len - 2] = static_cast<unsigned char>(len >> 8);
  ctx->buf[header_len - 1] = static_cast<unsigned char>(len);
  *tls_aad_len = header_len;
  return tag_len;
}
