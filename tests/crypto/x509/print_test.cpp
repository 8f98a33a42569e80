// Text dumps of certificates, CRLs and requests: certtool's records against
// golden files (the variable values filled in from certtool's own report),
// the values of every certtool certificate against `certtool -i`, the
// serial forms (alike on every target), the section flags, trust
// settings, OCSP hashes, request attributes, failed writes; e-mail lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "certtool_fixtures.h"
#include "certtool_pki.h"
#include "crypto/x509/x509_local.h"
#include "crypto/x509/x509_print_local.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/python_peer.h"
#include "support/raised_error.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/sha.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using PrintTest = qz_test::OpenerTest;
using bytes = std::vector<unsigned char>;

// The deleters let a unique_ptr release each object through the library's own free function. A
// failed ASSERT returns from the test early, and the objects held this way are still freed then.
struct x509_free_fn {
  void operator()(X509* x) const { X509_free(x); }
};
using cert_ptr = std::unique_ptr<X509, x509_free_fn>;
struct crl_free_fn {
  void operator()(X509_CRL* c) const { X509_CRL_free(c); }
};
using crl_ptr = std::unique_ptr<X509_CRL, crl_free_fn>;
struct req_free_fn {
  void operator()(X509_REQ* r) const { X509_REQ_free(r); }
};
using req_ptr = std::unique_ptr<X509_REQ, req_free_fn>;
struct bio_free_fn {
  void operator()(BIO* b) const { BIO_free(b); }
};
using bio_ptr = std::unique_ptr<BIO, bio_free_fn>;

// d2i moves the pointer it is given past what it read, so it gets the scratch copy p and never the
// vector's own pointer. DER that does not parse gives an empty pointer, which the tests check with
// ASSERT_NE before they use it.
cert_ptr read_cert(const bytes& der) {
  const unsigned char* p = der.data();
  return cert_ptr(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
}
crl_ptr read_crl(const bytes& der) {
  const unsigned char* p = der.data();
  return crl_ptr(d2i_X509_CRL(nullptr, &p, static_cast<long>(der.size())));
}
req_ptr read_req(const bytes& der) {
  const unsigned char* p = der.data();
  return req_ptr(d2i_X509_REQ(nullptr, &p, static_cast<long>(der.size())));
}

// The data pointer belongs to the BIO, so the text is copied out while the BIO still lives. A
// length of zero or below gives an empty string.
std::string text_of(BIO* b) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(b, &data);
  return std::string(data, static_cast<size_t>(n > 0 ? n : 0));
}

// Runs one printer on a fresh memory BIO, checks its return value against expect and hands back
// whatever was written, also when the printer failed. The check is an EXPECT because ASSERT can
// only stand in a function that returns void.
template <class F>
std::string printed(F&& f, int expect = 1) {
  bio_ptr b(BIO_new(BIO_s_mem()));
  EXPECT_EQ(f(b.get()), expect);
  return text_of(b.get());
}

std::string cert_text(X509* x, unsigned long nmflags = 0, unsigned long cflag = 0) {
  return printed([&](BIO* b) { return X509_print_ex(b, x, nmflags, cflag); });
}

// Collects standard output only. The exit status is dropped and a popen that fails gives an empty
// string, so callers notice a failed command by empty or unfitting text.
std::string run_output(const std::string& command) {
  std::string out;
  if (FILE* f = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

// A file that cannot be opened is reported with its path and read as an empty string, so the
// comparison that follows fails too. Binary mode keeps line endings as they are stored.
std::string golden(const std::string& name) {
  const auto path = std::filesystem::path(QZ_TESTS_DIR) / "crypto/x509/golden" / name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The golden text with each ${KEY} replaced.
std::string fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  // Each search starts again at the beginning until the token is gone, so a placeholder may occur
  // several times. A value must not contain its own token, or the inner loop would never end.
  for (const auto& [key, value] : values) {
    const std::string token = "${" + key + "}";
    for (size_t at; (at = text.find(token)) != std::string::npos;) text.replace(at, token.size(), value);
  }
  // Catches a placeholder in the golden file for which no value was given. The reverse, a value
  // whose key is nowhere in the text, goes unreported.
  EXPECT_EQ(text.find("${"), std::string::npos) << "unfilled: " << text;
  return text;
}

// ---- certtool's report ----

std::string after(const std::string& report, const std::string& label) {
  // Takes the first occurrence only, so a label has to be distinctive enough not to match earlier
  // in the report. A missing label gives an empty string.
  const size_t at = report.find(label);
  if (at == std::string::npos) return "";
  const size_t start = at + label.size();
  // On a last line without a newline, find gives npos; the count is then far too large and substr
  // cuts it at the end of the report.
  return report.substr(start, report.find('\n', start) - start);
}

// The next line after the heading, without its tabs.
std::string line_under(const std::string& report, const std::string& heading) {
  const size_t at = report.find(heading);
  if (at == std::string::npos) return "";
  // Whatever follows the heading on its own line is skipped. The tab loop below cannot run past
  // the end, since indexing a string at its size gives a null character.
  size_t start = report.find('\n', at) + 1;
  while (report[start] == '\t') ++start;
  return report.substr(start, report.find('\n', start) - start);
}

// certtool's "Mon Dec 28 10:21:43 UTC 2026" as ASN1_TIME_print writes it.
std::string asn1_time_text(const std::string& certtool_time) {
  // Splitting at white space also swallows double blanks before a one-digit day. The weekday and
  // the zone are read only to get past them; the result says GMT whatever the zone was.
  std::istringstream in(certtool_time);
  std::string weekday, month, day, clock, zone, year;
  in >> weekday >> month >> day >> clock >> zone >> year;
  char buf[64];
  // The day goes through an integer so that it is padded with a blank and not a zero: "Fri Jan 01
  // 00:00:00 UTC 2027" becomes "Jan  1 00:00:00 2027 GMT". An empty argument, as after() gives for
  // a missing label, makes stoi throw.
  std::snprintf(buf, sizeof buf, "%s %2d %s %s GMT", month.c_str(), std::stoi(day), clock.c_str(), year.c_str());
  return buf;
}

// certtool's RFC 4514 name (last RDN first) in the compatible style.
std::string compat_name(const std::string& rfc4514) {
  // Splits at every comma, so it suits only names whose values contain none.
  // "CN=leaf.example,OU=Certificates,O=Quorza Tests,C=GB" comes out as "C=GB, O=Quorza Tests,
  // OU=Certificates, CN=leaf.example".
  std::vector<std::string> parts;
  std::stringstream in(rfc4514);
  for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
  std::string out;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += (out.empty() ? "" : ", ") + *it;
  return out;
}

// "d82fb8..." as the key identifier printers write it: "D8:2F:B8:...".
std::string key_id_text(const std::string& hex) {
  std::string out;
  // Goes by whole pairs of digits; a single digit left at the end is dropped, and an empty string
  // stays empty. The casts to unsigned char are there because toupper is undefined for negative
  // char values.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    if (!out.empty()) out += ':';
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i])));
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i + 1])));
  }
  return out;
}

// Hexadecimal digits as the signature dump writes them at indent 9.
std::string dump_text(const std::string& hex) {
  std::string out;
  // Counts bytes, not digits: byte i is the two digits from 2 * i. Every 18th byte opens a new
  // row, and since the first row does so too, the result begins with a newline.
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    if (i % 18 == 0) out += "\n         ";
    // Only the very last byte goes without a colon; a full row keeps its colon before the line
    // break. With 20 bytes (40 digits), i = 17 ends the first row with a colon, and i = 19 gives 2
    // * 19 + 2 = 40, so none follows.
    out += hex.substr(2 * i, 2) + (2 * i + 2 == hex.size() ? "" : ":");
  }
  return out + "\n";
}

// The bytes certtool lists under "Signature:".
std::string certtool_signature(const std::string& report) {
  // The tab before the word and the newline right after the colon keep this from matching a
  // "Signature Algorithm:" line.
  const size_t at = report.find("\tSignature:\n");
  if (at == std::string::npos) return "";
  std::string hex;
  // 12 is the length of the heading searched for: a tab, nine letters, a colon and a newline.
  std::istringstream in(report.substr(at + 12));
  // The dump's rows are indented by two tabs; the first line that is not ends it. Of each row only
  // the hexadecimal digits are kept, so tabs and separators fall away before dump_text sets its
  // own.
  for (std::string line; std::getline(in, line) && line.rfind("\t\t", 0) == 0;) {
    for (char c : line)
      if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
  }
  return dump_text(hex);
}

// A request's signature as asn1crypto reads it.
std::string asn1crypto_request_signature(const std::string& path) {
  // The program is passed to the shell inside double quotes, so the Python text keeps to single
  // quotes for its strings.
  const std::string program = std::string(qz_test::python_prelude) +
                              "from asn1crypto import csr\n"
                              "print(csr.CertificationRequest.load(open(sys.argv[1], 'rb').read())['signature']"
                              ".native.hex())\n";
  std::string hex = run_output("/usr/bin/python3 -c \"" + program + "\" " + path);
  while (!hex.empty() && !std::isxdigit(static_cast<unsigned char>(hex.back()))) hex.pop_back();
  // No output stays an empty string here, where dump_text would have made a lone newline of it.
  return hex.empty() ? "" : dump_text(hex);
}

// The expected key text comes from the library's own key printer at indent 16. The golden
// comparisons therefore check where the key stands in the dump and how far it is indented, not the
// key printer itself. Any positive result counts as 1, because printed() compares exactly.
std::string pubkey_text(EVP_PKEY* pkey) {
  return printed([&](BIO* b) { return EVP_PKEY_print_public(b, pkey, 16, nullptr) > 0 ? 1 : 0; });
}

#define NEED_CERTTOOL() QZ_REQUIRE_PEER(!x509_test::fixture_dir().empty(), "certtool")

// ---- golden dumps ----

TEST_F(PrintTest, CerttoolCertificatesMatchTheGoldenDumps) {
  NEED_CERTTOOL();
  // Writing std::pair turns the literals, which differ in length, into const char*, so that the
  // list has a single element type.
  for (const auto& [kind, what] : {std::pair{"rsa", "ca"}, std::pair{"ed25519", "leaf"}}) {
    SCOPED_TRACE(std::string(kind) + "-" + what);
    const std::string file = x509_test::fixture_dir() + kind + "-" + what + ".der";
    const std::string report = run_output("certtool -i --inder --infile " + file);
    ASSERT_FALSE(report.empty());
    cert_ptr x = read_cert(x509_test::read_bytes(file));
    ASSERT_NE(x, nullptr);
    // Dates, key identifiers and signature come from certtool's report, an independent reading of
    // the same file. What the golden text spells out itself has to match to the letter.
    const std::string expected =
        fill(golden(std::string("cert-") + kind + "-" + what + ".txt"),
             {{"NOT_BEFORE", asn1_time_text(after(report, "Not Before: "))},
              {"NOT_AFTER", asn1_time_text(after(report, "Not After: "))},
              {"PUBKEY", pubkey_text(X509_get0_pubkey(x.get()))},
              {"SKID", key_id_text(line_under(report, "Subject Key Identifier"))},
              {"AKID", key_id_text(line_under(report, "Authority Key Identifier"))},
              {"SIGNATURE", certtool_signature(report)}});
    EXPECT_EQ(cert_text(x.get()), expected);
    // X509_print takes no flags and has to give the same dump as X509_print_ex with both flag
    // words zero.
    EXPECT_EQ(printed([&](BIO* b) { return X509_print(b, x.get()); }), expected);
  }
}

TEST_F(PrintTest, CerttoolCrlAndRequestMatchTheGoldenDumps) {
  // This set is separate from the fixture directory that NEED_CERTTOOL looks at, so its own
  // directory is checked for being empty.
  const auto set = qz_test::certtool_pki("rsa");
  QZ_REQUIRE_PEER(!set.dir.empty(), "certtool");
  const std::string crl_report = run_output("certtool --crl-info --inder --infile " + set.dir + "/crl.der");
  crl_ptr crl = read_crl(set.crl);
  ASSERT_NE(crl, nullptr);
  std::vector<std::pair<std::string, std::string>> values = {
      {"THIS_UPDATE", asn1_time_text(after(crl_report, "Issued: "))},
      {"NEXT_UPDATE", asn1_time_text(after(crl_report, "Next at: "))},
      {"AKID", key_id_text(line_under(crl_report, "Authority Key Identifier"))},
      {"SIGNATURE", certtool_signature(crl_report)}};
  // Each entry's date, in the order listed.
  size_t at = 0;
  for (const char* key : {"REVOKED_1", "REVOKED_2", "REVOKED_3"}) {
    at = crl_report.find("Revoked at: ", at);
    ASSERT_NE(at, std::string::npos);
    // after() finds the first match only, so it is given the report from this entry on.
    values.emplace_back(key, asn1_time_text(after(crl_report.substr(at), "Revoked at: ")));
    // Steps past the start of this match; without it the next search would find the same entry
    // again, and all three keys would get the first date.
    ++at;
  }
  const std::string crl_expected = fill(golden("crl-rsa.txt"), values);
  EXPECT_EQ(printed([&](BIO* b) { return X509_CRL_print(b, crl.get()); }), crl_expected);
  EXPECT_EQ(printed([&](BIO* b) { return X509_CRL_print_ex(b, crl.get(), 0); }), crl_expected);

  req_ptr req = read_req(set.req);
  ASSERT_NE(req, nullptr);
  // The request's signature is read by asn1crypto, not taken from a certtool report as for the
  // certificates and the CRL.
  const std::string req_expected = fill(golden("req-rsa.txt"), {{"PUBKEY", pubkey_text(X509_REQ_get0_pubkey(req.get()))},
                                                                {"SIGNATURE", asn1crypto_request_signature(set.dir + "/req.der")}});
  EXPECT_EQ(printed([&](BIO* b) { return X509_REQ_print(b, req.get()); }), req_expected);
}

// Serial, dates, names and key sizes of every certtool certificate as
// certtool reports them.
TEST_F(PrintTest, CerttoolValuesAppearAsCerttoolReportsThem) {
  NEED_CERTTOOL();
  for (const auto& k : x509_test::key_kinds()) {
    for (const char* what : {"ca", "leaf"}) {
      SCOPED_TRACE(std::string(k.name) + "-" + what);
      const std::string file = x509_test::fixture_dir() + k.name + "-" + what + ".der";
      const std::string report = run_output("certtool -i --inder --infile " + file);
      cert_ptr x = read_cert(x509_test::read_bytes(file));
      ASSERT_NE(x, nullptr);
      const std::string text = cert_text(x.get());
      // stoul throws when the label is missing or the serial does not fit an unsigned long, so
      // this check relies on the fixtures having small serials.
      const unsigned long serial = std::stoul(after(report, "Serial Number (hex): "), nullptr, 16);
      char serial_line[64];
      std::snprintf(serial_line, sizeof serial_line, "        Serial Number: %lu (0x%lx)\n", serial, serial);
      EXPECT_NE(text.find(serial_line), std::string::npos);
      // The tab in the label ties it to the start of a report line, so that after() does not stop
      // at the same word further inside another line.
      EXPECT_NE(text.find("        Issuer: " + compat_name(after(report, "\tIssuer: ")) + "\n"), std::string::npos);
      EXPECT_NE(text.find("        Subject: " + compat_name(after(report, "\tSubject: ")) + "\n"), std::string::npos);
      EXPECT_NE(text.find("Not Before: " + asn1_time_text(after(report, "Not Before: ")) + "\n"), std::string::npos);
      // The dump writes a blank before this colon and certtool does not, hence the two spellings.
      EXPECT_NE(text.find("Not After : " + asn1_time_text(after(report, "Not After: ")) + "\n"), std::string::npos);
      const std::string level = after(report, "Algorithm Security Level: ");
      // Cuts out the number between the bracket and " bits": in "High (256 bits)" the bracket is
      // at 5 and " bits" at 9, so 9 - 5 - 1 = 3 characters from 6 on give "256".
      const std::string bits = level.substr(level.find('(') + 1, level.find(" bits") - level.find('(') - 1);
      if (std::string(k.name) != "ed25519") EXPECT_NE(text.find("Public-Key: (" + bits + " bit)"), std::string::npos);
      // The first and the last match differ only if the line occurs at least twice, once among the
      // data and once above the signature. If it were missing altogether, both would be npos and
      // the check would fail as well.
      EXPECT_NE(text.find("Signature Algorithm: "), text.rfind("Signature Algorithm: "));
      if (std::string(k.name) == "rsa-pss") {
        // Both signature lines through the key type's printer, its
        // parameters at indent 9.
        size_t count = 0;
        // Moving on by one after each match is what lets the loop end; the same place would
        // otherwise be found for ever.
        for (size_t at = 0; (at = text.find("\n         Hash Algorithm: ", at)) != std::string::npos; ++at) ++count;
        EXPECT_EQ(count, 2u);
      }
    }
  }
}

// ---- serial numbers, versions ----

cert_ptr cert_with_serial(const bytes& integer_der) {
  // Takes the complete DER of an INTEGER, tag and length included, so that a test can give serials
  // of any size and sign, also those no long can hold.
  cert_ptr x(X509_new());
  const unsigned char* p = integer_der.data();
  ASN1_INTEGER* serial = d2i_ASN1_INTEGER(nullptr, &p, static_cast<long>(integer_der.size()));
  EXPECT_NE(serial, nullptr);
  X509_set_serialNumber(x.get(), serial);
  // The integer is freed right after it was set, so this relies on the certificate keeping a copy
  // of its own.
  ASN1_INTEGER_free(serial);
  return x;
}

// The low 13 bits, which together leave out every section; the tests below check that the dump is
// then empty. Taking one flag away again, as in all_sections & ~X509_FLAG_NO_SERIAL, prints that
// section alone, so a test can compare the whole text.
constexpr unsigned long all_sections = 0x1fff;

TEST_F(PrintTest, SerialsOfFourBytesPrintInDecimalOnEveryTarget) {
  // The content bytes are two's complement. fb is 251 - 256 = -5. fe ff ff ff ff inverts to 01 00
  // 00 00 00, and adding one gives the magnitude 01:00:00:00:01 that is printed after
  // "(Negative)". The leading 00 in 00 80 00 00 00 only keeps the number positive and does not
  // appear in the output.
  const struct {
    bytes der;
    const char* text;
  } cases[] = {
      {{0x02, 0x01, 0x00}, " 0 (0x0)\n"},
      {{0x02, 0x02, 0x01, 0x02}, " 258 (0x102)\n"},
      {{0x02, 0x01, 0xfb}, " -5 (-0x5)\n"},
      {{0x02, 0x04, 0x7f, 0xff, 0xff, 0xff}, " 2147483647 (0x7fffffff)\n"},
      {{0x02, 0x04, 0x80, 0x00, 0x00, 0x00}, " -2147483648 (-0x80000000)\n"},
      // Four bytes that exceed a 32-bit long, and -1, which reads as the
      // error value: the byte form.
      {{0x02, 0x05, 0x00, 0x80, 0x00, 0x00, 0x00}, "\n            80:00:00:00\n"},
      {{0x02, 0x01, 0xff}, "\n             (Negative)01\n"},
      {{0x02, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00}, "\n            01:00:00:00:00\n"},
      {{0x02, 0x09, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09},
       "\n            01:02:03:04:05:06:07:08:09\n"},
      {{0x02, 0x05, 0xfe, 0xff, 0xff, 0xff, 0xff}, "\n             (Negative)01:00:00:00:01\n"},
  };
  for (const auto& c : cases) {
    cert_ptr x = cert_with_serial(c.der);
    EXPECT_EQ(cert_text(x.get(), 0, all_sections & ~X509_FLAG_NO_SERIAL),
              std::string("        Serial Number:") + c.text);
  }
}

TEST_F(PrintTest, VersionLines) {
  cert_ptr x(X509_new());
  // A known version prints as the stored value plus one, with the stored value in brackets: 2
  // gives "3 (0x2)". An unknown one prints the stored value alone.
  for (const auto& [version, text] : {std::pair{0L, "Version: 1 (0x0)"}, std::pair{2L, "Version: 3 (0x2)"},
                                      std::pair{4L, "Version: Unknown (4)"}}) {
    // A new certificate may have no version field yet. The first pass then creates it and gives it
    // to the certificate, which frees it later; the following passes set the same integer again.
    ASN1_INTEGER_set(x->cert_info.version == nullptr ? (x->cert_info.version = ASN1_INTEGER_new())
                                                     : x->cert_info.version,
                     version);
    EXPECT_EQ(cert_text(x.get(), 0, all_sections & ~X509_FLAG_NO_VERSION), std::string("        ") + text + "\n");
  }
  req_ptr r(X509_REQ_new());
  X509_REQ_set_version(r.get(), 7);
  EXPECT_EQ(printed([&](BIO* b) { return X509_REQ_print_ex(b, r.get(), 0, all_sections & ~X509_FLAG_NO_VERSION); }),
            "        Version: Unknown (7)\n");
  crl_ptr crl(X509_CRL_new());
  X509_CRL_set_version(crl.get(), 1);
  const std::string crl_text = printed([&](BIO* b) { return X509_CRL_print(b, crl.get()); });
  // The heading's newline is at index 34, so a search from 36 finds the end of the second line,
  // and the + 1 keeps that newline in the cut.
  EXPECT_EQ(crl_text.substr(0, crl_text.find('\n', 36) + 1),
            "Certificate Revocation List (CRL):\n        Version 2 (0x1)\n");
  // For a CRL, 1 is already the highest version known, so 2 takes the unknown form. Its wording
  // differs from that of certificates: no colon and a small letter.
  X509_CRL_set_version(crl.get(), 2);
  EXPECT_NE(printed([&](BIO* b) { return X509_CRL_print(b, crl.get()); }).find("        Version unknown (2)\n"),
            std::string::npos);
}

// ---- section flags ----

TEST_F(PrintTest, EachSectionFlagLeavesOutItsSection) {
  NEED_CERTTOOL();
  cert_ptr x = read_cert(x509_test::fixture("ecdsa", "leaf"));
  ASSERT_NE(x, nullptr);
  // The trusted use added here and the subject unique ID set below give the X509_FLAG_NO_AUX and
  // X509_FLAG_NO_IDS rows a section to leave out.
  ASSERT_EQ(X509_add1_trust_object(x.get(), OBJ_nid2obj(NID_TLS_Web_Server_Authentication)), 1);
  unsigned char uid[] = {0x00, 0xaa, 0x55};
  // The bit string belongs to the certificate from here on and is freed with it.
  x->cert_info.subjectUID = ASN1_BIT_STRING_new();
  ASN1_BIT_STRING_set(x->cert_info.subjectUID, uid, sizeof uid);
  const std::string full = cert_text(x.get());
  // The algorithm line is printed twice. The marker for X509_FLAG_NO_SIGNAME has the deeper indent
  // of the data part; the one for X509_FLAG_NO_SIGDUMP runs on into the dump, whose first byte is
  // 30, the SEQUENCE tag that opens an ECDSA signature.
  const struct {
    unsigned long flag;
    const char* marker;
  } table[] = {
      {X509_FLAG_NO_HEADER, "Certificate:\n    Data:\n"},
      {X509_FLAG_NO_VERSION, "        Version: 3 (0x2)\n"},
      {X509_FLAG_NO_SERIAL, "        Serial Number: 2 (0x2)\n"},
      {X509_FLAG_NO_SIGNAME, "        Signature Algorithm: ecdsa-with-SHA256\n"},
      {X509_FLAG_NO_ISSUER, "        Issuer: "},
      {X509_FLAG_NO_VALIDITY, "        Validity\n            Not Before: "},
      {X509_FLAG_NO_SUBJECT, "        Subject: "},
      {X509_FLAG_NO_PUBKEY, "        Subject Public Key Info:\n            Public Key Algorithm: id-ecPublicKey\n"},
      {X509_FLAG_NO_IDS, "        Subject Unique ID: \n            00:aa:55\n"},
      {X509_FLAG_NO_EXTENSIONS, "        X509v3 extensions:\n"},
      {X509_FLAG_NO_SIGDUMP, "    Signature Algorithm: ecdsa-with-SHA256\n         30:"},
      {X509_FLAG_NO_AUX, "Trusted Uses:\n  TLS Web Server Authentication\nNo Rejected Uses.\n"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.marker);
    // The marker has to be in the full dump first. Without this, a misspelt marker would pass the
    // check for its absence.
    EXPECT_NE(full.find(row.marker), std::string::npos);
    const std::string without = cert_text(x.get(), 0, row.flag);
    EXPECT_EQ(without.find(row.marker), std::string::npos);
    EXPECT_LT(without.size(), full.size());
  }
  EXPECT_EQ(cert_text(x.get(), 0, all_sections), "");
  // The attribute bit means nothing to a certificate.
  EXPECT_EQ(cert_text(x.get(), 0, X509_FLAG_NO_ATTRIBUTES), full);
  // The extension printer takes its bits from the same word.
  EXPECT_EQ(cert_text(x.get(), 0, X509V3_EXT_PARSE_UNKNOWN), full);
}

TEST_F(PrintTest, NameStyles) {
  NEED_CERTTOOL();
  cert_ptr x = read_cert(x509_test::fixture("ecdsa", "leaf"));
  ASSERT_NE(x, nullptr);
  // Clears two bits, so the issuer and the subject are printed and nothing else.
  const unsigned long only_names = all_sections & ~(X509_FLAG_NO_ISSUER | X509_FLAG_NO_SUBJECT);
  EXPECT_EQ(cert_text(x.get(), XN_FLAG_ONELINE, only_names),
            "        Issuer: O = Quorza Tests, CN = Quorza Test CA\n"
            "        Subject: C = GB, O = Quorza Tests, OU = Certificates, CN = leaf.example\n");
  // In this style each name starts on a line of its own and the field names are padded to 25
  // columns: organizationName has 16 letters and gets 9 blanks before " = ".
  EXPECT_EQ(cert_text(x.get(), XN_FLAG_MULTILINE, only_names),
            "        Issuer:\n"
            "            organizationName          = Quorza Tests\n"
            "            commonName                = Quorza Test CA\n"
            "        Subject:\n"
            "            countryName               = GB\n"
            "            organizationName          = Quorza Tests\n"
            "            organizationalUnitName    = Certificates\n"
            "            commonName                = leaf.example\n");
}

TEST_F(PrintTest, RequestSectionFlags) {
  const auto set = qz_test::certtool_pki("p256");
  QZ_REQUIRE_PEER(!set.dir.empty(), "certtool");
  req_ptr req = read_req(set.req);
  ASSERT_NE(req, nullptr);
  auto text = [&](unsigned long cflag) {
    return printed([&](BIO* b) { return X509_REQ_print_ex(b, req.get(), 0, cflag); });
  };
  // The request needs a challenge password and requested extensions, since the markers for both
  // are looked for in this full dump as well.
  const std::string full = text(0);
  const struct {
    unsigned long flag;
    const char* marker;
  } table[] = {
      {X509_FLAG_NO_HEADER, "Certificate Request:\n    Data:\n"},
      {X509_FLAG_NO_VERSION, "        Version: 1 (0x0)\n"},
      {X509_FLAG_NO_SUBJECT, "        Subject: CN=Request\n"},
      {X509_FLAG_NO_PUBKEY, "            Public Key Algorithm: id-ecPublicKey\n"},
      {X509_FLAG_NO_ATTRIBUTES, "        Attributes:\n            challengePassword        :pass phrase\n"},
      {X509_FLAG_NO_EXTENSIONS, "        Requested Extensions:\n"},
      {X509_FLAG_NO_SIGDUMP, "    Signature Algorithm: ecdsa-with-SHA256\n         30:"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.marker);
    EXPECT_NE(full.find(row.marker), std::string::npos);
    EXPECT_EQ(text(row.flag).find(row.marker), std::string::npos);
  }
  EXPECT_EQ(text(all_sections), "");
}

TEST_F(PrintTest, KeyThatDoesNotDecodePrintsWhy) {
  cert_ptr x(X509_new());
  // The buffer is handed over to the public key structure, which frees it later. That is why it
  // comes from the library's allocator and is not freed here.
  unsigned char* key = static_cast<unsigned char*>(CRYPTO_malloc(3, __FILE__, __LINE__));
  key[0] = 1, key[1] = 2, key[2] = 3;
  ASSERT_EQ(X509_PUBKEY_set0_param(X509_get_X509_PUBKEY(x.get()), OBJ_txt2obj("1.2.3.4", 1), V_ASN1_UNDEF, nullptr,
                                   key, 3),
            1);
  // The dump also prints the queued errors, so old ones are removed first; the ":error:" looked
  // for below then comes from this key.
  ERR_clear_error();
  const std::string text = cert_text(x.get(), 0, all_sections & ~X509_FLAG_NO_PUBKEY);
  // rfind with position 0 can only match at the very start, so a result of 0 means that the text
  // begins with these lines. What follows them is the error text, which is not compared in full.
  EXPECT_EQ(text.rfind("        Subject Public Key Info:\n"
                       "            Public Key Algorithm: 1.2.3.4\n"
                       "            Unable to load Public Key\n",
                       0),
            0u);
  EXPECT_NE(text.find(":error:"), std::string::npos);
  req_ptr r(X509_REQ_new());
  key = static_cast<unsigned char*>(CRYPTO_malloc(1, __FILE__, __LINE__));
  key[0] = 0;
  ASSERT_EQ(X509_PUBKEY_set0_param(X509_REQ_get_X509_PUBKEY(r.get()), OBJ_txt2obj("1.2.3.5", 1), V_ASN1_UNDEF,
                                   nullptr, key, 1),
            1);
  EXPECT_NE(printed([&](BIO* b) { return X509_REQ_print_ex(b, r.get(), 0, all_sections & ~X509_FLAG_NO_PUBKEY); })
                .find("            Unable to load Public Key\n"),
            std::string::npos);
  ERR_clear_error();
}

// ---- request attributes ----

TEST_F(PrintTest, RequestAttributes) {
  req_ptr r(X509_REQ_new());
  const unsigned long only_attributes = all_sections & ~X509_FLAG_NO_ATTRIBUTES;
  auto text = [&](int expect = 1) {
    return printed([&](BIO* b) { return X509_REQ_print_ex(b, r.get(), 0, only_attributes); }, expect);
  };
  // a0:00 is the empty attribute set itself: the tag of context field 0 and a length of zero.
  EXPECT_EQ(text(), "        Attributes:\n            a0:00\n");

  // Only an extension request: the heading, nothing under it.
  STACK_OF(X509_EXTENSION)* exts = sk_X509_EXTENSION_new_null();
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_X509v3_Basic_Constraints, "CA:TRUE");
  ASSERT_NE(ext, nullptr);
  sk_X509_EXTENSION_push(exts, ext);
  ASSERT_EQ(X509_REQ_add_extensions(r.get(), exts), 1);
  // The request holds the extensions in encoded form by now, so the stack is freed together with
  // ext.
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  EXPECT_EQ(text(), "        Attributes:\n");
  EXPECT_EQ(printed([&](BIO* b) {
              return X509_REQ_print_ex(b, r.get(), 0, all_sections & ~X509_FLAG_NO_EXTENSIONS);
            }),
            "        Requested Extensions:\n"
            "            X509v3 Basic Constraints: \n"
            "                CA:TRUE\n");

  // Three values, held in the set's DER order: the later ones are padded by
  // the full 25; a value that is no text says so.
  X509_ATTRIBUTE* attr = X509_ATTRIBUTE_create_by_NID(nullptr, NID_challengePassword, V_ASN1_PRINTABLESTRING,
                                                      reinterpret_cast<const unsigned char*>("one"), 3);
  ASSERT_NE(attr, nullptr);
  ASSERT_EQ(X509_ATTRIBUTE_set1_data(attr, V_ASN1_UTF8STRING, "two", 3), 1);
  const unsigned char octets[] = {1, 2};
  ASSERT_EQ(X509_ATTRIBUTE_set1_data(attr, V_ASN1_OCTET_STRING, octets, 2), 1);
  ASSERT_EQ(X509_REQ_add1_attr(r.get(), attr), 1);
  X509_ATTRIBUTE_free(attr);
  // DER orders a set by the encoded bytes, so the tags decide here: OCTET STRING 04, UTF8String
  // 0c, PrintableString 13. The value added last is therefore printed first. The name has 17
  // letters and is padded by 8 to the same 25 columns.
  EXPECT_EQ(text(),
            "        Attributes:\n"
            "            challengePassword        :unable to print attribute\n"
            "                         :two\n"
            "                         :one\n");

  // An attribute without values fails the whole dump.
  X509_ATTRIBUTE* empty = X509_ATTRIBUTE_new();
  // Only the type is set and no value is added, so the attribute's set of values stays empty.
  empty->object = OBJ_nid2obj(NID_unstructuredName);
  ASSERT_EQ(X509_REQ_add1_attr(r.get(), empty), 1);
  X509_ATTRIBUTE_free(empty);
  ERR_clear_error();
  // Only the return value 0 matters here, and printed() checks it; the text written before the
  // failure is ignored. The queue was cleared just before, so the last error read below is the one
  // from this call.
  text(0);
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), X509_R_INVALID_ATTRIBUTES);
  EXPECT_EQ(ERR_GET_FUNC(ERR_peek_last_error()), X509_F_X509_REQ_PRINT_EX);
  ERR_clear_error();
}

// ---- trust settings, OCSP hashes, signatures ----

TEST_F(PrintTest, TrustSettings) {
  cert_ptr x(X509_new());
  // Without any trust settings nothing is printed at all, not even the "No Trusted Uses" line.
  // That line appears below because the rejected uses have created the settings.
  EXPECT_EQ(printed([&](BIO* b) { return X509_aux_print(b, x.get(), 2); }), "");
  ASSERT_EQ(X509_add1_reject_object(x.get(), OBJ_nid2obj(NID_E_mail_Protection)), 1);
  ASSERT_EQ(X509_add1_reject_object(x.get(), OBJ_txt2obj("1.2.3.4", 1)), 1);
  ASSERT_EQ(X509_alias_set1(x.get(), reinterpret_cast<const unsigned char*>("my cert"), 7), 1);
  const unsigned char id[] = {0x01, 0xab, 0xff};
  ASSERT_EQ(X509_keyid_set1(x.get(), id, sizeof id), 1);
  EXPECT_EQ(printed([&](BIO* b) { return X509_aux_print(b, x.get(), 2); }),
            "  No Trusted Uses.\n"
            "  Rejected Uses:\n"
            "    E-mail Protection, 1.2.3.4\n"
            "  Alias: my cert\n"
            "  Key Id: 01:AB:FF\n");
}

// The SHA-1 of the bytes by coreutils, in upper-case hexadecimal.
std::string sha1sum(const unsigned char* data, size_t len) {
  std::string escaped;
  for (size_t i = 0; i < len; ++i) {
    char b[8];
    // Always three octal digits, so that a digit in the next byte cannot be taken for part of this
    // escape: 0x01 followed by '7' becomes \001\067. Zero bytes, quotes and percent signs get
    // through the shell and printf in the same way.
    std::snprintf(b, sizeof b, "\\%03o", data[i]);
    escaped += b;
  }
  // sha1sum prints a file name after the hash; the first 40 characters are the hash alone. A
  // failed command leaves an empty string, which then does not match.
  std::string hash = run_output("printf '" + escaped + "' | sha1sum").substr(0, 40);
  for (auto& c : hash) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return hash;
}

TEST_F(PrintTest, OcspHashesAreThoseOfTheNameAndTheKeyBits) {
  NEED_CERTTOOL();
  cert_ptr x = read_cert(x509_test::fixture("rsa", "leaf"));
  ASSERT_NE(x, nullptr);
  unsigned char* der = nullptr;
  // With a null pointer to start from, i2d allocates the buffer itself, so it has to be released
  // with CRYPTO_free once it is hashed.
  const int n = i2d_X509_NAME(X509_get_subject_name(x.get()), &der);
  ASSERT_GT(n, 0);
  const std::string name_hash = sha1sum(der, static_cast<size_t>(n));
  CRYPTO_free(der, __FILE__, __LINE__);
  // OCSP hashes the key without the tag, the length and the count of unused bits of its BIT
  // STRING. data and length cover just those key bytes.
  const ASN1_BIT_STRING* key = X509_get0_pubkey_bitstr(x.get());
  EXPECT_EQ(printed([&](BIO* b) { return X509_ocspid_print(b, x.get()); }),
            "        Subject OCSP hash: " + name_hash + "\n        Public key OCSP hash: " +
                sha1sum(key->data, static_cast<size_t>(key->length)) + "\n");
}

TEST_F(PrintTest, SignatureLines) {
  X509_ALGOR* alg = X509_ALGOR_new();
  X509_ALGOR_set0(alg, OBJ_txt2obj("1.2.3.4", 1), V_ASN1_UNDEF, nullptr);
  // Without a signature only the algorithm line is printed. The object identifier has no name, so
  // it appears in dotted form.
  EXPECT_EQ(printed([&](BIO* b) { return X509_signature_print(b, alg, nullptr); }),
            "    Signature Algorithm: 1.2.3.4\n");
  ASN1_STRING* sig = ASN1_STRING_new();
  unsigned char bytes20[20];
  // Twenty bytes are two more than a row holds, so the dump below shows both the colon that ends a
  // full row and the short last row without one.
  for (int i = 0; i < 20; ++i) bytes20[i] = static_cast<unsigned char>(i);
  ASN1_STRING_set(sig, bytes20, 20);
  EXPECT_EQ(printed([&](BIO* b) { return X509_signature_print(b, alg, sig); }),
            "    Signature Algorithm: 1.2.3.4\n"
            "         00:01:02:03:04:05:06:07:08:09:0a:0b:0c:0d:0e:0f:10:11:\n"
            "         12:13\n");
  X509_ALGOR_set0(alg, OBJ_nid2obj(NID_sha256WithRSAEncryption), V_ASN1_NULL, nullptr);
  EXPECT_EQ(printed([&](BIO* b) { return X509_signature_print(b, alg, nullptr); }),
            "    Signature Algorithm: sha256WithRSAEncryption\n");
  ASN1_STRING_free(sig);
  X509_ALGOR_free(alg);
}

// ---- CRL without next update, failed writes ----

TEST_F(PrintTest, CrlWithoutNextUpdateOrEntries) {
  crl_ptr crl(X509_CRL_new());
  // A null first argument makes the function allocate the time; 0 is the epoch, the 1 January 1970
  // expected below.
  ASN1_TIME* t = ASN1_TIME_set(nullptr, 0);
  X509_CRL_set1_lastUpdate(crl.get(), t);
  ASN1_TIME_free(t);
  X509_NAME* issuer = X509_NAME_new();
  // The first -1 takes the length from the terminating null, the second appends the entry at the
  // end, and 0 puts it in an RDN of its own.
  X509_NAME_add_entry_by_txt(issuer, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Issuer"), -1, -1, 0);
  X509_CRL_set_issuer_name(crl.get(), issuer);
  X509_NAME_free(issuer);
  // A field never set still has its line: the missing version prints as version 1, the empty
  // algorithm as NULL in both places and the absent next update as NONE.
  EXPECT_EQ(printed([&](BIO* b) { return X509_CRL_print(b, crl.get()); }),
            "Certificate Revocation List (CRL):\n"
            "        Version 1 (0x0)\n"
            "        Signature Algorithm: NULL\n"
            "        Issuer: CN=Issuer\n"
            "        Last Update: Jan  1 00:00:00 1970 GMT\n"
            "        Next Update: NONE\n"
            "No Revoked Certificates.\n"
            "    Signature Algorithm: NULL\n");
}

TEST_F(PrintTest, FailedWrites) {
  NEED_CERTTOOL();
  cert_ptr x = read_cert(x509_test::fixture("rsa", "leaf"));
  ASSERT_NE(x, nullptr);
  const auto set = qz_test::certtool_pki("rsa");
  crl_ptr crl = read_crl(set.crl);
  req_ptr req = read_req(set.req);
  ASSERT_NE(crl, nullptr);
  ASSERT_NE(req, nullptr);
  static const char nothing[] = "";
  // A memory BIO over a given buffer is read-only, so every write to it fails, the first one
  // included.
  bio_ptr readonly(BIO_new_mem_buf(nothing, 0));
  EXPECT_EQ(X509_print(readonly.get(), x.get()), 0);
  EXPECT_EQ(X509_ocspid_print(readonly.get(), x.get()), 0);
  // Unlike the other three printers, this one is held to return 1 here, so its result does not
  // tell a caller that the writes failed.
  EXPECT_EQ(X509_CRL_print(readonly.get(), crl.get()), 1);
  ERR_clear_error();
  EXPECT_EQ(X509_REQ_print(readonly.get(), req.get()), 0);
  // The request printer also has to leave a reason in the error queue, which is why the queue is
  // emptied just before the call.
  EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), ERR_R_BUF_LIB);
  ERR_clear_error();
}

// ---- e-mail lists ----

std::vector<std::string> strings_of(STACK_OF(TOLVANE_STRING)* sk) {
  std::vector<std::string> out;
  for (int i = 0; i < sk_TOLVANE_STRING_num(sk); ++i) out.emplace_back(sk_TOLVANE_STRING_value(sk, i));
  X509_email_free(sk);
  return out;
}

X509_EXTENSION* alt_names(const char* value) {
  return X509V3_EXT_conf_nid(nullptr, nullptr, NID_X509v3_Subject_Alternative_Name, value);
}

void add_email(X509_NAME* name, const char* email, int type) {
  X509_NAME_add_entry_by_NID(name, NID_emailAddress, type, reinterpret_cast<const unsigned char*>(email), -1, -1, 0);
}

TEST_F(PrintTest, EmailListsOfCertificatesAndRequests) {
  cert_ptr x(X509_new());
  // Without any address the result is a null pointer, not an empty list.
  EXPECT_EQ(X509_get1_email(x.get()), nullptr);
  add_email(X509_get_subject_name(x.get()), "z@example.org", V_ASN1_IA5STRING);
  add_email(X509_get_subject_name(x.get()), "utf8@example.org", V_ASN1_UTF8STRING);
  X509_EXTENSION* ext = alt_names("email:z@example.org,DNS:host.example,email:b@example.org,email:z@example.org");
  ASSERT_NE(ext, nullptr);
  ASSERT_EQ(X509_add_ext(x.get(), ext, -1), 1);
  EXPECT_EQ(strings_of(X509_get1_email(x.get())), (std::vector<std::string>{"b@example.org", "z@example.org"}));

  req_ptr r(X509_REQ_new());
  EXPECT_EQ(X509_REQ_get1_email(r.get()), nullptr);
  add_email(X509_REQ_get_subject_name(r.get()), "req@example.org", V_ASN1_IA5STRING);
  EXPECT_EQ(strings_of(X509_REQ_get1_email(r.get())), (std::vector<std::string>{"req@example.org"}));
  STACK_OF(X509_EXTENSION)* exts = sk_X509_EXTENSION_new_null();
  // The certificate has its own copy of ext, so the same object can go into this stack, and
  // freeing the stack is what frees it, once.
  sk_X509_EXTENSION_push(exts, ext);
  ASSERT_EQ(X509_REQ_add_extensions(r.get(), exts), 1);
  sk_X509_EXTENSION_pop_free(exts, X509_EXTENSION_free);
  EXPECT_EQ(strings_of(X509_REQ_get1_email(r.get())),
            (std::vector<std::string>{"b@example.org", "req@example.org", "z@example.org"}));
  // Freeing a null list has to be harmless, since null is what the get1 functions return when
  // there is no address.
  X509_email_free(nullptr);
}

}  // namespace
