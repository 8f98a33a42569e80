// The generic object reader: the next block whose name satisfies the
// requested one, decrypted when its header says so, then decoded.
#include <cstring>

#include "crypto/pem/pem_local.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

// The two byte readers share bytes_read and differ only in the flags they pass; PEM_ASN1_read_bio
// puts a decoder on top. Buffers belong to a block until they are handed to the caller.
PEM_RAISER("crypto/pem/pem_bytes")

// What one read hands out; everything of it is wiped on release, since a
// private key passes through here in the clear.
struct block {
  // Fixed at construction from the read flags, so that release frees with the function matching
  // the allocation.
  bool secure;
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long len = 0;

  static void wipe(bool secure, void* p, size_t n) {
    if (secure) {
      CRYPTO_secure_clear_free(p, n, source_path, __LINE__);
    } else {
      CRYPTO_clear_free(p, n, source_path, __LINE__);
    }
  }
  void release() {
    if (name != nullptr) wipe(secure, name, std::strlen(name));
    if (header != nullptr) wipe(secure, header, std::strlen(header));
    if (data != nullptr) wipe(secure, data, static_cast<size_t>(len));
    // Resetting the fields lets the loop reuse the block and makes a second release harmless.
    name = header = nullptr;
    data = nullptr;
    len = 0;
  }
};

int bytes_read(unsigned char** pdata, long* plen, char** pnm, const char* wanted, BIO* bp, pem_password_cb* cb,
               void* u, unsigned int flags) {
  block b{(flags & PEM_FLAG_SECURE) != 0};
  const pem_error_mark mark;
  for (;;) {
    if (!PEM_read_bio_ex(bp, &b.name, &b.header, &b.data, &b.len, flags)) {
      // The hint is added only if the first error raised since the mark says that no start line
      // was found.
      if (mark.oldest_is_no_start_line()) ERR_add_error_data(2, "Expecting: ", wanted);
      return 0;
    }
    if (pem_name_matches(b.name, wanted)) break;
    b.release();
  }
  EVP_CIPHER_INFO cipher;
  // Decrypts in place and updates b.len. Without an encryption header the cipher is null, and
  // PEM_do_header returns 1 at once.
  if (!PEM_get_EVP_CIPHER_INFO(b.header, &cipher) || !PEM_do_header(&cipher, b.data, &b.len, cb, u)) {
    b.release();
    return 0;
  }
  *pdata = b.data;
  *plen = b.len;
  // Ownership passes to the caller; clearing the field keeps release from freeing the data.
  b.data = nullptr;
  if (pnm != nullptr) {
    *pnm = b.name;
    b.name = nullptr;
  }
  b.release();
  return 1;
}

}  // namespace

extern "C" int PEM_bytes_read_bio(unsigned char** pdata, long* plen, char** pnm, const char* name, BIO* bp,
                                  pem_password_cb* cb, void* u) {
  return bytes_read(pdata, plen, pnm, name, bp, cb, u, PEM_FLAG_COMPATIBLE);
}

extern "C" int PEM_bytes_read_bio_secmem(unsigned char** pdata, long* plen, char** pnm, const char* name, BIO* bp,
                                         pem_password_cb* cb, void* u) {
  // The data comes from secure memory here, so it needs the secure free function.
  return bytes_read(pdata, plen, pnm, name, bp, cb, u, PEM_FLAG_COMPATIBLE | PEM_FLAG_SECURE);
}

extern "C" void* PEM_ASN1_read_bio(d2i_of_void* d2i, const char* name, BIO* bp, void** x, pem_password_cb* cb,
                                   void* u) {
  unsigned char* data = nullptr;
  long len = 0;
  if (!PEM_bytes_read_bio(&data, &len, nullptr, name, bp, cb, u)) return nullptr;
  // The decoder advances p, so data keeps the address to free.
  const unsigned char* p = data;
  void* ret = frame::invoke_callback(d2i, x, &p, len);
  if (ret == nullptr) raise(PEM_F_PEM_ASN1_READ_BIO, ERR_R_ASN1_LIB);
  CRYPTO_clear_free(data, static_cast<size_t>(len), source_path, __LINE__);
  return ret;
}
