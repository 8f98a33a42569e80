// Certificates and CRLs made by NSS's certutil and crlutil, once per build
// tree (in x509_nss/ beside the test program, from one throwaway database):
// - "NSS CRL Root", "NSS CRL Sub" under it, leaves good (serial 48) and
//   revoked (49) under the sub; crlutil's CRLs of the sub and the root;
// - "NSS Pol Root" and, per policy case, CAs and a leaf whose policies,
//   mappings, policy constraints and inhibit-anyPolicy come from
//   certutil --extCP, --extPM, --extPC and --extIA.
// Keys are P-256. Everything is checked at one time, the fixtures' own
// (file "when"): a day after the CRLs' thisUpdate.
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/file_lock.h"
#include "tests/crypto/x509/certtool_fixtures.h"
#include "tests/crypto/x509/vfy_crl_fixtures.h"

namespace x509_nss_test {

using x509_test::bytes;
using x509_test::run_quiet;
using x509_test::write_text;

struct nss_cert {
  std::string nick;
  std::string issuer;  // empty: self-signed
  int serial;
  bool ca;
  std::vector<std::string> policies;                          // "any" for anyPolicy
  std::vector<std::pair<std::string, std::string>> mappings;  // issuer domain, subject domain
  // requireExplicitPolicy and inhibitPolicyMapping skip counts ("" omits
  // one); no policy constraints when both are absent.
  std::pair<std::string, std::string> constraints = {"-", "-"};
  std::string inhibit_any;  // empty: no extension
};

// certutil asks for each extension in this order: basic constraints,
// policies, mappings, policy constraints, inhibit-anyPolicy.
inline std::string answers(const nss_cert& c) {
  std::string a;
  if (c.ca) a += "y\n\ny\n";
  for (std::size_t i = 0; i < c.policies.size(); ++i)
    a += c.policies[i] + "\n0\n" + (i + 1 < c.policies.size() ? "y\n" : "n\n");
  if (!c.policies.empty()) a += "n\n";
  for (std::size_t i = 0; i < c.mappings.size(); ++i)
    a += c.mappings[i].first + "\n" + c.mappings[i].second + "\n" + (i + 1 < c.mappings.size() ? "y\n" : "n\n");
  if (!c.mappings.empty()) a += "n\n";
  if (c.constraints.first != "-") a += c.constraints.first + "\n" + c.constraints.second + "\ny\n";
  if (!c.inhibit_any.empty()) a += c.inhibit_any + "\ny\n";
  return a;
}

inline bool make_cert(const std::string& d, const nss_cert& c) {
  write_text(d + c.nick + ".answers", answers(c));
  std::string command = "certutil -S -d sql:" + d + "db -n " + c.nick + " -s \"CN=" + c.nick + "\" " +
                        (c.issuer.empty() ? "-x -t CT,CT,CT" : "-c " + c.issuer + " -t ,,") +
                        " -k ec -q nistp256 -m " + std::to_string(c.serial) + " -v 240 -w -1 -z " + d + "noise";
  if (c.ca) command += " -2";
  if (!c.policies.empty()) command += " --extCP";
  if (!c.mappings.empty()) command += " --extPM";
  if (c.constraints.first != "-") command += " --extPC";
  if (!c.inhibit_any.empty()) command += " --extIA";
  return run_quiet(command + " < " + d + c.nick + ".answers") &&
         run_quiet("(certutil -L -d sql:" + d + "db -n " + c.nick + " -r > " + d + c.nick + ".der)");
}

inline std::string generalized(time_t t) {
  char text[32];
  struct tm tm = {};
  gmtime_r(&t, &tm);
  std::strftime(text, sizeof text, "%Y%m%d%H%M%SZ", &tm);
  return text;
}

// A CRL of signer listing the serials; extra lines go to crlutil as they are.
inline bool make_crl(const std::string& d, const std::string& name, const std::string& signer, time_t when,
                     const std::vector<int>& serials, const std::string& extra = "") {
  std::string conf = "update=" + generalized(when - 86400) + "\nnextupdate=" + generalized(when + 29 * 86400) + "\n";
  for (int serial : serials) conf += "addcert " + std::to_string(serial) + " " + generalized(when - 86400) + "\n";
  write_text(d + name + ".conf", conf + extra);
  // crlutil keeps what it makes in the database, where a later CRL of the
  // same time would be refused as old: it goes again at once.
  return run_quiet("crlutil -G -d sql:" + d + "db -n " + signer + " -c " + d + name + ".conf -o " + d + name +
                   ".crl") &&
         run_quiet("crlutil -D -d sql:" + d + "db -n " + signer);
}

// The chains of the policy cases, CAs first down to the leaf (named
// "<case>-leaf"); all under "NSSPolRoot".
struct policy_case {
  const char* name;
  std::vector<nss_cert> certs;
};

inline std::vector<policy_case> policy_cases() {
  auto ca = [](const std::string& nick, const std::string& issuer, int serial) {
    return nss_cert{nick, issuer, serial, true, {}, {}};
  };
  std::vector<policy_case> cases;
  int serial = 100;
  auto add = [&](const char* name, std::vector<nss_cert> certs) {
    for (auto& c : certs) {
      c.serial = serial++;
      if (c.issuer.empty()) c.issuer = "NSSPolRoot";
    }
    cases.push_back({name, std::move(certs)});
  };
  nss_cert c1 = ca("p1-ca", "", 0), l1{"p1-leaf", "p1-ca", 0, false, {"1.2.3.1"}, {}};
  c1.policies = {"1.2.3.1"};
  add("one policy throughout", {c1, l1});
  nss_cert c2 = ca("any-ca", "", 0), l2{"any-leaf", "any-ca", 0, false, {"1.2.3.2"}, {}};
  c2.policies = {"any"};
  add("issuer anyPolicy", {c2, l2});
  nss_cert c3 = ca("map-ca", "", 0), l3{"map-leaf", "map-ca", 0, false, {"1.2.3.2", "1.2.3.3"}, {}};
  c3.policies = {"1.2.3.1", "1.2.3.3"};
  c3.mappings = {{"1.2.3.1", "1.2.3.2"}};
  add("mapping", {c3, l3});
  nss_cert c4a = ca("inh-ca1", "", 0), c4b = ca("inh-ca2", "inh-ca1", 0);
  c4a.policies = {"1.2.3.1"};
  c4a.constraints = {"", "0"};
  c4b.policies = {"1.2.3.1"};
  c4b.mappings = {{"1.2.3.1", "1.2.3.2"}};
  add("mapping inhibited", {c4a, c4b, nss_cert{"inh-leaf", "inh-ca2", 0, false, {"1.2.3.2"}, {}}});
  nss_cert c5a = ca("once-ca1", "", 0), c5b = ca("once-ca2", "once-ca1", 0);
  c5a.policies = {"1.2.3.1"};
  c5a.constraints = {"", "1"};
  c5b.policies = {"1.2.3.1"};
  c5b.mappings = {{"1.2.3.1", "1.2.3.2"}};
  add("mapping allowed once more", {c5a, c5b, nss_cert{"once-leaf", "once-ca2", 0, false, {"1.2.3.2"}, {}}});
  nss_cert c6a = ca("ia-ca1", "", 0), c6b = ca("ia-ca2", "ia-ca1", 0);
  c6a.policies = {"any"};
  c6a.inhibit_any = "0";
  c6b.policies = {"any"};
  add("anyPolicy inhibited", {c6a, c6b, nss_cert{"ia-leaf", "ia-ca2", 0, false, {"1.2.3.1"}, {}}});
  nss_cert c7a = ca("ia1-ca1", "", 0), c7b = ca("ia1-ca2", "ia1-ca1", 0);
  c7a.policies = {"any"};
  c7a.inhibit_any = "1";
  c7b.policies = {"any"};
  add("anyPolicy allowed once more", {c7a, c7b, nss_cert{"ia1-leaf", "ia1-ca2", 0, false, {"1.2.3.1"}, {}}});
  nss_cert c8 = ca("req-ca", "", 0);
  c8.policies = {"1.2.3.1", "1.2.3.2"};
  c8.constraints = {"0", ""};
  add("explicit policy required by the chain", {c8, nss_cert{"req-leaf", "req-ca", 0, false, {"1.2.3.2"}, {}}});
  nss_cert c9 = ca("reqnone-ca", "", 0);
  c9.policies = {"1.2.3.1"};
  c9.constraints = {"0", ""};
  add("required, leaf without policies", {c9, nss_cert{"reqnone-leaf", "reqnone-ca", 0, false, {}, {}}});
  return cases;
}

inline const std::string& nss_dir() {
  static const std::string dir = [] {
    const std::string base = x509_test::fixture_dir();
    if (base.empty() || !qz_test::program_at_hand("certutil") || !qz_test::program_at_hand("crlutil"))
      return std::string();
    const std::string d = base + "../x509_nss/";
    const qz_test::file_lock lock(base + "../x509_nss.lock");
    std::error_code ec;
    const auto made = std::filesystem::last_write_time(d + "done", ec);
    if (!ec && std::filesystem::file_time_type::clock::now() - made < std::chrono::days(20)) return d;
    const time_t when = std::time(nullptr);
    if (!run_quiet("rm -rf " + d + " && mkdir -p " + d + "db") ||
        !run_quiet("certutil -N -d sql:" + d + "db --empty-password") ||
        !run_quiet("head -c 64 /dev/urandom > " + d + "noise"))
      return std::string();
    bool ok = make_cert(d, {"NSSCrlRoot", "", 1, true, {}, {}}) && make_cert(d, {"NSSCrlSub", "NSSCrlRoot", 2, true, {}, {}}) &&
              make_cert(d, {"good", "NSSCrlSub", 48, false, {}, {}}) &&
              make_cert(d, {"revoked", "NSSCrlSub", 49, false, {}, {}}) &&
              make_crl(d, "sub_crl", "NSSCrlSub", when, {49}) && make_crl(d, "sub_crl_both", "NSSCrlSub", when, {48, 49}) &&
              make_crl(d, "sub_crl_none", "NSSCrlSub", when, {}) && make_crl(d, "root_crl", "NSSCrlRoot", when, {}) &&
              make_crl(d, "root_crl_sub", "NSSCrlRoot", when, {2}) &&
              make_crl(d, "sub_crl_numbered", "NSSCrlSub", when, {49}, "addext crlNumber 0 1\n") &&
              make_cert(d, {"NSSPolRoot", "", 3, true, {}, {}});
    for (const auto& c : policy_cases())
      for (const auto& cert : c.certs) ok = ok && make_cert(d, cert);
    if (!ok) return std::string();
    write_text(d + "when", std::to_string(static_cast<long long>(when)));
    write_text(d + "done", "");
    return d;
  }();
  return dir;
}

inline time_t check_time() {
  const bytes text = x509_test::read_bytes(nss_dir() + "when");
  return static_cast<time_t>(std::stoll(std::string(text.begin(), text.end())));
}

// vfychain's form of that time.
inline std::string vfychain_time() {
  const time_t t = check_time();
  char text[16];
  struct tm tm = {};
  gmtime_r(&t, &tm);
  std::strftime(text, sizeof text, "%y%m%d%H%MZ", &tm);
  return text;
}

inline x509_vfy_crl_test::owned<X509> cert(const std::string& nick) {
  return x509_vfy_crl_test::cert_of(x509_test::read_bytes(nss_dir() + nick + ".der"));
}

inline x509_vfy_crl_test::owned<X509_CRL> crl(const std::string& name) {
  return x509_vfy_crl_test::crl_of(x509_test::read_bytes(nss_dir() + name + ".crl"));
}

}  // namespace x509_nss_test
