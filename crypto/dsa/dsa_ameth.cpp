// The "DSA" key-encoding record: DSA keys in SubjectPublicKeyInfo, PKCS#8
// and the traditional private-key form, with sizes, comparisons, printing
// and the signer set-up of PKCS#7 and CMS.
#include "crypto/asn1/ameth_local.h"
#include "crypto/asn1/ameth_signer.h"
#include "crypto/dsa/dsa_local.h"
#include "crypto/evp/pkey_local.h"
#include "crypto/ffc_ameth.h"
#include "frame/callback.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

// Supplies the callbacks that let the generic key layer handle DSA keys, gathered in the
// dsa_asn1_meth table near the end. Decoders build a complete DSA record first and attach it to
// the EVP_PKEY last, so a failed decode leaves nothing half-made in it. Encoders produce DER
// pieces and hand them to the X.509 or PKCS#8 container, freeing them only if the container
// refuses. Parameters may be absent from a public key but are required in a PKCS#8 private key.
// The public print functions at the bottom wrap a bare DSA in a temporary key object and go back
// through the same table.
constexpr const char source_path[] = "crypto/dsa/dsa_ameth";

// Upper limit on the leading spaces written before the heading line.
constexpr int max_indent = 128;
// The answer to a CMS recipient query: DSA signs and cannot receive an encrypted key.
constexpr int CMS_RECIPINFO_NONE = -1;

DSA* key_of(const EVP_PKEY* pkey) { return static_cast<DSA*>(pkey->pkey); }

// Accepts a null key, so callers can test a key object that holds no DSA yet.
bool has_parameters(const DSA* dsa) {
  return dsa != nullptr && dsa->p != nullptr && dsa->q != nullptr && dsa->g != nullptr;
}

// The algorithm identifier carries the parameters and the bit string carries the public value. A
// SEQUENCE is decoded as p, q and g, an absent or NULL parameter gives a key without them, and
// other types are an error.
int dsa_pub_decode(EVP_PKEY* pkey, X509_PUBKEY* pubkey) {
  const unsigned char* p = nullptr;
  int pklen = 0;
  X509_ALGOR* palg = nullptr;
  if (!X509_PUBKEY_get0_param(nullptr, &p, &pklen, &palg, pubkey)) return 0;
  int ptype = V_ASN1_UNDEF;
  const void* pval = nullptr;
  X509_ALGOR_get0(nullptr, &ptype, &pval, palg);
  DSA* dsa = nullptr;
  if (ptype == V_ASN1_SEQUENCE) {
    const auto* params = static_cast<const ASN1_STRING*>(pval);
    // The string holds the whole DER of the SEQUENCE. The decoder moves the pointer it is given,
    // so it works on this local one.
    const unsigned char* pm = ASN1_STRING_get0_data(params);
    dsa = d2i_DSAparams(nullptr, &pm, ASN1_STRING_length(params));
    if (dsa == nullptr) {
      dsa_raise(DSA_F_DSA_PUB_DECODE, DSA_R_DECODE_ERROR, source_path);
      return 0;
    }
  } else if (ptype == V_ASN1_NULL || ptype == V_ASN1_UNDEF) {
    // The key will have no p, q or g; dsa_param_missing reports that, and dsa_param_copy can fill
    // them in from another key.
    dsa = DSA_new();
    if (dsa == nullptr) {
      dsa_raise(DSA_F_DSA_PUB_DECODE, ERR_R_MALLOC_FAILURE, source_path);
      return 0;
    }
  } else {
    dsa_raise(DSA_F_DSA_PUB_DECODE, DSA_R_PARAMETER_ENCODING_ERROR, source_path);
    return 0;
  }
  // The shared helper receives the key together with DSA_free, so this function does not touch dsa
  // again, whatever the result.
  return ffc_adopt_public_value(
      pkey, EVP_PKEY_DSA, dsa, DSA_free, p, pklen,
      {ERR_LIB_DSA, DSA_F_DSA_PUB_DECODE, DSA_R_DECODE_ERROR, DSA_R_BN_DECODE_ERROR, source_path});
}

// The parameters as a DSAparams SEQUENCE, for the algorithm identifier.
ASN1_STRING* encoded_parameters(const DSA* dsa) {
  return ffc_der_string([dsa](unsigned char** der) { return i2d_DSAparams(dsa, der); });
}

// A number as the DER of an INTEGER; wiped when it held a secret.
int encoded_integer(const BIGNUM* value, unsigned char** out, bool secret) {
  // Returns the DER length, or -1 when the number cannot be converted. Callers pass a null *out,
  // so the encoder allocates the buffer and the caller must free it. The secret flag wipes the
  // intermediate integer only; the DER itself is the caller's to wipe.
  ASN1_INTEGER* integer = BN_to_ASN1_INTEGER(value, nullptr);
  if (integer == nullptr) return -1;
  const int len = i2d_ASN1_INTEGER(integer, out);
  if (secret) {
    ASN1_STRING_clear_free(integer);
  } else {
    ASN1_INTEGER_free(integer);
  }
  return len;
}

int dsa_pub_encode(X509_PUBKEY* pk, const EVP_PKEY* pkey) {
  const DSA* dsa = key_of(pkey);
  ASN1_STRING* params = nullptr;
  int ptype = V_ASN1_UNDEF;
  // Parameters are written only when the key asks for it and has all three. Otherwise the type
  // stays undefined, a form that dsa_pub_decode reads back as a key without parameters.
  if (pkey->save_parameters && has_parameters(dsa)) {
    params = encoded_parameters(dsa);
    if (params == nullptr) {
      dsa_raise(DSA_F_DSA_PUB_ENCODE, ERR_R_MALLOC_FAILURE, source_path);
      return 0;
    }
    ptype = V_ASN1_SEQUENCE;
  }
  unsigned char* penc = nullptr;
  const int penclen = encoded_integer(dsa->pub_key, &penc, false);
  if (penclen <= 0) {
    dsa_raise(DSA_F_DSA_PUB_ENCODE, ERR_R_MALLOC_FAILURE, source_path);
    ASN1_STRING_free(params);
    return 0;
  }
  // On success the container owns params and penc, so they are freed here only when it refuses
  // them.
  if (X509_PUBKEY_set0_param(pk, OBJ_nid2obj(EVP_PKEY_DSA), ptype, params, penc, penclen)) return 1;
  CRYPTO_free(penc, source_path, __LINE__);
  ASN1_STRING_free(params);
  return 0;
}

// Returns 1 for equal public values and 0 otherwise, including when either is missing. Parameters
// are left to dsa_param_cmp.
int dsa_pub_cmp(const EVP_PKEY* a, const EVP_PKEY* b) {
  const BIGNUM* ya = key_of(a)->pub_key;
  const BIGNUM* yb = key_of(b)->pub_key;
  return ya != nullptr && yb != nullptr && BN_cmp(ya, yb) == 0 ? 1 : 0;
}

// y = g^x mod p, with x as a constant-time view.
bool recompute_public_value(DSA* dsa) {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* y = BN_new();
  if (ctx == nullptr || y == nullptr) {
    dsa_raise(DSA_F_DSA_PRIV_DECODE, ERR_R_MALLOC_FAILURE, source_path);
    BN_CTX_free(ctx);
    BN_free(y);
    return false;
  }
  // The view borrows the private key's words and adds the constant-time flag without altering the
  // key's own flags. It owns nothing, so it is not freed.
  BIGNUM exponent;
  BN_with_flags(&exponent, dsa->priv_key, BN_FLG_CONSTTIME);
  const bool ok = BN_mod_exp(y, dsa->g, &exponent, dsa->p, ctx) != 0;
  BN_CTX_free(ctx);
  if (!ok) {
    dsa_raise(DSA_F_DSA_PRIV_DECODE, DSA_R_BN_ERROR, source_path);
    BN_free(y);
    return false;
  }
  // The old value is dropped only once the new one has been computed, so a failure leaves the key
  // as it was.
  BN_free(dsa->pub_key);
  dsa->pub_key = y;
  return true;
}

// PKCS#8 stores only the private number and the parameters, so the public value has to be computed
// again before the key is usable.
int dsa_priv_decode(EVP_PKEY* pkey, const PKCS8_PRIV_KEY_INFO* p8) {
  const unsigned char* p = nullptr;
  int pklen = 0;
  const X509_ALGOR* palg = nullptr;
  if (!PKCS8_pkey_get0(nullptr, &p, &pklen, &palg, p8)) return 0;
  int ptype = V_ASN1_UNDEF;
  const void* pval = nullptr;
  X509_ALGOR_get0(nullptr, &ptype, &pval, palg);
  ASN1_INTEGER* private_key = d2i_ASN1_INTEGER(nullptr, &p, pklen);
  // Declared before the first goto because C++ forbids jumping past an initialisation; the braces
  // around the parameter decoding serve the same rule.
  DSA* dsa = nullptr;
  // A negative private number is refused, and unlike a public key the parameters must be present
  // as a SEQUENCE.
  if (private_key == nullptr || private_key->type == V_ASN1_NEG_INTEGER ||
      ptype != V_ASN1_SEQUENCE) {
    dsa_raise(DSA_F_DSA_PRIV_DECODE, DSA_R_DECODE_ERROR, source_path);
    goto fail;
  }
  {
    const auto* params = static_cast<const ASN1_STRING*>(pval);
    const unsigned char* pm = ASN1_STRING_get0_data(params);
    dsa = d2i_DSAparams(nullptr, &pm, ASN1_STRING_length(params));
    if (dsa == nullptr) {
      dsa_raise(DSA_F_DSA_PRIV_DECODE, DSA_R_DECODE_ERROR, source_path);
      goto fail;
    }
  }
  // Allocated from the secure heap where one is set up. From here the number belongs to dsa, so
  // DSA_free on the failure path releases it too.
  dsa->priv_key = BN_secure_new();
  if (dsa->priv_key == nullptr || ASN1_INTEGER_to_BN(private_key, dsa->priv_key) == nullptr) {
    dsa_raise(DSA_F_DSA_PRIV_DECODE, DSA_R_BN_ERROR, source_path);
    goto fail;
  }
  // Marks the number itself so that later operations with this key also choose constant-time
  // paths.
  BN_set_flags(dsa->priv_key, BN_FLG_CONSTTIME);
  // The assign comes last, since success passes dsa to pkey and the failure path must then no
  // longer free it.
  if (!recompute_public_value(dsa) || !EVP_PKEY_assign(pkey, EVP_PKEY_DSA, dsa)) goto fail;
  // This integer is a second copy of the private number, so it is wiped on both exits.
  ASN1_STRING_clear_free(private_key);
  return 1;
fail:
  ASN1_STRING_clear_free(private_key);
  DSA_free(dsa);
  return 0;
}

int dsa_priv_encode(PKCS8_PRIV_KEY_INFO* p8, const EVP_PKEY* pkey) {
  const DSA* dsa = key_of(pkey);
  if (dsa == nullptr || dsa->priv_key == nullptr) {
    dsa_raise(DSA_F_DSA_PRIV_ENCODE, DSA_R_MISSING_PARAMETERS, source_path);
    return 0;
  }
  ASN1_STRING* params = encoded_parameters(dsa);
  if (params == nullptr) {
    dsa_raise(DSA_F_DSA_PRIV_ENCODE, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  unsigned char* dp = nullptr;
  // Passing true wipes the intermediate integer, which holds the private number.
  const int dplen = encoded_integer(dsa->priv_key, &dp, true);
  if (dplen <= 0) {
    dsa_raise(DSA_F_DSA_PRIV_ENCODE, DSA_R_BN_ERROR, source_path);
    ASN1_STRING_free(params);
    return 0;
  }
  if (PKCS8_pkey_set0(p8, OBJ_nid2obj(EVP_PKEY_DSA), 0, V_ASN1_SEQUENCE, params, dp, dplen))
    return 1;
  // The buffer holds the private number in DER, so it is wiped before release, unlike the public
  // encoding, which is simply freed.
  CRYPTO_clear_free(dp, static_cast<size_t>(dplen), source_path, __LINE__);
  ASN1_STRING_free(params);
  return 0;
}

int dsa_pkey_size(const EVP_PKEY* pkey) { return DSA_size(key_of(pkey)); }
int dsa_pkey_bits(const EVP_PKEY* pkey) { return DSA_bits(key_of(pkey)); }
int dsa_pkey_security_bits(const EVP_PKEY* pkey) { return DSA_security_bits(key_of(pkey)); }

int dsa_param_decode(EVP_PKEY* pkey, const unsigned char** pder, int derlen) {
  DSA* dsa = d2i_DSAparams(nullptr, pder, derlen);
  if (dsa == nullptr) {
    dsa_raise(DSA_F_DSA_PARAM_DECODE, ERR_R_DSA_LIB, source_path);
    return 0;
  }
  if (EVP_PKEY_assign(pkey, EVP_PKEY_DSA, dsa)) return 1;
  DSA_free(dsa);
  return 0;
}

int dsa_param_encode(const EVP_PKEY* pkey, unsigned char** pder) {
  return i2d_DSAparams(key_of(pkey), pder);
}

// The layer expects 1 for missing, so the test is inverted.
int dsa_param_missing(const EVP_PKEY* pkey) { return has_parameters(key_of(pkey)) ? 0 : 1; }

bool replace_with_copy(BIGNUM** field, const BIGNUM* source) {
  // Copying before freeing keeps the old number if memory runs out, and also works when source and
  // *field are the same number.
  BIGNUM* copy = BN_dup(source);
  if (copy == nullptr) return false;
  BN_free(*field);
  *field = copy;
  return true;
}

int dsa_param_copy(EVP_PKEY* to, const EVP_PKEY* from) {
  const DSA* source = key_of(from);
  if (!has_parameters(source)) return 0;
  DSA* target = key_of(to);
  // A key object without a DSA gets an empty one, which stays attached even if a copy below fails.
  if (target == nullptr) {
    target = DSA_new();
    if (target == nullptr) return 0;
    to->pkey = target;
  }
  // The copies run in order and stop at the first failure, so p may already be new while q and g
  // are still the old ones.
  return replace_with_copy(&target->p, source->p) && replace_with_copy(&target->q, source->q) &&
                 replace_with_copy(&target->g, source->g)
             ? 1
             : 0;
}

int dsa_param_cmp(const EVP_PKEY* a, const EVP_PKEY* b) {
  const DSA* x = key_of(a);
  const DSA* y = key_of(b);
  // Incomplete parameters count as different, even when both keys lack the same ones.
  if (!has_parameters(x) || !has_parameters(y)) return 0;
  return BN_cmp(x->p, y->p) == 0 && BN_cmp(x->q, y->q) == 0 && BN_cmp(x->g, y->g) == 0 ? 1 : 0;
}

bool print_number(BIO* bp, const char* label, const BIGNUM* num, int off) {
  return ASN1_bn_print(bp, label, num, nullptr, off) != 0;
}

// Chooses the heading and which numbers are shown; each later form adds one more number to the one
// before it.
enum class print_form { parameters, public_key, private_key };

int do_dsa_print(BIO* bp, const DSA* dsa, int off, print_form form) {
  // A number the form leaves out is passed as null, which ASN1_bn_print skips and counts as
  // success. The parameters form therefore prints just P, Q and G.
  const BIGNUM* priv = form == print_form::private_key ? dsa->priv_key : nullptr;
  const BIGNUM* pub = form != print_form::parameters ? dsa->pub_key : nullptr;
  const char* kind = form == print_form::private_key  ? "Private-Key"
                     : form == print_form::public_key ? "Public-Key"
                                                      : "DSA-Parameters";
  if (!BIO_indent(bp, off, max_indent) ||
      BIO_printf(bp, "%s: (%d bit)\n", kind, DSA_bits(dsa)) <= 0)
    return 0;
  return print_number(bp, "priv:", priv, off) && print_number(bp, "pub: ", pub, off) &&
                 print_number(bp, "P:   ", dsa->p, off) &&
                 print_number(bp, "Q:   ", dsa->q, off) && print_number(bp, "G:   ", dsa->g, off)
             ? 1
             : 0;
}

int dsa_param_print(BIO* bp, const EVP_PKEY* pkey, int indent, ASN1_PCTX*) {
  return do_dsa_print(bp, key_of(pkey), indent, print_form::parameters);
}
int dsa_pub_print(BIO* bp, const EVP_PKEY* pkey, int indent, ASN1_PCTX*) {
  return do_dsa_print(bp, key_of(pkey), indent, print_form::public_key);
}
int dsa_priv_print(BIO* bp, const EVP_PKEY* pkey, int indent, ASN1_PCTX*) {
  return do_dsa_print(bp, key_of(pkey), indent, print_form::private_key);
}

int dsa_sig_print(BIO* bp, const X509_ALGOR*, const ASN1_STRING* sig, int indent, ASN1_PCTX*) {
  if (sig == nullptr) return BIO_puts(bp, "\n") > 0 ? 1 : 0;
  const unsigned char* p = ASN1_STRING_get0_data(sig);
  DSA_SIG* dsa_sig = d2i_DSA_SIG(nullptr, &p, ASN1_STRING_length(sig));
  // Bytes that do not parse as a DSA signature are dumped raw, so a malformed signature still
  // prints.
  if (dsa_sig == nullptr) return X509_signature_dump(bp, sig, indent);
  const bool ok = BIO_puts(bp, "\n") > 0 && print_number(bp, "r:   ", dsa_sig->r, indent) &&
                  print_number(bp, "s:   ", dsa_sig->s, indent);
  DSA_SIG_free(dsa_sig);
  return ok ? 1 : 0;
}

void dsa_pkey_free(EVP_PKEY* pkey) { DSA_free(key_of(pkey)); }

int dsa_pkey_ctrl(EVP_PKEY* pkey, int op, long arg1, void* arg2) {
  switch (op) {
    case ASN1_PKEY_CTRL_PKCS7_SIGN:
      // Set-up is done only when arg1 is 0; the other stages need no work and report success.
      return arg1 == 0 ? ameth_pkcs7_signer_setup(pkey, arg2) : 1;
    case ASN1_PKEY_CTRL_CMS_SIGN:
      return arg1 == 0 ? ameth_cms_signer_setup(pkey, arg2) : 1;
    case ASN1_PKEY_CTRL_DEFAULT_MD_NID:
      *static_cast<int*>(arg2) = NID_sha256;
      return 1;
    case ASN1_PKEY_CTRL_CMS_RI_TYPE:
      *static_cast<int*>(arg2) = CMS_RECIPINFO_NONE;
      return 1;
    // Here -2 means that the operation is not supported, as distinct from one that failed.
    default:
      return -2;
  }
}

// The traditional form holds the parameters and both key values, so nothing is recomputed as it is
// for PKCS#8.
int old_dsa_priv_decode(EVP_PKEY* pkey, const unsigned char** pder, int derlen) {
  DSA* dsa = d2i_DSAPrivateKey(nullptr, pder, derlen);
  if (dsa == nullptr) {
    dsa_raise(DSA_F_OLD_DSA_PRIV_DECODE, ERR_R_DSA_LIB, source_path);
    return 0;
  }
  if (EVP_PKEY_assign(pkey, EVP_PKEY_DSA, dsa)) return 1;
  DSA_free(dsa);
  return 0;
}

int old_dsa_priv_encode(const EVP_PKEY* pkey, unsigned char** pder) {
  return i2d_DSAPrivateKey(key_of(pkey), pder);
}

// A key wrapped in a key object for the layer's printers.
template <class Printer>
int print_through_key_object(DSA* dsa, Printer print) {
  EVP_PKEY* pkey = EVP_PKEY_new();
  if (pkey == nullptr) return 0;
  // The set1 call takes its own reference on dsa, so freeing the temporary object leaves the
  // caller's key alive.
  const int ret = EVP_PKEY_set1_DSA(pkey, dsa) ? print(pkey) : 0;
  EVP_PKEY_free(pkey);
  return ret;
}

}  // namespace

// Null entries are operations this record leaves to the generic layer or does not offer.
constexpr EVP_PKEY_ASN1_METHOD dsa_asn1_meth = {
    .pkey_id = EVP_PKEY_DSA,
    .pkey_base_id = EVP_PKEY_DSA,
    .pkey_flags = 0,
    .pem_str = "DSA",
    .info = "Tolvane DSA method",
    .pub_decode = dsa_pub_decode,
    .pub_encode = dsa_pub_encode,
    .pub_cmp = dsa_pub_cmp,
    .pub_print = dsa_pub_print,
    .priv_decode = dsa_priv_decode,
    .priv_encode = dsa_priv_encode,
    .priv_print = dsa_priv_print,
    .pkey_size = dsa_pkey_size,
    .pkey_bits = dsa_pkey_bits,
    .pkey_security_bits = dsa_pkey_security_bits,
    .param_decode = dsa_param_decode,
    .param_encode = dsa_param_encode,
    .param_missing = dsa_param_missing,
    .param_copy = dsa_param_copy,
    .param_cmp = dsa_param_cmp,
    .param_print = dsa_param_print,
    .sig_print = dsa_sig_print,
    .pkey_free = dsa_pkey_free,
    .pkey_ctrl = dsa_pkey_ctrl,
    .old_priv_decode = old_dsa_priv_decode,
    .old_priv_encode = old_dsa_priv_encode,
    .item_verify = nullptr,
    .item_sign = nullptr,
    .siginf_set = nullptr,
    .pkey_check = nullptr,
    .pkey_public_check = nullptr,
    .pkey_param_check = nullptr,
    .set_priv_key = nullptr,
    .set_pub_key = nullptr,
    .get_priv_key = nullptr,
    .get_pub_key = nullptr,
};

extern "C" int DSA_print(BIO* bp, const DSA* x, int off) {
  // The cast is needed because wrapping changes the reference count; the key's numbers are only
  // read.
  return print_through_key_object(const_cast<DSA*>(x), [&](EVP_PKEY* pkey) {
    return EVP_PKEY_print_private(bp, pkey, off, nullptr);
  });
}

extern "C" int DSAparams_print(BIO* bp, const DSA* x) {
  return print_through_key_object(const_cast<DSA*>(x), [&](EVP_PKEY* pkey) {
    // The indent is fixed at 4 because this function takes none from its caller.
    return EVP_PKEY_print_params(bp, pkey, 4, nullptr);
  });
}
