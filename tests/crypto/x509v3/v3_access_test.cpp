// Information access, private key usage period, policy constraints and
// mappings and the TLS feature list: from text, read back by asn1crypto,
// from asn1crypto's DER, printed, and the refusals of bad text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ext_helpers.h"
#include "peer_decode.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/bio.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using V3AccessTest = qz_test::OpenerTest;
using bytes = std::vector<unsigned char>;
using qz_test::extension_from_der;
using qz_test::extension_from_text;
using qz_test::first_error_of;

// The whole packed code is compared, so a test pins down the function that refused the input as
// well as the reason.
unsigned long x509v3_error(int func, int reason) { return ERR_PACK(ERR_LIB_X509V3, func, reason); }

// The method's v2i over the pairs (a null name or value stays null).
struct v2i_result {
  // Each method returns its own type, so the caller casts this and frees it with that type's
  // function. Null means the input was refused.
  void* value = nullptr;
  qz_test::queued_error error;
};

// Calls the method directly and not through the configuration text parser, which lets a test hand
// in pairs with a null name or value.
v2i_result v2i_of(int nid, const std::vector<std::pair<const char*, const char*>>& pairs) {
  const X509V3_EXT_METHOD* method = X509V3_EXT_get_nid(nid);
  EXPECT_NE(method, nullptr) << nid;
  STACK_OF(CONF_VALUE)* list = sk_CONF_VALUE_new_null();
  for (const auto& [name, value] : pairs) EXPECT_EQ(X509V3_add_value(name, value, &list), 1);
  X509V3_CTX ctx{};
  X509V3_set_ctx(&ctx, nullptr, nullptr, nullptr, nullptr, 0);
  // Cleared right before the call, so the first error found afterwards comes from this call.
  ERR_clear_error();
  v2i_result r;
  r.value = method->v2i(method, &ctx, list);
  r.error = first_error_of(ERR_LIB_X509V3);
  // The list stays ours whether the method succeeds or fails.
  sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
  return r;
}

// Guards only the comparisons that need python; the checks against literal text and bytes run
// without it.
bool asn1crypto_at_hand() { return qz_test::peer_at_hand(qz_test::asn1crypto_available(), "asn1crypto"); }

TEST_F(V3AccessTest, InformationAccessFromTextDecodesInAsn1crypto) {
  // Each entry reads "method;type:value": the access method by name or dotted number, then the
  // location as a general name.
  const auto aia = extension_from_text("authorityInfoAccess",
                                       "OCSP;URI:http://ocsp.example/, caIssuers;URI:http://ca.example/ca.der");
  EXPECT_EQ(aia.printed, "OCSP - URI:http://ocsp.example/\nCA Issuers - URI:http://ca.example/ca.der\n");
  EXPECT_EQ(aia.result, 1);
  const auto sia = extension_from_text("subjectInfoAccess", "caRepository;URI:rsync://r.example/, 1.2.3.4;DNS:x.example");
  EXPECT_EQ(sia.printed, "CA Repository - URI:rsync://r.example/\n1.2.3.4 - DNS:x.example\n");
  if (asn1crypto_at_hand()) {
    EXPECT_EQ(qz_test::asn1crypto_eval("[(d['access_method'].native, d['access_location'].native) "
                                       "for d in x509.AuthorityInfoAccessSyntax.load(der)]",
                                       aia.der),
              "[('ocsp', 'http://ocsp.example/'), ('ca_issuers', 'http://ca.example/ca.der')]");
    EXPECT_EQ(qz_test::asn1crypto_eval("[(d['access_method'].native, d['access_location'].native) "
                                       "for d in x509.SubjectInfoAccessSyntax.load(der)]",
                                       sia.der),
              "[('ca_repository', 'rsync://r.example/'), ('1.2.3.4', 'x.example')]");
  }
  // Indented, one description a line.
  EXPECT_EQ(extension_from_der(NID_Authority_Information_Access, aia.der, 4).printed,
            "    OCSP - URI:http://ocsp.example/\n    CA Issuers - URI:http://ca.example/ca.der\n");
  // A sequence without entries is valid and prints a marker; as the next line shows, it queues no
  // error.
  EXPECT_EQ(extension_from_der(NID_Authority_Information_Access, {0x30, 0x00}).printed, "<EMPTY>\n");
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(V3AccessTest, InformationAccessTextIsRefusedWithItsReason) {
  const struct {
    const char* value;
    unsigned long first;
    const char* data;
  } cases[] = {
      {"OCSP:http://ocsp.example/", x509v3_error(X509V3_F_V2I_AUTHORITY_INFO_ACCESS, X509V3_R_INVALID_SYNTAX), ""},
      {"foo;URI:http://ocsp.example/", x509v3_error(X509V3_F_V2I_AUTHORITY_INFO_ACCESS, X509V3_R_BAD_OBJECT),
       "value=foo"},
      {"OCSP;XYZ:1", x509v3_error(X509V3_F_V2I_GENERAL_NAME_EX, X509V3_R_UNSUPPORTED_OPTION), "name=XYZ"},
      {"OCSP;URI", x509v3_error(X509V3_F_V2I_GENERAL_NAME_EX, X509V3_R_MISSING_VALUE), ""},
      {"OCSP;URI:http://a/, ;URI:http://b/", x509v3_error(X509V3_F_V2I_AUTHORITY_INFO_ACCESS, X509V3_R_BAD_OBJECT),
       "value="},
  };
  for (const auto& c : cases) {
    X509V3_CTX ctx{};
    ERR_clear_error();
    EXPECT_EQ(X509V3_EXT_nconf(nullptr, &ctx, "authorityInfoAccess", c.value), nullptr) << c.value;
    // The oldest error of this library is the cause; callers further out may add their own after
    // it.
    const qz_test::queued_error e = first_error_of(ERR_LIB_X509V3);
    EXPECT_EQ(e.code, c.first) << c.value;
    EXPECT_EQ(e.data, c.data) << c.value;
  }
}

TEST_F(V3AccessTest, InformationAccessPairsAndTheirFailure) {
  const X509V3_EXT_METHOD* method = X509V3_EXT_get_nid(NID_Authority_Information_Access);
  ASSERT_NE(method, nullptr);
  // An empty list gives a new empty list of pairs.
  AUTHORITY_INFO_ACCESS* empty = AUTHORITY_INFO_ACCESS_new();
  STACK_OF(CONF_VALUE)* none = method->i2v(method, empty, nullptr);
  // Null is kept for failure, so a caller can tell "no entries" from "could not convert".
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(sk_CONF_VALUE_num(none), 0);
  sk_CONF_VALUE_free(none);
  AUTHORITY_INFO_ACCESS_free(empty);

  // An OCSP URI, then one holding a NUL, which has no text form: the
  // handed-in list keeps what was appended before the failure.
  const bytes der = {0x30, 0x28, 0x30, 0x13, 0x06, 0x08, 0x2b, 0x06, 0x01, 0x05, 0x05, 0x07, 0x30, 0x01, 0x86,
                     0x07, 'h',  't',  't',  'p',  ':',  '/',  'a',  0x30, 0x11, 0x06, 0x08, 0x2b, 0x06, 0x01,
                     0x05, 0x05, 0x07, 0x30, 0x02, 0x86, 0x05, 'a',  0x00, 'b',  'c',  'd'};
  // d2i moves the pointer it is given, hence a separate p. The outer length 0x28 is 40: 21 bytes
  // for the first description and 19 for the second.
  const unsigned char* p = der.data();
  AUTHORITY_INFO_ACCESS* aia = d2i_AUTHORITY_INFO_ACCESS(nullptr, &p, static_cast<long>(der.size()));
  ASSERT_NE(aia, nullptr);
  ASSERT_EQ(sk_ACCESS_DESCRIPTION_num(aia), 2);
  // The pair put in beforehand shows that the method adds to the caller's list: after the failure
  // it is still entry 0, and the OCSP entry follows it as entry 1.
  STACK_OF(CONF_VALUE)* list = nullptr;
  ASSERT_EQ(X509V3_add_value("before", "x", &list), 1);
  ERR_clear_error();
  EXPECT_EQ(method->i2v(method, aia, list), nullptr);
  // The reason reads as a failed allocation, although here it is the location that could not be
  // turned into text.
  EXPECT_EQ(ERR_peek_last_error(), x509v3_error(X509V3_F_I2V_AUTHORITY_INFO_ACCESS, ERR_R_MALLOC_FAILURE));
  ERR_clear_error();
  ASSERT_EQ(sk_CONF_VALUE_num(list), 2);
  EXPECT_STREQ(sk_CONF_VALUE_value(list, 1)->name, "OCSP - URI");
  EXPECT_STREQ(sk_CONF_VALUE_value(list, 1)->value, "http:/a");
  // After a null return the handed-in list still belongs to the caller, who frees it together with
  // its entries.
  sk_CONF_VALUE_pop_free(list, X509V3_conf_free);
  // Printing it fails as a whole.
  EXPECT_EQ(extension_from_der(NID_Authority_Information_Access, der).result, 0);
  ERR_clear_error();

  BIO* out = BIO_new(BIO_s_mem());
  // Only the method is written, so the entry whose location has no text form works here. The
  // return value is 2 and not the ten characters written, so it cannot serve as a length.
  EXPECT_EQ(i2a_ACCESS_DESCRIPTION(out, sk_ACCESS_DESCRIPTION_value(aia, 1)), 2);
  char* text = nullptr;
  const long len = BIO_get_mem_data(out, &text);
  // The text lies in the BIO's own memory without a closing NUL, so it is copied by length before
  // the BIO is freed.
  EXPECT_EQ(std::string(text, static_cast<std::size_t>(len)), "CA Issuers");
  BIO_free(out);
  AUTHORITY_INFO_ACCESS_free(aia);
}

TEST_F(V3AccessTest, OcspUrisOfACertificate) {
  auto uris_of = [](const char* aia) -> std::vector<std::string> {
    X509* x = X509_new();
    if (aia != nullptr) {
      X509V3_CTX ctx{};
      X509_EXTENSION* ext = X509V3_EXT_nconf(nullptr, &ctx, "authorityInfoAccess", aia);
      EXPECT_NE(ext, nullptr) << aia;
      EXPECT_EQ(X509_add_ext(x, ext, -1), 1);
      // The certificate took its own copy of the extension, so ours is freed here.
      X509_EXTENSION_free(ext);
    }
    STACK_OF(TOLVANE_STRING)* list = X509_get1_ocsp(x);
    // The certificate goes before the list is read: the returned strings are copies that do not
    // point into it.
    X509_free(x);
    if (list == nullptr) return {"<none>"};
    std::vector<std::string> uris;
    for (int i = 0; i < sk_TOLVANE_STRING_num(list); ++i) uris.emplace_back(sk_TOLVANE_STRING_value(list, i));
    X509_email_free(list);
    // Sorted so that the expected values do not depend on the order of the returned list.
    std::sort(uris.begin(), uris.end());
    return uris;
  };
  using uris = std::vector<std::string>;
  EXPECT_EQ(uris_of("OCSP;URI:http://b.example/, caIssuers;URI:http://c.example/, OCSP;URI:http://a.example/, "
                    "OCSP;URI:http://b.example/, OCSP;DNS:d.example"),
            (uris{"http://a.example/", "http://b.example/"}));
  EXPECT_EQ(uris_of(nullptr), uris{"<none>"});
  // An extension without any OCSP URI gives the same null as a certificate without the extension.
  EXPECT_EQ(uris_of("caIssuers;URI:http://c.example/"), uris{"<none>"});
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(V3AccessTest, PrivateKeyUsagePeriodFromAsn1cryptoPrints) {
  // Hand-made DER: both times, only the end, neither.
  const bytes both = {0x30, 0x22, 0x80, 0x0f, '2', '0', '2', '0', '0', '1', '0', '1', '0', '0', '0', '0',
                      '0',  '0',  'Z',  0x81, 0x0f, '2', '0', '3', '0', '1', '2', '3', '1', '2', '3', '5',
                      '9',  '5',  '9',  'Z'};
  const auto m = extension_from_der(NID_X509v3_Private_Key_Usage_Period, both, 4);
  // The indent comes once at the front, and no line break follows the text, unlike information
  // access.
  EXPECT_EQ(m.printed, "    Not Before: Jan  1 00:00:00 2020 GMT, Not After: Dec 31 23:59:59 2030 GMT");
  EXPECT_EQ(m.result, 1);
  bytes after_only = {0x30, 0x11};
  // Offset 19 skips the outer header (2 bytes) and the whole first field (2 + 15), so the copy
  // starts at tag 0x81. The 17 bytes left are the 0x11 in the new header.
  after_only.insert(after_only.end(), both.begin() + 19, both.end());
  EXPECT_EQ(extension_from_der(NID_X509v3_Private_Key_Usage_Period, after_only, 2).printed,
            "  Not After: Dec 31 23:59:59 2030 GMT");
  // With neither time present only the indent is printed.
  EXPECT_EQ(extension_from_der(NID_X509v3_Private_Key_Usage_Period, {0x30, 0x00}, 3).printed, "   ");
  // Printing only: no text form.
  X509V3_CTX ctx{};
  EXPECT_EQ(X509V3_EXT_nconf(nullptr, &ctx, "privateKeyUsagePeriod", "20200101000000Z"), nullptr);
  EXPECT_EQ(ERR_GET_REASON(first_error_of(ERR_LIB_X509V3).code), X509V3_R_EXTENSION_SETTING_NOT_SUPPORTED);

  // The rest needs DER made by the peer; the checks above have already run on literal bytes.
  if (!asn1crypto_at_hand()) return;
  const bytes peer = qz_test::asn1crypto_encode(
      "x509.PrivateKeyUsagePeriod({'not_before': __import__('datetime').datetime(2020, 1, 1, "
      "tzinfo=__import__('datetime').timezone.utc)})");
  EXPECT_EQ(extension_from_der(NID_X509v3_Private_Key_Usage_Period, peer).printed,
            "Not Before: Jan  1 00:00:00 2020 GMT");
  const unsigned char* p = peer.data();
  PKEY_USAGE_PERIOD* period = d2i_PKEY_USAGE_PERIOD(nullptr, &p, static_cast<long>(peer.size()));
  ASSERT_NE(period, nullptr);
  // An absent optional time is a null pointer, and encoding leaves it out again, so the bytes
  // below match the peer's.
  EXPECT_EQ(period->notAfter, nullptr);
  // A null pointer makes i2d allocate the buffer, which the caller then has to free.
  unsigned char* der = nullptr;
  const int len = i2d_PKEY_USAGE_PERIOD(period, &der);
  EXPECT_EQ(bytes(der, der + len), peer);
  CRYPTO_free(der, __FILE__, __LINE__);
  PKEY_USAGE_PERIOD_free(period);
  EXPECT_EQ(qz_test::asn1crypto_eval("sorted(x509.PrivateKeyUsagePeriod.load(der).native.items())", both),
            "[('not_after', datetime.datetime(2030, 12, 31, 23, 59, 59, tzinfo=datetime.timezone.utc)), "
            "('not_before', datetime.datetime(2020, 1, 1, 0, 0, tzinfo=datetime.timezone.utc))]");
}

TEST_F(V3AccessTest, PolicyConstraintsFromTextAndPrinted) {
  const auto both = extension_from_text("policyConstraints", "requireExplicitPolicy:0, inhibitPolicyMapping:2");
  // The zero is written out as 80 01 00: a field is left out only when it is not given at all.
  EXPECT_EQ(both.der, (bytes{0x30, 0x06, 0x80, 0x01, 0x00, 0x81, 0x01, 0x02}));
  EXPECT_EQ(both.printed, "Require Explicit Policy:0, Inhibit Policy Mapping:2");
  const auto one = extension_from_text("policyConstraints", "inhibitPolicyMapping:1");
  EXPECT_EQ(one.printed, "Inhibit Policy Mapping:1");
  if (asn1crypto_at_hand()) {
    EXPECT_EQ(qz_test::asn1crypto_eval("sorted(x509.PolicyConstraints.load(der).native.items())", both.der),
              "[('inhibit_policy_mapping', 2), ('require_explicit_policy', 0)]");
    EXPECT_EQ(qz_test::asn1crypto_eval("x509.PolicyConstraints.load(der).native['require_explicit_policy']",
                                       one.der),
              "None");
  }

  // requireExplicitPolicy 0 is present, not absent.
  v2i_result r = v2i_of(NID_X509v3_Policy_Constraints, {{"requireExplicitPolicy", "0"}});
  auto* pcons = static_cast<POLICY_CONSTRAINTS*>(r.value);
  ASSERT_NE(pcons, nullptr);
  // Presence is told by the pointer, the number by the value behind it. Code that looked only at
  // the number would take 0 for "not set".
  ASSERT_NE(pcons->requireExplicitPolicy, nullptr);
  EXPECT_EQ(ASN1_INTEGER_get(pcons->requireExplicitPolicy), 0);
  EXPECT_EQ(pcons->inhibitPolicyMapping, nullptr);
  POLICY_CONSTRAINTS_free(pcons);

  // No pairs at all is an error, and names must match in case: the second entry differs by one
  // capital and is refused although the first was good. "two" gets as far as the integer parser,
  // hence the other function in its code.
  const struct {
    std::vector<std::pair<const char*, const char*>> pairs;
    unsigned long first;
  } refused[] = {
      {{}, x509v3_error(X509V3_F_V2I_POLICY_CONSTRAINTS, X509V3_R_ILLEGAL_EMPTY_EXTENSION)},
      {{{"requireExplicitPolicy", "1"}, {"RequireExplicitPolicy", "1"}},
       x509v3_error(X509V3_F_V2I_POLICY_CONSTRAINTS, X509V3_R_INVALID_NAME)},
      {{{"inhibitPolicyMapping", "two"}}, x509v3_error(X509V3_F_S2I_ASN1_INTEGER, X509V3_R_BN_DEC2BN_ERROR)},
  };
  for (const auto& c : refused) {
    r = v2i_of(NID_X509v3_Policy_Constraints, c.pairs);
    EXPECT_EQ(r.value, nullptr);
    EXPECT_EQ(r.error.code, c.first);
  }
  // r still holds the outcome of the loop's last entry, so the "two" case has to stay last.
  EXPECT_NE(r.error.data.find("name:inhibitPolicyMapping,value:two"), std::string::npos) << r.error.data;
}

TEST_F(V3AccessTest, PolicyMappingsFromTextAndFromAsn1crypto) {
  // The issuer's policy stands as the name and the subject's as the value of each pair. Known
  // policies print by their long name.
  const auto m = extension_from_text("policyMappings", "1.2.3:1.2.4, anyPolicy:1.3.5");
  EXPECT_EQ(m.printed, "1.2.3:1.2.4, X509v3 Any Policy:1.3.5");
  if (asn1crypto_at_hand()) {
    EXPECT_EQ(qz_test::asn1crypto_eval("[(p['issuer_domain_policy'].native, p['subject_domain_policy'].native) "
                                       "for p in x509.PolicyMappings.load(der)]",
                                       m.der),
              "[('1.2.3', '1.2.4'), ('any_policy', '1.3.5')]");
    const bytes peer = qz_test::asn1crypto_encode(
        "x509.PolicyMappings([{'issuer_domain_policy': '2.16.840.1.101.3.2.1.48.1', "
        "'subject_domain_policy': '1.3.6.1.4.1.99.1'}, {'issuer_domain_policy': '1.5', "
        "'subject_domain_policy': '1.6'}])");
    const auto back = extension_from_der(NID_X509v3_Policy_Mappings, peer);
    EXPECT_EQ(back.printed, "2.16.840.1.101.3.2.1.48.1:1.3.6.1.4.1.99.1, 1.5:1.6");
    const X509V3_EXT_METHOD* method = X509V3_EXT_get_nid(NID_X509v3_Policy_Mappings);
    const unsigned char* p = peer.data();
    // Decoded and encoded through the item the method itself names. The result must equal the
    // other encoder's output byte for byte.
    ASN1_VALUE* value = ASN1_item_d2i(nullptr, &p, static_cast<long>(peer.size()), method->it());
    ASSERT_NE(value, nullptr);
    unsigned char* der = nullptr;
    const int len = ASN1_item_i2d(value, &der, method->it());
    EXPECT_EQ(bytes(der, der + len), peer);
    CRYPTO_free(der, __FILE__, __LINE__);
    ASN1_item_free(value, method->it());
  }
  // A missing value, a bad subject policy after a good pair, and a bad issuer policy: either side
  // can spoil the list, with the same reason each time.
  const std::vector<std::pair<const char*, const char*>> refused[] = {
      {{"1.2.3", nullptr}},
      {{"1.2.3", "1.2.4"}, {"1.2.3", "noSuchPolicy"}},
      {{"noSuchPolicy", "1.2.4"}},
  };
  for (const auto& pairs : refused) {
    const v2i_result r = v2i_of(NID_X509v3_Policy_Mappings, pairs);
    EXPECT_EQ(r.value, nullptr);
    EXPECT_EQ(r.error.code, x509v3_error(X509V3_F_V2I_POLICY_MAPPINGS, X509V3_R_INVALID_OBJECT_IDENTIFIER));
  }
}

TEST_F(V3AccessTest, TlsFeaturesByNameOrNumber) {
  const auto m = extension_from_text("tlsfeature", "status_request, STATUS_REQUEST_V2, 65535, 0");
  // The entries keep the order of the text. 65535 takes three bytes, 00 ff ff, because without the
  // leading zero the integer would be negative. The sum 3 + 3 + 5 + 3 gives the length 0x0e.
  EXPECT_EQ(m.der, (bytes{0x30, 0x0e, 0x02, 0x01, 0x05, 0x02, 0x01, 0x11, 0x02, 0x03, 0x00, 0xff, 0xff, 0x02,
                          0x01, 0x00}));
  EXPECT_EQ(m.printed, "status_request, status_request_v2, 65535, 0");
  if (asn1crypto_at_hand()) {
    EXPECT_EQ(qz_test::asn1crypto_eval("x509.Features.load(der).native", m.der),
              "[5, 17, 65535, 0]");
  }
  // 0x64 is 100, a number without a name here, so it prints as digits.
  EXPECT_EQ(extension_from_der(NID_TLS_Feature, {0x30, 0x06, 0x02, 0x01, 0x05, 0x02, 0x01, 0x64}).printed,
            "status_request, 100");

  // The value is read, else the name; leading white space and a sign pass.
  v2i_result r = v2i_of(NID_TLS_Feature, {{"ignored", "Status_Request"}, {" 7", nullptr}, {nullptr, "+8"}});
  // The first name is no feature but is not looked at, because a value is given. The second pair
  // has no value, so its name " 7" is read. The results are 5, 7 and 8.
  auto* features = static_cast<TLS_FEATURE*>(r.value);
  ASSERT_NE(features, nullptr);
  ASSERT_EQ(sk_ASN1_INTEGER_num(features), 3);
  EXPECT_EQ(ASN1_INTEGER_get(sk_ASN1_INTEGER_value(features, 0)), 5);
  EXPECT_EQ(ASN1_INTEGER_get(sk_ASN1_INTEGER_value(features, 1)), 7);
  EXPECT_EQ(ASN1_INTEGER_get(sk_ASN1_INTEGER_value(features, 2)), 8);
  TLS_FEATURE_free(features);

  // 65536 is one above the range and -1 below it, the last text is far too large, and the empty
  // one has no digits. White space may lead but not trail, so "7 " fails where " 7" passed. The
  // good "5" in front shows that one bad entry refuses the whole list.
  for (const char* text : {"65536", "-1", "5x", "", "7 ", "status_request_v3", "99999999999999999999"}) {
    r = v2i_of(NID_TLS_Feature, {{"5", nullptr}, {nullptr, text}});
    EXPECT_EQ(r.value, nullptr) << text;
    EXPECT_EQ(r.error.code, x509v3_error(X509V3_F_V2I_TLS_FEATURE, X509V3_R_INVALID_SYNTAX)) << text;
    // The error data carries the refused text, so the message points to the entry at fault and not
    // to the good one before it.
    EXPECT_NE(r.error.data.find(std::string(",value:") + text), std::string::npos) << text << ": " << r.error.data;
  }
}

}  // namespace
