// Comparing names by their canonical forms, and the two name hashes.
#include <cstring>

#include "crypto/x509/x509_local.h"
#include "tolvane/evp.h"

namespace {

unsigned long first_four_le(const unsigned char* md) {
  return (static_cast<unsigned long>(md[0]) | static_cast<unsigned long>(md[1]) << 8 |
          static_cast<unsigned long>(md[2]) << 16 | static_cast<unsigned long>(md[3]) << 24) &
         0xffffffffUL;
}

}  // namespace

// A canonical form that could not be built after a good DER encoding is
// built again here; a name that still has none compares as different
// (-2), never as an empty name.
extern "C" int X509_NAME_cmp(const X509_NAME* a, const X509_NAME* b) {
  if (!x509_name_refresh(const_cast<X509_NAME*>(a)) || !x509_name_refresh(const_cast<X509_NAME*>(b))) return -2;
  const int ret = a->canon_enclen - b->canon_enclen;
  if (ret != 0 || a->canon_enclen == 0) return ret;
  return std::memcmp(a->canon_enc, b->canon_enc, static_cast<size_t>(a->canon_enclen));
}

extern "C" unsigned long X509_NAME_hash(X509_NAME* x) {
  if (!x509_name_refresh(x)) return 0;
  unsigned char md[EVP_MAX_MD_SIZE];
  static const unsigned char empty = 0;
  const unsigned char* data = x->canon_enc != nullptr ? x->canon_enc : &empty;
  if (!EVP_Digest(data, static_cast<size_t>(x->canon_enclen), md, nullptr, EVP_sha1(), nullptr)) return 0;
  return first_four_le(md);
}

extern "C" unsigned long X509_NAME_hash_old(X509_NAME* x) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (ctx == nullptr) return 0;
  unsigned long ret = 0;
  unsigned char md[EVP_MAX_MD_SIZE];
  i2d_X509_NAME(x, nullptr);
  if (EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) && EVP_DigestUpdate(ctx, x->bytes->data, x->bytes->length) &&
      EVP_DigestFinal_ex(ctx, md, nullptr))
    ret = first_four_le(md);
  EVP_MD_CTX_free(ctx);
  return ret;
}
