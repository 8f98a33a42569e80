// AS identifiers from configuration text: "AS" and "RDI" pairs whose
// values are "inherit", a number or a range "low-high".
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_asid_local.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/x509v3.h"

namespace {

// Builds an ASIdentifiers from name and value pairs, one add_pair call for each, and canonizes it
// once they are in, so entries may come in any order. The first bad pair or a failed canonizing
// frees what was built and gives null. The parser itself only finds where the digits start and
// end, and leaves making the integers to the library's conversion functions.
constexpr const char source_path[] = "crypto/x509v3/v3_asid_conf";
constexpr const char digits[] = "0123456789";

void raise(int reason) { err_raise(ERR_LIB_X509V3, X509V3_F_V2I_ASIDENTIFIERS, reason, source_path); }

bool refuse(int reason, const CONF_VALUE* val) {
  raise(reason);
  x509v3_conf_err(val);
  return false;
}

// The low and high end of "low - high" (the positions of its two numbers).
bool read_range(const char* value, std::size_t low_end, std::size_t high_start, ASN1_INTEGER** min,
                ASN1_INTEGER** max) {
  // More text follows the low number, so it is copied out to get a terminated string; the high one
  // runs to the end of value and needs no copy.
  char* low = CRYPTO_strndup(value, low_end, source_path, __LINE__);
  if (low == nullptr) return false;
  *min = s2i_ASN1_INTEGER(nullptr, low);
  CRYPTO_free(low, source_path, __LINE__);
  *max = s2i_ASN1_INTEGER(nullptr, value + high_start);
  // One of the two may be set when this fails, so the caller frees both.
  return *min != nullptr && *max != nullptr;
}

bool add_pair(ASIdentifiers* asid, const CONF_VALUE* val) {
  int which;
  if (val->name != nullptr && name_cmp(val->name, "AS") == 0)
    which = V3_ASID_ASNUM;
  else if (val->name != nullptr && name_cmp(val->name, "RDI") == 0)
    which = V3_ASID_RDI;
  else
    return refuse(X509V3_R_EXTENSION_NAME_ERROR, val);
  const char* value = val->value;
  if (value == nullptr) return refuse(X509V3_R_EXTENSION_VALUE_ERROR, val);
  if (std::strcmp(value, "inherit") == 0) {
    if (X509v3_asid_add_inherit(asid, which)) return true;
    return refuse(X509V3_R_INVALID_INHERITANCE, val);
  }
  const std::size_t i1 = x509v3_span(value, digits);
  ASN1_INTEGER* min = nullptr;
  ASN1_INTEGER* max = nullptr;
  // Digits up to the end make a single number, and max stays null to say so.
  if (i1 > 0 && value[i1] == '\0') {
    if (!X509V3_get_value_int(val, &min)) {
      raise(ERR_R_MALLOC_FAILURE);
      return false;
    }
  } else {
    // For "64512 - 64520", i1 is 5, i2 goes from 6 at the dash to 8 at the second number, and i3
    // is 13, the end of the text.
    std::size_t i2 = i1 + x509v3_span(value + i1, " \t");
    if (i1 == 0 || value[i2] != '-') return refuse(X509V3_R_INVALID_ASNUMBER, val);
    ++i2;
    i2 += x509v3_span(value + i2, " \t");
    const std::size_t i3 = i2 + x509v3_span(value + i2, digits);
    if (i3 == i2 || value[i3] != '\0') return refuse(X509V3_R_INVALID_ASRANGE, val);
    if (!read_range(value, i1, i2, &min, &max)) {
      raise(ERR_R_MALLOC_FAILURE);
      goto err;
    }
    // Only a reversed range such as 9-5 is refused; equal ends pass.
    if (ASN1_INTEGER_cmp(min, max) > 0) {
      raise(X509V3_R_EXTENSION_VALUE_ERROR);
      goto err;
    }
  }
  // On success asid has taken over the numbers, so the frees below are for failures only.
  if (X509v3_asid_add_id_or_range(asid, which, min, max)) return true;
  raise(ERR_R_MALLOC_FAILURE);
err:
  ASN1_INTEGER_free(min);
  ASN1_INTEGER_free(max);
  return false;
}

}  // namespace

void* v2i_ASIdentifiers(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* /*ctx*/, STACK_OF(CONF_VALUE)* values) {
  ASIdentifiers* asid = ASIdentifiers_new();
  if (asid == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(values); ++i) {
    if (!add_pair(asid, sk_CONF_VALUE_value(values, i))) {
      ASIdentifiers_free(asid);
      return nullptr;
    }
  }
  if (!X509v3_asid_canonize(asid)) {
    ASIdentifiers_free(asid);
    return nullptr;
  }
  return asid;
}
