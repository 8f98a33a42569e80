// Decryption of encrypted PKCS#8 keys, alone and in shrouded key bags.
#include "crypto/pkcs12/p12_local.h"

extern "C" PKCS8_PRIV_KEY_INFO* PKCS8_decrypt(const X509_SIG* p8, const char* pass, int passlen) {
  return static_cast<PKCS8_PRIV_KEY_INFO*>(
      PKCS12_item_decrypt_d2i(p8->algor, PKCS8_PRIV_KEY_INFO_item(), pass, passlen, p8->digest, 1));
}

extern "C" PKCS8_PRIV_KEY_INFO* PKCS12_decrypt_skey(const PKCS12_SAFEBAG* bag, const char* pass, int passlen) {
  return PKCS8_decrypt(bag->value.shkeybag, pass, passlen);
}
