// CRLs and requests made by GnuTLS's certtool for RSA-2048, P-256 and
// Ed25519 keys, generated once per build tree (beside the test programs,
// under a file lock, as programs run at once) and reused by later runs.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/file_lock.h"

namespace qz_test {

// Makes a small CA, a CRL and a certificate request for one key kind by running certtool through
// the shell, and hands the results back as DER bytes. certtool_pki() does this under a lock for
// that kind: while the folder has no "done" marker it writes templates, runs the tool step by step
// and sets the marker last. It then loads the finished files into the set. The folder name is
// filled in just before that loading, so a set with an empty dir has empty vectors too.
struct certtool_set {
  std::string dir;  // empty when certtool cannot run here
  std::vector<unsigned char> ca_key;  // the CA's private key, DER
  std::vector<unsigned char> ca_spki;  // its public key, SubjectPublicKeyInfo
  std::vector<unsigned char> crl;  // lists 0x1234, 0x02, 0x7f00ff, in that order
  std::vector<unsigned char> req;  // CN "Request", challenge password, a DNS name
  std::vector<unsigned char> req_key;
};

// Gives the exit code, or -1 when the command did not exit normally, so callers need only compare
// with 0. Input comes from /dev/null, so a prompt meets end of file instead of waiting at a
// terminal.
inline int certtool_run(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1 </dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<unsigned char> certtool_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void certtool_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// kind: "rsa", "p256" or "ed25519".
inline certtool_set certtool_pki(const std::string& kind) {
  certtool_set set;
  if (certtool_run("certtool --version") != 0) return set;
  char exe[PATH_MAX] = {};
  // readlink() adds no terminating null, so the length n marks the end of the path. A program at
  // /b/t/prog gets the folder /b/t/certtool_pki, whatever the working directory.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return set;
  std::string root(exe, static_cast<size_t>(n));
  root = root.substr(0, root.rfind('/')) + "/certtool_pki";
  // Must come before the lock, whose file lies in this folder. The result is ignored because the
  // folder usually exists already.
  mkdir(root.c_str(), 0755);
  const std::string d = root + "/" + kind;
  const file_lock lock(d + ".lock");
  const std::string key_type = kind == "rsa" ? "--key-type rsa --bits 2048"
                               : kind == "p256" ? "--key-type ecdsa --curve secp256r1"
                                                : "--key-type ed25519";
  // Tested with the lock held, so a program that comes second finds the marker and reuses the
  // files. Changed templates or steps take effect only where the marker is gone.
  if (access((d + "/done").c_str(), F_OK) != 0) {
    mkdir(d.c_str(), 0755);
    std::remove((d + "/revoked.pem").c_str());  // of a run that stopped halfway
    certtool_text(d + "/ca.tmpl", "cn = \"Test CA " + kind + "\"\nca\ncert_signing_key\ncrl_signing_key\n"
                                  "expiration_days = 3650\nserial = 1\n");
    certtool_text(d + "/crl.tmpl", "crl_next_update = 30\ncrl_number = 7\n");
    certtool_text(d + "/req.tmpl", "cn = \"Request\"\nchallenge_password = \"pass phrase\"\ndns_name = \"req.example\"\n");
    bool ok = certtool_run("certtool --generate-privkey " + key_type + " --outfile " + d + "/ca.key") == 0 &&
              certtool_run("certtool --generate-privkey " + key_type + " --outfile " + d + "/req.key") == 0 &&
              certtool_run("certtool --generate-self-signed --load-privkey " + d + "/ca.key --template " + d +
                           "/ca.tmpl --outfile " + d + "/ca.pem") == 0;
    // The order here becomes the order of the entries in the CRL.
    for (const char* serial : {"0x1234", "0x02", "0x7f00ff"}) {
      certtool_text(d + "/leaf.tmpl", std::string("cn = \"Leaf\"\nexpiration_days = 100\nserial = ") + serial + "\n");
      ok = ok && certtool_run("certtool --generate-certificate --load-privkey " + d + "/req.key --load-ca-privkey " +
                              d + "/ca.key --load-ca-certificate " + d + "/ca.pem --template " + d +
                              "/leaf.tmpl --outfile " + d + "/leaf.pem") == 0;
      const auto leaf = certtool_file(d + "/leaf.pem");
      // Appending gathers the three certificates in one PEM file, since leaf.pem is overwritten on
      // each pass.
      std::ofstream(d + "/revoked.pem", std::ios::app).write(reinterpret_cast<const char*>(leaf.data()),
                                                             static_cast<std::streamsize>(leaf.size()));
    }
    ok = ok &&
         certtool_run("certtool --generate-crl --load-ca-privkey " + d + "/ca.key --load-ca-certificate " + d +
                      "/ca.pem --load-certificate " + d + "/revoked.pem --template " + d + "/crl.tmpl --outder --outfile " +
                      d + "/crl.der") == 0 &&
         certtool_run("certtool --generate-request --load-privkey " + d + "/req.key --template " + d +
                      "/req.tmpl --outder --outfile " + d + "/req.der") == 0 &&
         certtool_run("certtool --certificate-info --infile " + d + "/ca.pem --outder --outfile " + d + "/ca.der") ==
             0 &&
         certtool_run("certtool --pubkey-info --load-privkey " + d + "/ca.key --outder --outfile " + d +
                      "/ca_spki.der") == 0 &&
         certtool_run("certtool --key-info --load-privkey " + d + "/ca.key --outder --outfile " + d + "/ca_key.der") ==
             0 &&
         certtool_run("certtool --key-info --load-privkey " + d + "/req.key --outder --outfile " + d +
                      "/req_key.der") == 0;
    // Without the marker, the next call makes everything again.
    if (!ok) return set;
    certtool_text(d + "/done", "");
  }
  set.dir = d;
  set.ca_key = certtool_file(d + "/ca_key.der");
  set.ca_spki = certtool_file(d + "/ca_spki.der");
  set.crl = certtool_file(d + "/crl.der");
  set.req = certtool_file(d + "/req.der");
  set.req_key = certtool_file(d + "/req_key.der");
  return set;
}

}  // namespace qz_test
