// Host, e-mail and IP address checks over certificates whose alternative
// names come from configuration text, and their subject-name fallbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"
#include "tolvane/pem.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"
#include "support/vector_files.h"
#include "v3_conf_fixture.h"

namespace {

using qz_test::ExtensionConfTest;

struct subject_entry {
  int nid;
  int type;
  std::string value;
};

class HostCheckTest : public ExtensionConfTest {
 protected:
  void SetUp() override {
    ExtensionConfTest::SetUp();
    load_sections("[ unused ]\nx = y\n");
  }
  void TearDown() override {
    for (X509* x : certs_) X509_free(x);
    ExtensionConfTest::TearDown();
  }

  // san: subjectAltName text, or null for none.
  X509* cert(const char* san, const std::vector<subject_entry>& subject = {}) {
    X509* x = X509_new();
    certs_.push_back(x);
    X509_NAME* name = X509_get_subject_name(x);
    for (const auto& e : subject) {
      EXPECT_EQ(X509_NAME_add_entry_by_NID(name, e.nid, e.type,
                                           reinterpret_cast<const unsigned char*>(e.value.data()),
                                           static_cast<int>(e.value.size()), -1, 0),
                1);
    }
    if (san != nullptr) {
      X509_EXTENSION* ext = extension("subjectAltName", san);
      EXPECT_NE(ext, nullptr) << san;
      EXPECT_EQ(X509_add_ext(x, ext, -1), 1);
      X509_EXTENSION_free(ext);
    }
    return x;
  }

  // A certificate with one DNS name of the given bytes (NULs allowed).
  X509* cert_with_dns_bytes(const std::string& dns) {
    X509* x = X509_new();
    certs_.push_back(x);
    GENERAL_NAMES* gens = sk_GENERAL_NAME_new_null();
    GENERAL_NAME* gen = GENERAL_NAME_new();
    ASN1_IA5STRING* ia5 = ASN1_IA5STRING_new();
    ASN1_STRING_set(ia5, dns.data(), static_cast<int>(dns.size()));
    GENERAL_NAME_set0_value(gen, GEN_DNS, ia5);
    sk_GENERAL_NAME_push(gens, gen);
    EXPECT_EQ(X509_add1_ext_i2d(x, NID_X509v3_Subject_Alternative_Name, gens, 0, 0), 1);
    GENERAL_NAMES_free(gens);
    return x;
  }

  std::vector<X509*> certs_;
};

subject_entry cn(const std::string& v) { return {NID_commonName, MBSTRING_UTF8, v}; }

struct host_case {
  const char* san;
  const char* host;
  unsigned int flags;
  int expected;
};

constexpr unsigned int always_subject = X509_CHECK_FLAG_ALWAYS_CHECK_SUBJECT;
constexpr unsigned int no_wild = X509_CHECK_FLAG_NO_WILDCARDS;
constexpr unsigned int no_partial = X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS;
constexpr unsigned int multi = X509_CHECK_FLAG_MULTI_LABEL_WILDCARDS;
constexpr unsigned int single = X509_CHECK_FLAG_SINGLE_LABEL_SUBDOMAINS;

TEST_F(HostCheckTest, HostNamesAgainstDnsNames) {
  const host_case cases[] = {
      // The wildcard covers one whole label, and only the leftmost.
      {"DNS:*.b.c", "a.b.c", 0, 1},
      {"DNS:*.b.c", "b.c", 0, 0},
      {"DNS:*.b.c", "x.a.b.c", 0, 0},
      {"DNS:*.b.c", "x.a.b.c", multi, 1},
      {"DNS:*.b.c", ".b.c", 0, 1},
      {"DNS:*.b.c", "*.b.c", 0, 1},
      {"DNS:*.b.c", "a_b.b.c", 0, 0},
      {"DNS:*.b.c", "a.b.c", no_wild, 0},
      {"DNS:*.b.c", "*.b.c", no_wild, 1},
      {"DNS:a.*.c", "a.b.c", 0, 0},
      // Too few labels, a second star, a star inside a label: literal names.
      {"DNS:*.c", "b.c", 0, 0},
      {"DNS:*.c", "*.c", 0, 1},
      {"DNS:*", "localhost", 0, 0},
      {"DNS:*.*.b.c", "a.a.b.c", 0, 0},
      {"DNS:a*z.b.c", "abz.b.c", 0, 0},
      {"DNS:a*z.b.c", "A*Z.b.c", 0, 1},
      {"DNS:*.b-.c", "a.b-.c", 0, 0},
      {"DNS:*.-b.c", "a.-b.c", 0, 0},
      // Partial wildcards unless refused by flag.
      {"DNS:a*.b.c", "ab.b.c", 0, 1},
      {"DNS:a*.b.c", "a.b.c", 0, 1},
      {"DNS:*a.b.c", "ba.b.c", 0, 1},
      {"DNS:a*.b.c", "ab.b.c", no_partial, 0},
      {"DNS:*.b.c", "a.b.c", no_partial, 1},
      // IDNA labels: a whole-label star matches one, a partial star does not,
      // and a star inside an IDNA label is no wildcard.
      {"DNS:*.b.c", "xn--a.b.c", 0, 1},
      {"DNS:x*.b.c", "xn--a.b.c", 0, 0},
      {"DNS:*a.b.c", "XN--a.b.c", 0, 0},
      {"DNS:xn--*.b.c", "xn--a.b.c", 0, 0},
      // Case, single-label names, trailing dots.
      {"DNS:a.b.c", "A.B.C", 0, 1},
      {"DNS:*.B.C", "a.b.c", 0, 1},
      {"DNS:localhost", "LocalHost", 0, 1},
      {"DNS:a.b.c", "a.b.c.", 0, 0},
      {"DNS:a.b.c.", "a.b.c", 0, 0},
      {"DNS:*.b.c.", "a.b.c.", 0, 0},
      // Hosts in sub-domain form.
      {"DNS:a.b.c", ".b.c", 0, 1},
      {"DNS:b.c", ".b.c", 0, 0},
      {"DNS:a.b.c", ".c", 0, 1},
      {"DNS:a.b.c", ".c", single, 0},
      {"DNS:b.c", ".c", single, 1},
      // The internal flag is the check's own, not the caller's.
      {"DNS:a.b.c", "b.c", _X509_CHECK_FLAG_DOT_SUBDOMAINS, 0},
      // Every DNS name is tried; other kinds are not host names.
      {"DNS:x.b.c, DNS:a.b.c", "a.b.c", 0, 1},
      {"email:a.b.c, URI:a.b.c", "a.b.c", 0, 0},
  };
  for (const auto& c : cases) {
    X509* x = cert(c.san);
    EXPECT_EQ(X509_check_host(x, c.host, 0, c.flags, nullptr), c.expected)
        << c.san << " / " << c.host << " flags " << c.flags;
  }
}

TEST_F(HostCheckTest, SubjectCommonNameFallback) {
  const std::vector<subject_entry> subject = {cn("other.example"), cn("a.b.c")};
  const host_case cases[] = {
      {nullptr, "a.b.c", 0, 1},
      {nullptr, "A.B.C", 0, 1},
      {nullptr, "a.b.c", X509_CHECK_FLAG_NEVER_CHECK_SUBJECT, 0},
      // DNS names hide the subject, unless asked for.
      {"DNS:x.b.c", "a.b.c", 0, 0},
      {"DNS:x.b.c", "a.b.c", always_subject, 1},
      {"DNS:x.b.c", "a.b.c", always_subject | X509_CHECK_FLAG_NEVER_CHECK_SUBJECT, 0},
      // Names of other kinds do not.
      {"IP:192.0.2.1, email:x@b.c", "a.b.c", 0, 1},
  };
  for (const auto& c : cases) {
    X509* x = cert(c.san, subject);
    EXPECT_EQ(X509_check_host(x, c.host, 0, c.flags, nullptr), c.expected)
        << (c.san ? c.san : "(none)") << " / " << c.host << " flags " << c.flags;
  }
  // Wildcards apply to common names as well.
  EXPECT_EQ(X509_check_host(cert(nullptr, {cn("*.b.c")}), "z.b.c", 0, 0, nullptr), 1);
}

TEST_F(HostCheckTest, CommonNamesOfOtherStringTypesAreComparedAsUtf8) {
  const std::string bmp("\0a\0.\0b\0.\0c", 10);
  EXPECT_EQ(X509_check_host(cert(nullptr, {{NID_commonName, V_ASN1_BMPSTRING, bmp}}), "a.b.c", 0, 0, nullptr), 1);
  // An odd-length BMPString has no UTF-8 form (made after the entry, as
  // adding it refuses one).
  X509* x = cert(nullptr, {{NID_commonName, V_ASN1_BMPSTRING, bmp}});
  ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(X509_get_subject_name(x), 0));
  ASSERT_EQ(ASN1_STRING_set(data, "\0a\0", 3), 1);
  EXPECT_EQ(X509_check_host(x, "a", 0, 0, nullptr), -1);
}

TEST_F(HostCheckTest, NamesWithNulsNeverMatch) {
  X509* x = cert_with_dns_bytes(std::string("a.b.c\0.evil", 11));
  EXPECT_EQ(X509_check_host(x, "a.b.c", 0, 0, nullptr), 0);
  EXPECT_EQ(X509_check_host(cert_with_dns_bytes(std::string("*.b\0.c", 6)), "a.b", 0, 0, nullptr), 0);
  EXPECT_EQ(X509_check_host(cert(nullptr, {cn(std::string("a.b.c\0x", 7))}), "a.b.c", 0, 0, nullptr), 0);
  // A wanted host with a NUL inside is malformed; one trailing NUL is allowed.
  X509* plain = cert("DNS:a.b.c");
  EXPECT_EQ(X509_check_host(plain, "a.b.c", 6, 0, nullptr), 1);
  EXPECT_EQ(X509_check_host(plain, "a.b.c", 5, 0, nullptr), 1);
  EXPECT_EQ(X509_check_host(plain, "a.b.c", 3, 0, nullptr), 0);
  EXPECT_EQ(X509_check_host(plain, "a.b\0c", 6, 0, nullptr), -2);
  EXPECT_EQ(X509_check_host(plain, "a\0", 2, 0, nullptr), 0);
  EXPECT_EQ(X509_check_host(plain, "", 1, 0, nullptr), -2);
  EXPECT_EQ(X509_check_host(plain, nullptr, 0, 0, nullptr), -2);
  EXPECT_EQ(X509_check_email(plain, "a@b\0c", 6, 0), -2);
  EXPECT_EQ(X509_check_email(plain, nullptr, 0, 0), -2);
}

TEST_F(HostCheckTest, MatchedNameIsHandedOut) {
  char* peer = nullptr;
  EXPECT_EQ(X509_check_host(cert("DNS:x.b.c, DNS:*.B.c, DNS:a.b.c"), "a.b.c", 0, 0, &peer), 1);
  ASSERT_NE(peer, nullptr);
  EXPECT_STREQ(peer, "*.B.c");
  CRYPTO_free(peer, __FILE__, __LINE__);
  peer = nullptr;
  EXPECT_EQ(X509_check_host(cert(nullptr, {cn("A.b.c")}), "a.b.c", 0, 0, &peer), 1);
  ASSERT_NE(peer, nullptr);
  EXPECT_STREQ(peer, "A.b.c");
  CRYPTO_free(peer, __FILE__, __LINE__);
  peer = nullptr;
  EXPECT_EQ(X509_check_host(cert("DNS:x.b.c"), "a.b.c", 0, 0, &peer), 0);
  EXPECT_EQ(peer, nullptr);
}

TEST_F(HostCheckTest, EmailAddresses) {
  struct email_case {
    const char* san;
    const char* email;
    unsigned int flags;
    int expected;
  };
  const std::vector<subject_entry> subject = {{NID_emailAddress, MBSTRING_ASC, "who@Mail.Example"}};
  const email_case cases[] = {
      {"email:User@Example.ORG", "User@example.org", 0, 1},
      {"email:User@Example.ORG", "user@Example.ORG", 0, 0},
      {"email:User@Example.ORG", "User@example.or", 0, 0},
      {"email:ab@cd", "a@bcd", 0, 0},
      // Without an "@" the whole address is compared exactly.
      {"email:postmaster", "postmaster", 0, 1},
      {"email:postmaster", "Postmaster", 0, 0},
      // No wildcards in e-mail addresses.
      {"email:*@b.c", "a@b.c", 0, 0},
      // The subject's emailAddress only without e-mail alternative names.
      {nullptr, "who@mail.example", 0, 1},
      {nullptr, "Who@mail.example", 0, 0},
      {"DNS:mail.example", "who@mail.example", 0, 1},
      {"email:x@y.z", "who@mail.example", 0, 0},
      {"email:x@y.z", "who@mail.example", always_subject, 1},
      {nullptr, "who@mail.example", X509_CHECK_FLAG_NEVER_CHECK_SUBJECT, 0},
  };
  for (const auto& c : cases) {
    X509* x = cert(c.san, subject);
    EXPECT_EQ(X509_check_email(x, c.email, 0, c.flags), c.expected)
        << (c.san ? c.san : "(none)") << " / " << c.email << " flags " << c.flags;
  }
  // A common name is no e-mail address.
  EXPECT_EQ(X509_check_email(cert(nullptr, {cn("a@b.c")}), "a@b.c", 0, 0), 0);
}

TEST_F(HostCheckTest, IpAddresses) {
  struct ip_case {
    const char* san;
    const char* address;
    int expected;
  };
  const ip_case cases[] = {
      {"IP:192.0.2.1", "192.0.2.1", 1},
      {"IP:192.0.2.1", "192.0.2.2", 0},
      {"IP:192.0.2.1", "::ffff:192.0.2.1", 0},
      {"DNS:a.b.c, IP:10.0.0.1, IP:192.0.2.1", "192.0.2.1", 1},
      {"IP:2001:db8::1", "2001:DB8:0:0:0:0:0:1", 1},
      {"IP:2001:db8::1", "2001:db8::", 0},
      {"IP:::ffff:192.0.2.1", "0:0:0:0:0:ffff:c000:201", 1},
      {"IP:0.0.0.0", "0.0.0.0", 1},
      // Addresses written as host names are no addresses.
      {"DNS:192.0.2.1", "192.0.2.1", 0},
      // Text that is no address.
      {"IP:192.0.2.1", "192.0.2", -2},
      {"IP:192.0.2.1", "192.0.2.1.", -2},
      {"IP:192.0.2.1", "a.b.c", -2},
      {"IP:192.0.2.1", "", -2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(X509_check_ip_asc(cert(c.san), c.address, 0), c.expected) << c.san << " / " << c.address;
  }
  X509* x = cert("IP:192.0.2.1");
  const unsigned char raw[] = {192, 0, 2, 1};
  EXPECT_EQ(X509_check_ip(x, raw, 4, 0), 1);
  EXPECT_EQ(X509_check_ip(x, raw, 3, 0), 0);
  // Raw bytes have no terminator to measure.
  EXPECT_EQ(X509_check_ip(x, raw, 0, 0), -2);
  EXPECT_EQ(X509_check_ip(x, nullptr, 4, 0), -2);
  EXPECT_EQ(X509_check_ip_asc(x, nullptr, 0), -2);
  // The subject is never consulted for addresses.
  EXPECT_EQ(X509_check_ip_asc(cert(nullptr, {cn("192.0.2.1")}), "192.0.2.1", always_subject), 0);
}

// Botan's x509test leaves (the first certificate of each list) for the
// host www.tls.test: wildcard common names and alternative names.
TEST_F(HostCheckTest, BotanX509testNames) {
  const struct {
    const char* file;
    int expected;
  } cases[] = {
      {"ValidWildcard", 1},         {"ValidAltName", 1},
      {"InvalidWildcardAll", 0},    {"InvalidWildcardAllAltName", 0},
      {"InvalidWildcardLeft", 0},   {"InvalidWildcardLeftAltName", 0},
      {"InvalidWildcardMid", 0},    {"InvalidWildcardMidAltName", 0},
      {"InvalidWildcardMidMixed", 0}, {"InvalidWildcardMidMixedAltName", 0},
      {"InvalidWildcardSingle", 0}, {"InvalidWildcardSingleAltName", 0},
      {"InvalidName", 0},           {"InvalidNameAltName", 0},
      {"InvalidNameAltNameWithSubj", 0},
  };
  for (const auto& c : cases) {
    const std::string pem = qz_test::read_file(std::string("pki/botan/x509/x509test/") + c.file + ".pem");
    BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* x = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
    BIO_free(in);
    ASSERT_NE(x, nullptr) << c.file;
    certs_.push_back(x);
    EXPECT_EQ(X509_check_host(x, "www.tls.test", 0, 0, nullptr), c.expected) << c.file;
  }
}

}  // namespace
