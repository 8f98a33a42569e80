// Printing extension values: name/value lists, one extension through its
// method (or raw when it has none or does not decode), and whole lists.
#include "crypto/x509v3/v3_local.h"
#include "frame/callback.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// Turns decoded extensions into text on a BIO. X509V3_extensions_print writes a heading per
// extension and calls X509V3_EXT_print for the body, which decodes the value and uses the method's
// string, list or raw printer. Values without a method or that fail to decode go to
// unknown_ext_print, where the caller's flag picks the treatment. A result of 0 from the body
// printer makes the list printer fall back to the raw string.
constexpr const char source_path[] = "crypto/x509v3/v3_prn";

int unknown_ext_print(BIO* out, const ASN1_OCTET_STRING* data, unsigned long flag, int indent, bool supported) {
  const unsigned char* bytes = ASN1_STRING_get0_data(data);
  const int len = ASN1_STRING_length(data);
  // The default setting writes nothing and returns 0, which leaves the output to the caller; the
  // error setting counts as printed once its marker is out.
  switch (flag & X509V3_EXT_UNKNOWN_MASK) {
    case X509V3_EXT_DEFAULT:
      return 0;
    case X509V3_EXT_ERROR_UNKNOWN:
      BIO_printf(out, "%*s%s", indent, "", supported ? "<Parse Error>" : "<Not Supported>");
      return 1;
    case X509V3_EXT_PARSE_UNKNOWN:
      return ASN1_parse_dump(out, bytes, len, indent, -1);
    case X509V3_EXT_DUMP_UNKNOWN:
      return BIO_dump_indent(out, reinterpret_cast<const char*>(bytes), len, indent);
    default:
      return 1;
  }
}

}  // namespace

extern "C" void X509V3_EXT_val_prn(BIO* out, STACK_OF(CONF_VALUE)* val, int indent, int ml) {
  if (val == nullptr) return;
  const int num = sk_CONF_VALUE_num(val);
  // On a single line the indent is written once, here; in multi-line mode the loop writes it per
  // entry, so an empty list needs it here too. Pairs a:1 and b:2 give "a:1, b:2" on one line.
  if (!ml || num == 0) {
    BIO_printf(out, "%*s", indent, "");
    if (num == 0) BIO_puts(out, "<EMPTY>\n");
  }
  for (int i = 0; i < num; ++i) {
    const CONF_VALUE* nval = sk_CONF_VALUE_value(val, i);
    if (ml) {
      BIO_printf(out, "%*s", indent, "");
    } else if (i > 0) {
      BIO_printf(out, ", ");
    }
    // A pair may lack either half; the colon appears only when both are there.
    if (nval->name == nullptr) {
      if (nval->value != nullptr) BIO_puts(out, nval->value);
    } else if (nval->value == nullptr) {
      BIO_puts(out, nval->name);
    } else {
      BIO_printf(out, "%s:%s", nval->name, nval->value);
    }
    if (ml) BIO_puts(out, "\n");
  }
}

extern "C" int X509V3_EXT_print(BIO* out, X509_EXTENSION* ext, unsigned long flag, int indent) {
  const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(ext);
  const X509V3_EXT_METHOD* method = X509V3_EXT_get(ext);
  if (method == nullptr) return unknown_ext_print(out, data, flag, indent, false);
  void* ext_str = x509v3_ext_value_d2i(method, data);
  if (ext_str == nullptr) return unknown_ext_print(out, data, flag, indent, true);
  int ok = 1;
  // The first printer present wins, in the order i2s, i2v, i2r; a method with none of them counts
  // as a failure.
  if (method->i2s != nullptr) {
    char* value = frame::invoke_callback(method->i2s, method, ext_str);
    if (value == nullptr) {
      ok = 0;
    } else {
      BIO_printf(out, "%*s%s", indent, "", value);
      // The string came from the callback and is owned here, as is the list in the next branch.
      CRYPTO_free(value, source_path, __LINE__);
    }
  } else if (method->i2v != nullptr) {
    STACK_OF(CONF_VALUE)* nval =
        frame::invoke_callback(method->i2v, method, ext_str, static_cast<STACK_OF(CONF_VALUE)*>(nullptr));
    if (nval == nullptr) {
      ok = 0;
    } else {
      X509V3_EXT_val_prn(out, nval, indent, method->ext_flags & X509V3_EXT_MULTILINE);
      x509v3_conf_list_free(nval);
    }
  } else if (method->i2r != nullptr) {
    // A printer that fails may say so with any result not above 0.
    if (frame::invoke_callback(method->i2r, method, ext_str, out, indent) <= 0) ok = 0;
  } else {
    ok = 0;
  }
  // Reached on success and failure alike, so the decoded value is released whichever printer ran.
  x509v3_ext_value_free(method, ext_str);
  return ok;
}

extern "C" int X509V3_extensions_print(BIO* out, const char* title, const STACK_OF(X509_EXTENSION)* exts,
                                       unsigned long flag, int indent) {
  if (sk_X509_EXTENSION_num(exts) <= 0) return 1;
  if (title != nullptr) {
    BIO_printf(out, "%*s%s:\n", indent, "", title);
    // Under a title everything moves in by 4, and each body by 4 more: indent 0 gives headings at
    // 4 and bodies at 8.
    indent += 4;
  }
  for (int i = 0; i < sk_X509_EXTENSION_num(exts); ++i) {
    X509_EXTENSION* ex = sk_X509_EXTENSION_value(exts, i);
    if (indent != 0 && BIO_printf(out, "%*s", indent, "") <= 0) return 0;
    i2a_ASN1_OBJECT(out, X509_EXTENSION_get_object(ex));
    if (BIO_printf(out, ": %s\n", X509_EXTENSION_get_critical(ex) ? "critical" : "") <= 0) return 0;
    if (!X509V3_EXT_print(out, ex, flag, indent + 4)) {
      BIO_printf(out, "%*s", indent + 4, "");
      ASN1_STRING_print(out, X509_EXTENSION_get_data(ex));
    }
    if (BIO_write(out, "\n", 1) <= 0) return 0;
  }
  return 1;
}
