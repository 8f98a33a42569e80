/*
 * Checks how group lists, point formats and keys are looked up, parsed and matched between the two
 * sides. Most tests write the own and peer lists, the Suite B flags, the security level or the
 * negotiated suite straight onto one connection and then ask the library about it. These settings
 * stay in force from one assertion to the next, so the order of the lines within a test matters.
 * The group table is compared with a copy of the IANA registry, and the certificate test depends
 * on an external certtool.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ssl/cert_local.h"
#include "ssl/ssl_cipher_local.h"
#include "ssl/t1_groups_local.h"
#include "ssl/t1_sigalgs_local.h"
#include "support/missing_peer.h"
#include "support/raised_error.h"
#include "tests/ssl/certtool_credentials.h"
#include "tests/ssl/version_conn_fixture.h"
#include "tolvane/ec.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

using groups = std::vector<std::uint16_t>;

class GroupsTest : public ssl_test::TlsConnTest {
 protected:
  void SetUp() override {
    ssl_test::TlsConnTest::SetUp();
    // The 1 makes the connection a server; tests that need the client's view set ssl_->server to 0
    // afterwards.
    make(TLS_method(), 1);
  }

  groups supported() {
    const std::uint16_t* list = nullptr;
    std::size_t len = 0;
    tls1_get_supported_groups(ssl_.get(), &list, &len);
    // Copied into a vector so that lists can be compared by value; the array itself is not the
    // test's to free.
    return groups(list, list + len);
  }
  std::vector<unsigned char> formats() {
    const unsigned char* list = nullptr;
    std::size_t len = 0;
    tls1_get_formatlist(ssl_.get(), &list, &len);
    return std::vector<unsigned char>(list, list + len);
  }
  // Replaces all certificate flags rather than adding to them, so suiteb(0) turns Suite B off
  // again.
  void suiteb(std::uint32_t flags) { ssl_->cert->cert_flags = flags; }
  void negotiating(unsigned long suite_id) {
    // Only the id is filled in. The object is a member because the connection keeps its address,
    // not a copy.
    cipher_.id = static_cast<std::uint32_t>(suite_id);
    ssl_->s3->tmp.new_cipher = &cipher_;
  }

  SSL_CIPHER cipher_{};
};

// IANA's supported-groups registry: code point -> name, single values only.
std::map<unsigned, std::string> iana_groups() {
  std::map<unsigned, std::string> out;
  // A file that cannot be opened leaves the map empty, which the size check in the caller catches.
  std::ifstream in(std::string(QZ_VECTORS_DIR) + "/iana/tls-parameters-8.csv");
  std::string line;
  while (std::getline(in, line)) {
    unsigned value = 0;
    char name[64] = {};
    int used = 0;
    // A row such as 23,secp256r1,... gives 23 and the name, with used at 12, the comma after it. A
    // first field that is a range, like 31-255, stops at the dash and yields one item only. The
    // comma test drops names cut off at 63 characters; %n does not count towards the 2.
    if (std::sscanf(line.c_str(), "%u,%63[^,]%n", &value, name, &used) == 2 &&
        line[static_cast<std::size_t>(used)] == ',') {
      out[value] = name;
    }
  }
  return out;
}

std::string lower(std::string s) {
  // The parameter is unsigned char because std::tolower is undefined for negative values, which a
  // plain char may hold.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

TEST_F(GroupsTest, TableRowsAreTheRegistryCodePoints) {
  const auto iana = iana_groups();
  // Guards against a registry that is missing or failed to parse.
  ASSERT_GT(iana.size(), 40u);
  // The object table names two prime curves by their X9.62 names.
  const std::map<std::string, std::string> x962 = {{"prime192v1", "secp192r1"},
                                                   {"prime256v1", "secp256r1"}};
  for (std::uint16_t id = 1; id <= 30; ++id) {
    const TLS_GROUP_INFO* row = tls1_group_id_lookup(id);
    ASSERT_NE(row, nullptr) << id;
    // Follows the row from id to nid to name and compares that with the registry, ignoring letter
    // case; the lookup by nid must then lead back to the same id.
    std::string name = OBJ_nid2sn(row->nid);
    if (x962.count(name)) name = x962.at(name);
    ASSERT_TRUE(iana.count(id)) << id;
    EXPECT_EQ(lower(name), lower(iana.at(id))) << id;
    EXPECT_EQ(tls1_nid2group_id(row->nid), id);
    // The expected field type comes from the name and the position: names beginning with sect are
    // binary curves, 29 and 30 (X25519 and X448) are custom, and the rest are prime.
    const bool binary = name.rfind("sect", 0) == 0;
    const bool custom = id >= 29;
    EXPECT_EQ(row->flags & TLS_CURVE_TYPE,
              custom ? TLS_CURVE_CUSTOM : (binary ? TLS_CURVE_CHAR2 : TLS_CURVE_PRIME))
        << id;
  }
  // 0 and 31 lie just outside the table on either side.
  EXPECT_EQ(tls1_group_id_lookup(0), nullptr);
  EXPECT_EQ(tls1_group_id_lookup(31), nullptr);
  EXPECT_EQ(tls1_group_id_lookup(30)->nid, NID_X448);
  EXPECT_EQ(tls1_group_id_lookup(30)->secbits, 224);
  EXPECT_EQ(tls1_group_id_lookup(25)->secbits, 256);
  // A curve without a row maps to 0, which is therefore free to mean no group.
  EXPECT_EQ(tls1_nid2group_id(NID_secp112r1), 0);
}

TEST_F(GroupsTest, ListStrings) {
  struct list_case {
    const char* text;
    groups expected;  // empty: refused
    int syntax_ok = 0;  // the check without a list only parses the names
  };
  // Names may be NIST or object names, with blanks around them, and the order is kept: the third
  // text gives 23, 25, 28, 1. Duplicates are judged by curve and not by spelling, so P-256 next to
  // prime256v1 is refused.
  const list_case cases[] = {
      {"P-256:X25519", {23, 29}},
      {" P-384 : X448 ", {24, 30}},
      {"prime256v1:secp521r1:brainpoolP512r1:sect163k1", {23, 25, 28, 1}},
      {"P-256:prime256v1", {}},  // one curve twice
      {"X25519:X25519", {}},
      {"secp112r1", {}, 1},      // a curve outside the table
      {"brainpoolP256r1xxxxx", {}},  // 20 characters
      {"no-such-curve", {}},
      {"X25519::X448", {}},      // an empty element
      {"", {}},
  };
  for (const list_case& c : cases) {
    SCOPED_TRACE(c.text);
    // Allocated on the heap because a successful call replaces the array. The old value 29 makes
    // it visible that a refused text changes nothing.
    std::uint16_t* list = copy_of<std::uint16_t>({29});
    std::size_t len = 1;
    const int ok = tls1_set_groups_list(&list, &len, c.text);
    EXPECT_EQ(ok, c.expected.empty() ? 0 : 1);
    // Without a list to fill, the same text is only checked. secp112r1 passes here although it has
    // no group id, which is what syntax_ok records.
    EXPECT_EQ(tls1_set_groups_list(nullptr, nullptr, c.text), ok | c.syntax_ok);
    if (ok) {
      EXPECT_EQ(groups(list, list + len), c.expected);
    } else {
      EXPECT_EQ(groups(list, list + len), groups{29});  // left as it was
    }
    CRYPTO_free(list, __FILE__, __LINE__);
  }
  // All thirty fit; the accumulator holds no more.
  std::string all;
  for (std::uint16_t id = 1; id <= 30; ++id) {
    all += std::string(all.empty() ? "" : ":") + OBJ_nid2sn(tls1_group_id_lookup(id)->nid);
  }
  EXPECT_EQ(tls1_set_groups_list(nullptr, nullptr, all.c_str()), 1);
  // The 31st name is refused for want of room and not because it is outside the table: the next
  // line shows that this check accepts secp112r1 in a short list.
  EXPECT_EQ(tls1_set_groups_list(nullptr, nullptr, (all + ":secp112r1").c_str()), 0);
  EXPECT_EQ(tls1_set_groups_list(nullptr, nullptr, "secp112r1:secp160k1"), 1);
}

TEST_F(GroupsTest, NidArrays) {
  std::uint16_t* list = nullptr;
  std::size_t len = 0;
  int nids[] = {NID_prime256v1, NID_X25519};
  // A count of zero is an error of its own, not a way to clear the list.
  EXPECT_EQ(tls1_set_groups(&list, &len, nids, 0), 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_TLS1_SET_GROUPS, SSL_R_BAD_LENGTH,
                                   "ssl/t1_groups_set"}));
  ASSERT_EQ(tls1_set_groups(&list, &len, nids, 2), 1);
  EXPECT_EQ(groups(list, list + len), (groups{23, 29}));
  // The first entry is valid and the second is not, so this also shows that an array is taken
  // whole or not at all. The list from the successful call survives both refusals.
  int outside[] = {NID_secp384r1, NID_secp112r1};
  int twice[] = {NID_X448, NID_X448};
  EXPECT_EQ(tls1_set_groups(&list, &len, outside, 2), 0);
  EXPECT_EQ(tls1_set_groups(&list, &len, twice, 2), 0);
  EXPECT_EQ(groups(list, list + len), (groups{23, 29}));
  CRYPTO_free(list, __FILE__, __LINE__);
}

TEST_F(GroupsTest, ControlCommandsSetTheOwnLists) {
  EXPECT_EQ(SSL_CTX_ctrl(ctx_.get(), SSL_CTRL_SET_GROUPS_LIST, 0, const_cast<char*>("X448:P-384")),
            1);
  EXPECT_EQ(groups(ctx_->supportedgroups, ctx_->supportedgroups + ctx_->supportedgroups_len),
            (groups{30, 24}));
  int nids[] = {NID_secp521r1};
  // For an array of nids the number argument is the count of entries; for the string form above it
  // is 0.
  EXPECT_EQ(SSL_ctrl(ssl_.get(), SSL_CTRL_SET_GROUPS, 1, nids), 1);
  EXPECT_EQ(supported(), groups{25});
  // With no context the command only checks the text and stores nothing, so P-256 passes and the
  // unknown P-257 fails.
  EXPECT_EQ(SSL_CTX_ctrl(nullptr, SSL_CTRL_SET_GROUPS_LIST, 0, const_cast<char*>("P-256")), 1);
  EXPECT_EQ(SSL_CTX_ctrl(nullptr, SSL_CTRL_SET_GROUPS_LIST, 0, const_cast<char*>("P-257")), 0);
}

TEST_F(GroupsTest, OwnListsAndSuiteB) {
  // The default order when no own list is set: X25519, P-256, X448, P-521, P-384.
  EXPECT_EQ(supported(), (groups{29, 23, 30, 25, 24}));
  EXPECT_EQ(formats(), (std::vector<unsigned char>{0, 1, 2}));
  set_own_groups({24, 23});
  EXPECT_EQ(supported(), (groups{24, 23}));
  // Suite B overrides the own list set above: only P-384 is left, and format 2, compressed points
  // on binary curves, drops out.
  suiteb(SSL_CERT_FLAG_SUITEB_192_LOS);
  EXPECT_EQ(supported(), groups{24});
  EXPECT_EQ(formats(), (std::vector<unsigned char>{0, 1}));
  suiteb(SSL_CERT_FLAG_SUITEB_128_LOS);
  EXPECT_EQ(supported(), (groups{23, 24}));
  suiteb(SSL_CERT_FLAG_SUITEB_128_LOS_ONLY);
  EXPECT_EQ(supported(), groups{23});
}

TEST_F(GroupsTest, SharedGroupFollowsThePreferredSide) {
  set_own_groups({29, 23});
  set_peer_groups({23, 30, 29});
  // By default the peer's order decides. Walking 23, 30, 29 and skipping 30, which is not ours,
  // puts 23 at index 0 and 29 at index 1; index 2 is past the end and gives 0. An argument of -1
  // asks for the count and -2 for the group to use.
  EXPECT_EQ(tls1_shared_group(ssl_.get(), 0), 23);
  EXPECT_EQ(tls1_shared_group(ssl_.get(), 1), 29);
  EXPECT_EQ(tls1_shared_group(ssl_.get(), 2), 0);
  EXPECT_EQ(tls1_shared_group(ssl_.get(), -1), 2);
  EXPECT_EQ(tls1_shared_group(ssl_.get(), -2), 23);
  ssl_->options |= SSL_OP_CIPHER_SERVER_PREFERENCE;
  // Server preference walks the own list instead, so 29 comes first.
  EXPECT_EQ(tls1_shared_group(ssl_.get(), 0), 29);
  EXPECT_EQ(tls1_shared_group(ssl_.get(), -2), 29);
  // Suite B: the suite names the group.
  suiteb(SSL_CERT_FLAG_SUITEB_128_LOS);
  negotiating(0x0300C02C);
  EXPECT_EQ(tls1_shared_group(ssl_.get(), -2), 24);
  negotiating(0x0300C02F);
  EXPECT_EQ(tls1_shared_group(ssl_.get(), -2), 0);
  ssl_->server = 0;
  // Only a server works out shared groups; for a client even the count is 0.
  EXPECT_EQ(tls1_shared_group(ssl_.get(), -1), 0);
}

TEST_F(GroupsTest, SecurityLevelRemovesWeakGroups) {
  set_own_groups({15, 23});  // secp160k1 has 80 bits
  set_peer_groups({15, 23});
  EXPECT_EQ(tls1_shared_group(ssl_.get(), -1), 2);
  ssl_->cert->sec_level = 2;  // 112 bits
  // With group 15 filtered out the indexes close up: 23 moves from index 1 to index 0.
  EXPECT_EQ(tls1_shared_group(ssl_.get(), -1), 1);
  EXPECT_EQ(tls1_shared_group(ssl_.get(), 0), 23);
  EXPECT_EQ(tls_curve_allowed(ssl_.get(), 15, SSL_SECOP_CURVE_CHECK), 0);
  EXPECT_EQ(tls_curve_allowed(ssl_.get(), 23, SSL_SECOP_CURVE_CHECK), 1);
  // A group outside the table has no strength to compare and is refused.
  EXPECT_EQ(tls_curve_allowed(ssl_.get(), 31, SSL_SECOP_CURVE_CHECK), 0);
}

TEST_F(GroupsTest, GroupChecks) {
  // A server whose peer sent no list accepts any known group.
  EXPECT_EQ(tls1_check_group_id(ssl_.get(), 1, 0), 1);
  EXPECT_EQ(tls1_check_group_id(ssl_.get(), 0, 0), 0);
  EXPECT_EQ(tls1_check_group_id(ssl_.get(), 31, 0), 0);
  EXPECT_EQ(tls1_check_group_id(ssl_.get(), 1, 1), 0);  // not in the default list
  set_peer_groups({23});
  // The last argument asks for the own list to be checked as well. 29 is in the default list, so
  // it is the peer's list that refuses it here.
  EXPECT_EQ(tls1_check_group_id(ssl_.get(), 29, 1), 0);
  EXPECT_EQ(tls1_check_group_id(ssl_.get(), 23, 1), 1);
  ssl_->server = 0;
  EXPECT_EQ(tls1_check_group_id(ssl_.get(), 29, 1), 1);  // a client ignores the peer's list
  ssl_->server = 1;
  suiteb(SSL_CERT_FLAG_SUITEB_128_LOS);
  negotiating(0x0300C02B);
  // Emptied so that the peer's list cannot be the cause: 24 is refused below because the suite
  // allows only 23.
  set_peer_groups({});
  EXPECT_EQ(tls1_check_group_id(ssl_.get(), 24, 1), 0);
  EXPECT_EQ(tls1_check_group_id(ssl_.get(), 23, 1), 1);
  EXPECT_EQ(tls1_check_ec_tmp_key(ssl_.get(), 0x0300C02B), 1);
  EXPECT_EQ(tls1_check_ec_tmp_key(ssl_.get(), 0x0300C02F), 0);
  suiteb(0);
  EXPECT_EQ(tls1_check_ec_tmp_key(ssl_.get(), 0x0300C02F), 0);  // the peer offered nothing
  // Now 30 is common to the peer and the default list, and the same suite is accepted.
  set_peer_groups({30});
  EXPECT_EQ(tls1_check_ec_tmp_key(ssl_.get(), 0x0300C02F), 1);
}

using ssl_test::pkey_ptr;

pkey_ptr ec_key(int nid, point_conversion_form_t form) {
  EC_KEY* ec = EC_KEY_new_by_curve_name(nid);
  EXPECT_NE(ec, nullptr);
  // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(EC_KEY_generate_key(ec), 1);
  EC_KEY_set_conv_form(ec, form);
  pkey_ptr key(EVP_PKEY_new());
  EXPECT_EQ(EVP_PKEY_set1_EC_KEY(key.get(), ec), 1);
  // EVP_PKEY_set1_EC_KEY took its own reference, so this releases only the one held here.
  EC_KEY_free(ec);
  return key;
}

TEST_F(GroupsTest, PointFormatOfAKey) {
  // Format 0 is uncompressed, 1 compressed on a prime curve and 2 compressed on a binary curve.
  // The first key therefore needs 1 in the peer's list, the second needs 2 and the third 0.
  const pkey_ptr compressed = ec_key(NID_prime256v1, POINT_CONVERSION_COMPRESSED);
  const pkey_ptr binary = ec_key(NID_sect283k1, POINT_CONVERSION_COMPRESSED);
  const pkey_ptr plain = ec_key(NID_prime256v1, POINT_CONVERSION_UNCOMPRESSED);
  EXPECT_EQ(tls1_get_group_id(plain.get()), 23);
  EXPECT_EQ(tls1_get_group_id(binary.get()), 9);
  EXPECT_EQ(tls1_check_pkey_comp(ssl_.get(), compressed.get()), 1);  // the peer sent no list
  set_peer_formats({0});
  EXPECT_EQ(tls1_check_pkey_comp(ssl_.get(), compressed.get()), 0);
  EXPECT_EQ(tls1_check_pkey_comp(ssl_.get(), plain.get()), 1);
  set_peer_formats({0, 1});
  EXPECT_EQ(tls1_check_pkey_comp(ssl_.get(), compressed.get()), 1);
  EXPECT_EQ(tls1_check_pkey_comp(ssl_.get(), binary.get()), 0);
  set_peer_formats({2});
  EXPECT_EQ(tls1_check_pkey_comp(ssl_.get(), binary.get()), 1);
  // TLS 1.3 has no point formats to agree on.
  make(tlsv1_3_method(), 1);
  // The same list refused the compressed key earlier in this test.
  set_peer_formats({0});
  EXPECT_EQ(tls1_check_pkey_comp(ssl_.get(), compressed.get()), 1);
}

TEST_F(GroupsTest, CertificateParameters) {
  QZ_REQUIRE_PEER(x509_test::have_certtool() && !x509_test::fixture_dir().empty(), "certtool");
  const ssl_test::x509_ptr cert = ssl_test::certtool_cert("ecdsa");  // P-256
  ASSERT_NE(cert, nullptr);
  set_own_groups({29});
  EXPECT_EQ(tls1_check_cert_param(ssl_.get(), cert.get(), 1), 1);  // a server's own list is not asked
  ssl_->server = 0;
  // A client does check its own list, and {29} lacks the certificate's group 23.
  EXPECT_EQ(tls1_check_cert_param(ssl_.get(), cert.get(), 1), 0);
  set_own_groups({23});
  EXPECT_EQ(tls1_check_cert_param(ssl_.get(), cert.get(), 1), 1);
  // Suite B wants ECDSA with SHA-256 among the shared schemes for P-256.
  suiteb(SSL_CERT_FLAG_SUITEB_128_LOS);
  SIGALG_LOOKUP sha384{};
  sha384.sigandhash = NID_ecdsa_with_SHA384;
  SIGALG_LOOKUP sha256{};
  sha256.sigandhash = NID_ecdsa_with_SHA256;
  // The unsuitable scheme comes first, so a length of 1 hides the SHA-256 entry and a length of 2
  // reveals it.
  const SIGALG_LOOKUP* shared[] = {&sha384, &sha256};
  ssl_->shared_sigalgs = shared;
  ssl_->shared_sigalgslen = 1;
  EXPECT_EQ(tls1_check_cert_param(ssl_.get(), cert.get(), 1), 0);
  // With 0 as the last argument the signature schemes are not consulted, and the certificate
  // passes on its group alone.
  EXPECT_EQ(tls1_check_cert_param(ssl_.get(), cert.get(), 0), 1);
  ssl_->shared_sigalgslen = 2;
  EXPECT_EQ(tls1_check_cert_param(ssl_.get(), cert.get(), 1), 1);
  // The array is on the stack and must not stay attached to the connection after the test.
  ssl_->shared_sigalgs = nullptr;
  ssl_->shared_sigalgslen = 0;
}

}  // namespace
