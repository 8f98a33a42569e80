// The SubjectPublicKeyInfo record: its structure, the key it carries
// decoded once on reading, and the parameter accessors the key families use.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "crypto/x509/x509_local.h"
#include "frame/callback.h"
#include "tolvane/err.h"

namespace {

// Ties the encoded key record to a usable key object. Reading a record decodes its key at once and
// caches it in the record, and the getters hand out that cached object. Setting goes the other
// way: the key type's own method fills a new record, which then shares the key by reference count.
// Both directions depend on the method table of the key's type and raise separate errors for an
// unknown type, a missing method and a method that fails.
constexpr const char source_path[] = "crypto/x509/x_pubkey";

void raise(int func, int reason) { err_raise(ERR_LIB_X509, func, reason, source_path); }

// A key that cannot be decoded does not make the record unreadable: the
// errors of the attempt are dropped, and the operations that need the key
// report them when they decode again.
int pubkey_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  auto* pubkey = *reinterpret_cast<X509_PUBKEY**>(pval);
  switch (operation) {
    case ASN1_OP_FREE_POST:
      EVP_PKEY_free(pubkey->pkey);
      return 1;
    case ASN1_OP_D2I_POST: {
      // A record reused for decoding may still hold the key of its former contents, which must not
      // outlive them.
      EVP_PKEY_free(pubkey->pkey);
      pubkey->pkey = nullptr;
      ERR_set_mark();
      // Only -1, no memory for the key object, fails the whole read, and its errors stay queued.
      // On 0 the read succeeds with a null pkey and the queue goes back to the mark.
      if (x509_pubkey_decode(&pubkey->pkey, pubkey) == -1) {
        ERR_clear_last_mark();
        return 0;
      }
      ERR_pop_to_mark();
      return 1;
    }
    default:
      return 1;
  }
}

constexpr ASN1_AUX pubkey_aux = asn1::aux(0, pubkey_cb);

constexpr ASN1_TEMPLATE pubkey_fields[] = {
    asn1::field(offsetof(X509_PUBKEY, algor), "algor", X509_ALGOR_item),
    asn1::field(offsetof(X509_PUBKEY, public_key), "public_key", ASN1_BIT_STRING_item),
};
constexpr ASN1_ITEM pubkey_item = asn1::sequence<X509_PUBKEY>("X509_PUBKEY", pubkey_fields, &pubkey_aux);

}  // namespace

extern "C" const ASN1_ITEM* X509_PUBKEY_item(void) { return &pubkey_item; }
extern "C" X509_PUBKEY* X509_PUBKEY_new(void) { return asn1::make<X509_PUBKEY>(&pubkey_item); }
extern "C" void X509_PUBKEY_free(X509_PUBKEY* a) { asn1::release(a, &pubkey_item); }
extern "C" X509_PUBKEY* d2i_X509_PUBKEY(X509_PUBKEY** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &pubkey_item);
}
extern "C" int i2d_X509_PUBKEY(X509_PUBKEY* a, unsigned char** out) { return asn1::i2d(a, out, &pubkey_item); }

// Returns 1 with a new key in *ppkey, 0 when the key cannot be decoded, or -1 when the key object
// cannot be allocated. On 0 and -1 *ppkey is left untouched.
int x509_pubkey_decode(EVP_PKEY** ppkey, X509_PUBKEY* key) {
  EVP_PKEY* pkey = EVP_PKEY_new();
  if (pkey == nullptr) {
    raise(X509_F_X509_PUBKEY_DECODE, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  // Setting the type comes first because the tests below read the method table through
  // pkey->ameth.
  if (!EVP_PKEY_set_type(pkey, OBJ_obj2nid(key->algor->algorithm))) {
    raise(X509_F_X509_PUBKEY_DECODE, X509_R_UNSUPPORTED_ALGORITHM);
  } else if (pkey->ameth->pub_decode == nullptr) {
    raise(X509_F_X509_PUBKEY_DECODE, X509_R_METHOD_NOT_SUPPORTED);
  } else if (!frame::invoke_callback(pkey->ameth->pub_decode, pkey, key)) {
    raise(X509_F_X509_PUBKEY_DECODE, X509_R_PUBLIC_KEY_DECODE_ERROR);
  } else {
    *ppkey = pkey;
    return 1;
  }
  EVP_PKEY_free(pkey);
  return 0;
}

// Replaces *x with a record for pkey. All work is done on a new record, so a failure leaves *x as
// it was.
extern "C" int X509_PUBKEY_set(X509_PUBKEY** x, EVP_PKEY* pkey) {
  if (x == nullptr || pkey == nullptr) return 0;
  X509_PUBKEY* pk = X509_PUBKEY_new();
  if (pk == nullptr) return 0;
  if (pkey->ameth == nullptr) {
    raise(X509_F_X509_PUBKEY_SET, X509_R_UNSUPPORTED_ALGORITHM);
  } else if (pkey->ameth->pub_encode == nullptr) {
    raise(X509_F_X509_PUBKEY_SET, X509_R_METHOD_NOT_SUPPORTED);
  } else if (!frame::invoke_callback(pkey->ameth->pub_encode, pk, static_cast<const EVP_PKEY*>(pkey))) {
    raise(X509_F_X509_PUBKEY_SET, X509_R_PUBLIC_KEY_ENCODE_ERROR);
  } else {
    X509_PUBKEY_free(*x);
    *x = pk;
    pk->pkey = pkey;
    // The record holds a reference of its own, and the caller keeps the one it came with.
    EVP_PKEY_up_ref(pkey);
    return 1;
  }
  X509_PUBKEY_free(pk);
  return 0;
}

// The key returned still belongs to the record; a caller that needs it longer uses
// X509_PUBKEY_get.
extern "C" EVP_PKEY* X509_PUBKEY_get0(X509_PUBKEY* key) {
  if (key == nullptr || key->public_key == nullptr) return nullptr;
  if (key->pkey != nullptr) return key->pkey;
  // Decoding again only tells why the record holds no key.
  EVP_PKEY* ret = nullptr;
  x509_pubkey_decode(&ret, key);
  // A key that decodes now, although the record holds none, is reported as an internal error. It
  // is not returned, since nobody would own it.
  if (ret != nullptr) {
    raise(X509_F_X509_PUBKEY_GET0, ERR_R_INTERNAL_ERROR);
    EVP_PKEY_free(ret);
  }
  return nullptr;
}

// Returns a reference that the caller must free, so the key can outlive the record.
extern "C" EVP_PKEY* X509_PUBKEY_get(X509_PUBKEY* key) {
  EVP_PKEY* ret = X509_PUBKEY_get0(key);
  if (ret != nullptr && !EVP_PKEY_up_ref(ret)) {
    raise(X509_F_X509_PUBKEY_GET, ERR_R_INTERNAL_ERROR);
    return nullptr;
  }
  return ret;
}

// On success the record owns penc. On failure it has not been taken and stays with the caller. A
// null penc changes the algorithm alone and keeps the present key bits.
extern "C" int X509_PUBKEY_set0_param(X509_PUBKEY* pub, ASN1_OBJECT* aobj, int ptype, void* pval,
                                      unsigned char* penc, int penclen) {
  if (!X509_ALGOR_set0(pub->algor, aobj, ptype, pval)) return 0;
  if (penc == nullptr) return 1;
  ASN1_BIT_STRING* bits = pub->public_key;
  CRYPTO_free(bits->data, source_path, __LINE__);
  bits->data = penc;
  bits->length = penclen;
  // Key bits are whole bytes: no unused bits in the last one.
  bits->flags &= ~0x07L;
  // The flag marks the low three bits, just cleared, as a valid count of unused bits. A penclen of
  // 65 thus stands for exactly 520 key bits.
  bits->flags |= ASN1_STRING_FLAG_BITS_LEFT;
  return 1;
}

// The results point into pub and must not be freed. Each output may be null, but ppklen is
// required whenever pk is given.
extern "C" int X509_PUBKEY_get0_param(ASN1_OBJECT** ppkalg, const unsigned char** pk, int* ppklen,
                                      X509_ALGOR** pa, X509_PUBKEY* pub) {
  if (ppkalg != nullptr) *ppkalg = pub->algor->algorithm;
  if (pk != nullptr) {
    *pk = pub->public_key->data;
    *ppklen = pub->public_key->length;
  }
  if (pa != nullptr) *pa = pub->algor;
  return 1;
}
