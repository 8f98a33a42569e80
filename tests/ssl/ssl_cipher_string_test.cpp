/*
 * Feeds cipher rule strings, TLS 1.3 suite strings and received cipher bytes to the library and
 * compares the suite lists that come out, then checks the compression method list, the algorithms
 * and record overhead of single suites, and the tables of a second opener. Most tests go through
 * the fixture: build gives the names of the whole ordered list, build12 those below TLS 1.3, or
 * the single entry "<null>" when the string is refused. The builds read and change shared fixture
 * state (list_, by_id_, sec_level_, cert_flags_), so the order of calls inside a test matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ssl/ssl_cipher_fixture.h"
#include "tests/support/raised_error.h"
#include "tolvane/comp.h"

namespace {

using ssl_test::SuiteTest;
using strings = std::vector<std::string>;

// The order counts: these must be the first three names of a full build, ahead of anything the
// rule string selects.
const strings default_tls13 = {"TLS_AES_256_GCM_SHA384", "TLS_CHACHA20_POLY1305_SHA256",
                               "TLS_AES_128_GCM_SHA256"};

// "DEFAULT" on a TLS method, GOST unavailable: the golden order.
const strings default_list = {
#include "tests/ssl/ssl_cipher_default_list.inc"
};

TEST_F(SuiteTest, DefaultListIsTheGoldenOrder) {
  const strings all = build("DEFAULT");
  // 3 suites of TLS 1.3 plus the 57 of default_list. The assertion also guards the iterator
  // arithmetic below, which needs at least three entries.
  ASSERT_EQ(all.size(), 60u);
  EXPECT_EQ(strings(all.begin(), all.begin() + 3), default_tls13);
  EXPECT_EQ(strings(all.begin() + 3, all.end()), default_list);
  // Reaches the same list from the other side: everything, less the suites outside the default and
  // those without encryption. Order must match too, so the exclusions may not move the suites that
  // stay.
  EXPECT_EQ(build12("ALL:!COMPLEMENTOFDEFAULT:!eNULL"), default_list);
  // The by-id copy holds the same suites in id order.
  ASSERT_EQ(sk_SSL_CIPHER_num(by_id_), 60);
  // Strictly ascending ids prove both the sorting and that no suite is in the list twice.
  for (int i = 1; i < 60; ++i) {
    EXPECT_LT(sk_SSL_CIPHER_value(by_id_, i - 1)->id, sk_SSL_CIPHER_value(by_id_, i)->id);
  }
  // A substring search over the names, so it doesn't rest on the masks by which the library itself
  // selects suites.
  for (const std::string& n : default_list) {
    for (const char* word : {"DSS", "ADH", "AECDH", "NULL", "CCM", "CAMELLIA", "ARIA", "SEED",
                             "IDEA", "GOST"}) {
      EXPECT_EQ(n.find(word), std::string::npos) << n;
    }
  }
}

// The two ends of the list are spelled out here, which ties the included golden list to names a
// reader can check in place.
TEST_F(SuiteTest, DefaultHeadsAndTailsAsDocumented) {
  const strings l = build12("DEFAULT");
  const strings head = {"ECDHE-ECDSA-AES256-GCM-SHA384", "ECDHE-RSA-AES256-GCM-SHA384",
                        "DHE-RSA-AES256-GCM-SHA384",     "ECDHE-ECDSA-CHACHA20-POLY1305",
                        "ECDHE-RSA-CHACHA20-POLY1305",   "DHE-RSA-CHACHA20-POLY1305",
                        "ECDHE-ECDSA-AES128-GCM-SHA256", "ECDHE-RSA-AES128-GCM-SHA256",
                        "DHE-RSA-AES128-GCM-SHA256",     "ECDHE-ECDSA-AES256-SHA384",
                        "ECDHE-RSA-AES256-SHA384",       "DHE-RSA-AES256-SHA256"};
  const strings tail = {"AES128-SHA", "PSK-AES128-CBC-SHA256", "PSK-AES128-CBC-SHA"};
  // Must stop the test on a mismatch: begin() + 12 and end() - 3 would leave a list that came out
  // too short.
  ASSERT_EQ(l.size(), 57u);
  EXPECT_EQ(strings(l.begin(), l.begin() + 12), head);
  EXPECT_EQ(strings(l.end() - 3, l.end()), tail);
}

// Rule strings and the suites below TLS 1.3 they give.
TEST_F(SuiteTest, RuleStrings) {
  // An empty expected list means that the string was accepted but selected nothing below TLS 1.3.
  // A refused string would show as "<null>" instead.
  struct item {
    const char* rule;
    strings expected;
  };
  // "+" between words intersects them, so MEDIUM+HIGH is empty. A leading "!" bars a suite for
  // good, even when it is named again later; a leading "-" takes it out but lets it return at the
  // end; a leading "+" moves it to the end. For example,
  // AES128-SHA:AES256-SHA:-AES128-SHA:AES128-SHA goes from {128, 256} to {256} to {256, 128}.
  // Colon, comma, semicolon and space all separate rules.
  const item items[] = {
      {"kECDHE+AESGCM",
       {"ECDHE-ECDSA-AES256-GCM-SHA384", "ECDHE-RSA-AES256-GCM-SHA384",
        "ECDHE-ECDSA-AES128-GCM-SHA256", "ECDHE-RSA-AES128-GCM-SHA256"}},
      {"kRSA+kECDHE", {}},
      {"NoSuchWord", {}},
      {"ADH-AES128-SHA:!aNULL", {}},
      {"ADH-AES128-SHA:!aNULL:ADH-AES128-SHA", {}},
      {"-ALL:ADH-AES128-SHA", {"ADH-AES128-SHA"}},
      {"AES128-SHA:AES256-SHA", {"AES128-SHA", "AES256-SHA"}},
      {"AES128-SHA,AES256-SHA;AES128-SHA256 NULL-MD5",
       {"AES128-SHA", "AES256-SHA", "AES128-SHA256", "NULL-MD5"}},
      {"AES128-SHA:AES256-SHA:-AES128-SHA:AES128-SHA", {"AES256-SHA", "AES128-SHA"}},
      {"AES128-SHA:AES256-SHA:+AES128-SHA", {"AES256-SHA", "AES128-SHA"}},
      {"AESCCM8+aECDSA", {"ECDHE-ECDSA-AES256-CCM8", "ECDHE-ECDSA-AES128-CCM8"}},
      {"CHACHA20+kPSK:CHACHA20+aRSA",
       {"PSK-CHACHA20-POLY1305", "ECDHE-RSA-CHACHA20-POLY1305", "DHE-RSA-CHACHA20-POLY1305",
        "RSA-PSK-CHACHA20-POLY1305"}},
      {"SRP+aDSS", {"SRP-DSS-AES-256-CBC-SHA", "SRP-DSS-AES-128-CBC-SHA"}},
      {"TLSv1.2+aNULL+AES256+SHA256", {"ADH-AES256-SHA256"}},
      {"TLSv1.2+TLSv1+AES", {}},
      {"MEDIUM", {"DHE-RSA-SEED-SHA", "DHE-DSS-SEED-SHA", "ADH-SEED-SHA", "SEED-SHA", "IDEA-CBC-SHA"}},
      {"MEDIUM+HIGH", {}},
      {"COMPLEMENTOFALL+kRSA", {"NULL-SHA256", "NULL-SHA", "NULL-MD5"}},
      {"eNULL+kECDHE+aRSA", {"ECDHE-RSA-NULL-SHA"}},
      {"kGOST:GOST89:aGOST", {}},
      {"EDH-RSA-DES-CBC3-SHA:3DES:RC4", {}},
      {"SHA384+aECDSA+CAMELLIA", {"ECDHE-ECDSA-CAMELLIA256-SHA384"}},
      {"ARIA128+kDHE", {"DHE-DSS-ARIA128-GCM-SHA256", "DHE-RSA-ARIA128-GCM-SHA256"}},
  };
  for (const item& it : items) {
    EXPECT_EQ(build12(it.rule), it.expected) << it.rule;
    // Unknown words and empty results are not errors: "NoSuchWord" is passed over and must leave
    // the queue empty.
    EXPECT_EQ(ERR_peek_error(), 0u) << it.rule;
  }
}

// Builds the expected order by hand as a stable partition: all 256-bit names of the unsorted list
// in their old order, then the 128-bit ones. A sort that swapped two suites of equal strength
// would fail here.
TEST_F(SuiteTest, StrengthSortKeepsTheOrderWithinEachValue) {
  const strings high = build12("HIGH");
  const strings sorted = build12("HIGH:@STRENGTH");
  ASSERT_EQ(high.size(), sorted.size());
  strings expected;
  // A suite of any other strength would be missing from expected, so the comparison also shows
  // that HIGH holds just these two values.
  for (int bits : {256, 128}) {
    for (const std::string& n : high) {
      if (ssl_test::suite_named(n.c_str())->secure_bits == bits) expected.push_back(n);
    }
  }
  EXPECT_EQ(sorted, expected);
  // Makes sure the sort had something to do; if HIGH were already in strength order, the check
  // above would prove nothing.
  EXPECT_NE(sorted, high);
}

TEST_F(SuiteTest, SpecialCommands) {
  // Starts at a level other than the 3 asked for below, so the change must come from the string.
  sec_level_ = 1;
  EXPECT_EQ(build12("AES128-SHA:@SECLEVEL=3"), strings{"AES128-SHA"});
  EXPECT_EQ(sec_level_, 3);
  // raised is the number of errors one bad string leaves in the queue. A lone "@" leaves two, and
  // so does "@:AES128-SHA", where the valid rule after it does not rescue the string. The level
  // takes a single digit from 0 to 5: 6, x and 10 are refused.
  const struct {
    const char* rule;
    int raised;
  } bad[] = {{"AES128-SHA:@SECLEVEL=6", 1}, {"@SECLEVEL=x", 1}, {"@SECLEVEL=10", 1},
             {"@STRENGTHS", 1},             {"@FOO", 1},        {"@", 2},
             {"@:AES128-SHA", 2},           {"AES128-SHA+", 1}, {"!", 1},
             {"AES128-SHA:#x:AES256-SHA", 1}};
  for (const auto& b : bad) {
    // Without this, errors left by the string before would be added to this one's count.
    ERR_clear_error();
    EXPECT_EQ(build12(b.rule), strings{"<null>"}) << b.rule;
    int count = 0;
    // ERR_get_error removes the oldest entry and gives 0 once the queue is empty, which ends the
    // loop.
    while (unsigned long e = ERR_get_error()) {
      EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_SSL);
      EXPECT_EQ(ERR_GET_FUNC(e), SSL_F_SSL_CIPHER_PROCESS_RULESTR);
      EXPECT_EQ(ERR_GET_REASON(e), SSL_R_INVALID_COMMAND);
      ++count;
    }
    EXPECT_EQ(count, b.raised) << b.rule;
    // Still the 3 set by the good string above: a refused level such as 6 must not be stored.
    EXPECT_EQ(sec_level_, 3) << b.rule;
  }
}

TEST_F(SuiteTest, FailedBuildLeavesTheListsAsTheyWere) {
  ASSERT_EQ(build12("AES128-SHA"), strings{"AES128-SHA"});
  // The pointers are kept, not the contents: after a failure the holder must still have the very
  // same stacks, neither freed nor swapped for equal ones.
  STACK_OF(SSL_CIPHER)* before = list_;
  STACK_OF(SSL_CIPHER)* before_id = by_id_;
  EXPECT_EQ(build12("@BAD"), strings{"<null>"});
  EXPECT_EQ(list_, before);
  EXPECT_EQ(by_id_, before_id);
  // A null rule string is refused the same way, without touching the lists.
  EXPECT_EQ(ssl_create_cipher_list(tls_method(), tls13_, &list_, &by_id_, nullptr, holder()),
            nullptr);
  // Walks the old list after both failures, so its contents are checked too. Unlike build12, list_
  // includes the TLS 1.3 suites at its head.
  EXPECT_EQ(names(list_), (strings{"TLS_AES_256_GCM_SHA384", "TLS_CHACHA20_POLY1305_SHA256",
                                   "TLS_AES_128_GCM_SHA256", "AES128-SHA"}));
}

// A SUITEB keyword fixes the whole list and records itself in the holder's certificate flags. In
// "SUITEB192:ALL" the words after the keyword don't widen the result. 0x30000 is 0x10000 and
// 0x20000 together, and with it set, SUITEB128 allows both suites.
TEST_F(SuiteTest, SuiteB) {
  struct item {
    const char* rule;
    std::uint32_t flags;
    strings expected;
  };
  const item items[] = {
      {"SUITEB128", 0x30000, {"ECDHE-ECDSA-AES128-GCM-SHA256", "ECDHE-ECDSA-AES256-GCM-SHA384"}},
      {"SUITEB128ONLY", 0x10000, {"ECDHE-ECDSA-AES128-GCM-SHA256"}},
      {"SUITEB128C2", 0x30000, {"ECDHE-ECDSA-AES256-GCM-SHA384"}},
      {"SUITEB192:ALL", 0x20000, {"ECDHE-ECDSA-AES256-GCM-SHA384"}},
  };
  for (const item& it : items) {
    // Set anew for each row because the flags a keyword adds stay behind and would steer the next
    // build. Bit 0x1 belongs to none of the keywords and has to survive: SUITEB128 ends at
    // 0x30001.
    cert_flags_ = 0x1;
    EXPECT_EQ(build12(it.rule), it.expected) << it.rule;
    EXPECT_EQ(cert_flags_, it.flags | 0x1) << it.rule;
  }
  // Flags already set in the holder count without a keyword.
  cert_flags_ = 0x10000;
  EXPECT_EQ(build12("ALL"), strings{"ECDHE-ECDSA-AES128-GCM-SHA256"});
  // Clears the flags so that the keyword alone causes the refusal that follows.
  cert_flags_ = 0;
  ERR_clear_error();
  EXPECT_EQ(build12("SUITEB128", tls_method(0x0)), strings{"<null>"});
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_CHECK_SUITEB_CIPHER_LIST,
                                   SSL_R_AT_LEAST_TLS_1_2_NEEDED_IN_SUITEB_MODE,
                                   "ssl/ssl_ciph_list"}));
}

TEST_F(SuiteTest, DatagramMethodsLeaveOutSuitesWithoutDtls) {
  // ALL leaves out the suites without encryption, so COMPLEMENTOFALL is added to reach the entire
  // table of 164. Both builds come to 160, each for its own reason.
  const strings dtls = build12("ALL:COMPLEMENTOFALL", tls_method(0x1f));
  EXPECT_EQ(dtls.size(), 164u - 4u);  // no GOST suite runs over DTLS
  const strings tls = build12("ALL:COMPLEMENTOFALL");
  EXPECT_EQ(tls.size(), 164u - 4u);  // the GOST algorithms are missing
}

TEST_F(SuiteTest, Tls13SuiteStrings) {
  struct item {
    const char* text;
    bool ok;
    strings expected;
  };
  // Names are matched exactly and by registry name only, so a lower-case name and the library's
  // own "AES128-SHA" both fail. Blanks around a name are dropped, but an empty element, as in "::"
  // or after a trailing colon, fails the whole string.
  const item items[] = {
      {"TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384", true,
       {"TLS_AES_128_GCM_SHA256", "TLS_AES_256_GCM_SHA384"}},
      {" TLS_AES_128_CCM_8_SHA256 : TLS_AES_128_CCM_SHA256 ", true,
       {"TLS_AES_128_CCM_8_SHA256", "TLS_AES_128_CCM_SHA256"}},
      {"", true, {}},
      // Any registry name of the three tables counts.
      {"TLS_RSA_WITH_AES_128_CBC_SHA", true, {"AES128-SHA"}},
      {"TLS_AES_128_GCM_SHA256::TLS_AES_256_GCM_SHA384", false, {}},
      {"TLS_AES_128_GCM_SHA256:", false, {}},
      {"tls_aes_128_gcm_sha256", false, {}},
      {"AES128-SHA", false, {}},
      {"TLS_AES_128_GCM_SHA256_AND_A_NAME_THAT_GOES_ON_AND_ON_UNTIL_IT_REACHES_80_CHARACT",
       false, {}},
  };
  for (const item& it : items) {
    STACK_OF(SSL_CIPHER)* sk = sk_SSL_CIPHER_new_null();
    // Remembers the stack handed in: a failed parse must leave the caller's pointer as it was,
    // even if earlier names in the string were good.
    STACK_OF(SSL_CIPHER)* const old = sk;
    ERR_clear_error();
    EXPECT_EQ(ssl_parse_tls13_suites(it.text, &sk), it.ok ? 1 : 0) << it.text;
    if (it.ok) {
      EXPECT_EQ(names(sk), it.expected) << it.text;
    } else {
      EXPECT_EQ(sk, old);
      EXPECT_EQ(qz_test::last_raised_error(),
                (qz_test::raised_error{ERR_LIB_SSL, SSL_F_CIPHERSUITE_CB, SSL_R_NO_CIPHER_MATCH,
                                       "ssl/ssl_ciph_tls13"}))
          << it.text;
    }
    // Frees the stack alone; the suites in it are shared table entries.
    sk_SSL_CIPHER_free(sk);
  }
}

TEST_F(SuiteTest, Tls13SuitesReplaceTheHeadOfTheOrderedList) {
  ASSERT_EQ(build("AES128-SHA:AES256-SHA").size(), 5u);
  // Starts as null: the parser makes the stack itself when the caller has none yet.
  STACK_OF(SSL_CIPHER)* tls13 = nullptr;
  ASSERT_EQ(ssl_parse_tls13_suites("TLS_AES_128_CCM_SHA256", &tls13), 1);
  ASSERT_EQ(ssl_update_tls13_in_cipher_list(&list_, &by_id_, tls13), 1);
  // One suite takes the place of the three TLS 1.3 suites at the head, and the rest keep their
  // order: five entries become three.
  EXPECT_EQ(names(list_), (strings{"TLS_AES_128_CCM_SHA256", "AES128-SHA", "AES256-SHA"}));
  // In id order the TLS 1.3 suite comes last, since 0x002F and 0x0035 are below 0x1304. Both lists
  // have to be updated together, or they would hold different suites.
  EXPECT_EQ(names(by_id_), (strings{"AES128-SHA", "AES256-SHA", "TLS_AES_128_CCM_SHA256"}));
  ASSERT_EQ(ssl_parse_tls13_suites("", &tls13), 1);
  ASSERT_EQ(ssl_update_tls13_in_cipher_list(&list_, &by_id_, tls13), 1);
  // The suite put in by the first update must be gone again, so an update replaces the TLS 1.3
  // part and doesn't add to it.
  EXPECT_EQ(names(list_), (strings{"AES128-SHA", "AES256-SHA"}));
  // The update leaves this stack with the caller, who still has to free it.
  sk_SSL_CIPHER_free(tls13);
}

TEST_F(SuiteTest, CompressionListStartsEmpty) {
  STACK_OF(SSL_COMP)* list = SSL_COMP_get_compression_methods();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(sk_SSL_COMP_num(list), 0);
  EXPECT_EQ(ssl_comp_find_by_id(list, 1), nullptr);
  EXPECT_EQ(ssl_comp_find_by_id(nullptr, 1), nullptr);
  // A method without a name of its own gives a text, while a null method gives a null pointer.
  EXPECT_STREQ(SSL_COMP_get_name(COMP_zlib()), "(undef)");
  EXPECT_EQ(SSL_COMP_get_name(nullptr), nullptr);
  ERR_clear_error();
  // The one method has no type: refused without an error, in range or not.
  EXPECT_EQ(SSL_COMP_add_compression_method(200, COMP_zlib()), 1);
  // 1 is the refusal here, the reverse of the suite functions in this file, where 1 means success.
  EXPECT_EQ(SSL_COMP_add_compression_method(192, COMP_zlib()), 1);
  EXPECT_EQ(SSL_COMP_add_compression_method(200, nullptr), 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
  EXPECT_EQ(sk_SSL_COMP_num(list), 0);

  STACK_OF(SSL_COMP)* mine = sk_SSL_COMP_new_null();
  // Ownership crosses over: the list passed in now belongs to the library and the old one comes
  // back to the caller, which is why list is freed by hand below and mine is not.
  EXPECT_EQ(SSL_COMP_set0_compression_methods(mine), list);
  EXPECT_EQ(SSL_COMP_get_compression_methods(), mine);
  sk_SSL_COMP_free(list);
  // Frees mine, the installed list. The getter then gives null, so neither pointer may be used
  // after this.
  SSL_COMP_free_method_list();
  EXPECT_EQ(SSL_COMP_get_compression_methods(), nullptr);
}

TEST_F(SuiteTest, SuiteAlgorithmsForTheRecordLayer) {
  const EVP_CIPHER* enc = nullptr;
  const EVP_MD* md = nullptr;
  // The outputs start with values no suite gives, so one that the call forgot to write shows up.
  // The odd comp pointer is never followed; it must be overwritten with null.
  int type = -1;
  std::size_t size = 99;
  SSL_COMP* comp = reinterpret_cast<SSL_COMP*>(1);
  ASSERT_EQ(ssl_suite_algorithms(ssl_test::suite_named("AES128-SHA256"), 0x303, 0, &enc, &md, &type,
                                 &size, &comp, 0),
            1);
  EXPECT_EQ(enc, EVP_aes_128_cbc());
  EXPECT_EQ(md, EVP_sha256());
  EXPECT_EQ(type, NID_hmac);
  // The MAC secret is as long as the digest: 32 bytes for SHA-256.
  EXPECT_EQ(size, 32u);
  EXPECT_EQ(comp, nullptr);
  ASSERT_EQ(ssl_suite_algorithms(ssl_test::suite_named("ECDHE-RSA-AES256-GCM-SHA384"), 0x303, 0,
                                 &enc, &md, &type, &size, nullptr, 0),
            1);
  EXPECT_EQ(enc, EVP_aes_256_gcm());
  // An AEAD suite has no separate MAC. The variables still hold SHA-256, HMAC and 32 from the call
  // before, so all three have to be reset and not just left alone.
  EXPECT_EQ(md, nullptr);
  EXPECT_EQ(type, NID_undef);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(ssl_suite_algorithms(ssl_test::suite_named("NULL-SHA"), 0x301, 0, &enc, &md, &type,
                                 &size, nullptr, 0),
            1);
  // No encryption is still a cipher object, EVP_enc_null, and not a null pointer.
  EXPECT_EQ(enc, EVP_enc_null());
  EXPECT_EQ(md, EVP_sha1());
  EXPECT_EQ(ssl_suite_algorithms(ssl_test::suite_named("GOST2001-GOST89-GOST89"), 0x303, 0, &enc,
                                 &md, &type, &size, nullptr, 0),
            0);
  EXPECT_EQ(ssl_suite_algorithms(nullptr, 0x303, 0, &enc, &md, &type, &size, nullptr, 0), 0);
  // The comp output may be null, as in the calls above, but leaving out the digest, type and size
  // as well makes the call fail.
  EXPECT_EQ(ssl_suite_algorithms(ssl_test::suite_named("NULL-SHA"), 0x303, 0, &enc, nullptr,
                                 nullptr, nullptr, nullptr, 0),
            0);

  // The four are MAC length, bytes added inside the encryption, block size and bytes added outside
  // it. AES128-SHA has a 20-byte SHA-1 MAC, one padding-length byte, 16-byte blocks and a 16-byte
  // IV. GCM has only 8 bytes of nonce and 16 of tag outside, 24 in all; CCM8 has 8 + 8 = 16.
  std::size_t mac = 9, in = 9, block = 9, out = 9;
  ASSERT_EQ(ssl_suite_overhead(ssl_test::suite_named("AES128-SHA"), &mac, &in, &block, &out), 1);
  EXPECT_EQ(std::vector<std::size_t>({mac, in, block, out}), std::vector<std::size_t>({20, 1, 16, 16}));
  ASSERT_EQ(ssl_suite_overhead(ssl_test::suite_named("AES128-GCM-SHA256"), &mac, &in, &block, &out), 1);
  EXPECT_EQ(std::vector<std::size_t>({mac, in, block, out}), std::vector<std::size_t>({0, 0, 0, 24}));
  ASSERT_EQ(ssl_suite_overhead(ssl_test::suite_named("AES128-CCM8"), &mac, &in, &block, &out), 1);
  EXPECT_EQ(out, 16u);
  ASSERT_EQ(ssl_suite_overhead(ssl_test::suite_named("NULL-MD5"), &mac, &in, &block, &out), 1);
  EXPECT_EQ(std::vector<std::size_t>({mac, in, block, out}), std::vector<std::size_t>({16, 0, 0, 0}));

  // A suite is out of use when one of its masks meets these. GOST2001-GOST89-GOST89, for instance,
  // has kx 0x10, auth 0x20, enc 0x400 and mac 0x8, and each of them is covered.
  const ssl_disabled_masks off = ssl_suite_disabled_masks();
  EXPECT_EQ(off.enc, 0x400u | 0x40000u);
  EXPECT_EQ(off.mac, 0x4u | 0x8u | 0x80u | 0x100u | 0x200u);
  EXPECT_EQ(off.auth, 0xA0u);
  EXPECT_EQ(off.kx, 0x10u);
  EXPECT_EQ(ssl_auth_type_disabled(0), 0);
  EXPECT_EQ(ssl_auth_type_disabled(4), 1);
  EXPECT_EQ(ssl_auth_type_disabled(8), 0);
  EXPECT_EQ(ssl_auth_type_disabled(9), 1);
}

TEST_F(SuiteTest, ReceivedCipherVectors) {
  struct item {
    std::vector<unsigned char> bytes;
    int sslv2;
    int ok;
    strings suites;
    strings scsvs;
    int alert;
    int reason;
  };
  // Entries are two bytes, or three with sslv2 set. In the second row 0x1301 and 0x002F go to
  // suites, 0x0005 is unknown and dropped, and 0x5600 goes to scsvs. In the third, 01 00 80 is
  // skipped for its non-zero first byte and 00 00 2F gives AES128-SHA. Five bytes don't divide by
  // two nor four by three, so those rows fail.
  const item items[] = {
      {{0x00, 0xFF}, 0, 1, {}, {"TLS_EMPTY_RENEGOTIATION_INFO_SCSV"}, 0, 0},
      {{0x13, 0x01, 0x00, 0x05, 0x00, 0x2F, 0x56, 0x00}, 0, 1,
       {"TLS_AES_128_GCM_SHA256", "AES128-SHA"}, {"TLS_FALLBACK_SCSV"}, 0, 0},
      {{0x01, 0x00, 0x80, 0x00, 0x00, 0x2F}, 1, 1, {"AES128-SHA"}, {}, 0, 0},
      {{}, 0, 0, {}, {}, 47, SSL_R_NO_CIPHERS_SPECIFIED},
      {{0x00, 0x2F, 0x00, 0x35, 0x00}, 0, 0, {}, {}, 50, SSL_R_ERROR_IN_RECEIVED_CIPHER_LIST},
      {{0x00, 0x00, 0x2F, 0x00}, 1, 0, {}, {}, 50, SSL_R_ERROR_IN_RECEIVED_CIPHER_LIST},
  };
  for (const item& it : items) {
    STACK_OF(SSL_CIPHER)* suites = nullptr;
    STACK_OF(SSL_CIPHER)* scsvs = nullptr;
    int alert = 0;
    int reason = 0;
    EXPECT_EQ(ssl_parse_cipher_vector(it.bytes.data(), it.bytes.size(), it.sslv2,
                                      ssl3_suite_by_wire, &suites, &scsvs, &alert, &reason),
              it.ok);
    if (it.ok) {
      EXPECT_EQ(names(suites), it.suites);
      EXPECT_EQ(names(scsvs), it.scsvs);
    } else {
      // Neither stack is handed out on failure, so a caller has nothing to free.
      EXPECT_EQ(suites, nullptr);
      EXPECT_EQ(scsvs, nullptr);
      EXPECT_EQ(alert, it.alert);
      EXPECT_EQ(reason, it.reason);
    }
    // Runs on both paths; freeing a null stack does nothing.
    sk_SSL_CIPHER_free(suites);
    sk_SSL_CIPHER_free(scsvs);
  }
}

// Every opener has its own tables and loaded records.
TEST_F(SuiteTest, OpenersKeepTheirOwnTables) {
  const SSL_CIPHER* mine = ssl3_suite_by_index(0);
  qz_test::opener_copy& other = other_opener();
  const SSL_CIPHER* theirs = nullptr;
  // An ASSERT inside the lambda leaves only the lambda, not the test. That is why theirs starts as
  // null and is checked again afterwards, before it is dereferenced.
  other.run_in_task([&] {
    ASSERT_EQ(TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS,
                                  nullptr),
              1);
    ASSERT_EQ(ssl_load_suite_algorithms(), 1);
    theirs = ssl3_suite_by_index(0);
  });
  ASSERT_NE(theirs, nullptr);
  // Different addresses but equal names: the same table, held once per opener.
  EXPECT_NE(theirs, mine);
  EXPECT_STREQ(theirs->name, mine->name);
}

}  // namespace
