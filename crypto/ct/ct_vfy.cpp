// The signature check of one SCT over the data its log signed.
#include "crypto/ct/ct_local.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char source_path[] = "crypto/ct/ct_vfy";

// The default argument is evaluated where raise is called, so the reported line is that of the
// failing check and not of this helper.
void raise(int reason, int line = static_cast<int>(std::source_location::current().line())) {
  ct_raise(CT_F_SCT_CTX_VERIFY, reason, source_path, line);
}

// The signature type of a certificate timestamp.
constexpr unsigned char signature_type_certificate_timestamp = 0;

// Writes the low n bytes of v, most significant first: 0x010203 in three bytes gives 01 02 03.
// Higher bits are dropped silently, hence the 0xffffff check before the DER length is written.
template <size_t n>
void put_be(unsigned char (&out)[n], uint64_t v) {
  for (size_t i = n; i > 0; --i) {
    out[i - 1] = static_cast<unsigned char>(v & 0xff);
    v >>= 8;
  }
}

// Feeds the signed data; false when the DER for the entry type is absent
// or a feed fails.
bool feed_signed_data(EVP_MD_CTX* ctx, const SCT_CTX* sctx, const SCT* sct) {
  // Byte 0 is the version, 1 the signature type, 2 to 9 the big-endian timestamp, 10 and 11 the
  // entry type. The layout must match byte for byte what the log signed.
  unsigned char header[12];
  header[0] = static_cast<unsigned char>(sct->version);
  header[1] = signature_type_certificate_timestamp;
  unsigned char field[8];
  put_be(field, sct->timestamp);
  for (size_t i = 0; i < 8; ++i) header[2 + i] = field[i];
  header[10] = 0;
  header[11] = static_cast<unsigned char>(sct->entry_type);
  if (!EVP_DigestVerifyUpdate(ctx, header, sizeof header)) return false;

  const unsigned char* der = sctx->certder;
  size_t der_len = sctx->certderlen;
  if (sct->entry_type == CT_LOG_ENTRY_TYPE_PRECERT) {
    // For a precertificate the issuer key hash is signed ahead of the DER, with no length field of
    // its own.
    if (!EVP_DigestVerifyUpdate(ctx, sctx->ihash, sctx->ihashlen)) return false;
    der = sctx->preder;
    der_len = sctx->prederlen;
  }
  // The length field has three bytes.
  if (der == nullptr || der_len > 0xffffff) return false;
  unsigned char der_len_field[3];
  put_be(der_len_field, der_len);
  if (!EVP_DigestVerifyUpdate(ctx, der_len_field, sizeof der_len_field)) return false;
  if (!EVP_DigestVerifyUpdate(ctx, der, der_len)) return false;

  unsigned char ext_len_field[2];
  put_be(ext_len_field, sct->ext_len);
  if (!EVP_DigestVerifyUpdate(ctx, ext_len_field, sizeof ext_len_field)) return false;
  return sct->ext_len == 0 || EVP_DigestVerifyUpdate(ctx, sct->ext, sct->ext_len);
}

}  // namespace

// Returns 1 for a valid signature and 0 for a failed check. The result of EVP_DigestVerifyFinal is
// passed on and can be negative for other errors, so callers must compare with 1.
int SCT_CTX_verify(const SCT_CTX* sctx, const SCT* sct) {
  if (!SCT_is_complete(sct) || sctx->pkey == nullptr ||
      sct->entry_type == CT_LOG_ENTRY_TYPE_NOT_SET ||
      (sct->entry_type == CT_LOG_ENTRY_TYPE_PRECERT && sctx->ihash == nullptr)) {
    raise(CT_R_SCT_NOT_SET);
    return 0;
  }
  if (sct->version != SCT_VERSION_V1) {
    raise(CT_R_SCT_UNSUPPORTED_VERSION);
    return 0;
  }
  // Comparing the lengths first keeps the memory comparison within both hashes.
  if (sct->log_id_len != sctx->pkeyhashlen ||
      CRYPTO_memcmp(sct->log_id, sctx->pkeyhash, sctx->pkeyhashlen) != 0) {
    raise(CT_R_SCT_LOG_ID_MISMATCH);
    return 0;
  }
  // A timestamp equal to the context's time passes; one millisecond later is refused.
  if (sct->timestamp > sctx->epoch_time_in_ms) {
    raise(CT_R_SCT_FUTURE_TIMESTAMP);
    return 0;
  }
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) return 0;
  int ret = 0;
  if (EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, sctx->pkey) == 1 &&
      feed_signed_data(ctx, sctx, sct)) {
    ret = EVP_DigestVerifyFinal(ctx, sct->sig, sct->sig_len);
    if (ret == 0) raise(CT_R_SCT_INVALID_SIGNATURE);
  }
  EVP_MD_CTX_free(ctx);
  return ret;
}
