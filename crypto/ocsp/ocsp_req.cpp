// Building requests: entries, the requestor name, certificates and the
// optional signature.
#include "crypto/ocsp/ocsp_local.h"

namespace {

// Fills in an OCSP_REQUEST piece by piece: entries and the requestor name go into tbsRequest,
// certificates and the signature into optionalSignature. The signature made by OCSP_request_sign
// covers tbsRequest, so entries have to be added before signing. Certificates lie outside the
// signed part, and signing starts a fresh optionalSignature, so extra ones put there by
// OCSP_request_add1_cert last only if they are added afterwards.
constexpr const char source_path[] = "crypto/ocsp/ocsp_req";

// The reference is taken after the push, so a failed push leaves the certificate's count as it
// was. On success the stack holds a reference of its own and the caller keeps the one it had.
bool push_cert_ref(STACK_OF(X509)** certs, X509* cert) {
  if (*certs == nullptr && (*certs = sk_X509_new_null()) == nullptr) return false;
  if (!sk_X509_push(*certs, cert)) return false;
  X509_up_ref(cert);
  return true;
}

}  // namespace

// Takes over cid on success only; after a failure the caller still owns it. With a null req the
// new entry is attached to nothing and belongs to the caller, otherwise the request owns it.
extern "C" OCSP_ONEREQ* OCSP_request_add0_id(OCSP_REQUEST* req, OCSP_CERTID* cid) {
  OCSP_ONEREQ* one = OCSP_ONEREQ_new();
  if (one == nullptr) return nullptr;
  // A new entry comes with an id of its own, which would leak if it were simply overwritten.
  OCSP_CERTID_free(one->reqCert);
  one->reqCert = cid;
  if (req != nullptr && !sk_OCSP_ONEREQ_push(req->tbsRequest.requestList, one)) {
    one->reqCert = nullptr;  // the caller keeps the id
    OCSP_ONEREQ_free(one);
    return nullptr;
  }
  return one;
}

extern "C" int OCSP_request_set1_name(OCSP_REQUEST* req, X509_NAME* nm) {
  GENERAL_NAME* gen = GENERAL_NAME_new();
  if (gen == nullptr) return 0;
  gen->d.directoryName = X509_NAME_dup(nm);
  if (gen->d.directoryName == nullptr) {
    GENERAL_NAME_free(gen);
    return 0;
  }
  gen->type = GEN_DIRNAME;
  // The old name goes only once its replacement is complete, so a failed copy leaves the request
  // unchanged.
  GENERAL_NAME_free(req->tbsRequest.requestorName);
  req->tbsRequest.requestorName = gen;
  return 1;
}

extern "C" int OCSP_request_add1_cert(OCSP_REQUEST* req, X509* cert) {
  if (req->optionalSignature == nullptr &&
      (req->optionalSignature = OCSP_SIGNATURE_new()) == nullptr)
    return 0;
  if (cert == nullptr) return 1;
  return push_cert_ref(&req->optionalSignature->certs, cert) ? 1 : 0;
}

extern "C" int OCSP_request_sign(OCSP_REQUEST* req, X509* signer, EVP_PKEY* key, const EVP_MD* dgst,
                                 STACK_OF(X509)* certs, unsigned long flags) {
  if (!OCSP_request_set1_name(req, X509_get_subject_name(signer))) return 0;
  OCSP_SIGNATURE_free(req->optionalSignature);
  req->optionalSignature = OCSP_SIGNATURE_new();
  OCSP_SIGNATURE* sig = req->optionalSignature;
  bool ok = sig != nullptr;
  // A null key skips the signing and still succeeds: the result then carries the name and perhaps
  // certificates, but no computed signature.
  if (ok && key != nullptr) {
    if (!X509_check_private_key(signer, key)) {
      err_raise(ERR_LIB_OCSP, OCSP_F_OCSP_REQUEST_SIGN,
                OCSP_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE, source_path);
      ok = false;
    } else {
      ok = ASN1_item_sign(OCSP_REQINFO_item(), &sig->signatureAlgorithm, nullptr, sig->signature,
                          &req->tbsRequest, key, dgst) > 0;
    }
  }
  if (ok && (flags & OCSP_NOCERTS) == 0) {
    ok = push_cert_ref(&sig->certs, signer);
    for (int i = 0; ok && i < sk_X509_num(certs); i++)
      ok = push_cert_ref(&sig->certs, sk_X509_value(certs, i));
  }
  if (!ok) {
    OCSP_SIGNATURE_free(req->optionalSignature);
    req->optionalSignature = nullptr;
    return 0;
  }
  return 1;
}

extern "C" int OCSP_request_onereq_count(OCSP_REQUEST* req) {
  return sk_OCSP_ONEREQ_num(req->tbsRequest.requestList);
}

extern "C" OCSP_ONEREQ* OCSP_request_onereq_get0(OCSP_REQUEST* req, int i) {
  return sk_OCSP_ONEREQ_value(req->tbsRequest.requestList, i);
}

extern "C" OCSP_CERTID* OCSP_onereq_get0_id(OCSP_ONEREQ* one) { return one->reqCert; }

// Tests for the signature structure, not its content: OCSP_request_add1_cert creates one too, so
// this turns 1 after that call as well.
extern "C" int OCSP_request_is_signed(OCSP_REQUEST* req) {
  return req->optionalSignature != nullptr ? 1 : 0;
}
