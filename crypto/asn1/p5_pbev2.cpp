// PBES2 and PBKDF2 parameters (RFC 8018) and the algorithm identifiers
// built from them.
#include <cstddef>
#include <cstring>

#include "crypto/asn1/item.h"
#include "crypto/asn1/p5_pbe_local.h"
#include "crypto/err/err_raise.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/rand.h"
#include "tolvane/x509.h"

namespace {

// Assembles a PBES2 identifier in three steps. pbe2_start makes the record and fills in its
// encryption scheme, a key-derivation builder such as PKCS5_pbkdf2_set makes the other half, and
// pbe2_finish joins them, packs the record to DER and frees it. PKCS5_pbe2_set_iv runs this chain,
// and the scrypt builder uses the same two ends. The item tables drive allocation, freeing and
// coding of both parameter records. Each builder hands its caller an owned identifier, or null.
constexpr const char source_path[] = "crypto/asn1/p5_pbev2";

// Entries are decoded in table order, so the order here is the wire order.
constexpr ASN1_TEMPLATE pbe2_fields[] = {
    asn1::field(offsetof(PBE2PARAM, keyfunc), "keyfunc", X509_ALGOR_item),
    asn1::field(offsetof(PBE2PARAM, encryption), "encryption", X509_ALGOR_item),
};
constexpr ASN1_ITEM pbe2_item = asn1::sequence<PBE2PARAM>("PBE2PARAM", pbe2_fields);

// The salt is typed ANY because the standard allows an algorithm identifier there as well as an
// octet string. A missing keylength or prf stays null in the record, and a null prf stands for
// hmacWithSHA1.
constexpr ASN1_TEMPLATE pbkdf2_fields[] = {
    asn1::field(offsetof(PBKDF2PARAM, salt), "salt", ASN1_ANY_item),
    asn1::field(offsetof(PBKDF2PARAM, iter), "iter", ASN1_INTEGER_item),
    asn1::field(offsetof(PBKDF2PARAM, keylength), "keylength", ASN1_INTEGER_item).optional(),
    asn1::field(offsetof(PBKDF2PARAM, prf), "prf", X509_ALGOR_item).optional(),
};
constexpr ASN1_ITEM pbkdf2_item = asn1::sequence<PBKDF2PARAM>("PBKDF2PARAM", pbkdf2_fields);

void raise(int func, int reason) { err_raise(ERR_LIB_ASN1, func, reason, source_path); }

}  // namespace

extern "C" const ASN1_ITEM* PBE2PARAM_item(void) { return &pbe2_item; }
extern "C" PBE2PARAM* PBE2PARAM_new(void) { return asn1::make<PBE2PARAM>(&pbe2_item); }
extern "C" void PBE2PARAM_free(PBE2PARAM* a) { asn1::release(a, &pbe2_item); }
extern "C" PBE2PARAM* d2i_PBE2PARAM(PBE2PARAM** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &pbe2_item);
}
extern "C" int i2d_PBE2PARAM(PBE2PARAM* a, unsigned char** out) { return asn1::i2d(a, out, &pbe2_item); }

extern "C" const ASN1_ITEM* PBKDF2PARAM_item(void) { return &pbkdf2_item; }
extern "C" PBKDF2PARAM* PBKDF2PARAM_new(void) { return asn1::make<PBKDF2PARAM>(&pbkdf2_item); }
extern "C" void PBKDF2PARAM_free(PBKDF2PARAM* a) { asn1::release(a, &pbkdf2_item); }
extern "C" PBKDF2PARAM* d2i_PBKDF2PARAM(PBKDF2PARAM** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &pbkdf2_item);
}
extern "C" int i2d_PBKDF2PARAM(PBKDF2PARAM* a, unsigned char** out) { return asn1::i2d(a, out, &pbkdf2_item); }

PBE2PARAM* pbe2_start(const EVP_CIPHER* cipher, const unsigned char* aiv, int* prf_nid, int func,
                      int* rc2_keylen) {
  int alg_nid = EVP_CIPHER_type(cipher);
  if (alg_nid == NID_undef) {
    raise(func, ASN1_R_CIPHER_HAS_NO_OBJECT_IDENTIFIER);
    return nullptr;
  }
  PBE2PARAM* pbe2 = PBE2PARAM_new();
  if (pbe2 == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  X509_ALGOR* scheme = pbe2->encryption;
  // The new record already carries a placeholder object, which is released before the cipher's
  // takes its place.
  ASN1_OBJECT_free(scheme->algorithm);
  scheme->algorithm = OBJ_nid2obj(alg_nid);
  scheme->parameter = ASN1_TYPE_new();
  unsigned char iv[EVP_MAX_IV_LENGTH];
  // Tested against the size of iv before a byte is written there. With 0 the cipher takes no IV,
  // and neither aiv nor the random generator is used.
  int ivlen = EVP_CIPHER_iv_length(cipher);
  if (scheme->parameter == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
  } else if (ivlen < 0 || ivlen > static_cast<int>(sizeof iv)) {
    raise(func, ASN1_R_ERROR_SETTING_CIPHER_PARAMS);
  } else if (ivlen == 0 || aiv != nullptr || RAND_bytes(iv, ivlen) > 0) {
    if (ivlen > 0 && aiv != nullptr) std::memcpy(iv, aiv, static_cast<size_t>(ivlen));
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // No key is given: the context only carries the IV, so that EVP_CIPHER_param_to_asn1 can write
    // the parameters in the cipher's own form.
    bool ok = ctx != nullptr && EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, iv, 0) != 0;
    if (ctx == nullptr) {
      raise(func, ERR_R_MALLOC_FAILURE);
    } else if (ok && EVP_CIPHER_param_to_asn1(ctx, scheme->parameter) <= 0) {
      raise(func, ASN1_R_ERROR_SETTING_CIPHER_PARAMS);
      ok = false;
    }
    // A cipher may name its own PRF; the others get HMAC-SHA256.
    if (ok && prf_nid != nullptr && *prf_nid == -1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_PBE_PRF_NID, 0, prf_nid) <= 0) {
      // A cipher without a preference is no failure, so the error of the query is dropped. This
      // empties the whole queue, earlier entries included.
      ERR_clear_error();
      *prf_nid = nid_hmacWithSHA256;
    }
    EVP_CIPHER_CTX_free(ctx);
    if (ok) {
      // The key length is written for RC2 only, whose key length varies.
      *rc2_keylen = alg_nid == nid_rc2_cbc ? EVP_CIPHER_key_length(cipher) : 0;
      return pbe2;
    }
  }
  PBE2PARAM_free(pbe2);
  return nullptr;
}

// Takes a null keyfunc so that callers can pass a builder's result straight in; it is reported as
// ERR_R_MALLOC_FAILURE whatever the cause. Once stored, keyfunc is freed with the record, on
// success as on failure.
X509_ALGOR* pbe2_finish(PBE2PARAM* pbe2, X509_ALGOR* keyfunc, int func) {
  X509_ALGOR* ret = nullptr;
  if (keyfunc != nullptr) {
    X509_ALGOR_free(pbe2->keyfunc);
    pbe2->keyfunc = keyfunc;
    ret = X509_ALGOR_new();
  }
  if (ret != nullptr) {
    ASN1_OBJECT_free(ret->algorithm);
    ret->algorithm = OBJ_nid2obj(nid_pbes2);
    // Packing encodes the record into ret->parameter, so nothing in ret points into pbe2 when it
    // is freed below.
    if (ASN1_TYPE_pack_sequence(&pbe2_item, pbe2, &ret->parameter) == nullptr) {
      X509_ALGOR_free(ret);
      ret = nullptr;
    }
  }
  if (ret == nullptr) raise(func, ERR_R_MALLOC_FAILURE);
  PBE2PARAM_free(pbe2);
  return ret;
}

// Runs as a chain on ok: after the first failure the later steps are skipped and control falls to
// the shared cleanup. A null salt asks for random bytes.
extern "C" X509_ALGOR* PKCS5_pbkdf2_set(int iter, unsigned char* salt, int saltlen, int prf_nid, int keylen) {
  PBKDF2PARAM* kdf = PBKDF2PARAM_new();
  ASN1_OCTET_STRING* osalt = ASN1_OCTET_STRING_new();
  X509_ALGOR* keyfunc = nullptr;
  // A length of 0 selects PKCS5_SALT_LEN even when salt is given, so salt must then point to at
  // least that many bytes.
  if (saltlen == 0) saltlen = PKCS5_SALT_LEN;
  bool ok = kdf != nullptr && osalt != nullptr && saltlen > 0;
  if (ok) {
    // The record owns osalt from here on; clearing the local pointer keeps the cleanup from
    // freeing it a second time.
    ASN1_TYPE_set(kdf->salt, V_ASN1_OCTET_STRING, osalt);
    osalt = nullptr;
    ASN1_STRING* s = kdf->salt->value.octet_string;
    // Null data only makes room for saltlen bytes; they are filled in next.
    ok = ASN1_STRING_set(s, nullptr, saltlen) != 0;
    if (ok && salt != nullptr) {
      std::memcpy(s->data, salt, static_cast<size_t>(saltlen));
    } else if (ok) {
      ok = RAND_bytes(s->data, saltlen) > 0;
    }
  }
  ok = ok && ASN1_INTEGER_set(kdf->iter, iter <= 0 ? PKCS5_DEFAULT_ITER : iter);
  if (ok && keylen > 0) {
    kdf->keylength = ASN1_INTEGER_new();
    ok = kdf->keylength != nullptr && ASN1_INTEGER_set(kdf->keylength, keylen);
  }
  // hmacWithSHA1 is the default, never written.
  if (ok && prf_nid > 0 && prf_nid != nid_hmacWithSHA1) {
    kdf->prf = X509_ALGOR_new();
    ok = kdf->prf != nullptr && X509_ALGOR_set0(kdf->prf, OBJ_nid2obj(prf_nid), V_ASN1_NULL, nullptr);
  }
  if (ok) {
    keyfunc = X509_ALGOR_new();
    ok = keyfunc != nullptr;
  }
  if (ok) {
    ASN1_OBJECT_free(keyfunc->algorithm);
    keyfunc->algorithm = OBJ_nid2obj(nid_id_pbkdf2);
    ok = ASN1_TYPE_pack_sequence(&pbkdf2_item, kdf, &keyfunc->parameter) != nullptr;
  }
  PBKDF2PARAM_free(kdf);
  // Still set only if the salt was never handed to the record.
  ASN1_OCTET_STRING_free(osalt);
  if (ok) return keyfunc;
  raise(ASN1_F_PKCS5_PBKDF2_SET, ERR_R_MALLOC_FAILURE);
  X509_ALGOR_free(keyfunc);
  return nullptr;
}

extern "C" X509_ALGOR* PKCS5_pbe2_set_iv(const EVP_CIPHER* cipher, int iter, unsigned char* salt, int saltlen,
                                         unsigned char* aiv, int prf_nid) {
  int rc2_keylen;
  // A prf_nid of -1 is replaced here before it is passed on. Left at -1, PKCS5_pbkdf2_set would
  // omit the field, which means hmacWithSHA1 and not the cipher's choice.
  PBE2PARAM* pbe2 = pbe2_start(cipher, aiv, &prf_nid, ASN1_F_PKCS5_PBE2_SET_IV, &rc2_keylen);
  if (pbe2 == nullptr) return nullptr;
  // RC2 with a 16-byte key gives rc2_keylen 16, which is written. Another cipher gives 0, passed
  // as -1, and the keylength field is left out.
  return pbe2_finish(pbe2, PKCS5_pbkdf2_set(iter, salt, saltlen, prf_nid, rc2_keylen > 0 ? rc2_keylen : -1),
                     ASN1_F_PKCS5_PBE2_SET_IV);
}

extern "C" X509_ALGOR* PKCS5_pbe2_set(const EVP_CIPHER* cipher, int iter, unsigned char* salt, int saltlen) {
  return PKCS5_pbe2_set_iv(cipher, iter, salt, saltlen, nullptr, -1);
}
