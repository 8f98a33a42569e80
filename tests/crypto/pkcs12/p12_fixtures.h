// Keys and certificates made by GnuTLS's certtool once per build tree (in
// pkcs12_certtool/ beside the test program): a leaf "A" with its RSA key,
// signed by CA "B", and an unrelated CA "C"; and the helpers the PKCS#12
// tests share.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/missing_peer.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/pkcs12.h"
#include "tolvane/x509.h"

namespace p12_test {

using bytes = std::vector<unsigned char>;

inline int run(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The command's standard output, or "" when it fails (unless even_failed).
inline std::string output_of(const std::string& command, bool even_failed = false) {
  std::string out;
  if (FILE* p = popen((command + " 2>/dev/null </dev/null").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (pclose(p) != 0 && !even_failed) out.clear();
  }
  return out;
}

// One allocation and no stream buffer, so that a key read here leaves no
// stale copies on the heap (the wiping tests look for its bytes).
inline bytes read_bytes(const std::string& path) {
  bytes out;
  const int fd = open(path.c_str(), O_RDONLY);
  struct stat st {};
  if (fd < 0) return out;
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    out.resize(static_cast<size_t>(st.st_size));
    if (read(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) out.clear();
  }
  close(fd);
  return out;
}

inline void write_bytes(const std::string& path, const bytes& b) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// The fixture folder, made on first use; empty when certtool cannot make it.
inline const std::string& fixture_dir() {
  static const std::string dir = [] {
    if (run("certtool --version") != 0) return std::string();
    std::error_code ec;
    const auto program = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) return std::string();
    const std::string d = (program.parent_path() / "pkcs12_certtool").string() + "/";
    if (std::ifstream(d + "done").good()) return d;
    std::filesystem::create_directories(d, ec);
    write_text(d + "b.tmpl", "cn = \"B\"\nca\ncert_signing_key\nexpiration_days = 3650\nserial = 11\n");
    write_text(d + "c.tmpl", "cn = \"C\"\nca\ncert_signing_key\nexpiration_days = 3650\nserial = 12\n");
    write_text(d + "a.tmpl", "cn = \"A\"\nsigning_key\nexpiration_days = 365\nserial = 13\n");
    const std::string g = "certtool --generate-privkey --key-type ";
    const bool ok =
        run(g + "rsa --bits 2048 --outfile " + d + "a-key.pem") == 0 &&
        run(g + "ecdsa --curve secp256r1 --outfile " + d + "b-key.pem") == 0 &&
        run(g + "ecdsa --curve secp256r1 --outfile " + d + "c-key.pem") == 0 &&
        run("certtool --generate-self-signed --load-privkey " + d + "b-key.pem --template " + d + "b.tmpl --outfile " +
            d + "b.pem") == 0 &&
        run("certtool --generate-self-signed --load-privkey " + d + "c-key.pem --template " + d + "c.tmpl --outfile " +
            d + "c.pem") == 0 &&
        run("certtool --generate-certificate --load-privkey " + d + "a-key.pem --load-ca-certificate " + d +
            "b.pem --load-ca-privkey " + d + "b-key.pem --template " + d + "a.tmpl --outfile " + d + "a.pem") == 0 &&
        run("certtool -k --infile " + d + "a-key.pem --outder --outfile " + d + "a-key.der") == 0 &&
        run("certtool -k --infile " + d + "b-key.pem --outder --outfile " + d + "b-key.der") == 0;
    bool certs = ok;
    for (const char* n : {"a", "b", "c"}) {
      certs = certs && run("certtool -i --infile " + d + n + ".pem --outder --outfile " + d + n + ".der") == 0;
    }
    if (!certs) return std::string();
    write_text(d + "done", "");
    return d;
  }();
  return dir;
}

inline X509* load_cert(const std::string& name) {
  const bytes der = read_bytes(fixture_dir() + name + ".der");
  const unsigned char* p = der.data();
  return d2i_X509(nullptr, &p, static_cast<long>(der.size()));
}

// The PKCS#1 key of certificate "a".
inline EVP_PKEY* load_key(const std::string& name) {
  bytes der = read_bytes(fixture_dir() + name + "-key.der");
  const unsigned char* p = der.data();
  // Key A is RSA; the automatic type choice would leave an unwiped copy.
  EVP_PKEY* key = d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size()));
  std::fill(der.begin(), der.end(), 0);
  return key;
}

inline bytes der_of(PKCS12* p12) {
  unsigned char* out = nullptr;
  const int len = i2d_PKCS12(p12, &out);
  bytes der;
  if (len > 0) der.assign(out, out + len);
  CRYPTO_free(out, __FILE__, __LINE__);
  return der;
}

inline PKCS12* p12_of(const bytes& der) {
  const unsigned char* p = der.data();
  return d2i_PKCS12(nullptr, &p, static_cast<long>(der.size()));
}

// The subject's common name as certtool wrote it ("A", "B", "C").
inline std::string cn_of(X509* x) {
  char buf[64] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(x), NID_commonName, buf, sizeof buf);
  return buf;
}

struct parsed {
  bool ok = false;
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  STACK_OF(X509)* ca = nullptr;
  std::vector<std::string> ca_names;
  ~parsed() {
    EVP_PKEY_free(key);
    X509_free(cert);
    sk_X509_pop_free(ca, X509_free);
  }
};

inline void parse_into(parsed& out, const bytes& der, const char* pass) {
  PKCS12* p12 = p12_of(der);
  ASSERT_NE(p12, nullptr);
  out.ok = PKCS12_parse(p12, pass, &out.key, &out.cert, &out.ca) == 1;
  for (int i = 0; i < sk_X509_num(out.ca); ++i) out.ca_names.push_back(cn_of(sk_X509_value(out.ca, i)));
  PKCS12_free(p12);
}

inline int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

}  // namespace p12_test
