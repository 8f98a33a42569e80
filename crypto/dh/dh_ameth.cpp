// The "DH" (PKCS#3) and "X9.42 DH" key-encoding records: DH keys in
// SubjectPublicKeyInfo and PKCS#8, sizes, comparisons, printing and checks.
// The two records share their functions; the form of the parameters
// follows the key object's record.
#include "crypto/asn1/ameth_local.h"
#include "crypto/dh/dh_local.h"
#include "crypto/evp/pkey_local.h"
#include "crypto/ffc_ameth.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

constexpr const char source_path[] = "crypto/dh/dh_ameth";

// Upper limit handed to BIO_indent, so deeply nested output stops moving right.
constexpr int max_indent = 128;

// An unchecked cast: the key object must hold a DH key or null, and callers that may meet null
// test for it themselves.
DH* key_of(const EVP_PKEY* pkey) { return static_cast<DH*>(pkey->pkey); }

// The form is told by the address of the record, not by its id, so a copy of dhx_asn1_meth would
// be handled as PKCS#3. The record must be set on the key object before anything is decoded into
// it.
bool is_x942(const EVP_PKEY* pkey) { return pkey->ameth == &dhx_asn1_meth; }

DH* decode_parameters(const EVP_PKEY* pkey, const unsigned char** p, long len) {
  return is_x942(pkey) ? d2i_DHxparams(nullptr, p, len) : d2i_DHparams(nullptr, p, len);
}

int encode_parameters(const EVP_PKEY* pkey, unsigned char** out) {
  return is_x942(pkey) ? i2d_DHxparams(key_of(pkey), out) : i2d_DHparams(key_of(pkey), out);
}

// The algorithm parameters as a SEQUENCE in the record's form.
ASN1_STRING* parameters_string(const EVP_PKEY* pkey) {
  return ffc_der_string([pkey](unsigned char** der) { return encode_parameters(pkey, der); });
}

// The algorithm parameters supply the group, and the key bits supply the public value as a DER
// INTEGER. Both are only borrowed from pub through the get0 calls, so neither is freed here.
int dh_pub_decode(EVP_PKEY* pkey, X509_PUBKEY* pub) {
  const unsigned char* p = nullptr;
  int pklen = 0;
  X509_ALGOR* palg = nullptr;
  if (!X509_PUBKEY_get0_param(nullptr, &p, &pklen, &palg, pub)) return 0;
  int ptype = V_ASN1_UNDEF;
  const void* pval = nullptr;
  X509_ALGOR_get0(nullptr, &ptype, &pval, palg);
  // The group is mandatory: absent parameters or an ASN.1 NULL are refused before pval is read as
  // a string.
  if (ptype != V_ASN1_SEQUENCE) {
    dh_raise(DH_F_DH_PUB_DECODE, DH_R_PARAMETER_ENCODING_ERROR, source_path);
    return 0;
  }
  const auto* params = static_cast<const ASN1_STRING*>(pval);
  // Decoding advances the pointer it is given, so it works on pm and leaves the string itself
  // alone.
  const unsigned char* pm = ASN1_STRING_get0_data(params);
  DH* dh = decode_parameters(pkey, &pm, ASN1_STRING_length(params));
  return ffc_adopt_public_value(
      pkey, pkey->ameth->pkey_id, dh, DH_free, p, pklen,
      {ERR_LIB_DH, DH_F_DH_PUB_DECODE, DH_R_DECODE_ERROR, DH_R_BN_DECODE_ERROR, source_path});
}

// Builds two pieces, the parameter string and the DER of the public value, and hands both to pk.
// Until X509_PUBKEY_set0_param succeeds they belong to this function, so each failure path frees
// what exists so far.
int dh_pub_encode(X509_PUBKEY* pk, const EVP_PKEY* pkey) {
  ASN1_STRING* params = parameters_string(pkey);
  if (params == nullptr) {
    dh_raise(DH_F_DH_PUB_ENCODE, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  ASN1_INTEGER* public_key = BN_to_ASN1_INTEGER(key_of(pkey)->pub_key, nullptr);
  unsigned char* penc = nullptr;
  // A failed conversion counts as length 0 and so shares the exit below with a failed encoding;
  // only the latter raises an error here.
  const int penclen = public_key != nullptr ? i2d_ASN1_INTEGER(public_key, &penc) : 0;
  ASN1_INTEGER_free(public_key);
  if (penclen <= 0) {
    if (public_key != nullptr) dh_raise(DH_F_DH_PUB_ENCODE, ERR_R_MALLOC_FAILURE, source_path);
    ASN1_STRING_free(params);
    return 0;
  }
  if (X509_PUBKEY_set0_param(pk, OBJ_nid2obj(pkey->ameth->pkey_id), V_ASN1_SEQUENCE, params,
                             penc, penclen))
    return 1;
  CRYPTO_free(penc, source_path, __LINE__);
  ASN1_STRING_free(params);
  return 0;
}

// Two absent numbers are equal, while an absent and a present one differ. This lets optional
// values such as q be compared without a separate test.
bool numbers_equal(const BIGNUM* a, const BIGNUM* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return BN_cmp(a, b) == 0;
}

// Returns 1 for the same group and 0 otherwise, also when either key is missing. q counts only if
// a has the X9.42 record; j, the seed, the counter and the private length are not compared.
int dh_param_cmp(const EVP_PKEY* a, const EVP_PKEY* b) {
  const DH* x = key_of(a);
  const DH* y = key_of(b);
  if (x == nullptr || y == nullptr || !numbers_equal(x->p, y->p) || !numbers_equal(x->g, y->g))
    return 0;
  return !is_x942(a) || numbers_equal(x->q, y->q) ? 1 : 0;
}

// The parameter comparison comes first because it also proves that both DH objects exist before
// they are dereferenced. Unlike in numbers_equal, two missing public values do not match.
int dh_pub_cmp(const EVP_PKEY* a, const EVP_PKEY* b) {
  if (dh_param_cmp(a, b) != 1) return 0;
  const BIGNUM* ya = key_of(a)->pub_key;
  const BIGNUM* yb = key_of(b)->pub_key;
  return ya != nullptr && yb != nullptr && BN_cmp(ya, yb) == 0 ? 1 : 0;
}

// PKCS#8 carries the group and the private value x but no public value, so the latter has to be
// generated before the key is handed over. Nothing is attached to pkey until the whole DH object
// is complete.
int dh_priv_decode(EVP_PKEY* pkey, const PKCS8_PRIV_KEY_INFO* p8) {
  const unsigned char* p = nullptr;
  int pklen = 0;
  const X509_ALGOR* palg = nullptr;
  if (!PKCS8_pkey_get0(nullptr, &p, &pklen, &palg, p8)) return 0;
  int ptype = V_ASN1_UNDEF;
  const void* pval = nullptr;
  X509_ALGOR_get0(nullptr, &ptype, &pval, palg);
  // Both start as null because the fail label frees them whichever step was reached.
  DH* dh = nullptr;
  ASN1_INTEGER* private_key = nullptr;
  // A negative private value is no key: its public value would not be g^x.
  if (ptype != V_ASN1_SEQUENCE ||
      (private_key = d2i_ASN1_INTEGER(nullptr, &p, pklen)) == nullptr ||
      private_key->type == V_ASN1_NEG_INTEGER) {
    dh_raise(DH_F_DH_PRIV_DECODE, DH_R_DECODE_ERROR, source_path);
    goto fail;
  }
  {
    // The braces keep these initialised locals in a scope of their own; C++ does not let the goto
    // above jump past an initialisation into its scope.
    const auto* params = static_cast<const ASN1_STRING*>(pval);
    const unsigned char* pm = ASN1_STRING_get0_data(params);
    dh = decode_parameters(pkey, &pm, ASN1_STRING_length(params));
    if (dh == nullptr) {
      dh_raise(DH_F_DH_PRIV_DECODE, DH_R_DECODE_ERROR, source_path);
      goto fail;
    }
  }
  // The private value goes into a number from the secure heap where one is set up. dh owns it from
  // this assignment on, so DH_free covers it on failure.
  dh->priv_key = BN_secure_new();
  if (dh->priv_key == nullptr || ASN1_INTEGER_to_BN(private_key, dh->priv_key) == nullptr) {
    dh_raise(DH_F_DH_PRIV_DECODE, DH_R_BN_ERROR, source_path);
    goto fail;
  }
  // The public value is computed from the private one, which is kept.
  if (!DH_generate_key(dh) || !EVP_PKEY_assign(pkey, pkey->ameth->pkey_id, dh)) goto fail;
  // pkey now owns dh, so only the temporary integer is released, and it is wiped because it holds
  // the private value.
  ASN1_STRING_clear_free(private_key);
  return 1;
fail:
  ASN1_STRING_clear_free(private_key);
  DH_free(dh);
  return 0;
}

// Follows the same ownership pattern as dh_pub_encode, but each buffer that held the private value
// is wiped when it is released. The public value is not written, as dh_priv_decode computes it
// again.
int dh_priv_encode(PKCS8_PRIV_KEY_INFO* p8, const EVP_PKEY* pkey) {
  ASN1_STRING* params = parameters_string(pkey);
  if (params == nullptr) {
    dh_raise(DH_F_DH_PRIV_ENCODE, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  ASN1_INTEGER* private_key = BN_to_ASN1_INTEGER(key_of(pkey)->priv_key, nullptr);
  if (private_key == nullptr) {
    dh_raise(DH_F_DH_PRIV_ENCODE, DH_R_BN_ERROR, source_path);
    ASN1_STRING_free(params);
    return 0;
  }
  unsigned char* dp = nullptr;
  const int dplen = i2d_ASN1_INTEGER(private_key, &dp);
  // The integer is no longer needed once its DER exists, so it is wiped before the result is even
  // examined.
  ASN1_STRING_clear_free(private_key);
  if (dplen <= 0) {
    dh_raise(DH_F_DH_PRIV_ENCODE, ERR_R_MALLOC_FAILURE, source_path);
    ASN1_STRING_free(params);
    return 0;
  }
  if (PKCS8_pkey_set0(p8, OBJ_nid2obj(pkey->ameth->pkey_id), 0, V_ASN1_SEQUENCE, params, dp,
                      dplen))
    return 1;
  // p8 did not take the buffers, so both are still owned here; the DER contains the private value
  // and needs its length for the wipe.
  CRYPTO_clear_free(dp, static_cast<size_t>(dplen), source_path, __LINE__);
  ASN1_STRING_free(params);
  return 0;
}

int dh_pkey_size(const EVP_PKEY* pkey) { return DH_size(key_of(pkey)); }
int dh_pkey_bits(const EVP_PKEY* pkey) { return DH_bits(key_of(pkey)); }
int dh_pkey_security_bits(const EVP_PKEY* pkey) { return DH_security_bits(key_of(pkey)); }

// Ownership of the new DH passes to pkey only if the assignment succeeds; otherwise it is freed
// here.
int dh_param_decode(EVP_PKEY* pkey, const unsigned char** pder, int derlen) {
  DH* dh = decode_parameters(pkey, pder, derlen);
  if (dh == nullptr) {
    dh_raise(DH_F_DH_PARAM_DECODE, ERR_R_DH_LIB, source_path);
    return 0;
  }
  if (EVP_PKEY_assign(pkey, pkey->ameth->pkey_id, dh)) return 1;
  DH_free(dh);
  return 0;
}

int dh_param_encode(const EVP_PKEY* pkey, unsigned char** pder) {
  return encode_parameters(pkey, pder);
}

// Only p and g are required, so an X9.42 key without q does not count as missing its parameters.
int dh_param_missing(const EVP_PKEY* pkey) {
  const DH* dh = key_of(pkey);
  return dh == nullptr || dh->p == nullptr || dh->g == nullptr ? 1 : 0;
}

// Creates an empty DH in the target if it has none, and keeps an existing one so that its key
// values stay in place. The source's record decides which parameters are copied. After a failure
// the target may hold some of the new values.
int dh_param_copy(EVP_PKEY* to, const EVP_PKEY* from) {
  if (key_of(from) == nullptr) return 0;
  if (to->pkey == nullptr) {
    to->pkey = DH_new();
    if (to->pkey == nullptr) return 0;
  }
  return dh_copy_parameters(key_of(to), key_of(from), is_x942(from)) ? 1 : 0;
}

// do_dh_print passes absent optional values too, so a null number has to print nothing and count
// as success.
bool print_number(BIO* bp, const char* label, const BIGNUM* num, int off) {
  return ASN1_bn_print(bp, label, num, nullptr, off) != 0;
}

// Selects both the heading and the key values that must be present: the private form needs the
// private and the public value, the public form only the latter, the parameter form neither.
enum class print_form { parameters, public_key, private_key };

// Writes 15 bytes to a row, each row on a new line four columns further in. A seed of 20 bytes
// breaks before bytes 0 and 15; every byte but the last is followed by a colon, even at the end of
// a row. The closing newline is left to the caller.
bool print_seed(BIO* bp, const DH* dh, int indent) {
  if (!BIO_indent(bp, indent, max_indent) || BIO_puts(bp, "seed:") <= 0) return false;
  for (int i = 0; i < dh->seedlen; ++i) {
    if (i % 15 == 0 && (BIO_puts(bp, "\n") <= 0 || !BIO_indent(bp, indent + 4, max_indent)))
      return false;
    if (BIO_printf(bp, "%02x%s", dh->seed[i], i + 1 == dh->seedlen ? "" : ":") <= 0)
      return false;
  }
  return true;
}

int do_dh_print(BIO* bp, const DH* dh, int indent, print_form form) {
  // Values that the form does not show are set to null here, which makes the later print calls
  // skip them.
  const BIGNUM* priv = form == print_form::private_key ? dh->priv_key : nullptr;
  const BIGNUM* pub = form != print_form::parameters ? dh->pub_key : nullptr;
  if (dh->p == nullptr || (form == print_form::private_key && priv == nullptr) ||
      (form != print_form::parameters && pub == nullptr)) {
    dh_raise(DH_F_DO_DH_PRINT, ERR_R_PASSED_NULL_PARAMETER, source_path);
    return 0;
  }
  const char* kind = form == print_form::private_key  ? "DH Private-Key"
                     : form == print_form::public_key ? "DH Public-Key"
                                                      : "DH Parameters";
  const int inner = indent + 4;
  // The chain stops at the first failed write, and the later steps test ok before they print more.
  // The heading gives the size of p, as with p = 23 and its 5 bits.
  bool ok = BIO_indent(bp, indent, max_indent) &&
            BIO_printf(bp, "%s: (%d bit)\n", kind, BN_num_bits(dh->p)) > 0 &&
            print_number(bp, "private-key:", priv, inner) &&
            print_number(bp, "public-key:", pub, inner) &&
            print_number(bp, "prime:", dh->p, inner) &&
            print_number(bp, "generator:", dh->g, inner) &&
            print_number(bp, "subgroup order:", dh->q, inner) &&
            print_number(bp, "subgroup factor:", dh->j, inner);
  if (ok && dh->seed != nullptr) {
    if (!print_seed(bp, dh, inner)) {
      ok = false;
    } else if (BIO_puts(bp, "\n") <= 0) {
      return 0;
    }
  }
  ok = ok && print_number(bp, "counter:", dh->counter, inner);
  // Zero stands for no recommended length and gets no line.
  if (ok && dh->length != 0)
    ok = BIO_indent(bp, inner, max_indent) &&
         BIO_printf(bp, "recommended-private-length: %d bits\n", static_cast<int>(dh->length)) >
             0;
  if (!ok) {
    dh_raise(DH_F_DO_DH_PRINT, ERR_R_BUF_LIB, source_path);
    return 0;
  }
  return 1;
}

int dh_param_print(BIO* bp, const EVP_PKEY* pkey, int indent, ASN1_PCTX*) {
  return do_dh_print(bp, key_of(pkey), indent, print_form::parameters);
}
int dh_public_print(BIO* bp, const EVP_PKEY* pkey, int indent, ASN1_PCTX*) {
  return do_dh_print(bp, key_of(pkey), indent, print_form::public_key);
}
int dh_private_print(BIO* bp, const EVP_PKEY* pkey, int indent, ASN1_PCTX*) {
  return do_dh_print(bp, key_of(pkey), indent, print_form::private_key);
}

void dh_pkey_free(EVP_PKEY* pkey) { DH_free(key_of(pkey)); }

// Tests the public value against the group but not the group itself; that is left to
// dh_pkey_param_check, which is far slower because of its primality tests.
int dh_pkey_public_check(const EVP_PKEY* pkey) {
  const DH* dh = key_of(pkey);
  if (dh->pub_key == nullptr) {
    dh_raise(DH_F_DH_PKEY_PUBLIC_CHECK, DH_R_MISSING_PUBKEY, source_path);
    return 0;
  }
  return DH_check_pub_key_ex(dh, dh->pub_key);
}

int dh_pkey_param_check(const EVP_PKEY* pkey) { return DH_check_ex(key_of(pkey)); }

constexpr int CMS_RECIPINFO_AGREE = 1;

// Serves CMS, where an arg1 of 1 means decryption and 0 encryption. The result -2 tells the caller
// that an operation is not supported. A recipient of this key type is reported as key agreement,
// since DH cannot encrypt a content key directly.
int dh_pkey_ctrl(EVP_PKEY*, int op, long arg1, void* arg2) {
  switch (op) {
    case ASN1_PKEY_CTRL_CMS_ENVELOPE:
      if (arg1 == 1) return dh_cms_decrypt(arg2);
      if (arg1 == 0) return dh_cms_encrypt(arg2);
      return -2;
    case ASN1_PKEY_CTRL_CMS_RI_TYPE:
      *static_cast<int*>(arg2) = CMS_RECIPINFO_AGREE;
      return 1;
    default:
      return -2;
  }
}

// Fills a method table at compile time. The two records differ only in id, names and control
// function; everything else that depends on the form asks is_x942 at run time. Designated
// initialisers must stay in the order in which the struct declares its members.
constexpr EVP_PKEY_ASN1_METHOD dh_record(int pkey_id, const char* pem_str, const char* info,
                                         decltype(EVP_PKEY_ASN1_METHOD::pkey_ctrl) ctrl) {
  return {
      .pkey_id = pkey_id,
      .pkey_base_id = pkey_id,
      .pkey_flags = 0,
      .pem_str = pem_str,
      .info = info,
      .pub_decode = dh_pub_decode,
      .pub_encode = dh_pub_encode,
      .pub_cmp = dh_pub_cmp,
      .pub_print = dh_public_print,
      .priv_decode = dh_priv_decode,
      .priv_encode = dh_priv_encode,
      .priv_print = dh_private_print,
      .pkey_size = dh_pkey_size,
      .pkey_bits = dh_pkey_bits,
      .pkey_security_bits = dh_pkey_security_bits,
      .param_decode = dh_param_decode,
      .param_encode = dh_param_encode,
      .param_missing = dh_param_missing,
      .param_copy = dh_param_copy,
      .param_cmp = dh_param_cmp,
      .param_print = dh_param_print,
      .sig_print = nullptr,
      .pkey_free = dh_pkey_free,
      .pkey_ctrl = ctrl,
      .old_priv_decode = nullptr,
      .old_priv_encode = nullptr,
      .item_verify = nullptr,
      .item_sign = nullptr,
      .siginf_set = nullptr,
      .pkey_check = nullptr,
      .pkey_public_check = dh_pkey_public_check,
      .pkey_param_check = dh_pkey_param_check,
      .set_priv_key = nullptr,
      .set_pub_key = nullptr,
      .get_priv_key = nullptr,
      .get_pub_key = nullptr,
  };
}

}  // namespace

// Has no control function, so the CMS operations exist for the X9.42 record alone.
constexpr EVP_PKEY_ASN1_METHOD dh_asn1_meth =
    dh_record(EVP_PKEY_DH, "DH", "Tolvane PKCS#3 DH method", nullptr);
constexpr EVP_PKEY_ASN1_METHOD dhx_asn1_meth =
    dh_record(EVP_PKEY_DHX, "X9.42 DH", "Tolvane X9.42 DH method", dh_pkey_ctrl);

// Needs no key object, so it prints a bare DH: the heading is indented by 4 and the numbers by 8.
extern "C" int DHparams_print(BIO* bp, const DH* x) {
  return do_dh_print(bp, x, 4, print_form::parameters);
}
