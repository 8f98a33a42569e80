// Host and e-mail decisions on certtool-made leaves, beside certtool's own
// (--verify --verify-hostname / --verify-email). Where the rules differ the
// table says so (ours, GnuTLS's):
// - GnuTLS takes a star only as the first character of a name: "a*.b.c"
//   is literal there, a partial wildcard here;
// - GnuTLS lets a leading partial star match an IDNA label ("*a.b.c" for
//   "xn--a.b.c"), refused here;
// - GnuTLS lets a star match any characters of one label ("a_b"), here
//   only letters, digits and "-";
// - GnuTLS ignores the common name beside IP address names; here only
//   DNS names hide it;
// - GnuTLS matches a host given as an address against the IP address
//   names; a host check here compares host names only (X509_check_ip_asc
//   is the address check);
// - GnuTLS compares the part of an e-mail address before the "@" without
//   case; here it is compared exactly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "crypto/x509/certtool_fixtures.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using qz_test::OpenerTest;

struct leaf_case {
  const char* names;  // template lines: cn, dns_name, ip_address, email
  const char* host;   // or an e-mail address when it has an "@"
  int ours;
  bool gnutls;
};

// certtool's verdict: the chain verifies under the CA and names the host.
bool certtool_accepts(const std::string& dir, const std::string& leaf_pem, const char* host) {
  const std::string option = std::string(std::strchr(host, '@') ? "--verify-email=" : "--verify-hostname=") + host;
  const std::string out = dir + "host-verify.txt";
  std::system(("certtool --verify --load-ca-certificate " + dir + "ecdsa-ca.pem --infile " + leaf_pem + " '" + option +
               "' > " + out + " 2>&1")
                  .c_str());
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.find("Chain verification output: Verified.") != std::string::npos;
}

class HostCerttoolTest : public OpenerTest {};

TEST_F(HostCerttoolTest, DecisionsBesideGnutls) {
  const std::string& dir = x509_test::fixture_dir();
  QZ_REQUIRE_PEER(!dir.empty(), "certtool");
  const leaf_case cases[] = {
      {"cn = \"leaf\"\ndns_name = \"*.b.c\"\n", "a.b.c", 1, true},
      {"cn = \"leaf\"\ndns_name = \"*.b.c\"\n", "b.c", 0, false},
      {"cn = \"leaf\"\ndns_name = \"*.b.c\"\n", "x.a.b.c", 0, false},
      {"cn = \"leaf\"\ndns_name = \"*.b.c\"\n", "A.B.C", 1, true},
      {"cn = \"leaf\"\ndns_name = \"*.b.c\"\n", "xn--a.b.c", 1, true},
      {"cn = \"leaf\"\ndns_name = \"*.b.c\"\n", ".b.c", 1, true},
      {"cn = \"leaf\"\ndns_name = \"*.b.c\"\n", "a_b.b.c", 0, true},
      {"cn = \"leaf\"\ndns_name = \"*.c\"\n", "b.c", 0, false},
      {"cn = \"leaf\"\ndns_name = \"*a.b.c\"\n", "ba.b.c", 1, true},
      {"cn = \"leaf\"\ndns_name = \"*a.b.c\"\n", "xn--a.b.c", 0, true},
      {"cn = \"leaf\"\ndns_name = \"a*.b.c\"\n", "ab.b.c", 1, false},
      {"cn = \"leaf\"\ndns_name = \"a*z.b.c\"\n", "abz.b.c", 0, false},
      {"cn = \"leaf\"\ndns_name = \"*.*.b.c\"\n", "a.a.b.c", 0, false},
      {"cn = \"leaf\"\ndns_name = \"localhost\"\n", "LOCALHOST", 1, true},
      {"cn = \"leaf\"\ndns_name = \"a.b.c\"\n", "a.b.c.", 0, false},
      // The common name counts only without names of the kind.
      {"cn = \"a.b.c\"\n", "a.b.c", 1, true},
      {"cn = \"a.b.c\"\ndns_name = \"x.b.c\"\n", "a.b.c", 0, false},
      {"cn = \"a.b.c\"\nip_address = \"192.0.2.1\"\n", "a.b.c", 1, false},
      {"cn = \"leaf\"\nip_address = \"192.0.2.1\"\n", "192.0.2.1", 0, true},
      {"cn = \"leaf\"\nemail = \"User@Example.ORG\"\n", "User@example.org", 1, true},
      {"cn = \"leaf\"\nemail = \"User@Example.ORG\"\n", "user@Example.ORG", 0, true},
      {"cn = \"leaf\"\nemail = \"User@Example.ORG\"\n", "x@example.org", 0, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string base = dir + "host-" + std::to_string(n++);
    const bool email = std::strchr(c.host, '@') != nullptr;
    // certtool checks the purpose with the name.
    x509_test::write_text(base + ".tmpl", std::string(c.names) + "serial = 7\nexpiration_days = 30\nsigning_key\n" +
                                              (email ? "email_protection_key\n" : "tls_www_server\n"));
    ASSERT_TRUE(x509_test::run_quiet("certtool --generate-certificate --load-privkey " + dir +
                                     "ecdsa-leaf-key.pem --load-ca-certificate " + dir +
                                     "ecdsa-ca.pem --load-ca-privkey " + dir + "ecdsa-ca-key.pem --template " + base +
                                     ".tmpl --outfile " + base + ".pem"));
    ASSERT_TRUE(x509_test::run_quiet("certtool -i --infile " + base + ".pem --outder --outfile " + base + ".der"));
    const x509_test::bytes der = x509_test::read_bytes(base + ".der");
    const unsigned char* p = der.data();
    X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
    ASSERT_NE(x, nullptr);
    const int ours = email ? X509_check_email(x, c.host, 0, 0) : X509_check_host(x, c.host, 0, 0, nullptr);
    EXPECT_EQ(ours, c.ours) << c.names << c.host;
    EXPECT_EQ(certtool_accepts(dir, base + ".pem", c.host), c.gnutls) << c.names << c.host;
    X509_free(x);
  }
}

}  // namespace
