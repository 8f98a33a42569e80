// Policy constraints: after how many certificates an explicit policy is
// required and policy mapping is inhibited.
#include <cstddef>
#include <cstring>

#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Holds the policy constraints record together with its conversions to and from configuration
// pairs. v2i_POLICY_CONSTRAINTS maps each pair's name to one of two integer fields and stores the
// parsed number there, while i2v_POLICY_CONSTRAINTS adds both fields to a list of printable pairs.
// The field table makes both optional, so null means "not given", and the parser refuses a record
// in which both are.
constexpr const char source_path[] = "crypto/x509v3/v3_pcons";

// Two optional integers are told apart by their tags alone: a lone value tagged 1 is
// inhibitPolicyMapping.
constexpr ASN1_TEMPLATE policy_constraints_fields[] = {
    asn1::field(offsetof(POLICY_CONSTRAINTS, requireExplicitPolicy), "requireExplicitPolicy", ASN1_INTEGER_item)
        .implicit_tag(0)
        .optional(),
    asn1::field(offsetof(POLICY_CONSTRAINTS, inhibitPolicyMapping), "inhibitPolicyMapping", ASN1_INTEGER_item)
        .implicit_tag(1)
        .optional(),
};
constexpr ASN1_ITEM policy_constraints_item =
    asn1::sequence<POLICY_CONSTRAINTS>("POLICY_CONSTRAINTS", policy_constraints_fields);

STACK_OF(CONF_VALUE)* i2v_POLICY_CONSTRAINTS(const X509V3_EXT_METHOD* /*method*/, void* a,
                                            STACK_OF(CONF_VALUE)* extlist) {
  const auto* pcons = static_cast<const POLICY_CONSTRAINTS*>(a);
  // The list is passed by address, so what is returned is whatever list the two calls leave in
  // extlist.
  X509V3_add_value_int("Require Explicit Policy", pcons->requireExplicitPolicy, &extlist);
  X509V3_add_value_int("Inhibit Policy Mapping", pcons->inhibitPolicyMapping, &extlist);
  return extlist;
}

void raise(int reason) { err_raise(ERR_LIB_X509V3, X509V3_F_V2I_POLICY_CONSTRAINTS, reason, source_path); }

void* v2i_POLICY_CONSTRAINTS(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* /*ctx*/, STACK_OF(CONF_VALUE)* values) {
  POLICY_CONSTRAINTS* pcons = POLICY_CONSTRAINTS_new();
  if (pcons == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  bool ok = true;
  for (int i = 0; ok && i < sk_CONF_VALUE_num(values); ++i) {
    const CONF_VALUE* val = sk_CONF_VALUE_value(values, i);
    ASN1_INTEGER** field = nullptr;
    if (std::strcmp(val->name, "requireExplicitPolicy") == 0) {
      field = &pcons->requireExplicitPolicy;
    } else if (std::strcmp(val->name, "inhibitPolicyMapping") == 0) {
      field = &pcons->inhibitPolicyMapping;
    } else {
      raise(X509V3_R_INVALID_NAME);
      x509v3_conf_err(val);
      ok = false;
      break;
    }
    // A repeated name keeps its last value.
    ASN1_INTEGER* value = nullptr;
    // Parsed into a local first, so a bad number leaves the field as it was. With the values 1 and
    // then 2 for one name, the 1 is freed and the 2 stored; at the first value the field freed is
    // still null.
    ok = X509V3_get_value_int(val, &value) != 0;
    if (ok) {
      ASN1_INTEGER_free(*field);
      *field = value;
    }
  }
  // Also catches an empty list of pairs, for which the loop never runs.
  if (ok && pcons->inhibitPolicyMapping == nullptr && pcons->requireExplicitPolicy == nullptr) {
    raise(X509V3_R_ILLEGAL_EMPTY_EXTENSION);
    ok = false;
  }
  if (ok) return pcons;
  POLICY_CONSTRAINTS_free(pcons);
  return nullptr;
}

}  // namespace

extern "C" const ASN1_ITEM* POLICY_CONSTRAINTS_item(void) { return &policy_constraints_item; }
extern "C" POLICY_CONSTRAINTS* POLICY_CONSTRAINTS_new(void) {
  return asn1::make<POLICY_CONSTRAINTS>(&policy_constraints_item);
}
extern "C" void POLICY_CONSTRAINTS_free(POLICY_CONSTRAINTS* a) { asn1::release(a, &policy_constraints_item); }

// The entries are positional: a null added or dropped would move the two converters into slots of
// another kind.
extern "C" const X509V3_EXT_METHOD v3_policy_constraints = {
    NID_X509v3_Policy_Constraints, 0, POLICY_CONSTRAINTS_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, i2v_POLICY_CONSTRAINTS, v2i_POLICY_CONSTRAINTS, nullptr, nullptr, nullptr,
};
