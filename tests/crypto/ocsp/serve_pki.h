// A CA, a leaf it issued and an unrelated signer, made by GnuTLS's
// certtool once per test process (P-256 keys, PEM files in a temporary
// folder), with helpers to load them and to run the GnuTLS tools on what
// the responder code writes.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "crypto/ocsp/ocsp_local.h"
#include "support/missing_peer.h"
#include "tolvane/bio.h"
#include "tolvane/evp.h"
#include "tolvane/pem.h"
#include "tolvane/x509.h"

namespace ocsp_test {

using bytes = std::vector<unsigned char>;

inline int run_quietly(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The command's standard output (its exit status in *status when given).
inline std::string output_of(const std::string& command, int* status = nullptr) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1 </dev/null").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    if (status != nullptr) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  return out;
}

inline void write_file(const std::string& path, const bytes& data) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

class serve_pki {
 public:
  // Empty dir() when certtool is missing or fails.
  static const serve_pki& get() {
    static const serve_pki pki;
    return pki;
  }
  const std::string& dir() const { return dir_; }
  std::string path(const char* name) const { return dir_ + "/" + name; }

  // Read through a memory stream: the library's file streams take the
  // platform's path names.
  BIO* open(const char* name) const {
    std::ifstream file(path(name), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    BIO* mem = BIO_new(BIO_s_mem());
    if (mem != nullptr) BIO_write(mem, text.data(), static_cast<int>(text.size()));
    return mem;
  }
  X509* cert(const char* name) const {
    BIO* in = open(name);
    X509* x = in != nullptr ? PEM_read_bio_X509(in, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(in);
    return x;
  }
  EVP_PKEY* key(const char* name) const {
    BIO* in = open(name);
    EVP_PKEY* k = in != nullptr ? PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(in);
    return k;
  }

 private:
  serve_pki() {
    char pattern[] = "/tmp/qz_ocsp_serve_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    const std::string d = pattern;
    std::ofstream(d + "/ca.tmpl")
        << "cn = \"OCSP Test CA\"\nserial = 1\nexpiration_days = 3650\nca\n"
           "cert_signing_key\ncrl_signing_key\n";
    std::ofstream(d + "/leaf.tmpl")
        << "cn = \"leaf.example\"\nserial = 4660\nexpiration_days = 365\n"
           "signing_key\ntls_www_server\n";
    std::ofstream(d + "/other.tmpl")
        << "cn = \"Unrelated Signer\"\nserial = 7\nexpiration_days = 365\n"
           "ca\ncert_signing_key\n";
    bool ok = true;
    for (const char* k : {"ca", "leaf", "other"}) {
      ok = ok &&
           run_quietly("certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile " +
                       d + "/" + k + ".key") == 0;
    }
    ok = ok && run_quietly("certtool --generate-self-signed --load-privkey " + d +
                           "/ca.key --template " + d + "/ca.tmpl --outfile " + d + "/ca.pem") == 0;
    ok = ok && run_quietly("certtool --generate-self-signed --load-privkey " + d +
                           "/other.key --template " + d + "/other.tmpl --outfile " + d +
                           "/other.pem") == 0;
    ok = ok &&
         run_quietly("certtool --generate-certificate --load-privkey " + d +
                     "/leaf.key --load-ca-certificate " + d + "/ca.pem --load-ca-privkey " + d +
                     "/ca.key --template " + d + "/leaf.tmpl --outfile " + d + "/leaf.pem") == 0;
    if (ok) {
      dir_ = d;
    } else {
      std::filesystem::remove_all(d);
    }
  }
  ~serve_pki() {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  std::string dir_;
};

// Ends the test unless certtool made the PKI.
#define QZ_REQUIRE_SERVE_PKI()                                       \
  QZ_REQUIRE_PEER(qz_test::program_at_hand("certtool"), "certtool"); \
  ASSERT_FALSE(ocsp_test::serve_pki::get().dir().empty()) << "certtool could not make the PKI"

// A certificate id with SHA-1 hashes, built by hand so that the responder
// tests stand on their own.
inline OCSP_CERTID* sha1_id(X509* leaf, X509* issuer) {
  OCSP_CERTID* id = OCSP_CERTID_new();
  unsigned char md[20];
  unsigned len = 0;
  X509_ALGOR_set0(&id->hashAlgorithm, OBJ_nid2obj(NID_sha1), V_ASN1_NULL, nullptr);
  X509_NAME_digest(X509_get_subject_name(issuer), EVP_sha1(), md, &len);
  ASN1_OCTET_STRING_set(&id->issuerNameHash, md, static_cast<int>(len));
  X509_pubkey_digest(issuer, EVP_sha1(), md, &len);
  ASN1_OCTET_STRING_set(&id->issuerKeyHash, md, static_cast<int>(len));
  ASN1_STRING_copy(&id->serialNumber, X509_get0_serialNumber(leaf));
  return id;
}

inline bytes der_of_response(OCSP_RESPONSE* resp) {
  unsigned char* out = nullptr;
  const int len = i2d_OCSP_RESPONSE(resp, &out);
  bytes der;
  if (len > 0) der.assign(out, out + len);
  CRYPTO_free(out, "test", 0);
  return der;
}

}  // namespace ocsp_test
