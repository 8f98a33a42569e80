// Private keys in PEM: PKCS#8 (plain or encrypted) and the traditional
// per-algorithm blocks, read into a key object; written as PKCS#8 unless
// the key type has no PKCS#8 form.
#include <cstdio>
#include <cstring>

#include "crypto/asn1/ameth_local.h"
#include "crypto/pem/pem_local.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/pkcs12.h"

namespace {

// Moves private keys and key parameters between PEM blocks and key objects. The readers fetch a
// block by a wide name, then let the name actually found choose the decoder; the writers build the
// name from the key's method and pass an encoder to PEM_ASN1_write_bio, or hand over to the PKCS#8
// writer. The RSA, DSA and EC readers go through PEM_read_bio_PrivateKey and extract their own
// record. Names and bodies handed out by the block reader are owned here and released before
// returning.
PEM_RAISER("crypto/pem/pem_pkey")

// The key object of a PKCS#8 private key info, stored at the caller's
// address when there is one (even a null result).
EVP_PKEY* from_info(PKCS8_PRIV_KEY_INFO* p8inf, EVP_PKEY** x) {
  // The info is consumed whether or not the conversion works, so callers must not free it again. A
  // failed conversion also releases the key previously held at *x.
  EVP_PKEY* ret = EVP_PKCS82PKEY(p8inf);
  PKCS8_PRIV_KEY_INFO_free(p8inf);
  if (x != nullptr) {
    EVP_PKEY_free(*x);
    *x = ret;
  }
  return ret;
}

// An "ENCRYPTED PRIVATE KEY" block; *refused is set when no pass phrase
// could be had (already reported).
EVP_PKEY* read_encrypted(const unsigned char* p, long len, EVP_PKEY** x, pem_password_cb* cb, void* u,
                         bool* refused) {
  X509_SIG* p8 = d2i_X509_SIG(nullptr, &p, len);
  if (p8 == nullptr) return nullptr;
  char pass[PEM_BUFSIZE];
  const int klen = pem_pass_phrase(cb, u, pass, 0);
  // A length of 0 goes on to decryption as an empty pass phrase; only a negative one counts as
  // refused.
  if (klen < 0) {
    raise(PEM_F_PEM_READ_BIO_PRIVATEKEY, PEM_R_BAD_PASSWORD_READ);
    X509_SIG_free(p8);
    *refused = true;
    return nullptr;
  }
  PKCS8_PRIV_KEY_INFO* p8inf = PKCS8_decrypt(p8, pass, klen);
  X509_SIG_free(p8);
  TOLVANE_cleanse(pass, static_cast<size_t>(klen));
  // When decryption fails from_info is not called, so *x keeps its old key.
  return p8inf != nullptr ? from_info(p8inf, x) : nullptr;
}

}  // namespace

extern "C" EVP_PKEY* PEM_read_bio_PrivateKey(BIO* bp, EVP_PKEY** x, pem_password_cb* cb, void* u) {
  char* name = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  if (!PEM_bytes_read_bio_secmem(&data, &len, &name, PEM_STRING_EVP_PKEY, bp, cb, u)) return nullptr;
  // The decoders advance the pointer they are given, so they get a copy and data keeps the start
  // of the allocation for the release below.
  const unsigned char* p = data;
  EVP_PKEY* ret = nullptr;
  bool refused = false;
  if (std::strcmp(name, PEM_STRING_PKCS8INF) == 0) {
    PKCS8_PRIV_KEY_INFO* p8inf = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &p, len);
    if (p8inf != nullptr) ret = from_info(p8inf, x);
  } else if (std::strcmp(name, PEM_STRING_PKCS8) == 0) {
    ret = read_encrypted(p, len, x, cb, u, &refused);
  } else {
    // What remains is a traditional block, whose algorithm part selects the decoder: "EC PRIVATE
    // KEY" gives 14 - 11 - 1 = 2, so "EC" is looked up. No usable method leaves ret null and ends
    // in the error below.
    const int length = pem_name_suffix_length(name, "PRIVATE KEY");
    const EVP_PKEY_ASN1_METHOD* ameth = length > 0 ? EVP_PKEY_asn1_find_str(nullptr, name, length) : nullptr;
    if (ameth != nullptr && ameth->old_priv_decode != nullptr) ret = d2i_PrivateKey(ameth->pkey_id, x, &p, len);
  }
  // A refused pass phrase has already put its own error on the queue, and a decoding error on top
  // would hide the real cause from a caller who looks at the newest entry.
  if (ret == nullptr && !refused) raise(PEM_F_PEM_READ_BIO_PRIVATEKEY, ERR_R_ASN1_LIB);
  // The body can be a key in the clear, so both buffers are wiped as they are freed. This has to
  // wait until the name has chosen the decoder and the decoder has read the data.
  CRYPTO_secure_clear_free(name, std::strlen(name), source_path, __LINE__);
  CRYPTO_secure_clear_free(data, static_cast<size_t>(len), source_path, __LINE__);
  return ret;
}

// The algorithm's own key record out of a key object read from the stream.
#define PEM_ALGORITHM_KEY_READER(name, type, get1, release)                               \
  extern "C" type* PEM_read_bio_##name(BIO* bp, type** x, pem_password_cb* cb, void* u) { \
    EVP_PKEY* pkey = PEM_read_bio_PrivateKey(bp, nullptr, cb, u);                         \
    if (pkey == nullptr) return nullptr;                                                  \
    type* key = get1(pkey);                                                               \
    EVP_PKEY_free(pkey);                                                                  \
    if (key != nullptr && x != nullptr) {                                                 \
      release(*x);                                                                        \
      *x = key;                                                                           \
    }                                                                                     \
    return key;                                                                           \
  }

// The get1 call takes a reference of its own, which is why the key object can be freed before the
// record is returned. A key of another algorithm is read from the stream all the same, then yields
// null and leaves *x untouched.
PEM_ALGORITHM_KEY_READER(RSAPrivateKey, RSA, EVP_PKEY_get1_RSA, RSA_free)
PEM_ALGORITHM_KEY_READER(DSAPrivateKey, DSA, EVP_PKEY_get1_DSA, DSA_free)
PEM_ALGORITHM_KEY_READER(ECPrivateKey, EC_KEY, EVP_PKEY_get1_EC_KEY, EC_KEY_free)

extern "C" int PEM_write_bio_PrivateKey(BIO* bp, EVP_PKEY* x, const EVP_CIPHER* enc, unsigned char* kstr, int klen,
                                        pem_password_cb* cb, void* u) {
  const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_get0_asn1(x);
  // A key without any method takes the PKCS#8 route too; the traditional form is used just for a
  // method that lacks priv_encode.
  if (ameth == nullptr || ameth->priv_encode != nullptr) {
    return PEM_write_bio_PKCS8PrivateKey(bp, x, enc, reinterpret_cast<char*>(kstr), klen, cb, u);
  }
  return PEM_write_bio_PrivateKey_traditional(bp, x, enc, kstr, klen, cb, u);
}

extern "C" int PEM_write_bio_PrivateKey_traditional(BIO* bp, EVP_PKEY* x, const EVP_CIPHER* enc, unsigned char* kstr,
                                                    int klen, pem_password_cb* cb, void* u) {
  const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_get0_asn1(x);
  if (ameth == nullptr || ameth->old_priv_encode == nullptr) {
    raise(PEM_F_PEM_WRITE_BIO_PRIVATEKEY_TRADITIONAL, PEM_R_UNSUPPORTED_PUBLIC_KEY_TYPE);
    return 0;
  }
  char name[80];
  std::snprintf(name, sizeof(name), "%s PRIVATE KEY", ameth->pem_str);
  // The unary plus turns the captureless lambda into a plain function pointer, which the generic
  // writer needs; the lambda restores the key type from void*.
  auto* i2d = +[](void* key, unsigned char** out) { return i2d_PrivateKey(static_cast<const EVP_PKEY*>(key), out); };
  return PEM_ASN1_write_bio(i2d, name, bp, x, enc, kstr, klen, cb, u);
}

extern "C" EVP_PKEY* PEM_read_bio_Parameters(BIO* bp, EVP_PKEY** x) {
  char* name = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  if (!PEM_bytes_read_bio(&data, &len, &name, PEM_STRING_PARAMETERS, bp, nullptr, nullptr)) return nullptr;
  const unsigned char* p = data;
  EVP_PKEY* ret = nullptr;
  const int length = pem_name_suffix_length(name, "PARAMETERS");
  if (length > 0) {
    ret = EVP_PKEY_new();
    const EVP_PKEY_ASN1_METHOD* ameth = nullptr;
    // The type comes from the block name: "DSA PARAMETERS" gives length 3, so "DSA". ameth stays
    // null if the allocation or the type lookup fails, and one test below covers both.
    if (ret != nullptr && EVP_PKEY_set_type_str(ret, name, length)) ameth = EVP_PKEY_get0_asn1(ret);
    // The order matters: the method must exist before its decoder is tested, and the decoder
    // before it is called. Any failure discards the half-built key, so ret is either complete or
    // null.
    if (ameth == nullptr || ameth->param_decode == nullptr ||
        !frame::invoke_callback(ameth->param_decode, ret, &p, static_cast<int>(len))) {
      EVP_PKEY_free(ret);
      ret = nullptr;
    }
  }
  // The caller's old key is replaced only after a full decode.
  if (ret != nullptr && x != nullptr) {
    EVP_PKEY_free(*x);
    *x = ret;
  }
  if (ret == nullptr) raise(PEM_F_PEM_READ_BIO_PARAMETERS, ERR_R_ASN1_LIB);
  // Parameters are public values, so these buffers are freed without the wiping that
  // PEM_read_bio_PrivateKey does.
  CRYPTO_free(name, source_path, __LINE__);
  CRYPTO_free(data, source_path, __LINE__);
  return ret;
}

extern "C" int PEM_write_bio_Parameters(BIO* bp, EVP_PKEY* x) {
  const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_get0_asn1(x);
  // A key type without a parameter encoder returns 0 with no error raised here.
  if (ameth == nullptr || ameth->param_encode == nullptr) return 0;
  char name[80];
  std::snprintf(name, sizeof(name), "%s PARAMETERS", ameth->pem_str);
  // The method's encoder behind the generic encoder form; the key object
  // carries the method.
  auto* i2d = +[](void* key, unsigned char** out) {
    const auto* pkey = static_cast<const EVP_PKEY*>(key);
    // A captureless lambda cannot carry ameth along, so the method is fetched again from the key.
    return frame::invoke_callback(EVP_PKEY_get0_asn1(pkey)->param_encode, pkey, out);
  };
  return PEM_ASN1_write_bio(i2d, name, bp, x, nullptr, nullptr, 0, nullptr, nullptr);
}

extern "C" DH* PEM_read_bio_DHparams(BIO* bp, DH** x, pem_password_cb* cb, void* u) {
  char* name = nullptr;
  unsigned char* data = nullptr;
  long len = 0;
  if (!PEM_bytes_read_bio(&data, &len, &name, PEM_STRING_DHPARAMS, bp, cb, u)) return nullptr;
  const unsigned char* p = data;
  // The two names stand for different encodings of DH parameters, so the name found must pick the
  // decoder. x goes straight to the decoder, which does the storing that the other readers here do
  // by hand.
  DH* ret = std::strcmp(name, PEM_STRING_DHXPARAMS) == 0 ? d2i_DHxparams(x, &p, len) : d2i_DHparams(x, &p, len);
  if (ret == nullptr) raise(PEM_F_PEM_READ_BIO_DHPARAMS, ERR_R_ASN1_LIB);
  CRYPTO_free(name, source_path, __LINE__);
  CRYPTO_free(data, source_path, __LINE__);
  return ret;
}
