// What the AS identifier code shares: the entry order, the ends of an
// entry, containment and the method's text operations.
#pragma once

#include "tolvane/x509v3.h"

int ASIdOrRange_cmp(const ASIdOrRange* const* a, const ASIdOrRange* const* b);

// The entry's low and high end (lent); false for an unknown entry type.
bool asid_min_max(const ASIdOrRange* aor, ASN1_INTEGER** min, ASN1_INTEGER** max);

// The choice of asid that which selects, or null for another which.
ASIdentifierChoice** asid_choice(ASIdentifiers* asid, int which);

// The choice's list, or null when it is absent or inherits.
ASIdOrRanges* asid_list(const ASIdentifierChoice* choice);

bool asid_contains(ASIdOrRanges* parent, ASIdOrRanges* child);

void* v2i_ASIdentifiers(const X509V3_EXT_METHOD* method, X509V3_CTX* ctx, STACK_OF(CONF_VALUE)* values);
int i2r_ASIdentifiers(const X509V3_EXT_METHOD* method, void* ext, BIO* out, int indent);
