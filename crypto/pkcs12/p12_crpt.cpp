// Key and IV of the PKCS#12 password-based schemes, as the
// password-based-encryption table calls for them.
#include "crypto/pkcs12/p12_local.h"
#include "tolvane/crypto.h"

namespace {

// Derives a cipher key and IV from a pass phrase and the encoded salt and count, then starts the
// cipher context with them. Both come from PKCS12_key_gen_utf8 with the same inputs, and only the
// id differs.
constexpr const char source_path[] = "crypto/pkcs12/p12_crpt";

void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  pkcs12_raise(func, reason, source_path, line);
}

}  // namespace

extern "C" void PKCS12_PBE_add(void) {}

extern "C" int PKCS12_PBE_keyivgen(EVP_CIPHER_CTX* ctx, const char* pass, int passlen, ASN1_TYPE* param,
                                   const EVP_CIPHER* cipher, const EVP_MD* md_type, int en_de) {
  // No cipher is reported by the return value alone; no error is raised.
  if (cipher == nullptr) return 0;
  auto* pbe = static_cast<PBEPARAM*>(ASN1_TYPE_unpack_sequence(PBEPARAM_item(), param));
  if (pbe == nullptr) {
    raise(PKCS12_F_PKCS12_PBE_KEYIVGEN, PKCS12_R_DECODE_ERROR);
    return 0;
  }
  // A parameter without a count means one iteration.
  const int iter = pbe->iter != nullptr ? static_cast<int>(ASN1_INTEGER_get(pbe->iter)) : 1;
  unsigned char* salt = pbe->salt->data;
  const int saltlen = pbe->salt->length;
  // Both buffers have fixed size while the derivation writes exactly the length asked for, so each
  // length is checked before its call.
  unsigned char key[EVP_MAX_KEY_LENGTH], iv[EVP_MAX_IV_LENGTH];
  const int keylen = EVP_CIPHER_key_length(cipher), ivlen = EVP_CIPHER_iv_length(cipher);
  int ret = 0;
  // A registered cipher may want more than the buffers hold.
  if (keylen < 0 || keylen > EVP_MAX_KEY_LENGTH ||
      !PKCS12_key_gen_utf8(pass, passlen, salt, saltlen, PKCS12_KEY_ID, iter, keylen, key, md_type)) {
    raise(PKCS12_F_PKCS12_PBE_KEYIVGEN, PKCS12_R_KEY_GEN_ERROR);
  } else if (ivlen < 0 || ivlen > EVP_MAX_IV_LENGTH ||
             !PKCS12_key_gen_utf8(pass, passlen, salt, saltlen, PKCS12_IV_ID, iter, ivlen, iv, md_type)) {
    raise(PKCS12_F_PKCS12_PBE_KEYIVGEN, PKCS12_R_IV_GEN_ERROR);
  } else {
    // salt points into pbe, so pbe can go only after both derivations. Clearing the pointer keeps
    // the free below from releasing it twice.
    PBEPARAM_free(pbe);
    pbe = nullptr;
    ret = EVP_CipherInit_ex(ctx, cipher, nullptr, key, iv, en_de);
  }
  PBEPARAM_free(pbe);
  // The failure paths come through here too, so a key is also wiped when only the IV failed.
  TOLVANE_cleanse(key, sizeof key);
  TOLVANE_cleanse(iv, sizeof iv);
  return ret;
}
