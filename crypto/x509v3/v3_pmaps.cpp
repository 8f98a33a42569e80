// Policy mappings: which policy of the subject's domain an issuer's policy
// stands for.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Converts policy mappings between three forms: DER, through the ASN.1 items; a list of name/value
// pairs for printing; and the stack of POLICY_MAPPING records in between. In each pair the name
// holds the issuer's policy and the value the subject's, in both directions. Building from
// configuration is all or nothing: the first bad pair or failed allocation releases the whole
// stack and yields null. The method record at the end connects these converters to the generic
// extension code.
constexpr const char source_path[] = "crypto/x509v3/v3_pmaps";

constexpr ASN1_TEMPLATE policy_mapping_fields[] = {
    asn1::field(offsetof(POLICY_MAPPING, issuerDomainPolicy), "issuerDomainPolicy", ASN1_OBJECT_item),
    asn1::field(offsetof(POLICY_MAPPING, subjectDomainPolicy), "subjectDomainPolicy", ASN1_OBJECT_item),
};
constexpr ASN1_ITEM policy_mapping_item = asn1::sequence<POLICY_MAPPING>("POLICY_MAPPING", policy_mapping_fields);

// The field builder takes a function that returns an item rather than the item itself, as with
// ASN1_OBJECT_item above.
const ASN1_ITEM* policy_mapping_accessor() { return &policy_mapping_item; }

// The offset is 0 because the value is the stack itself, not a structure with a stack inside it.
constexpr ASN1_TEMPLATE policy_mappings_field =
    asn1::field(0, "POLICY_MAPPINGS", policy_mapping_accessor).sequence_of();
constexpr ASN1_ITEM policy_mappings_item = asn1::item_template("POLICY_MAPPINGS", &policy_mappings_field);

STACK_OF(CONF_VALUE)* i2v_POLICY_MAPPINGS(const X509V3_EXT_METHOD* /*method*/, void* a,
                                         STACK_OF(CONF_VALUE)* ext_list) {
  auto* pmaps = static_cast<POLICY_MAPPINGS*>(a);
  for (int i = 0; i < sk_POLICY_MAPPING_num(pmaps); ++i) {
    const POLICY_MAPPING* pmap = sk_POLICY_MAPPING_value(pmaps, i);
    // Each text form gets at most 80 bytes, terminator included.
    char obj_tmp1[80];
    char obj_tmp2[80];
    i2t_ASN1_OBJECT(obj_tmp1, sizeof obj_tmp1, pmap->issuerDomainPolicy);
    i2t_ASN1_OBJECT(obj_tmp2, sizeof obj_tmp2, pmap->subjectDomainPolicy);
    // The list is passed by address because the caller may hand in null, as X509V3_EXT_print does;
    // the pointer returned below is the one to use afterwards.
    X509V3_add_value(obj_tmp1, obj_tmp2, &ext_list);
  }
  return ext_list;
}

void raise(int reason) { err_raise(ERR_LIB_X509V3, X509V3_F_V2I_POLICY_MAPPINGS, reason, source_path); }

void* v2i_POLICY_MAPPINGS(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* /*ctx*/, STACK_OF(CONF_VALUE)* nval) {
  const int num = sk_CONF_VALUE_num(nval);
  POLICY_MAPPINGS* pmaps = sk_POLICY_MAPPING_new_reserve(nullptr, num);
  if (pmaps == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  for (int i = 0; i < num; ++i) {
    const CONF_VALUE* val = sk_CONF_VALUE_value(nval, i);
    ASN1_OBJECT* obj1 = nullptr;
    ASN1_OBJECT* obj2 = nullptr;
    POLICY_MAPPING* pmap = nullptr;
    // Assume a bad identifier until both texts have converted; from then on the only thing left to
    // fail is the allocation of the record.
    int reason = X509V3_R_INVALID_OBJECT_IDENTIFIER;
    if (val->name != nullptr && val->value != nullptr) {
      obj1 = OBJ_txt2obj(val->name, 0);
      obj2 = OBJ_txt2obj(val->value, 0);
      if (obj1 != nullptr && obj2 != nullptr) {
        pmap = POLICY_MAPPING_new();
        reason = ERR_R_MALLOC_FAILURE;
      }
    }
    if (pmap == nullptr) {
      raise(reason);
      // The offending pair is added to the error only when the input is to blame, not when memory
      // ran out.
      if (reason != ERR_R_MALLOC_FAILURE) x509v3_conf_err(val);
      // Until they are stored in a record the two objects belong to this iteration, so freeing the
      // stack would not reach them. Either may still be null here.
      ASN1_OBJECT_free(obj1);
      ASN1_OBJECT_free(obj2);
      sk_POLICY_MAPPING_pop_free(pmaps, POLICY_MAPPING_free);
      return nullptr;
    }
    // From here the record owns both objects, and the stack in turn owns the record.
    pmap->issuerDomainPolicy = obj1;
    pmap->subjectDomainPolicy = obj2;
    // The list has room reserved for every pair.
    sk_POLICY_MAPPING_push(pmaps, pmap);
  }
  return pmaps;
}

}  // namespace

extern "C" const ASN1_ITEM* POLICY_MAPPING_item(void) { return &policy_mapping_item; }
extern "C" POLICY_MAPPING* POLICY_MAPPING_new(void) { return asn1::make<POLICY_MAPPING>(&policy_mapping_item); }
extern "C" void POLICY_MAPPING_free(POLICY_MAPPING* a) { asn1::release(a, &policy_mapping_item); }
extern "C" const ASN1_ITEM* POLICY_MAPPINGS_item(void) { return &policy_mappings_item; }

extern "C" const X509V3_EXT_METHOD v3_policy_mappings = {
    NID_X509v3_Policy_Mappings, 0, POLICY_MAPPINGS_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, i2v_POLICY_MAPPINGS, v2i_POLICY_MAPPINGS, nullptr, nullptr, nullptr,
};
