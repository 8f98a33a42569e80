// A copy of a value made by encoding it and decoding the encoding.
#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/x509.h"

namespace {

// Copies a value by way of its DER form, so the copy shares no storage with the encoding buffer's
// source and holds just what the encoding carries. The function-pointer variant measures,
// allocates and encodes by itself, while the item variant leaves the allocation to ASN1_item_i2d.
// The temporary buffer is freed after decoding, whether or not that succeeded.
constexpr const char source_path[] = "crypto/asn1/a_dup";

// Room beyond the measured length, for an encoder that writes a little
// more the second time.
constexpr int encoder_slack = 10;

}  // namespace

extern "C" void* ASN1_dup(i2d_of_void* i2d, d2i_of_void* d2i, void* x) {
  if (x == nullptr) return nullptr;
  int i = frame::invoke_callback(i2d, x, static_cast<unsigned char**>(nullptr));
  if (i <= 0) return nullptr;
  auto* b = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(i) + encoder_slack, source_path, __LINE__));
  if (b == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_DUP, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  unsigned char* p = b;
  // The second call's length replaces the measured one, so the decoder is given what was really
  // written.
  i = frame::invoke_callback(i2d, x, &p);
  // The encoder has moved p to the end, so decoding starts from b with a pointer of its own.
  const unsigned char* p2 = b;
  void* ret = frame::invoke_callback(d2i, static_cast<void**>(nullptr), &p2, static_cast<long>(i));
  CRYPTO_free(b, source_path, __LINE__);
  return ret;
}

extern "C" void* ASN1_item_dup(const ASN1_ITEM* it, void* x) {
  if (x == nullptr) return nullptr;
  unsigned char* b = nullptr;
  const int i = ASN1_item_i2d(static_cast<ASN1_VALUE*>(x), &b, it);
  if (b == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_ITEM_DUP, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  const unsigned char* p = b;
  void* ret = ASN1_item_d2i(nullptr, &p, i, it);
  CRYPTO_free(b, source_path, __LINE__);
  return ret;
}

extern "C" X509_ALGOR* X509_ALGOR_dup(X509_ALGOR* xn) {
  return static_cast<X509_ALGOR*>(ASN1_item_dup(X509_ALGOR_item(), xn));
}
