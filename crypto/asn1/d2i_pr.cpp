// Private keys by key type: the key family's traditional structure first,
// PKCS#8 as the fallback, and a guess of the type from the structure.
#include <climits>

#include "crypto/asn1/ameth_local.h"
#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "crypto/evp/evp_engine.h"
#include "crypto/evp/pkey_local.h"
#include "frame/callback.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"

namespace {

// Decodes and encodes private keys through the method table of the key's type. d2i_AutoPrivateKey
// tries PKCS#8 first, and failing that picks a type by element count and passes it to
// d2i_PrivateKey, which has its own PKCS#8 fallback. The caller's input pointer moves forward only
// on success.
constexpr const char source_path[] = "crypto/asn1/d2i_pr";

constexpr int nid_rsa = 6;
constexpr int nid_dsa = 116;
constexpr int nid_ec = 408;
// Elements of the traditional DSA and EC private-key structures.
constexpr int dsa_private_elements = 6;
constexpr int ec_private_elements = 4;

void raise(int func, int reason) { err_raise(ERR_LIB_ASN1, func, reason, source_path); }

// Moves *pp past the structure even if the conversion to a key then fails, which is why
// d2i_PrivateKey passes its local p.
EVP_PKEY* pkcs8_to_key(const unsigned char** pp, long length) {
  PKCS8_PRIV_KEY_INFO* p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, pp, length);
  if (p8 == nullptr) return nullptr;
  EVP_PKEY* key = EVP_PKCS82PKEY(p8);
  PKCS8_PRIV_KEY_INFO_free(p8);
  return key;
}

// The key at *a (when a is given) becomes key; a different old one is
// released.
void store_key(EVP_PKEY** a, EVP_PKEY* key) {
  if (a == nullptr) return;
  if (*a != key) EVP_PKEY_free(*a);
  *a = key;
}

}  // namespace

extern "C" EVP_PKEY* d2i_PrivateKey(int type, EVP_PKEY** a, const unsigned char** pp, long length) {
  EVP_PKEY* ret;
  if (a == nullptr || *a == nullptr) {
    ret = EVP_PKEY_new();
    if (ret == nullptr) {
      raise(ASN1_F_D2I_PRIVATEKEY, ERR_R_EVP_LIB);
      return nullptr;
    }
  } else {
    ret = *a;
    // The caller's key is decoded into in place, so its old engine reference is given up first.
    ENGINE_finish(ret->engine);
    ret->engine = nullptr;
  }
  const unsigned char* p = *pp;
  if (!EVP_PKEY_set_type(ret, type)) {
    raise(ASN1_F_D2I_PRIVATEKEY, ASN1_R_UNKNOWN_PUBLIC_KEY_TYPE);
    goto err;
  }
  // The callback takes an int, so a larger length is cut to INT_MAX. The fallback reads from the
  // same p and relies on a failed decode leaving it in place.
  if (ret->ameth->old_priv_decode == nullptr ||
      !frame::invoke_callback(ret->ameth->old_priv_decode, ret, &p,
                              static_cast<int>(length < INT_MAX ? length : INT_MAX))) {
    if (ret->ameth->priv_decode == nullptr) {
      raise(ASN1_F_D2I_PRIVATEKEY, ERR_R_ASN1_LIB);
      goto err;
    }
    EVP_PKEY* converted = pkcs8_to_key(&p, length);
    if (converted == nullptr) goto err;
    // Checked before ret is released, so a mismatch leaves *a pointing at a live key.
    if (EVP_PKEY_base_id(converted) != EVP_PKEY_type(type)) {
      EVP_PKEY_free(converted);
      goto err;
    }
    // ret may be the caller's *a, which dangles until it is replaced below; no failure exit may
    // come in between.
    EVP_PKEY_free(ret);
    ret = converted;
  }
  *pp = p;
  if (a != nullptr) *a = ret;
  return ret;
err:
  // Frees a key made here but not the caller's, though that one may have lost its engine and
  // changed its type.
  if (a == nullptr || *a != ret) EVP_PKEY_free(ret);
  return nullptr;
}

extern "C" EVP_PKEY* d2i_AutoPrivateKey(EVP_PKEY** a, const unsigned char** pp, long length) {
  // The mark lets a successful traditional decode discard the errors of the failed PKCS#8 attempt.
  // The exits below each remove it, and keep the errors when there is no key.
  ERR_set_mark();
  const unsigned char* p = *pp;
  if (PKCS8_PRIV_KEY_INFO* p8 = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, length)) {
    EVP_PKEY* ret = EVP_PKCS82PKEY(p8);
    PKCS8_PRIV_KEY_INFO_free(p8);
    ERR_clear_last_mark();
    // Once the PKCS#8 structure has parsed, a failed conversion is final and the traditional forms
    // are not tried.
    if (ret == nullptr) {
      raise(ASN1_F_D2I_AUTOPRIVATEKEY, ASN1_R_UNSUPPORTED_PUBLIC_KEY_TYPE);
      return nullptr;
    }
    *pp = p;
    store_key(a, ret);
    return ret;
  }
  // The traditional structures differ in their element count: six INTEGERs
  // for DSA, four elements for EC, anything else is taken for RSA.
  p = *pp;
  // Decoded just to count its elements; the key itself is read again from *pp. If this parse
  // fails, the count matches neither constant and the RSA attempt reports the error.
  STACK_OF(ASN1_TYPE)* inkey = d2i_ASN1_SEQUENCE_ANY(nullptr, &p, length);
  const int elements = sk_ASN1_TYPE_num(inkey);
  const int keytype = elements == dsa_private_elements  ? nid_dsa
                      : elements == ec_private_elements ? nid_ec
                                                        : nid_rsa;
  sk_ASN1_TYPE_pop_free(inkey, ASN1_TYPE_free);
  EVP_PKEY* ret = d2i_PrivateKey(keytype, a, pp, length);
  if (ret != nullptr)
    ERR_pop_to_mark();
  else
    ERR_clear_last_mark();
  return ret;
}

// The traditional form is preferred and PKCS#8 used when the type lacks it. The result is 0 if the
// PKCS#8 conversion fails and -1 if the type has no encoder.
extern "C" int i2d_PrivateKey(const EVP_PKEY* a, unsigned char** pp) {
  const EVP_PKEY_ASN1_METHOD* ameth = a->ameth;
  if (ameth != nullptr && ameth->old_priv_encode != nullptr)
    return frame::invoke_callback(ameth->old_priv_encode, a, pp);
  if (ameth != nullptr && ameth->priv_encode != nullptr) {
    PKCS8_PRIV_KEY_INFO* p8 = EVP_PKEY2PKCS8(a);
    if (p8 == nullptr) return 0;
    const int ret = i2d_PKCS8_PRIV_KEY_INFO(p8, pp);
    PKCS8_PRIV_KEY_INFO_free(p8);
    return ret;
  }
  raise(ASN1_F_I2D_PRIVATEKEY, ASN1_R_UNSUPPORTED_PUBLIC_KEY_TYPE);
  return -1;
}
