// The subject key identifier: an octet string written as hexadecimal pairs,
// or computed from the subject's public key.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// Converts the key identifier between an octet string and text. The method record uses two thin
// wrappers: printing goes straight to the general octet string converter, while parsing first
// looks for the word "hash" and otherwise reads the text as hexadecimal. The general converters
// are exported and ignore their method and context arguments. Returned strings and objects belong
// to the caller.
constexpr const char source_path[] = "crypto/x509v3/v3_skey";

char* i2s_skey_id(const X509V3_EXT_METHOD* method, void* ext) {
  return i2s_ASN1_OCTET_STRING(const_cast<X509V3_EXT_METHOD*>(method), static_cast<ASN1_OCTET_STRING*>(ext));
}

// The SHA-1 of the subjectPublicKey bits (not of the whole
// SubjectPublicKeyInfo) of the request or certificate being built.
void* s2i_skey_id(const X509V3_EXT_METHOD* method, X509V3_CTX* ctx, const char* str) {
  // The match is exact and case-sensitive, so "Hash" is handed to the hexadecimal parser.
  if (std::strcmp(str, "hash") != 0)
    return s2i_ASN1_OCTET_STRING(const_cast<X509V3_EXT_METHOD*>(method), ctx, str);
  ASN1_OCTET_STRING* oct = ASN1_OCTET_STRING_new();
  if (oct == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_S2I_SKEY_ID, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  // A test context gets an empty octet string before any key is looked for, so a configuration can
  // be tried without a subject.
  if (ctx != nullptr && ctx->flags == X509V3_CTX_TEST) return oct;
  X509_PUBKEY* pubkey = nullptr;
  // A request takes precedence over a certificate when the context has both.
  if (ctx != nullptr && ctx->subject_req != nullptr)
    pubkey = X509_REQ_get_X509_PUBKEY(ctx->subject_req);
  else if (ctx != nullptr && ctx->subject_cert != nullptr)
    pubkey = X509_get_X509_PUBKEY(ctx->subject_cert);
  const unsigned char* pk = nullptr;
  int pklen = 0;
  // A null context, or one with no subject, leaves pubkey null and ends here. On success pk points
  // into the key's own data and must not be freed.
  if (pubkey == nullptr || !X509_PUBKEY_get0_param(nullptr, &pk, &pklen, nullptr, pubkey)) {
    err_raise(ERR_LIB_X509V3, X509V3_F_S2I_SKEY_ID, X509V3_R_NO_PUBLIC_KEY, source_path);
    ASN1_OCTET_STRING_free(oct);
    return nullptr;
  }
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdlen = 0;
  // SHA-1 yields 20 bytes, so mdlen becomes 20 and only that much of the larger buffer is stored.
  if (!EVP_Digest(pk, static_cast<size_t>(pklen), md, &mdlen, EVP_sha1(), nullptr)) {
    ASN1_OCTET_STRING_free(oct);
    return nullptr;
  }
  if (!ASN1_OCTET_STRING_set(oct, md, static_cast<int>(mdlen))) {
    err_raise(ERR_LIB_X509V3, X509V3_F_S2I_SKEY_ID, ERR_R_MALLOC_FAILURE, source_path);
    ASN1_OCTET_STRING_free(oct);
    return nullptr;
  }
  return oct;
}

}  // namespace

extern "C" char* i2s_ASN1_OCTET_STRING(X509V3_EXT_METHOD* /*method*/, const ASN1_OCTET_STRING* oct) {
  return TOLVANE_buf2hexstr(ASN1_STRING_get0_data(oct), ASN1_STRING_length(oct));
}

extern "C" ASN1_OCTET_STRING* s2i_ASN1_OCTET_STRING(X509V3_EXT_METHOD* /*method*/, X509V3_CTX* /*ctx*/,
                                                    const char* str) {
  long length = 0;
  unsigned char* bytes = TOLVANE_hexstr2buf(str, &length);
  // Nothing has been allocated yet, so there is nothing to release on this path.
  if (bytes == nullptr) return nullptr;
  ASN1_OCTET_STRING* oct = ASN1_OCTET_STRING_new();
  if (oct == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_S2I_ASN1_OCTET_STRING, ERR_R_MALLOC_FAILURE, source_path);
    CRYPTO_free(bytes, source_path, __LINE__);
    return nullptr;
  }
  // The string takes over the buffer without copying it, so bytes must not be freed after this
  // point.
  ASN1_STRING_set0(oct, bytes, static_cast<int>(length));
  return oct;
}

extern "C" const X509V3_EXT_METHOD v3_skey_id = {
    NID_X509v3_Subject_Key_Identifier, 0, ASN1_OCTET_STRING_item, nullptr, nullptr, nullptr, nullptr, i2s_skey_id,
    s2i_skey_id, nullptr, nullptr, nullptr, nullptr, nullptr,
};
