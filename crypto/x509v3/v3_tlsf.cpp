// The TLS feature list of a certificate (RFC 7633): the extensions a
// server must send, such as the status request of OCSP stapling.
#include <cstdlib>

#include "crypto/asn1/item.h"
#include "crypto/ctype.h"
#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char source_path[] = "crypto/x509v3/v3_tlsf";

constexpr ASN1_TEMPLATE tls_feature_field = asn1::field(0, "TLS_FEATURE", ASN1_INTEGER_item).sequence_of();
constexpr ASN1_ITEM tls_feature_item = asn1::item_template("TLS_FEATURE", &tls_feature_field);

constexpr struct {
  long num;
  const char* name;
} tls_feature_names[] = {
    {5, "status_request"},
    {17, "status_request_v2"},
};

STACK_OF(CONF_VALUE)* i2v_TLS_FEATURE(const X509V3_EXT_METHOD* /*method*/, void* a, STACK_OF(CONF_VALUE)* ext_list) {
  auto* tls_feature = static_cast<TLS_FEATURE*>(a);
  for (int i = 0; i < sk_ASN1_INTEGER_num(tls_feature); ++i) {
    const ASN1_INTEGER* ai = sk_ASN1_INTEGER_value(tls_feature, i);
    const long tlsextid = ASN1_INTEGER_get(ai);
    const char* name = nullptr;
    for (const auto& f : tls_feature_names) {
      if (tlsextid == f.num) name = f.name;
    }
    if (name != nullptr)
      X509V3_add_value(nullptr, name, &ext_list);
    else
      X509V3_add_value_int(nullptr, ai, &ext_list);
  }
  return ext_list;
}

void raise(int reason) { err_raise(ERR_LIB_X509V3, X509V3_F_V2I_TLS_FEATURE, reason, source_path); }

// A feature by name (any case) or as a decimal number from 0 to 65535.
bool feature_number(const char* text, long* num) {
  for (const auto& f : tls_feature_names) {
    if (tolv_equal_ignoring_case(text, f.name)) {
      *num = f.num;
      return true;
    }
  }
  char* endptr = nullptr;
  *num = std::strtol(text, &endptr, 10);
  return endptr != text && *endptr == '\0' && *num >= 0 && *num <= 65535;
}

void* v2i_TLS_FEATURE(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* /*ctx*/, STACK_OF(CONF_VALUE)* nval) {
  TLS_FEATURE* tlsf = TLS_FEATURE_new();
  if (tlsf == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(nval); ++i) {
    const CONF_VALUE* val = sk_CONF_VALUE_value(nval, i);
    const char* extval = val->value != nullptr ? val->value : val->name;
    long tlsextid = 0;
    if (extval == nullptr || !feature_number(extval, &tlsextid)) {
      raise(X509V3_R_INVALID_SYNTAX);
      x509v3_conf_err(val);
      TLS_FEATURE_free(tlsf);
      return nullptr;
    }
    ASN1_INTEGER* ai = ASN1_INTEGER_new();
    if (ai == nullptr || !ASN1_INTEGER_set(ai, tlsextid) || sk_ASN1_INTEGER_push(tlsf, ai) <= 0) {
      ASN1_INTEGER_free(ai);
      raise(ERR_R_MALLOC_FAILURE);
      TLS_FEATURE_free(tlsf);
      return nullptr;
    }
  }
  return tlsf;
}

}  // namespace

extern "C" const ASN1_ITEM* TLS_FEATURE_item(void) { return &tls_feature_item; }
extern "C" TLS_FEATURE* TLS_FEATURE_new(void) { return asn1::make<TLS_FEATURE>(&tls_feature_item); }
extern "C" void TLS_FEATURE_free(TLS_FEATURE* a) { asn1::release(a, &tls_feature_item); }

extern "C" const X509V3_EXT_METHOD v3_tls_feature = {
    NID_TLS_Feature, 0, TLS_FEATURE_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, i2v_TLS_FEATURE, v2i_TLS_FEATURE, nullptr, nullptr, nullptr,
};
