// The two SHA-1 hashes by which OCSP names a certificate: of its subject
// name's DER and of its public key bits.
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/sha.h"
#include "tolvane/x509.h"

namespace {

// Prints both hashes as upper-case hex, 40 digits for the 20 bytes of SHA-1. X509_ocspid_print
// writes the labels and has print_sha1 hash and print each input; a failure returns 0 and leaves
// the text written so far.
constexpr const char source_path[] = "crypto/x509/t_ocspid";

bool print_sha1(BIO* bp, const unsigned char* data, size_t len) {
  unsigned char md[EVP_MAX_MD_SIZE];
  if (!EVP_Digest(data, len, md, nullptr, EVP_sha1(), nullptr)) return false;
  for (int i = 0; i < SHA_DIGEST_LENGTH; ++i) {
    if (BIO_printf(bp, "%02X", md[i]) <= 0) return false;
  }
  return true;
}

bool print_subject_hash(BIO* bp, X509* x) {
  X509_NAME* subject = X509_get_subject_name(x);
  // A null output pointer only measures the encoding.
  const int derlen = i2d_X509_NAME(subject, nullptr);
  if (derlen <= 0) return false;
  auto* der = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(derlen), source_path, __LINE__));
  if (der == nullptr) return false;
  // The encoder advances the pointer it is given, so it gets a copy and der still points to the
  // start for hashing and freeing.
  unsigned char* p = der;
  const bool ok = i2d_X509_NAME(subject, &p) == derlen && print_sha1(bp, der, static_cast<size_t>(derlen));
  CRYPTO_free(der, source_path, __LINE__);
  return ok;
}

}  // namespace

extern "C" int X509_ocspid_print(BIO* bp, X509* x) {
  if (BIO_puts(bp, "        Subject OCSP hash: ") <= 0) return 0;
  if (!print_subject_hash(bp, x)) return 0;
  if (BIO_puts(bp, "\n        Public key OCSP hash: ") <= 0) return 0;
  const ASN1_BIT_STRING* keybits = X509_get0_pubkey_bitstr(x);
  // Only the contents of the bit string are hashed, without its tag, length or unused-bits byte.
  if (keybits == nullptr || !print_sha1(bp, keybits->data, static_cast<size_t>(keybits->length))) return 0;
  BIO_puts(bp, "\n");
  return 1;
}
