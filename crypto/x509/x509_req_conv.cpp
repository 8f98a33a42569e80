// A self-signed certificate from a request, and a request from a
// certificate.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_crl_local.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"

namespace {

// Each direction makes a new object, fills it through a chain of calls that stops at the first
// failure, and frees it if any step failed. Signing comes last in both chains because it covers
// the fields set before it.
constexpr const char source_path[] = "crypto/x509/x509_req_conv";

}  // namespace

// The request's subject serves as issuer too, so pkey must be the private half of the request's
// key for the signature to verify under the certificate's own key. Validity starts now and runs
// for days: 30 gives 2592000 seconds.
extern "C" X509* X509_REQ_to_X509(X509_REQ* r, int days, EVP_PKEY* pkey) {
  X509* ret = X509_new();
  if (ret == nullptr) {
    err_raise(ERR_LIB_X509, X509_F_X509_REQ_TO_X509, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  // Attributes ask for a version 3 certificate; they are not copied.
  const bool ok = (X509_REQ_get_attr_count(r) == 0 || X509_set_version(ret, 2)) &&
                  X509_set_subject_name(ret, X509_REQ_get_subject_name(r)) &&
                  X509_set_issuer_name(ret, X509_REQ_get_subject_name(r)) &&
                  X509_gmtime_adj(X509_getm_notBefore(ret), 0) != nullptr &&
                  X509_gmtime_adj(X509_getm_notAfter(ret), static_cast<long>(days) * 60 * 60 * 24) != nullptr &&
                  X509_set_pubkey(ret, X509_REQ_get0_pubkey(r)) && X509_sign(ret, pkey, EVP_md5());
  if (!ok) {
    X509_free(ret);
    return nullptr;
  }
  return ret;
}

// Copies the subject and public key but not the certificate's extensions. With a null pkey the
// request is returned unsigned and md is not used.
extern "C" X509_REQ* X509_to_X509_REQ(X509* x, EVP_PKEY* pkey, const EVP_MD* md) {
  X509_REQ* ret = X509_REQ_new();
  if (ret == nullptr) {
    err_raise(ERR_LIB_X509, X509_F_X509_TO_X509_REQ, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  const bool ok = ASN1_INTEGER_set(ret->req_info.version, 0) &&
                  X509_REQ_set_subject_name(ret, X509_get_subject_name(x)) &&
                  X509_REQ_set_pubkey(ret, X509_get0_pubkey(x)) &&
                  (pkey == nullptr || X509_REQ_sign(ret, pkey, md));
  if (!ok) {
    X509_REQ_free(ret);
    return nullptr;
  }
  return ret;
}
