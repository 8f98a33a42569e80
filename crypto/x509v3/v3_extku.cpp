// Extended key usage (also the OCSP acceptable responses): a list of
// object identifiers.
#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Codes, prints and parses a plain list of object identifiers. The templates handle the DER form,
// i2v_EXTENDED_KEY_USAGE turns the list into name/value pairs for display, and
// v2i_EXTENDED_KEY_USAGE builds it from configuration pairs. Two method records use all of this
// unchanged under different NIDs, so a change here affects both extensions.
constexpr const char source_path[] = "crypto/x509v3/v3_extku";

constexpr ASN1_TEMPLATE eku_field = asn1::field(0, "EXTENDED_KEY_USAGE", ASN1_OBJECT_item).sequence_of();
constexpr ASN1_ITEM eku_item = asn1::item_template("EXTENDED_KEY_USAGE", &eku_field);

STACK_OF(CONF_VALUE)* i2v_EXTENDED_KEY_USAGE(const X509V3_EXT_METHOD* /*method*/, void* a,
                                            STACK_OF(CONF_VALUE)* ext_list) {
  const auto* eku = static_cast<const EXTENDED_KEY_USAGE*>(a);
  for (int i = 0; i < sk_ASN1_OBJECT_num(eku); ++i) {
    // A fixed buffer: i2t_ASN1_OBJECT cuts longer text to fit its 80 bytes, final NUL included.
    char obj_tmp[80];
    i2t_ASN1_OBJECT(obj_tmp, sizeof obj_tmp, sk_ASN1_OBJECT_value(eku, i));
    // The pair has a value but no name. The list goes in by address because it is created on the
    // first addition if the caller passed null.
    X509V3_add_value(nullptr, obj_tmp, &ext_list);
  }
  return ext_list;
}

void* v2i_EXTENDED_KEY_USAGE(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* /*ctx*/, STACK_OF(CONF_VALUE)* nval) {
  const int num = sk_CONF_VALUE_num(nval);
  // Reserving num slots up front lets the pushes below go without a failure check.
  EXTENDED_KEY_USAGE* extku = sk_ASN1_OBJECT_new_reserve(nullptr, num);
  if (extku == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_V2I_EXTENDED_KEY_USAGE, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  for (int i = 0; i < num; ++i) {
    const CONF_VALUE* val = sk_CONF_VALUE_value(nval, i);
    // A bare "serverAuth" arrives as a name without a value, while "x = serverAuth" has it as the
    // value. Either way the identifier is taken and a name beside a value is ignored.
    const char* extval = val->value != nullptr ? val->value : val->name;
    // The 0 allows short and long names as well as dotted numbers.
    ASN1_OBJECT* objtmp = OBJ_txt2obj(extval, 0);
    if (objtmp == nullptr) {
      // One bad entry discards the list with the identifiers already in it; the offending pair is
      // then added to the raised error.
      sk_ASN1_OBJECT_pop_free(extku, ASN1_OBJECT_free);
      err_raise(ERR_LIB_X509V3, X509V3_F_V2I_EXTENDED_KEY_USAGE, X509V3_R_INVALID_OBJECT_IDENTIFIER, source_path);
      x509v3_conf_err(val);
      return nullptr;
    }
    sk_ASN1_OBJECT_push(extku, objtmp);
  }
  return extku;
}

}  // namespace

extern "C" const ASN1_ITEM* EXTENDED_KEY_USAGE_item(void) { return &eku_item; }
extern "C" EXTENDED_KEY_USAGE* EXTENDED_KEY_USAGE_new(void) { return asn1::make<EXTENDED_KEY_USAGE>(&eku_item); }
extern "C" void EXTENDED_KEY_USAGE_free(EXTENDED_KEY_USAGE* a) { asn1::release(a, &eku_item); }
extern "C" EXTENDED_KEY_USAGE* d2i_EXTENDED_KEY_USAGE(EXTENDED_KEY_USAGE** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &eku_item);
}
extern "C" int i2d_EXTENDED_KEY_USAGE(EXTENDED_KEY_USAGE* a, unsigned char** out) {
  return asn1::i2d(a, out, &eku_item);
}

// Has i2v but no i2r, so printing goes through the pairs and not through a printer of its own.
extern "C" const X509V3_EXT_METHOD v3_ext_ku = {
    NID_X509v3_Extended_Key_Usage, 0, EXTENDED_KEY_USAGE_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, i2v_EXTENDED_KEY_USAGE, v2i_EXTENDED_KEY_USAGE, nullptr, nullptr, nullptr,
};

// Differs from the record above in its NID alone.
extern "C" const X509V3_EXT_METHOD v3_ocsp_accresp = {
    NID_Acceptable_OCSP_Responses, 0, EXTENDED_KEY_USAGE_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, i2v_EXTENDED_KEY_USAGE, v2i_EXTENDED_KEY_USAGE, nullptr, nullptr, nullptr,
};
