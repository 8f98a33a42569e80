// The older signature format: an ASN.1 OCTET STRING holding the data.
#include <cstring>

#include "crypto/rsa/rsa_local.h"
#include "tolvane/asn1.h"

namespace {

// Signs and verifies raw data wrapped as a DER OCTET STRING, so the signed block names no digest
// algorithm. Signing encodes the data into a temporary buffer and hands it to RSA_private_encrypt;
// verifying runs RSA_public_decrypt, parses the result and compares its contents with the caller's
// data. Both ignore their type argument and wipe the temporary buffer when releasing it.
constexpr const char* source_path = "crypto/rsa/rsa_saos";

}  // namespace

extern "C" {

int RSA_sign_ASN1_OCTET_STRING(int /*type*/, const unsigned char* m, unsigned int m_len,
                               unsigned char* sigret, unsigned int* siglen, RSA* rsa) {
  // Twenty bytes of data encode to 22 (tag, length, contents); with the 11 bytes that PKCS#1
  // padding takes, the modulus must have at least 33 bytes.
  int encoded_len = ASN1_object_size(0, static_cast<int>(m_len), V_ASN1_OCTET_STRING);
  int size = RSA_size(rsa);
  if (encoded_len < 0 || encoded_len > size - RSA_PKCS1_PADDING_SIZE) {
    rsa_raise(RSA_F_RSA_SIGN_ASN1_OCTET_STRING, RSA_R_DIGEST_TOO_BIG_FOR_RSA_KEY, source_path);
    return 0;
  }
  auto* buf = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(size) + 1, source_path, __LINE__));
  if (buf == nullptr) {
    rsa_raise(RSA_F_RSA_SIGN_ASN1_OCTET_STRING, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  unsigned char* p = buf;
  ASN1_put_object(&p, 0, static_cast<int>(m_len), V_ASN1_OCTET_STRING, V_ASN1_UNIVERSAL);
  if (m_len > 0) std::memcpy(p, m, m_len);
  int len = RSA_private_encrypt(encoded_len, buf, sigret, rsa, RSA_PAD_PKCS1);
  CRYPTO_clear_free(buf, static_cast<size_t>(size) + 1, source_path, __LINE__);
  if (len <= 0) return 0;
  *siglen = static_cast<unsigned int>(len);
  return 1;
}

int RSA_verify_ASN1_OCTET_STRING(int /*type*/, const unsigned char* m, unsigned int m_len,
                                 unsigned char* sigbuf, unsigned int siglen, RSA* rsa) {
  constexpr int func = RSA_F_RSA_VERIFY_ASN1_OCTET_STRING;
  if (siglen != static_cast<unsigned int>(RSA_size(rsa))) {
    rsa_raise(func, RSA_R_WRONG_SIGNATURE_LENGTH, source_path);
    return 0;
  }
  auto* buf = static_cast<unsigned char*>(CRYPTO_malloc(siglen, source_path, __LINE__));
  if (buf == nullptr) {
    rsa_raise(func, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // Stays 0 when decryption, parsing or the comparison fails, so those cases share the one exit
  // that wipes buf.
  int ret = 0;
  int len = RSA_public_decrypt(static_cast<int>(siglen), sigbuf, buf, rsa, RSA_PAD_PKCS1);
  if (len > 0) {
    const unsigned char* p = buf;
    ASN1_OCTET_STRING* sig = d2i_ASN1_OCTET_STRING(nullptr, &p, len);
    if (sig != nullptr) {
      // The lengths are compared first, so memcmp never reads past the end of either value.
      if (static_cast<unsigned int>(ASN1_STRING_length(sig)) != m_len ||
          std::memcmp(m, ASN1_STRING_get0_data(sig), m_len) != 0)
        rsa_raise(func, RSA_R_BAD_SIGNATURE, source_path);
      else
        ret = 1;
      ASN1_OCTET_STRING_free(sig);
    }
  }
  CRYPTO_clear_free(buf, siglen, source_path, __LINE__);
  return ret;
}

}  // extern "C"
