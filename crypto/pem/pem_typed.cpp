// The typed readers and writers: each is the generic object reader or
// writer with its row's block name and its object's decoder or encoder.
#include "crypto/pem/pem_local.h"
#include "tolvane/pkcs7.h"

namespace {

// Turns table rows into exported C functions that read or write one object type as PEM. A reader
// goes through read_typed to PEM_ASN1_read_bio, a writer through write_typed to
// PEM_ASN1_write_bio, and both pass a small wrapper that gives the object's own coder the untyped
// signature the generic code calls. The private-key writers call the generic writer directly,
// since they also take a cipher and a pass phrase.
template <class F>
struct first_parameter;
// Picks the first parameter out of a function pointer type: for int (*)(const RSA*, unsigned
// char**) the type is const RSA*.
template <class R, class A, class... P>
struct first_parameter<R (*)(A, P...)> {
  using type = A;
};

// The object's own decoder and encoder in the generic forms.
template <auto d2i>
void* d2i_any(void** a, const unsigned char** in, long len) {
  // The cast sits inside a real function of the generic signature because calling d2i through a
  // pointer of another function type would be undefined.
  return d2i(reinterpret_cast<typename first_parameter<decltype(d2i)>::type>(a), in, len);
}

template <auto i2d>
int i2d_any(void* a, unsigned char** out) {
  // The cast goes to whatever the encoder declares, so one template serves encoders of constant
  // and of modifiable objects.
  return i2d(static_cast<typename first_parameter<decltype(i2d)>::type>(a), out);
}

void* d2i_pkcs7(void** a, const unsigned char** in, long len) {
  return ASN1_item_d2i(reinterpret_cast<ASN1_VALUE**>(a), in, len, PKCS7_item());
}

int i2d_pkcs7(void* a, unsigned char** out) {
  return ASN1_item_i2d(static_cast<ASN1_VALUE*>(a), out, PKCS7_item());
}

template <class T>
T* read_typed(d2i_of_void* d2i, const char* name, BIO* bp, T** x, pem_password_cb* cb, void* u) {
  return static_cast<T*>(PEM_ASN1_read_bio(d2i, name, bp, reinterpret_cast<void**>(x), cb, u));
}

template <class T>
int write_typed(i2d_of_void* i2d, const char* name, BIO* bp, const T* x) {
  // The const is dropped only to fit the generic void pointer; i2d_any restores the encoder's own
  // parameter type. The null and zero arguments mean no cipher, key or callback, so the body is
  // written unencrypted.
  return PEM_ASN1_write_bio(i2d, name, bp, const_cast<T*>(x), nullptr, nullptr, 0, nullptr, nullptr);
}

}  // namespace

#define PEM_READER(name, type, block, d2i)                                                \
  extern "C" type* PEM_read_bio_##name(BIO* bp, type** x, pem_password_cb* cb, void* u) { \
    return read_typed<type>(d2i, block, bp, x, cb, u);                                  \
  }
#define PEM_WRITER(name, type, block, i2d) \
  extern "C" int PEM_write_bio_##name(BIO* bp, type* x) { return write_typed(i2d, block, bp, x); }
// d2i and i2d become template arguments here, so a row must name functions; the PKCS7 wrappers are
// already generic and use the reader and writer macros directly.
#define PEM_ROW(name, type, block, d2i, i2d) \
  PEM_READER(name, type, block, d2i_any<d2i>) \
  PEM_WRITER(name, type, block, i2d_any<i2d>)
// Rows whose encoder takes a constant object.
#define PEM_CONST_ROW(name, type, block, d2i, i2d) \
  PEM_READER(name, type, block, d2i_any<d2i>)       \
  PEM_WRITER(name, const type, block, i2d_any<i2d>)

// Rows may share a block name: RSA_PUBKEY, DSA_PUBKEY, EC_PUBKEY and PUBKEY use PEM_STRING_PUBLIC
// and differ in their coders. X509_REQ_NEW has the encoder of X509_REQ under another block name.
PEM_ROW(X509, X509, PEM_STRING_X509, d2i_X509, i2d_X509)
PEM_ROW(X509_AUX, X509, PEM_STRING_X509_TRUSTED, d2i_X509_AUX, i2d_X509_AUX)
PEM_ROW(X509_REQ, X509_REQ, PEM_STRING_X509_REQ, d2i_X509_REQ, i2d_X509_REQ)
PEM_WRITER(X509_REQ_NEW, X509_REQ, PEM_STRING_X509_REQ_OLD, i2d_any<i2d_X509_REQ>)
PEM_ROW(X509_CRL, X509_CRL, PEM_STRING_X509_CRL, d2i_X509_CRL, i2d_X509_CRL)
PEM_READER(PKCS7, pkcs7_st, PEM_STRING_PKCS7, d2i_pkcs7)
PEM_WRITER(PKCS7, pkcs7_st, PEM_STRING_PKCS7, i2d_pkcs7)
PEM_ROW(NETSCAPE_CERT_SEQUENCE, NETSCAPE_CERT_SEQUENCE, PEM_STRING_X509, d2i_NETSCAPE_CERT_SEQUENCE,
        i2d_NETSCAPE_CERT_SEQUENCE)
PEM_CONST_ROW(RSAPublicKey, RSA, PEM_STRING_RSA_PUBLIC, d2i_RSAPublicKey, i2d_RSAPublicKey)
PEM_ROW(RSA_PUBKEY, RSA, PEM_STRING_PUBLIC, d2i_RSA_PUBKEY, i2d_RSA_PUBKEY)
PEM_ROW(DSA_PUBKEY, DSA, PEM_STRING_PUBLIC, d2i_DSA_PUBKEY, i2d_DSA_PUBKEY)
PEM_CONST_ROW(DSAparams, DSA, PEM_STRING_DSAPARAMS, d2i_DSAparams, i2d_DSAparams)
PEM_CONST_ROW(ECPKParameters, EC_GROUP, PEM_STRING_ECPARAMETERS, d2i_ECPKParameters, i2d_ECPKParameters)
PEM_ROW(EC_PUBKEY, EC_KEY, PEM_STRING_PUBLIC, d2i_EC_PUBKEY, i2d_EC_PUBKEY)
PEM_WRITER(DHparams, const DH, PEM_STRING_DHPARAMS, i2d_any<i2d_DHparams>)
PEM_WRITER(DHxparams, const DH, PEM_STRING_DHXPARAMS, i2d_any<i2d_DHxparams>)
PEM_ROW(PUBKEY, EVP_PKEY, PEM_STRING_PUBLIC, d2i_PUBKEY, i2d_PUBKEY)
PEM_ROW(PKCS8, X509_SIG, PEM_STRING_PKCS8, d2i_X509_SIG, i2d_X509_SIG)
PEM_ROW(PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO, PEM_STRING_PKCS8INF, d2i_PKCS8_PRIV_KEY_INFO,
        i2d_PKCS8_PRIV_KEY_INFO)

// The traditional private-key writers encrypt through the PEM headers.
#define PEM_KEY_WRITER(name, type, block, i2d)                                                                   \
  extern "C" int PEM_write_bio_##name(BIO* bp, type* x, const EVP_CIPHER* enc, unsigned char* kstr, int klen, \
                                      pem_password_cb* cb, void* u) {                                         \
    return PEM_ASN1_write_bio(i2d_any<i2d>, block, bp, x, enc, kstr, klen, cb, u);                            \
  }

PEM_KEY_WRITER(RSAPrivateKey, RSA, PEM_STRING_RSA, i2d_RSAPrivateKey)
PEM_KEY_WRITER(DSAPrivateKey, DSA, PEM_STRING_DSA, i2d_DSAPrivateKey)
PEM_KEY_WRITER(ECPrivateKey, EC_KEY, PEM_STRING_ECPRIVATEKEY, i2d_ECPrivateKey)
