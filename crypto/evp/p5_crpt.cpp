// PKCS#5 v1.5 password-based encryption (PBES1): key and IV from repeated
// digests of the password and salt.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/evp/pbe_pass.h"
#include "crypto/evp/wiped_buffer.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

constexpr const char source_path[] = "crypto/evp/p5_crpt";

// Every error in this file is reported under the key derivation's function code.
void raise(int reason) { err_raise(ERR_LIB_EVP, EVP_F_PKCS5_PBE_KEYIVGEN, reason, source_path); }

}  // namespace

// Registers nothing; calling it has no effect.
extern "C" void PKCS5_PBE_add(void) {}

// Derives key and IV from the password and the salt and iteration count in param, then initialises
// cctx with them. Returns 1 on success and 0 on failure.
extern "C" int PKCS5_PBE_keyivgen(EVP_CIPHER_CTX* cctx, const char* pass, int passlen, ASN1_TYPE* param,
                                  const EVP_CIPHER* cipher, const EVP_MD* md, int en_de) {
  // The parameters must be a present ASN.1 sequence before they can be unpacked.
  if (param == nullptr || param->type != V_ASN1_SEQUENCE || param->value.sequence == nullptr) {
    raise(EVP_R_DECODE_ERROR);
    return 0;
  }
  // An application's scheme may name no cipher or digest.
  if (cipher == nullptr) {
    raise(EVP_R_NO_CIPHER_SET);
    return 0;
  }
  if (md == nullptr) {
    raise(EVP_R_UNKNOWN_DIGEST);
    return 0;
  }
  auto* pbe = static_cast<PBEPARAM*>(ASN1_TYPE_unpack_sequence(PBEPARAM_item(), param));
  if (pbe == nullptr) {
    raise(EVP_R_DECODE_ERROR);
    return 0;
  }
  wiped_buffer<EVP_MAX_MD_SIZE> md_tmp;
  wiped_buffer<EVP_MAX_KEY_LENGTH> key;
  wiped_buffer<EVP_MAX_IV_LENGTH> iv;
  // Key and IV come from one digest value: the key from its front, the IV
  // from the bytes that end at byte 16.
  int mdsize = EVP_MD_size(md);
  int ivl = EVP_CIPHER_iv_length(cipher);
  int kl = EVP_CIPHER_key_length(cipher);
  // The IV is cut from the digest's first 16 bytes, so a shorter digest is refused unless the
  // cipher takes no IV.
  if (ivl < 0 || ivl > static_cast<int>(iv.size()) || (ivl > 0 && mdsize < static_cast<int>(iv.size()))) {
    raise(EVP_R_INVALID_IV_LENGTH);
    PBEPARAM_free(pbe);
    return 0;
  }
  // The digest is not stretched: MD5's 16 bytes cannot supply a 24-byte key.
  if (kl < 0 || kl > static_cast<int>(key.size()) || kl > mdsize) {
    raise(EVP_R_INVALID_KEY_LENGTH);
    PBEPARAM_free(pbe);
    return 0;
  }
  std::optional<size_t> plen = pbe_pass_length(pass, passlen);
  if (!plen) {
    raise(ERR_R_PASSED_INVALID_ARGUMENT);
    PBEPARAM_free(pbe);
    return 0;
  }
  // A missing iteration count means 1.
  long iter = pbe->iter != nullptr ? ASN1_INTEGER_get(pbe->iter) : 1;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    PBEPARAM_free(pbe);
    return 0;
  }
  bool ok = EVP_DigestInit_ex(ctx, md, nullptr) && EVP_DigestUpdate(ctx, pass, *plen) &&
            EVP_DigestUpdate(ctx, pbe->salt->data, static_cast<size_t>(pbe->salt->length));
  // The salt has been absorbed and the count copied to iter, so the parameters can go before any
  // later exit.
  PBEPARAM_free(pbe);
  ok = ok && EVP_DigestFinal_ex(ctx, md_tmp.bytes, nullptr);
  // The first digest above counts as one iteration, so 1000 means 999 more rounds here, and a
  // count of zero or less still gives one. Each round hashes the previous digest in full.
  for (long i = 1; ok && i < iter; ++i) {
    ok = EVP_DigestInit_ex(ctx, md, nullptr) && EVP_DigestUpdate(ctx, md_tmp.bytes, static_cast<size_t>(mdsize)) &&
         EVP_DigestFinal_ex(ctx, md_tmp.bytes, nullptr);
  }
  EVP_MD_CTX_free(ctx);
  if (!ok) return 0;
  std::memcpy(key.bytes, md_tmp.bytes, static_cast<size_t>(kl));
  // An 8-byte IV comes from bytes 8 to 15, right after an 8-byte key; a longer key overlaps it.
  std::memcpy(iv.bytes, md_tmp.bytes + (iv.size() - static_cast<size_t>(ivl)), static_cast<size_t>(ivl));
  return EVP_CipherInit_ex(cctx, cipher, nullptr, key.bytes, iv.bytes, en_de) ? 1 : 0;
}
