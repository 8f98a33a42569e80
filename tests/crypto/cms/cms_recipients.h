// What the enveloped-data, receipt and front-end tests share: messages in
// and out of DER, memory BIOs, the RFC 4134 keys, and recipient
// certificates made on the spot for key types RFC 4134 lacks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "crypto/cms/cms_env_local.h"
#include "support/vector_files.h"
#include "tolvane/crypto.h"
#include "tolvane/dh.h"
#include "tolvane/ec.h"
#include "tolvane/err.h"
#include "tolvane/x509v3.h"

namespace cms_test {

using bytes = std::vector<unsigned char>;

struct cms_free {
  void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
using cms_ptr = std::unique_ptr<CMS_ContentInfo, cms_free>;
// Frees the whole chain from the BIO it holds, so a BIO pushed below that one must not have a
// second owner.
struct bio_free {
  void operator()(BIO* b) const { BIO_free_all(b); }
};
using bio_ptr = std::unique_ptr<BIO, bio_free>;
struct x509_free {
  void operator()(X509* x) const { X509_free(x); }
};
using x509_ptr = std::unique_ptr<X509, x509_free>;
struct pkey_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;

// Gives null when the bytes do not decode. Bytes left over after the structure go unnoticed, since
// the advanced pointer is not compared with the end.
inline cms_ptr decode(const bytes& der) {
  const unsigned char* p = der.data();
  return cms_ptr(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())));
}

inline cms_ptr decode(const std::string& der) { return decode(bytes(der.begin(), der.end())); }

// An empty result means that encoding failed. With out null on entry the library allocates the
// buffer, which is copied and then freed here.
inline bytes encode(CMS_ContentInfo* cms) {
  unsigned char* out = nullptr;
  const int len = i2d_CMS_ContentInfo(cms, &out);
  if (len <= 0) return {};
  bytes b(out, out + len);
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

inline bio_ptr mem_of(const std::string& s) {
  BIO* b = BIO_new(BIO_s_mem());
  BIO_write(b, s.data(), static_cast<int>(s.size()));
  // An empty memory BIO by default answers a read with -1 and a retry hint. Returning 0 makes
  // readers see the end of the data; new_mem below keeps the default.
  BIO_set_mem_eof_return(b, 0);
  return bio_ptr(b);
}

inline bio_ptr new_mem() { return bio_ptr(BIO_new(BIO_s_mem())); }

// Copies what the BIO holds without consuming it, so the same bytes can still be read afterwards.
inline std::string text_of(BIO* b) {
  char* p = nullptr;
  const long n = BIO_get_mem_data(b, &p);
  return std::string(p, static_cast<size_t>(n));
}

inline std::string rfc4134(const char* name) {
  return qz_test::read_file(std::string("pki/rfc/rfc4134/") + name);
}

inline x509_ptr certificate(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  return x509_ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

inline pkey_ptr private_key(const std::string& der) {
  const auto* p = reinterpret_cast<const unsigned char*>(der.data());
  return pkey_ptr(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

// Bob's RSA encryption key and certificate.
struct bob {
  x509_ptr cert = certificate(rfc4134("BobRSASignByCarl.cer"));
  pkey_ptr key = private_key(rfc4134("BobPrivRSAEncrypt.pri"));
};

// Takes the curve as a NID. If any step fails, key is still null and the caller gets an empty
// pointer.
inline pkey_ptr ec_key(int curve) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr);
  EVP_PKEY* key = nullptr;
  if (ctx != nullptr && EVP_PKEY_keygen_init(ctx) > 0 &&
      EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx, curve) > 0)
    EVP_PKEY_keygen(ctx, &key);
  EVP_PKEY_CTX_free(ctx);
  return pkey_ptr(key);
}

// An X9.42 DH key in the RFC 5114 2048-bit group with 256-bit subgroup.
inline pkey_ptr dhx_key() {
  pkey_ptr params(EVP_PKEY_new());
  // The DH object is newly made by the call and passes to params, which frees it. params only
  // supplies the group; key generation fills a separate key.
  EVP_PKEY_assign(params.get(), EVP_PKEY_DHX, DH_get_2048_256());
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(params.get(), nullptr);
  EVP_PKEY* key = nullptr;
  if (ctx != nullptr && EVP_PKEY_keygen_init(ctx) > 0) EVP_PKEY_keygen(ctx, &key);
  EVP_PKEY_CTX_free(ctx);
  return pkey_ptr(key);
}

// A certificate for key, issued under the name "CMS test CA" with Carl's
// RSA key, with a subject key identifier.
inline x509_ptr issue_certificate(EVP_PKEY* key, long serial) {
  pkey_ptr carl = private_key(rfc4134("CarlPrivRSASign.pri"));
  x509_ptr x(X509_new());
  // Version numbers count from zero, so 2 means X.509 v3, which the extension added below
  // requires.
  X509_set_version(x.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x.get()), serial);
  X509_NAME_add_entry_by_txt(X509_get_issuer_name(x.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("CMS test CA"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(x.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("CMS test recipient"), -1, -1,
                             0);
  // The certificate is valid from now for 86400 seconds, one day, which suits one made anew in
  // each run.
  X509_gmtime_adj(X509_getm_notBefore(x.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(x.get()), 86400);
  X509_set_pubkey(x.get(), key);
  ASN1_OCTET_STRING* skid = ASN1_OCTET_STRING_new();
  // The third byte is the low byte of the serial: serial 1 gives 0c 35 01 01. Serials 1 and 257
  // would share an identifier, so tests that select by identifier need serials that differ in that
  // byte.
  const unsigned char id[4] = {0x0c, 0x35, static_cast<unsigned char>(serial), 0x01};
  ASN1_OCTET_STRING_set(skid, id, sizeof id);
  // The extension holds its own encoding of skid, so skid is freed straight after.
  X509_add1_ext_i2d(x.get(), NID_X509v3_Subject_Key_Identifier, skid, 0, 0);
  ASN1_OCTET_STRING_free(skid);
  // Signing comes last because the signature covers the names, dates, key and extension; a later
  // change to any of them would invalidate it.
  X509_sign(x.get(), carl.get(), EVP_sha256());
  return x;
}

// Reads the newest entry and leaves it on the queue, so a test has to clear older errors first if
// the call under test may raise none.
inline int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

// The CMS reasons on the error queue, oldest first; the queue is emptied.
inline std::vector<int> drain_cms_reasons() {
  std::vector<int> reasons;
  // Entries of other libraries are taken off the queue as well, but are not returned.
  for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error())
    if (ERR_GET_LIB(e) == ERR_LIB_CMS) reasons.push_back(ERR_GET_REASON(e));
  return reasons;
}

inline bool has(const std::vector<int>& reasons, int reason) {
  for (int r : reasons)
    if (r == reason) return true;
  return false;
}

}  // namespace cms_test
