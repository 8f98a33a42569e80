// asn1crypto (Debian's python3 package) as the independent reader of the
// DER the extension code writes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/python_peer.h"

namespace qz_test {

inline bool asn1crypto_available() {
  return std::system("/usr/bin/python3 -c 'import asn1crypto' 2>/dev/null") == 0;
}

inline std::string hex_of(const std::vector<unsigned char>& der) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : der) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// The output of a python expression over `der` (the bytes as a bytes
// object), with asn1crypto's x509 and core modules imported; "" on failure.
inline std::string asn1crypto_eval(const std::string& expression, const std::vector<unsigned char>& der) {
  const std::string command = std::string("/usr/bin/python3 -c \"") + python_prelude +
                              "from asn1crypto import x509, core\n"
                              "der = bytes.fromhex('" + hex_of(der) + "')\n"
                              "print(" + expression + ")\" 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return "";
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  if (pclose(p) != 0) return "";
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// The DER of a value that a python expression builds with asn1crypto (an
// independent encoder); empty on failure.
inline std::vector<unsigned char> asn1crypto_encode(const std::string& expression) {
  const std::string hex = asn1crypto_eval("(" + expression + ").dump().hex()", {});
  std::vector<unsigned char> der;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    der.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return der;
}

}  // namespace qz_test
