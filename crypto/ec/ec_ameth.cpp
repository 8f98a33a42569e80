// The "EC" key-encoding record: EC keys in the public-key layer, with
// their parameters, sizes, controls and checks.
#include "crypto/ec/ec_ameth_local.h"

#include <cstring>

#include "crypto/asn1/ameth_signer.h"
#include "crypto/evp/pkey_local.h"
#include "tolvane/objects.h"

namespace {

// Supplies the callbacks through which the generic key layer handles a key whose pkey pointer
// holds an EC_KEY, and gathers them in one method record. Most work is passed on to the EC_KEY and
// EC_GROUP functions, with their results translated into the layer's conventions, where
// comparisons give 1 for equal. Decoders build an EC_KEY, hand it over with EVP_PKEY_assign and
// free it themselves if that fails. The public-key codec and the CMS envelope step are reached
// from here but defined separately.
constexpr const char source_path[] = "crypto/ec/ec_ameth";


// The cast is unchecked, so pkey must hold an EC_KEY or null.
const EC_KEY* key_of(const EVP_PKEY* pkey) { return static_cast<const EC_KEY*>(pkey->pkey); }

// Null covers both a missing key and a key without parameters, so callers handle the two with one
// test.
const EC_GROUP* group_of(const EVP_PKEY* pkey) {
  const EC_KEY* ec = key_of(pkey);
  return ec == nullptr ? nullptr : EC_KEY_get0_group(ec);
}

// Gives 1 for equal, 0 for different and -2 when a comparison is impossible. The group comes from
// b alone, so the two keys' parameters are expected to match already.
int eckey_pub_cmp(const EVP_PKEY* a, const EVP_PKEY* b) {
  const EC_GROUP* group = group_of(b);
  const EC_POINT* pa = key_of(a) == nullptr ? nullptr : EC_KEY_get0_public_key(key_of(a));
  const EC_POINT* pb = key_of(b) == nullptr ? nullptr : EC_KEY_get0_public_key(key_of(b));
  if (group == nullptr || pa == nullptr || pb == nullptr) return -2;
  // EC_POINT_cmp reports equality as 0, hence the swap; its error value -1 falls to the default.
  switch (EC_POINT_cmp(group, pa, pb, nullptr)) {
    case 0:
      return 1;
    case 1:
      return 0;
    default:
      return -2;
  }
}

int eckey_pub_print(BIO* bp, const EVP_PKEY* pkey, int indent, ASN1_PCTX*) {
  return do_EC_KEY_print(bp, key_of(pkey), indent, ec_print_kind::public_key);
}

int eckey_priv_print(BIO* bp, const EVP_PKEY* pkey, int indent, ASN1_PCTX*) {
  return do_EC_KEY_print(bp, key_of(pkey), indent, ec_print_kind::private_key);
}

int eckey_param_print(BIO* bp, const EVP_PKEY* pkey, int indent, ASN1_PCTX*) {
  return do_EC_KEY_print(bp, key_of(pkey), indent, ec_print_kind::parameters);
}

// ECDSA_size is the largest DER signature length for the key, not the length of the key itself.
int eckey_pkey_size(const EVP_PKEY* pkey) { return ECDSA_size(key_of(pkey)); }

int eckey_pkey_bits(const EVP_PKEY* pkey) {
  const EC_GROUP* group = group_of(pkey);
  return group == nullptr ? 0 : EC_GROUP_order_bits(group);
}

int eckey_pkey_security_bits(const EVP_PKEY* pkey) {
  const int bits = eckey_pkey_bits(pkey);
  // The order's bit length picks the strength: 521 bits gives 256, 256 gives 128 and 233 gives
  // 112. Below 160 it is half the length, so 112 bits gives 56, and a key without parameters gives
  // 0.
  if (bits >= 512) return 256;
  if (bits >= 384) return 192;
  if (bits >= 256) return 128;
  if (bits >= 224) return 112;
  if (bits >= 160) return 80;
  return bits / 2;
}

int eckey_param_decode(EVP_PKEY* pkey, const unsigned char** pder, int derlen) {
  EC_KEY* ec = d2i_ECParameters(nullptr, pder, derlen);
  if (ec == nullptr) {
    ec_raise(EC_F_ECKEY_PARAM_DECODE, ERR_R_EC_LIB, source_path, __LINE__);
    return 0;
  }
  // On success pkey owns ec; on failure ownership stays here, so it is freed.
  if (EVP_PKEY_assign(pkey, EVP_PKEY_EC, ec)) return 1;
  EC_KEY_free(ec);
  return 0;
}

int eckey_param_encode(const EVP_PKEY* pkey, unsigned char** pder) { return i2d_ECParameters(key_of(pkey), pder); }

int eckey_param_missing(const EVP_PKEY* pkey) { return group_of(pkey) == nullptr ? 1 : 0; }

int eckey_param_copy(EVP_PKEY* to, const EVP_PKEY* from) {
  const EC_GROUP* source = group_of(from);
  if (source == nullptr) return 0;
  EC_GROUP* group = EC_GROUP_dup(source);
  if (group == nullptr) return 0;
  // The target may have no key yet, in which case an empty one is created and attached; an
  // existing key object is kept and just gets a new group.
  EC_KEY* ec = static_cast<EC_KEY*>(to->pkey);
  if (ec == nullptr) {
    if ((ec = EC_KEY_new()) == nullptr || !EVP_PKEY_assign(to, EVP_PKEY_EC, ec)) {
      EC_KEY_free(ec);
      EC_GROUP_free(group);
      return 0;
    }
  }
  const int ok = EC_KEY_set_group(ec, group);
  // EC_KEY_set_group stores its own copy, so this duplicate is released whether or not the call
  // worked.
  EC_GROUP_free(group);
  return ok;
}

int eckey_param_cmp(const EVP_PKEY* a, const EVP_PKEY* b) {
  const EC_GROUP* ga = group_of(a);
  const EC_GROUP* gb = group_of(b);
  if (ga == nullptr || gb == nullptr) return -2;
  // A nonzero result, whether a difference or an error, is reported as not equal.
  return EC_GROUP_cmp(ga, gb, nullptr) == 0 ? 1 : 0;
}

void eckey_pkey_free(EVP_PKEY* pkey) { EC_KEY_free(static_cast<EC_KEY*>(pkey->pkey)); }

int old_ec_priv_decode(EVP_PKEY* pkey, const unsigned char** pder, int derlen) {
  EC_KEY* ec = d2i_ECPrivateKey(nullptr, pder, derlen);
  if (ec == nullptr) {
    ec_raise(EC_F_OLD_EC_PRIV_DECODE, EC_R_DECODE_ERROR, source_path, __LINE__);
    return 0;
  }
  if (EVP_PKEY_assign(pkey, EVP_PKEY_EC, ec)) return 1;
  EC_KEY_free(ec);
  return 0;
}

int old_ec_priv_encode(const EVP_PKEY* pkey, unsigned char** pder) { return i2d_ECPrivateKey(key_of(pkey), pder); }

constexpr int CMS_RECIPINFO_AGREE = 1;

// Commands outside the list return -2, the layer's value for an unsupported operation, which
// callers can tell from a failure returning 0.
int eckey_pkey_ctrl(EVP_PKEY* pkey, int op, long arg1, void* arg2) {
  switch (op) {
    case ASN1_PKEY_CTRL_PKCS7_SIGN:
      // A zero arg1 is the signing direction, which fills in the signer's algorithms; the other
      // direction needs nothing and succeeds.
      return arg1 == 0 ? ameth_pkcs7_signer_setup(pkey, arg2) : 1;
    case ASN1_PKEY_CTRL_CMS_SIGN:
      return arg1 == 0 ? ameth_cms_signer_setup(pkey, arg2) : 1;
    case ASN1_PKEY_CTRL_DEFAULT_MD_NID:
      *static_cast<int*>(arg2) = EVP_PKEY_id(pkey) == EVP_PKEY_SM2 ? NID_sm3 : NID_sha256;
      return 1;
    case ASN1_PKEY_CTRL_CMS_ENVELOPE:
      return eckey_cms_envelope(arg2, arg1);
    case ASN1_PKEY_CTRL_CMS_RI_TYPE:
      *static_cast<int*>(arg2) = CMS_RECIPINFO_AGREE;
      return 1;
    case ASN1_PKEY_CTRL_SET1_TLS_ENCPT:
      // Without this test a negative length such as -1 would become a huge size_t in the cast
      // below. The key must already have its group, since the bytes are decoded as a point on it.
      if (arg1 < 0) return 0;
      return EC_KEY_oct2key(static_cast<EC_KEY*>(pkey->pkey), static_cast<const unsigned char*>(arg2),
                            static_cast<size_t>(arg1), nullptr);
    case ASN1_PKEY_CTRL_GET1_TLS_ENCPT:
      // The encoded point is allocated for the caller, who must free it; the return value is its
      // length, or 0 on failure.
      return static_cast<int>(
          EC_KEY_key2buf(key_of(pkey), POINT_CONVERSION_UNCOMPRESSED, static_cast<unsigned char**>(arg2), nullptr));
    default:
      return -2;
  }
}

// Requires a private key before the general check, which on its own accepts a key holding just the
// public part, as ec_pkey_public_check relies on.
int ec_pkey_check(const EVP_PKEY* pkey) {
  const EC_KEY* ec = key_of(pkey);
  if (EC_KEY_get0_private_key(ec) == nullptr) {
    ec_raise(EC_F_EC_PKEY_CHECK, EC_R_MISSING_PRIVATE_KEY, source_path, __LINE__);
    return 0;
  }
  return EC_KEY_check_key(ec);
}

int ec_pkey_public_check(const EVP_PKEY* pkey) { return EC_KEY_check_key(key_of(pkey)); }

int ec_pkey_param_check(const EVP_PKEY* pkey) {
  const EC_GROUP* group = group_of(pkey);
  if (group == nullptr) {
    ec_raise(EC_F_EC_PKEY_PARAM_CHECK, EC_R_MISSING_PARAMETERS, source_path, __LINE__);
    return 0;
  }
  return EC_GROUP_check(group, nullptr);
}

}  // namespace

constexpr EVP_PKEY_ASN1_METHOD eckey_asn1_meth = [] {
  // Value initialisation leaves hooks not assigned below null.
  EVP_PKEY_ASN1_METHOD r{};
  r.pkey_id = EVP_PKEY_EC;
  r.pkey_base_id = EVP_PKEY_EC;
  r.pkey_flags = 0;
  r.pem_str = "EC";
  r.info = "Tolvane EC algorithm";
  r.pub_decode = eckey_pub_decode;
  r.pub_encode = eckey_pub_encode;
  r.pub_cmp = eckey_pub_cmp;
  r.pub_print = eckey_pub_print;
  r.priv_decode = eckey_priv_decode;
  r.priv_encode = eckey_priv_encode;
  r.priv_print = eckey_priv_print;
  r.pkey_size = eckey_pkey_size;
  r.pkey_bits = eckey_pkey_bits;
  r.pkey_security_bits = eckey_pkey_security_bits;
  r.param_decode = eckey_param_decode;
  r.param_encode = eckey_param_encode;
  r.param_missing = eckey_param_missing;
  r.param_copy = eckey_param_copy;
  r.param_cmp = eckey_param_cmp;
  r.param_print = eckey_param_print;
  r.pkey_free = eckey_pkey_free;
  r.pkey_ctrl = eckey_pkey_ctrl;
  r.old_priv_decode = old_ec_priv_decode;
  r.old_priv_encode = old_ec_priv_encode;
  r.pkey_check = ec_pkey_check;
  r.pkey_public_check = ec_pkey_public_check;
  r.pkey_param_check = ec_pkey_param_check;
  return r;
}();
