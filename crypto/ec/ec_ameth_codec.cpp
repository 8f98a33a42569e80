// EC keys in SubjectPublicKeyInfo form: the domain parameters in the
// algorithm identifier, the point as the key bits.
#include "crypto/ec/ec_ameth_local.h"

#include "crypto/evp/pkey_local.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

// Converts between an EC_KEY and the algorithm parameters and key bits of a public-key structure,
// with the two parameter helpers also usable on their own, as the CMS code does with the decoding
// one. Parameters take one of two shapes, a curve OID or a SEQUENCE of explicit encoding, and the
// type code travels with the untyped pointer so that it can be read or freed correctly. When
// decoding, the parameters come before the point, which needs a group to be read.
constexpr const char source_path[] = "crypto/ec/ec_ameth_codec";

// An object and a string need different free functions, so ptype must be the one returned together
// with pval.
void free_param(int ptype, void* pval) {
  if (ptype == V_ASN1_OBJECT)
    ASN1_OBJECT_free(static_cast<ASN1_OBJECT*>(pval));
  else
    ASN1_STRING_free(static_cast<ASN1_STRING*>(pval));
}

}  // namespace

bool eckey_param2type(int* pptype, void** ppval, const EC_KEY* ec) {
  const EC_GROUP* group = ec == nullptr ? nullptr : EC_KEY_get0_group(ec);
  if (group == nullptr) {
    ec_raise(EC_F_ECKEY_PARAM2TYPE, EC_R_MISSING_PARAMETERS, source_path, __LINE__);
    return false;
  }
  const int nid = EC_GROUP_get_curve_name(group);
  // The OID form needs both the group's named-curve flag and a known curve; failing either, the
  // parameters are written out in full below.
  if (EC_GROUP_get_asn1_flag(group) && nid != NID_undef) {
    ASN1_OBJECT* obj = OBJ_nid2obj(nid);
    // An identifier can exist without an encoded OID, and an empty one could not be written as
    // parameters.
    if (obj == nullptr || OBJ_length(obj) == 0) {
      ASN1_OBJECT_free(obj);
      ec_raise(EC_F_ECKEY_PARAM2TYPE, EC_R_MISSING_OID, source_path, __LINE__);
      return false;
    }
    *ppval = obj;
    *pptype = V_ASN1_OBJECT;
    return true;
  }
  ASN1_STRING* pstr = ASN1_STRING_new();
  if (pstr == nullptr) return false;
  unsigned char* der = nullptr;
  const int len = i2d_ECParameters(ec, &der);
  if (len <= 0) {
    ASN1_STRING_free(pstr);
    ec_raise(EC_F_ECKEY_PARAM2TYPE, ERR_R_EC_LIB, source_path, __LINE__);
    return false;
  }
  // pstr takes over der, and the caller then owns pstr; the outputs are set just on success.
  ASN1_STRING_set0(pstr, der, len);
  *ppval = pstr;
  *pptype = V_ASN1_SEQUENCE;
  return true;
}

EC_KEY* eckey_type2param(int ptype, const void* pval) {
  if (ptype == V_ASN1_SEQUENCE) {
    const auto* pstr = static_cast<const ASN1_STRING*>(pval);
    // Decoding moves p, so it works on a copy and leaves the string untouched.
    const unsigned char* p = pstr->data;
    EC_KEY* ec = d2i_ECParameters(nullptr, &p, pstr->length);
    if (ec == nullptr) ec_raise(EC_F_ECKEY_TYPE2PARAM, EC_R_DECODE_ERROR, source_path, __LINE__);
    return ec;
  }
  if (ptype == V_ASN1_OBJECT) {
    EC_KEY* ec = EC_KEY_new();
    if (ec == nullptr) {
      ec_raise(EC_F_ECKEY_TYPE2PARAM, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
      return nullptr;
    }
    EC_GROUP* group = EC_GROUP_new_by_curve_name(OBJ_obj2nid(static_cast<const ASN1_OBJECT*>(pval)));
    if (group == nullptr) {
      EC_KEY_free(ec);
      return nullptr;
    }
    // Marks the group as named, so that eckey_param2type writes the OID again when this key is
    // encoded.
    EC_GROUP_set_asn1_flag(group, TOLVANE_EC_NAMED_CURVE);
    const int ok = EC_KEY_set_group(ec, group);
    EC_GROUP_free(group);
    if (ok) return ec;
    EC_KEY_free(ec);
    return nullptr;
  }
  // Other types, including absent parameters, are refused here; the CMS code handles its absent
  // case before calling.
  ec_raise(EC_F_ECKEY_TYPE2PARAM, EC_R_DECODE_ERROR, source_path, __LINE__);
  return nullptr;
}

int eckey_pub_encode(X509_PUBKEY* pub, const EVP_PKEY* pkey) {
  const auto* ec = static_cast<const EC_KEY*>(pkey->pkey);
  void* pval = nullptr;
  int ptype = V_ASN1_UNDEF;
  if (!eckey_param2type(&ptype, &pval, ec)) {
    ec_raise(EC_F_ECKEY_PUB_ENCODE, ERR_R_EC_LIB, source_path, __LINE__);
    return 0;
  }
  unsigned char* penc = nullptr;
  // With a null penc the encoder allocates the buffer. A key without a public point gives length 0
  // and takes the failure path.
  const int penclen = EC_KEY_get0_public_key(ec) == nullptr ? 0 : i2o_ECPublicKey(ec, &penc);
  // Success passes pval and penc to pub, so the frees below belong to the failure path alone.
  if (penclen > 0 && X509_PUBKEY_set0_param(pub, OBJ_nid2obj(EVP_PKEY_EC), ptype, pval, penc, penclen))
    return 1;
  free_param(ptype, pval);
  CRYPTO_free(penc, source_path, __LINE__);
  ec_raise(EC_F_ECKEY_PUB_ENCODE, ERR_R_EC_LIB, source_path, __LINE__);
  return 0;
}

int eckey_pub_decode(EVP_PKEY* pkey, X509_PUBKEY* pub) {
  const unsigned char* p = nullptr;
  int pklen = 0;
  X509_ALGOR* palg = nullptr;
  if (!X509_PUBKEY_get0_param(nullptr, &p, &pklen, &palg, pub)) return 0;
  int ptype = V_ASN1_UNDEF;
  const void* pval = nullptr;
  X509_ALGOR_get0(nullptr, &ptype, &pval, palg);
  EC_KEY* ec = eckey_type2param(ptype, pval);
  if (ec == nullptr) {
    ec_raise(EC_F_ECKEY_PUB_DECODE, ERR_R_EC_LIB, source_path, __LINE__);
    return 0;
  }
  // The point is read into the key that already has its group; on failure that key is still owned
  // here and is freed.
  if (o2i_ECPublicKey(&ec, &p, pklen) == nullptr) {
    ec_raise(EC_F_ECKEY_PUB_DECODE, EC_R_DECODE_ERROR, source_path, __LINE__);
    EC_KEY_free(ec);
    return 0;
  }
  if (EVP_PKEY_assign(pkey, EVP_PKEY_EC, ec)) return 1;
  EC_KEY_free(ec);
  return 0;
}
