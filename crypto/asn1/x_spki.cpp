// The signed public key and challenge of the SPKAC format, and its text
// form.
#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/item.h"
#include "tolvane/bio.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

constexpr ASN1_TEMPLATE spkac_fields[] = {
    asn1::field(offsetof(NETSCAPE_SPKAC, pubkey), "pubkey", X509_PUBKEY_item),
    asn1::field(offsetof(NETSCAPE_SPKAC, challenge), "challenge", ASN1_IA5STRING_item),
};
constexpr ASN1_ITEM spkac_item = asn1::sequence<NETSCAPE_SPKAC>("NETSCAPE_SPKAC", spkac_fields);

const ASN1_ITEM* spkac_accessor() { return &spkac_item; }

constexpr ASN1_TEMPLATE spki_fields[] = {
    asn1::field(offsetof(NETSCAPE_SPKI, spkac), "spkac", spkac_accessor),
    asn1::field(offsetof(NETSCAPE_SPKI, sig_algor), "sig_algor", X509_ALGOR_item).embed(),
    asn1::field(offsetof(NETSCAPE_SPKI, signature), "signature", ASN1_BIT_STRING_item),
};
constexpr ASN1_ITEM spki_item = asn1::sequence<NETSCAPE_SPKI>("NETSCAPE_SPKI", spki_fields);

const char* name_or_unknown(const ASN1_OBJECT* obj) {
  const int nid = OBJ_obj2nid(obj);
  return nid == NID_undef ? "UNKNOWN" : OBJ_nid2ln(nid);
}

// 18 signature bytes a line.
constexpr int signature_bytes_per_line = 18;

}  // namespace

extern "C" const ASN1_ITEM* NETSCAPE_SPKAC_item(void) { return &spkac_item; }
extern "C" NETSCAPE_SPKAC* NETSCAPE_SPKAC_new(void) { return asn1::make<NETSCAPE_SPKAC>(&spkac_item); }
extern "C" void NETSCAPE_SPKAC_free(NETSCAPE_SPKAC* a) { asn1::release(a, &spkac_item); }
extern "C" NETSCAPE_SPKAC* d2i_NETSCAPE_SPKAC(NETSCAPE_SPKAC** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &spkac_item);
}
extern "C" int i2d_NETSCAPE_SPKAC(NETSCAPE_SPKAC* a, unsigned char** out) {
  return asn1::i2d(a, out, &spkac_item);
}

extern "C" const ASN1_ITEM* NETSCAPE_SPKI_item(void) { return &spki_item; }
extern "C" NETSCAPE_SPKI* NETSCAPE_SPKI_new(void) { return asn1::make<NETSCAPE_SPKI>(&spki_item); }
extern "C" void NETSCAPE_SPKI_free(NETSCAPE_SPKI* a) { asn1::release(a, &spki_item); }
extern "C" NETSCAPE_SPKI* d2i_NETSCAPE_SPKI(NETSCAPE_SPKI** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &spki_item);
}
extern "C" int i2d_NETSCAPE_SPKI(NETSCAPE_SPKI* a, unsigned char** out) { return asn1::i2d(a, out, &spki_item); }

extern "C" int NETSCAPE_SPKI_print(BIO* out, NETSCAPE_SPKI* spki) {
  ASN1_OBJECT* spkioid = nullptr;
  BIO_printf(out, "Netscape SPKI:\n");
  X509_PUBKEY_get0_param(&spkioid, nullptr, nullptr, nullptr, spki->spkac->pubkey);
  BIO_printf(out, "  Public Key Algorithm: %s\n", name_or_unknown(spkioid));
  EVP_PKEY* pkey = X509_PUBKEY_get(spki->spkac->pubkey);
  if (pkey == nullptr) {
    BIO_printf(out, "  Unable to load public key\n");
  } else {
    EVP_PKEY_print_public(out, pkey, 4, nullptr);
    EVP_PKEY_free(pkey);
  }
  const ASN1_IA5STRING* chal = spki->spkac->challenge;
  if (chal->length != 0) BIO_printf(out, "  Challenge String: %.*s\n", chal->length, chal->data);
  BIO_printf(out, "  Signature Algorithm: %s", name_or_unknown(spki->sig_algor.algorithm));
  const int n = spki->signature->length;
  const unsigned char* s = spki->signature->data;
  for (int i = 0; i < n; ++i) {
    if (i % signature_bytes_per_line == 0) BIO_write(out, "\n      ", 7);
    BIO_printf(out, "%02x%s", s[i], i + 1 == n ? "" : ":");
  }
  BIO_write(out, "\n", 1);
  return 1;
}
