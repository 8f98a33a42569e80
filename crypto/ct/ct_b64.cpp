// SCTs and logs from base64 texts.
#include <cstring>

#include "crypto/ct/ct_local.h"
#include "tolvane/crypto.h"
#include "tolvane/x509.h"

namespace {

// Builds SCTs and CT logs from base64 strings. ct_base64_decode turns a text into a heap buffer
// and a length, and the two constructors pass such buffers to setters or parsers. Log id and
// extension buffers become the SCT's property, while signature and key buffers are only parsed and
// then freed here. A failing constructor releases whatever it had built so far.
constexpr const char source_path[] = "crypto/ct/ct_b64";

// The default argument is evaluated at the call site, so the recorded line is that of the caller
// of raise.
void raise(int func, int reason,
           int line = static_cast<int>(std::source_location::current().line())) {
  ct_raise(func, reason, source_path, line);
}

void free_bytes(unsigned char* p) { CRYPTO_free(p, source_path, __LINE__); }

// Reads the signature part from its base64 text into the SCT.
bool set_signature_from_base64(SCT* sct, const char* signature_base64) {
  unsigned char* dec = nullptr;
  const int declen = ct_base64_decode(signature_base64, &dec);
  if (declen < 0) {
    raise(CT_F_SCT_NEW_FROM_BASE64, CT_R_BASE64_DECODE_ERROR);
    return false;
  }
  // The parser gets a separate cursor it may move, since dec must keep the start of the buffer for
  // the release below. That release follows at once, so the SCT must hold its own copy of the
  // signature.
  const unsigned char* p = dec;
  const bool ok = o2i_SCT_signature(sct, &p, static_cast<size_t>(declen)) > 0;
  free_bytes(dec);
  return ok;
}

}  // namespace

// *out is written only on success, and the buffer then belongs to the caller. On -1 it keeps its
// previous value.
int ct_base64_decode(const char* in, unsigned char** out) {
  const size_t inlen = std::strlen(in);
  if (inlen == 0) {
    *out = nullptr;
    return 0;
  }
  // The block decoder takes an int length; longer texts are no base64 of a
  // key or an SCT part.
  if (inlen > 0x7ffffff0) {
    raise(CT_F_CT_BASE64_DECODE, CT_R_BASE64_DECODE_ERROR);
    return -1;
  }
  // Four characters give three bytes, so "AQID" needs 3. A text shorter than four characters gives
  // 0, and the request is raised to one byte.
  const size_t outlen = (inlen / 4) * 3;
  auto* outbuf =
      static_cast<unsigned char*>(CRYPTO_malloc(outlen > 0 ? outlen : 1, source_path, __LINE__));
  if (outbuf == nullptr) {
    raise(CT_F_CT_BASE64_DECODE, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  int declen =
      EVP_DecodeBlock(outbuf, reinterpret_cast<const unsigned char*>(in), static_cast<int>(inlen));
  if (declen < 0) {
    raise(CT_F_CT_BASE64_DECODE, CT_R_BASE64_DECODE_ERROR);
    free_bytes(outbuf);
    return -1;
  }
  // The block decoder counts padding as data.
  for (size_t i = inlen; i > 0 && in[i - 1] == '='; --i) {
    // One or two padding characters are taken off: "AQI=" decodes to 3 and ends as 2, "AQ==" ends
    // as 1. A third one fails, as does padding that would push the length below 0.
    if (inlen - i == 2 || declen == 0) {
      free_bytes(outbuf);
      return -1;
    }
    --declen;
  }
  *out = outbuf;
  return declen;
}

extern "C" {

SCT* SCT_new_from_base64(unsigned char version, const char* logid_base64,
                         ct_log_entry_type_t entry_type, uint64_t timestamp,
                         const char* extensions_base64, const char* signature_base64) {
  SCT* sct = SCT_new();
  if (sct == nullptr) {
    raise(CT_F_SCT_NEW_FROM_BASE64, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // Only v1 is understood; the setter refuses every other version.
  if (!SCT_set_version(sct, static_cast<sct_version_t>(version))) {
    raise(CT_F_SCT_NEW_FROM_BASE64, CT_R_SCT_UNSUPPORTED_VERSION);
    SCT_free(sct);
    return nullptr;
  }
  unsigned char* dec = nullptr;
  int declen = ct_base64_decode(logid_base64, &dec);
  if (declen < 0) {
    raise(CT_F_SCT_NEW_FROM_BASE64, CT_R_BASE64_DECODE_ERROR);
    SCT_free(sct);
    return nullptr;
  }
  // On success the SCT owns dec; on refusal the buffer is still ours and is freed separately.
  if (!SCT_set0_log_id(sct, dec, static_cast<size_t>(declen))) {
    free_bytes(dec);
    SCT_free(sct);
    return nullptr;
  }
  declen = ct_base64_decode(extensions_base64, &dec);
  // After a failure here dec still points at the log id, which the SCT already owns, so only the
  // SCT is freed.
  if (declen < 0) {
    raise(CT_F_SCT_NEW_FROM_BASE64, CT_R_BASE64_DECODE_ERROR);
    SCT_free(sct);
    return nullptr;
  }
  SCT_set0_extensions(sct, dec, static_cast<size_t>(declen));
  if (!set_signature_from_base64(sct, signature_base64)) {
    SCT_free(sct);
    return nullptr;
  }
  SCT_set_timestamp(sct, timestamp);
  if (!SCT_set_log_entry_type(sct, entry_type)) {
    SCT_free(sct);
    return nullptr;
  }
  return sct;
}

int CTLOG_new_from_base64(CTLOG** ct_log, const char* pkey_base64, const char* name) {
  if (ct_log == nullptr) {
    raise(CT_F_CTLOG_NEW_FROM_BASE64, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  unsigned char* pkey_der = nullptr;
  const int pkey_der_len = ct_base64_decode(pkey_base64, &pkey_der);
  if (pkey_der_len < 0) {
    raise(CT_F_CTLOG_NEW_FROM_BASE64, CT_R_LOG_CONF_INVALID_KEY);
    return 0;
  }
  const unsigned char* p = pkey_der;
  EVP_PKEY* pkey = d2i_PUBKEY(nullptr, &p, pkey_der_len);
  free_bytes(pkey_der);
  if (pkey == nullptr) {
    raise(CT_F_CTLOG_NEW_FROM_BASE64, CT_R_LOG_CONF_INVALID_KEY);
    return 0;
  }
  *ct_log = CTLOG_new(pkey, name);
  // CTLOG_new takes over the key only when it succeeds, so a failure leaves it to be freed here.
  if (*ct_log == nullptr) {
    EVP_PKEY_free(pkey);
    return 0;
  }
  return 1;
}

}  // extern "C"
