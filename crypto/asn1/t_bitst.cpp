// Named bits of a BIT STRING: printing the names of the bits that are set,
// and finding or setting a bit by its name.
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "tolvane/bio.h"

// Maps between bit numbers and names through a caller's table, which ends at the entry whose lname
// is null. Printing walks the table, so names come out in table order and set bits without an
// entry are not shown. Setting a bit by name goes through the lookup.
extern "C" int ASN1_BIT_STRING_name_print(BIO* out, ASN1_BIT_STRING* bs, BIT_STRING_BITNAME* tbl,
                                          int indent) {
  if (BIO_printf(out, "%*s", indent, "") < 0) return 0;
  bool first = true;
  for (const BIT_STRING_BITNAME* bnam = tbl; bnam->lname != nullptr; ++bnam) {
    if (!ASN1_BIT_STRING_get_bit(bs, bnam->bitnum)) continue;
    if (!first && BIO_puts(out, ", ") <= 0) return 0;
    if (BIO_puts(out, bnam->lname) <= 0) return 0;
    first = false;
  }
  return BIO_puts(out, "\n") > 0 ? 1 : 0;
}

// Compares short and long names exactly, case included; the first match wins.
extern "C" int ASN1_BIT_STRING_num_asc(const char* name, BIT_STRING_BITNAME* tbl) {
  for (const BIT_STRING_BITNAME* bnam = tbl; bnam->lname != nullptr; ++bnam) {
    if (std::strcmp(bnam->sname, name) == 0 || std::strcmp(bnam->lname, name) == 0) return bnam->bitnum;
  }
  return -1;
}

extern "C" int ASN1_BIT_STRING_set_asc(ASN1_BIT_STRING* bs, const char* name, int value,
                                       BIT_STRING_BITNAME* tbl) {
  const int bitnum = ASN1_BIT_STRING_num_asc(name, tbl);
  if (bitnum < 0) return 0;
  // A null bs only asks whether the name is known.
  if (bs != nullptr && !ASN1_BIT_STRING_set_bit(bs, bitnum, value)) return 0;
  return 1;
}
