// Writing one value's DER encoding to a stream.
#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"

namespace {

// Encodes a value into a temporary buffer and sends the whole of it to a stream, returning 1 or 0.
// The encoder-function variant measures first and then encodes, and the item variant gets its
// buffer from ASN1_item_i2d. Both share one write loop and free the buffer even when writing
// fails, in which case part of the encoding may already have gone out.
constexpr const char source_path[] = "crypto/asn1/a_i2d_bio";

// Writes until the stream has taken everything; a write of 0 or less fails.
int write_all(BIO* out, const unsigned char* data, int len) {
  int done = 0;
  for (;;) {
    // A short write continues where it stopped: if 4 of 10 bytes are taken, the next call offers
    // the other 6.
    int wrote = BIO_write(out, data + done, len - done);
    if (wrote == len - done) return 1;
    if (wrote <= 0) return 0;
    done += wrote;
  }
}

}  // namespace

extern "C" int ASN1_i2d_bio(i2d_of_void* i2d, BIO* out, unsigned char* x) {
  int len = frame::invoke_callback(i2d, static_cast<void*>(x), static_cast<unsigned char**>(nullptr));
  if (len <= 0) return 0;
  auto* der = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(len), source_path, __LINE__));
  if (der == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_I2D_BIO, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // The encoder moves p, leaving der at the start for writing and freeing.
  unsigned char* p = der;
  frame::invoke_callback(i2d, static_cast<void*>(x), &p);
  int ret = write_all(out, der, len);
  CRYPTO_free(der, source_path, __LINE__);
  return ret;
}

extern "C" int ASN1_item_i2d_bio(const ASN1_ITEM* it, BIO* out, void* x) {
  unsigned char* der = nullptr;
  int len = ASN1_item_i2d(static_cast<ASN1_VALUE*>(x), &der, it);
  if (der == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_ITEM_I2D_BIO, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  int ret = write_all(out, der, len);
  CRYPTO_free(der, source_path, __LINE__);
  return ret;
}
