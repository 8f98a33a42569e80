// Address lists taken from a certificate: its OCSP responder URIs.
#include <cstring>

#include "tolvane/crypto.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char source_path[] = "crypto/x509v3/v3_email";

int sk_strcmp(const char* const* a, const char* const* b) { return std::strcmp(*a, *b); }

// Adds a copy of the text to the list (made on first use, kept without
// repetitions). A text that is no IA5String, is empty or holds a NUL is
// passed over. A failed push drops the whole list.
bool append_ia5(STACK_OF(TOLVANE_STRING)** sk, const ASN1_IA5STRING* email) {
  if (email->type != V_ASN1_IA5STRING || email->data == nullptr || email->length == 0) return true;
  const auto len = static_cast<std::size_t>(email->length);
  if (std::memchr(email->data, 0, len) != nullptr) return true;
  if (*sk == nullptr) *sk = sk_TOLVANE_STRING_new(sk_strcmp);
  if (*sk == nullptr) return false;
  char* emtmp = CRYPTO_strndup(reinterpret_cast<const char*>(email->data), len, source_path, __LINE__);
  if (emtmp == nullptr) return false;
  if (sk_TOLVANE_STRING_find(*sk, emtmp) != -1) {
    CRYPTO_free(emtmp, source_path, __LINE__);
    return true;
  }
  if (sk_TOLVANE_STRING_push(*sk, emtmp) <= 0) {
    CRYPTO_free(emtmp, source_path, __LINE__);
    X509_email_free(*sk);
    *sk = nullptr;
    return false;
  }
  return true;
}

void str_free(char* str) { CRYPTO_free(str, source_path, __LINE__); }

}  // namespace

extern "C" STACK_OF(TOLVANE_STRING)* X509_get1_ocsp(X509* x) {
  auto* info = static_cast<AUTHORITY_INFO_ACCESS*>(X509_get_ext_d2i(x, NID_Authority_Information_Access, nullptr,
                                                                    nullptr));
  if (info == nullptr) return nullptr;
  STACK_OF(TOLVANE_STRING)* ret = nullptr;
  for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(info); ++i) {
    const ACCESS_DESCRIPTION* ad = sk_ACCESS_DESCRIPTION_value(info, i);
    if (OBJ_obj2nid(ad->method) != NID_OCSP || ad->location->type != GEN_URI) continue;
    if (!append_ia5(&ret, ad->location->d.uniformResourceIdentifier)) break;
  }
  AUTHORITY_INFO_ACCESS_free(info);
  return ret;
}

extern "C" void X509_email_free(STACK_OF(TOLVANE_STRING)* sk) { sk_TOLVANE_STRING_pop_free(sk, str_free); }
