// Certificates made by GnuTLS's certtool from templates, once per build
// tree (in x509_certtool/ beside the test program): for each key type a
// self-signed CA and a leaf it signed, with their keys, as DER; beside
// them the odd certificates of special_leaves().
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/file_lock.h"

namespace x509_test {

using bytes = std::vector<unsigned char>;

// The name the leaves below are made for (common and DNS name), all but
// "wrong-host".
inline constexpr char kLeafHost[] = "leaf.example";

struct key_kind {
  const char* name;
  const char* certtool_type;
};

inline const std::vector<key_kind>& key_kinds() {
  static const std::vector<key_kind> kinds = {
      {"rsa", "rsa --bits 2048"},          {"rsa-pss", "rsa-pss --bits 2048"},
      {"ecdsa", "ecdsa --curve secp256r1"}, {"ed25519", "ed25519"},
      {"dsa", "dsa --bits 2048"},
  };
  return kinds;
}

// Further kinds, made the same way, for the signature kinds of TLS.
inline const std::vector<key_kind>& tls_key_kinds() {
  static const std::vector<key_kind> kinds = {
      {"ecdsa-p384", "ecdsa --curve secp384r1"},
      {"ecdsa-p521", "ecdsa --curve secp521r1"},
      {"ed448", "ed448"},
  };
  return kinds;
}

// A leaf out of the ordinary: made under the CA of a key kind (or under
// the intermediate, whose issuer is the RSA CA) from its own template.
struct special_leaf {
  const char* name;
  const char* issuer;  // a key kind, or "intermediate"
  const char* key_type;
  const char* leaf_template;
};

inline const std::vector<special_leaf>& special_leaves() {
  static const std::vector<special_leaf> leaves = {
      {"expired", "rsa", "rsa --bits 2048",
       "cn = \"leaf.example\"\ndns_name = \"leaf.example\"\nserial = 3\n"
       "activation_date = \"2010-01-01 00:00:00\"\nexpiration_date = \"2011-01-01 00:00:00\"\n"
       "signing_key\ntls_www_server\ntls_www_client\n"},
      {"not-yet-valid", "rsa", "rsa --bits 2048",
       "cn = \"leaf.example\"\ndns_name = \"leaf.example\"\nserial = 4\n"
       "activation_date = \"2090-01-01 00:00:00\"\nexpiration_date = \"2091-01-01 00:00:00\"\n"
       "signing_key\ntls_www_server\ntls_www_client\n"},
      {"wrong-host", "rsa", "rsa --bits 2048",
       "cn = \"other.example\"\ndns_name = \"other.example\"\nserial = 5\nexpiration_days = 365\n"
       "signing_key\ntls_www_server\ntls_www_client\n"},
      // For e-mail only: neither a TLS server nor a TLS client.
      {"email-only", "rsa", "rsa --bits 2048",
       "cn = \"leaf.example\"\ndns_name = \"leaf.example\"\nserial = 6\nexpiration_days = 365\n"
       "signing_key\nemail_protection_key\n"},
      // For RSA key exchange, which some peers allow only with keyEncipherment.
      {"rsa-encipherment", "rsa", "rsa --bits 2048",
       "cn = \"leaf.example\"\ndns_name = \"leaf.example\"\nserial = 10\nexpiration_days = 365\n"
       "signing_key\nencryption_key\ntls_www_server\ntls_www_client\n"},
      // For peers that check the name they connected to, 127.0.0.1.
      {"loopback-rsa", "rsa", "rsa --bits 2048",
       "cn = \"leaf.example\"\ndns_name = \"leaf.example\"\nip_address = \"127.0.0.1\"\n"
       "serial = 11\nexpiration_days = 365\nsigning_key\nencryption_key\ntls_www_server\n"
       "tls_www_client\n"},
      {"loopback-ecdsa", "ecdsa", "ecdsa --curve secp256r1",
       "cn = \"leaf.example\"\ndns_name = \"leaf.example\"\nip_address = \"127.0.0.1\"\n"
       "serial = 12\nexpiration_days = 365\nsigning_key\ntls_www_server\ntls_www_client\n"},
      {"intermediate", "rsa", "rsa --bits 2048",
       "cn = \"Quorza Test Intermediate\"\norganization = \"Quorza Tests\"\nserial = 8\n"
       "expiration_days = 3650\nca\ncert_signing_key\npath_len = 0\n"},
      {"chained", "intermediate", "rsa --bits 2048",
       "cn = \"leaf.example\"\ndns_name = \"leaf.example\"\nserial = 9\nexpiration_days = 365\n"
       "signing_key\ntls_www_server\ntls_www_client\n"},
  };
  return leaves;
}

inline const char* const ca_template =
    "cn = \"Quorza Test CA\"\norganization = \"Quorza Tests\"\nserial = 1\nexpiration_days = 3650\n"
    "ca\ncert_signing_key\ncrl_signing_key\npath_len = 1\n";
inline const char* const leaf_template =
    "cn = \"leaf.example\"\norganization = \"Quorza Tests\"\nunit = \"Certificates\"\ncountry = \"GB\"\n"
    "dns_name = \"leaf.example\"\nemail = \"a@example.org\"\nip_address = \"192.0.2.1\"\nserial = 2\n"
    "expiration_days = 365\nsigning_key\ntls_www_server\ntls_www_client\n";

inline bool run_quiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline bool have_certtool() { return std::system("command -v certtool >/dev/null 2>&1") == 0; }

inline bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_text(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline void write_bytes(const std::string& path, const bytes& b) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The folder of the fixtures, made on first use; empty when certtool is
// not at hand (or failed).
inline const std::string& fixture_dir() {
  static const std::string dir = [] {
    if (!have_certtool()) return std::string();
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) return std::string();
    const std::string d = (program.parent_path() / "x509_certtool").string() + "/";
    // Other test programs may be making the same fixtures right now.
    const qz_test::file_lock lock(program.parent_path().string() + "/x509_certtool.lock");
    // The marker names the set, so that a tree with an older one remakes it.
    if (std::ifstream(d + "done-4").good()) return d;
    if (!run_quiet("mkdir -p " + d)) return std::string();
    write_text(d + "ca.tmpl", ca_template);
    write_text(d + "leaf.tmpl", leaf_template);
    std::vector<key_kind> every_kind = key_kinds();
    every_kind.insert(every_kind.end(), tls_key_kinds().begin(), tls_key_kinds().end());
    for (const auto& k : every_kind) {
      const std::string p = d + k.name;
      const bool ok =
          run_quiet("certtool --generate-privkey --key-type " + std::string(k.certtool_type) + " --outfile " + p +
                    "-ca-key.pem") &&
          run_quiet("certtool --generate-privkey --key-type " + std::string(k.certtool_type) + " --outfile " + p +
                    "-leaf-key.pem") &&
          run_quiet("certtool --generate-self-signed --load-privkey " + p + "-ca-key.pem --template " + d +
                    "ca.tmpl --outfile " + p + "-ca.pem") &&
          run_quiet("certtool --generate-certificate --load-privkey " + p + "-leaf-key.pem --load-ca-certificate " +
                    p + "-ca.pem --load-ca-privkey " + p + "-ca-key.pem --template " + d + "leaf.tmpl --outfile " +
                    p + "-leaf.pem") &&
          run_quiet("certtool -i --infile " + p + "-ca.pem --outder --outfile " + p + "-ca.der") &&
          run_quiet("certtool -i --infile " + p + "-leaf.pem --outder --outfile " + p + "-leaf.der") &&
          run_quiet("certtool -k --infile " + p + "-ca-key.pem --outder --outfile " + p + "-ca-key.der") &&
          run_quiet("certtool -k --infile " + p + "-leaf-key.pem --outder --outfile " + p + "-leaf-key.der");
      if (!ok) return std::string();
    }
    for (const auto& l : special_leaves()) {
      const std::string p = d + l.name;
      const std::string issuer =
          d + l.issuer + (std::string(l.issuer) == "intermediate" ? "" : "-ca");
      const std::string issuer_key =
          d + l.issuer + (std::string(l.issuer) == "intermediate" ? "-key" : "-ca-key");
      write_text(p + ".tmpl", l.leaf_template);
      const bool ok =
          run_quiet("certtool --generate-privkey --key-type " + std::string(l.key_type) +
                    " --outfile " + p + "-key.pem") &&
          run_quiet("certtool --generate-certificate --load-privkey " + p +
                    "-key.pem --load-ca-certificate " + issuer + ".pem --load-ca-privkey " +
                    issuer_key + ".pem --template " + p + ".tmpl --outfile " + p + ".pem") &&
          run_quiet("certtool -i --infile " + p + ".pem --outder --outfile " + p + ".der") &&
          run_quiet("certtool -k --infile " + p + "-key.pem --outder --outfile " + p + "-key.der");
      if (!ok) return std::string();
    }
    write_text(d + "done-4", "");
    return d;
  }();
  return dir;
}

inline bytes fixture(const std::string& kind, const std::string& what) {
  return read_bytes(fixture_dir() + kind + "-" + what + ".der");
}

// A certificate of special_leaves() ("key" for its key).
inline bytes special_fixture(const std::string& name, const std::string& what = "") {
  return read_bytes(fixture_dir() + name + (what.empty() ? "" : "-" + what) + ".der");
}

// certtool's verdict on a certificate of ours under the kind's CA.
inline bool certtool_verifies(const std::string& kind, const bytes& der) {
  const std::string d = fixture_dir();
  write_bytes(d + "ours.der", der);
  if (!run_quiet("certtool -i --inder --infile " + d + "ours.der --outfile " + d + "ours.pem")) return false;
  const std::string out = d + "verify.txt";
  std::system(("certtool --verify --load-ca-certificate " + d + kind + "-ca.pem --infile " + d + "ours.pem > " +
               out + " 2>&1")
                  .c_str());
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.find("Chain verification output: Verified.") != std::string::npos;
}

}  // namespace x509_test
