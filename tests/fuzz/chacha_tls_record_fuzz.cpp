// Fuzz target of the ChaCha20-Poly1305 TLS record path. The first 13 bytes
// are a record header, the rest a record: opening it gives its length or
// -1, and a refused record whose length matches the header leaves zeros
// where its payload was. The rest, sealed as a payload under the same
// header, opens to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

const unsigned char key[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                               17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
unsigned char fixed_iv[12] = {7, 0, 0, 0, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47};

EVP_CIPHER_CTX* record_ctx(int enc) {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (EVP_CipherInit_ex(ctx, EVP_chacha20_poly1305(), nullptr, key, nullptr, enc) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_SET_IV_FIXED, 12, fixed_iv) != 1)
    std::abort();
  return ctx;
}

// Opens record in place; -2 when the header was refused.
int open_record(unsigned char* header, std::vector<unsigned char>& record) {
  EVP_CIPHER_CTX* ctx = record_ctx(0);
  int r = -2;
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_AEAD_TLS1_AAD, 13, header) == 16)
    r = EVP_Cipher(ctx, record.data(), record.data(), static_cast<unsigned int>(record.size()));
  EVP_CIPHER_CTX_free(ctx);
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size < 13 || size > 13 + 4096) return 0;
  unsigned char header[13];
  for (int i = 0; i < 13; ++i) header[i] = data[i];
  const std::vector<unsigned char> rest(data + 13, data + size);

  std::vector<unsigned char> record = rest;
  const std::size_t length_field = std::size_t{header[11]} << 8 | header[12];
  const int opened = open_record(header, record);
  if (opened != -2 && opened != -1 && opened != static_cast<int>(rest.size())) std::abort();
  if (opened == -1 && length_field == rest.size()) {
    for (std::size_t i = 0; i + 16 < rest.size(); ++i)
      if (record[i] != 0) std::abort();
  }

  // Sealing: the header carries the payload length.
  header[11] = static_cast<unsigned char>(rest.size() >> 8);
  header[12] = static_cast<unsigned char>(rest.size());
  EVP_CIPHER_CTX* enc = record_ctx(1);
  std::vector<unsigned char> sealed = rest;
  sealed.resize(rest.size() + 16);
  if (EVP_CIPHER_CTX_ctrl(enc, EVP_CTRL_AEAD_TLS1_AAD, 13, header) != 16 ||
      EVP_Cipher(enc, sealed.data(), sealed.data(), static_cast<unsigned int>(sealed.size())) !=
          static_cast<int>(sealed.size()))
    std::abort();
  EVP_CIPHER_CTX_free(enc);
  header[11] = static_cast<unsigned char>(sealed.size() >> 8);
  header[12] = static_cast<unsigned char>(sealed.size());
  if (open_record(header, sealed) != static_cast<int>(sealed.size())) std::abort();
  if (std::vector<unsigned char>(sealed.begin(), sealed.begin() + static_cast<long>(rest.size())) != rest)
    std::abort();
  ERR_clear_error();
  return 0;
}
