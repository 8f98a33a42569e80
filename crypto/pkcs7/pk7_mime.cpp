// PKCS#7 messages in S/MIME form and streamed: the shared MIME and
// streaming writers with the PKCS7 item.
#include "tolvane/asn1.h"
#include "tolvane/pkcs7.h"

namespace {

ASN1_VALUE* value_of(PKCS7* p7) { return reinterpret_cast<ASN1_VALUE*>(p7); }

}  // namespace

extern "C" int SMIME_write_PKCS7(BIO* bio, PKCS7* p7, BIO* data, int flags) {
  STACK_OF(X509_ALGOR)* mdalgs = PKCS7_type_is_signed(p7) && p7->d.sign != nullptr ? p7->d.sign->md_algs : nullptr;
  // The old MIME type names are the default here.
  flags ^= SMIME_OLDMIME;
  return SMIME_write_ASN1(bio, value_of(p7), data, flags, OBJ_obj2nid(p7->type), NID_undef, mdalgs,
                          PKCS7_item());
}

extern "C" PKCS7* SMIME_read_PKCS7(BIO* bio, BIO** bcont) {
  return reinterpret_cast<PKCS7*>(SMIME_read_ASN1(bio, bcont, PKCS7_item()));
}

extern "C" int i2d_PKCS7_bio_stream(BIO* out, PKCS7* p7, BIO* in, int flags) {
  return i2d_ASN1_bio_stream(out, value_of(p7), in, flags, PKCS7_item());
}

extern "C" int PEM_write_bio_PKCS7_stream(BIO* out, PKCS7* p7, BIO* in, int flags) {
  return PEM_write_bio_ASN1_stream(out, value_of(p7), in, flags, "PKCS7", PKCS7_item());
}

extern "C" BIO* BIO_new_PKCS7(BIO* out, PKCS7* p7) { return BIO_new_NDEF(out, value_of(p7), PKCS7_item()); }
