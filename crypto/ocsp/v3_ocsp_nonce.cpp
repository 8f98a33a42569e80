// The nonce extension's method: its value is kept as the complete
// extension value bytes (an OCTET STRING inside the octet string), so the
// method copies bytes in and out without parsing them.
#include <cstdint>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "tolvane/asn1.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/ocsp.h"
#include "tolvane/x509v3.h"

namespace {

// Replaces the usual ASN.1 item with hand-written functions that treat the nonce as raw bytes.
// Decoding stores the whole input in an octet string, and encoding copies the same bytes back out,
// so a nonce survives the round trip unchanged.
constexpr const char source_path[] = "crypto/ocsp/v3_ocsp_nonce";

void* ocsp_nonce_new() { return ASN1_OCTET_STRING_new(); }

void ocsp_nonce_free(void* a) { ASN1_OCTET_STRING_free(static_cast<ASN1_OCTET_STRING*>(a)); }

int i2d_ocsp_nonce(void* a, unsigned char** pp) {
  const auto* os = static_cast<const ASN1_OCTET_STRING*>(a);
  // A null pp asks for the length only. Otherwise *pp must have room for os->length bytes and is
  // moved past them.
  if (pp != nullptr) {
    std::memcpy(*pp, os->data, static_cast<size_t>(os->length));
    *pp += os->length;
  }
  return os->length;
}

void* d2i_ocsp_nonce(void* a, const unsigned char** pp, long length) {
  auto** pos = static_cast<ASN1_OCTET_STRING**>(a);
  ASN1_OCTET_STRING* os = pos != nullptr ? *pos : nullptr;
  const bool own = os == nullptr;
  if (own) os = ASN1_OCTET_STRING_new();
  // The range is tested before the cast, which would otherwise cut a long down to a wrong int.
  if (os == nullptr || length < 0 || length > INT32_MAX ||
      !ASN1_OCTET_STRING_set(os, *pp, static_cast<int>(length))) {
    err_raise(ERR_LIB_OCSP, OCSP_F_D2I_OCSP_NONCE, ERR_R_MALLOC_FAILURE, source_path);
    // Only a string made here is freed; one passed in through a stays the caller's.
    if (own) ASN1_OCTET_STRING_free(os);
    return nullptr;
  }
  *pp += length;
  // Stored last, so a failed call never leaves a freed string in the caller's pointer.
  if (pos != nullptr) *pos = os;
  return os;
}

int i2r_ocsp_nonce(const X509V3_EXT_METHOD* /*method*/, void* nonce, BIO* out, int indent) {
  if (BIO_printf(out, "%*s", indent, "") < 0) return 0;
  return i2a_ASN1_STRING(out, static_cast<const ASN1_OCTET_STRING*>(nonce), V_ASN1_OCTET_STRING) > 0
             ? 1
             : 0;
}

}  // namespace

// With no item in the third slot, the four functions after it do the work.
extern "C" const X509V3_EXT_METHOD v3_ocsp_nonce = {
    NID_OCSP_Nonce, 0,       nullptr, ocsp_nonce_new, ocsp_nonce_free, d2i_ocsp_nonce,
    i2d_ocsp_nonce, nullptr, nullptr, nullptr,        nullptr,         i2r_ocsp_nonce,
    nullptr,        nullptr,
};
