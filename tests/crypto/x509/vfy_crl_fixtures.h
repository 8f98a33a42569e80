// The revocation fixtures, made once per build tree (in x509_vfy_crl/
// beside the test program): a root, an intermediate "CRL Sub" and two
// leaves under it (serials 0x10 and 0x11) by certtool, three more CAs
// named "CRL Sub" with keys of their own (under the root, self-signed, and
// under the root without CRL signing), certtool's CRLs, and the CRLs of a
// Python generator (asn1crypto and pycryptodome, vfy_crl_generator.h) for
// what certtool cannot write. Certificates and CRLs are DER; the readers
// below give them owned.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/python_peer.h"
#include "tests/crypto/x509/certtool_fixtures.h"
#include "tests/crypto/x509/vfy_crl_generator.h"
#include "tolvane/evp.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"

namespace x509_vfy_crl_test {

using x509_test::bytes;
using x509_test::run_quiet;
using x509_test::write_text;

inline const char* const python = "/usr/bin/python3";

inline bool make_ca(const std::string& d, const std::string& name, const std::string& cn, const std::string& serial,
                    const std::string& signer, const std::string& usage) {
  write_text(d + name + ".tmpl", "cn = \"" + cn + "\"\nserial = " + serial +
                                     "\nactivation_date = \"2020-01-01 00:00:00\"\n"
                                     "expiration_date = \"2045-01-01 00:00:00\"\nca\n" + usage);
  const std::string gen =
      signer.empty() ? "certtool --generate-self-signed --load-privkey " + d + name + ".key"
                     : "certtool --generate-certificate --load-privkey " + d + name + ".key --load-ca-certificate " +
                           d + signer + ".pem --load-ca-privkey " + d + signer + ".key";
  return run_quiet("certtool --generate-privkey --key-type rsa --bits 2048 --outfile " + d + name + ".key") &&
         run_quiet(gen + " --template " + d + name + ".tmpl --outfile " + d + name + ".pem") &&
         run_quiet("certtool -i --infile " + d + name + ".pem --outder --outfile " + d + name + ".der");
}

inline bool make_leaf(const std::string& d, const std::string& name, const std::string& serial) {
  write_text(d + name + ".tmpl", "cn = \"" + name + ".example\"\nserial = " + serial +
                                     "\nactivation_date = \"2020-01-01 00:00:00\"\n"
                                     "expiration_date = \"2045-01-01 00:00:00\"\nsigning_key\ntls_www_server\n");
  return run_quiet("certtool --generate-privkey --key-type rsa --bits 2048 --outfile " + d + name + ".key") &&
         run_quiet("certtool --generate-certificate --load-privkey " + d + name + ".key --load-ca-certificate " + d +
                   "sub.pem --load-ca-privkey " + d + "sub.key --template " + d + name + ".tmpl --outfile " + d + name +
                   ".pem") &&
         run_quiet("certtool -i --infile " + d + name + ".pem --outder --outfile " + d + name + ".der");
}

// A CRL of the CA named signer listing the certificates named.
inline bool make_crl(const std::string& d, const std::string& name, const std::string& signer, int number,
                     const std::vector<std::string>& listed) {
  write_text(d + name + ".tmpl", "crl_next_update = 30\ncrl_number = " + std::to_string(number) + "\n");
  std::string load;
  if (!listed.empty()) {
    bytes pems;
    for (const auto& c : listed) {
      const bytes pem = x509_test::read_bytes(d + c + ".pem");
      pems.insert(pems.end(), pem.begin(), pem.end());
    }
    x509_test::write_bytes(d + name + ".list.pem", pems);
    load = " --load-certificate " + d + name + ".list.pem";
  }
  return run_quiet("certtool --generate-crl --load-ca-privkey " + d + signer + ".key --load-ca-certificate " + d +
                   signer + ".pem" + load + " --template " + d + name + ".tmpl --outder --outfile " + d + name + ".der");
}

// The folder, empty when certtool or the generator cannot run here.
inline const std::string& fixture_dir() {
  static const std::string dir = [] {
    const std::string base = x509_test::fixture_dir();
    if (base.empty()) return std::string();
    const std::string d = base + "../x509_vfy_crl/";
    const qz_test::file_lock lock(base + "../x509_vfy_crl.lock");
    // The CRLs are good for 30 days from their making; peers check them now.
    std::error_code ec;
    const auto made = std::filesystem::last_write_time(d + "done", ec);
    if (!ec && std::filesystem::file_time_type::clock::now() - made < std::chrono::days(20)) return d;
    if (!run_quiet("rm -rf " + d + " && mkdir -p " + d)) return std::string();
    const std::string sign = "cert_signing_key\ncrl_signing_key\n";
    bool ok = make_ca(d, "root", "CRL Root", "1", "", sign) && make_ca(d, "sub", "CRL Sub", "2", "root", sign) &&
              make_ca(d, "sub_rekeyed", "CRL Sub", "3", "root", sign) &&
              make_ca(d, "sub_alone", "CRL Sub", "4", "", sign) &&
              make_ca(d, "sub_nocrl", "CRL Sub", "5", "root", "cert_signing_key\n") &&
              make_leaf(d, "good", "0x10") && make_leaf(d, "revoked", "0x11");
    ok = ok && make_crl(d, "crl1", "sub", 1, {"revoked"}) && make_crl(d, "crl2", "sub", 2, {"revoked", "good"}) &&
         make_crl(d, "root_crl", "root", 1, {}) && make_crl(d, "root_crl_sub", "root", 2, {"sub"}) &&
         make_crl(d, "rekeyed_crl", "sub_rekeyed", 1, {"revoked"}) &&
         make_crl(d, "alone_crl", "sub_alone", 1, {"revoked"}) &&
         make_crl(d, "nocrl_crl", "sub_nocrl", 1, {"revoked"});
    const std::string generator = d + "generator.py";
    write_text(generator, crl_generator);
    ok = ok && run_quiet(std::string(python) + " -c \"" + qz_test::python_prelude + "exec(open('" + generator +
                         "').read())\" " + d + " " + d + "sub.pem " + d + "sub.key");
    if (!ok) return std::string();
    write_text(d + "done", "");
    return d;
  }();
  return dir;
}

inline bytes file(const std::string& name) { return x509_test::read_bytes(fixture_dir() + name); }

struct deleters {
  void operator()(X509* x) const { X509_free(x); }
  void operator()(X509_CRL* c) const { X509_CRL_free(c); }
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
template <class T>
using owned = std::unique_ptr<T, deleters>;

inline owned<X509> cert_of(const bytes& der) {
  const unsigned char* p = der.data();
  return owned<X509>(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}
// A fixture certificate or CRL by its name (DER).
inline owned<X509> cert(const std::string& name) { return cert_of(file(name + ".der")); }

inline owned<X509_CRL> crl_of(const bytes& der) {
  const unsigned char* p = der.data();
  return owned<X509_CRL>(d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size())));
}
inline owned<X509_CRL> crl(const std::string& name) { return crl_of(file(name + ".der")); }

}  // namespace x509_vfy_crl_test
