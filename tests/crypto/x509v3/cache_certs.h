// Certificates for the extension cache and purpose tests: certtool's, and
// certtool's leaf rebuilt with the extensions certtool does not write.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "certtool_profiles.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace qz_test {

using bytes = std::vector<unsigned char>;

namespace cache_certs {

struct x509_free {
  void operator()(X509* x) const { X509_free(x); }
};
using x509_ptr = std::unique_ptr<X509, x509_free>;
struct pkey_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;
struct crl_free {
  void operator()(X509_CRL* c) const { X509_CRL_free(c); }
};
using crl_ptr = std::unique_ptr<X509_CRL, crl_free>;

inline constexpr uint32_t none = UINT32_MAX;  // the getters' answer without the extension

inline x509_ptr read_cert(const bytes& der) {
  const unsigned char* p = der.data();
  return x509_ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}

inline pkey_ptr read_key(const bytes& der) {
  const unsigned char* p = der.data();
  return pkey_ptr(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size())));
}

inline bytes encode(X509* x) {
  unsigned char* out = nullptr;
  const int n = i2d_X509(x, &out);
  bytes der(out, out + (n > 0 ? n : 0));
  CRYPTO_free(out, __FILE__, __LINE__);
  return der;
}

// certtool's plain leaf: basic constraints CA:FALSE, key usage digitalSignature, key identifiers.
inline bytes plain_leaf() {
  return certtool_profile("plain", "cn = \"Rebuilt\"\nserial = 40\nexpiration_days = 100\n");
}

// certtool's P-256 CA, its key, and the subject key of the profiles.
struct pki {
  qz_test::certtool_set set = qz_test::certtool_pki("p256");
  bytes ca() const { return qz_test::certtool_file(set.dir + "/ca.der"); }
};

// A certtool leaf with its extensions replaced by the given (name, value)
// pairs of configuration text, signed again: by the P-256 CA, or, for a
// self-signed record, by the subject's own key under its own name.
struct rebuilt_spec {
  std::vector<std::pair<const char*, const char*>> extensions;
  long version = 2;
  bool self_signed = false;
};

inline bytes rebuilt(const rebuilt_spec& spec) {
  const pki p;
  x509_ptr x = read_cert(plain_leaf());
  if (x == nullptr) return {};
  while (X509_get_ext_count(x.get()) > 0) X509_EXTENSION_free(X509_delete_ext(x.get(), 0));
  X509V3_CTX ctx;
  X509V3_set_ctx(&ctx, nullptr, x.get(), nullptr, nullptr, 0);
  for (const auto& [name, value] : spec.extensions) {
    X509_EXTENSION* ext = X509V3_EXT_nconf(nullptr, &ctx, name, value);
    if (ext == nullptr) {
      ADD_FAILURE() << name << " = " << value;
      return {};
    }
    X509_add_ext(x.get(), ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_set_version(x.get(), spec.version);
  pkey_ptr key = read_key(spec.self_signed ? p.set.req_key : p.set.ca_key);
  if (spec.self_signed) X509_set_issuer_name(x.get(), X509_get_subject_name(x.get()));
  if (key == nullptr || X509_sign(x.get(), key.get(), EVP_sha256()) <= 0) return {};
  return encode(x.get());
}

}  // namespace cache_certs

}  // namespace qz_test
