// PBKDF2 (PKCS#5 v2, RFC 8018) and the PBES2 key/IV generators.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/evp/p5_crpt2.h"
#include "crypto/evp/pbe_pass.h"
#include "crypto/evp/wiped_buffer.h"
#include "frame/callback.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/hmac.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

// Turns a password into key bytes by iterated HMAC and keys a cipher context with them.
// PKCS5_v2_PBE_keyivgen decodes the scheme parameters, sets the named cipher and its parameters on
// the context, then passes the nested derivation parameters to the generator that EVP_PBE_find
// returns. PKCS5_v2_PBKDF2_keyivgen has the signature of such a generator and relies on that
// order: it reads the key length from the cipher already set, derives that many bytes with
// PKCS5_PBKDF2_HMAC and installs the key alone.
constexpr const char source_path[] = "crypto/evp/p5_crpt2";

// The PRF assumed when the parameters carry no prf field, which is the default RFC 8018 gives.
constexpr int nid_hmacWithSHA1 = 163;

}  // namespace

// Output is made in digest-sized blocks, the last one cut short: with a 32-byte digest and keylen
// 40, block 1 fills 32 bytes and block 2 the other 8. A keylen of 0 writes nothing and still
// succeeds once the HMAC is keyed. A failure part-way leaves earlier blocks in out, so the result
// counts only when 1 is returned.
extern "C" int PKCS5_PBKDF2_HMAC(const char* pass, int passlen, const unsigned char* salt, int saltlen, int iter,
                                 const EVP_MD* digest, int keylen, unsigned char* out) {
  int mdlen = EVP_MD_size(digest);
  std::optional<size_t> plen = pbe_pass_length(pass, passlen);
  // A negative saltlen has to stop here, since the cast to size_t below would turn it into a huge
  // length.
  if (mdlen < 0 || !plen || saltlen < 0) return 0;
  // The password keys the context once. HMAC_Init_ex without a key starts
  // the next HMAC from the keyed inner state, and HMAC_Final finishes from
  // the keyed outer one: an iteration copies two digest states, never the
  // whole context.
  HMAC_CTX* hmac = HMAC_CTX_new();
  // A null key would mean "reuse the previous key" to HMAC_Init_ex, and this new context has none,
  // so a null password is swapped for a non-null pointer.
  bool ok = hmac != nullptr &&
            HMAC_Init_ex(hmac, pass != nullptr ? pass : "", static_cast<int>(*plen), digest, nullptr);
  wiped_buffer<EVP_MAX_MD_SIZE> u;
  unsigned char* p = out;
  for (uint32_t block = 1; ok && keylen > 0; ++block) {
    int n = keylen > mdlen ? mdlen : keylen;
    // The block number follows the salt as four big-endian bytes, counted from 1: block 258
    // becomes 0, 0, 1, 2.
    const unsigned char counter[4] = {static_cast<unsigned char>(block >> 24), static_cast<unsigned char>(block >> 16),
                                      static_cast<unsigned char>(block >> 8), static_cast<unsigned char>(block)};
    ok = HMAC_Init_ex(hmac, nullptr, 0, nullptr, nullptr) && HMAC_Update(hmac, salt, static_cast<size_t>(saltlen)) &&
         HMAC_Update(hmac, counter, 4) && HMAC_Final(hmac, u.bytes, nullptr);
    if (!ok) break;
    std::memcpy(p, u.bytes, static_cast<size_t>(n));
    // The HMAC over salt and counter was the first iteration, so iter 1000 runs this loop 999
    // times.
    for (int j = 1; ok && j < iter; ++j) {
      // The whole digest is fed back even for a shortened last block; only the XOR into the output
      // stops at n bytes.
      ok = HMAC_Init_ex(hmac, nullptr, 0, nullptr, nullptr) && HMAC_Update(hmac, u.bytes, static_cast<size_t>(mdlen)) &&
           HMAC_Final(hmac, u.bytes, nullptr);
      for (int k = 0; ok && k < n; ++k) p[k] ^= u.bytes[k];
    }
    keylen -= n;
    p += n;
  }
  HMAC_CTX_free(hmac);
  return ok ? 1 : 0;
}

extern "C" int PKCS5_PBKDF2_HMAC_SHA1(const char* pass, int passlen, const unsigned char* salt, int saltlen,
                                      int iter, int keylen, unsigned char* out) {
  return PKCS5_PBKDF2_HMAC(pass, passlen, salt, saltlen, iter, EVP_sha1(), keylen, out);
}

extern "C" int PKCS5_v2_PBE_keyivgen(EVP_CIPHER_CTX* ctx, const char* pass, int passlen, ASN1_TYPE* param,
                                     const EVP_CIPHER*, const EVP_MD*, int en_de) {
  auto fail = [](int reason) { err_raise(ERR_LIB_EVP, EVP_F_PKCS5_V2_PBE_KEYIVGEN, reason, source_path); };
  auto* pbe2 = static_cast<PBE2PARAM*>(ASN1_TYPE_unpack_sequence(PBE2PARAM_item(), param));
  if (pbe2 == nullptr) {
    fail(EVP_R_DECODE_ERROR);
    return 0;
  }
  int rv = 0;
  EVP_PBE_KEYGEN* kdf = nullptr;
  const EVP_CIPHER* cipher = nullptr;
  if (!EVP_PBE_find(EVP_PBE_TYPE_KDF, OBJ_obj2nid(pbe2->keyfunc->algorithm), nullptr, nullptr, &kdf) ||
      kdf == nullptr) {
    fail(EVP_R_UNSUPPORTED_KEY_DERIVATION_FUNCTION);
  } else if ((cipher = EVP_get_cipherbyobj(pbe2->encryption->algorithm)) == nullptr) {
    fail(EVP_R_UNSUPPORTED_CIPHER);
  } else if (EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, en_de)) {
    // Only a negative result is an error here; zero lets the derivation go on.
    if (EVP_CIPHER_asn1_to_param(ctx, pbe2->encryption->parameter) < 0) {
      fail(EVP_R_CIPHER_PARAMETER_ERROR);
    } else {
      rv = frame::invoke_callback(kdf, ctx, pass, passlen, pbe2->keyfunc->parameter,
                                  static_cast<const EVP_CIPHER*>(nullptr), static_cast<const EVP_MD*>(nullptr),
                                  en_de);
    }
  }
  PBE2PARAM_free(pbe2);
  return rv;
}

extern "C" int PKCS5_v2_PBKDF2_keyivgen(EVP_CIPHER_CTX* ctx, const char* pass, int passlen, ASN1_TYPE* param,
                                        const EVP_CIPHER*, const EVP_MD*, int en_de) {
  auto fail = [](int reason) { err_raise(ERR_LIB_EVP, EVP_F_PKCS5_V2_PBKDF2_KEYIVGEN, reason, source_path); };
  // The key length below comes from the context's cipher, so one must have been set before this
  // call.
  if (EVP_CIPHER_CTX_cipher(ctx) == nullptr) {
    fail(EVP_R_NO_CIPHER_SET);
    return 0;
  }
  wiped_buffer<EVP_MAX_KEY_LENGTH> key;
  int keylen = EVP_CIPHER_CTX_key_length(ctx);
  // Longer keys than any cipher record's do not fit the key buffer.
  if (keylen < 0 || keylen > static_cast<int>(key.size())) {
    fail(EVP_R_UNSUPPORTED_KEYLENGTH);
    return 0;
  }
  auto* kdf = static_cast<PBKDF2PARAM*>(ASN1_TYPE_unpack_sequence(PBKDF2PARAM_item(), param));
  if (kdf == nullptr) {
    fail(EVP_R_DECODE_ERROR);
    return 0;
  }
  int rv = 0;
  int prf_nid = kdf->prf != nullptr ? OBJ_obj2nid(kdf->prf->algorithm) : nid_hmacWithSHA1;
  int hmac_md_nid = 0;
  const EVP_MD* prfmd = nullptr;
  // The keylength field is optional, but when present it must agree with the cipher: 16 against a
  // cipher wanting 32 is refused.
  if (kdf->keylength != nullptr && ASN1_INTEGER_get(kdf->keylength) != keylen) {
    fail(EVP_R_UNSUPPORTED_KEYLENGTH);
  } else if (!EVP_PBE_find(EVP_PBE_TYPE_PRF, prf_nid, nullptr, &hmac_md_nid, nullptr) ||
             (prfmd = EVP_get_digestbynid(hmac_md_nid)) == nullptr) {
    // The salt is an ASN.1 choice, so its type is checked before the octet_string member is read.
    fail(EVP_R_UNSUPPORTED_PRF);
  } else if (kdf->salt->type != V_ASN1_OCTET_STRING) {
    fail(EVP_R_UNSUPPORTED_SALT_TYPE);
  } else if (PKCS5_PBKDF2_HMAC(pass, passlen, kdf->salt->value.octet_string->data,
                               kdf->salt->value.octet_string->length, static_cast<int>(ASN1_INTEGER_get(kdf->iter)),
                               prfmd, keylen, key.bytes)) {
    // The null cipher and IV arguments keep what the context already holds; only the key is added.
    rv = EVP_CipherInit_ex(ctx, nullptr, nullptr, key.bytes, nullptr, en_de);
  }
  PBKDF2PARAM_free(kdf);
  return rv;
}
