// Signer infos, certificates and CRLs of signed and signed-and-enveloped
// data. The key's encoding method completes a signer info.
#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "frame/callback.h"
#include "tolvane/err.h"
#include "tolvane/pkcs7.h"

namespace {

// Fills signed and signed-and-enveloped messages with signer infos, certificates and CRLs. Both
// message types are first reduced to one set of list pointers, so the adding functions need no
// code per type. PKCS7_add_signature runs the full sequence of choosing a digest, filling a new
// signer info and attaching it; attaching comes last because it reads the digest algorithm that
// filling sets. Certificates and CRLs are shared by reference count, while a signer info is handed
// over to the message.
constexpr const char source_path[] = "crypto/pkcs7/pk7_signer";

void raise(int func, int reason) { err_raise(ERR_LIB_PKCS7, func, reason, source_path); }

struct signed_lists {
  STACK_OF(X509_ALGOR)* md_algs;
  STACK_OF(PKCS7_SIGNER_INFO)* signer_info;
  // The address of the message's own field, so that a list made on first use is stored in the
  // message. md_algs and signer_info are plain list pointers and cannot be replaced this way.
  STACK_OF(X509)** cert;
  STACK_OF(X509_CRL)** crl;
};

// A matching type with a null body also gives false, so callers report it as a wrong content type.
bool lists_of(PKCS7* p7, signed_lists* out) {
  switch (OBJ_obj2nid(p7->type)) {
    case NID_pkcs7_signedData:
      if (PKCS7_SIGNED* s = p7->d.sign) {
        *out = {s->md_algs, s->signer_info, &s->cert, &s->crl};
        return true;
      }
      return false;
    case NID_pkcs7_signedAndEnvelopedData:
      if (PKCS7_SIGN_ENVELOPE* s = p7->d.signed_and_enveloped) {
        *out = {s->md_algs, s->signer_info, &s->cert, &s->crl};
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Appends an element with one reference of its own to a list made on
// first use.
template <class List, class Element>
int add_referenced(List** list, Element* element, List* (*make)(), int (*push)(List*, Element*),
                   int (*up_ref)(Element*), void (*release)(Element*), int func) {
  if (*list == nullptr) *list = make();
  if (*list == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  // The reference is taken before the push and given back if the push fails: a count of 1 becomes
  // 2, then stays 2 or returns to 1. The caller keeps its own reference either way.
  up_ref(element);
  if (!push(*list, element)) {
    release(element);
    return 0;
  }
  return 1;
}

STACK_OF(X509)* new_cert_list() { return sk_X509_new_null(); }
int push_cert(STACK_OF(X509)* sk, X509* x) { return sk_X509_push(sk, x); }
STACK_OF(X509_CRL)* new_crl_list() { return sk_X509_CRL_new_null(); }
int push_crl(STACK_OF(X509_CRL)* sk, X509_CRL* x) { return sk_X509_CRL_push(sk, x); }

}  // namespace

extern "C" int PKCS7_add_signer(PKCS7* p7, PKCS7_SIGNER_INFO* psi) {
  signed_lists lists;
  if (!lists_of(p7, &lists)) {
    raise(PKCS7_F_PKCS7_ADD_SIGNER, PKCS7_R_WRONG_CONTENT_TYPE);
    return 0;
  }
  const int nid = OBJ_obj2nid(psi->digest_alg->algorithm);
  bool listed = false;
  // A digest algorithm already listed is not added again: a second SHA-256 signer finds the first
  // one's entry and leaves the list alone.
  for (int i = 0; i < sk_X509_ALGOR_num(lists.md_algs) && !listed; ++i) {
    listed = OBJ_obj2nid(sk_X509_ALGOR_value(lists.md_algs, i)->algorithm) == nid;
  }
  X509_ALGOR* added = nullptr;
  if (!listed) {
    added = X509_ALGOR_new();
    if (added == nullptr || !X509_ALGOR_set0(added, OBJ_nid2obj(nid), V_ASN1_NULL, nullptr)) {
      X509_ALGOR_free(added);
      raise(PKCS7_F_PKCS7_ADD_SIGNER, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    if (!sk_X509_ALGOR_push(lists.md_algs, added)) {
      X509_ALGOR_free(added);
      return 0;
    }
  }
  // psi belongs to the message only once this push succeeds. On a return of 0 the caller still
  // owns it.
  if (!sk_PKCS7_SIGNER_INFO_push(lists.signer_info, psi)) {
    // The digest list stays as it was.
    if (added != nullptr) X509_ALGOR_free(sk_X509_ALGOR_pop(lists.md_algs));
    return 0;
  }
  return 1;
}

extern "C" int PKCS7_add_certificate(PKCS7* p7, X509* x509) {
  signed_lists lists;
  if (!lists_of(p7, &lists)) {
    raise(PKCS7_F_PKCS7_ADD_CERTIFICATE, PKCS7_R_WRONG_CONTENT_TYPE);
    return 0;
  }
  return add_referenced(lists.cert, x509, new_cert_list, push_cert, X509_up_ref, X509_free,
                        PKCS7_F_PKCS7_ADD_CERTIFICATE);
}

extern "C" int PKCS7_add_crl(PKCS7* p7, X509_CRL* crl) {
  signed_lists lists;
  if (!lists_of(p7, &lists)) {
    raise(PKCS7_F_PKCS7_ADD_CRL, PKCS7_R_WRONG_CONTENT_TYPE);
    return 0;
  }
  return add_referenced(lists.crl, crl, new_crl_list, push_crl, X509_CRL_up_ref, X509_CRL_free,
                        PKCS7_F_PKCS7_ADD_CRL);
}

extern "C" int PKCS7_SIGNER_INFO_set(PKCS7_SIGNER_INFO* p7i, X509* x509, EVP_PKEY* pkey, const EVP_MD* dgst) {
  if (!ASN1_INTEGER_set(p7i->version, 1) ||
      !X509_NAME_set(&p7i->issuer_and_serial->issuer, X509_get_issuer_name(x509))) {
    return 0;
  }
  // Copying before the old serial is freed means a failed copy leaves p7i with the serial it had.
  ASN1_INTEGER* serial = ASN1_INTEGER_dup(X509_get_serialNumber(x509));
  if (serial == nullptr) return 0;
  ASN1_INTEGER_free(p7i->issuer_and_serial->serial);
  p7i->issuer_and_serial->serial = serial;
  // Taking the new reference first keeps the key alive when pkey is the one p7i already holds.
  EVP_PKEY_up_ref(pkey);
  EVP_PKEY_free(p7i->pkey);
  p7i->pkey = pkey;
  if (!X509_ALGOR_set0(p7i->digest_alg, OBJ_nid2obj(EVP_MD_type(dgst)), V_ASN1_NULL, nullptr)) return 0;
  if (pkey->ameth != nullptr && pkey->ameth->pkey_ctrl != nullptr) {
    const int ret = frame::invoke_callback(pkey->ameth->pkey_ctrl, pkey, ASN1_PKEY_CTRL_PKCS7_SIGN, 0L,
                                           static_cast<void*>(p7i));
    if (ret > 0) return 1;
    // A positive result is success, and -2 falls through to the not-supported error below. Other
    // values, such as 0 or -1, are reported as a failed signing control.
    if (ret != -2) {
      raise(PKCS7_F_PKCS7_SIGNER_INFO_SET, PKCS7_R_SIGNING_CTRL_FAILURE);
      return 0;
    }
  }
  raise(PKCS7_F_PKCS7_SIGNER_INFO_SET, PKCS7_R_SIGNING_NOT_SUPPORTED_FOR_THIS_KEY_TYPE);
  return 0;
}

extern "C" PKCS7_SIGNER_INFO* PKCS7_add_signature(PKCS7* p7, X509* x509, EVP_PKEY* pkey, const EVP_MD* dgst) {
  if (dgst == nullptr) {
    int def_nid = NID_undef;
    if (EVP_PKEY_get_default_digest_nid(pkey, &def_nid) <= 0) return nullptr;
    dgst = EVP_get_digestbyname(OBJ_nid2sn(def_nid));
    if (dgst == nullptr) {
      raise(PKCS7_F_PKCS7_ADD_SIGNATURE, PKCS7_R_NO_DEFAULT_DIGEST);
      return nullptr;
    }
  }
  PKCS7_SIGNER_INFO* si = PKCS7_SIGNER_INFO_new();
  // Attaching is the last step, so on failure the message does not hold si and it can be freed
  // here. On success the returned pointer is borrowed from p7.
  if (si == nullptr || !PKCS7_SIGNER_INFO_set(si, x509, pkey, dgst) || !PKCS7_add_signer(p7, si)) {
    PKCS7_SIGNER_INFO_free(si);
    return nullptr;
  }
  return si;
}
