// String-type masks written as "|"-separated generator keywords.
#include <cstring>

#include "crypto/asn1/asn1_gen_keywords.h"
#include "tolvane/asn1.h"
#include "tolvane/conf.h"

namespace {

// Turns each list keyword into type bits ORed into the caller's mask, and returns 0 for a null
// element, an unknown keyword, a modifier or a type without a bit.
int mask_cb(const char* elem, int len, void* arg) {
  auto* pmask = static_cast<unsigned long*>(arg);
  if (elem == nullptr) return 0;
  if (len == 3 && std::memcmp(elem, "DIR", 3) == 0) {
    *pmask |= B_ASN1_DIRECTORYSTRING;
    return 1;
  }
  const int tag = asn1_str2tag(elem, len);
  if (tag == -1 || tag >= asn1_gen_modifier) return 0;
  const unsigned long bit = ASN1_tag2bit(tag);
  if (bit == 0) return 0;
  *pmask |= bit;
  return 1;
}

}  // namespace

// The mask is cleared first, so a failed call can leave the bits of earlier keywords in it.
extern "C" int ASN1_str2mask(const char* str, unsigned long* pmask) {
  *pmask = 0;
  return CONF_parse_list(str, '|', 1, mask_cb, pmask);
}
