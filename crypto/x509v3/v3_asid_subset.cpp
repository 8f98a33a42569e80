// Containment of AS identifier sets.
#include "crypto/x509v3/v3_asid_local.h"
#include "tolvane/x509v3.h"

// Tests containment in one pass over two lists, with a parent index that only moves forward, so
// both lists must be in canonical order. Parent entries that end below the child entry's high end
// are skipped, and the next one must start at or below its low end. With parent 1-5, 10-20 and
// child 12, 15-18, the first parent entry is skipped and the second holds both.
bool asid_contains(ASIdOrRanges* parent, ASIdOrRanges* child) {
  if (child == nullptr || child == parent) return true;
  if (parent == nullptr) return false;
  ASN1_INTEGER *c_min, *c_max, *p_min, *p_max;
  int p = 0;
  for (int c = 0; c < sk_ASIdOrRange_num(child); ++c) {
    if (!asid_min_max(sk_ASIdOrRange_value(child, c), &c_min, &c_max)) return false;
    for (;; ++p) {
      if (p >= sk_ASIdOrRange_num(parent)) return false;
      if (!asid_min_max(sk_ASIdOrRange_value(parent, p), &p_min, &p_max)) return false;
      if (ASN1_INTEGER_cmp(p_max, c_max) < 0) continue;
      if (ASN1_INTEGER_cmp(p_min, c_min) > 0) return false;
      break;
    }
  }
  return true;
}

namespace {

// An absent choice in a is contained; a present one is not contained in
// an absent one.
bool choice_subset(const ASIdentifierChoice* a, const ASIdentifierChoice* b) {
  if (a == nullptr) return true;
  if (b == nullptr) return false;
  return asid_contains(asid_list(b), asid_list(a));
}

}  // namespace

extern "C" int X509v3_asid_subset(ASIdentifiers* a, ASIdentifiers* b) {
  if (a == nullptr || a == b) return 1;
  // An inheriting choice has no list, and a null child list counts as contained, so inheritance
  // must be ruled out first.
  if (b == nullptr || X509v3_asid_inherits(a) || X509v3_asid_inherits(b)) return 0;
  return (choice_subset(a->asnum, b->asnum) && choice_subset(a->rdi, b->rdi)) ? 1 : 0;
}
