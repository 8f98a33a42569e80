// Certificates and CRLs fetched over the OCSP family's non-blocking HTTP
// exchange.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_later.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"

namespace {

constexpr const char source_path[] = "crypto/x509/x509_http";

// The response body as the item's record; an error until the exchange is
// linked.
int http_nbio_d2i(OCSP_REQ_CTX* rctx, ASN1_VALUE** pval, const ASN1_ITEM* it) {
  if (OCSP_REQ_CTX_nbio_d2i == nullptr) {
    err_raise(ERR_LIB_X509, 0, X509_R_METHOD_NOT_SUPPORTED, source_path);
    return 0;
  }
  return OCSP_REQ_CTX_nbio_d2i(rctx, pval, it);
}

}  // namespace

extern "C" int X509_http_nbio(OCSP_REQ_CTX* rctx, X509** pcert) {
  return http_nbio_d2i(rctx, reinterpret_cast<ASN1_VALUE**>(pcert), X509_item());
}

extern "C" int X509_CRL_http_nbio(OCSP_REQ_CTX* rctx, X509_CRL** pcrl) {
  return http_nbio_d2i(rctx, reinterpret_cast<ASN1_VALUE**>(pcrl), X509_CRL_item());
}
