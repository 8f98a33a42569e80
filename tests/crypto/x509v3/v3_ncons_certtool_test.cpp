// Name constraints that GnuTLS's certtool writes into CA certificates
// (nc_permit_* and nc_exclude_* in its template): their encoding beside the
// one made from configuration text, and X509_verify_cert's decision on
// leaves under them beside certtool's own (--verify). Where the rules
// differ the table says so (ours, GnuTLS's):
// - a leaf without alternative names whose common name is one label
//   ("leaf"): GnuTLS checks it against the DNS constraints and refuses it;
//   here only common names that look like DNS names (with a ".") are;
// - a leaf with only an IP address name and such a common name under DNS
//   constraints: GnuTLS refuses it too; here the common name is not a DNS
//   name and the address is not constrained.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "crypto/x509/certtool_pki.h"
#include "support/file_lock.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/pem.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

using qz_test::OpenerTest;

struct nc_ca {
  const char* kind;
  const char* constraints;  // template lines
};

const nc_ca cas[] = {
    {"dns", "nc_permit_dns = \"b.c\"\nnc_permit_dns = \".d.e\"\nnc_exclude_dns = \"x.b.c\"\n"},
    {"email", "nc_permit_email = \"u@b.c\"\nnc_permit_email = \".m.e\"\nnc_permit_email = \"h.q\"\n"
              "nc_exclude_email = \"bad.m.e\"\n"},
    {"ip", "nc_permit_ip = 192.168.0.0/16\nnc_permit_ip = 2001:db8::/32\nnc_exclude_ip = 192.168.5.0/24\n"},
    {"all", "nc_permit_dns = \"b.c\"\nnc_permit_dns = \".d.e\"\nnc_exclude_dns = \"x.b.c\"\n"
            "nc_permit_email = \"u@b.c\"\nnc_permit_email = \".m.e\"\nnc_exclude_email = \"bad.b.c\"\n"
            "nc_permit_ip = 192.168.0.0/16\nnc_permit_ip = 2001:db8::/32\nnc_exclude_ip = 192.168.5.0/24\n"},
};

X509* read_pem(const std::string& path) {
  const std::vector<unsigned char> pem = qz_test::certtool_file(path);
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509* x = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
  BIO_free(in);
  return x;
}

std::string ca_path(const std::string& dir, const std::string& kind) { return dir + "/nc-ca-" + kind + ".pem"; }

// The CAs, self-signed with the set's CA key, made once per template (test
// programs may run at once); false when certtool fails.
bool make_cas(const std::string& dir) {
  const qz_test::file_lock lock(dir + "/nc-ca.lock");
  for (const auto& ca : cas) {
    const std::string tmpl = dir + "/nc-ca-" + ca.kind + ".tmpl";
    const std::string text = std::string("cn = \"NC ") + ca.kind +
                             "\"\nca\ncert_signing_key\nexpiration_days = 3650\nserial = 1\n" + ca.constraints;
    std::ifstream kept(tmpl, std::ios::binary);
    const std::string old((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    if (old == text && !qz_test::certtool_file(ca_path(dir, ca.kind)).empty()) continue;
    qz_test::certtool_text(tmpl, text);
    if (qz_test::certtool_run("certtool --generate-self-signed --load-privkey " + dir + "/ca.key --template " + tmpl +
                              " --outfile " + ca_path(dir, ca.kind)) != 0) {
      std::remove(ca_path(dir, ca.kind).c_str());
      return false;
    }
  }
  return true;
}

class NameConstraintsCerttoolTest : public OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    dir_ = qz_test::certtool_pki("p256").dir;
    if (!dir_.empty() && !make_cas(dir_)) dir_.clear();
  }
  std::string dir_;
};

TEST_F(NameConstraintsCerttoolTest, ConfigurationTextEncodesAsCerttoolDoes) {
  QZ_REQUIRE_PEER(!dir_.empty(), "certtool");
  X509* ca = read_pem(ca_path(dir_, "all"));
  ASSERT_NE(ca, nullptr);
  const int loc = X509_get_ext_by_NID(ca, NID_X509v3_Name_Constraints, -1);
  ASSERT_GE(loc, 0);
  X509_EXTENSION* theirs = X509_get_ext(ca, loc);
  // certtool writes the addresses first, then DNS names, then mailboxes.
  X509V3_CTX ctx{};
  X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, 0);
  X509_EXTENSION* ours = X509V3_EXT_nconf(
      nullptr, &ctx, "nameConstraints",
      "critical, permitted;IP:192.168.0.0/255.255.0.0, permitted;IP:2001:db8::/ffff:ffff::, permitted;DNS:b.c, "
      "permitted;DNS:.d.e, permitted;email:u@b.c, permitted;email:.m.e, excluded;IP:192.168.5.0/255.255.255.0, "
      "excluded;DNS:x.b.c, excluded;email:bad.b.c");
  ASSERT_NE(ours, nullptr);
  EXPECT_EQ(X509_EXTENSION_get_critical(ours), X509_EXTENSION_get_critical(theirs));
  EXPECT_EQ(ASN1_STRING_cmp(X509_EXTENSION_get_data(ours), X509_EXTENSION_get_data(theirs)), 0);
  X509_EXTENSION_free(ours);
  X509_free(ca);
}

struct leaf_case {
  const char* ca;
  const char* names;  // template lines
  int ours;           // the code verification gives the leaf
  bool gnutls;        // certtool verifies the leaf
};

// The code X509_verify_cert gives the leaf under the CA (0 when it
// verifies).
int verify_code(X509* leaf, X509* ca) {
  X509_STORE* store = X509_STORE_new();
  X509_STORE_add_cert(store, ca);
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  X509_STORE_CTX_init(ctx, store, leaf, nullptr);
  const int ok = X509_verify_cert(ctx);
  const int code = X509_STORE_CTX_get_error(ctx);
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(store);
  return ok == 1 ? code : (code == 0 ? -1 : code);
}

bool certtool_accepts(const std::string& ca_pem, const std::string& leaf_pem, const std::string& out) {
  std::system(("certtool --verify --load-ca-certificate " + ca_pem + " --infile " + leaf_pem + " > " + out + " 2>&1")
                  .c_str());
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.find("Chain verification output: Verified.") != std::string::npos;
}

TEST_F(NameConstraintsCerttoolTest, LeafDecisionsBesideGnutls) {
  QZ_REQUIRE_PEER(!dir_.empty(), "certtool");
  const leaf_case cases[] = {
      {"dns", "cn = \"leaf\"\ndns_name = \"a.b.c\"\n", 0, true},
      {"dns", "cn = \"leaf\"\ndns_name = \"b.c\"\n", 0, true},
      {"dns", "cn = \"leaf\"\ndns_name = \"A.B.C\"\n", 0, true},
      {"dns", "cn = \"leaf\"\ndns_name = \"ab.c\"\n", 47, false},
      {"dns", "cn = \"leaf\"\ndns_name = \"y.x.b.c\"\n", 48, false},
      {"dns", "cn = \"leaf\"\ndns_name = \"x.b.c\"\n", 48, false},
      {"dns", "cn = \"leaf\"\ndns_name = \"q.d.e\"\n", 0, true},
      {"dns", "cn = \"leaf\"\ndns_name = \"d.e\"\n", 47, false},
      {"dns", "cn = \"leaf\"\ndns_name = \"a.b.c\"\ndns_name = \"z.q\"\n", 47, false},
      {"dns", "cn = \"a.b.c\"\n", 0, true},
      {"dns", "cn = \"a.z.q\"\n", 47, false},
      {"dns", "cn = \"leaf\"\n", 0, false},
      {"dns", "cn = \"a.z.q\"\ndns_name = \"a.b.c\"\n", 0, true},
      {"dns", "cn = \"leaf\"\nemail = \"v@z.q\"\nemail_protection_key\n", 0, true},
      {"dns", "cn = \"leaf\"\nip_address = \"10.0.0.1\"\n", 0, false},
      {"email", "cn = \"leaf\"\nemail = \"u@b.c\"\nemail_protection_key\n", 0, true},
      {"email", "cn = \"leaf\"\nemail = \"u@B.C\"\nemail_protection_key\n", 0, true},
      {"email", "cn = \"leaf\"\nemail = \"U@b.c\"\nemail_protection_key\n", 47, false},
      {"email", "cn = \"leaf\"\nemail = \"v@b.c\"\nemail_protection_key\n", 47, false},
      {"email", "cn = \"leaf\"\nemail = \"v@q.m.e\"\nemail_protection_key\n", 0, true},
      {"email", "cn = \"leaf\"\nemail = \"v@m.e\"\nemail_protection_key\n", 47, false},
      {"email", "cn = \"leaf\"\nemail = \"v@h.q\"\nemail_protection_key\n", 0, true},
      {"email", "cn = \"leaf\"\nemail = \"v@x.h.q\"\nemail_protection_key\n", 47, false},
      {"email", "cn = \"leaf\"\nemail = \"v@bad.m.e\"\nemail_protection_key\n", 48, false},
      {"email", "cn = \"leaf\"\nemail = \"v@z.q\"\nemail_protection_key\n", 47, false},
      {"email", "cn = \"leaf\"\ndns_name = \"a.z.q\"\n", 0, true},
      {"ip", "cn = \"leaf\"\nip_address = \"192.168.1.1\"\n", 0, true},
      {"ip", "cn = \"leaf\"\nip_address = \"192.168.5.1\"\n", 48, false},
      {"ip", "cn = \"leaf\"\nip_address = \"10.0.0.1\"\n", 47, false},
      {"ip", "cn = \"leaf\"\nip_address = \"2001:db8::5\"\n", 0, true},
      {"ip", "cn = \"leaf\"\nip_address = \"2001:db9::5\"\n", 47, false},
      {"ip", "cn = \"leaf\"\nip_address = \"::ffff:192.168.1.1\"\n", 47, false},
      {"ip", "cn = \"leaf\"\ndns_name = \"a.z.q\"\n", 0, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string base = dir_ + "/nc-leaf-" + std::to_string(n++);
    const std::string names = c.names;
    // certtool writes an e-mail name only for the e-mail protection purpose.
    qz_test::certtool_text(base + ".tmpl", names + "serial = 7\nexpiration_days = 30\nsigning_key\n" +
                                               (names.find("email_protection_key") == std::string::npos
                                                    ? "tls_www_server\n"
                                                    : ""));
    ASSERT_EQ(qz_test::certtool_run("certtool --generate-certificate --load-privkey " + dir_ +
                                    "/req.key --load-ca-certificate " + ca_path(dir_, c.ca) +
                                    " --load-ca-privkey " + dir_ + "/ca.key --template " + base +
                                    ".tmpl --outfile " + base + ".pem"),
              0);
    X509* leaf = read_pem(base + ".pem");
    X509* ca = read_pem(ca_path(dir_, c.ca));
    ASSERT_NE(leaf, nullptr);
    ASSERT_NE(ca, nullptr);
    EXPECT_EQ(verify_code(leaf, ca), c.ours) << c.ca << ": " << c.names;
    EXPECT_EQ(certtool_accepts(ca_path(dir_, c.ca), base + ".pem", base + ".txt"), c.gnutls) << c.ca << ": " << c.names;
    X509_free(ca);
    X509_free(leaf);
  }
}

}  // namespace
