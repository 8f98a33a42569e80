// The password-based-encryption table: schemes, pseudo-random functions
// and key-derivation functions by identifier, built in and added by the
// application, and setting up a cipher context from a scheme's parameters.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/evp/p5_crpt2.h"
#include "crypto/evp/pbe_pass.h"
#include "frame/callback.h"
#include "frame/opener_data.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/pkcs12.h"

struct evp_pbe_st {
  int pbe_type;
  int pbe_nid;
  int cipher_nid;
  int md_nid;
  EVP_PBE_KEYGEN* keygen;
};
typedef evp_pbe_st EVP_PBE_CTL;

namespace {

constexpr const char source_path[] = "crypto/evp/evp_pbe";

void raise(int func, int reason) { err_raise(ERR_LIB_EVP, func, reason, source_path); }

OPENER_GLOBAL(TOLVANE_STACK*, app_pbe_algs, nullptr);

constexpr int O = EVP_PBE_TYPE_OUTER, P = EVP_PBE_TYPE_PRF, K = EVP_PBE_TYPE_KDF;

// Sorted by kind, then identifier: the lookup is a binary search.
const EVP_PBE_CTL builtin_pbe[] = {
    {O, 9, 31, 3, PKCS5_PBE_keyivgen},              // PBE-MD2-DES
    {O, 10, 31, 4, PKCS5_PBE_keyivgen},             // PBE-MD5-DES
    {O, 68, 166, 64, PKCS5_PBE_keyivgen},           // PBE-SHA1-RC2-64
    {O, 69, -1, -1, PKCS5_v2_PBKDF2_keyivgen},      // PBKDF2
    {O, 144, 5, 64, PKCS12_PBE_keyivgen},           // PBE-SHA1-RC4-128
    {O, 145, 97, 64, PKCS12_PBE_keyivgen},          // PBE-SHA1-RC4-40
    {O, 146, 44, 64, PKCS12_PBE_keyivgen},          // PBE-SHA1-3DES
    {O, 147, 43, 64, PKCS12_PBE_keyivgen},          // PBE-SHA1-2DES
    {O, 148, 37, 64, PKCS12_PBE_keyivgen},          // PBE-SHA1-RC2-128
    {O, 149, 98, 64, PKCS12_PBE_keyivgen},          // PBE-SHA1-RC2-40
    {O, 161, -1, -1, PKCS5_v2_PBE_keyivgen},        // PBES2
    {O, 168, 166, 3, PKCS5_PBE_keyivgen},           // PBE-MD2-RC2-64
    {O, 169, 166, 4, PKCS5_PBE_keyivgen},           // PBE-MD5-RC2-64
    {O, 170, 31, 64, PKCS5_PBE_keyivgen},           // PBE-SHA1-DES
    {P, 163, -1, 64, nullptr},                      // hmacWithSHA1
    {P, 780, -1, 4, nullptr},                       // HMAC-MD5
    {P, 781, -1, 64, nullptr},                      // HMAC-SHA1
    {P, 797, -1, 4, nullptr},                       // hmacWithMD5
    {P, 798, -1, 675, nullptr},                     // hmacWithSHA224
    {P, 799, -1, 672, nullptr},                     // hmacWithSHA256
    {P, 800, -1, 673, nullptr},                     // hmacWithSHA384
    {P, 801, -1, 674, nullptr},                     // hmacWithSHA512
    {P, 810, -1, 809, nullptr},                     // id-HMACGostR3411-94
    {P, 988, -1, 982, nullptr},                     // id-tc26-hmac-gost-3411-2012-256
    {P, 989, -1, 983, nullptr},                     // id-tc26-hmac-gost-3411-2012-512
    {P, 1193, -1, 1094, nullptr},                   // hmacWithSHA512-224
    {P, 1194, -1, 1095, nullptr},                   // hmacWithSHA512-256
    {K, 69, -1, -1, PKCS5_v2_PBKDF2_keyivgen},      // PBKDF2
    {K, 973, -1, -1, PKCS5_v2_scrypt_keyivgen},     // id-scrypt
};
constexpr size_t builtin_count = sizeof(builtin_pbe) / sizeof(builtin_pbe[0]);

int pbe_cmp(const EVP_PBE_CTL* a, const EVP_PBE_CTL* b) {
  int ret = a->pbe_type - b->pbe_type;
  return ret != 0 ? ret : a->pbe_nid - b->pbe_nid;
}

int builtin_cmp(const void* a, const void* b) {
  return pbe_cmp(static_cast<const EVP_PBE_CTL*>(a), static_cast<const EVP_PBE_CTL*>(b));
}

int app_cmp(const void* a, const void* b) {
  return pbe_cmp(*static_cast<const EVP_PBE_CTL* const*>(a), *static_cast<const EVP_PBE_CTL* const*>(b));
}

void free_pbe_ctl(void* entry) { CRYPTO_free(entry, source_path, __LINE__); }

}  // namespace

extern "C" int EVP_PBE_alg_add_type(int pbe_type, int pbe_nid, int cipher_nid, int md_nid,
                                    EVP_PBE_KEYGEN* keygen) {
  if (*app_pbe_algs == nullptr) *app_pbe_algs = TOLVANE_sk_new(app_cmp);
  auto* entry = static_cast<EVP_PBE_CTL*>(CRYPTO_malloc(sizeof(EVP_PBE_CTL), source_path, __LINE__));
  if (*app_pbe_algs == nullptr || entry == nullptr) {
    CRYPTO_free(entry, source_path, __LINE__);
    raise(EVP_F_EVP_PBE_ALG_ADD_TYPE, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  *entry = {pbe_type, pbe_nid, cipher_nid, md_nid, keygen};
  if (!TOLVANE_sk_push(*app_pbe_algs, entry)) {
    CRYPTO_free(entry, source_path, __LINE__);
    raise(EVP_F_EVP_PBE_ALG_ADD_TYPE, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  return 1;
}

extern "C" int EVP_PBE_alg_add(int nid, const EVP_CIPHER* cipher, const EVP_MD* md, EVP_PBE_KEYGEN* keygen) {
  int cipher_nid = cipher != nullptr ? EVP_CIPHER_nid(cipher) : -1;
  int md_nid = md != nullptr ? EVP_MD_type(md) : -1;
  return EVP_PBE_alg_add_type(EVP_PBE_TYPE_OUTER, nid, cipher_nid, md_nid, keygen);
}

extern "C" int EVP_PBE_find(int type, int pbe_nid, int* pcnid, int* pmnid, EVP_PBE_KEYGEN** pkeygen) {
  if (pbe_nid == NID_undef) return 0;
  EVP_PBE_CTL key{type, pbe_nid, 0, 0, nullptr};
  const EVP_PBE_CTL* found = nullptr;
  if (*app_pbe_algs != nullptr) {
    int i = TOLVANE_sk_find(*app_pbe_algs, &key);
    if (i >= 0) found = static_cast<const EVP_PBE_CTL*>(TOLVANE_sk_value(*app_pbe_algs, i));
  }
  if (found == nullptr) {
    found = static_cast<const EVP_PBE_CTL*>(
        OBJ_bsearch(&key, builtin_pbe, static_cast<int>(builtin_count), sizeof(EVP_PBE_CTL), builtin_cmp));
  }
  if (found == nullptr) return 0;
  if (pcnid != nullptr) *pcnid = found->cipher_nid;
  if (pmnid != nullptr) *pmnid = found->md_nid;
  if (pkeygen != nullptr) *pkeygen = found->keygen;
  return 1;
}

extern "C" int EVP_PBE_get(int* ptype, int* ppbe_nid, size_t num) {
  if (num >= builtin_count) return 0;
  if (ptype != nullptr) *ptype = builtin_pbe[num].pbe_type;
  if (ppbe_nid != nullptr) *ppbe_nid = builtin_pbe[num].pbe_nid;
  return 1;
}

extern "C" void EVP_PBE_cleanup(void) {
  TOLVANE_sk_pop_free(*app_pbe_algs, free_pbe_ctl);
  *app_pbe_algs = nullptr;
}

extern "C" int EVP_PBE_CipherInit(ASN1_OBJECT* pbe_obj, const char* pass, int passlen, ASN1_TYPE* param,
                                  EVP_CIPHER_CTX* ctx, int en_de) {
  int cipher_nid, md_nid;
  EVP_PBE_KEYGEN* keygen;
  if (!EVP_PBE_find(EVP_PBE_TYPE_OUTER, OBJ_obj2nid(pbe_obj), &cipher_nid, &md_nid, &keygen)) {
    raise(EVP_F_EVP_PBE_CIPHERINIT, EVP_R_UNKNOWN_PBE_ALGORITHM);
    char name[80] = "NULL";
    if (pbe_obj != nullptr) i2t_ASN1_OBJECT(name, sizeof name, pbe_obj);
    ERR_add_error_data(2, "TYPE=", name);
    return 0;
  }
  std::optional<size_t> plen = pbe_pass_length(pass, passlen);
  if (!plen) {
    raise(EVP_F_EVP_PBE_CIPHERINIT, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  const EVP_CIPHER* cipher = nullptr;
  if (cipher_nid != -1) {
    cipher = EVP_get_cipherbynid(cipher_nid);
    if (cipher == nullptr) {
      raise(EVP_F_EVP_PBE_CIPHERINIT, EVP_R_UNKNOWN_CIPHER);
      return 0;
    }
  }
  const EVP_MD* md = nullptr;
  if (md_nid != -1) {
    md = EVP_get_digestbynid(md_nid);
    if (md == nullptr) {
      raise(EVP_F_EVP_PBE_CIPHERINIT, EVP_R_UNKNOWN_DIGEST);
      return 0;
    }
  }
  // An application's entry without a generator cannot derive a key.
  if (keygen == nullptr || !frame::invoke_callback(keygen, ctx, pass, static_cast<int>(*plen), param, cipher, md, en_de)) {
    raise(EVP_F_EVP_PBE_CIPHERINIT, EVP_R_KEYGEN_FAILURE);
    return 0;
  }
  return 1;
}
