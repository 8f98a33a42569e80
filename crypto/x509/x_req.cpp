// The PKCS#10 request record and its to-be-signed part.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "crypto/x509/x509_crl_local.h"

namespace {

// A request built in memory writes its attributes field even when empty.
int req_info_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  auto* info = *reinterpret_cast<X509_REQ_INFO**>(pval);
  if (operation == ASN1_OP_NEW_POST) {
    info->attributes = sk_X509_ATTRIBUTE_new_null();
    // A null stack makes the creation of the whole record fail.
    return info->attributes != nullptr;
  }
  return 1;
}

// ASN1_AFLG_ENCODING keeps the received DER in enc. Encoding an unmodified request then returns
// the very bytes its signature covers.
constexpr ASN1_AUX req_info_aux = asn1::aux(ASN1_AFLG_ENCODING, req_info_cb, 0, 0, offsetof(X509_REQ_INFO, enc));

// The order is that of the encoding. An empty attributes stack is written as the two bytes A0 00,
// whereas a null one is left out, which changes the bytes that get signed.
constexpr ASN1_TEMPLATE req_info_fields[] = {
    asn1::field(offsetof(X509_REQ_INFO, version), "version", ASN1_INTEGER_item),
    asn1::field(offsetof(X509_REQ_INFO, subject), "subject", X509_NAME_item),
    asn1::field(offsetof(X509_REQ_INFO, pubkey), "pubkey", X509_PUBKEY_item),
    // Optional only so that requests without the field still decode.
    asn1::field(offsetof(X509_REQ_INFO, attributes), "attributes", X509_ATTRIBUTE_item)
        .set_of()
        .implicit_tag(0)
        .optional(),
};
constexpr ASN1_ITEM req_info_item = asn1::sequence<X509_REQ_INFO>("X509_REQ_INFO", req_info_fields, &req_info_aux);

// Requests are shared by reference count, so X509_REQ_free drops one reference and releases the
// record with the last. No callback is needed here; the one above serves the inner part.
constexpr ASN1_AUX req_aux = asn1::aux(ASN1_AFLG_REFCOUNT, nullptr, offsetof(X509_REQ, references), offsetof(X509_REQ, lock));

// The first two fields are embedded, part of the X509_REQ itself instead of pointers, which is why
// the functions below can take the address of req_info without a null test.
constexpr ASN1_TEMPLATE req_fields[] = {
    asn1::field(offsetof(X509_REQ, req_info), "req_info", X509_REQ_INFO_item).embed(),
    asn1::field(offsetof(X509_REQ, sig_alg), "sig_alg", X509_ALGOR_item).embed(),
    asn1::field(offsetof(X509_REQ, signature), "signature", ASN1_BIT_STRING_item),
};
constexpr ASN1_ITEM req_item = asn1::sequence<X509_REQ>("X509_REQ", req_fields, &req_aux);

}  // namespace

extern "C" const ASN1_ITEM* X509_REQ_INFO_item(void) { return &req_info_item; }
extern "C" X509_REQ_INFO* X509_REQ_INFO_new(void) { return asn1::make<X509_REQ_INFO>(&req_info_item); }
extern "C" void X509_REQ_INFO_free(X509_REQ_INFO* a) { asn1::release(a, &req_info_item); }
extern "C" X509_REQ_INFO* d2i_X509_REQ_INFO(X509_REQ_INFO** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &req_info_item);
}
extern "C" int i2d_X509_REQ_INFO(X509_REQ_INFO* a, unsigned char** out) { return asn1::i2d(a, out, &req_info_item); }

extern "C" const ASN1_ITEM* X509_REQ_item(void) { return &req_item; }
extern "C" X509_REQ* X509_REQ_new(void) { return asn1::make<X509_REQ>(&req_item); }
extern "C" void X509_REQ_free(X509_REQ* a) { asn1::release(a, &req_item); }
// The copy is made by encoding and decoding again, so it shares no fields with the original.
extern "C" X509_REQ* X509_REQ_dup(X509_REQ* a) { return static_cast<X509_REQ*>(ASN1_item_dup(&req_item, a)); }
extern "C" X509_REQ* d2i_X509_REQ(X509_REQ** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &req_item);
}
extern "C" int i2d_X509_REQ(X509_REQ* a, unsigned char** out) { return asn1::i2d(a, out, &req_item); }

extern "C" int i2d_re_X509_REQ_tbs(X509_REQ* req, unsigned char** pp) {
  // Marks the kept DER as stale, so that the fields are encoded afresh. Without this, changes made
  // since decoding would be missing from the bytes to be signed.
  req->req_info.enc.modified = 1;
  return i2d_X509_REQ_INFO(&req->req_info, pp);
}
