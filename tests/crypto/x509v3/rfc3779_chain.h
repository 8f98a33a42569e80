// Chains root -> intermediate -> leaf made by GnuTLS's certtool (P-256
// keys), each certificate carrying the RFC 3779 extensions it is given as
// DER (critical, as the RFC asks); made once per build tree in
// rfc3779_certtool/ beside the test program and reused.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/file_lock.h"

namespace rfc3779_test {

using bytes = std::vector<unsigned char>;

// The hex of each extension's value; empty: the certificate has none.
struct resources {
  // Bare hex digits without "0x", which extension_lines() puts in front.
  std::string addr;
  std::string asid;
};

// True only when the command exits with status 0. The redirection is appended at the end, so pass
// a single command: in a list or pipeline only the last part would be silenced.
inline bool run_quiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

inline bool have_certtool() { return std::system("command -v certtool >/dev/null 2>&1") == 0; }

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The template lines for certtool, one for each value that is set: an addr of "3000" becomes the
// object identifier followed by 0x3000. The identifiers ending in 7 and 8 are the address blocks
// and the AS identifiers.
inline std::string extension_lines(const resources& r) {
  std::string lines;
  if (!r.addr.empty()) lines += "add_critical_extension = \"1.3.6.1.5.5.7.1.7 0x" + r.addr + "\"\n";
  if (!r.asid.empty()) lines += "add_critical_extension = \"1.3.6.1.5.5.7.1.8 0x" + r.asid + "\"\n";
  return lines;
}

// The folder with the three keys; empty when certtool is not at hand.
inline const std::string& key_dir() {
  // The lambda runs once per process, so a failure is remembered too and later calls do not try
  // again.
  static const std::string dir = [] {
    if (!have_certtool()) return std::string();
    std::error_code ec;
    // The program's own location is used, so the folder does not depend on the directory the test
    // is started from.
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) return std::string();
    const std::string d = (program.parent_path() / "rfc3779_certtool").string() + "/";
    // The lock file lies beside the folder, not in it, because the folder may not exist yet.
    const qz_test::file_lock lock(program.parent_path().string() + "/rfc3779_certtool.lock");
    // The file "keys" is written only after all three keys exist. A run cut short leaves it out,
    // and the next one makes the keys again.
    if (std::ifstream(d + "keys").good()) return d;
    if (!run_quiet("mkdir -p " + d)) return std::string();
    for (const char* name : {"root", "mid", "leaf"})
      if (!run_quiet("certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile " + d + name +
                     "-key.pem"))
        return std::string();
    std::ofstream(d + "keys") << "";
    return d;
  }();
  return dir;
}

// The chain leaf first, as DER; empty when certtool cannot make it.
inline std::vector<bytes> make_chain(const resources& root, const resources& mid, const resources& leaf) {
  const std::string& d = key_dir();
  if (d.empty()) return {};
  // The cache name depends on all six values. The "|" cannot occur in hex, so an addr of "30"
  // ("30|") and an asid of "30" ("|30") hash different text.
  const std::string id = std::to_string(std::hash<std::string>{}(root.addr + "|" + root.asid + "|" + mid.addr +
                                                                  "|" + mid.asid + "|" + leaf.addr + "|" + leaf.asid));
  const std::string p = d + id;
  // One lock per chain: a second process asking for the same chain waits and then finds the
  // marker, while other chains can be made meanwhile.
  const qz_test::file_lock lock(p + ".lock");
  if (!std::ifstream(p + "-done").good()) {
    const std::string times = "activation_date = \"2020-01-01 00:00:00\"\nexpiration_date = \"2040-01-01 00:00:00\"\n";
    // Each template is written through a temporary stream that closes at the end of its statement,
    // so the text is on disk before certtool reads it.
    std::ofstream(p + "-root.tmpl") << "cn = \"RFC 3779 Root\"\nserial = 1\nca\ncert_signing_key\n" << times
                                    << extension_lines(root);
    std::ofstream(p + "-mid.tmpl") << "cn = \"RFC 3779 CA\"\nserial = 2\nca\ncert_signing_key\n" << times
                                   << extension_lines(mid);
    std::ofstream(p + "-leaf.tmpl") << "cn = \"leaf.example\"\ndns_name = \"leaf.example\"\nserial = 3\n"
                                    << "signing_key\ntls_www_server\n" << times << extension_lines(leaf);
    // The order matters, since each step signs with the certificate and key of the one before. The
    // && stops at the first failure.
    const bool ok =
        run_quiet("certtool --generate-self-signed --load-privkey " + d + "root-key.pem --template " + p +
                  "-root.tmpl --outfile " + p + "-root.pem") &&
        run_quiet("certtool --generate-certificate --load-privkey " + d + "mid-key.pem --load-ca-certificate " + p +
                  "-root.pem --load-ca-privkey " + d + "root-key.pem --template " + p + "-mid.tmpl --outfile " + p +
                  "-mid.pem") &&
        run_quiet("certtool --generate-certificate --load-privkey " + d + "leaf-key.pem --load-ca-certificate " +
                  p + "-mid.pem --load-ca-privkey " + d + "mid-key.pem --template " + p + "-leaf.tmpl --outfile " +
                  p + "-leaf.pem");
    // Returning without the marker makes the next call start over.
    if (!ok) return {};
    for (const char* name : {"root", "mid", "leaf"})
      if (!run_quiet("certtool -i --infile " + p + "-" + name + ".pem --outder --outfile " + p + "-" + name + ".der"))
        return {};
    std::ofstream(p + "-done") << "";
  }
  return {read_file(p + "-leaf.der"), read_file(p + "-mid.der"), read_file(p + "-root.der")};
}

}  // namespace rfc3779_test
