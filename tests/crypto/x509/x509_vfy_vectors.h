// Running X509_verify_cert over the published certificate suites: reading
// their certificate and CRL files and expected-result lines, one
// verification at the suite's fixed time, and the check of our code
// against the suite's expectation or against a difference listed for the
// case.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/vector_files.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/pem.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"

namespace vfy_vectors {

struct deleters {
  void operator()(X509* x) const { X509_free(x); }
  void operator()(X509_CRL* c) const { X509_CRL_free(c); }
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
  void operator()(BIO* b) const { BIO_free(b); }
};
template <class T>
using owned = std::unique_ptr<T, deleters>;
using cert_list = std::vector<owned<X509>>;
using crl_list = std::vector<owned<X509_CRL>>;

// Our code for a case whose files do not decode (a suite's decoding error).
inline constexpr int not_decoded = -1;

inline std::string path_of(std::string_view relative) {
  return std::string(QZ_VECTORS_DIR) + "/" + std::string(relative);
}

// Seconds since 1970 of a UTC date and time (proleptic Gregorian).
constexpr time_t utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  y -= mo <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
  return static_cast<time_t>(days * 86400 + h * 3600 + mi * 60 + s);
}

// Every PEM block of the kind in a file, in order, or the file as one DER
// object; false when any of them does not decode.
template <class T, class PemRead, class D2i>
bool read_objects(std::string_view relative, const char* begin, PemRead pem_read, D2i d2i,
                  std::vector<owned<T>>& out) {
  const std::string content = qz_test::read_file(relative);
  if (content.empty()) return false;
  size_t blocks = 0;
  for (size_t at = content.find(begin); at != std::string::npos; at = content.find(begin, at + 1)) ++blocks;
  bool ok = true;
  if (blocks == 0) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(content.data());
    T* x = d2i(nullptr, &p, static_cast<long>(content.size()));
    if (x == nullptr) ok = false;
    else out.emplace_back(x);
  } else {
    owned<BIO> in(BIO_new_mem_buf(content.data(), static_cast<int>(content.size())));
    for (size_t i = 0; i < blocks; ++i) {
      T* x = pem_read(in.get(), nullptr, nullptr, nullptr);
      if (x == nullptr) ok = false;
      else out.emplace_back(x);
    }
  }
  ERR_clear_error();
  return ok;
}

inline bool read_certs(std::string_view relative, cert_list& out) {
  return read_objects<X509>(relative, "-----BEGIN CERTIFICATE-----", PEM_read_bio_X509, d2i_X509, out);
}
inline bool read_crls(std::string_view relative, crl_list& out) {
  return read_objects<X509_CRL>(relative, "-----BEGIN X509 CRL-----", PEM_read_bio_X509_CRL, d2i_X509_CRL, out);
}

// The names of a folder's files with the suffix, sorted.
inline std::vector<std::string> files_in(std::string_view relative, std::string_view suffix) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(path_of(relative), ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.ends_with(suffix)) names.push_back(name);
  }
  EXPECT_FALSE(ec) << "cannot list " << path_of(relative);
  std::sort(names.begin(), names.end());
  return names;
}

// The "KEY<separator>RESULT" lines of an expected-result file; "#" lines
// are left out.
inline std::vector<std::pair<std::string, std::string>> expected_lines(std::string_view relative, char separator) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::istringstream in(qz_test::read_file(relative));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t at = line.find(separator);
    if (line.empty() || line[0] == '#' || at == std::string::npos) continue;
    lines.emplace_back(line.substr(0, at), line.substr(at + 1));
  }
  EXPECT_FALSE(lines.empty()) << relative;
  return lines;
}

// What a verification is asked: the untrusted certificates in the order
// given, the trusted ones in the store, the CRLs in the context.
struct request {
  X509* target = nullptr;
  std::vector<X509*> untrusted;
  std::vector<X509*> trusted;
  std::vector<X509_CRL*> crls;
  time_t when = 0;
  unsigned long flags = 0;
  int auth_level = -1;
  int purpose = 0;
  std::string host;
  std::vector<std::string> policies;  // dotted identifiers the caller accepts
};

struct result {
  int code;   // 0 verified, else the first error; not_decoded for files that did not decode
  int depth;  // of that error
};

inline std::vector<X509*> borrowed(const cert_list& certs) {
  std::vector<X509*> out;
  for (const auto& x : certs) out.push_back(x.get());
  return out;
}

// One verification with the default callback: it stops at the first error.
inline result verify(const request& r) {
  owned<X509_STORE> store(X509_STORE_new());
  for (X509* x : r.trusted) EXPECT_EQ(X509_STORE_add_cert(store.get(), x), 1);
  STACK_OF(X509)* untrusted = sk_X509_new_null();
  for (X509* x : r.untrusted) sk_X509_push(untrusted, x);
  STACK_OF(X509_CRL)* crls = sk_X509_CRL_new_null();
  for (X509_CRL* c : r.crls) sk_X509_CRL_push(crls, c);
  owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
  EXPECT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), r.target, untrusted), 1);
  X509_STORE_CTX_set0_crls(ctx.get(), crls);
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  X509_VERIFY_PARAM_set_time(param, r.when);
  if (r.flags != 0) X509_VERIFY_PARAM_set_flags(param, r.flags);
  if (r.auth_level >= 0) X509_VERIFY_PARAM_set_auth_level(param, r.auth_level);
  if (r.purpose != 0) EXPECT_EQ(X509_STORE_CTX_set_purpose(ctx.get(), r.purpose), 1);
  if (!r.host.empty()) EXPECT_EQ(X509_VERIFY_PARAM_set1_host(param, r.host.data(), r.host.size()), 1);
  for (const std::string& p : r.policies) EXPECT_EQ(X509_VERIFY_PARAM_add0_policy(param, OBJ_txt2obj(p.c_str(), 1)), 1);
  const int ok = X509_verify_cert(ctx.get());
  const result out{ok == 1 ? 0 : X509_STORE_CTX_get_error(ctx.get()), X509_STORE_CTX_get_error_depth(ctx.get())};
  EXPECT_TRUE(ok == 1 || out.code != 0) << "a failure without a code";
  ctx.reset();
  sk_X509_free(untrusted);
  sk_X509_CRL_free(crls);
  ERR_clear_error();
  return out;
}

// A case given by file names (relative to its suite's folder): the
// target is the first certificate of its file, the rest of that file and
// the untrusted files follow it in order.
struct file_case {
  std::string name;
  std::vector<std::string> trusted;
  std::string target;
  std::vector<std::string> untrusted;
  std::vector<std::string> crls;
  request settings;  // everything but the certificates and CRLs
  std::string expected;
};

inline result verify_files(const std::string& suite, const file_case& c) {
  cert_list trusted, chain;
  crl_list crls;
  bool decoded = read_certs(suite + c.target, chain) && !chain.empty();
  for (const std::string& f : c.untrusted) decoded = read_certs(suite + f, chain) && decoded;
  for (const std::string& f : c.trusted) decoded = read_certs(suite + f, trusted) && decoded;
  for (const std::string& f : c.crls) decoded = read_crls(suite + f, crls) && decoded;
  if (!decoded) return {not_decoded, 0};
  request r = c.settings;
  r.target = chain[0].get();
  for (size_t i = 1; i < chain.size(); ++i) r.untrusted.push_back(chain[i].get());
  r.trusted = borrowed(trusted);
  for (const auto& crl : crls) r.crls.push_back(crl.get());
  return verify(r);
}

inline std::string describe(const result& r) {
  if (r.code == not_decoded) return "not decoded";
  return "code " + std::to_string(r.code) + " (" + X509_verify_cert_error_string(r.code) + ") at depth " +
         std::to_string(r.depth);
}

// What a suite's result text means in our codes: any of them agrees.
struct meaning {
  std::string_view text;  // the text, or its beginning when it ends in "*"
  std::vector<int> codes;
};

// Botan's path-validation texts. "Warning:" results pass with a warning;
// we have no warnings, so they agree with a pass.
inline const std::vector<meaning>& botan_meanings() {
  static const std::vector<meaning> table = {
      {"Verified", {0}},
      {"Warning: *", {0}},
      {"Cannot establish trust", {2, 18, 19, 20}},
      {"Certificate is not yet valid", {9}},
      {"Certificate has expired", {10}},
      {"Signature error", {7}},
      {"Certificate signed with unknown/unavailable algorithm", {7, 78}},
      {"Hash function used is considered too weak for security", {68}},
      {"CA certificate not allowed to issue certs", {24}},
      {"Certificate chain too long", {25}},
      {"Loop in certificate chain", {20, 2}},
      {"Unknown critical extension encountered", {34}},
      {"Duplicate certificate extension encountered", {41}},
      {"Certificate contains duplicate policy", {42}},
      {"Certificate does not pass name constraint", {47, 48}},
      {"Encountered extension in certificate with version that does not allow it", {41}},
      {"Encountered v2 identifiers in v1 certificate", {41}},
      {"Certificate issuer not found", {2, 20}},
      {"Certificate does not allow the requested usage", {26}},
      {"Certificate does not match provided name", {62}},
      {"Certificate is revoked", {23}},
      {"No revocation data", {3}},
      {"CRL bad signature", {8}},
      {"CRL response is not yet valid", {11}},
      {"CRL has expired", {12}},
      {"No CRL with matching distribution point for certificate", {3, 44}},
      {"CERTIFICATE decoding failed*", {not_decoded}},
      {"X509 CRL decoding failed*", {not_decoded}},
  };
  return table;
}

inline const meaning* meaning_of(std::span<const meaning> table, std::string_view text) {
  for (const meaning& m : table) {
    if (m.text.ends_with('*') ? text.starts_with(m.text.substr(0, m.text.size() - 1)) : text == m.text) return &m;
  }
  return nullptr;
}

// A case where we decide otherwise than the suite's author, with our code
// and the reason.
struct difference {
  std::string_view name;
  int code;
  std::string_view why;
};

// Counts of a suite's run, printed so that a run shows what it checked.
class tally {
 public:
  tally(std::string suite, std::span<const difference> differences)
      : suite_(std::move(suite)), differences_(differences) {}

  // Checks one case: our result agrees with the expected text, or it is
  // the listed difference (and then it must still differ).
  void check(std::string_view name, std::string_view expected, std::span<const meaning> table,
             const result& ours) {
    ++cases_;
    const meaning* m = meaning_of(table, expected);
    ASSERT_NE(m, nullptr) << suite_ << " " << name << ": no meaning for \"" << expected << "\"";
    const bool agrees = std::find(m->codes.begin(), m->codes.end(), ours.code) != m->codes.end();
    for (const difference& d : differences_) {
      if (d.name != name) continue;
      ++listed_;
      EXPECT_EQ(ours.code, d.code) << suite_ << " " << name << " (listed: " << d.why << "): " << describe(ours);
      EXPECT_FALSE(agrees) << suite_ << " " << name << " is listed as a difference but agrees with \""
                           << expected << "\"";
      return;
    }
    if (agrees) ++agree_;
    EXPECT_TRUE(agrees) << suite_ << " " << name << ": expected \"" << expected << "\", ours " << describe(ours);
  }

  ~tally() {
    std::printf("%s: %d cases, %d agree, %d listed differences\n", suite_.c_str(), cases_, agree_, listed_);
    EXPECT_EQ(listed_, static_cast<int>(differences_.size())) << suite_ << ": a listed difference names no case";
  }

 private:
  std::string suite_;
  std::span<const difference> differences_;
  int cases_ = 0, agree_ = 0, listed_ = 0;
};

}  // namespace vfy_vectors
