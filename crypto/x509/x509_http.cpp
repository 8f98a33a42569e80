// Certificates and CRLs fetched over the OCSP family's non-blocking HTTP
// exchange.
#include "tolvane/ocsp.h"
#include "tolvane/x509.h"

extern "C" int X509_http_nbio(OCSP_REQ_CTX* rctx, X509** pcert) {
  return OCSP_REQ_CTX_nbio_d2i(rctx, reinterpret_cast<ASN1_VALUE**>(pcert), X509_item());
}

extern "C" int X509_CRL_http_nbio(OCSP_REQ_CTX* rctx, X509_CRL** pcrl) {
  return OCSP_REQ_CTX_nbio_d2i(rctx, reinterpret_cast<ASN1_VALUE**>(pcrl), X509_CRL_item());
}
