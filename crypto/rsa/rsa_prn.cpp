// Text forms of RSA and RSA-PSS keys, of RSASSA-PSS parameters in keys and
// signature algorithms, and RSA_print for a bare key.
#include "crypto/rsa/rsa_ameth.h"
#include "crypto/rsa/rsa_params.h"
#include "tolvane/bio.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

// Writes RSA keys and PSS parameters as indented text to a BIO. The public and private key
// printers share one routine and differ in a flag, while one PSS routine serves both the
// restrictions of a key and the parameters of a signature. Small helpers turn output calls into
// true or false, so the printers can chain them and stop at the first failure; text written before
// that stays in the output. RSA_print wraps a bare key and goes through the general private-key
// printer.
constexpr int max_indent = 128;

bool print_bn(BIO* bp, const char* label, const BIGNUM* num, int off) {
  return ASN1_bn_print(bp, label, num, nullptr, off) != 0;
}

bool print_integer(BIO* bp, const ASN1_INTEGER* a) {
  return i2a_ASN1_INTEGER(bp, a) > 0;
}

// A return of 0 from BIO_puts counts as a failure, so the text passed in should not be empty.
bool puts_ok(BIO* bp, const char* text) { return BIO_puts(bp, text) > 0; }

// An absent algorithm stands for a default, which the fallback text names.
bool print_object_or(BIO* bp, const X509_ALGOR* alg, const char* fallback) {
  return alg != nullptr ? i2a_ASN1_OBJECT(bp, alg->algorithm) > 0 : puts_ok(bp, fallback);
}

// The label is written here with its number, so print_bn gets an empty one.
bool print_numbered(BIO* bp, const char* kind, int i, const BIGNUM* value, int off) {
  return BIO_indent(bp, off, max_indent) && BIO_printf(bp, "%s%d:", kind, i) > 0 && print_bn(bp, "", value, off);
}

bool print_extra_primes(BIO* bp, const RSA* rsa, int off) {
  // The first two primes are printed by the caller as prime1 and prime2, so index 0 here is
  // prime3. A key with three primes adds prime3, exponent3 and coefficient3.
  for (int i = 0; i < rsa_extra_prime_count(rsa); ++i) {
    const RSA_PRIME_INFO* pinfo = rsa_prime_info(rsa, i);
    if (!print_numbered(bp, "prime", i + 3, pinfo->r, off) || !print_numbered(bp, "exponent", i + 3, pinfo->d, off) ||
        !print_numbered(bp, "coefficient", i + 3, pinfo->t, off))
      return false;
  }
  return true;
}

// Key form: the restrictions a key carries; signature form: the
// parameters of one signature.
int rsa_pss_param_print(BIO* bp, bool pss_key, const RSA_PSS_PARAMS* pss, int indent) {
  if (!BIO_indent(bp, indent, max_indent)) return 0;
  // For a key, null means that it carries no restrictions. For a signature it means that the
  // parameters could not be decoded, as rsa_sig_print passes the decoder's result on unchecked.
  // Both count as success once the text is written.
  if (pss == nullptr)
    return puts_ok(bp, pss_key ? "No PSS parameter restrictions\n" : "(INVALID PSS PARAMETERS)\n") ? 1 : 0;
  if (pss_key && !puts_ok(bp, "PSS parameter restrictions:")) return 0;
  if (!puts_ok(bp, "\n")) return 0;
  // The key form has a heading, so its fields sit two columns deeper: an indent of 4 becomes 6.
  if (pss_key) indent += 2;

  if (!BIO_indent(bp, indent, max_indent) || !puts_ok(bp, "Hash Algorithm: ") ||
      !print_object_or(bp, pss->hashAlgorithm, "sha1 (default)") || !puts_ok(bp, "\n"))
    return 0;

  if (!BIO_indent(bp, indent, max_indent) || !puts_ok(bp, "Mask Algorithm: ")) return 0;
  if (pss->maskGenAlgorithm != nullptr) {
    if (i2a_ASN1_OBJECT(bp, pss->maskGenAlgorithm->algorithm) <= 0 || !puts_ok(bp, " with ") ||
        !(pss->maskHash != nullptr ? i2a_ASN1_OBJECT(bp, pss->maskHash->algorithm) > 0 : puts_ok(bp, "INVALID")))
      return 0;
  } else if (!puts_ok(bp, "mgf1 with sha1 (default)")) {
    return 0;
  }
  if (!puts_ok(bp, "\n")) return 0;

  // The digits after 0x are hexadecimal, so the default of 14 is a salt of 20 bytes.
  if (!BIO_indent(bp, indent, max_indent) || BIO_printf(bp, "%s Salt Length: 0x", pss_key ? "Minimum" : "") <= 0 ||
      !(pss->saltLength != nullptr ? print_integer(bp, pss->saltLength) : puts_ok(bp, "14 (default)")) ||
      !puts_ok(bp, "\n"))
    return 0;

  // An absent field prints BC, the trailer byte itself, while a present one prints its stored
  // number, so an explicit 1 appears as 0x01.
  if (!BIO_indent(bp, indent, max_indent) || !puts_ok(bp, "Trailer Field: 0x") ||
      !(pss->trailerField != nullptr ? print_integer(bp, pss->trailerField) : puts_ok(bp, "BC (default)")) ||
      !puts_ok(bp, "\n"))
    return 0;
  return 1;
}

int pkey_rsa_print(BIO* bp, const EVP_PKEY* pkey, int off, bool priv) {
  const RSA* rsa = rsa_of(pkey);
  const bool pss = rsa_pkey_is_pss_key(pkey);
  if (!BIO_indent(bp, off, max_indent) || BIO_printf(bp, "%s ", pss ? "RSA-PSS" : "RSA") <= 0) return 0;
  const int mod_len = rsa->n != nullptr ? BN_num_bits(rsa->n) : 0;
  const char* modulus_label;
  const char* exponent_label;
  // The private heading needs d to be present; without it even a private print starts with the
  // public heading.
  if (priv && rsa->d != nullptr) {
    // The count adds the extra primes to the usual two, so one extra prime prints as 3 primes.
    if (BIO_printf(bp, "Private-Key: (%d bit, %d primes)\n", mod_len, 2 + rsa_extra_prime_count(rsa)) <= 0) return 0;
    modulus_label = "modulus:";
    exponent_label = "publicExponent:";
  } else {
    if (BIO_printf(bp, "Public-Key: (%d bit)\n", mod_len) <= 0) return 0;
    modulus_label = "Modulus:";
    exponent_label = "Exponent:";
  }
  if (!print_bn(bp, modulus_label, rsa->n, off) || !print_bn(bp, exponent_label, rsa->e, off)) return 0;
  if (priv) {
    if (!print_bn(bp, "privateExponent:", rsa->d, off) || !print_bn(bp, "prime1:", rsa->p, off) ||
        !print_bn(bp, "prime2:", rsa->q, off) || !print_bn(bp, "exponent1:", rsa->dmp1, off) ||
        !print_bn(bp, "exponent2:", rsa->dmq1, off) || !print_bn(bp, "coefficient:", rsa->iqmp, off) ||
        !print_extra_primes(bp, rsa, off))
      return 0;
  }
  if (pss && !rsa_pss_param_print(bp, true, rsa->pss, off)) return 0;
  return 1;
}

}  // namespace

int rsa_pub_print(BIO* bp, const EVP_PKEY* pkey, int indent, ASN1_PCTX*) {
  return pkey_rsa_print(bp, pkey, indent, false);
}

int rsa_priv_print(BIO* bp, const EVP_PKEY* pkey, int indent, ASN1_PCTX*) {
  return pkey_rsa_print(bp, pkey, indent, true);
}

// PSS parameters are printed before the signature bytes. For other algorithms a missing signature
// gives just a line break.
int rsa_sig_print(BIO* bp, const X509_ALGOR* sigalg, const ASN1_STRING* sig, int indent, ASN1_PCTX*) {
  if (OBJ_obj2nid(sigalg->algorithm) == rsa_nid::rsassa_pss) {
    RSA_PSS_PARAMS* pss = rsa_pss_decode(sigalg);
    int rv = rsa_pss_param_print(bp, false, pss, indent);
    // The decoded parameters belong to this function, so they are freed before the result is
    // tested and the early return leaks nothing.
    RSA_PSS_PARAMS_free(pss);
    if (!rv) return 0;
  } else if (sig == nullptr) {
    return puts_ok(bp, "\n") ? 1 : 0;
  }
  return sig != nullptr ? X509_signature_dump(bp, sig, indent) : 1;
}

// The temporary key takes its own reference to x, so freeing it leaves the caller's key alive. The
// cast drops const because taking a reference changes the count inside the object.
extern "C" int RSA_print(BIO* bp, const RSA* x, int off) {
  EVP_PKEY* pk = EVP_PKEY_new();
  if (pk == nullptr) return 0;
  int ret = EVP_PKEY_set1_RSA(pk, const_cast<RSA*>(x)) ? EVP_PKEY_print_private(bp, pk, off, nullptr) : 0;
  EVP_PKEY_free(pk);
  return ret;
}
