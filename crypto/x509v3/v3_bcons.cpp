// Basic constraints: whether the subject is a CA, and the longest path of
// CAs below it.
#include <cstddef>
#include <cstring>

#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Ties the basic constraints structure to its ASN.1 item, its record functions and its extension
// method. Binary coding runs from the item, while text goes through name and value pairs in both
// directions. Reading pairs stops at the first one that is unknown or has a bad value, and nothing
// partly filled is returned.
constexpr const char source_path[] = "crypto/x509v3/v3_bcons";

// The boolean item used for ca defaults to false, so a false value is left out of the encoding, as
// DER demands for defaults.
constexpr ASN1_TEMPLATE bcons_fields[] = {
    asn1::field(offsetof(BASIC_CONSTRAINTS, ca), "ca", ASN1_FBOOLEAN_item).optional(),
    asn1::field(offsetof(BASIC_CONSTRAINTS, pathlen), "pathlen", ASN1_INTEGER_item).optional(),
};
constexpr ASN1_ITEM bcons_item = asn1::sequence<BASIC_CONSTRAINTS>("BASIC_CONSTRAINTS", bcons_fields);

STACK_OF(CONF_VALUE)* i2v_BASIC_CONSTRAINTS(const X509V3_EXT_METHOD* /*method*/, void* ext,
                                           STACK_OF(CONF_VALUE)* extlist) {
  const auto* bcons = static_cast<const BASIC_CONSTRAINTS*>(ext);
  // The list is passed by address because adding to a null list creates it; the result must be
  // returned for the caller to see it.
  X509V3_add_value_bool("CA", bcons->ca, &extlist);
  X509V3_add_value_int("pathlen", bcons->pathlen, &extlist);
  return extlist;
}

void* v2i_BASIC_CONSTRAINTS(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* /*ctx*/,
                            STACK_OF(CONF_VALUE)* values) {
  BASIC_CONSTRAINTS* bcons = BASIC_CONSTRAINTS_new();
  if (bcons == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_V2I_BASIC_CONSTRAINTS, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(values); ++i) {
    const CONF_VALUE* val = sk_CONF_VALUE_value(values, i);
    bool ok;
    // Names match exactly, case included, so "ca" is an invalid name.
    if (std::strcmp(val->name, "CA") == 0) {
      ok = X509V3_get_value_bool(val, &bcons->ca) != 0;
    } else if (std::strcmp(val->name, "pathlen") == 0) {
      // A repeated pathlen replaces the earlier one. It is cleared after the free so that a failed
      // parse does not leave a stale pointer for BASIC_CONSTRAINTS_free.
      ASN1_INTEGER_free(bcons->pathlen);
      bcons->pathlen = nullptr;
      ok = X509V3_get_value_int(val, &bcons->pathlen) != 0;
    } else {
      err_raise(ERR_LIB_X509V3, X509V3_F_V2I_BASIC_CONSTRAINTS, X509V3_R_INVALID_NAME, source_path);
      x509v3_conf_err(val);
      ok = false;
    }
    if (!ok) {
      BASIC_CONSTRAINTS_free(bcons);
      return nullptr;
    }
  }
  return bcons;
}

}  // namespace

extern "C" const ASN1_ITEM* BASIC_CONSTRAINTS_item(void) { return &bcons_item; }
extern "C" BASIC_CONSTRAINTS* BASIC_CONSTRAINTS_new(void) { return asn1::make<BASIC_CONSTRAINTS>(&bcons_item); }
extern "C" void BASIC_CONSTRAINTS_free(BASIC_CONSTRAINTS* a) { asn1::release(a, &bcons_item); }
extern "C" BASIC_CONSTRAINTS* d2i_BASIC_CONSTRAINTS(BASIC_CONSTRAINTS** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &bcons_item);
}
extern "C" int i2d_BASIC_CONSTRAINTS(BASIC_CONSTRAINTS* a, unsigned char** out) {
  return asn1::i2d(a, out, &bcons_item);
}

// With an item given, the separate slots for new, free, d2i and i2d stay null.
extern "C" const X509V3_EXT_METHOD v3_bcons = {
    NID_X509v3_Basic_Constraints, 0, BASIC_CONSTRAINTS_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, i2v_BASIC_CONSTRAINTS, v2i_BASIC_CONSTRAINTS, nullptr, nullptr, nullptr,
};
