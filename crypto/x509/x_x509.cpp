// The certificate record: its to-be-signed part with the received DER kept,
// the signature, reference counting and the extension cache's fields, which
// creation, reuse for decoding and freeing reset.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "crypto/x509/x509_local.h"
#include "crypto/x509v3/pcy_local.h"
#include "tolvane/crypto.h"
#include "tolvane/x509v3.h"

namespace {

// Describes a certificate to the ASN.1 code in two layers, the signed part and the outer record
// with algorithm and signature. The signed part keeps its received DER, so that encoding an
// unchanged certificate gives the bytes the signature was made over. The outer record also carries
// values derived from the extensions, trust settings and application data, none of which are in
// its template. A callback therefore looks after their lifetime when a record is created, decoded
// into or freed.
constexpr ASN1_AUX cinf_aux = asn1::aux(ASN1_AFLG_ENCODING, nullptr, 0, 0, offsetof(X509_CINF, enc));

// The order is that of the encoding. The optional fields carry context tags 0 to 3, which lets the
// decoder tell which of them are present; an absent one stays null.
constexpr ASN1_TEMPLATE cinf_fields[] = {
    asn1::field(offsetof(X509_CINF, version), "version", ASN1_INTEGER_item).explicit_tag(0).optional(),
    asn1::field(offsetof(X509_CINF, serialNumber), "serialNumber", ASN1_INTEGER_item).embed(),
    asn1::field(offsetof(X509_CINF, signature), "signature", X509_ALGOR_item).embed(),
    asn1::field(offsetof(X509_CINF, issuer), "issuer", X509_NAME_item),
    asn1::field(offsetof(X509_CINF, validity), "validity", X509_VAL_item).embed(),
    asn1::field(offsetof(X509_CINF, subject), "subject", X509_NAME_item),
    asn1::field(offsetof(X509_CINF, key), "key", X509_PUBKEY_item),
    asn1::field(offsetof(X509_CINF, issuerUID), "issuerUID", ASN1_BIT_STRING_item).implicit_tag(1).optional(),
    asn1::field(offsetof(X509_CINF, subjectUID), "subjectUID", ASN1_BIT_STRING_item).implicit_tag(2).optional(),
    asn1::field(offsetof(X509_CINF, extensions), "extensions", X509_EXTENSION_item)
        .explicit_tag(3)
        .sequence_of()
        .optional(),
};
constexpr ASN1_ITEM cinf_item = asn1::sequence<X509_CINF>("X509_CINF", cinf_fields, &cinf_aux);

// A value that only the extension cache creates: its item exists whenever
// such a value does.
void release_cached(void* value, ASN1_ITEM_EXP* item) {
  if (value != nullptr && item != nullptr) ASN1_item_free(static_cast<ASN1_VALUE*>(value), item());
}

void free_address_block(void* family) { release_cached(family, IPAddressFamily_item); }

// Frees the values but leaves the pointers dangling. The record must next be reset, as before
// decoding, or be released itself.
void free_cached(X509* x) {
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_X509, x, &x->ex_data);
  X509_CERT_AUX_free(x->aux);
  ASN1_OCTET_STRING_free(x->skid);
  AUTHORITY_KEYID_free(x->akid);
  CRL_DIST_POINTS_free(x->crldp);
  policy_cache_free(x->policy_cache);
  GENERAL_NAMES_free(x->altname);
  NAME_CONSTRAINTS_free(x->nc);
  TOLVANE_sk_pop_free(reinterpret_cast<TOLVANE_STACK*>(x->rfc3779_addr), free_address_block);
  release_cached(x->rfc3779_asid, ASIdentifiers_item);
}

// Overwrites without freeing, so a record already in use must pass through free_cached first. The
// result is that of setting up the application data, and a failure there fails the creation or the
// decoding.
int reset_cached(X509* x) {
  // The path lengths start at -1 for no limit, since 0 is itself a valid limit.
  x->ex_pathlen = -1;
  x->ex_pcpathlen = -1;
  x->ex_flags = 0;
  x->ex_kusage = 0;
  x->ex_xkusage = 0;
  x->ex_nscert = 0;
  x->skid = nullptr;
  x->akid = nullptr;
  x->policy_cache = nullptr;
  x->crldp = nullptr;
  x->altname = nullptr;
  x->nc = nullptr;
  x->rfc3779_addr = nullptr;
  x->rfc3779_asid = nullptr;
  x->aux = nullptr;
  return CRYPTO_new_ex_data(CRYPTO_EX_INDEX_X509, x, &x->ex_data);
}

int x509_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  auto* x = reinterpret_cast<X509*>(*pval);
  switch (operation) {
    case ASN1_OP_NEW_POST:
      return reset_cached(x);
    // Decoding into an existing record must not leave extension values, flags or trust settings of
    // the former certificate beside the new contents.
    case ASN1_OP_D2I_PRE:
      free_cached(x);
      return reset_cached(x);
    case ASN1_OP_FREE_POST:
      free_cached(x);
      return 1;
    default:
      return 1;
  }
}

// With the reference count in place, freeing reaches the callback's ASN1_OP_FREE_POST when the
// last reference is dropped.
constexpr ASN1_AUX x509_aux =
    asn1::aux(ASN1_AFLG_REFCOUNT, x509_cb, offsetof(X509, references), offsetof(X509, lock));

constexpr ASN1_TEMPLATE x509_fields[] = {
    asn1::field(offsetof(X509, cert_info), "cert_info", X509_CINF_item).embed(),
    asn1::field(offsetof(X509, sig_alg), "sig_alg", X509_ALGOR_item).embed(),
    asn1::field(offsetof(X509, signature), "signature", ASN1_BIT_STRING_item).embed(),
};
constexpr ASN1_ITEM x509_item = asn1::sequence<X509>("X509", x509_fields, &x509_aux);

}  // namespace

extern "C" const ASN1_ITEM* X509_CINF_item(void) { return &cinf_item; }
extern "C" X509_CINF* X509_CINF_new(void) { return asn1::make<X509_CINF>(&cinf_item); }
extern "C" void X509_CINF_free(X509_CINF* a) { asn1::release(a, &cinf_item); }
extern "C" X509_CINF* d2i_X509_CINF(X509_CINF** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &cinf_item);
}
extern "C" int i2d_X509_CINF(X509_CINF* a, unsigned char** out) { return asn1::i2d(a, out, &cinf_item); }

extern "C" const ASN1_ITEM* X509_item(void) { return &x509_item; }
extern "C" X509* X509_new(void) { return asn1::make<X509>(&x509_item); }
extern "C" void X509_free(X509* a) { asn1::release(a, &x509_item); }
extern "C" X509* d2i_X509(X509** a, const unsigned char** in, long len) { return asn1::d2i(a, in, len, &x509_item); }
extern "C" int i2d_X509(X509* a, unsigned char** out) { return asn1::i2d(a, out, &x509_item); }
extern "C" X509* X509_dup(X509* a) { return static_cast<X509*>(ASN1_item_dup(&x509_item, a)); }

extern "C" int i2d_re_X509_tbs(X509* x, unsigned char** pp) {
  // Drops the kept DER in favour of the current fields; call this after changing a certificate and
  // before signing it again.
  x->cert_info.enc.modified = 1;
  return i2d_X509_CINF(&x->cert_info, pp);
}

// Succeeds only for a record that was already referenced: a count going from 1 to 2 gives 1, while
// one going from 0 to 1 gives 0.
extern "C" int X509_up_ref(X509* x) {
  int count = 0;
  if (CRYPTO_atomic_add(&x->references, 1, &count, x->lock) <= 0) return 0;
  return count > 1 ? 1 : 0;
}

extern "C" int X509_set_ex_data(X509* r, int idx, void* arg) { return CRYPTO_set_ex_data(&r->ex_data, idx, arg); }
extern "C" void* X509_get_ex_data(X509* r, int idx) { return CRYPTO_get_ex_data(&r->ex_data, idx); }
