// The trust settings of a certificate as text.
#include "crypto/x509/x509_local.h"
#include "crypto/x509/x509_print_local.h"
#include "tolvane/bio.h"
#include "tolvane/objects.h"

namespace {

// Prints the trusted and rejected uses, alias and key id attached to a certificate, each line
// indented by the caller's amount. X509_aux_print calls print_uses once per list; a null list gets
// a "No ... Uses." line, while an empty one still gets its heading.
void print_uses(BIO* out, const STACK_OF(ASN1_OBJECT)* uses, const char* kind, int indent) {
  if (uses == nullptr) {
    BIO_printf(out, "%*sNo %s Uses.\n", indent, "", kind);
    return;
  }
  BIO_printf(out, "%*s%s Uses:\n%*s", indent, "", kind, indent + 2, "");
  for (int i = 0; i < sk_ASN1_OBJECT_num(uses); ++i) {
    if (i > 0) BIO_puts(out, ", ");
    char oidstr[80];
    OBJ_obj2txt(oidstr, sizeof oidstr, sk_ASN1_OBJECT_value(uses, i), 0);
    BIO_puts(out, oidstr);
  }
  BIO_puts(out, "\n");
}

}  // namespace

// A certificate without trust settings prints nothing and still succeeds.
int X509_aux_print(BIO* out, X509* x, int indent) {
  const X509_CERT_AUX* aux = x->aux;
  if (aux == nullptr) return 1;
  print_uses(out, aux->trust, "Trusted", indent);
  print_uses(out, aux->reject, "Rejected", indent);
  if (aux->alias != nullptr)
    BIO_printf(out, "%*sAlias: %.*s\n", indent, "", aux->alias->length, reinterpret_cast<char*>(aux->alias->data));
  if (aux->keyid != nullptr) {
    BIO_printf(out, "%*sKey Id: ", indent, "");
    // The colon goes before every byte but the first, so bytes 0A and FF print as 0A:FF.
    for (int i = 0; i < aux->keyid->length; ++i) BIO_printf(out, "%s%02X", i > 0 ? ":" : "", aux->keyid->data[i]);
    BIO_write(out, "\n", 1);
  }
  return 1;
}
