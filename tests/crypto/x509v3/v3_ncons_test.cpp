// Name constraints: the comparison of each name type with a subtree (as
// permitted and as excluded), the subject's e-mail attributes and common
// names, the work guard, the configuration text, the printed form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/x509v3/v3_conf_fixture.h"
#include "crypto/x509v3/ext_helpers.h"
#include "support/counting_allocator.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using qz_test::OpenerTest;
using bytes = std::vector<unsigned char>;

constexpr int ok = 0, too_much = 1, no_mem = 17, permitted = 47, excluded = 48, minmax = 49, bad_type = 51,
              bad_syntax = 53;

// "C=GB/O=Org": entries in order.
X509_NAME* dn_of(const std::string& text) {
  X509_NAME* nm = X509_NAME_new();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(start, end - start);
    const std::size_t eq = entry.find('=');
    const std::string value = entry.substr(eq + 1);
    EXPECT_EQ(X509_NAME_add_entry_by_txt(nm, entry.substr(0, eq).c_str(), MBSTRING_ASC,
                                         reinterpret_cast<const unsigned char*>(value.c_str()), -1, -1, 0),
              1);
    start = end + 1;
  }
  return nm;
}

// A name of the type from its text; a directory name as dn_of reads it,
// an IP address of a subtree with its mask.
GENERAL_NAME* name_of(int type, const char* text, bool subtree) {
  if (type == GEN_DIRNAME) {
    GENERAL_NAME* gen = GENERAL_NAME_new();
    GENERAL_NAME_set0_value(gen, GEN_DIRNAME, dn_of(text));
    return gen;
  }
  GENERAL_NAME* gen = a2i_GENERAL_NAME(nullptr, nullptr, nullptr, type, text, subtree ? 1 : 0);
  EXPECT_NE(gen, nullptr) << type << " " << text;
  return gen;
}

GENERAL_NAME* raw_name(int type, const bytes& value) {
  ASN1_STRING* s = type == GEN_IPADD ? ASN1_OCTET_STRING_new() : ASN1_IA5STRING_new();
  ASN1_STRING_set(s, value.data(), static_cast<int>(value.size()));
  GENERAL_NAME* gen = GENERAL_NAME_new();
  GENERAL_NAME_set0_value(gen, type, s);
  return gen;
}

GENERAL_SUBTREE* subtree_of(GENERAL_NAME* base) {
  GENERAL_SUBTREE* sub = GENERAL_SUBTREE_new();
  GENERAL_NAME_free(sub->base);
  sub->base = base;
  return sub;
}

void add_subtree(NAME_CONSTRAINTS* nc, GENERAL_SUBTREE* sub, bool is_excluded) {
  STACK_OF(GENERAL_SUBTREE)** list = is_excluded ? &nc->excludedSubtrees : &nc->permittedSubtrees;
  if (*list == nullptr) *list = sk_GENERAL_SUBTREE_new_null();
  sk_GENERAL_SUBTREE_push(*list, sub);
}

NAME_CONSTRAINTS* one_subtree(GENERAL_NAME* base, bool is_excluded) {
  NAME_CONSTRAINTS* nc = NAME_CONSTRAINTS_new();
  add_subtree(nc, subtree_of(base), is_excluded);
  return nc;
}

// A certificate with the subject and the alternative names (taken over).
X509* cert_with(X509_NAME* subject, const std::vector<GENERAL_NAME*>& alt) {
  X509* x = X509_new();
  if (subject != nullptr) {
    X509_set_subject_name(x, subject);
    X509_NAME_free(subject);
  }
  if (!alt.empty()) {
    GENERAL_NAMES* names = sk_GENERAL_NAME_new_null();
    for (GENERAL_NAME* g : alt) sk_GENERAL_NAME_push(names, g);
    EXPECT_EQ(X509_add1_ext_i2d(x, NID_X509v3_Subject_Alternative_Name, names, 0, 0), 1);
    GENERAL_NAMES_free(names);
  }
  return x;
}

struct match_case {
  int base_type;
  const char* base;
  int name_type;
  const char* name;
  int within;  // the code under a permitted subtree
};

// Under an excluded subtree the same comparison gives 48 for a name within
// it, 0 for one outside, and the same code otherwise.
int as_excluded(int within) { return within == ok ? excluded : within == permitted ? ok : within; }

// The certificate carries the name as its subject (directory names) or as
// its one alternative name.
int check_one(const match_case& c, bool is_excluded) {
  NAME_CONSTRAINTS* nc = one_subtree(name_of(c.base_type, c.base, true), is_excluded);
  X509* x = c.name_type == GEN_DIRNAME ? cert_with(dn_of(c.name), {})
                                       : cert_with(nullptr, {name_of(c.name_type, c.name, false)});
  const int r = NAME_CONSTRAINTS_check(x, nc);
  X509_free(x);
  NAME_CONSTRAINTS_free(nc);
  return r;
}

using NameConstraintsTest = OpenerTest;

TEST_F(NameConstraintsTest, EachNameTypeAgainstOneSubtree) {
  const match_case cases[] = {
      {GEN_DNS, "b.c", GEN_DNS, "b.c", ok},
      {GEN_DNS, "b.c", GEN_DNS, "a.b.c", ok},
      {GEN_DNS, "b.c", GEN_DNS, "ab.c", permitted},
      {GEN_DNS, "b.c", GEN_DNS, "c", permitted},
      {GEN_DNS, "B.C", GEN_DNS, "x.A.b.c", ok},
      {GEN_DNS, ".b.c", GEN_DNS, "a.b.c", ok},
      {GEN_DNS, ".b.c", GEN_DNS, "b.c", permitted},
      {GEN_DNS, "", GEN_DNS, "anything.example", ok},
      {GEN_EMAIL, "user@b.c", GEN_EMAIL, "user@B.C", ok},
      {GEN_EMAIL, "user@b.c", GEN_EMAIL, "User@b.c", permitted},
      {GEN_EMAIL, "user@b.c", GEN_EMAIL, "users@b.c", permitted},
      {GEN_EMAIL, "user@b.c", GEN_EMAIL, "user@a.b.c", permitted},
      {GEN_EMAIL, "@b.c", GEN_EMAIL, "x@b.c", ok},
      {GEN_EMAIL, "b.c", GEN_EMAIL, "anyone@B.c", ok},
      {GEN_EMAIL, "b.c", GEN_EMAIL, "anyone@a.b.c", permitted},
      {GEN_EMAIL, ".b.c", GEN_EMAIL, "x@a.b.c", ok},
      {GEN_EMAIL, ".b.c", GEN_EMAIL, "x@b.c", permitted},
      {GEN_EMAIL, "b.c", GEN_EMAIL, "x@y@b.c", ok},  // the last "@" counts
      {GEN_EMAIL, "b.c", GEN_EMAIL, "b.c", bad_syntax},
      {GEN_URI, "a.b.c", GEN_URI, "https://a.b.c:8443/path", ok},
      {GEN_URI, "a.b.c", GEN_URI, "https://A.B.C/x", ok},
      {GEN_URI, "a.b.c", GEN_URI, "ldap://a.b.c", ok},
      {GEN_URI, "a.b.c", GEN_URI, "https://a.b.c.d/", permitted},
      {GEN_URI, "a.b.c", GEN_URI, "https:a.b.c", bad_syntax},
      {GEN_URI, "a.b.c", GEN_URI, "https:/", bad_syntax},
      {GEN_URI, "a.b.c", GEN_URI, "https://", bad_syntax},
      {GEN_URI, "a.b.c", GEN_URI, "https://:443/", bad_syntax},
      {GEN_URI, "a.b.c", GEN_URI, "a.b.c", bad_syntax},
      {GEN_URI, ".b.c", GEN_URI, "http://a.b.c/x", ok},
      {GEN_URI, ".b.c", GEN_URI, "http://b.c/x", permitted},
      // The host ends at the path even when a ":" follows in it.
      {GEN_URI, ".b.c", GEN_URI, "http://a.b.c/x:y", ok},
      {GEN_URI, "a.b.c", GEN_URI, "http://a.b.c/x:y", ok},
      {GEN_IPADD, "10.0.0.0/255.0.0.0", GEN_IPADD, "10.1.2.3", ok},
      {GEN_IPADD, "10.0.0.0/255.0.0.0", GEN_IPADD, "11.0.0.1", permitted},
      {GEN_IPADD, "10.0.0.0/255.0.0.0", GEN_IPADD, "::a01:203", permitted},
      {GEN_IPADD, "192.0.2.1/255.255.255.255", GEN_IPADD, "192.0.2.1", ok},
      {GEN_IPADD, "2001:db8::/ffff:ffff::", GEN_IPADD, "2001:DB8::1", ok},
      {GEN_IPADD, "2001:db8::/ffff:ffff::", GEN_IPADD, "2001:db9::1", permitted},
      {GEN_IPADD, "0.0.0.0/0.0.0.0", GEN_IPADD, "203.0.113.9", ok},
      {GEN_DIRNAME, "C=GB/O=Org", GEN_DIRNAME, "C=GB/O=Org/CN=leaf", ok},
      {GEN_DIRNAME, "C=GB/O=Org", GEN_DIRNAME, "C=GB/O=Org", ok},
      // The canonical form folds case and runs of spaces.
      {GEN_DIRNAME, "C=gb/O=  my   ORG ", GEN_DIRNAME, "C=GB/O=My Org/CN=leaf", ok},
      {GEN_DIRNAME, "C=GB/O=Org", GEN_DIRNAME, "C=GB/O=Other/CN=leaf", permitted},
      {GEN_DIRNAME, "C=GB/O=Org/CN=leaf", GEN_DIRNAME, "C=GB/O=Org", permitted},
      {GEN_DIRNAME, "O=Org", GEN_DIRNAME, "C=GB/O=Org", permitted},
      {GEN_RID, "1.2.3", GEN_RID, "1.2.3", bad_type},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_one(c, false), c.within) << c.base << " / " << c.name;
    EXPECT_EQ(check_one(c, true), as_excluded(c.within)) << c.base << " / " << c.name << " excluded";
  }
}

TEST_F(NameConstraintsTest, AddressesOfOtherLengthsAreNoSyntax) {
  const struct {
    bytes base, name;
    int code;
  } cases[] = {
      {{10, 0, 0, 0, 255, 0, 0, 0}, {10, 0, 0}, bad_syntax},
      {{10, 0, 0, 0, 255, 0, 0, 0}, {}, bad_syntax},
      {{10, 0, 0, 0}, {10, 0, 0, 1}, bad_syntax},
      {bytes(16, 0), bytes(16, 0), bad_syntax},
      {bytes(32, 0), {10, 0, 0, 1}, permitted},
  };
  for (const auto& c : cases) {
    NAME_CONSTRAINTS* nc = one_subtree(raw_name(GEN_IPADD, c.base), false);
    X509* x = cert_with(nullptr, {raw_name(GEN_IPADD, c.name)});
    EXPECT_EQ(NAME_CONSTRAINTS_check(x, nc), c.code) << c.base.size() << " " << c.name.size();
    X509_free(x);
    NAME_CONSTRAINTS_free(nc);
  }
}

TEST_F(NameConstraintsTest, OtherNamesAreUnsupportedWhenConstrained) {
  GENERAL_NAME* base = GENERAL_NAME_new();
  ASN1_TYPE* value = ASN1_TYPE_new();
  ASN1_TYPE_set(value, V_ASN1_NULL, nullptr);
  GENERAL_NAME_set0_othername(base, OBJ_txt2obj("1.2.3.4", 1), value);
  NAME_CONSTRAINTS* nc = one_subtree(GENERAL_NAME_dup(base), false);
  X509* x = cert_with(nullptr, {base});
  EXPECT_EQ(NAME_CONSTRAINTS_check(x, nc), bad_type);
  X509_free(x);
  // Without an other-name subtree the other name passes.
  X509* y = cert_with(nullptr, {name_of(GEN_DNS, "a.b.c", false)});
  EXPECT_EQ(NAME_CONSTRAINTS_check(y, nc), ok);
  X509_free(y);
  NAME_CONSTRAINTS_free(nc);
}

TEST_F(NameConstraintsTest, SubtreesWithMinimumOrMaximumAreRefused) {
  // minimum 0 written out, or a maximum; also after another subtree matched.
  for (const bool maximum : {false, true}) {
    for (const bool after_match : {false, true}) {
      NAME_CONSTRAINTS* nc = NAME_CONSTRAINTS_new();
      if (after_match) add_subtree(nc, subtree_of(name_of(GEN_DNS, "b.c", true)), false);
      GENERAL_SUBTREE* sub = subtree_of(name_of(GEN_DNS, "b.c", true));
      ASN1_INTEGER* bound = ASN1_INTEGER_new();
      ASN1_INTEGER_set(bound, maximum ? 5 : 0);
      (maximum ? sub->maximum : sub->minimum) = bound;
      add_subtree(nc, sub, false);
      X509* x = cert_with(nullptr, {name_of(GEN_DNS, "a.b.c", false)});
      EXPECT_EQ(NAME_CONSTRAINTS_check(x, nc), minmax) << maximum << after_match;
      // As excluded subtrees the first that holds the name decides.
      std::swap(nc->permittedSubtrees, nc->excludedSubtrees);
      EXPECT_EQ(NAME_CONSTRAINTS_check(x, nc), after_match ? excluded : minmax) << maximum << after_match;
      X509_free(x);
      NAME_CONSTRAINTS_free(nc);
    }
  }
}

TEST_F(NameConstraintsTest, EveryNameOfTheCertificateIsChecked) {
  NAME_CONSTRAINTS* nc = one_subtree(name_of(GEN_DNS, "b.c", true), false);
  add_subtree(nc, subtree_of(name_of(GEN_EMAIL, ".b.c", true)), false);
  add_subtree(nc, subtree_of(name_of(GEN_DNS, "x.b.c", true)), true);
  const struct {
    std::vector<const char*> dns;
    int code;
  } cases[] = {
      {{"a.b.c", "b.c"}, ok},
      {{"a.b.c", "a.c"}, permitted},
      {{"a.b.c", "y.x.b.c", "a.c"}, excluded},  // the first failing name decides
      {{}, ok},
  };
  for (const auto& c : cases) {
    std::vector<GENERAL_NAME*> alt;
    for (const char* d : c.dns) alt.push_back(name_of(GEN_DNS, d, false));
    alt.push_back(name_of(GEN_EMAIL, "u@m.b.c", false));
    X509* x = cert_with(dn_of("CN=not.checked.here"), alt);
    EXPECT_EQ(NAME_CONSTRAINTS_check(x, nc), c.code) << c.dns.size();
    X509_free(x);
  }
  // A DNS-only constraint and a certificate with only e-mail names.
  NAME_CONSTRAINTS* dns_only = one_subtree(name_of(GEN_DNS, "b.c", true), false);
  X509* mail = cert_with(dn_of("CN=a.other.example"), {name_of(GEN_EMAIL, "u@other.example", false)});
  EXPECT_EQ(NAME_CONSTRAINTS_check(mail, dns_only), ok);
  EXPECT_EQ(NAME_CONSTRAINTS_check_CN(mail, dns_only), permitted);
  X509_free(mail);
  NAME_CONSTRAINTS_free(dns_only);
  NAME_CONSTRAINTS_free(nc);
}

TEST_F(NameConstraintsTest, SubjectEmailAttributes) {
  NAME_CONSTRAINTS* nc = one_subtree(name_of(GEN_EMAIL, "b.c", true), false);
  const struct {
    int type;
    const char* email;
    int code;
  } cases[] = {
      {V_ASN1_IA5STRING, "u@b.c", ok},
      {V_ASN1_IA5STRING, "u@c.d", permitted},
      {V_ASN1_IA5STRING, "no-at-sign", bad_syntax},
      {V_ASN1_UTF8STRING, "u@b.c", bad_syntax},
  };
  for (const auto& c : cases) {
    X509_NAME* nm = dn_of("CN=leaf");
    ASSERT_EQ(X509_NAME_add_entry_by_NID(nm, NID_emailAddress, c.type, reinterpret_cast<const unsigned char*>(c.email),
                                         -1, -1, 0),
              1);
    X509* x = cert_with(nm, {});
    EXPECT_EQ(NAME_CONSTRAINTS_check(x, nc), c.code) << c.email << " " << c.type;
    X509_free(x);
  }
  NAME_CONSTRAINTS_free(nc);
}

TEST_F(NameConstraintsTest, CommonNamesThatLookLikeDnsNames) {
  NAME_CONSTRAINTS* nc = one_subtree(name_of(GEN_DNS, "b.c", true), false);
  add_subtree(nc, subtree_of(name_of(GEN_DNS, "x.b.c", true)), true);
  const struct {
    std::string cn;
    int type;
    int code;
  } cases[] = {
      {"a.b.c", V_ASN1_UTF8STRING, ok},
      {"a_1-2.b.c", V_ASN1_PRINTABLESTRING, ok},
      {"a.b.d", V_ASN1_UTF8STRING, permitted},
      {"y.x.b.c", V_ASN1_UTF8STRING, excluded},
      {std::string("a.b.d\0\0", 7), V_ASN1_UTF8STRING, permitted},  // trailing NULs dropped
      {std::string("a.b.c\0x.y", 9), V_ASN1_UTF8STRING, bad_syntax},
      // Not DNS names: not checked.
      {"localhost", V_ASN1_UTF8STRING, ok},
      {"a..b", V_ASN1_UTF8STRING, ok},
      {"-a.b", V_ASN1_UTF8STRING, ok},
      {"a.b-", V_ASN1_UTF8STRING, ok},
      {"a-.b", V_ASN1_UTF8STRING, ok},
      {"a.-b", V_ASN1_UTF8STRING, ok},
      {".a.b", V_ASN1_UTF8STRING, ok},
      {"a.b.", V_ASN1_UTF8STRING, ok},
      {"John Smith", V_ASN1_UTF8STRING, ok},
      {"b\xc3\xa4r.x.y", V_ASN1_UTF8STRING, ok},
      {"", V_ASN1_UTF8STRING, ok},
      // Two bytes each: "a.b.d" as a BMPString is checked.
      {std::string("\0a\0.\0b\0.\0d", 10), V_ASN1_BMPSTRING, permitted},
  };
  for (const auto& c : cases) {
    X509_NAME* nm = X509_NAME_new();
    ASSERT_EQ(X509_NAME_add_entry_by_NID(nm, NID_commonName, c.type, reinterpret_cast<const unsigned char*>(c.cn.data()),
                                         static_cast<int>(c.cn.size()), -1, 0),
              1)
        << c.cn;
    X509* x = cert_with(nm, {});
    EXPECT_EQ(NAME_CONSTRAINTS_check_CN(x, nc), c.code) << c.cn;
    X509_free(x);
  }
  // A BMPString of an odd length does not convert.
  X509_NAME* odd = X509_NAME_new();
  ASSERT_EQ(X509_NAME_add_entry_by_NID(odd, NID_commonName, V_ASN1_BMPSTRING,
                                       reinterpret_cast<const unsigned char*>("\0a"), 2, -1, 0),
            1);
  X509* x_odd = cert_with(odd, {});
  ASN1_STRING_set(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(X509_get_subject_name(x_odd), 0)), "\0a\0", 3);
  EXPECT_EQ(NAME_CONSTRAINTS_check_CN(x_odd, nc), no_mem);
  X509_free(x_odd);
  // Every common name in order: the first failing one decides.
  X509* x = cert_with(dn_of("CN=a.b.c/CN=localhost/CN=q.x.b.c/CN=a.c"), {});
  EXPECT_EQ(NAME_CONSTRAINTS_check_CN(x, nc), excluded);
  X509_free(x);
  NAME_CONSTRAINTS_free(nc);
}

// names in all (one subject entry, the rest DNS names under b.c) against
// subtrees in all (one "b.c", the rest elsewhere, some excluded).
int guarded(int names, int permitted_count, int excluded_count) {
  std::vector<GENERAL_NAME*> alt;
  for (int i = 1; i < names; ++i) alt.push_back(name_of(GEN_DNS, ("n" + std::to_string(i) + ".b.c").c_str(), false));
  X509* x = cert_with(dn_of("CN=leaf"), alt);
  NAME_CONSTRAINTS* nc = NAME_CONSTRAINTS_new();
  for (int i = 0; i < permitted_count; ++i) {
    const std::string base = i == 0 ? "b.c" : "p" + std::to_string(i) + ".example";
    add_subtree(nc, subtree_of(name_of(GEN_DNS, base.c_str(), true)), false);
  }
  for (int i = 0; i < excluded_count; ++i) {
    add_subtree(nc, subtree_of(name_of(GEN_DNS, ("e" + std::to_string(i) + ".example").c_str(), true)), true);
  }
  const int r = NAME_CONSTRAINTS_check(x, nc);
  X509_free(x);
  NAME_CONSTRAINTS_free(nc);
  return r;
}

TEST_F(NameConstraintsTest, WorkGuardRefusesBeforeComparing) {
  EXPECT_EQ(guarded(1024, 1024, 0), ok);
  EXPECT_EQ(guarded(1024, 1000, 24), ok);
  EXPECT_EQ(guarded(1024, 1025, 0), too_much);
  EXPECT_EQ(guarded(1024, 1000, 25), too_much);
  EXPECT_EQ(guarded(2048, 512, 0), ok);
  EXPECT_EQ(guarded(2048, 512, 1), too_much);
  // No names at all: nothing to compare, whatever the constraints.
  NAME_CONSTRAINTS* nc = one_subtree(name_of(GEN_DNS, "b.c", true), false);
  X509* x = cert_with(nullptr, {});
  EXPECT_EQ(NAME_CONSTRAINTS_check(x, nc), ok);
  X509_free(x);
  NAME_CONSTRAINTS_free(nc);
}

using NameConstraintsConfTest = qz_test::ExtensionConfTest;

TEST_F(NameConstraintsConfTest, FromTextAndPrinted) {
  load_sections("[dir]\nC = GB\nO = Org\n");
  X509_EXTENSION* ext = extension("nameConstraints",
                                  "critical, permitted;DNS:b.c, permitted;email:u@b.c, "
                                  "permitted;IP:192.168.0.0/255.255.0.0, permitted;IP:2001:db8::/ffff:ffff::, "
                                  "excluded;DNS:.x.b.c, excluded;URI:.b.c, excluded;dirName:dir, "
                                  "excluded;IP.2:10.0.0.0/255.0.0.0");
  ASSERT_NE(ext, nullptr) << ERR_error_string(ERR_peek_error(), nullptr);
  EXPECT_EQ(X509_EXTENSION_get_critical(ext), 1);
  EXPECT_EQ(qz_test::extension_printed(ext, 4),
            "    Permitted:\n"
            "      DNS:b.c\n"
            "      email:u@b.c\n"
            "      IP:192.168.0.0/255.255.0.0\n"
            "      IP:2001:DB8:0:0:0:0:0:0/FFFF:FFFF:0:0:0:0:0:0\n"
            "    Excluded:\n"
            "      DNS:.x.b.c\n"
            "      URI:.b.c\n"
            "      DirName:C = GB, O = Org\n"
            "      IP:10.0.0.0/255.0.0.0\n");
  auto* nc = static_cast<NAME_CONSTRAINTS*>(X509V3_EXT_d2i(ext));
  ASSERT_NE(nc, nullptr);
  ASSERT_EQ(sk_GENERAL_SUBTREE_num(nc->permittedSubtrees), 4);
  ASSERT_EQ(sk_GENERAL_SUBTREE_num(nc->excludedSubtrees), 4);
  const ASN1_OCTET_STRING* ip = sk_GENERAL_SUBTREE_value(nc->permittedSubtrees, 2)->base->d.ip;
  EXPECT_EQ(bytes(ip->data, ip->data + ip->length), (bytes{192, 168, 0, 0, 255, 255, 0, 0}));
  NAME_CONSTRAINTS_free(nc);
  X509_EXTENSION_free(ext);
}

TEST_F(NameConstraintsConfTest, OneListOnlyAndOddAddressesPrint) {
  load_sections("");
  X509_EXTENSION* ext = extension("nameConstraints", "excluded;email:.b.c");
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(qz_test::extension_printed(ext, 0), "Excluded:\n  email:.b.c\n");
  X509_EXTENSION_free(ext);
  // [0] { base [7] 0A000001 }: an address without a mask.
  const auto printed = qz_test::extension_from_der(NID_X509v3_Name_Constraints,
                                                   {0x30, 0x0a, 0xa0, 0x08, 0x30, 0x06, 0x87, 0x04, 10, 0, 0, 1});
  EXPECT_EQ(printed.printed, "Permitted:\n  IP:IP Address:<invalid>\n");
  // An empty value prints nothing.
  EXPECT_EQ(qz_test::extension_from_der(NID_X509v3_Name_Constraints, {0x30, 0x00}).printed, "");
}

TEST_F(NameConstraintsConfTest, BadPairsFail) {
  load_sections("");
  const struct {
    const char* value;
    unsigned long error;
    const char* data;  // attached to the error, or null
  } cases[] = {
      {"allowed;DNS:b.c", qz_test::x509v3_error(X509V3_F_V2I_NAME_CONSTRAINTS, X509V3_R_INVALID_SYNTAX),
       "section:<NULL>,name:allowed;DNS,value:b.c"},
      {"permitted:b.c", qz_test::x509v3_error(X509V3_F_V2I_NAME_CONSTRAINTS, X509V3_R_INVALID_SYNTAX),
       "section:<NULL>,name:permitted,value:b.c"},
      {"permitted;DNS:b.c, excluded:x", qz_test::x509v3_error(X509V3_F_V2I_NAME_CONSTRAINTS, X509V3_R_INVALID_SYNTAX),
       nullptr},
      {"permitted;IP:192.168.0.0", qz_test::x509v3_error(X509V3_F_A2I_GENERAL_NAME, X509V3_R_BAD_IP_ADDRESS), nullptr},
      {"excluded;foo:b.c", qz_test::x509v3_error(X509V3_F_V2I_GENERAL_NAME_EX, X509V3_R_UNSUPPORTED_OPTION), nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extension("nameConstraints", c.value), nullptr) << c.value;
    const qz_test::queued_error e = qz_test::first_error_of(ERR_LIB_X509V3);
    EXPECT_EQ(e.code, c.error) << c.value;
    if (c.data != nullptr) {
      EXPECT_EQ(e.data, c.data) << c.value;
    }
  }
}

TEST_F(NameConstraintsConfTest, FailedAllocationsLeaveNothingBehind) {
  ASSERT_TRUE(qz_test::counting_allocator::install());
  load_sections("[dir]\nC = GB\nO = Org\n");
  EXPECT_EQ(extension("nameConstraints", "nothing:x"), nullptr);
  ERR_clear_error();
  EXPECT_GT(failed_attempts("nameConstraints", "permitted;DNS:b.c, excluded;dirName:dir, excluded;IP:10.0.0.0/255.0.0.0"),
            8);
}

}  // namespace
