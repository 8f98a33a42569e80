// A P-256 chain made by certtool for the DANE tests, once per build tree
// (in x509_dane/ beside the test program): root, intermediate, a leaf for
// "dane.example" and an expired leaf under the same intermediate, each as
// DER with its SubjectPublicKeyInfo, and the TLSA association data that
// GnuTLS's danetool gives for each of them in every usage, selector and
// digest.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/file_lock.h"
#include "tests/crypto/x509/certtool_fixtures.h"

namespace dane_test {

using bytes = std::vector<unsigned char>;

// Every certificate's validity holds this time, except the expired leaf's.
inline constexpr long check_time = 1780000000;  // 2026-05-28

inline const char* const certs[] = {"root", "inter", "leaf", "expired"};

inline std::string rr_name(const std::string& cert, int usage, int selector, int mtype) {
  return cert + "-" + std::to_string(usage) + std::to_string(selector) + std::to_string(mtype) + ".rr";
}

inline bool make_pki(const std::string& d) {
  using x509_test::run_quiet;
  using x509_test::write_text;
  const std::string validity = "activation_date = \"2024-01-01 00:00:00\"\nexpiration_date = \"2040-01-01 00:00:00\"\n";
  write_text(d + "root.tmpl", "cn = \"DANE Test Root\"\nca\ncert_signing_key\nserial = 1\n" + validity);
  write_text(d + "inter.tmpl", "cn = \"DANE Test Intermediate\"\nca\ncert_signing_key\nserial = 2\n" + validity);
  write_text(d + "leaf.tmpl", "cn = \"dane.example\"\ndns_name = \"dane.example\"\nsigning_key\ntls_www_server\n"
                              "serial = 3\n" + validity);
  write_text(d + "expired.tmpl", "cn = \"dane.example\"\ndns_name = \"dane.example\"\nsigning_key\n"
                                 "tls_www_server\nserial = 4\nactivation_date = \"2020-01-01 00:00:00\"\n"
                                 "expiration_date = \"2021-01-01 00:00:00\"\n");
  for (const char* c : certs) {
    if (!run_quiet("certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile " + d + c + ".key"))
      return false;
  }
  const auto issue = [&](const std::string& c, const std::string& issuer) {
    return run_quiet("certtool --generate-certificate --load-privkey " + d + c + ".key --load-ca-privkey " + d +
                     issuer + ".key --load-ca-certificate " + d + issuer + ".pem --template " + d + c +
                     ".tmpl --outfile " + d + c + ".pem");
  };
  if (!run_quiet("certtool --generate-self-signed --load-privkey " + d + "root.key --template " + d +
                 "root.tmpl --outfile " + d + "root.pem") ||
      !issue("inter", "root") || !issue("leaf", "inter") || !issue("expired", "inter"))
    return false;
  for (const std::string c : certs) {
    if (!run_quiet("certtool -i --infile " + d + c + ".pem --outder --outfile " + d + c + ".der") ||
        !run_quiet("certtool --pubkey-info --load-certificate " + d + c + ".pem --outder --outfile " + d + c +
                   ".spki"))
      return false;
    // danetool names the usage by --ca and --no-domain.
    for (const int usage : {0, 1, 2, 3}) {
      for (const int selector : {0, 1}) {
        for (const int mtype : {1, 2}) {
          const std::string options = std::string(usage == 0 || usage == 2 ? " --ca" : "") +
                                      (usage >= 2 ? "" : " --no-domain") + (selector == 0 ? " --x509" : "") +
                                      (mtype == 1 ? " --hash sha256" : " --hash sha512");
          if (!run_quiet("danetool --tlsa-rr --quiet --host dane.example --load-certificate " + d + c + ".pem" +
                         options + " --outfile " + d + rr_name(c, usage, selector, mtype)))
            return false;
        }
      }
    }
  }
  return true;
}

// The fixtures' folder, empty when certtool or danetool is not at hand.
inline const std::string& pki_dir() {
  static const std::string dir = [] {
    if (!x509_test::have_certtool() || std::system("command -v danetool >/dev/null 2>&1") != 0) return std::string();
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) return std::string();
    const std::string d = (program.parent_path() / "x509_dane").string() + "/";
    const qz_test::file_lock lock(program.parent_path().string() + "/x509_dane.lock");
    if (std::ifstream(d + "done").good()) return d;
    std::filesystem::create_directories(d, ec);
    if (ec || !make_pki(d)) return std::string();
    x509_test::write_text(d + "done", "");
    return d;
  }();
  return dir;
}

inline bytes der(const std::string& cert) { return x509_test::read_bytes(pki_dir() + cert + ".der"); }
inline bytes spki(const std::string& cert) { return x509_test::read_bytes(pki_dir() + cert + ".spki"); }

// The association data of the record (usage, selector, mtype) for the
// certificate: the DER itself for matching type 0, else danetool's digest
// (whose record must name the same usage, selector and type).
inline bytes tlsa_data(const std::string& cert, int usage, int selector, int mtype) {
  if (mtype == 0) return selector == 0 ? der(cert) : spki(cert);
  std::ifstream in(pki_dir() + rr_name(cert, usage, selector, mtype));
  std::string line;
  std::getline(in, line);
  const auto open = line.find('(');
  std::istringstream fields(open == std::string::npos ? std::string() : line.substr(open + 1));
  int u = -1, s = -1, m = -1;
  std::string hex;
  fields >> std::hex >> u >> s >> m >> hex;
  EXPECT_EQ(std::make_tuple(u, s, m), std::make_tuple(usage, selector, mtype)) << line;
  bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  EXPECT_EQ(out.size(), mtype == 1 ? 32u : 64u) << line;
  return out;
}

}  // namespace dane_test
