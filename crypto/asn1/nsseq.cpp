// The Netscape certificate sequence: a type object (nsCertSequence) and an
// optional list of certificates.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

// A new record names its type at once.
int nsseq_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  // This operation comes after the engine has set up the new record, so *pval can be written to.
  // The object comes from the library's built-in table. Other operations just report success, as a
  // 0 would make the engine fail.
  if (operation == ASN1_OP_NEW_POST)
    reinterpret_cast<NETSCAPE_CERT_SEQUENCE*>(*pval)->type = OBJ_nid2obj(NID_Netscape_Certificate_Sequence);
  return 1;
}

// Zero flags mean the record has no reference count and no cached encoding, so the callback is all
// that this adds.
constexpr ASN1_AUX nsseq_aux = asn1::aux(0, nsseq_cb);

// certs is a context-tagged [0] EXPLICIT wrapper around a SEQUENCE OF certificates. Being
// optional, it is left out of the encoding when the pointer is null.
constexpr ASN1_TEMPLATE nsseq_fields[] = {
    asn1::field(offsetof(NETSCAPE_CERT_SEQUENCE, type), "type", ASN1_OBJECT_item),
    asn1::field(offsetof(NETSCAPE_CERT_SEQUENCE, certs), "certs", X509_item)
        .explicit_tag(0)
        .sequence_of()
        .optional(),
};
// Passing nsseq_aux here is what connects the callback. Without it a new record would carry no
// certificate sequence type.
constexpr ASN1_ITEM nsseq_item =
    asn1::sequence<NETSCAPE_CERT_SEQUENCE>("NETSCAPE_CERT_SEQUENCE", nsseq_fields, &nsseq_aux);

}  // namespace

extern "C" const ASN1_ITEM* NETSCAPE_CERT_SEQUENCE_item(void) { return &nsseq_item; }
// Creation has to go through the item, because that is what runs the callback.
extern "C" NETSCAPE_CERT_SEQUENCE* NETSCAPE_CERT_SEQUENCE_new(void) {
  return asn1::make<NETSCAPE_CERT_SEQUENCE>(&nsseq_item);
}
extern "C" void NETSCAPE_CERT_SEQUENCE_free(NETSCAPE_CERT_SEQUENCE* a) { asn1::release(a, &nsseq_item); }
extern "C" NETSCAPE_CERT_SEQUENCE* d2i_NETSCAPE_CERT_SEQUENCE(NETSCAPE_CERT_SEQUENCE** a, const unsigned char** in,
                                                              long len) {
  return asn1::d2i(a, in, len, &nsseq_item);
}
extern "C" int i2d_NETSCAPE_CERT_SEQUENCE(NETSCAPE_CERT_SEQUENCE* a, unsigned char** out) {
  return asn1::i2d(a, out, &nsseq_item);
}
