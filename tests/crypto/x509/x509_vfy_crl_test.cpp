// Revocation checking through the context's callbacks: one fixture per
// verification code, the flags for checking every certificate, extended
// CRL support and delta CRLs, CRLs that cover only some reasons, the CRL
// issuer's own path; and delta CRLs made by X509_CRL_diff.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "support/raised_error.h"
#include "tests/crypto/x509/vfy_crl_fixtures.h"
#include "tolvane/asn1.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/evp.h"
#include "tolvane/pem.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

using namespace x509_vfy_crl_test;
using VfyCrlTest = qz_test::OpenerTest;

// The name picks the file, so "sub" reads sub.key. The BIO reads pem in place without copying, so
// pem must live until the key is parsed. A file that does not parse gives a null owner, which the
// caller has to check.
owned<EVP_PKEY> key(const std::string& name) {
  const bytes pem = file(name + ".key");
  BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  owned<EVP_PKEY> k(PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr));
  BIO_free(in);
  return k;
}

// With out null, i2d_X509_CRL allocates the buffer itself, so it is released with the library's
// own CRYPTO_free. If encoding fails, n is not positive and the range is empty, giving an empty
// result instead of a bad read.
bytes der_of(X509_CRL* c) {
  unsigned char* out = nullptr;
  const int n = i2d_X509_CRL(c, &out);
  bytes b(out, out + (n > 0 ? n : 0));
  CRYPTO_free(out, __FILE__, __LINE__);
  return b;
}

// The time checks run at the first CRL's lastUpdate plus an offset.
time_t crl_time(long offset) {
  struct tm tm = {};
  EXPECT_EQ(ASN1_TIME_to_tm(X509_CRL_get0_lastUpdate(crl("crl1").get()), &tm), 1);
  // timegm takes the broken-down time as UTC, which is what the CRL holds; mktime would shift it
  // by the local zone.
  return timegm(&tm) + offset;
}

// In seconds, so that offsets read as days: 60 * day is 5184000.
constexpr long day = 86400;

// What the verification callback saw.
thread_local std::vector<int>* reported = nullptr;
// This and the pointer above carry settings to the callback, whose signature has no room for them.
// check_revocation_of sets both before each check, so a value from an earlier scene has no effect.
thread_local bool accepting = false;

// Returning 1 for a failure tells the library to carry on, returning 0 makes it stop. The code is
// recorded in both cases, so an accepted error still shows up in the list. Calls with ok not 0
// pass through unrecorded.
int recording_callback(int ok, X509_STORE_CTX* ctx) {
  if (ok == 0) {
    reported->push_back(X509_STORE_CTX_get_error(ctx));
    return accepting ? 1 : 0;
  }
  return ok;
}

// The defaults describe a check that succeeds, so a test names only what it changes and {} is the
// plain good case. Designated initialisers must follow the order of declaration, so moving a field
// breaks the scenes that name it together with another.
struct scene {
  std::vector<std::string> chain{"good", "sub", "root"};
  std::vector<std::string> crls{"crl1"};
  unsigned long flags = X509_V_FLAG_CRL_CHECK;
  // Certificates offered to the context but not part of the chain. The tests use them as possible
  // issuers of a CRL.
  std::vector<std::string> untrusted{};
  std::vector<std::string> store_crls{};
  long offset = day;
  bool accept = false;
};

// A copy of what the context and the callback hold, so it stays usable after the context is gone.
struct outcome {
  int result;
  std::vector<int> errors;
  int depth;
};

// Gives the context a finished chain and calls its revocation function directly, without
// X509_verify_cert. Building the chain and checking its signatures thus play no part, and the
// recorded errors come from revocation alone.
outcome check_revocation_of(const scene& s) {
  std::vector<int> errors;
  // This points at a local vector and dangles after the return. That does no harm as long as the
  // callback runs only inside this function, and the next call sets the pointer again.
  reported = &errors;
  accepting = s.accept;
  owned<X509_STORE> store(X509_STORE_new());
  X509_STORE_add_cert(store.get(), cert("root").get());
  // The store takes a reference of its own, so the temporary owner may drop its one at the end of
  // the statement. The stacks below take over the pointer they are given, which is why they get
  // release() and not get().
  for (const auto& name : s.store_crls) X509_STORE_add_crl(store.get(), crl(name).get());
  STACK_OF(X509)* chain = sk_X509_new_null();
  for (const auto& name : s.chain) sk_X509_push(chain, cert(name).release());
  STACK_OF(X509)* untrusted = sk_X509_new_null();
  for (const auto& name : s.untrusted) sk_X509_push(untrusted, cert(name).release());
  STACK_OF(X509_CRL)* crls = sk_X509_CRL_new_null();
  for (const auto& name : s.crls) sk_X509_CRL_push(crls, crl(name).release());
  owned<X509_STORE_CTX> ctx(X509_STORE_CTX_new());
  EXPECT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), sk_X509_value(chain, 0), untrusted), 1);
  // This hands the chain to the context, so it is missing from the clean-up below; freeing it
  // there would free it twice. The untrusted certificates and the CRLs are only lent and are freed
  // here.
  X509_STORE_CTX_set0_verified_chain(ctx.get(), chain);
  X509_STORE_CTX_set0_crls(ctx.get(), crls);
  X509_STORE_CTX_set_flags(ctx.get(), s.flags);
  X509_STORE_CTX_set_time(ctx.get(), 0, crl_time(s.offset));
  X509_STORE_CTX_set_verify_cb(ctx.get(), recording_callback);
  // The getter returns a function pointer, which is then called with the same context.
  const int result = X509_STORE_CTX_get_check_revocation(ctx.get())(ctx.get());
  const outcome o{result, errors, X509_STORE_CTX_get_error_depth(ctx.get())};
  // No CRL may stay marked as current once the check is over, whatever its result, since nothing
  // would keep such a pointer valid.
  EXPECT_EQ(X509_STORE_CTX_get0_current_crl(ctx.get()), nullptr);
  // The context goes first because it still refers to the two stacks freed after it.
  ctx.reset();
  sk_X509_CRL_pop_free(crls, X509_CRL_free);
  sk_X509_pop_free(untrusted, X509_free);
  return o;
}

#define QZ_REQUIRE_FIXTURES() QZ_REQUIRE_PEER(!fixture_dir().empty(), "certtool and python3-asn1crypto")

// One row of the table below. The list of errors is compared whole, so an extra or repeated code
// fails the row just as a missing one does.
struct crl_case {
  const char* what;
  scene s;
  int result;
  std::vector<int> errors;
};

TEST_F(VfyCrlTest, EachFaultGivesItsCode) {
  QZ_REQUIRE_FIXTURES();
  constexpr unsigned long check = X509_V_FLAG_CRL_CHECK;
  constexpr unsigned long extended = check | X509_V_FLAG_EXTENDED_CRL_SUPPORT;
  // Each row changes the default scene only where its fault needs it. The expired row, for
  // example, checks 60 days after lastUpdate and gets 12, and its accepted twin records the same
  // 12 but ends with result 1.
  const std::vector<crl_case> cases = {
      {"not listed", {}, 1, {}},
      {"revoked", {.chain = {"revoked", "sub", "root"}}, 0, {23}},
      {"revoked, accepted", {.chain = {"revoked", "sub", "root"}, .accept = true}, 1, {23}},
      {"no CRL", {.crls = {}}, 0, {3}},
      {"another issuer's CRL only", {.crls = {"root_crl"}}, 0, {3}},
      {"not yet valid", {.offset = -2 * day}, 0, {11}},
      {"expired", {.offset = 60 * day}, 0, {12}},
      {"expired, accepted", {.offset = 60 * day, .accept = true}, 1, {12}},
      {"lastUpdate badly formatted", {.crls = {"last_format"}}, 0, {15}},
      {"nextUpdate badly formatted", {.crls = {"next_format"}}, 0, {16}},
      {"unknown critical extension", {.crls = {"critical"}}, 0, {36}},
      {"critical extension ignored", {.crls = {"critical"}, .flags = check | X509_V_FLAG_IGNORE_CRITICAL}, 1, {}},
      {"CA certificates only", {.crls = {"only_ca"}}, 0, {44}},
      // Without extended support a CRL issuer off the chain is never found.
      {"CRL of a rekeyed issuer", {.chain = {"revoked", "sub", "root"}, .crls = {"rekeyed_crl"},
                                   .untrusted = {"sub_rekeyed"}}, 0, {3}},
      {"CRL issuer may not sign CRLs", {.crls = {"nocrl_crl"}, .flags = extended, .untrusted = {"sub_nocrl"}}, 0,
       {35}},
      // An RSA signer is no Suite B signer.
      {"Suite B", {.flags = check | X509_V_FLAG_SUITEB_128_LOS}, 0, {57}},
      // The best CRL is taken: one in time before a badly dated one.
      {"valid CRL before a badly formatted one", {.crls = {"next_format", "crl1"}}, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const outcome o = check_revocation_of(c.s);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.errors, c.errors);
  }
}

TEST_F(VfyCrlTest, TheBestCrlIsTakenFromTheContextAndTheStore) {
  QZ_REQUIRE_FIXTURES();
  // The store's lookups answer when the context has no CRL.
  EXPECT_EQ(check_revocation_of({.chain = {"revoked", "sub", "root"}, .crls = {}, .store_crls = {"crl1"}}).errors,
            std::vector<int>{23});
  // Of two equally good CRLs the later one (which lists the leaf), in
  // either order.
  for (const auto& order : {std::vector<std::string>{"older", "newer"}, std::vector<std::string>{"newer", "older"}}) {
    // The leaf is the default "good", which only the newer CRL lists. Code 23 therefore proves
    // that this one was picked, whichever came first.
    EXPECT_EQ(check_revocation_of({.crls = order}).errors, std::vector<int>{23});
  }
  EXPECT_EQ(check_revocation_of({.crls = {"newer"}, .store_crls = {"older"}}).errors, std::vector<int>{23});
  // A good enough CRL of the context ends the search before the store's.
  const outcome o = check_revocation_of({.crls = {"older"}, .store_crls = {"newer"}});
  // The older CRL does not list the leaf, so success shows that the newer one in the store was not
  // consulted, although it would have given 23.
  EXPECT_EQ(o.result, 1);
  EXPECT_TRUE(o.errors.empty());
  // A CRL in time from the store before a badly dated one of the context.
  EXPECT_EQ(check_revocation_of({.crls = {"next_format"}, .store_crls = {"crl1"}}).result, 1);
}

TEST_F(VfyCrlTest, ABadSignatureGivesEight) {
  QZ_REQUIRE_FIXTURES();
  bytes der = file("crl1.der");
  // A CRL ends with its signature, so the fifth octet from the end is part of it. Changing a bit
  // there leaves the lengths intact, and the CRL still parses and gets as far as the signature
  // check.
  der[der.size() - 5] ^= 0x40;  // inside the signature
  // Scenes refer to CRLs by file name, so the damaged copy has to be written among the fixtures.
  x509_test::write_bytes(fixture_dir() + "bad_signature.der", der);
  const outcome o = check_revocation_of({.crls = {"bad_signature"}});
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.errors, std::vector<int>{8});
}

TEST_F(VfyCrlTest, EveryCertificateOrTheLeafOnly) {
  QZ_REQUIRE_FIXTURES();
  constexpr unsigned long all = X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL;
  // Without 0x8 the intermediate's missing CRL does not matter.
  EXPECT_EQ(check_revocation_of({}).result, 1);
  outcome o = check_revocation_of({.flags = all});
  EXPECT_EQ(o.errors, std::vector<int>{3});
  // The leaf at depth 0 is covered by crl1. The first certificate without a CRL is the
  // intermediate, so the depth shows that the check went past the leaf.
  EXPECT_EQ(o.depth, 1);
  // The root's CRL covers the intermediate and the root itself.
  o = check_revocation_of({.crls = {"crl1", "root_crl"}, .flags = all});
  EXPECT_EQ(o.result, 1);
  EXPECT_TRUE(o.errors.empty());
  o = check_revocation_of({.crls = {"crl1", "root_crl_sub"}, .flags = all});
  EXPECT_EQ(o.errors, std::vector<int>{23});
  // The root's CRL lists the intermediate here, so the same 23 that a revoked leaf gives now comes
  // with depth 1.
  EXPECT_EQ(o.depth, 1);
  // No flag, no check at all.
  EXPECT_EQ(check_revocation_of({.crls = {}, .flags = 0}).result, 1);
}

TEST_F(VfyCrlTest, DeltaCrlsCountOnlyWhenAskedFor) {
  QZ_REQUIRE_FIXTURES();
  constexpr unsigned long check = X509_V_FLAG_CRL_CHECK;
  constexpr unsigned long deltas = check | X509_V_FLAG_USE_DELTAS;
  const std::vector<std::string> revoked{"revoked", "sub", "root"};
  // The delta lists what the base does not.
  EXPECT_EQ(check_revocation_of({.chain = revoked, .crls = {"base_fresh", "delta"}, .flags = check}).result, 1);
  // The same two CRLs gave success a line earlier. Only the added flag brings the delta into play,
  // and with it the entry that the base lacks.
  outcome o = check_revocation_of({.chain = revoked, .crls = {"base_fresh", "delta"}, .flags = deltas});
  EXPECT_EQ(o.errors, std::vector<int>{23});
  // An entry the delta removes is not looked up in the base.
  o = check_revocation_of({.chain = revoked, .crls = {"base_listing", "delta_remove"}, .flags = check});
  EXPECT_EQ(o.errors, std::vector<int>{23});
  // The base still lists the leaf, as the 23 just above shows, so success here comes from the
  // delta's removal entry. The delta is also given ahead of its base, which shows that it need not
  // come second.
  o = check_revocation_of({.chain = revoked, .crls = {"delta_remove", "base_listing"}, .flags = deltas});
  EXPECT_EQ(o.result, 1);
  EXPECT_TRUE(o.errors.empty());
  // A delta alone is no CRL to go by, with or without extended support.
  EXPECT_EQ(check_revocation_of({.crls = {"delta"}, .flags = deltas}).errors, std::vector<int>{3});
  EXPECT_EQ(check_revocation_of({.crls = {"delta"}, .flags = deltas | X509_V_FLAG_EXTENDED_CRL_SUPPORT}).errors,
            std::vector<int>{3});
  // A delta in time stands in for its expired base.
  o = check_revocation_of({.crls = {"base_fresh", "delta"}, .flags = deltas, .offset = 31 * day});
  // After 31 days base_fresh has expired, as the 12 below shows for the same CRLs without the
  // delta flag. With the flag the delta's own dates are what count.
  EXPECT_EQ(o.result, 1);
  EXPECT_TRUE(o.errors.empty());
  o = check_revocation_of({.crls = {"base_fresh", "delta"}, .flags = check, .offset = 31 * day});
  EXPECT_EQ(o.errors, std::vector<int>{12});
}

TEST_F(VfyCrlTest, ACrlIssuerOffTheChainNeedsAPathOfItsOwn) {
  QZ_REQUIRE_FIXTURES();
  constexpr unsigned long extended = X509_V_FLAG_CRL_CHECK | X509_V_FLAG_EXTENDED_CRL_SUPPORT;
  // A self-signed "CRL Sub" leads to no trust anchor.
  const outcome o = check_revocation_of({.crls = {"alone_crl"}, .flags = extended, .untrusted = {"sub_alone"}});
  EXPECT_EQ(o.result, 0);
  // Fatal, because back() needs at least one entry. Only the last code is compared, which leaves
  // room for others reported ahead of it.
  ASSERT_FALSE(o.errors.empty());
  EXPECT_EQ(o.errors.back(), 54);
}

TEST_F(VfyCrlTest, CrlsForSomeReasonsAreCombined) {
  QZ_REQUIRE_FIXTURES();
  constexpr unsigned long extended = X509_V_FLAG_CRL_CHECK | X509_V_FLAG_EXTENDED_CRL_SUPPORT;
  const std::vector<std::string> both{"reasons_key", "reasons_rest"};
  // Without extended support a CRL limited to some reasons does not count, so even two that
  // complete each other leave the certificate without a CRL.
  EXPECT_EQ(check_revocation_of({.crls = both}).errors, std::vector<int>{3});
  outcome o = check_revocation_of({.crls = both, .flags = extended});
  EXPECT_EQ(o.result, 1);
  EXPECT_TRUE(o.errors.empty());
  o = check_revocation_of({.chain = {"revoked", "sub", "root"}, .crls = both, .flags = extended});
  EXPECT_EQ(o.errors, std::vector<int>{23});
  // Reasons left uncovered end the search instead of looping.
  o = check_revocation_of({.crls = {"reasons_key"}, .flags = extended, .accept = true});
  EXPECT_EQ(o.result, 1);
  // Exactly one entry matters here. The error is accepted, so a search that kept trying to cover
  // the remaining reasons would report 3 again and again.
  EXPECT_EQ(o.errors, std::vector<int>{3});
}

TEST_F(VfyCrlTest, DiffListsWhatTheNewerCrlAdds) {
  QZ_REQUIRE_FIXTURES();
  owned<X509_CRL> base = crl("crl1");
  owned<X509_CRL> newer = crl("crl2");
  owned<EVP_PKEY> signer = key("sub");
  ASSERT_NE(signer, nullptr);
  owned<X509_CRL> delta(X509_CRL_diff(base.get(), newer.get(), signer.get(), EVP_sha256(), 0));
  ASSERT_NE(delta, nullptr);
  const bytes der = der_of(delta.get());
  // The checks below read a CRL parsed back from the DER, so they cover what was encoded and
  // signed and not just the object in memory.
  owned<X509_CRL> back = crl_of(der);
  ASSERT_NE(back, nullptr);
  // The temporary certificate lives until the end of the full expression, which is long enough for
  // the key borrowed from it.
  EXPECT_EQ(X509_CRL_verify(back.get(), X509_get0_pubkey(cert("sub").get())), 1);
  EXPECT_EQ(X509_NAME_cmp(X509_CRL_get_issuer(back.get()), X509_CRL_get_issuer(newer.get())), 0);
  EXPECT_EQ(ASN1_TIME_compare(X509_CRL_get0_lastUpdate(back.get()), X509_CRL_get0_lastUpdate(newer.get())), 0);
  // X509_CRL_get_ext_d2i writes 1 for a critical extension, 0 for one that is not, and a negative
  // value if there is none or more than one. The start value of -1 cannot be mistaken for success.
  int crit = -1;
  {
    // The decoded integer is a new object that belongs to the caller, hence the frees. The
    // indicator names the base the delta builds on, number 1 from crl1, while the delta's own CRL
    // number is 2, as in crl2.
    auto* base_number = static_cast<ASN1_INTEGER*>(X509_CRL_get_ext_d2i(back.get(), NID_X509v3_Delta_CRL_Indicator, &crit, nullptr));
    ASSERT_NE(base_number, nullptr);
    EXPECT_EQ(ASN1_INTEGER_get(base_number), 1);
    EXPECT_EQ(crit, 1);
    ASN1_INTEGER_free(base_number);
    auto* number = static_cast<ASN1_INTEGER*>(X509_CRL_get_ext_d2i(back.get(), NID_X509v3_CRL_Number, &crit, nullptr));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(ASN1_INTEGER_get(number), 2);
    ASN1_INTEGER_free(number);
  }
  // The stack belongs to back and must not be freed here.
  STACK_OF(X509_REVOKED)* entries = X509_CRL_get_REVOKED(back.get());
  ASSERT_EQ(sk_X509_REVOKED_num(entries), 1);
  // 0x10 is the serial that crl2 lists and crl1 does not. Entries found in both are left out of a
  // delta, so the count is 1.
  EXPECT_EQ(ASN1_INTEGER_get(X509_REVOKED_get0_serialNumber(sk_X509_REVOKED_value(entries, 0))), 0x10);

  // certtool reads it: the delta CRL indicator (unnamed there) holds the
  // base's number 1, and the one entry is 0x10.
  const std::string path = fixture_dir() + "diff.der";
  x509_test::write_bytes(path, der);
  const std::string info = path + ".txt";
  ASSERT_EQ(std::system(("certtool --crl-info --inder --infile " + path + " > " + info + " 2>&1").c_str()), 0);
  const bytes text = x509_test::read_bytes(info);
  const std::string shown(text.begin(), text.end());
  const size_t indicator = shown.find("2.5.29.27 (critical)");
  ASSERT_NE(indicator, std::string::npos) << shown;
  // The search starts at the indicator, so a dump of an earlier extension cannot satisfy it.
  // 020101 is the DER of the integer 1: tag 02, length 01, value 01.
  EXPECT_NE(shown.find("Hexdump: 020101", indicator), std::string::npos) << shown;
  EXPECT_NE(shown.find("Revoked certificates (1)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Serial Number (hex): 10"), std::string::npos) << shown;

  // Unsigned without a digest.
  owned<X509_CRL> unsigned_delta(X509_CRL_diff(base.get(), newer.get(), nullptr, nullptr, 0));
  ASSERT_NE(unsigned_delta, nullptr);
  EXPECT_EQ(sk_X509_REVOKED_num(X509_CRL_get_REVOKED(unsigned_delta.get())), 1);
}

TEST_F(VfyCrlTest, DiffRefusesWhatIsNoBaseAndNewer) {
  QZ_REQUIRE_FIXTURES();
  // One pair of CRLs and the reason it is refused for. A null signer means that no key is passed
  // to X509_CRL_diff.
  struct refusal {
    const char* base;
    const char* newer;
    const char* signer;
    int reason;
  };
  // The first two rows compare number 1 with 1 and 2 with 1, so an equal number is refused like a
  // lower one. The delta is tried on both sides. The rekeyed CRL has the issuer name of crl1 but
  // another key, which gets it past the name check to the key identifier. The last row is a good
  // pair, refused because the root's key did not sign it.
  const std::vector<refusal> refusals = {
      {"crl1", "crl1", nullptr, X509_R_NEWER_CRL_NOT_NEWER},
      {"crl2", "crl1", nullptr, X509_R_NEWER_CRL_NOT_NEWER},
      {"delta", "base_fresh", nullptr, X509_R_CRL_ALREADY_DELTA},
      {"base_fresh", "delta", nullptr, X509_R_CRL_ALREADY_DELTA},
      {"crl1", "root_crl_sub", nullptr, X509_R_ISSUER_MISMATCH},
      {"crl1", "rekeyed_crl", nullptr, X509_R_AKID_MISMATCH},
      {"reasons_key", "only_ca", nullptr, X509_R_IDP_MISMATCH},
      {"crl1", "crl2", "root", X509_R_CRL_VERIFY_FAILURE},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(std::string(r.base) + " " + r.newer);
    owned<EVP_PKEY> signer = r.signer != nullptr ? key(r.signer) : nullptr;
    // Emptied for each row, so that the error read afterwards was raised by this call.
    ERR_clear_error();
    // Null is the expected result, so there is nothing to free. The CRLs are temporaries that last
    // until the call has returned.
    EXPECT_EQ(X509_CRL_diff(crl(r.base).get(), crl(r.newer).get(), signer.get(), EVP_sha256(), 0), nullptr);
    const qz_test::raised_error e = qz_test::last_raised_error();
    EXPECT_EQ(e, (qz_test::raised_error{ERR_LIB_X509, X509_F_X509_CRL_DIFF, r.reason, "crypto/x509/x509_crl_diff"}));
  }
}

}  // namespace
