// Certificate and revocation sets of signed and enveloped data, the two
// kinds of certificate identifier, and the digest BIOs of the chain.
#include "crypto/asn1/item.h"
#include "crypto/cms/cms_local.h"
#include "crypto/err/err_raise.h"

namespace {

// Locates the certificate and revocation sets inside a CMS structure, adds entries to them and
// hands out referenced copies, and also fills and compares certificate identifiers and sets up
// digest BIOs. The two choice getters return the address of the set's field, so the add functions
// can create a missing stack in place while the get1 functions just read through it. An entry
// counts as a plain certificate or CRL when its type is 0. Functions with add0 in their name take
// over the caller's reference, and those with add1 leave the caller's reference alone.
constexpr const char source_path[] = "crypto/cms/cms_cert";

void raise(int func, int reason) { err_raise(ERR_LIB_CMS, func, reason, source_path); }

// Appends an empty entry and returns it still owned by the stack, so the caller fills it in but
// does not free it. If a later step fails, a stack created here stays in place, empty.
template <class Choice, class Stack>
Choice* add0_choice(Stack** slot, const ASN1_ITEM* it) {
  // A null slot means the getter found no place for the set, and that failure is passed on.
  if (slot == nullptr) return nullptr;
  if (*slot == nullptr) *slot = reinterpret_cast<Stack*>(TOLVANE_sk_new_null());
  if (*slot == nullptr) return nullptr;
  auto* choice = asn1::make<Choice>(it);
  if (choice == nullptr) return nullptr;
  if (!TOLVANE_sk_push(reinterpret_cast<TOLVANE_STACK*>(*slot), choice)) {
    asn1::release(choice, it);
    return nullptr;
  }
  return choice;
}

// New references to every element of type 0, in order; null when none.
template <class T, class Choice>
TOLVANE_STACK* get1_items(TOLVANE_STACK* set, T* (*item_of)(Choice*), int (*up_ref)(T*),
                          void (*release)(T*)) {
  TOLVANE_STACK* out = nullptr;
  for (int i = 0; i < TOLVANE_sk_num(set); ++i) {
    auto* choice = static_cast<Choice*>(TOLVANE_sk_value(set, i));
    if (choice->type != 0) continue;
    // The stack is made at the first matching element, which is why a set without any gives null
    // instead of an empty stack.
    if (out == nullptr) out = TOLVANE_sk_new_null();
    T* item = item_of(choice);
    // One test covers both a stack that could not be made and a push that failed.
    if (out == nullptr || !TOLVANE_sk_push(out, item)) {
      // Elements already in the new stack hold an extra reference by now, so those are dropped.
      // The item whose push failed has none yet.
      for (int j = 0; j < TOLVANE_sk_num(out); ++j)
        release(static_cast<T*>(TOLVANE_sk_value(out, j)));
      TOLVANE_sk_free(out);
      return nullptr;
    }
    // Counted only after the push succeeds, which keeps the cleanup above exact.
    up_ref(item);
  }
  return out;
}

X509* certificate_of(CMS_CertificateChoices* c) { return c->d.certificate; }
X509_CRL* crl_of(CMS_RevocationInfoChoice* c) { return c->d.crl; }

}  // namespace

// Returns the address of the stack pointer, not the stack, because the stack itself may still be
// null. Signed data always has a slot. Enveloped data without originatorInfo gives null with no
// error raised, while an unsupported content type gives null with one.
STACK_OF(CMS_CertificateChoices) * *cms_get0_certificate_choices(CMS_ContentInfo* cms) {
  switch (OBJ_obj2nid(cms->contentType)) {
    case NID_pkcs7_signedData:
      return &cms->d.signedData->certificates;
    case NID_pkcs7_envelopedData:
      if (cms->d.envelopedData->originatorInfo == nullptr) return nullptr;
      return &cms->d.envelopedData->originatorInfo->certificates;
    default:
      raise(CMS_F_CMS_GET0_CERTIFICATE_CHOICES, CMS_R_UNSUPPORTED_CONTENT_TYPE);
      return nullptr;
  }
}

STACK_OF(CMS_RevocationInfoChoice) * *cms_get0_revocation_choices(CMS_ContentInfo* cms) {
  switch (OBJ_obj2nid(cms->contentType)) {
    case NID_pkcs7_signedData:
      return &cms->d.signedData->crls;
    case NID_pkcs7_envelopedData:
      if (cms->d.envelopedData->originatorInfo == nullptr) return nullptr;
      return &cms->d.envelopedData->originatorInfo->crls;
    default:
      raise(CMS_F_CMS_GET0_REVOCATION_CHOICES, CMS_R_UNSUPPORTED_CONTENT_TYPE);
      return nullptr;
  }
}

extern "C" CMS_CertificateChoices* CMS_add0_CertificateChoices(CMS_ContentInfo* cms) {
  return add0_choice<CMS_CertificateChoices>(cms_get0_certificate_choices(cms),
                                             CMS_CertificateChoices_item());
}

extern "C" CMS_RevocationInfoChoice* CMS_add0_RevocationInfoChoice(CMS_ContentInfo* cms) {
  return add0_choice<CMS_RevocationInfoChoice>(cms_get0_revocation_choices(cms),
                                               CMS_RevocationInfoChoice_item());
}

// On success the set owns the caller's reference to cert. On a 0 return nothing was stored and the
// caller still owns it.
extern "C" int CMS_add0_cert(CMS_ContentInfo* cms, X509* cert) {
  STACK_OF(CMS_CertificateChoices)** set = cms_get0_certificate_choices(cms);
  if (set == nullptr) return 0;
  for (int i = 0; i < sk_CMS_CertificateChoices_num(*set); ++i) {
    CMS_CertificateChoices* c = sk_CMS_CertificateChoices_value(*set, i);
    // The type is tested before the union member is read, since d.certificate is meaningful for
    // type 0 alone.
    if (c->type == 0 && X509_cmp(c->d.certificate, cert) == 0) {
      raise(CMS_F_CMS_ADD0_CERT, CMS_R_CERTIFICATE_ALREADY_PRESENT);
      return 0;
    }
  }
  CMS_CertificateChoices* c = CMS_add0_CertificateChoices(cms);
  if (c == nullptr) return 0;
  // The type and the union member must be set together, as readers pick the member by the type.
  c->type = 0;
  c->d.certificate = cert;
  return 1;
}

// The extra reference is taken only after the add succeeds, so a rejected duplicate leaves the
// count unchanged.
extern "C" int CMS_add1_cert(CMS_ContentInfo* cms, X509* cert) {
  if (!CMS_add0_cert(cms, cert)) return 0;
  X509_up_ref(cert);
  return 1;
}

// Unlike CMS_add0_cert this makes no duplicate check: adding the same CRL twice gives two entries.
extern "C" int CMS_add0_crl(CMS_ContentInfo* cms, X509_CRL* crl) {
  CMS_RevocationInfoChoice* c = CMS_add0_RevocationInfoChoice(cms);
  if (c == nullptr) return 0;
  c->type = 0;
  c->d.crl = crl;
  return 1;
}

extern "C" int CMS_add1_crl(CMS_ContentInfo* cms, X509_CRL* crl) {
  if (!CMS_add0_crl(cms, crl)) return 0;
  X509_CRL_up_ref(crl);
  return 1;
}

// The caller owns the returned stack and one reference to each certificate in it. Null can mean no
// slot, no certificates or a failed allocation.
extern "C" STACK_OF(X509) * CMS_get1_certs(CMS_ContentInfo* cms) {
  STACK_OF(CMS_CertificateChoices)** set = cms_get0_certificate_choices(cms);
  if (set == nullptr) return nullptr;
  return reinterpret_cast<STACK_OF(X509)*>(get1_items<X509, CMS_CertificateChoices>(
      reinterpret_cast<TOLVANE_STACK*>(*set), certificate_of, X509_up_ref, X509_free));
}

extern "C" STACK_OF(X509_CRL) * CMS_get1_crls(CMS_ContentInfo* cms) {
  STACK_OF(CMS_RevocationInfoChoice)** set = cms_get0_revocation_choices(cms);
  if (set == nullptr) return nullptr;
  return reinterpret_cast<STACK_OF(X509_CRL)*>(get1_items<X509_CRL, CMS_RevocationInfoChoice>(
      reinterpret_cast<TOLVANE_STACK*>(*set), crl_of, X509_CRL_up_ref, X509_CRL_free));
}

// The new identifier is completed before the old one is released, so *pias is untouched on
// failure.
int cms_set1_ias(CMS_IssuerAndSerialNumber** pias, X509* cert) {
  auto* ias = asn1::make<CMS_IssuerAndSerialNumber>(CMS_IssuerAndSerialNumber_item());
  if (ias == nullptr || !X509_NAME_set(&ias->issuer, X509_get_issuer_name(cert))) {
    asn1::release(ias, CMS_IssuerAndSerialNumber_item());
    raise(CMS_F_CMS_SET1_IAS, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  // The certificate keeps ownership of its serial number, so the identifier needs its own copy.
  ASN1_INTEGER* serial = ASN1_INTEGER_dup(X509_get0_serialNumber(cert));
  if (serial == nullptr) {
    asn1::release(ias, CMS_IssuerAndSerialNumber_item());
    raise(CMS_F_CMS_SET1_IAS, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  ASN1_INTEGER_free(ias->serialNumber);
  ias->serialNumber = serial;
  asn1::release(*pias, CMS_IssuerAndSerialNumber_item());
  *pias = ias;
  return 1;
}

// Fails with an error when the certificate carries no subject key identifier. As in cms_set1_ias,
// the old value is replaced only once the copy exists.
int cms_set1_keyid(ASN1_OCTET_STRING** pkeyid, X509* cert) {
  const ASN1_OCTET_STRING* cert_keyid = X509_get0_subject_key_id(cert);
  if (cert_keyid == nullptr) {
    raise(CMS_F_CMS_SET1_KEYID, CMS_R_CERTIFICATE_HAS_NO_KEYID);
    return 0;
  }
  ASN1_OCTET_STRING* keyid = ASN1_STRING_dup(cert_keyid);
  if (keyid == nullptr) {
    raise(CMS_F_CMS_SET1_KEYID, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  ASN1_OCTET_STRING_free(*pkeyid);
  *pkeyid = keyid;
  return 1;
}

// Gives 0 only if issuer and serial number both match; the serial number is not looked at when the
// issuers differ.
int cms_ias_cert_cmp(CMS_IssuerAndSerialNumber* ias, X509* cert) {
  const int r = X509_NAME_cmp(ias->issuer, X509_get_issuer_name(cert));
  if (r != 0) return r;
  return ASN1_INTEGER_cmp(ias->serialNumber, X509_get0_serialNumber(cert));
}

int cms_keyid_cert_cmp(ASN1_OCTET_STRING* keyid, X509* cert) {
  const ASN1_OCTET_STRING* cert_keyid = X509_get0_subject_key_id(cert);
  // A certificate without a key identifier must not look like a match, so the result is nonzero.
  if (cert_keyid == nullptr) return -1;
  return ASN1_OCTET_STRING_cmp(keyid, cert_keyid);
}

BIO* cms_DigestAlgorithm_init_bio(X509_ALGOR* digestAlgorithm) {
  const EVP_MD* md = EVP_get_digestbyobj(digestAlgorithm->algorithm);
  if (md == nullptr) {
    raise(CMS_F_CMS_DIGESTALGORITHM_INIT_BIO, CMS_R_UNKNOWN_DIGEST_ALGORITHM);
    return nullptr;
  }
  BIO* b = BIO_new(BIO_f_md());
  if (b == nullptr || BIO_set_md(b, md) <= 0) {
    raise(CMS_F_CMS_DIGESTALGORITHM_INIT_BIO, CMS_R_MD_BIO_INIT_ERROR);
    BIO_free(b);
    return nullptr;
  }
  return b;
}

// Copies the state of the first matching digest in the chain into mctx. Finalising the copy leaves
// the digest in the chain running, so it can be looked up again for another use.
int cms_DigestAlgorithm_find_ctx(EVP_MD_CTX* mctx, BIO* chain, X509_ALGOR* mdalg) {
  const int nid = OBJ_obj2nid(mdalg->algorithm);
  for (BIO* b = BIO_find_type(chain, BIO_TYPE_MD); b != nullptr;
       b = BIO_find_type(BIO_next(b), BIO_TYPE_MD)) {
    EVP_MD_CTX* found = nullptr;
    BIO_get_md_ctx(b, &found);
    if (found == nullptr) continue;
    // For example, a SHA-256 context matches both the SHA-256 identifier, through its type, and
    // sha256WithRSAEncryption, through its pkey type.
    const EVP_MD* md = EVP_MD_CTX_md(found);
    // A signature algorithm where the digest belongs still names its digest.
    if (EVP_MD_type(md) == nid || EVP_MD_pkey_type(md) == nid)
      return EVP_MD_CTX_copy_ex(mctx, found);
  }
  raise(CMS_F_CMS_DIGESTALGORITHM_FIND_CTX, CMS_R_NO_MATCHING_DIGEST);
  return 0;
}
