// OCSP requests posted over the HTTP/1.0 exchange.
#include "crypto/ocsp/ocsp_http_local.h"
#include "tolvane/asn1.h"

extern "C" int OCSP_REQ_CTX_set1_req(OCSP_REQ_CTX* rctx, OCSP_REQUEST* req) {
  return OCSP_REQ_CTX_i2d(rctx, OCSP_REQUEST_item(), reinterpret_cast<ASN1_VALUE*>(req));
}

extern "C" OCSP_REQ_CTX* OCSP_sendreq_new(BIO* io, const char* path, OCSP_REQUEST* req,
                                          int maxline) {
  OCSP_REQ_CTX* rctx = OCSP_REQ_CTX_new(io, maxline);
  if (rctx == nullptr) return nullptr;
  // With a null request the context stops after the request line, leaving headers and body for the
  // caller to add.
  if (!OCSP_REQ_CTX_http(rctx, "POST", path) ||
      (req != nullptr && !OCSP_REQ_CTX_set1_req(rctx, req))) {
    OCSP_REQ_CTX_free(rctx);
    return nullptr;
  }
  return rctx;
}

extern "C" int OCSP_sendreq_nbio(OCSP_RESPONSE** presp, OCSP_REQ_CTX* rctx) {
  return OCSP_REQ_CTX_nbio_d2i(rctx, reinterpret_cast<ASN1_VALUE**>(presp), OCSP_RESPONSE_item());
}

extern "C" OCSP_RESPONSE* OCSP_sendreq_bio(BIO* io, const char* path, OCSP_REQUEST* req) {
  OCSP_REQ_CTX* rctx = OCSP_sendreq_new(io, path, req, -1);
  if (rctx == nullptr) return nullptr;
  OCSP_RESPONSE* resp = nullptr;
  int rv;
  do {
    rv = OCSP_sendreq_nbio(&resp, rctx);
  } while (rv == -1 && BIO_should_retry(io));
  OCSP_REQ_CTX_free(rctx);
  return rv == 1 ? resp : nullptr;
}
