// The RFC 3779 path checks over certtool chains: nested resources pass,
// resources outside the issuer's give error 46 at the issuer's depth,
// inheritance resolves up the chain and may not reach the anchor, a set
// that is not canonical gives 41; the callback decides whether to go on.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "crypto/x509/x509_local.h"
#include "peer_decode.h"
#include "rfc3779_chain.h"
#include "support/missing_peer.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

using bytes = std::vector<unsigned char>;
using report = std::pair<int, int>;  // error, depth
using rfc3779_test::resources;

// Shared between record and the tests, since the verify callback is a plain function that gets no
// other place to store results. It is cleared before each check, so a comparison sees one check's
// reports in the order they were made.
std::vector<report> reports;
int callback_answer = 1;

// Notes failures only and passes a nonzero ok through unchanged. For a failure, callback_answer is
// what the check sees: 1 lets it go on and report more, 0 makes it stop.
int record(int ok, X509_STORE_CTX* ctx) {
  if (ok == 0) reports.emplace_back(X509_STORE_CTX_get_error(ctx), X509_STORE_CTX_get_error_depth(ctx));
  return ok != 0 ? ok : callback_answer;
}

// The hex of an extension value made from configuration text.
std::string ext_hex(int nid, const char* value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, nid, value);
  EXPECT_NE(ext, nullptr) << value;
  // EXPECT_NE does not leave the function, so a null extension has to be caught here before its
  // data is read.
  if (ext == nullptr) return "";
  const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(ext);
  // The octet string belongs to ext, so its bytes are copied before ext is freed.
  const bytes der(data->data, data->data + data->length);
  X509_EXTENSION_free(ext);
  return qz_test::hex_of(der);
}

// A null text gives an empty string without going through the configuration code, so a certificate
// can be described with addresses only, AS numbers only, or neither.
resources res(const char* addr, const char* asid) {
  return {addr != nullptr ? ext_hex(NID_sbgp_ipAddrBlock, addr) : "",
          asid != nullptr ? ext_hex(NID_sbgp_autonomousSysNum, asid) : ""};
}

class Rfc3779PathTest : public qz_test::OpenerTest {
 protected:
  void TearDown() override {
    // Runs before the base class teardown, so the certificates are gone by the time the rest of
    // the fixture is taken down.
    sk_X509_pop_free(chain_, X509_free);
    qz_test::OpenerTest::TearDown();
  }

  // The chain of certtool certificates; false when certtool is missing.
  bool load(const resources& root, const resources& mid, const resources& leaf) {
    // A test may load many chains in turn, so the previous one is released first.
    sk_X509_pop_free(chain_, X509_free);
    chain_ = sk_X509_new_null();
    for (const bytes& der : rfc3779_test::make_chain(root, mid, leaf)) {
      // d2i_X509 moves the pointer it is given past the bytes it read; p takes that change, not
      // the vector.
      const unsigned char* p = der.data();
      X509* x = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
      EXPECT_NE(x, nullptr);
      // The stack now owns x. The tests rely on the order: the leaf at 0, the intermediate at 1,
      // the root at 2, the same numbers as the depths in the reports.
      sk_X509_push(chain_, x);
    }
    // An empty result from make_chain leaves an empty stack, so the count alone tells whether
    // there is a chain to test.
    return sk_X509_num(chain_) == 3;
  }

  // Runs one check on a context holding the chain; its result, with the
  // reports of the callback in reports.
  int run(int (*check)(X509_STORE_CTX*), int answer = 1) {
    reports.clear();
    callback_answer = answer;
    X509_STORE* store = X509_STORE_new();
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    // The check is called directly, without X509_verify_cert, so no chain gets built; the steps
    // below put the finished one into the context.
    EXPECT_EQ(X509_STORE_CTX_init(ctx, store, sk_X509_value(chain_, 0), nullptr), 1);
    STACK_OF(X509)* copy = sk_X509_new_null();
    for (int i = 0; i < sk_X509_num(chain_); ++i) {
      // The context takes over the stack and one reference to each certificate. With a stack and
      // references of its own, freeing the context leaves chain_ intact for the next run.
      X509_up_ref(sk_X509_value(chain_, i));
      sk_X509_push(copy, sk_X509_value(chain_, i));
    }
    X509_STORE_CTX_set0_verified_chain(ctx, copy);
    X509_STORE_CTX_set_verify_cb(ctx, record);
    const int result = check(ctx);
    X509_STORE_CTX_free(ctx);
    X509_STORE_free(store);
    return result;
  }

  STACK_OF(X509)* chain_ = nullptr;
};

// One chain with the reports expected when the callback answers 1. An empty list means the check
// must pass without calling back for a failure; {46, 1} means error 46 at the intermediate.
struct path_case {
  const char* name;
  resources root, mid, leaf;
  std::vector<report> addr;  // the reports of each check
  std::vector<report> asid;
};

// The chains of the tests and what each check reports of them.
std::vector<path_case> path_cases() {
  // The root's resources in most cases. AS 100 is the last number inside its range, which the case
  // of an AS outside the issuer's uses: the root holds 100, the intermediate's 1-50 does not.
  const resources full = res("IPv4:10.0.0.0/8, IPv6:2001:db8::/32", "AS:1-100, RDI:1-10");
  // Inherits every family and both kinds of number that full lists, so a leaf below it is measured
  // against the next certificate up.
  const resources inherit = res("IPv4:inherit, IPv6:inherit", "AS:inherit, RDI:inherit");
  return {
      {"nested", full, res("IPv4:10.0.0.0/16", "AS:1-50"), res("IPv4:10.0.1.0/24", "AS:10"), {}, {}},
      {"leaf wider than its issuer", full, res("IPv4:10.0.0.0/16", "AS:1-50"), res("IPv4:10.0.0.0/8", "AS:10"),
       {{46, 1}}, {}},
      {"AS outside the issuer's", full, res("IPv4:10.0.0.0/16", "AS:1-50"), res("IPv4:10.0.1.0/24", "AS:100"),
       {}, {{46, 1}}},
      {"inherited from the root", full, inherit, res("IPv4:10.0.1.0/24, IPv6:2001:db8:1::/48", "AS:10, RDI:3"),
       {}, {}},
      {"inherited, outside the root", full, inherit, res("IPv4:11.0.0.0/24", "AS:200"), {{46, 2}}, {{46, 2}}},
      {"anchor inherits", inherit, inherit, res("IPv4:10.0.1.0/24", "AS:10, RDI:inherit"), {{46, 2}},
       {{46, 2}, {46, 2}}},
      {"issuer without resources", full, res(nullptr, nullptr), res("IPv4:10.0.1.0/24", "AS:10"), {{46, 1}},
       {{46, 1}}},
      {"issuer without the family", full, res("IPv4:10.0.0.0/16", "AS:1-50"), res("IPv6:2001:db8::/48", "RDI:5"),
       {{46, 1}}, {{46, 1}}},
      {"leaf not canonical", full, inherit,
       {"301030060402000205003006040200010500", ext_hex(NID_sbgp_autonomousSysNum, "AS:5")}, {{41, 0}}, {}},
      {"leaf inherits only", full, res("IPv4:10.0.0.0/16", "AS:1-50"), res("IPv4:inherit", "AS:inherit"), {}, {}},
  };
}

TEST_F(Rfc3779PathTest, ChainsThroughBothChecks) {
  QZ_REQUIRE_PEER(rfc3779_test::have_certtool(), "certtool");
  const std::vector<path_case> cases = path_cases();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(load(c.root, c.mid, c.leaf));
    // The result is 1 even for the cases with errors, because the callback answers 1 to each; only
    // the reports tell good chains from bad ones.
    EXPECT_EQ(run(X509v3_addr_validate_path), 1);
    EXPECT_EQ(reports, c.addr);
    EXPECT_EQ(run(X509v3_asid_validate_path), 1);
    EXPECT_EQ(reports, c.asid);
    // With answer 0 the check must fail and stop at its first report. The anchor case shows the
    // difference: its two reports for the numbers shrink to one. Chains without reports have
    // nothing to stop, so they are left out.
    if (!c.addr.empty()) {
      EXPECT_EQ(run(X509v3_addr_validate_path, 0), 0);
      EXPECT_EQ(reports, std::vector<report>{c.addr.front()});
    }
    if (!c.asid.empty()) {
      EXPECT_EQ(run(X509v3_asid_validate_path, 0), 0);
      EXPECT_EQ(reports, std::vector<report>{c.asid.front()});
    }
  }
}

// The same chains through X509_verify_cert (root trusted, the
// intermediate untrusted): the AS identifiers are checked first, then the
// addresses; with a callback that stops, the first report is the result's
// error. No other check reports anything on these chains.
TEST_F(Rfc3779PathTest, ChainsThroughVerification) {
  QZ_REQUIRE_PEER(rfc3779_test::have_certtool(), "certtool");
  for (const auto& c : path_cases()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(load(c.root, c.mid, c.leaf));
    // The order of joining is part of the test: reports of the numbers come before those of the
    // addresses.
    std::vector<report> expected = c.asid;
    expected.insert(expected.end(), c.addr.begin(), c.addr.end());
    for (const int answer : {1, 0}) {
      reports.clear();
      callback_answer = answer;
      X509_STORE* store = X509_STORE_new();
      ASSERT_EQ(X509_STORE_add_cert(store, sk_X509_value(chain_, 2)), 1);
      STACK_OF(X509)* untrusted = sk_X509_new_null();
      // Borrows the certificate without taking a reference, which is why the stack is later freed
      // with sk_X509_free and not with sk_X509_pop_free.
      sk_X509_push(untrusted, sk_X509_value(chain_, 1));
      X509_STORE_CTX* ctx = X509_STORE_CTX_new();
      ASSERT_EQ(X509_STORE_CTX_init(ctx, store, sk_X509_value(chain_, 0), untrusted), 1);
      X509_STORE_CTX_set_verify_cb(ctx, record);
      const int result = X509_verify_cert(ctx);
      // Without any report the callback's answer has no influence, so clean chains must verify
      // with either answer.
      if (answer == 1 || expected.empty()) {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(reports, expected);
      } else {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(reports, std::vector<report>{expected.front()});
        // After a stop the context still holds the error and depth of that one report. They are
        // read here because the context is freed below.
        EXPECT_EQ(X509_STORE_CTX_get_error(ctx), expected.front().first);
        EXPECT_EQ(X509_STORE_CTX_get_error_depth(ctx), expected.front().second);
      }
      X509_STORE_CTX_free(ctx);
      sk_X509_free(untrusted);
      X509_STORE_free(store);
    }
  }
}

// The extension cache flags blocks that do not decode, not blocks that are
// merely out of canonical form (the path checks report those).
TEST_F(Rfc3779PathTest, ExtensionCacheFlagsOnlyUndecodableBlocks) {
  QZ_REQUIRE_PEER(rfc3779_test::have_certtool(), "certtool");
  const resources full = res("IPv4:10.0.0.0/8", "AS:1-100");
  // The first two leaves decode but are out of order; the last two do not decode as their
  // extension.
  const struct {
    resources leaf;
    bool invalid;
  } cases[] = {
      {{"301030060402000205003006040200010500", ""}, false},
      {{"", "300c a00a 3008 3006 020105 020101"}, false},
      {{"0500", ""}, true},
      {{"", "3003 020101"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.leaf.addr + c.leaf.asid);
    resources leaf = c.leaf;
    // The spaces only make the hex easier to read. The case is const, so they are removed from a
    // copy.
    std::erase(leaf.asid, ' ');
    ASSERT_TRUE(load(full, full, leaf));
    // Only this one bit is compared, so other flags on the leaf do not disturb the test.
    EXPECT_EQ((X509_get_extension_flags(sk_X509_value(chain_, 0)) & EXFLAG_INVALID) != 0, c.invalid);
  }
}

// The issuer's cached blocks keep their order: the check sorts a copy.
TEST_F(Rfc3779PathTest, CachedBlocksAreNotReordered) {
  QZ_REQUIRE_PEER(rfc3779_test::have_certtool(), "certtool");
  // The same hex as in the path case that is not canonical, here given to the intermediate, so the
  // report moves from depth 0 to depth 1.
  const resources unordered = {"301030060402000205003006040200010500", ""};
  ASSERT_TRUE(load(res("IPv4:10.0.0.0/8, IPv6:2001:db8::/32", nullptr), unordered,
                   res("IPv6:2001:db8::/48, IPv4:10.0.1.0/24", nullptr)));
  EXPECT_EQ(run(X509v3_addr_validate_path), 1);
  EXPECT_EQ(reports, (std::vector<report>{{41, 1}}));
  // Points into the certificate and is not freed here. run shares the certificates by reference,
  // so this is the very object the check has worked on.
  IPAddrBlocks* cached = sk_X509_value(chain_, 1)->rfc3779_addr;
  ASSERT_EQ(sk_IPAddressFamily_num(cached), 2);
  // Address family 2 still comes first; sorting in place would have put family 1 here.
  EXPECT_EQ(X509v3_addr_get_afi(sk_IPAddressFamily_value(cached, 0)), 2u);
}

TEST_F(Rfc3779PathTest, ResourceSetsAgainstAChain) {
  QZ_REQUIRE_PEER(rfc3779_test::have_certtool(), "certtool");
  ASSERT_TRUE(load(res("IPv4:10.0.0.0/8", "AS:1-100"), res("IPv4:inherit", "AS:1-50"),
                   res("IPv4:10.0.1.0/24", "AS:10")));
  const struct {
    const char* addr;
    const char* asid;
    int allow_inheritance;
    int result;
  } cases[] = {
      {"IPv4:10.0.1.0/25", "AS:10", 0, 1},
      {"IPv4:10.0.2.0/24", "AS:11", 0, 0},
      {"IPv4:inherit", "AS:inherit", 0, 0},
      {"IPv4:inherit", "AS:inherit", 1, 1},
      {"IPv6:inherit", "RDI:inherit", 1, 1},
      {"IPv6:::/0", "RDI:1", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.addr) + " " + c.asid);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_sbgp_ipAddrBlock, c.addr);
    ASSERT_NE(ext, nullptr);
    auto* addr = static_cast<IPAddrBlocks*>(X509V3_EXT_d2i(ext));
    // The decoded structure is separate from the extension, so the extension can go and its
    // variable be used again.
    X509_EXTENSION_free(ext);
    ext = X509V3_EXT_conf_nid(nullptr, nullptr, NID_sbgp_autonomousSysNum, c.asid);
    ASSERT_NE(ext, nullptr);
    auto* asid = static_cast<ASIdentifiers*>(X509V3_EXT_d2i(ext));
    X509_EXTENSION_free(ext);
    EXPECT_EQ(X509v3_addr_validate_resource_set(chain_, addr, c.allow_inheritance), c.result);
    EXPECT_EQ(X509v3_asid_validate_resource_set(chain_, asid, c.allow_inheritance), c.result);
    sk_IPAddressFamily_pop_free(addr, IPAddressFamily_free);
    ASIdentifiers_free(asid);
  }
  // A null set asks for nothing and passes, whereas below an empty or null chain fails even for an
  // empty set.
  EXPECT_EQ(X509v3_addr_validate_resource_set(chain_, nullptr, 0), 1);
  EXPECT_EQ(X509v3_asid_validate_resource_set(chain_, nullptr, 0), 1);
  STACK_OF(X509)* empty = sk_X509_new_null();
  IPAddrBlocks* blocks = sk_IPAddressFamily_new_null();
  ASIdentifiers* ids = ASIdentifiers_new();
  EXPECT_EQ(X509v3_addr_validate_resource_set(empty, blocks, 0), 0);
  EXPECT_EQ(X509v3_asid_validate_resource_set(empty, ids, 0), 0);
  EXPECT_EQ(X509v3_addr_validate_resource_set(nullptr, blocks, 0), 0);
  // No family was ever added, so freeing the stack alone is enough.
  sk_IPAddressFamily_free(blocks);
  ASIdentifiers_free(ids);
  sk_X509_free(empty);
}

TEST_F(Rfc3779PathTest, ContextWithoutChainOrCallback) {
  X509_STORE* store = X509_STORE_new();
  X509_STORE_CTX* ctx = X509_STORE_CTX_new();
  ASSERT_EQ(X509_STORE_CTX_init(ctx, store, nullptr, nullptr), 1);
  for (auto* check : {X509v3_addr_validate_path, X509v3_asid_validate_path}) {
    // Reset before each check, so the error seen afterwards was set by this check and not left
    // over from the one before.
    X509_STORE_CTX_set_error(ctx, 0);
    EXPECT_EQ(check(ctx), 0);
    EXPECT_EQ(X509_STORE_CTX_get_error(ctx), 1);
  }
  EXPECT_EQ(X509v3_addr_validate_path(nullptr), 0);
  X509_STORE_CTX_free(ctx);
  X509_STORE_free(store);
}

}  // namespace
