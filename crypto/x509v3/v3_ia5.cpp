// The Netscape string extensions: an IA5String as one text and back.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Lets a group of extensions that each hold a single IA5String be shown as text and built from
// text. Two exported functions do the conversion, thin wrappers give them the signatures the
// method table expects, and one constant table per extension differs from the others only in its
// NID.
constexpr const char source_path[] = "crypto/x509v3/v3_ia5";

// The cast drops const only to fit the exported signature; the function called ignores its method
// argument, so the constant table is not written to.
char* i2s_ia5(const X509V3_EXT_METHOD* method, void* ext) {
  return i2s_ASN1_IA5STRING(const_cast<X509V3_EXT_METHOD*>(method), static_cast<ASN1_IA5STRING*>(ext));
}

void* s2i_ia5(const X509V3_EXT_METHOD* method, X509V3_CTX* ctx, const char* str) {
  return s2i_ASN1_IA5STRING(const_cast<X509V3_EXT_METHOD*>(method), ctx, str);
}

// The initialiser is positional, so its order must follow the struct's fields. Only the item and
// the two string conversions are filled in; the other callbacks stay null.
constexpr X509V3_EXT_METHOD ia5_method(int nid) {
  return {nid, 0, ASN1_IA5STRING_item, nullptr, nullptr, nullptr, nullptr, i2s_ia5, s2i_ia5,
          nullptr, nullptr, nullptr, nullptr, nullptr};
}

}  // namespace

// Returns a new NUL-terminated copy that the caller must free. Null can mean a missing or empty
// string as well as a failed allocation, but only the last raises an error.
extern "C" char* i2s_ASN1_IA5STRING(X509V3_EXT_METHOD* /*method*/, ASN1_IA5STRING* ia5) {
  if (ia5 == nullptr || ASN1_STRING_length(ia5) <= 0) return nullptr;
  const auto len = static_cast<std::size_t>(ASN1_STRING_length(ia5));
  // One byte more than the content, for the terminator that the ASN.1 string need not have.
  auto* tmp = static_cast<char*>(CRYPTO_malloc(len + 1, source_path, __LINE__));
  if (tmp == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_I2S_ASN1_IA5STRING, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  std::memcpy(tmp, ASN1_STRING_get0_data(ia5), len);
  tmp[len] = '\0';
  return tmp;
}

// Takes the text up to its first NUL and returns a new string that the caller owns. The characters
// are not checked against the IA5 range here.
extern "C" ASN1_IA5STRING* s2i_ASN1_IA5STRING(X509V3_EXT_METHOD* /*method*/, X509V3_CTX* /*ctx*/, const char* str) {
  if (str == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_S2I_ASN1_IA5STRING, X509V3_R_INVALID_NULL_ARGUMENT, source_path);
    return nullptr;
  }
  ASN1_IA5STRING* ia5 = ASN1_IA5STRING_new();
  if (ia5 == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_S2I_ASN1_IA5STRING, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  if (!ASN1_STRING_set(ia5, str, static_cast<int>(std::strlen(str)))) {
    ASN1_IA5STRING_free(ia5);
    return nullptr;
  }
  return ia5;
}

// A const object at namespace scope is private to its file by default; the extern in these
// definitions is what lets other code refer to the tables.
extern "C" const X509V3_EXT_METHOD v3_ns_base_url = ia5_method(NID_Netscape_Base_Url);
extern "C" const X509V3_EXT_METHOD v3_ns_revocation_url = ia5_method(NID_Netscape_Revocation_Url);
extern "C" const X509V3_EXT_METHOD v3_ns_ca_revocation_url = ia5_method(NID_Netscape_CA_Revocation_Url);
extern "C" const X509V3_EXT_METHOD v3_ns_renewal_url = ia5_method(NID_Netscape_Renewal_Url);
extern "C" const X509V3_EXT_METHOD v3_ns_ca_policy_url = ia5_method(NID_Netscape_CA_Policy_Url);
extern "C" const X509V3_EXT_METHOD v3_ns_ssl_server_name = ia5_method(NID_Netscape_SSL_Server_Name);
extern "C" const X509V3_EXT_METHOD v3_ns_comment = ia5_method(NID_Netscape_Comment);
