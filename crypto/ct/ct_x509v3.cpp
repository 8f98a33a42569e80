// The extension methods of the three certificate-transparency extensions.
#include <cstring>

#include "crypto/ct/ct_local.h"
#include "crypto/x509v3/v3_methods.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"

namespace {

constexpr const char source_path[] = "crypto/ct/ct_x509v3";

// Hands back a heap copy, not the literal, because the caller of this method slot frees the
// string.
char* ct_poison_to_string(const X509V3_EXT_METHOD*, void*) {
  return CRYPTO_strdup("NULL", source_path, __LINE__);
}

// The text is ignored: the extension's value is an ASN.1 NULL, which has no content to parse.
void* ct_poison_from_string(const X509V3_EXT_METHOD*, X509V3_CTX*, const char*) {
  return ASN1_NULL_new();
}

// Marks every SCT of a decoded list with where it came from.
STACK_OF(SCT)* set_source(STACK_OF(SCT)* list, sct_source_t source) {
  // A failed decode arrives here as null and is passed on, so the d2i callers still see the
  // failure.
  if (list == nullptr) return nullptr;
  for (int i = 0; i < sk_SCT_num(list); ++i) SCT_set_source(sk_SCT_value(list, i), source);
  return list;
}

// This and the next four functions adapt the typed list functions to the void pointers of the
// method table; calling them through cast function pointers would be undefined behaviour.
void scts_free(void* list) { SCT_LIST_free(static_cast<STACK_OF(SCT)*>(list)); }

void* precert_scts_d2i(void* a, const unsigned char** pp, long len) {
  return x509_ext_d2i_SCT_LIST(static_cast<STACK_OF(SCT)**>(a), pp, len);
}

// Differs from precert_scts_d2i in the source it records: SCTs under this extension come from a
// stapled OCSP response, not from the certificate itself.
void* cert_scts_d2i(void* a, const unsigned char** pp, long len) {
  return ocsp_ext_d2i_SCT_LIST(static_cast<STACK_OF(SCT)**>(a), pp, len);
}

int scts_i2d(void* list, unsigned char** pp) {
  return i2d_SCT_LIST(static_cast<const STACK_OF(SCT)*>(list), pp);
}

int scts_print(const X509V3_EXT_METHOD* method, void* list, BIO* out, int indent) {
  return SCT_LIST_print_ext(method, static_cast<STACK_OF(SCT)*>(list), out, indent);
}

}  // namespace

STACK_OF(SCT)* x509_ext_d2i_SCT_LIST(STACK_OF(SCT)** a, const unsigned char** pp, long len) {
  return set_source(d2i_SCT_LIST(a, pp, len), SCT_SOURCE_X509V3_EXTENSION);
}

STACK_OF(SCT)* ocsp_ext_d2i_SCT_LIST(STACK_OF(SCT)** a, const unsigned char** pp, long len) {
  return set_source(d2i_SCT_LIST(a, pp, len), SCT_SOURCE_OCSP_STAPLED_RESPONSE);
}

// Reports success whatever the printing did, since no result of SCT_LIST_print is looked at.
int SCT_LIST_print_ext(const X509V3_EXT_METHOD*, STACK_OF(SCT)* sct_list, BIO* out, int indent) {
  SCT_LIST_print(sct_list, out, indent, "\n", nullptr);
  return 1;
}

extern "C" {

// The initializers are positional. The item slot is null here, so the free, d2i and i2d functions
// do the work.
const X509V3_EXT_METHOD v3_ct_precert_scts = {
    NID_CT_Precertificate_SCTs, 0, nullptr, nullptr, scts_free, precert_scts_d2i, scts_i2d,
    nullptr, nullptr, nullptr, nullptr, scts_print, nullptr, nullptr,
};

// The reverse arrangement: the ASN1_NULL item covers decoding, encoding and freeing, so those
// slots stay null and just the string conversions are supplied.
const X509V3_EXT_METHOD v3_ct_precert_poison = {
    NID_CT_Precertificate_Poison, 0, ASN1_NULL_item, nullptr, nullptr, nullptr, nullptr,
    ct_poison_to_string, ct_poison_from_string, nullptr, nullptr, nullptr, nullptr, nullptr,
};

const X509V3_EXT_METHOD v3_ct_cert_scts = {
    NID_CT_Certificate_SCTs, 0, nullptr, nullptr, scts_free, cert_scts_d2i, scts_i2d,
    nullptr, nullptr, nullptr, nullptr, scts_print, nullptr, nullptr,
};

}  // extern "C"
