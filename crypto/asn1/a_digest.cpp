// The digest of a value's DER encoding, through an item or an encoder
// function.
#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"

namespace {

// Hashes the DER encoding of a value by encoding it into a temporary buffer, passing that to
// EVP_Digest and freeing it whatever the outcome. One entry point takes an encoder function and
// has to call it twice, first for the length and then for the bytes; the other lets ASN1_item_i2d
// allocate the buffer. Both return 1 or 0.
constexpr const char source_path[] = "crypto/asn1/a_digest";

}  // namespace

extern "C" int ASN1_digest(i2d_of_void* i2d, const EVP_MD* type, char* data, unsigned char* md,
                           unsigned int* len) {
  const int inl = frame::invoke_callback(i2d, static_cast<void*>(data), static_cast<unsigned char**>(nullptr));
  if (inl <= 0) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_DIGEST, ERR_R_INTERNAL_ERROR, source_path);
    return 0;
  }
  auto* str = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(inl), source_path, __LINE__));
  if (str == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_DIGEST, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // The encoder advances the pointer it is given, so it gets a copy and str still marks the start
  // for hashing and freeing.
  unsigned char* p = str;
  frame::invoke_callback(i2d, static_cast<void*>(data), &p);
  const int ok = EVP_Digest(str, static_cast<size_t>(inl), md, len, type, nullptr);
  CRYPTO_free(str, source_path, __LINE__);
  return ok ? 1 : 0;
}

extern "C" int ASN1_item_digest(const ASN1_ITEM* it, const EVP_MD* type, void* asn, unsigned char* md,
                                unsigned int* len) {
  unsigned char* str = nullptr;
  const int inl = ASN1_item_i2d(static_cast<ASN1_VALUE*>(asn), &str, it);
  // str stays null when no encoding was produced, so there is nothing to free.
  if (str == nullptr) return 0;
  const int ok = EVP_Digest(str, static_cast<size_t>(inl), md, len, type, nullptr);
  CRYPTO_free(str, source_path, __LINE__);
  return ok ? 1 : 0;
}
