// The e-mail addresses of a certificate or request: the subject name's
// emailAddress entries, then the subject alternative names of e-mail type.
#include <cstring>

#include "crypto/x509v3/v3_local.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char source_path[] = "crypto/x509v3/v3_email";

int string_cmp(const char* const* a, const char* const* b) { return std::strcmp(*a, *b); }

void free_string(char* s) { CRYPTO_free(s, source_path, __LINE__); }

STACK_OF(TOLVANE_STRING)* get_email(X509_NAME* name, GENERAL_NAMES* gens) {
  STACK_OF(TOLVANE_STRING)* ret = nullptr;
  bool ok = true;
  for (int i = -1; ok && (i = X509_NAME_get_index_by_NID(name, NID_emailAddress, i)) >= 0;)
    ok = x509v3_append_ia5(&ret, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, i))) != 0;
  for (int i = 0; ok && i < sk_GENERAL_NAME_num(gens); ++i) {
    const GENERAL_NAME* gen = sk_GENERAL_NAME_value(gens, i);
    if (gen->type == GEN_EMAIL) ok = x509v3_append_ia5(&ret, gen->d.rfc822Name) != 0;
  }
  if (!ok) {
    X509_email_free(ret);
    return nullptr;
  }
  // Lookups keep the list in order, a push after the last one may not.
  sk_TOLVANE_STRING_sort(ret);
  return ret;
}

}  // namespace

int x509v3_append_ia5(STACK_OF(TOLVANE_STRING)** sk, const ASN1_IA5STRING* email) {
  if (email->type != V_ASN1_IA5STRING || email->data == nullptr || email->length == 0) return 1;
  const char* text = reinterpret_cast<const char*>(email->data);
  const std::size_t len = static_cast<std::size_t>(email->length);
  if (std::memchr(text, 0, len) != nullptr) return 1;
  if (*sk == nullptr && (*sk = sk_TOLVANE_STRING_new(string_cmp)) == nullptr) return 0;
  char* copy = CRYPTO_strndup(text, len, source_path, __LINE__);
  if (copy == nullptr) return 0;
  if (sk_TOLVANE_STRING_find(*sk, copy) != -1) {
    free_string(copy);
    return 1;
  }
  if (!sk_TOLVANE_STRING_push(*sk, copy)) {
    free_string(copy);
    X509_email_free(*sk);
    *sk = nullptr;
    return 0;
  }
  return 1;
}

extern "C" STACK_OF(TOLVANE_STRING)* X509_get1_email(X509* x) {
  auto* gens = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(x, NID_X509v3_Subject_Alternative_Name, nullptr, nullptr));
  STACK_OF(TOLVANE_STRING)* ret = get_email(X509_get_subject_name(x), gens);
  sk_GENERAL_NAME_pop_free(gens, GENERAL_NAME_free);
  return ret;
}

extern "C" STACK_OF(TOLVANE_STRING)* X509_REQ_get1_email(X509_REQ* x) {
  STACK_OF(X509_EXTENSION)* exts = X509_REQ_get_extensions(x);
  auto* gens = static_cast<GENERAL_NAMES*>(X509V3_get_d2i(exts, NID_X509v3_Subject_Alternative_Name, nullptr, nullptr));
  STACK_OF(TOLVANE_STRING)* ret = get_email(X509_REQ_get_subject_name(x), gens);
  sk_GENERAL_NAME_pop_free(gens, GENERAL_NAME_free);
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  return ret;
}

extern "C" void X509_email_free(STACK_OF(TOLVANE_STRING)* sk) { sk_TOLVANE_STRING_pop_free(sk, free_string); }
