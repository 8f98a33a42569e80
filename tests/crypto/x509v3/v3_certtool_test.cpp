// Extensions that GnuTLS's certtool writes, read through our methods: the
// values decode, encode back to certtool's bytes and print as expected.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "peer_decode.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using V3CerttoolTest = qz_test::OpenerTest;

// One extension as asn1crypto reports it: the identifier in dotted form and, in value, the
// contents of the extnValue octet string, which are the DER of the extension itself without the
// octet string's own tag and length.
struct peer_extension {
  std::string oid;
  bool critical;
  std::vector<unsigned char> value;
};

// Reads two hex digits per byte, so "3000" gives 0x30, 0x00. The bound i + 1 < size leaves a lone
// last digit unread and makes an empty string give no bytes.
std::vector<unsigned char> unhex(const std::string& h) {
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
  return out;
}

// A self-signed P-256 certificate from a certtool template, its extensions
// taken apart by asn1crypto. Empty when either tool is missing.
std::vector<peer_extension> certtool_extensions() {
  // Both tools are looked for before the directory is made, so this early return has nothing to
  // remove.
  if (std::system("command -v certtool >/dev/null 2>&1") != 0 || !qz_test::asn1crypto_available()) return {};
  // The process number keeps test processes that run at the same time out of each other's
  // directory.
  const std::string dir = ::testing::TempDir() + "qz_v3_certtool_" + std::to_string(getpid());
  const std::string tmpl = dir + "/tmpl";
  if (std::system(("mkdir -p " + dir).c_str()) != 0) return {};
  // The stream is a temporary, so the template is flushed and closed at the end of this statement,
  // before certtool opens it.
  std::ofstream(tmpl) << "cn = \"Test CA\"\nserial = 7\nexpiration_days = 30\nca\npath_len = 1\n"
                         "dns_name = \"www.example.com\"\ndns_name = \"b.example.org\"\n"
                         "ip_address = \"192.168.1.1\"\nip_address = \"::1\"\nemail = \"a@example.com\"\n"
                         "uri = \"http://example.com/x\"\nsigning_key\ncert_signing_key\ncrl_signing_key\n"
                         "nc_permit_dns = \"example.com\"\ncrl_dist_points = \"http://crl.example.com/ca.crl\"\n"
                         "ocsp_uri = \"http://ocsp.example.com/\"\n"
                         "ca_issuers_uri = \"http://ca.example.com/ca.der\"\ntls_feature = 5\ntls_feature = 17\n";
  // The steps are joined by &&, so a failure in one stops the rest and shows in the exit status.
  // The script prints one line per extension: dotted identifier, 0 or 1 for critical, value in
  // hex. It stands inside double quotes for the shell, hence the single quotes in its Python.
  const std::string make =
      "certtool --generate-privkey --key-type ecdsa --curve secp256r1 --outfile " + dir + "/key.pem >/dev/null 2>&1 && "
      "certtool --generate-self-signed --load-privkey " + dir + "/key.pem --template " + tmpl +
      " --outder --outfile " + dir + "/cert.der >/dev/null 2>&1 && /usr/bin/python3 -c \"" + qz_test::python_prelude +
      "from asn1crypto import x509\n"
      "c = x509.Certificate.load(open('" + dir + "/cert.der', 'rb').read())\n"
      "for e in c['tbs_certificate']['extensions']:\n"
      "    print(e['extn_id'].dotted, int(e['critical'].native), e['extn_value'].contents.hex())\" > " + dir + "/exts";
  std::vector<peer_extension> out;
  if (std::system(make.c_str()) == 0) {
    std::ifstream in(dir + "/exts");
    std::string oid, hex;
    int crit;
    while (in >> oid >> crit >> hex) out.push_back({oid, crit != 0, unhex(hex)});
  }
  // Runs whether or not the commands succeeded, so the private key does not stay on disk.
  std::system(("rm -rf " + dir).c_str());
  return out;
}

// Both parts are freed here while the extension lives on, so the caller owns just the result and
// releases it with X509_EXTENSION_free. The 1 passed to OBJ_txt2obj accepts dotted numbers only,
// not names.
X509_EXTENSION* make_extension(const peer_extension& p) {
  ASN1_OBJECT* obj = OBJ_txt2obj(p.oid.c_str(), 1);
  ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
  ASN1_OCTET_STRING_set(os, p.value.data(), static_cast<int>(p.value.size()));
  X509_EXTENSION* ext = X509_EXTENSION_create_by_OBJ(nullptr, obj, p.critical, os);
  ASN1_OBJECT_free(obj);
  ASN1_OCTET_STRING_free(os);
  return ext;
}

std::string printed(X509_EXTENSION* ext, unsigned long flag, int indent, int* result) {
  BIO* out = BIO_new(BIO_s_mem());
  *result = X509V3_EXT_print(out, ext, flag, indent);
  // data will point into the BIO's own buffer, so the string has to be copied out before BIO_free.
  char* data = nullptr;
  const long len = BIO_get_mem_data(out, &data);
  std::string s(data, static_cast<std::size_t>(len));
  BIO_free(out);
  return s;
}

TEST_F(V3CerttoolTest, CerttoolExtensionsDecodeEncodeAndPrint) {
  const std::vector<peer_extension> exts = certtool_extensions();
  QZ_REQUIRE_PEER(!exts.empty(), "certtool or asn1crypto");
  // The texts follow the order in the certificate, not the template's: the URI comes before the IP
  // addresses and the email last, although the template lists them otherwise. The TLS features 5
  // and 17 print by name.
  const struct {
    const char* oid;
    const char* text;
  } expected[] = {
      {"2.5.29.19", "CA:TRUE, pathlen:1"},
      {"2.5.29.17",
       "DNS:www.example.com, DNS:b.example.org, URI:http://example.com/x, IP Address:192.168.1.1, "
       "IP Address:0:0:0:0:0:0:0:1, email:a@example.com"},
      {"2.5.29.15", "Digital Signature, Certificate Sign, CRL Sign"},
      {"2.5.29.31", "\nFull Name:\n  URI:http://crl.example.com/ca.crl\n"},
      {"1.3.6.1.5.5.7.1.1", "OCSP - URI:http://ocsp.example.com/\nCA Issuers - URI:http://ca.example.com/ca.der\n"},
      {"1.3.6.1.5.5.7.1.24", "status_request, status_request_v2"},
      {"2.5.29.30", "Permitted:\n  DNS:example.com\n"},
  };
  // Extensions outside the table are skipped without a word, so this count is what shows that none
  // of the seven expected ones was absent.
  int seen = 0;
  for (const auto& e : exts) {
    X509_EXTENSION* ext = make_extension(e);
    ASSERT_NE(ext, nullptr) << e.oid;
    for (const auto& x : expected) {
      if (e.oid != x.oid) continue;
      ++seen;
      int result = 0;
      EXPECT_EQ(printed(ext, X509V3_EXT_ERROR_UNKNOWN, 0, &result), x.text) << e.oid;
      EXPECT_EQ(result, 1) << e.oid;
      const X509V3_EXT_METHOD* method = X509V3_EXT_get(ext);
      ASSERT_NE(method, nullptr) << e.oid;
      void* value = X509V3_EXT_d2i(ext);
      ASSERT_NE(value, nullptr) << e.oid;
      unsigned char* der = nullptr;
      // The value is a void pointer whose type depends on the extension; the method's item
      // describes that type. The same item must therefore encode it here and free it below. With
      // der null the encoder allocates the buffer, which the test frees.
      const int len = ASN1_item_i2d(static_cast<ASN1_VALUE*>(value), &der, method->it());
      EXPECT_EQ(std::vector<unsigned char>(der, der + len), e.value) << e.oid;
      CRYPTO_free(der, __FILE__, __LINE__);
      ASN1_item_free(static_cast<ASN1_VALUE*>(value), method->it());
    }
    X509_EXTENSION_free(ext);
  }
  EXPECT_EQ(seen, 7);
  EXPECT_EQ(ERR_get_error(), 0u);
}

}  // namespace
