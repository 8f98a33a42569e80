// Ordering and identifying certificates: full comparison, issuer and
// serial, names, their hashes, search in a stack, and the private-key check.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_crl_local.h"
#include "crypto/x509/x509_local.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/x509v3.h"

namespace {

// Compares certificates and CRLs by digest, encoding, name or serial number, and searches stacks
// by the same name and serial comparisons. The ordering functions return 0 for equal and otherwise
// a negative or positive number, whereas X509_check_private_key returns 1 for a match. X509_cmp
// first has the extension cache filled, since the fingerprint and flags it reads are set there,
// and so it casts away const.
constexpr const char source_path[] = "crypto/x509/x509_cmp";

// The to-be-signed part as it would be written now: its length, or -1.
int current_tbs(X509* x, unsigned char** der) {
  *der = nullptr;
  // With *der null the encoder allocates the buffer, which the caller must release with
  // CRYPTO_free. Starting from null also keeps that release valid after a failure.
  return i2d_X509_CINF(&x->cert_info, der);
}

// Reads the bytes as a little-endian number, so 01 02 03 04 gives 0x04030201, whatever the byte
// order of the machine.
unsigned long first_four_le(const unsigned char* md) {
  return (static_cast<unsigned long>(md[0]) | static_cast<unsigned long>(md[1]) << 8 |
          static_cast<unsigned long>(md[2]) << 16 | static_cast<unsigned long>(md[3]) << 24) &
         0xffffffffUL;
}

bool same_name(const X509_NAME* a, X509_NAME* b) { return X509_NAME_cmp(a, b) == 0; }

}  // namespace

// The fingerprints decide when both exist. Otherwise the current encodings
// of the signed parts do (a saved one may be stale), and a certificate
// that cannot be encoded equals no other.
extern "C" int X509_cmp(const X509* a, const X509* b) {
  if (a == b) return 0;
  auto* x = const_cast<X509*>(a);
  auto* y = const_cast<X509*>(b);
  // Purpose -1 tests no purpose and only fills the cached extension data, which must happen before
  // ex_flags and sha1_hash are read below.
  X509_check_purpose(x, -1, 0);
  X509_check_purpose(y, -1, 0);
  if (!(x->ex_flags & EXFLAG_NO_FINGERPRINT) && !(y->ex_flags & EXFLAG_NO_FINGERPRINT)) {
    const int rv = std::memcmp(x->sha1_hash, y->sha1_hash, sizeof x->sha1_hash);
    // Only a difference settles the result here; equal fingerprints go on to the encodings.
    if (rv != 0) return rv;
  }
  unsigned char* da;
  unsigned char* db;
  const int la = current_tbs(x, &da);
  const int lb = current_tbs(y, &db);
  int ret;
  // If either encoding failed the result is never 0; when both failed it is -1. The shorter
  // encoding sorts first, so 300 against 310 bytes gives -1 without looking at the contents, and
  // memcmp runs only on equal lengths.
  if (la <= 0 || lb <= 0)
    ret = la <= 0 ? -1 : 1;
  else if (la != lb)
    ret = la < lb ? -1 : 1;
  else
    ret = std::memcmp(da, db, static_cast<size_t>(la));
  CRYPTO_free(da, source_path, __LINE__);
  CRYPTO_free(db, source_path, __LINE__);
  return ret;
}

extern "C" int X509_issuer_and_serial_cmp(const X509* a, const X509* b) {
  // Serial numbers decide first, and the issuer names are compared only when they are equal.
  const int i = ASN1_INTEGER_cmp(&a->cert_info.serialNumber, &b->cert_info.serialNumber);
  if (i != 0) return i;
  return X509_NAME_cmp(a->cert_info.issuer, b->cert_info.issuer);
}

extern "C" int X509_issuer_name_cmp(const X509* a, const X509* b) {
  return X509_NAME_cmp(a->cert_info.issuer, b->cert_info.issuer);
}

extern "C" int X509_subject_name_cmp(const X509* a, const X509* b) {
  return X509_NAME_cmp(a->cert_info.subject, b->cert_info.subject);
}

// Looks at the issuers alone, so two different CRLs of one issuer compare equal; X509_CRL_match
// tells them apart.
extern "C" int X509_CRL_cmp(const X509_CRL* a, const X509_CRL* b) {
  return X509_NAME_cmp(a->crl.issuer, b->crl.issuer);
}

// The CRLs' digests, taken when each was decoded.
extern "C" int X509_CRL_match(const X509_CRL* a, const X509_CRL* b) {
  return std::memcmp(a->sha1_hash, b->sha1_hash, sizeof a->sha1_hash);
}

// Hashes the one-line text of the issuer followed by the serial's bytes with MD5 and keeps the
// first four bytes. A result of 0 also stands for failure.
extern "C" unsigned long X509_issuer_and_serial_hash(X509* a) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) return 0;
  unsigned long ret = 0;
  char* text = X509_NAME_oneline(a->cert_info.issuer, nullptr, 0);
  unsigned char md[EVP_MAX_MD_SIZE];
  if (text != nullptr && EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) &&
      EVP_DigestUpdate(ctx, text, std::strlen(text))) {
    CRYPTO_free(text, source_path, __LINE__);
    // Cleared because the common exit below frees text again, which does nothing for null.
    text = nullptr;
    const ASN1_INTEGER* serial = &a->cert_info.serialNumber;
    if (EVP_DigestUpdate(ctx, serial->data, static_cast<size_t>(serial->length)) &&
        EVP_DigestFinal_ex(ctx, md, nullptr))
      ret = first_four_le(md);
  }
  CRYPTO_free(text, source_path, __LINE__);
  EVP_MD_CTX_free(ctx);
  return ret;
}

extern "C" unsigned long X509_issuer_name_hash(X509* x) { return X509_NAME_hash(x->cert_info.issuer); }
extern "C" unsigned long X509_subject_name_hash(X509* x) { return X509_NAME_hash(x->cert_info.subject); }
extern "C" unsigned long X509_issuer_name_hash_old(X509* x) { return X509_NAME_hash_old(x->cert_info.issuer); }
extern "C" unsigned long X509_subject_name_hash_old(X509* x) { return X509_NAME_hash_old(x->cert_info.subject); }

extern "C" X509* X509_find_by_issuer_and_serial(STACK_OF(X509)* sk, X509_NAME* name, ASN1_INTEGER* serial) {
  if (sk == nullptr) return nullptr;
  for (int i = 0; i < sk_X509_num(sk); ++i) {
    X509* x = sk_X509_value(sk, i);
    // The first match wins, and it is returned without a new reference, so the stack still owns
    // it.
    if (ASN1_INTEGER_cmp(&x->cert_info.serialNumber, serial) == 0 && same_name(x->cert_info.issuer, name))
      return x;
  }
  return nullptr;
}

extern "C" X509* X509_find_by_subject(STACK_OF(X509)* sk, X509_NAME* name) {
  for (int i = 0; i < sk_X509_num(sk); ++i) {
    X509* x = sk_X509_value(sk, i);
    if (same_name(x->cert_info.subject, name)) return x;
  }
  return nullptr;
}

extern "C" int X509_check_private_key(const X509* x, const EVP_PKEY* k) {
  const EVP_PKEY* xk = X509_get0_pubkey(x);
  // EVP_PKEY_cmp compares only the public parts, so a 1 does not show that k holds a private key.
  // A certificate whose key cannot be had takes -2 and ends in the default case.
  const int ret = xk != nullptr ? EVP_PKEY_cmp(xk, k) : -2;
  switch (ret) {
    case 1:
      return 1;
    case 0:
      err_raise(ERR_LIB_X509, X509_F_X509_CHECK_PRIVATE_KEY, X509_R_KEY_VALUES_MISMATCH, source_path);
      break;
    case -1:
      err_raise(ERR_LIB_X509, X509_F_X509_CHECK_PRIVATE_KEY, X509_R_KEY_TYPE_MISMATCH, source_path);
      break;
    default:
      err_raise(ERR_LIB_X509, X509_F_X509_CHECK_PRIVATE_KEY, X509_R_UNKNOWN_KEY_TYPE, source_path);
      break;
  }
  return 0;
}

extern "C" STACK_OF(X509)* X509_chain_up_ref(STACK_OF(X509)* chain) {
  // The copy shares the certificate pointers, so each needs a reference of its own before the new
  // stack can be handed out.
  STACK_OF(X509)* ret = sk_X509_dup(chain);
  if (ret == nullptr) return nullptr;
  for (int i = 0; i < sk_X509_num(ret); ++i) {
    if (!X509_up_ref(sk_X509_value(ret, i))) {
      while (--i >= 0) X509_free(sk_X509_value(ret, i));
      // Only the stack itself is freed, since the references taken so far were just given back: a
      // failure at index 2 releases 1 and 0.
      sk_X509_free(ret);
      return nullptr;
    }
  }
  return ret;
}
