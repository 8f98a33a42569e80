// The pass-phrase key derivation of the traditional encrypted PEM format:
// rounds of digest(previous round, pass phrase, salt), each digested count
// times, give the key and then the IV.
#include <algorithm>

#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/fatal.h"

namespace {

constexpr const char source_path[] = "crypto/evp/evp_key";
constexpr int salt_length = 8;

struct Round {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ~Round() { TOLVANE_cleanse(digest, sizeof(digest)); }
};

bool next_round(EVP_MD_CTX* ctx, const EVP_MD* md, Round* d, bool first, const unsigned char* salt,
                const unsigned char* data, int datal, unsigned int count) {
  if (!EVP_DigestInit_ex(ctx, md, nullptr)) return false;
  if (!first && !EVP_DigestUpdate(ctx, d->digest, d->length)) return false;
  if (!EVP_DigestUpdate(ctx, data, static_cast<size_t>(datal))) return false;
  if (salt != nullptr && !EVP_DigestUpdate(ctx, salt, salt_length)) return false;
  if (!EVP_DigestFinal_ex(ctx, d->digest, &d->length)) return false;
  for (unsigned int i = 1; i < count; ++i) {
    if (!EVP_DigestInit_ex(ctx, md, nullptr) || !EVP_DigestUpdate(ctx, d->digest, d->length) ||
        !EVP_DigestFinal_ex(ctx, d->digest, &d->length))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int EVP_BytesToKey(const EVP_CIPHER* type, const EVP_MD* md, const unsigned char* salt,
                              const unsigned char* data, int datal, int count, unsigned char* key,
                              unsigned char* iv) {
  int nkey = EVP_CIPHER_key_length(type);
  int niv = EVP_CIPHER_iv_length(type);
  if (nkey > EVP_MAX_KEY_LENGTH) TOLVANE_die("assertion failed: nkey <= EVP_MAX_KEY_LENGTH", source_path, __LINE__);
  if (niv > EVP_MAX_IV_LENGTH) TOLVANE_die("assertion failed: niv <= EVP_MAX_IV_LENGTH", source_path, __LINE__);
  if (data == nullptr) return nkey;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) return 0;
  Round d;
  bool ok = true;
  for (bool first = true; ok && (nkey > 0 || niv > 0); first = false) {
    // A digest of no bytes (the null digest) could never fill the key.
    ok = next_round(ctx, md, &d, first, salt, data, datal, static_cast<unsigned int>(count)) && d.length > 0;
    if (!ok) break;
    unsigned int i = 0;
    for (; nkey > 0 && i < d.length; ++i, --nkey) {
      if (key != nullptr) *key++ = d.digest[i];
    }
    for (; niv > 0 && i < d.length; ++i, --niv) {
      if (iv != nullptr) *iv++ = d.digest[i];
    }
  }
  EVP_MD_CTX_free(ctx);
  return ok ? EVP_CIPHER_key_length(type) : 0;
}
