// PKCS#1 v1.5 signatures over a DigestInfo (or the 36 bytes of the TLS
// MD5 and SHA-1 pair).
#include <cstring>

#include "crypto/rsa/rsa_digest.h"
#include "crypto/rsa/rsa_local.h"
#include "frame/callback.h"
#include "tolvane/asn1.h"
#include "tolvane/objects.h"

namespace {

// Builds the DigestInfo block for a digest, signs it with the private key, and verifies signatures
// by building the same block again and comparing bytes. encode_pkcs1 serves both directions:
// RSA_sign pads and encrypts its output, while int_rsa_verify compares it with the decrypted
// signature. The MD5 and SHA-1 pair bypasses the encoding in both directions. A key method with
// its own sign or verify callback takes over before any of this runs.
constexpr const char* source_path = "crypto/rsa/rsa_sign";
// 16 bytes of MD5 followed by 20 of SHA-1, signed bare without a DigestInfo.
constexpr unsigned int md5_sha1_length = 36;
constexpr unsigned int mdc2_length = 16;

// Owns a heap block and wipes it on every return path. length must be the allocated size, because
// the destructor clears that many bytes; copying is disabled since two owners would free the same
// block.
class wiped_buffer {
 public:
  wiped_buffer() = default;
  ~wiped_buffer() { CRYPTO_clear_free(data, static_cast<size_t>(length), source_path, __LINE__); }
  wiped_buffer(const wiped_buffer&) = delete;
  wiped_buffer& operator=(const wiped_buffer&) = delete;
  unsigned char* data = nullptr;
  int length = 0;
};

}  // namespace

// DigestInfo ::= SEQUENCE { SEQUENCE { algorithm OID, NULL }, OCTET STRING }
int encode_pkcs1(unsigned char** out, int* out_len, int type, const unsigned char* m,
                 unsigned int m_len) {
  // The output parameters are written only on success, and the caller then owns the block; the
  // callers here receive it straight into a wiped_buffer.
  const ASN1_OBJECT* obj = OBJ_nid2obj(type);
  if (obj == nullptr) {
    rsa_raise(RSA_F_ENCODE_PKCS1, RSA_R_UNKNOWN_ALGORITHM_TYPE, source_path);
    return 0;
  }
  int oid_len = static_cast<int>(OBJ_length(obj));
  // An object can be known by its number and still carry no OID, and a DigestInfo cannot be built
  // without one.
  if (oid_len == 0) {
    rsa_raise(RSA_F_ENCODE_PKCS1, RSA_R_THE_ASN1_OBJECT_IDENTIFIER_IS_NOT_KNOWN_FOR_THIS_MD,
              source_path);
    return 0;
  }
  // For SHA-256 the OID has 9 bytes: oid_size is 11, algor_content 13 with the two-byte NULL,
  // algor_size 15, digest_size 34, and total 51 with the outer header.
  int oid_size = ASN1_object_size(0, oid_len, V_ASN1_OBJECT);
  int algor_content = oid_size + 2;
  int algor_size = ASN1_object_size(1, algor_content, V_ASN1_SEQUENCE);
  int digest_size = ASN1_object_size(0, static_cast<int>(m_len), V_ASN1_OCTET_STRING);
  // ASN1_object_size returns -1 for a length it cannot represent; added into total, that would
  // make the buffer too small.
  if (oid_size < 0 || algor_size < 0 || digest_size < 0) return 0;
  int total = ASN1_object_size(1, algor_size + digest_size, V_ASN1_SEQUENCE);
  if (total < 0) return 0;
  auto* buf = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(total), source_path, __LINE__));
  if (buf == nullptr) return 0;
  unsigned char* p = buf;
  ASN1_put_object(&p, 1, algor_size + digest_size, V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL);
  ASN1_put_object(&p, 1, algor_content, V_ASN1_SEQUENCE, V_ASN1_UNIVERSAL);
  ASN1_put_object(&p, 0, oid_len, V_ASN1_OBJECT, V_ASN1_UNIVERSAL);
  // ASN1_put_object moves p past the header it writes, but memcpy does not, hence the separate
  // step over the OID.
  std::memcpy(p, OBJ_get0_data(obj), static_cast<size_t>(oid_len));
  p += oid_len;
  *p++ = V_ASN1_NULL;
  *p++ = 0;
  ASN1_put_object(&p, 0, static_cast<int>(m_len), V_ASN1_OCTET_STRING, V_ASN1_UNIVERSAL);
  if (m_len > 0) std::memcpy(p, m, m_len);
  *out = buf;
  *out_len = total;
  return 1;
}

// Works in two modes. With rm null the signature is checked against m; with rm set, m is ignored
// and the digest found in the signature is copied to rm and its length to prm_len.
int int_rsa_verify(int type, const unsigned char* m, unsigned int m_len, unsigned char* rm,
                   size_t* prm_len, const unsigned char* sigbuf, size_t siglen, RSA* rsa) {
  constexpr int func = RSA_F_INT_RSA_VERIFY;
  // The length must match exactly: a signature whose leading zero bytes were dropped is refused.
  if (siglen != static_cast<size_t>(RSA_size(rsa))) {
    rsa_raise(func, RSA_R_WRONG_SIGNATURE_LENGTH, source_path);
    return 0;
  }
  wiped_buffer decrypted;
  decrypted.length = static_cast<int>(siglen);
  decrypted.data = static_cast<unsigned char*>(CRYPTO_malloc(siglen, source_path, __LINE__));
  if (decrypted.data == nullptr) {
    rsa_raise(func, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  int dlen = RSA_public_decrypt(static_cast<int>(siglen), sigbuf, decrypted.data, rsa, RSA_PAD_PKCS1);
  if (dlen <= 0) return 0;
  const unsigned char* block = decrypted.data;
  if (type == rsa_nid::md5_sha1) {
    if (dlen != static_cast<int>(md5_sha1_length)) {
      rsa_raise(func, RSA_R_BAD_SIGNATURE, source_path);
      return 0;
    }
    if (rm != nullptr) {
      std::memcpy(rm, block, md5_sha1_length);
      *prm_len = md5_sha1_length;
      return 1;
    }
    if (m_len != md5_sha1_length) {
      rsa_raise(func, RSA_R_INVALID_MESSAGE_LENGTH, source_path);
      return 0;
    }
    if (std::memcmp(block, m, md5_sha1_length) != 0) {
      rsa_raise(func, RSA_R_BAD_SIGNATURE, source_path);
      return 0;
    }
    return 1;
  }
  // MDC2 signatures may hold a bare OCTET STRING, 04 10 and 16 digest bytes, 18 in all. Any other
  // shape goes on to the DigestInfo comparison below.
  if (type == rsa_nid::mdc2 && dlen == 2 + static_cast<int>(mdc2_length) && block[0] == 0x04 &&
      block[1] == 0x10) {
    if (rm != nullptr) {
      std::memcpy(rm, block + 2, mdc2_length);
      *prm_len = mdc2_length;
      return 1;
    }
    if (m_len != mdc2_length) {
      rsa_raise(func, RSA_R_INVALID_MESSAGE_LENGTH, source_path);
      return 0;
    }
    if (std::memcmp(block + 2, m, mdc2_length) != 0) {
      rsa_raise(func, RSA_R_BAD_SIGNATURE, source_path);
      return 0;
    }
    return 1;
  }
  if (rm != nullptr) {
    int size = rsa_digest_size_of(type);
    if (size < 0) {
      rsa_raise(func, RSA_R_UNKNOWN_ALGORITHM_TYPE, source_path);
      return 0;
    }
    // Without this test the digest pointer computed below could lie before the start of the block.
    if (size > dlen) {
      rsa_raise(func, RSA_R_INVALID_DIGEST_LENGTH, source_path);
      return 0;
    }
    // The digest is taken from the end of the block: with dlen 51 and size 32 it starts at offset
    // 19. The bytes in front are not examined here but by the comparison with the new encoding.
    m_len = static_cast<unsigned int>(size);
    m = block + dlen - size;
  }
  wiped_buffer encoded;
  if (!encode_pkcs1(&encoded.data, &encoded.length, type, m, m_len)) return 0;
  // Comparing whole encodings instead of parsing the block accepts just one form: altered headers,
  // a missing NULL or trailing bytes all fail.
  if (encoded.length != dlen || std::memcmp(encoded.data, block, static_cast<size_t>(dlen)) != 0) {
    rsa_raise(func, RSA_R_BAD_SIGNATURE, source_path);
    return 0;
  }
  // Copied only after the match, so rm stays untouched on failure. m points into decrypted here,
  // which is still alive.
  if (rm != nullptr) {
    std::memcpy(rm, m, m_len);
    *prm_len = m_len;
  }
  return 1;
}

extern "C" {

int RSA_sign(int type, const unsigned char* m, unsigned int m_len, unsigned char* sigret,
             unsigned int* siglen, RSA* rsa) {
  if (rsa->meth->sign != nullptr)
    return frame::invoke_callback(rsa->meth->sign, type, m, m_len, sigret, siglen,
                                  static_cast<const RSA*>(rsa));
  // Stays empty for the MD5 and SHA-1 pair, where block keeps pointing at the caller's m.
  wiped_buffer encoded;
  const unsigned char* block = m;
  int block_len = static_cast<int>(m_len);
  if (type == rsa_nid::md5_sha1) {
    if (m_len != md5_sha1_length) {
      rsa_raise(RSA_F_RSA_SIGN, RSA_R_INVALID_MESSAGE_LENGTH, source_path);
      return 0;
    }
  } else {
    if (!encode_pkcs1(&encoded.data, &encoded.length, type, m, m_len)) return 0;
    block = encoded.data;
    block_len = encoded.length;
  }
  // The 51 bytes of a SHA-256 DigestInfo plus 11 of padding need a modulus of at least 62 bytes.
  if (block_len > RSA_size(rsa) - RSA_PKCS1_PADDING_SIZE) {
    rsa_raise(RSA_F_RSA_SIGN, RSA_R_DIGEST_TOO_BIG_FOR_RSA_KEY, source_path);
    return 0;
  }
  int len = RSA_private_encrypt(block_len, block, sigret, rsa, RSA_PAD_PKCS1);
  if (len <= 0) return 0;
  *siglen = static_cast<unsigned int>(len);
  return 1;
}

int RSA_verify(int type, const unsigned char* m, unsigned int m_len, const unsigned char* sigbuf,
               unsigned int siglen, RSA* rsa) {
  if (rsa->meth->verify != nullptr)
    return frame::invoke_callback(rsa->meth->verify, type, m, m_len, sigbuf, siglen,
                                  static_cast<const RSA*>(rsa));
  return int_rsa_verify(type, m, m_len, nullptr, nullptr, sigbuf, siglen, rsa);
}

}  // extern "C"
