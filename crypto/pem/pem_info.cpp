// PEM bundles: a stream of certificates, CRLs and private keys read in one
// pass into entries that group at most one of each, and one entry written
// back as its key and its certificate.
#include <cstring>
#include <string_view>

#include "crypto/pem/pem_local.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/stack.h"

namespace {

// Reading looks up each block name in rows and fills the current entry until a block needs a field
// already taken; that entry is then pushed and a new one begun. Keys with an encryption header are
// stored as read, together with their cipher and IV, while other known blocks are decrypted and
// decoded at once. A failure takes the list back to its starting length. Writing puts out the key
// first, then the certificate, and leaves out a CRL.
PEM_RAISER("crypto/pem/pem_info")

enum class target { certificate, trusted_certificate, crl, key };

// key_type has a meaning only in key rows, where it selects the decoder and is recorded in the
// entry; the other rows hold 0.
struct row {
  std::string_view name;
  target kind;
  int key_type;
};

constexpr row rows[] = {
    {PEM_STRING_X509, target::certificate, 0},
    {PEM_STRING_X509_OLD, target::certificate, 0},
    {PEM_STRING_X509_TRUSTED, target::trusted_certificate, 0},
    {PEM_STRING_X509_CRL, target::crl, 0},
    {PEM_STRING_RSA, target::key, EVP_PKEY_RSA},
    {PEM_STRING_DSA, target::key, EVP_PKEY_DSA},
    {PEM_STRING_ECPRIVATEKEY, target::key, EVP_PKEY_EC},
};

// The whole name must match. Null tells the reader to skip the block, and a found row lives in the
// static table, so it is never freed.
const row* row_of(const char* name) {
  for (const row& r : rows) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

// Plain and trusted certificates share the cert field, so either kind blocks the other. A key
// counts as present once its holder exists, even if it is kept encrypted.
bool present(const row& r, const X509_INFO* xi) {
  switch (r.kind) {
    case target::certificate:
    case target::trusted_certificate:
      return xi->cert != nullptr;
    case target::crl:
      return xi->crl != nullptr;
    case target::key:
      return xi->private_key != nullptr;
  }
  return false;
}

// A header longer than this names an encryption.
constexpr size_t plain_header_limit = 10;

// One block as read; the data may be a key in the clear, so it is wiped.
struct block {
  char* name = nullptr;
  char* header = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  void release() {
    // The name is no secret and is freed without wiping, unlike the header and the data.
    if (name != nullptr) CRYPTO_free(name, source_path, __LINE__);
    if (header != nullptr) CRYPTO_clear_free(header, std::strlen(header), source_path, __LINE__);
    if (data != nullptr) CRYPTO_clear_free(data, static_cast<size_t>(len), source_path, __LINE__);
    *this = block{};
  }
};

// Decodes the block into the entry's field of its row.
bool decode(const row& r, X509_INFO* xi, const unsigned char* p, long len) {
  // The decoders advance p, which is a copy here, so the caller's block keeps the address it has
  // to free.
  switch (r.kind) {
    case target::certificate:
      return d2i_X509(&xi->cert, &p, len) != nullptr;
    case target::trusted_certificate:
      return d2i_X509_AUX(&xi->cert, &p, len) != nullptr;
    case target::crl:
      return d2i_X509_CRL(&xi->crl, &p, len) != nullptr;
    case target::key:
      // The private_key holder must already exist; the reader creates it before calling.
      return d2i_PrivateKey(r.key_type, &xi->private_key->decoded_key, &p, len) != nullptr;
  }
  return false;
}

bool holds_anything(const X509_INFO* xi) {
  return xi->cert != nullptr || xi->crl != nullptr || xi->private_key != nullptr || xi->encrypted_data != nullptr;
}

// The block name of a key kept encrypted: its own key type's, remembered in
// the holder's algorithm; an entry made elsewhere counts as RSA.
bool kept_key_name(const X509_INFO* xi, char* name, size_t size) {
  const ASN1_OBJECT* algorithm = nullptr;
  X509_ALGOR_get0(&algorithm, nullptr, nullptr, xi->private_key->key_algor);
  const int type = algorithm != nullptr ? OBJ_obj2nid(algorithm) : NID_undef;
  // EVP_PKEY_RSA stands in when the holder has no algorithm or an undefined one.
  const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_asn1_find(nullptr, type != NID_undef ? type : EVP_PKEY_RSA);
  const char* pem_str = nullptr;
  if (ameth == nullptr || !EVP_PKEY_asn1_get0_info(nullptr, nullptr, nullptr, nullptr, &pem_str, ameth) ||
      pem_str == nullptr) {
    return false;
  }
  // For an RSA key this gives "RSA PRIVATE KEY", a name that rows recognizes on reading.
  return BIO_snprintf(name, size, "%s PRIVATE KEY", pem_str) > 0;
}

}  // namespace

extern "C" STACK_OF(X509_INFO) * PEM_X509_INFO_read_bio(BIO* bp, STACK_OF(X509_INFO) * sk, pem_password_cb* cb,
                                                        void* u) {
  TOLVANE_STACK* list = sk != nullptr ? reinterpret_cast<TOLVANE_STACK*>(sk) : TOLVANE_sk_new_null();
  if (list == nullptr) {
    raise(PEM_F_PEM_X509_INFO_READ_BIO, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // Entries below this count were there before the call and survive a failure.
  const int kept = TOLVANE_sk_num(list);
  X509_INFO* current = X509_INFO_new();
  block b;
  const bool ok = [&] {
    if (current == nullptr) return false;
    for (;;) {
      {
        // A new mark for each block keeps older errors out of the end-of-stream test.
        const pem_error_mark mark;
        if (!PEM_read_bio(bp, &b.name, &b.header, &b.data, &b.len)) {
          // Running out of blocks shows as a missing start line; another error fails the whole
          // call.
          if (!mark.newest_is_no_start_line()) return false;
          // The end of the stream.
          ERR_clear_error();
          break;
        }
      }
      const row* r = row_of(b.name);
      if (r == nullptr) {
        b.release();
        continue;
      }
      // With certificate A, key A and certificate B in the stream, the third block finds cert
      // taken: the entry holding A's pair is pushed, and B opens the next one.
      if (present(*r, current)) {
        if (TOLVANE_sk_push(list, current) <= 0) return false;
        // The list owns the pushed entry now. Replacing current at once keeps the failure path
        // from freeing that entry twice.
        current = X509_INFO_new();
        if (current == nullptr) return false;
      }
      if (r->kind == target::key) {
        current->encrypted_data = nullptr;
        current->encrypted_length = 0;
        current->private_key = X509_PKEY_new();
        if (current->private_key == nullptr) return false;
        // Records the key type, so that kept_key_name can later rebuild the block name of a key
        // that was never decoded.
        X509_ALGOR_set0(current->private_key->key_algor, OBJ_nid2obj(r->key_type), V_ASN1_UNDEF, nullptr);
        if (std::strlen(b.header) > plain_header_limit) {
          // Kept encrypted until someone asks for the key.
          if (!PEM_get_EVP_CIPHER_INFO(b.header, &current->cipher_info)) return false;
          current->encrypted_data = reinterpret_cast<char*>(b.data);
          current->encrypted_length = static_cast<int>(b.len);
          // The entry has taken over the data, so release frees only the name and the header.
          b.data = nullptr;
          b.release();
          continue;
        }
      }
      EVP_CIPHER_INFO cipher;
      // Certificates, CRLs and keys with a short header come this way; the callback is used only
      // if the header names a cipher.
      if (!PEM_get_EVP_CIPHER_INFO(b.header, &cipher) || !PEM_do_header(&cipher, b.data, &b.len, cb, u)) {
        return false;
      }
      if (!decode(*r, current, b.data, b.len)) {
        raise(PEM_F_PEM_X509_INFO_READ_BIO, ERR_R_ASN1_LIB);
        return false;
      }
      b.release();
    }
    // A stream with no known block leaves the last entry empty. It is freed, not pushed, and the
    // call still succeeds with nothing added.
    if (!holds_anything(current)) {
      X509_INFO_free(current);
    } else if (TOLVANE_sk_push(list, current) <= 0) {
      return false;
    }
    current = nullptr;
    return true;
  }();
  if (ok) return reinterpret_cast<STACK_OF(X509_INFO)*>(list);
  // Nothing of this call stays: the caller's list is as it was.
  X509_INFO_free(current);
  // After a failed decode the block may still hold decrypted data, which is wiped here.
  b.release();
  while (TOLVANE_sk_num(list) > kept) X509_INFO_free(static_cast<X509_INFO*>(TOLVANE_sk_pop(list)));
  // Only a list created by this call is freed.
  if (sk == nullptr) TOLVANE_sk_free(list);
  return nullptr;
}

extern "C" int PEM_X509_INFO_write_bio(BIO* bp, X509_INFO* xi, EVP_CIPHER* enc, unsigned char* kstr, int klen,
                                       pem_password_cb* cb, void* u) {
  if (enc != nullptr) {
    const char* name = OBJ_nid2sn(EVP_CIPHER_nid(enc));
    // Tested before anything is written. For AES-256-CBC the sum is 11 + 23 + 32 + 13 = 79.
    if (name == nullptr ||
        std::strlen(name) + 23 + 2 * static_cast<size_t>(EVP_CIPHER_iv_length(enc)) + 13 > PEM_BUFSIZE) {
      raise(PEM_F_PEM_X509_INFO_WRITE_BIO, PEM_R_UNSUPPORTED_CIPHER);
      return 0;
    }
  }
  char header[PEM_BUFSIZE];
  header[0] = '\0';
  const bool ok = [&] {
    if (xi->private_key != nullptr) {
      if (xi->encrypted_data != nullptr && xi->encrypted_length > 0) {
        // A cipher must be given even though the stored bytes go out under their own; enc itself
        // encrypts only in the branch for decoded keys.
        if (enc == nullptr) {
          raise(PEM_F_PEM_X509_INFO_WRITE_BIO, PEM_R_CIPHER_IS_NULL);
          return false;
        }
        // The stored bytes are written under the entry's own cipher and IV.
        const EVP_CIPHER* own = xi->cipher_info.cipher;
        const char* own_name = own != nullptr ? OBJ_nid2sn(EVP_CIPHER_nid(own)) : nullptr;
        char name[80];
        if (own_name == nullptr || !kept_key_name(xi, name, sizeof(name))) {
          raise(PEM_F_PEM_X509_INFO_WRITE_BIO, PEM_R_UNSUPPORTED_CIPHER);
          return false;
        }
        int iv_length = EVP_CIPHER_iv_length(own);
        // Caps how many bytes PEM_dek_info reads from the stored IV.
        if (iv_length > EVP_MAX_IV_LENGTH) iv_length = EVP_MAX_IV_LENGTH;
        PEM_proc_type(header, PEM_TYPE_ENCRYPTED);
        PEM_dek_info(header, own_name, iv_length, reinterpret_cast<const char*>(xi->cipher_info.iv));
        if (PEM_write_bio(bp, name, header, reinterpret_cast<const unsigned char*>(xi->encrypted_data),
                          xi->encrypted_length) <= 0) {
          return false;
        }
      } else {
        EVP_PKEY* key = xi->private_key->decoded_key;
        // Only RSA keys are written from their decoded form. Another type, or a holder without a
        // decoded key, fails the call before the certificate is reached.
        RSA* rsa = key != nullptr && EVP_PKEY_id(key) == EVP_PKEY_RSA ? EVP_PKEY_get0_RSA(key) : nullptr;
        if (rsa == nullptr || PEM_write_bio_RSAPrivateKey(bp, rsa, enc, kstr, klen, cb, u) <= 0) return false;
      }
    }
    // A missing certificate is no error, so an entry with neither key nor certificate writes
    // nothing and returns 1.
    return xi->cert == nullptr || PEM_write_bio_X509(bp, xi->cert) > 0;
  }();
  TOLVANE_cleanse(header, sizeof(header));
  return ok ? 1 : 0;
}
