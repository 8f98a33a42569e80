// The nonce extension of requests and basic responses: adding one (the
// caller's bytes or fresh random ones), comparing the two sides, copying the
// request's into the response.
#include <algorithm>

#include "crypto/ocsp/ocsp_local.h"
#include "tolvane/asn1.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"
#include "tolvane/ocsp.h"
#include "tolvane/rand.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// Adds, compares and copies nonces as the already encoded value of an extension. Both add
// functions hand the address of their message's list to add1_nonce, which builds the encoding in a
// scratch buffer and frees it once the extension is made. Checking and copying look only at the
// first nonce in a list.
constexpr const char source_path[] = "crypto/ocsp/ocsp_ext_nonce";

constexpr int default_nonce_length = 16;

// The extension value holds the nonce as a complete OCTET STRING.
int add1_nonce(STACK_OF(X509_EXTENSION)** exts, const unsigned char* val, int len) {
  // A length of zero or less means 16 even when val is given, so val must then have 16 readable
  // bytes.
  if (len <= 0) len = default_nonce_length;
  // For 16 bytes this is 18: one tag byte, one length byte and the content.
  const int value_length = ASN1_object_size(0, len, V_ASN1_OCTET_STRING);
  if (value_length <= 0) return 0;
  auto* buf = static_cast<unsigned char*>(
      CRYPTO_malloc(static_cast<size_t>(value_length), source_path, __LINE__));
  if (buf == nullptr) return 0;
  unsigned char* p = buf;
  ASN1_put_object(&p, 0, len, V_ASN1_OCTET_STRING, V_ASN1_UNIVERSAL);
  int ret = 0;
  if (val != nullptr) {
    // ASN1_put_object has moved p past the tag and length, so the content lands behind them.
    std::copy(val, val + len, p);
    ret = 1;
  } else {
    ret = RAND_bytes(p, len) > 0 ? 1 : 0;
  }
  if (ret == 1) {
    ASN1_OCTET_STRING os{};
    os.type = V_ASN1_OCTET_STRING;
    os.length = value_length;
    os.data = buf;
    // Replacing keeps a second call from leaving two nonces in the list.
    ret = X509V3_add1_i2d(exts, NID_OCSP_Nonce, &os, 0, X509V3_ADD_REPLACE) > 0 ? 1 : 0;
  }
  CRYPTO_free(buf, source_path, __LINE__);
  return ret;
}

X509_EXTENSION* first_nonce(const STACK_OF(X509_EXTENSION)* exts) {
  return X509v3_get_ext(exts, X509v3_get_ext_by_NID(exts, NID_OCSP_Nonce, -1));
}

}  // namespace

extern "C" int OCSP_request_add1_nonce(OCSP_REQUEST* req, unsigned char* val, int len) {
  return add1_nonce(&req->tbsRequest.requestExtensions, val, len);
}

extern "C" int OCSP_basic_add1_nonce(OCSP_BASICRESP* resp, unsigned char* val, int len) {
  return add1_nonce(&resp->tbsResponseData.responseExtensions, val, len);
}

// Returns 1 for equal nonces, 0 for different ones, 2 when neither side has one, 3 when only the
// response has one and -1 when only the request has one. Since -1 is nonzero, callers need to test
// the sign.
extern "C" int OCSP_check_nonce(OCSP_REQUEST* req, OCSP_BASICRESP* bs) {
  X509_EXTENSION* req_ext = first_nonce(req->tbsRequest.requestExtensions);
  X509_EXTENSION* resp_ext = first_nonce(bs->tbsResponseData.responseExtensions);
  if (req_ext == nullptr && resp_ext == nullptr) return 2;
  if (req_ext != nullptr && resp_ext == nullptr) return -1;
  if (req_ext == nullptr) return 3;
  return ASN1_STRING_cmp(X509_EXTENSION_get_data(req_ext), X509_EXTENSION_get_data(resp_ext)) == 0
             ? 1
             : 0;
}

extern "C" int OCSP_copy_nonce(OCSP_BASICRESP* resp, OCSP_REQUEST* req) {
  X509_EXTENSION* req_ext = first_nonce(req->tbsRequest.requestExtensions);
  if (req_ext == nullptr) return 2;
  // Position -1 appends, so a nonce already in the response stays ahead of this one and
  // first_nonce keeps finding the older.
  return OCSP_BASICRESP_add_ext(resp, req_ext, -1);
}
