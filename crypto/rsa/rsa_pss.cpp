// EMSA-PSS of PKCS#1 v2.2 with MGF1: the encoding of a digest with a
// random salt, and the check of a decoded block.
#include <cstring>
#include <memory>

#include "crypto/rsa/rsa_local.h"
#include "tolvane/rand.h"
#include "tolvane/evp.h"

namespace {

// Builds and checks the padded block around a digest in an RSA-PSS signature, leaving the RSA
// operation to the caller. Encoding hashes the digest with a fresh salt, derives a mask from that
// hash and hides the salt under it; checking regenerates the mask, recovers the salt and compares
// the hashes. Both directions use the same arithmetic for the top bits and the salt length, so a
// change in one has to be matched in the other.
constexpr const char* source_path = "crypto/rsa/rsa_pss";
constexpr unsigned char zeroes[8] = {};

// Lets the smart pointer release the digest context on each early return.
struct md_ctx_deleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using md_ctx_ptr = std::unique_ptr<EVP_MD_CTX, md_ctx_deleter>;

// H = Hash(eight zero bytes || mHash || salt).
bool pss_hash(EVP_MD_CTX* ctx, const EVP_MD* md, const unsigned char* mHash, int hLen,
              const unsigned char* salt, int sLen, unsigned char* out) {
  // The salt update is skipped for length 0, because the encoder then passes a null salt.
  return EVP_DigestInit_ex(ctx, md, nullptr) && EVP_DigestUpdate(ctx, zeroes, sizeof zeroes) &&
         EVP_DigestUpdate(ctx, mHash, static_cast<size_t>(hLen)) &&
         (sLen == 0 || EVP_DigestUpdate(ctx, salt, static_cast<size_t>(sLen))) &&
         EVP_DigestFinal_ex(ctx, out, nullptr);
}

}  // namespace

extern "C" {

int RSA_padding_add_PKCS1_PSS(RSA* rsa, unsigned char* EM, const unsigned char* mHash,
                              const EVP_MD* Hash, int sLen) {
  return RSA_padding_add_PKCS1_PSS_mgf1(rsa, EM, mHash, Hash, nullptr, sLen);
}

// EM must have room for RSA_size bytes. On failure it may already be partly written, so its
// content counts only when 1 is returned.
int RSA_padding_add_PKCS1_PSS_mgf1(RSA* rsa, unsigned char* EM, const unsigned char* mHash,
                                   const EVP_MD* Hash, const EVP_MD* mgf1Hash, int sLen) {
  constexpr int func = RSA_F_RSA_PADDING_ADD_PKCS1_PSS_MGF1;
  if (mgf1Hash == nullptr) mgf1Hash = Hash;
  int hLen = EVP_MD_size(Hash);
  if (hLen < 0) return 0;
  if (sLen == PSS_SALT_DIGEST) {
    sLen = hLen;
  } else if (sLen == PSS_SALT_AUTO) {
    // When encoding there is no salt to recover, so auto means the longest one that fits.
    sLen = PSS_SALT_MAX;
  } else if (sLen < PSS_SALT_MAX) {
    rsa_raise(func, RSA_R_SLEN_CHECK_FAILED, source_path);
    return 0;
  }
  // The encoded block is one bit shorter than the modulus, and MSBits counts the bits used in its
  // top byte. For 2048 bits it is 2047 & 7 = 7. For 2049 bits it is 0, so the first of the 257
  // bytes is a plain zero and the block takes the other 256.
  int MSBits = (BN_num_bits(rsa->n) - 1) & 0x7;
  int emLen = RSA_size(rsa);
  if (MSBits == 0) {
    *EM++ = 0;
    --emLen;
  }
  // Besides the hash, the block needs at least the 0x01 separator and the 0xbc trailer.
  if (emLen < hLen + 2) {
    rsa_raise(func, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE, source_path);
    return 0;
  }
  if (sLen == PSS_SALT_MAX) {
    // A 256-byte block with a 32-byte digest leaves 256 - 32 - 2 = 222 bytes for the salt.
    sLen = emLen - hLen - 2;
  } else if (sLen > emLen - hLen - 2) {
    rsa_raise(func, RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE, source_path);
    return 0;
  }
  unsigned char* salt = nullptr;
  if (sLen > 0) {
    salt = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(sLen), source_path, __LINE__));
    if (salt == nullptr) {
      rsa_raise(func, ERR_R_MALLOC_FAILURE, source_path);
      return 0;
    }
  }
  int ret = 0;
  md_ctx_ptr ctx(EVP_MD_CTX_new());
  int maskedDBLen = emLen - hLen - 1;
  unsigned char* H = EM + maskedDBLen;
  // The order is fixed, since H depends on the salt and the mask on H. H is written straight to
  // its final place, and the mask fills the bytes in front of it.
  if (ctx != nullptr && (sLen == 0 || RAND_bytes(salt, sLen) > 0) &&
      pss_hash(ctx.get(), Hash, mHash, hLen, salt, sLen, H) &&
      PKCS1_MGF1(EM, maskedDBLen, H, hLen, mgf1Hash) == 0) {
    // The mask is DB XOR mask with DB = zeros, 0x01, salt.
    unsigned char* p = EM + emLen - sLen - hLen - 2;
    *p++ ^= 0x1;
    for (int i = 0; i < sLen; ++i) *p++ ^= salt[i];
    // Clears the bits above the encoded length, which keeps the block below the modulus as a
    // number: MSBits of 7 gives the mask 0x7F.
    if (MSBits != 0) EM[0] &= static_cast<unsigned char>(0xFF >> (8 - MSBits));
    EM[emLen - 1] = 0xbc;
    ret = 1;
  }
  // Reached on success and on failure alike, so the salt is wiped either way.
  CRYPTO_clear_free(salt, static_cast<size_t>(sLen > 0 ? sLen : 0), source_path, __LINE__);
  return ret;
}

int RSA_verify_PKCS1_PSS(RSA* rsa, const unsigned char* mHash, const EVP_MD* Hash,
                         const unsigned char* EM, int sLen) {
  return RSA_verify_PKCS1_PSS_mgf1(rsa, mHash, Hash, nullptr, EM, sLen);
}

int RSA_verify_PKCS1_PSS_mgf1(RSA* rsa, const unsigned char* mHash, const EVP_MD* Hash,
                              const EVP_MD* mgf1Hash, const unsigned char* EM, int sLen) {
  constexpr int func = RSA_F_RSA_VERIFY_PKCS1_PSS_MGF1;
  md_ctx_ptr ctx(EVP_MD_CTX_new());
  if (ctx == nullptr) return 0;
  if (mgf1Hash == nullptr) mgf1Hash = Hash;
  int hLen = EVP_MD_size(Hash);
  if (hLen < 0) return 0;
  // Unlike in encoding, the auto marker is kept here and later lets a salt of whatever length was
  // recovered pass.
  if (sLen == PSS_SALT_DIGEST) {
    sLen = hLen;
  } else if (sLen < PSS_SALT_MAX) {
    rsa_raise(func, RSA_R_SLEN_CHECK_FAILED, source_path);
    return 0;
  }
  int MSBits = (BN_num_bits(rsa->n) - 1) & 0x7;
  int emLen = RSA_size(rsa);
  // The bits above the encoded length must be zero: MSBits of 7 tests the top bit alone, while
  // MSBits of 0 tests the whole first byte, which is skipped afterwards.
  if (EM[0] & (0xFF << MSBits)) {
    rsa_raise(func, RSA_R_FIRST_OCTET_INVALID, source_path);
    return 0;
  }
  if (MSBits == 0) {
    ++EM;
    --emLen;
  }
  if (emLen < hLen + 2) {
    rsa_raise(func, RSA_R_DATA_TOO_LARGE, source_path);
    return 0;
  }
  if (sLen == PSS_SALT_MAX) {
    sLen = emLen - hLen - 2;
  } else if (sLen > emLen - hLen - 2) {
    rsa_raise(func, RSA_R_DATA_TOO_LARGE, source_path);
    return 0;
  }
  if (EM[emLen - 1] != 0xbc) {
    rsa_raise(func, RSA_R_LAST_OCTET_INVALID, source_path);
    return 0;
  }
  int maskedDBLen = emLen - hLen - 1;
  const unsigned char* H = EM + maskedDBLen;
  auto* DB = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(maskedDBLen), source_path, __LINE__));
  if (DB == nullptr) {
    rsa_raise(func, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  int ret = 0;
  if (PKCS1_MGF1(DB, maskedDBLen, H, hLen, mgf1Hash) == 0) {
    for (int i = 0; i < maskedDBLen; ++i) DB[i] ^= EM[i];
    // The encoder cleared these bits after masking, so the XOR has just put mask bits there. They
    // must go before the scan for zeros.
    if (MSBits != 0) DB[0] &= static_cast<unsigned char>(0xFF >> (8 - MSBits));
    // The scan stops at the last byte, so DB[i] stays inside the buffer even if all of it is zero.
    int i = 0;
    while (i < maskedDBLen - 1 && DB[i] == 0) ++i;
    if (DB[i] != 0x01) {
      rsa_raise(func, RSA_R_SLEN_RECOVERY_FAILED, source_path);
    } else {
      ++i;
      // Everything after the 0x01 byte is salt. With 223 bytes in DB and the 0x01 at index 202, i
      // is now 203 and the salt has 20 bytes.
      int salt_len = maskedDBLen - i;
      unsigned char Hprime[EVP_MAX_MD_SIZE];
      if (sLen != PSS_SALT_AUTO && salt_len != sLen) {
        rsa_raise(func, RSA_R_SLEN_CHECK_FAILED, source_path);
      } else if (pss_hash(ctx.get(), Hash, mHash, hLen, DB + i, salt_len, Hprime)) {
        if (std::memcmp(Hprime, H, static_cast<size_t>(hLen)) != 0)
          rsa_raise(func, RSA_R_BAD_SIGNATURE, source_path);
        else
          ret = 1;
      }
    }
  }
  CRYPTO_free(DB, source_path, __LINE__);
  return ret;
}

}  // extern "C"
