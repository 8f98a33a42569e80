// Certificate policies as text: each policy identifier with its CPS
// pointers and user notices; and one node of a policy tree.
#include "crypto/x509v3/v3_cpols_print.h"

#include "crypto/x509v3/pcy_local.h"

#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"

namespace {

// Writes certificate policies to a BIO as indented text lines. i2r_certpol walks a whole decoded
// extension, X509_POLICY_NODE_print takes one node of a policy tree, and both hand their qualifier
// list to print_qualifiers, which passes user notices on to print_notice. The indent travels down
// as a parameter and grows with the nesting. The structures are read in place and stay with the
// caller.
constexpr const char source_path[] = "crypto/x509v3/v3_cpols_print";

void print_notice(BIO* out, const USERNOTICE* notice, int indent) {
  if (const NOTICEREF* ref = notice->noticeref; ref != nullptr) {
    // "%*s" with an empty string yields indent spaces. "%.*s" stops at the stored length, because
    // the bytes of an ASN.1 string need not end in a NUL.
    BIO_printf(out, "%*sOrganization: %.*s\n", indent, "", ref->organization->length,
               reinterpret_cast<const char*>(ref->organization->data));
    const int count = sk_ASN1_INTEGER_num(ref->noticenos);
    // Two numbers give "Numbers: 1, 2"; one or none gives "Number: ".
    BIO_printf(out, "%*sNumber%s: ", indent, "", count > 1 ? "s" : "");
    for (int i = 0; i < count; ++i) {
      if (i != 0) BIO_puts(out, ", ");
      const ASN1_INTEGER* num = sk_ASN1_INTEGER_value(ref->noticenos, i);
      if (num == nullptr) {
        BIO_puts(out, "(null)");
        continue;
      }
      char* text = i2s_ASN1_INTEGER(nullptr, num);
      // The rest of this notice is dropped: nothing further can be told.
      if (text == nullptr) return;
      BIO_puts(out, text);
      // The decimal text was allocated for this call and is released once printed.
      CRYPTO_free(text, source_path, __LINE__);
    }
    BIO_puts(out, "\n");
  }
  if (notice->exptext != nullptr) {
    BIO_printf(out, "%*sExplicit Text: %.*s\n", indent, "", notice->exptext->length,
               reinterpret_cast<const char*>(notice->exptext->data));
  }
}

void print_qualifiers(BIO* out, const STACK_OF(POLICYQUALINFO)* quals, int indent) {
  for (int i = 0; i < sk_POLICYQUALINFO_num(quals); ++i) {
    const POLICYQUALINFO* qualinfo = sk_POLICYQUALINFO_value(quals, i);
    // The identifier also tells which member of the union d is filled, so d is not read before the
    // identifier is known.
    switch (OBJ_obj2nid(qualinfo->pqualid)) {
      case NID_Policy_Qualifier_CPS:
        BIO_printf(out, "%*sCPS: %.*s\n", indent, "", qualinfo->d.cpsuri->length,
                   reinterpret_cast<const char*>(qualinfo->d.cpsuri->data));
        break;
      case NID_Policy_Qualifier_User_Notice:
        BIO_printf(out, "%*sUser Notice:\n", indent, "");
        print_notice(out, qualinfo->d.usernotice, indent + 2);
        break;
      default:
        // For an unknown qualifier the identifier is shown and its value left out.
        BIO_printf(out, "%*sUnknown Qualifier: ", indent + 2, "");
        i2a_ASN1_OBJECT(out, qualinfo->pqualid);
        BIO_puts(out, "\n");
        break;
    }
  }
}

}  // namespace

// Starting at indent 0, a policy line begins at column 0, its CPS and "User Notice:" lines at 2,
// and the notice's own lines at 4. The result is 1, also for an empty list.
int i2r_certpol(const X509V3_EXT_METHOD* /*method*/, void* pols, BIO* out, int indent) {
  const auto* policies = static_cast<const CERTIFICATEPOLICIES*>(pols);
  for (int i = 0; i < sk_POLICYINFO_num(policies); ++i) {
    const POLICYINFO* pinfo = sk_POLICYINFO_value(policies, i);
    BIO_printf(out, "%*sPolicy: ", indent, "");
    i2a_ASN1_OBJECT(out, pinfo->policyid);
    BIO_puts(out, "\n");
    // Qualifiers are optional in the encoding; a null list means they were absent.
    if (pinfo->qualifiers != nullptr) print_qualifiers(out, pinfo->qualifiers, indent + 2);
  }
  return 1;
}

// Prints the node's valid policy, its criticality and its qualifiers, and states outright when
// there are none. The node must have its data set, since that is read without a test.
extern "C" void X509_POLICY_NODE_print(BIO* out, X509_POLICY_NODE* node, int indent) {
  const X509_POLICY_DATA* dat = node->data;
  BIO_printf(out, "%*sPolicy: ", indent, "");
  i2a_ASN1_OBJECT(out, dat->valid_policy);
  BIO_puts(out, "\n");
  BIO_printf(out, "%*s%s\n", indent + 2, "", (dat->flags & POLICY_DATA_FLAG_CRITICAL) ? "Critical" : "Non Critical");
  if (dat->qualifier_set != nullptr)
    print_qualifiers(out, dat->qualifier_set, indent + 2);
  else
    BIO_printf(out, "%*sNo Qualifiers\n", indent + 2, "");
}
