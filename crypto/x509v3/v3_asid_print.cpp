// Printing AS identifiers: the numbers, then the routing domain
// identifiers, each an indented list of identifiers and ranges.
#include "crypto/x509v3/v3_asid_local.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/x509v3.h"

namespace {

// Writes both choices as text, the title at the given indent and the entries two columns deeper.
// An absent choice prints nothing and counts as success, while an unknown type counts as failure.
// Text goes to the BIO as it is made, so a failure part way leaves the earlier lines written.
constexpr const char source_path[] = "crypto/x509v3/v3_asid_print";

// The format must fit the sign of indent: from 0 up it receives a width, an empty string and the
// number, below 0 the number alone.
bool print_integer(BIO* out, const char* format, int indent, const ASN1_INTEGER* value) {
  char* s = i2s_ASN1_INTEGER(nullptr, value);
  if (s == nullptr) return false;
  if (indent >= 0)
    BIO_printf(out, format, indent, "", s);
  else
    BIO_printf(out, format, s);
  CRYPTO_free(s, source_path, __LINE__);
  return true;
}

bool print_choice(BIO* out, const ASIdentifierChoice* choice, int indent, const char* title) {
  if (choice == nullptr) return true;
  BIO_printf(out, "%*s%s:\n", indent, "", title);
  switch (choice->type) {
    case ASIdentifierChoice_inherit:
      BIO_printf(out, "%*sinherit\n", indent + 2, "");
      return true;
    case ASIdentifierChoice_asIdsOrRanges:
      for (int i = 0; i < sk_ASIdOrRange_num(choice->u.asIdsOrRanges); ++i) {
        const ASIdOrRange* aor = sk_ASIdOrRange_value(choice->u.asIdsOrRanges, i);
        switch (aor->type) {
          case ASIdOrRange_id:
            if (!print_integer(out, "%*s%s\n", indent + 2, aor->u.id)) return false;
            break;
          case ASIdOrRange_range:
            // Two calls make one line such as "64512-64520": the first indents and ends with the
            // dash, the second passes -1 to add no indent and ends the line.
            if (!print_integer(out, "%*s%s-", indent + 2, aor->u.range->min) ||
                !print_integer(out, "%s\n", -1, aor->u.range->max))
              return false;
            break;
          default:
            return false;
        }
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

int i2r_ASIdentifiers(const X509V3_EXT_METHOD* /*method*/, void* ext, BIO* out, int indent) {
  auto* asid = static_cast<ASIdentifiers*>(ext);
  return (print_choice(out, asid->asnum, indent, "Autonomous System Numbers") &&
          print_choice(out, asid->rdi, indent, "Routing Domain Identifiers"))
             ? 1
             : 0;
}
