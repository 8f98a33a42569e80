// Chains for the verification tests, made by GnuTLS's certtool once per
// build tree (x509_vfy_pki/ beside the test program, under a file lock):
// for RSA-2048, P-256 and Ed25519 a root, an intermediate and a leaf, and
// P-256 certificates with one defect each. Every certificate is valid from
// 2020 to 2040 unless its defect is its dates, so one check time inside
// serves our side and "now" serves certtool's.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/file_lock.h"

namespace x509_vfy_test {

using bytes = std::vector<unsigned char>;

struct cert_spec {
  std::string name;    // file stem
  std::string key;     // key file stem
  std::string issuer;  // certificate file stem; empty for self-signed
  std::string body;    // template lines beyond serial and dates
  std::string dates = "activation_date = \"2020-01-01 00:00:00 UTC\"\nexpiration_date = \"2040-01-01 00:00:00 UTC\"\n";
  std::string args;    // further certtool arguments
};

inline std::string ca_body(const std::string& cn, const std::string& extra = "") {
  return "cn = \"" + cn + "\"\norganization = \"Quorza Tests\"\nca\ncert_signing_key\ncrl_signing_key\n" + extra;
}

inline std::string leaf_body(const std::string& cn, const std::string& extra = "tls_www_server\n") {
  return "cn = \"" + cn + "\"\norganization = \"Quorza Tests\"\ndns_name = \"leaf.example\"\n"
         "email = \"leaf@example.org\"\nip_address = \"192.0.2.7\"\nsigning_key\n" + extra;
}

// The keys, by stem, with certtool's key-type arguments.
inline std::vector<std::pair<std::string, std::string>> key_specs() {
  return {
      {"rsa-root", "rsa --bits 2048"},   {"rsa-inter", "rsa --bits 2048"},   {"rsa-leaf", "rsa --bits 2048"},
      {"p256-root", "ecdsa --curve secp256r1"}, {"p256-inter", "ecdsa --curve secp256r1"},
      {"p256-leaf", "ecdsa --curve secp256r1"}, {"p256-root2", "ecdsa --curve secp256r1"},
      {"ed25519-root", "ed25519"},       {"ed25519-inter", "ed25519"},       {"ed25519-leaf", "ed25519"},
      {"p384-root", "ecdsa --curve secp384r1"}, {"p384-inter", "ecdsa --curve secp384r1"},
      {"p384-leaf", "ecdsa --curve secp384r1"}, {"p521-leaf", "ecdsa --curve secp521r1"},
  };
}

inline std::vector<cert_spec> cert_specs() {
  std::vector<cert_spec> s;
  for (const std::string k : {"rsa", "p256", "ed25519"}) {
    s.push_back({k + "-root", k + "-root", "", ca_body("Root " + k)});
    s.push_back({k + "-inter", k + "-inter", k + "-root", ca_body("Inter " + k)});
    s.push_back({k + "-leaf", k + "-leaf", k + "-inter", leaf_body("Leaf " + k)});
  }
  // A second root, and the P-256 intermediate cross-signed by it.
  s.push_back({"p256-root2", "p256-root2", "", ca_body("Root2 p256")});
  s.push_back({"p256-inter-x", "p256-inter", "p256-root2", ca_body("Inter p256")});
  // One defect each, under the P-256 root and intermediate.
  s.push_back({"notyet", "p256-leaf", "p256-inter", leaf_body("Not yet"),
               "activation_date = \"2030-01-01 00:00:00 UTC\"\nexpiration_date = \"2040-01-01 00:00:00 UTC\"\n"});
  s.push_back({"expired", "p256-leaf", "p256-inter", leaf_body("Expired"),
               "activation_date = \"2019-01-01 00:00:00 UTC\"\nexpiration_date = \"2021-01-01 00:00:00 UTC\"\n"});
  s.push_back({"selfsigned", "p256-leaf", "", leaf_body("Self signed", "tls_www_server\ncert_signing_key\n")});
  // Same subject and key as "selfsigned", another certificate.
  s.push_back({"selfsigned-twin", "p256-leaf", "", leaf_body("Self signed", "tls_www_server\ncert_signing_key\n")});
  s.push_back({"client", "p256-leaf", "p256-inter", leaf_body("Client only", "tls_www_client\n")});
  s.push_back({"critical", "p256-leaf", "p256-inter",
               leaf_body("Critical", "tls_www_server\nadd_critical_extension = \"1.3.6.1.4.1.55555.1 0x0500\"\n")});
  // An intermediate that is no CA (CA:FALSE) and a leaf under it.
  s.push_back({"inter-noca", "p256-inter", "p256-root", "cn = \"Inter NoCA\"\ncert_signing_key\n"});
  s.push_back({"leaf-noca", "p256-leaf", "inter-noca", leaf_body("Under NoCA")});
  // A CA whose key usage does not allow certificate signing.
  s.push_back({"inter-nosign", "p256-inter", "p256-root", "cn = \"Inter NoSign\"\nca\nsigning_key\n"});
  s.push_back({"leaf-nosign", "p256-leaf", "inter-nosign", leaf_body("Under NoSign")});
  // Path length 0 on the first intermediate, a second one below it.
  s.push_back({"inter-pl0", "p256-inter", "p256-root", ca_body("Inter PL0", "path_len = 0\n")});
  s.push_back({"inter-pl-below", "p256-inter", "inter-pl0", ca_body("Inter below PL0")});
  s.push_back({"leaf-pl", "p256-leaf", "inter-pl-below", leaf_body("Under PL")});
  // A CA that may also sign with its key (digitalSignature), as a proxy's
  // issuer needs.
  s.push_back({"inter-ds", "p256-inter", "p256-root", ca_body("Inter DS", "signing_key\n")});
  const std::string valid = cert_spec{}.dates;
  // Suite B: a P-384 chain, a P-256 leaf under it (ECDSA-SHA384, and once
  // ECDSA-SHA256), a P-384 leaf under the P-256 intermediate, a P-521 leaf,
  // a version 1 P-256 leaf.
  s.push_back({"p384-root", "p384-root", "", ca_body("Root p384"), valid, "--hash SHA384"});
  s.push_back({"p384-inter", "p384-inter", "p384-root", ca_body("Inter p384"), valid, "--hash SHA384"});
  s.push_back({"p384-leaf", "p384-leaf", "p384-inter", leaf_body("Leaf p384"), valid, "--hash SHA384"});
  s.push_back({"sb-p256-by-p384", "p256-leaf", "p384-inter", leaf_body("P256 by P384"), valid,
               "--hash SHA384"});
  s.push_back({"sb-sha256-by-p384", "p256-leaf", "p384-inter", leaf_body("SHA256 by P384"), valid,
               "--hash SHA256"});
  s.push_back({"sb-p384-by-p256", "p384-leaf", "p256-inter", leaf_body("P384 by P256"), valid,
               "--hash SHA256"});
  s.push_back({"sb-p521", "p521-leaf", "p256-inter", leaf_body("P521"), valid, "--hash SHA256"});
  s.push_back({"sb-v1", "p256-leaf", "p256-inter", "cn = \"Version 1\"\n", valid, "--v1 --hash SHA256"});
  return s;
}

// The key stem of a certificate of the list.
inline std::string cert_specs_key(const std::string& name) {
  for (const cert_spec& c : cert_specs()) {
    if (c.name == name) return c.key;
  }
  return std::string();
}

inline bool run_quiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The folder of the fixtures (ending in '/'), made on first use; empty when
// certtool is not at hand or failed.
inline const std::string& pki_dir() {
  static const std::string dir = [] {
    if (!run_quiet("command -v certtool")) return std::string();
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) return std::string();
    const std::string d = (program.parent_path() / "x509_vfy_pki").string() + "/";
    const qz_test::file_lock lock(program.parent_path().string() + "/x509_vfy_pki.lock");
    // A changed list makes the fixtures anew.
    const std::string done = d + "done-" + std::to_string(cert_specs().size());
    if (std::ifstream(done).good()) return d;
    std::filesystem::create_directories(d, ec);
    for (const auto& [name, type] : key_specs()) {
      if (!run_quiet("certtool --generate-privkey --key-type " + type + " --outfile " + d + name + ".key")) return std::string();
    }
    int serial = 1;
    for (const cert_spec& c : cert_specs()) {
      std::ofstream(d + c.name + ".tmpl") << "serial = " << serial++ << "\n" << c.dates << c.body;
      const std::string out = " --template " + d + c.name + ".tmpl --outfile " + d + c.name + ".pem " + c.args;
      const std::string cmd =
          c.issuer.empty()
              ? "certtool --generate-self-signed --load-privkey " + d + c.key + ".key" + out
              : "certtool --generate-certificate --load-privkey " + d + c.key + ".key --load-ca-certificate " + d +
                    c.issuer + ".pem --load-ca-privkey " + d + cert_specs_key(c.issuer) + ".key" + out;
      if (!run_quiet(cmd) ||
          !run_quiet("certtool -i --infile " + d + c.name + ".pem --outder --outfile " + d + c.name + ".der"))
        return std::string();
    }
    std::ofstream(done) << "";
    return d;
  }();
  return dir;
}

inline bytes der_of(const std::string& name) { return read_file(pki_dir() + name + ".der"); }

}  // namespace x509_vfy_test
