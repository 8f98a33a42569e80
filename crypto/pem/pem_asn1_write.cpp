// The generic object writer: encodes the object, encrypts it under a pass
// phrase with a fresh IV when a cipher is given, and writes the block.
#include <cstring>

#include "crypto/pem/pem_local.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/rand.h"

namespace {

// Works in one heap buffer: the object is measured, encoded into it, encrypted in place if a
// cipher is given, and passed to PEM_write_bio with the header text. The cipher is checked before
// anything is allocated. Everything after the allocation runs in a lambda, so each early return
// reaches the same wiping and freeing at the end.
PEM_RAISER("crypto/pem/pem_asn1_write")

// Room for the cipher's last block after the encoding, whatever the
// cipher's block size.
constexpr int padding_room = EVP_MAX_BLOCK_LENGTH;
// The fixed text of the two header lines.
constexpr size_t header_overhead = 36;

}  // namespace

extern "C" int PEM_ASN1_write_bio(i2d_of_void* i2d, const char* name, BIO* bp, void* x, const EVP_CIPHER* enc,
                                  unsigned char* kstr, int klen, pem_password_cb* cb, void* u) {
  const char* cipher_name = nullptr;
  if (enc != nullptr) {
    cipher_name = OBJ_nid2sn(EVP_CIPHER_nid(enc));
    const int iv_length = EVP_CIPHER_iv_length(enc);
    // The header must fit its buffer: AES-256-CBC needs 11 + 2 * 16 + 36 = 79. A cipher without an
    // IV is refused, since the IV also supplies the salt.
    if (cipher_name == nullptr || iv_length <= 0 || iv_length > EVP_MAX_IV_LENGTH ||
        std::strlen(cipher_name) + 2 * static_cast<size_t>(iv_length) + header_overhead > PEM_BUFSIZE) {
      raise(PEM_F_PEM_ASN1_WRITE_BIO, PEM_R_UNSUPPORTED_CIPHER);
      return 0;
    }
  }
  // The null output makes this a measuring call; the result sizes the buffer.
  const int size = frame::invoke_callback(i2d, x, static_cast<unsigned char**>(nullptr));
  if (size <= 0) {
    raise(PEM_F_PEM_ASN1_WRITE_BIO, ERR_R_ASN1_LIB);
    return 0;
  }
  const auto capacity = static_cast<size_t>(size) + padding_room;
  auto* data = static_cast<unsigned char*>(CRYPTO_malloc(capacity, source_path, __LINE__));
  if (data == nullptr) {
    raise(PEM_F_PEM_ASN1_WRITE_BIO, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  char pass[PEM_BUFSIZE];
  char header[PEM_BUFSIZE];
  unsigned char key[EVP_MAX_KEY_LENGTH];
  unsigned char iv[EVP_MAX_IV_LENGTH];
  header[0] = '\0';
  EVP_CIPHER_CTX* ctx = nullptr;
  int ret = 0;
  [&] {
    unsigned char* p = data;
    int len = frame::invoke_callback(i2d, x, &p);
    // The buffer was sized from the first call, so a longer second encoding is rejected.
    if (len <= 0 || len > size) {
      raise(PEM_F_PEM_ASN1_WRITE_BIO, ERR_R_ASN1_LIB);
      return;
    }
    if (enc != nullptr) {
      if (kstr == nullptr) {
        klen = pem_pass_phrase(cb, u, pass, 1);
        // An empty pass phrase is refused for writing, while PEM_do_header accepts one for
        // reading.
        if (klen <= 0) {
          raise(PEM_F_PEM_ASN1_WRITE_BIO, PEM_R_READ_KEY);
          return;
        }
        kstr = reinterpret_cast<unsigned char*>(pass);
      }
      const int iv_length = EVP_CIPHER_iv_length(enc);
      if (RAND_bytes(iv, iv_length) <= 0) return;
      // The IV's first 8 bytes are the salt.
      if (!EVP_BytesToKey(enc, EVP_md5(), iv, kstr, klen, 1, key, nullptr)) return;
      // The phrase is wiped as soon as the key exists; a kstr from the caller is left alone.
      if (kstr == reinterpret_cast<unsigned char*>(pass)) TOLVANE_cleanse(pass, sizeof(pass));
      // Both calls append to header, and the reader requires this order.
      PEM_proc_type(header, PEM_TYPE_ENCRYPTED);
      PEM_dek_info(header, cipher_name, iv_length, reinterpret_cast<const char*>(iv));
      ctx = EVP_CIPHER_CTX_new();
      int part = 0;
      int final_part = 0;
      // Input and output are the same buffer. Padding can lengthen the data: 100 bytes become 112
      // with 16-byte blocks.
      if (ctx == nullptr || !EVP_EncryptInit_ex(ctx, enc, nullptr, key, iv) ||
          !EVP_EncryptUpdate(ctx, data, &part, data, len) || !EVP_EncryptFinal_ex(ctx, data + part, &final_part)) {
        return;
      }
      len = part + final_part;
    }
    ret = PEM_write_bio(bp, name, header, data, len) > 0 ? 1 : 0;
  }();
  TOLVANE_cleanse(key, sizeof(key));
  TOLVANE_cleanse(iv, sizeof(iv));
  TOLVANE_cleanse(pass, sizeof(pass));
  EVP_CIPHER_CTX_free(ctx);
  // The whole capacity is cleared, because after an early failure it may still hold the plain
  // encoding.
  CRYPTO_clear_free(data, capacity, source_path, __LINE__);
  return ret;
}
