// Look-ups in the library's list of items; the interface has no slot for
// them, so they stay inside the library.
#pragma once

#include <cstddef>

#include "tolvane/asn1.h"

// By type name, or by index 0 to 143; null for an item whose family is not
// part of the library.
extern "C" const ASN1_ITEM* ASN1_ITEM_by_name(const char* name);
extern "C" const ASN1_ITEM* ASN1_ITEM_by_index(std::size_t i);
