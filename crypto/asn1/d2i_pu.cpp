// Public keys by key type in the families' bare structures: RSAPublicKey,
// the DSA public key, the EC point.
#include "crypto/asn1/asn1_local.h"
#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "tolvane/dsa.h"
#include "tolvane/ec.h"
#include "tolvane/evp.h"
#include "tolvane/rsa.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/d2i_pu";

// decode_into and i2d_PublicKey both switch on these values, so a key type added to one needs a
// case in the other to survive a round trip.
constexpr int nid_rsa = 6;
constexpr int nid_dsa = 116;
constexpr int nid_ec = 408;

void raise(int func, int reason) { err_raise(ERR_LIB_ASN1, func, reason, source_path); }

bool decode_into(EVP_PKEY* ret, const unsigned char** pp, long length) {
  switch (EVP_PKEY_id(ret)) {
    case nid_rsa: {
      // The RSA key is decoded into an object of its own and then attached, while the DSA and EC
      // cases decode straight into the key's pkey slot. A successful assign hands rsa over to ret,
      // which is why that path returns before RSA_free.
      RSA* rsa = d2i_RSAPublicKey(nullptr, pp, length);
      if (rsa != nullptr && EVP_PKEY_assign(ret, nid_rsa, rsa)) return true;
      RSA_free(rsa);
      break;
    }
    case nid_dsa:
      if (d2i_DSAPublicKey(reinterpret_cast<DSA**>(&ret->pkey), pp, length) != nullptr) return true;
      break;
    case nid_ec:
      // The point needs the key's group: a key without one cannot take it.
      if (o2i_ECPublicKey(reinterpret_cast<EC_KEY**>(&ret->pkey), pp, length) != nullptr) return true;
      break;
    default:
      raise(ASN1_F_D2I_PUBLICKEY, ASN1_R_UNKNOWN_PUBLIC_KEY_TYPE);
      return false;
  }
  // Reached by the break of each known type that failed. An unknown type has already raised its
  // own reason and returned.
  raise(ASN1_F_D2I_PUBLICKEY, ERR_R_ASN1_LIB);
  return false;
}

}  // namespace

extern "C" EVP_PKEY* d2i_PublicKey(int type, EVP_PKEY** a, const unsigned char** pp, long length) {
  EVP_PKEY* ret;
  if (a == nullptr || *a == nullptr) {
    ret = EVP_PKEY_new();
    if (ret == nullptr) {
      raise(ASN1_F_D2I_PUBLICKEY, ERR_R_EVP_LIB);
      return nullptr;
    }
  } else {
    ret = *a;
  }
  // The type must be settled before decoding, since decode_into picks the decoder from the key's
  // own id and never sees the type argument.
  if (type != EVP_PKEY_id(ret) && !EVP_PKEY_set_type(ret, type)) {
    raise(ASN1_F_D2I_PUBLICKEY, ERR_R_EVP_LIB);
  } else if (decode_into(ret, pp, length)) {
    // *a is written only on success, so a null *a stays null after a failure.
    if (a != nullptr) *a = ret;
    return ret;
  }
  // Frees only a key made here. A key that came in through *a still belongs to the caller.
  if (a == nullptr || *a != ret) EVP_PKEY_free(ret);
  return nullptr;
}

// Returns what the type's encoder returns, or -1 for a type without one. For EC the output is the
// bare point octets, with no DER around them.
extern "C" int i2d_PublicKey(const EVP_PKEY* a, unsigned char** pp) {
  switch (EVP_PKEY_id(a)) {
    case nid_rsa:
      return i2d_RSAPublicKey(static_cast<const RSA*>(a->pkey), pp);
    case nid_dsa:
      return i2d_DSAPublicKey(static_cast<const DSA*>(a->pkey), pp);
    case nid_ec:
      return i2o_ECPublicKey(static_cast<const EC_KEY*>(a->pkey), pp);
    default:
      raise(ASN1_F_I2D_PUBLICKEY, ASN1_R_UNSUPPORTED_PUBLIC_KEY_TYPE);
      return -1;
  }
}
