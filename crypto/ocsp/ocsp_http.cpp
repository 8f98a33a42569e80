// The HTTP/1.0 exchange's context and the request it sends: request line,
// header lines and a DER body, assembled in a memory stream.
#include <cstring>
#include <string_view>

#include "crypto/err/err_raise.h"
#include "crypto/ocsp/ocsp_http_local.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

// Assembles a request in the context's memory stream; nothing is sent from here. OCSP_REQ_CTX_http
// comes first because it writes the request line, then any headers, then OCSP_REQ_CTX_i2d, which
// closes the header block and so must be last. The state records how far this got: OHS_HTTP_HEADER
// tells OCSP_REQ_CTX_nbio that the closing blank line is still owed, OHS_ASN1_WRITE_INIT that it
// is already there.
constexpr const char source_path[] = "crypto/ocsp/ocsp_http";

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Text that goes verbatim into the request must not end the line it is in
// (a URL from a certificate could otherwise add lines or requests).
bool fits_request_line(const char* text, bool blanks_allowed) {
  for (const unsigned char c : std::string_view(text)) {
    if (is_control(c) || (!blanks_allowed && c == ' ')) {
      err_raise(ERR_LIB_OCSP, 0, ERR_R_PASSED_INVALID_ARGUMENT, source_path);
      return false;
    }
  }
  return true;
}

bool write_text(BIO* mem, std::string_view text) {
  return text.empty() || BIO_write(mem, text.data(), static_cast<int>(text.size())) ==
                             static_cast<int>(text.size());
}

}  // namespace

extern "C" OCSP_REQ_CTX* OCSP_REQ_CTX_new(BIO* io, int maxline) {
  auto* rctx =
      static_cast<OCSP_REQ_CTX*>(CRYPTO_zalloc(sizeof(OCSP_REQ_CTX), source_path, __LINE__));
  if (rctx == nullptr) return nullptr;
  // Until a request line is written the state is OHS_ERROR, in which OCSP_REQ_CTX_nbio returns 0
  // without touching either stream.
  rctx->state = OHS_ERROR;
  rctx->max_resp_len = ocsp_http_default_max_response;
  rctx->mem = BIO_new(BIO_s_mem());
  rctx->io = io;
  rctx->iobuflen = maxline > 0 ? maxline : ocsp_http_default_line_length;
  rctx->iobuf = static_cast<unsigned char*>(
      CRYPTO_malloc(static_cast<size_t>(rctx->iobuflen), source_path, __LINE__));
  // Both allocations are checked together because OCSP_REQ_CTX_free copes with either one being
  // null.
  if (rctx->iobuf == nullptr || rctx->mem == nullptr) {
    OCSP_REQ_CTX_free(rctx);
    return nullptr;
  }
  return rctx;
}

extern "C" void OCSP_REQ_CTX_free(OCSP_REQ_CTX* rctx) {
  if (rctx == nullptr) return;
  // The io stream is not freed here; it stays the caller's and must live as long as the exchange
  // uses it.
  BIO_free(rctx->mem);
  CRYPTO_free(rctx->iobuf, source_path, __LINE__);
  CRYPTO_free(rctx, source_path, __LINE__);
}

extern "C" BIO* OCSP_REQ_CTX_get0_mem_bio(OCSP_REQ_CTX* rctx) { return rctx->mem; }

extern "C" void OCSP_set_max_response_length(OCSP_REQ_CTX* rctx, unsigned long len) {
  // Zero restores the default of 100 * 1024 = 102400 bytes.
  rctx->max_resp_len = len != 0 ? len : ocsp_http_default_max_response;
}

extern "C" int OCSP_REQ_CTX_http(OCSP_REQ_CTX* rctx, const char* op, const char* path) {
  if (path == nullptr) path = "/";
  if (op == nullptr || !fits_request_line(op, true) || !fits_request_line(path, false)) return 0;
  if (BIO_printf(rctx->mem, "%s %s HTTP/1.0\r\n", op, path) <= 0) return 0;
  rctx->state = OHS_HTTP_HEADER;
  return 1;
}

extern "C" int OCSP_REQ_CTX_add1_header(OCSP_REQ_CTX* rctx, const char* name, const char* value) {
  if (name == nullptr || !fits_request_line(name, true)) return 0;
  if (value != nullptr && !fits_request_line(value, true)) return 0;
  if (!write_text(rctx->mem, name)) return 0;
  // A null value puts the name alone on its line, while an empty one gives the name followed by a
  // colon and a blank.
  if (value != nullptr && (!write_text(rctx->mem, ": ") || !write_text(rctx->mem, value))) return 0;
  if (!write_text(rctx->mem, "\r\n")) return 0;
  rctx->state = OHS_HTTP_HEADER;
  return 1;
}

extern "C" int OCSP_REQ_CTX_i2d(OCSP_REQ_CTX* rctx, const ASN1_ITEM* it, ASN1_VALUE* val) {
  // The first pass has no output and only measures the encoding, because Content-Length has to
  // precede the body.
  const int reqlen = ASN1_item_i2d(val, nullptr, it);
  if (reqlen <= 0) return 0;
  if (BIO_printf(rctx->mem, "Content-Type: application/ocsp-request\r\nContent-Length: %d\r\n\r\n",
                 reqlen) <= 0)
    return 0;
  if (ASN1_item_i2d_bio(it, rctx->mem, val) <= 0) return 0;
  rctx->state = OHS_ASN1_WRITE_INIT;
  return 1;
}
