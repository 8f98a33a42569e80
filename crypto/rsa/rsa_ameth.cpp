// The RSA and RSA-PSS key-encoding records: keys in SubjectPublicKeyInfo,
// PKCS#8 and PKCS#1 form, their comparison, sizes, check and controls.
#include "crypto/rsa/rsa_ameth.h"

#include "crypto/rsa/rsa_params.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

constexpr const char* source_path = "crypto/rsa/rsa_ameth";

// Method flag of keys whose numbers live outside the key record.
constexpr int method_holds_key = 0x1;

// The PSS restrictions of an RSASSA-PSS identifier; an rsaEncryption
// parameter is not looked at.
int rsa_param_decode(RSA* rsa, const X509_ALGOR* alg) {
  const ASN1_OBJECT* algoid = nullptr;
  int algptype = V_ASN1_UNDEF;
  X509_ALGOR_get0(&algoid, &algptype, nullptr, alg);
  // A PSS identifier without a parameter is accepted and leaves the key without restrictions.
  if (OBJ_obj2nid(algoid) != rsa_nid::rsassa_pss || algptype == V_ASN1_UNDEF) return 1;
  // A parameter that is present must be a SEQUENCE; an explicit NULL is refused for a PSS key,
  // although it is what the encoder writes for plain RSA.
  if (algptype != V_ASN1_SEQUENCE) {
    rsa_raise(RSA_F_RSA_PARAM_DECODE, RSA_R_INVALID_PSS_PARAMETERS, source_path);
    return 0;
  }
  // On failure the key itself is not freed here; attach does that.
  rsa->pss = rsa_pss_decode(alg);
  return rsa->pss != nullptr ? 1 : 0;
}

// The algorithm parameter written for a key: NULL for RSA, the packed
// restrictions (or nothing) for RSA-PSS.
int rsa_param_encode(const EVP_PKEY* pkey, ASN1_STRING** pstr, int* pstrtype) {
  *pstr = nullptr;
  if (!rsa_pkey_is_pss_key(pkey)) {
    *pstrtype = V_ASN1_NULL;
    return 1;
  }
  const RSA* rsa = rsa_of(pkey);
  // A PSS key without restrictions leaves the parameter out, which rsa_param_decode reads back as
  // unrestricted.
  if (rsa->pss == nullptr) {
    *pstrtype = V_ASN1_UNDEF;
    return 1;
  }
  *pstr = ASN1_item_pack(rsa->pss, RSA_PSS_PARAMS_item(), nullptr);
  // The string is still null here, so the caller has nothing to release.
  if (*pstr == nullptr) return 0;
  *pstrtype = V_ASN1_SEQUENCE;
  return 1;
}

// Binds a decoded key to the key object, or frees it.
int attach(EVP_PKEY* pkey, RSA* rsa, const X509_ALGOR* alg) {
  // Restrictions are decoded before the key is assigned, so on either failure this function still
  // owns the key and frees it exactly once. After success it belongs to the key object. A null
  // algorithm skips the parameter step.
  if ((alg != nullptr && !rsa_param_decode(rsa, alg)) || !EVP_PKEY_assign(pkey, pkey->ameth->pkey_id, rsa)) {
    RSA_free(rsa);
    return 0;
  }
  return 1;
}

// Takes the key bytes and the algorithm out of the public key structure, parses the bytes as
// PKCS#1 and lets attach add any PSS restrictions.
int rsa_pub_decode(EVP_PKEY* pkey, X509_PUBKEY* pubkey) {
  const unsigned char* p = nullptr;
  int pklen = 0;
  X509_ALGOR* alg = nullptr;
  if (!X509_PUBKEY_get0_param(nullptr, &p, &pklen, &alg, pubkey)) return 0;
  RSA* rsa = d2i_RSAPublicKey(nullptr, &p, pklen);
  if (rsa == nullptr) {
    rsa_raise(RSA_F_RSA_PUB_DECODE, ERR_R_RSA_LIB, source_path);
    return 0;
  }
  return attach(pkey, rsa, alg);
}

int rsa_pub_encode(X509_PUBKEY* pubkey, const EVP_PKEY* pkey) {
  ASN1_STRING* str = nullptr;
  int strtype = V_ASN1_UNDEF;
  if (!rsa_param_encode(pkey, &str, &strtype)) return 0;
  unsigned char* penc = nullptr;
  // A null output pointer makes the encoder allocate the buffer, which this function then has to
  // hand over or free.
  int penclen = i2d_RSAPublicKey(rsa_of(pkey), &penc);
  if (penclen <= 0) {
    ASN1_STRING_free(str);
    return 0;
  }
  // On success the structure takes over both the parameter string and the encoded key. On failure
  // both are still owned here and are freed below.
  if (X509_PUBKEY_set0_param(pubkey, OBJ_nid2obj(pkey->ameth->pkey_id), strtype, str, penc, penclen)) return 1;
  CRYPTO_free(penc, source_path, __LINE__);
  ASN1_STRING_free(str);
  return 0;
}

// Keys whose numbers the method keeps elsewhere compare equal unless both
// records hold a modulus and an exponent, which then decide.
int rsa_pub_cmp(const EVP_PKEY* a, const EVP_PKEY* b) {
  const RSA* ra = rsa_of(a);
  const RSA* rb = rsa_of(b);
  const bool comparable = ra->n != nullptr && ra->e != nullptr && rb->n != nullptr && rb->e != nullptr;
  // The flag on one record is enough, since the two sets are ORed. Without it, a missing number
  // counts as a mismatch.
  if (!comparable) return ((RSA_flags(ra) | RSA_flags(rb)) & method_holds_key) != 0 ? 1 : 0;
  // The result is 1 for equal and 0 for different, the reverse of BN_cmp, where 0 means equal.
  return BN_cmp(rb->n, ra->n) == 0 && BN_cmp(rb->e, ra->e) == 0 ? 1 : 0;
}

int rsa_priv_decode(EVP_PKEY* pkey, const PKCS8_PRIV_KEY_INFO* p8) {
  const unsigned char* p = nullptr;
  int pklen = 0;
  const X509_ALGOR* alg = nullptr;
  if (!PKCS8_pkey_get0(nullptr, &p, &pklen, &alg, p8)) return 0;
  RSA* rsa = d2i_RSAPrivateKey(nullptr, &p, pklen);
  if (rsa == nullptr) {
    rsa_raise(RSA_F_RSA_PRIV_DECODE, ERR_R_RSA_LIB, source_path);
    return 0;
  }
  // The algorithm goes along here too, so a private PSS key gets its restrictions just as a public
  // one does.
  return attach(pkey, rsa, alg);
}

// Writes the PKCS#1 private key into a PKCS#8 structure, with the same algorithm parameter that
// the public encoding uses.
int rsa_priv_encode(PKCS8_PRIV_KEY_INFO* p8, const EVP_PKEY* pkey) {
  ASN1_STRING* str = nullptr;
  int strtype = V_ASN1_UNDEF;
  if (!rsa_param_encode(pkey, &str, &strtype)) return 0;
  unsigned char* rk = nullptr;
  int rklen = i2d_RSAPrivateKey(rsa_of(pkey), &rk);
  if (rklen <= 0) {
    rsa_raise(RSA_F_RSA_PRIV_ENCODE, ERR_R_MALLOC_FAILURE, source_path);
    ASN1_STRING_free(str);
    return 0;
  }
  if (!PKCS8_pkey_set0(p8, OBJ_nid2obj(pkey->ameth->pkey_id), 0, strtype, str, rk, rklen)) {
    rsa_raise(RSA_F_RSA_PRIV_ENCODE, ERR_R_MALLOC_FAILURE, source_path);
    ASN1_STRING_free(str);
    // The buffer holds the private numbers in the clear, so it is wiped over its full length
    // before it is released.
    CRYPTO_clear_free(rk, static_cast<size_t>(rklen), source_path, __LINE__);
    return 0;
  }
  return 1;
}

// The bare PKCS#1 form has no algorithm identifier, hence the null passed to attach. The caller's
// pointer goes straight to the parser, which moves it past the bytes it consumed.
int old_rsa_priv_decode(EVP_PKEY* pkey, const unsigned char** pder, int derlen) {
  RSA* rsa = d2i_RSAPrivateKey(nullptr, pder, derlen);
  if (rsa == nullptr) {
    rsa_raise(RSA_F_OLD_RSA_PRIV_DECODE, ERR_R_RSA_LIB, source_path);
    return 0;
  }
  return attach(pkey, rsa, nullptr);
}

int old_rsa_priv_encode(const EVP_PKEY* pkey, unsigned char** pder) { return i2d_RSAPrivateKey(rsa_of(pkey), pder); }

int rsa_pkey_size(const EVP_PKEY* pkey) { return RSA_size(rsa_of(pkey)); }
int rsa_bits(const EVP_PKEY* pkey) { return BN_num_bits(rsa_of(pkey)->n); }
int rsa_security_bits(const EVP_PKEY* pkey) { return RSA_security_bits(rsa_of(pkey)); }
// The key record is reference counted, so this gives up one reference, and a record also held
// elsewhere lives on.
void int_rsa_free(EVP_PKEY* pkey) { RSA_free(rsa_of(pkey)); }
int rsa_pkey_check(const EVP_PKEY* pkey) { return RSA_check_key_ex(rsa_of(pkey), nullptr); }

// The return value says how binding the digest is: 1 for a mere default (SHA-256), 2 for one that
// the key's PSS restrictions fix, 0 for an error. Callers that test only for nonzero lose that
// difference.
int default_digest(const EVP_PKEY* pkey, int* pnid) {
  const RSA* rsa = rsa_of(pkey);
  if (rsa->pss == nullptr) {
    *pnid = rsa_nid::sha256;
    return 1;
  }
  const EVP_MD* md = nullptr;
  const EVP_MD* mgf1md = nullptr;
  int saltlen = 0;
  if (!rsa_pss_get_param(rsa->pss, &md, &mgf1md, &saltlen)) {
    rsa_raise(0, ERR_R_INTERNAL_ERROR, source_path);
    return 0;
  }
  *pnid = EVP_MD_type(md);
  return 2;
}

// Returns -2 for an operation that the key does not support, which callers must keep apart from
// the 0 of a failure. Every operation that encrypts to the key or names a recipient type is
// refused in this way for PSS keys, which are for signatures only.
int rsa_pkey_ctrl(EVP_PKEY* pkey, int op, long arg1, void* arg2) {
  const bool pss = rsa_pkey_is_pss_key(pkey);
  switch (op) {
    case ASN1_PKEY_CTRL_PKCS7_SIGN:
      // Only the step with arg1 equal to 0 needs work; any other value succeeds with nothing done.
      return arg1 == 0 ? rsa_pkcs7_sign(arg2) : 1;
    case ASN1_PKEY_CTRL_PKCS7_ENCRYPT:
      if (pss) return -2;
      return arg1 == 0 ? rsa_pkcs7_encrypt(arg2) : 1;
    case ASN1_PKEY_CTRL_DEFAULT_MD_NID:
      return default_digest(pkey, static_cast<int*>(arg2));
    case ASN1_PKEY_CTRL_CMS_SIGN:
      // For CMS, arg1 picks the direction: 0 prepares a signature, 1 a verification. The envelope
      // case below uses the same scheme for encryption and decryption.
      if (arg1 == 0) return rsa_cms_sign(arg2);
      if (arg1 == 1) return rsa_cms_verify(arg2);
      return 1;
    case ASN1_PKEY_CTRL_CMS_ENVELOPE:
      if (pss) return -2;
      if (arg1 == 0) return rsa_cms_encrypt(arg2);
      if (arg1 == 1) return rsa_cms_decrypt(arg2);
      return 1;
    case ASN1_PKEY_CTRL_CMS_RI_TYPE:
      if (pss) return -2;
      *static_cast<int*>(arg2) = 0;  // key transport
      return 1;
    default:
      return -2;
  }
}

constexpr EVP_PKEY_ASN1_METHOD rsa_record(int id, const char* pem_str, const char* info, bool pss) {
  // Value initialization leaves every slot that is not set below null.
  EVP_PKEY_ASN1_METHOD r{};
  r.pkey_id = id;
  r.pkey_base_id = id;
  r.pkey_flags = ASN1_PKEY_SIGPARAM_NULL;
  r.pem_str = pem_str;
  r.info = info;
  r.pub_decode = rsa_pub_decode;
  r.pub_encode = rsa_pub_encode;
  r.pub_cmp = rsa_pub_cmp;
  r.pub_print = rsa_pub_print;
  r.priv_decode = rsa_priv_decode;
  r.priv_encode = rsa_priv_encode;
  r.priv_print = rsa_priv_print;
  r.pkey_size = rsa_pkey_size;
  r.pkey_bits = rsa_bits;
  r.pkey_security_bits = rsa_security_bits;
  r.sig_print = rsa_sig_print;
  r.pkey_free = int_rsa_free;
  r.pkey_ctrl = rsa_pkey_ctrl;
  // These three slots stay null in the PSS record. Bare PKCS#1 bytes have no algorithm identifier,
  // so they could not mark a key as PSS or carry its restrictions.
  if (!pss) {
    r.old_priv_decode = old_rsa_priv_decode;
    r.old_priv_encode = old_rsa_priv_encode;
    r.siginf_set = rsa_sig_info_set;
  }
  r.item_verify = rsa_item_verify;
  r.item_sign = rsa_item_sign;
  r.pkey_check = rsa_pkey_check;
  return r;
}

}  // namespace

// Both records are built at compile time from the same functions; the handlers tell the key types
// apart at run time by the id stored in the record.
constexpr EVP_PKEY_ASN1_METHOD rsa_asn1_meth = rsa_record(EVP_PKEY_RSA, "RSA", "Tolvane RSA method", false);
constexpr EVP_PKEY_ASN1_METHOD rsa_pss_asn1_meth =
    rsa_record(EVP_PKEY_RSA_PSS, "RSA-PSS", "Tolvane RSA-PSS method", true);
