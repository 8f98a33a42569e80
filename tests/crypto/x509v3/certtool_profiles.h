// Certificates GnuTLS's certtool signs from a template under the P-256 CA
// of certtool_pki.h, one per profile name, made once per build tree and
// made again when the template changes.
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../x509/certtool_pki.h"

namespace qz_test {

// The DER of the profile's certificate, or empty when certtool cannot run.
// self_signed: signed with its own key (the CA's) instead of by the CA.
inline std::vector<unsigned char> certtool_profile(const std::string& name, const std::string& template_text,
                                                   bool self_signed = false) {
  const certtool_set set = certtool_pki("p256");
  if (set.dir.empty()) return {};
  const std::string base = set.dir + "/profile-" + name;
  std::ifstream kept(base + ".tmpl", std::ios::binary);
  const std::string old((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
  if (old != template_text || certtool_file(base + ".der").empty()) {
    certtool_text(base + ".tmpl", template_text);
    const std::string d = set.dir;
    const std::string command =
        self_signed ? "certtool --generate-self-signed --load-privkey " + d + "/ca.key --template " + base +
                          ".tmpl --outder --outfile " + base + ".der"
                    : "certtool --generate-certificate --load-privkey " + d + "/req.key --load-ca-privkey " + d +
                          "/ca.key --load-ca-certificate " + d + "/ca.pem --template " + base +
                          ".tmpl --outder --outfile " + base + ".der";
    if (certtool_run(command) != 0) {
      std::remove((base + ".der").c_str());
      return {};
    }
  }
  return certtool_file(base + ".der");
}

}  // namespace qz_test
