// The small printers that the request, response and token dumps share.
#include <cstring>

#include "tolvane/bn.h"
#include "tolvane/crypto.h"
#include "tolvane/ts.h"

namespace {

constexpr const char source_path[] = "crypto/ts/ts_lib";

}  // namespace

extern "C" int TS_ASN1_INTEGER_print_bio(BIO* bio, const ASN1_INTEGER* num) {
  // Converting to a BIGNUM first allows serials and nonces that are too long for a machine
  // integer. A value of 255 is printed as 0xFF, with no newline after it.
  BIGNUM* bn = ASN1_INTEGER_to_BN(num, nullptr);
  if (bn == nullptr) return -1;
  char* hex = BN_bn2hex(bn);
  BN_free(bn);
  if (hex == nullptr) return 0;
  const int ok =
      BIO_write(bio, "0x", 2) > 0 && BIO_write(bio, hex, static_cast<int>(strlen(hex))) > 0;
  CRYPTO_free(hex, source_path, __LINE__);
  return ok ? 1 : 0;
}

extern "C" int TS_OBJ_print_bio(BIO* bio, const ASN1_OBJECT* obj) {
  char text[128];
  // The 0 prefers the object's registered name and falls back to dotted numbers. Text that does
  // not fit is cut to 127 characters plus the terminator.
  OBJ_obj2txt(text, sizeof text, obj, 0);
  BIO_printf(bio, "%s\n", text);
  return 1;
}

extern "C" int TS_ext_print_bio(BIO* bio, const STACK_OF(X509_EXTENSION) * extensions) {
  BIO_printf(bio, "Extensions:\n");
  // A null stack has a count of -1, so a record without extensions prints just the heading.
  for (int i = 0; i < sk_X509_EXTENSION_num(extensions); ++i) {
    X509_EXTENSION* ex = sk_X509_EXTENSION_value(extensions, i);
    if (i2a_ASN1_OBJECT(bio, X509_EXTENSION_get_object(ex)) < 0) return 0;
    BIO_printf(bio, ":%s\n", X509_EXTENSION_get_critical(ex) ? " critical" : "");
    // An extension that the library cannot print in decoded form is shown as its raw string,
    // behind the same indent of four spaces.
    if (!X509V3_EXT_print(bio, ex, 0, 4)) {
      BIO_printf(bio, "%4s", "");
      ASN1_STRING_print(bio, X509_EXTENSION_get_data(ex));
    }
    BIO_write(bio, "\n", 1);
  }
  return 1;
}

extern "C" int TS_X509_ALGOR_print_bio(BIO* bio, const X509_ALGOR* alg) {
  const int nid = OBJ_obj2nid(alg->algorithm);
  // Passes on the result of BIO_printf, which is a character count and not the plain 1 of the
  // other printers.
  return BIO_printf(bio, "Hash Algorithm: %s\n", nid == NID_undef ? "UNKNOWN" : OBJ_nid2ln(nid));
}

extern "C" int TS_MSG_IMPRINT_print_bio(BIO* bio, TS_MSG_IMPRINT* imprint) {
  TS_X509_ALGOR_print_bio(bio, imprint->hash_algo);
  BIO_printf(bio, "Message data:\n");
  const ASN1_OCTET_STRING* msg = imprint->hashed_msg;
  BIO_dump_indent(bio, reinterpret_cast<const char*>(ASN1_STRING_get0_data(msg)),
                  ASN1_STRING_length(msg), 4);
  return 1;
}
