// Building AS identifiers: inheritance, identifiers and ranges added to
// the numbers or the routing domain identifiers.
#include "crypto/x509v3/v3_asid_local.h"
#include "tolvane/x509v3.h"

// Makes and reads the two choices of an ASIdentifiers, asnum and rdi, where a choice either
// inherits or holds a list of entries. The add functions reach the choice through asid_choice,
// create it on first use and refuse to mix the two kinds. A new list takes the compare function
// below as its order: low ends decide, and high ends count only between two ranges, so id 5 and
// range 5-9 compare equal. Entries are pushed unsorted; sorting and merging wait for
// X509v3_asid_canonize.
int ASIdOrRange_cmp(const ASIdOrRange* const* a_, const ASIdOrRange* const* b_) {
  const ASIdOrRange* a = *a_;
  const ASIdOrRange* b = *b_;
  if (a->type == ASIdOrRange_id && b->type == ASIdOrRange_id) return ASN1_INTEGER_cmp(a->u.id, b->u.id);
  if (a->type == ASIdOrRange_range && b->type == ASIdOrRange_range) {
    const int r = ASN1_INTEGER_cmp(a->u.range->min, b->u.range->min);
    return r != 0 ? r : ASN1_INTEGER_cmp(a->u.range->max, b->u.range->max);
  }
  if (a->type == ASIdOrRange_id) return ASN1_INTEGER_cmp(a->u.id, b->u.range->min);
  return ASN1_INTEGER_cmp(a->u.range->min, b->u.id);
}

bool asid_min_max(const ASIdOrRange* aor, ASN1_INTEGER** min, ASN1_INTEGER** max) {
  if (aor == nullptr) return false;
  switch (aor->type) {
    case ASIdOrRange_id:
      *min = *max = aor->u.id;
      return true;
    case ASIdOrRange_range:
      if (aor->u.range == nullptr) return false;
      *min = aor->u.range->min;
      *max = aor->u.range->max;
      return true;
    default:
      return false;
  }
}

// Gives the address of the member rather than its value, so the add functions can store a new
// choice there and set it back to null when a later step fails.
ASIdentifierChoice** asid_choice(ASIdentifiers* asid, int which) {
  switch (which) {
    case V3_ASID_ASNUM:
      return &asid->asnum;
    case V3_ASID_RDI:
      return &asid->rdi;
    default:
      return nullptr;
  }
}

ASIdOrRanges* asid_list(const ASIdentifierChoice* choice) {
  if (choice == nullptr || choice->type != ASIdentifierChoice_asIdsOrRanges) return nullptr;
  return choice->u.asIdsOrRanges;
}

extern "C" int X509v3_asid_add_inherit(ASIdentifiers* asid, int which) {
  if (asid == nullptr) return 0;
  ASIdentifierChoice** choice = asid_choice(asid, which);
  if (choice == nullptr) return 0;
  // Asking for inheritance twice succeeds and changes nothing; a choice that already holds a list
  // is left alone and gives 0.
  if (*choice == nullptr) {
    if ((*choice = ASIdentifierChoice_new()) == nullptr) return 0;
    if (((*choice)->u.inherit = ASN1_NULL_new()) == nullptr) {
      ASIdentifierChoice_free(*choice);
      *choice = nullptr;
      return 0;
    }
    (*choice)->type = ASIdentifierChoice_inherit;
  }
  return (*choice)->type == ASIdentifierChoice_inherit;
}

// A null max adds the single number min, otherwise the range min to max, whose order is not
// checked here. After a 1 asid owns the numbers and the caller must not free them.
extern "C" int X509v3_asid_add_id_or_range(ASIdentifiers* asid, int which, ASN1_INTEGER* min, ASN1_INTEGER* max) {
  if (asid == nullptr || min == nullptr) return 0;
  ASIdentifierChoice** choice = asid_choice(asid, which);
  if (choice == nullptr) return 0;
  if (*choice != nullptr && (*choice)->type == ASIdentifierChoice_inherit) return 0;
  bool made = false;
  if (*choice == nullptr) {
    if ((*choice = ASIdentifierChoice_new()) == nullptr) return 0;
    if (((*choice)->u.asIdsOrRanges = sk_ASIdOrRange_new(ASIdOrRange_cmp)) == nullptr) {
      ASIdentifierChoice_free(*choice);
      *choice = nullptr;
      return 0;
    }
    (*choice)->type = ASIdentifierChoice_asIdsOrRanges;
    made = true;
  }
  ASIdOrRange* aor = ASIdOrRange_new();
  if (aor == nullptr) goto err;
  if (max == nullptr) {
    aor->type = ASIdOrRange_id;
    aor->u.id = min;
  } else {
    aor->type = ASIdOrRange_range;
    if ((aor->u.range = ASRange_new()) == nullptr) goto err;
    // The new range brings integers of its own, which would leak if they were just overwritten.
    ASN1_INTEGER_free(aor->u.range->min);
    aor->u.range->min = min;
    ASN1_INTEGER_free(aor->u.range->max);
    aor->u.range->max = max;
  }
  if (!sk_ASIdOrRange_push((*choice)->u.asIdsOrRanges, aor)) goto err;
  return 1;
err:
  // The numbers stay the caller's.
  if (aor != nullptr) {
    // Detached first, because freeing the entry frees the integers it points to.
    if (aor->type == ASIdOrRange_id) {
      aor->u.id = nullptr;
    } else if (aor->u.range != nullptr) {
      aor->u.range->min = nullptr;
      aor->u.range->max = nullptr;
    }
    ASIdOrRange_free(aor);
  }
  // Only a choice made by this call is removed, so a failed add keeps earlier entries and leaves
  // no empty list behind.
  if (made) {
    ASIdentifierChoice_free(*choice);
    *choice = nullptr;
  }
  return 0;
}

extern "C" int X509v3_asid_inherits(ASIdentifiers* asid) {
  if (asid == nullptr) return 0;
  return ((asid->asnum != nullptr && asid->asnum->type == ASIdentifierChoice_inherit) ||
          (asid->rdi != nullptr && asid->rdi->type == ASIdentifierChoice_inherit))
             ? 1
             : 0;
}
