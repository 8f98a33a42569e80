// The canonical form of AS identifiers: entries in order that neither
// overlap nor touch, and canonizing into it by sorting and merging.
#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_asid_local.h"
#include "tolvane/bn.h"
#include "tolvane/err.h"
#include "tolvane/x509v3.h"

namespace {

// Checks and produces the canonical form of both choices, in which at least one unused number lies
// between neighbouring entries. Canonizing sorts the list, walks it pair by pair, joins entries
// that touch, refuses those that overlap and then runs the plain check on its own result. Absent
// and inheriting choices pass unchanged. Numbers are compared as ASN1_INTEGER and go through a
// BIGNUM only to add one.
constexpr const char source_path[] = "crypto/x509v3/v3_asid_canon";

// value + 1 into *out (made or reused); false after raising under func.
bool plus_one(const ASN1_INTEGER* value, ASN1_INTEGER** out, BIGNUM** bn, int func) {
  // The first call makes the BIGNUM and the integer, later calls reuse them, and the caller frees
  // both after its loop, whether or not it succeeded.
  if ((*bn == nullptr && (*bn = BN_new()) == nullptr) || ASN1_INTEGER_to_BN(value, *bn) == nullptr ||
      !BN_add_word(*bn, 1) || (*out = BN_to_ASN1_INTEGER(*bn, *out)) == nullptr) {
    err_raise(ERR_LIB_X509V3, func, ERR_R_MALLOC_FAILURE, source_path);
    return false;
  }
  return true;
}

bool choice_is_canonical(const ASIdentifierChoice* choice) {
  if (choice == nullptr || choice->type == ASIdentifierChoice_inherit) return true;
  ASIdOrRanges* list = asid_list(choice);
  const int n = sk_ASIdOrRange_num(list);
  // An empty list is not canonical, and the code after the loop needs a last entry to look at.
  if (n <= 0) return false;
  ASN1_INTEGER* a_max_plus_one = nullptr;
  BIGNUM* bn = nullptr;
  bool ok = false;
  ASN1_INTEGER *a_min, *a_max, *b_min, *b_max;
  for (int i = 0; i < n - 1; ++i) {
    if (!asid_min_max(sk_ASIdOrRange_value(list, i), &a_min, &a_max) ||
        !asid_min_max(sk_ASIdOrRange_value(list, i + 1), &b_min, &b_max))
      goto done;
    if (ASN1_INTEGER_cmp(a_min, b_min) >= 0 || ASN1_INTEGER_cmp(a_min, a_max) > 0 ||
        ASN1_INTEGER_cmp(b_min, b_max) > 0)
      goto done;
    if (!plus_one(a_max, &a_max_plus_one, &bn, X509V3_F_ASIDENTIFIERCHOICE_IS_CANONICAL)) goto done;
    // Ids 5 and 7 pass because 6 is below 7; ids 5 and 6 fail because they touch and belong in one
    // range 5-6.
    if (ASN1_INTEGER_cmp(a_max_plus_one, b_min) >= 0) goto done;
  }
  // The loop checks the ends of an entry only as part of a pair, so a list of a single range such
  // as 9-5 is caught here.
  if (const ASIdOrRange* last = sk_ASIdOrRange_value(list, n - 1); last->type == ASIdOrRange_range) {
    if (!asid_min_max(last, &a_min, &a_max) || ASN1_INTEGER_cmp(a_min, a_max) > 0) goto done;
  }
  ok = true;
done:
  ASN1_INTEGER_free(a_max_plus_one);
  BN_free(bn);
  return ok;
}

// a now reaches to b's high end, which it takes over from b.
bool merge(ASIdOrRange* a, ASIdOrRange* b, ASN1_INTEGER* b_max) {
  if (a->type == ASIdOrRange_id) {
    ASRange* r = ASRange_new();
    if (r == nullptr) return false;
    ASN1_INTEGER_free(r->min);
    ASN1_INTEGER_free(r->max);
    // The id's integer moves into the range as its low end; u.id and u.range share storage, so it
    // must be saved here before u.range is set.
    r->min = a->u.id;
    r->max = b_max;
    a->type = ASIdOrRange_range;
    a->u.range = r;
  } else {
    ASN1_INTEGER_free(a->u.range->max);
    a->u.range->max = b_max;
  }
  // Cleared so that freeing b does not release the integer that a now holds.
  if (b->type == ASIdOrRange_id)
    b->u.id = nullptr;
  else
    b->u.range->max = nullptr;
  return true;
}

bool choice_canonize(ASIdentifierChoice* choice) {
  constexpr int func = X509V3_F_ASIDENTIFIERCHOICE_CANONIZE;
  if (choice == nullptr || choice->type == ASIdentifierChoice_inherit) return true;
  ASIdOrRanges* list = asid_list(choice);
  if (sk_ASIdOrRange_num(list) <= 0) {
    err_raise(ERR_LIB_X509V3, func, X509V3_R_EXTENSION_VALUE_ERROR, source_path);
    return false;
  }
  // The walk compares neighbours only, so it depends on this order and gives up on a pair that is
  // out of it.
  sk_ASIdOrRange_sort(list);
  ASN1_INTEGER* a_max_plus_one = nullptr;
  BIGNUM* bn = nullptr;
  bool ok = false;
  ASN1_INTEGER *a_min, *a_max, *b_min, *b_max;
  for (int i = 0; i < sk_ASIdOrRange_num(list) - 1; ++i) {
    ASIdOrRange* a = sk_ASIdOrRange_value(list, i);
    ASIdOrRange* b = sk_ASIdOrRange_value(list, i + 1);
    if (!asid_min_max(a, &a_min, &a_max) || !asid_min_max(b, &b_min, &b_max)) goto done;
    if (ASN1_INTEGER_cmp(a_min, b_min) > 0 || ASN1_INTEGER_cmp(a_min, a_max) > 0 ||
        ASN1_INTEGER_cmp(b_min, b_max) > 0)
      goto done;
    // Overlap is an error and is not merged away: 1-5 with 3-9 is refused, and so is the same id
    // given twice.
    if (ASN1_INTEGER_cmp(a_max, b_min) >= 0) {
      err_raise(ERR_LIB_X509V3, func, X509V3_R_EXTENSION_VALUE_ERROR, source_path);
      goto done;
    }
    if (!plus_one(a_max, &a_max_plus_one, &bn, func)) goto done;
    if (ASN1_INTEGER_cmp(a_max_plus_one, b_min) != 0) continue;
    if (!merge(a, b, b_max)) {
      err_raise(ERR_LIB_X509V3, func, ERR_R_MALLOC_FAILURE, source_path);
      goto done;
    }
    ASIdOrRange_free(b);
    sk_ASIdOrRange_delete(list, i + 1);
    // The grown entry stays in place to meet its next neighbour: 1, 2, 3 becomes 1-2, 3 and then
    // 1-3.
    --i;
  }
  if (const ASIdOrRange* last = sk_ASIdOrRange_value(list, sk_ASIdOrRange_num(list) - 1);
      last->type == ASIdOrRange_range) {
    if (!asid_min_max(last, &a_min, &a_max) || ASN1_INTEGER_cmp(a_min, a_max) > 0) goto done;
  }
  ok = choice_is_canonical(choice);
done:
  ASN1_INTEGER_free(a_max_plus_one);
  BN_free(bn);
  return ok;
}

}  // namespace

extern "C" int X509v3_asid_is_canonical(ASIdentifiers* asid) {
  return (asid == nullptr || (choice_is_canonical(asid->asnum) && choice_is_canonical(asid->rdi))) ? 1 : 0;
}

// The numbers go first, and if they fail the routing domain identifiers are not touched. A failed
// list may already be sorted and partly merged.
extern "C" int X509v3_asid_canonize(ASIdentifiers* asid) {
  return (asid == nullptr || (choice_canonize(asid->asnum) && choice_canonize(asid->rdi))) ? 1 : 0;
}
