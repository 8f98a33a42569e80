// Strong Extranet IDs: zone/user pairs as asn1crypto reads the DER, DER that
// asn1crypto builds read and printed by us, the zone operations, and an
// existing SXNET that survives every failed addition.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "peer_decode.h"
#include "support/counting_allocator.h"
#include "v3_conf_fixture.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

using qz_test::x509v3_error;
using bytes = std::vector<unsigned char>;

class V3SxnetTest : public qz_test::ExtensionConfTest {
 protected:
  void SetUp() override {
    qz_test::ExtensionConfTest::SetUp();
    // Holds the same pairs as the inline text of the first test, with zone 16 again written in
    // hex.
    load_sections("[ids]\n1 = alice\n0x10 = bob\n");
  }
};

// The SXNET structure of asn1crypto's core types.
constexpr const char sxnet_type[] =
    "type('SX', (core.Sequence,), {'_fields': [('version', core.Integer), ('ids', type('IDS', "
    "(core.SequenceOf,), {'_child_spec': type('ID', (core.Sequence,), {'_fields': [('zone', core.Integer), "
    "('user', core.OctetString)]})}))]})";

std::string user_of(const ASN1_OCTET_STRING* user) {
  return user == nullptr ? "<none>"
                         : std::string(reinterpret_cast<const char*>(user->data), static_cast<std::size_t>(user->length));
}

TEST_F(V3SxnetTest, PairsDecodeInAsn1crypto) {
  if (!qz_test::asn1crypto_available()) GTEST_SKIP() << "asn1crypto is not at hand";
  // Inline pairs and a section must give the same value, so both are held against one expected
  // result.
  for (const char* value : {"1:alice, 0x10:bob", "@ids"}) {
    X509_EXTENSION* ext = extension("SXNetID", value);
    ASSERT_NE(ext, nullptr) << value;
    EXPECT_EQ(qz_test::asn1crypto_eval("(lambda v: (v['version'].native, [(i['zone'].native, i['user'].native) "
                                       "for i in v['ids']]))(" + std::string(sxnet_type) + ".load(der))",
                                       qz_test::extension_value(ext)),
              "(0, [(1, b'alice'), (16, b'bob')])")
        << value;
    X509_EXTENSION_free(ext);
  }
}

TEST_F(V3SxnetTest, Asn1cryptoDerReadAndPrinted) {
  if (!qz_test::asn1crypto_available()) GTEST_SKIP() << "asn1crypto is not at hand";
  // The peer encodes values that the text form here does not produce: version 2, a control
  // character in a user ID, an empty user ID, and a zone of 2^70, too large for an unsigned long.
  const std::string hex = qz_test::asn1crypto_eval(
      std::string(sxnet_type) + "({'version': 2, 'ids': [{'zone': 5, 'user': b'u\\\\x01v'}, "
                                "{'zone': 2**70, 'user': b''}]}).dump().hex()",
      {});
  ASSERT_FALSE(hex.empty());
  X509_EXTENSION* ext = extension("SXNetID", ("DER:" + hex).c_str());
  ASSERT_NE(ext, nullptr);
  // The version is printed one higher than stored, with the stored value in brackets, and the
  // control character appears as a dot. The second argument indents each line by two spaces.
  EXPECT_EQ(qz_test::extension_printed(ext, 2),
            "  Version: 3 (0x2)\n  Zone: 5, User: u.v\n  Zone: 1180591620717411303424, User: ");
  auto* sx = static_cast<SXNET*>(X509V3_EXT_d2i(ext));
  ASSERT_NE(sx, nullptr);
  // Printing replaced the character 1 by a dot; the decoded user ID still has it.
  EXPECT_EQ(user_of(SXNET_get_id_ulong(sx, 5)), "u\x01v");
  // The same 2^70 in hex. A zone of this size can only be looked up by text or as an ASN1_INTEGER.
  EXPECT_EQ(user_of(SXNET_get_id_asc(sx, "0x400000000000000000")), "");
  SXNET_free(sx);
  X509_EXTENSION_free(ext);
}

TEST_F(V3SxnetTest, NewRecordPrintsVersionOne) {
  X509_EXTENSION* ext = extension("SXNetID", "7:x");
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ(qz_test::extension_printed(ext, 0), "Version: 1 (0x0)\nZone: 7, User: x");
  X509_EXTENSION_free(ext);
}

TEST_F(V3SxnetTest, ZoneOperations) {
  SXNET* sx = nullptr;
  // One character over the limit: with length -1 the whole text counts and is refused, while an
  // explicit length of 64 takes just the part that fits.
  const std::string long_user(65, 'u');
  EXPECT_EQ(SXNET_add_id_asc(&sx, "0x10", long_user.c_str(), -1), 0);
  EXPECT_EQ(ERR_get_error(), x509v3_error(X509V3_F_SXNET_ADD_ID_INTEGER, X509V3_R_USER_TOO_LONG));
  // A failed first addition must not leave an empty SXNET behind.
  EXPECT_EQ(sx, nullptr);
  ASSERT_EQ(SXNET_add_id_asc(&sx, "0x10", long_user.c_str(), 64), 1);
  // The explicit length of 3 carries the NUL and the character after it into the user ID.
  ASSERT_EQ(SXNET_add_id_ulong(&sx, 1, "a\0b", 3), 1);
  // Zones are compared as numbers, so the text "1" collides with the 1 added as an unsigned long.
  EXPECT_EQ(SXNET_add_id_asc(&sx, "1", "again", -1), 0);
  EXPECT_EQ(ERR_get_error(), x509v3_error(X509V3_F_SXNET_ADD_ID_INTEGER, X509V3_R_DUPLICATE_ZONE_ID));
  EXPECT_EQ(SXNET_add_id_asc(&sx, "one", "x", -1), 0);
  // Two errors are queued for one bad zone, the conversion's own first and then that of the
  // function that called it.
  EXPECT_EQ(ERR_get_error(), x509v3_error(X509V3_F_S2I_ASN1_INTEGER, X509V3_R_BN_DEC2BN_ERROR));
  EXPECT_EQ(ERR_get_error(), x509v3_error(X509V3_F_SXNET_ADD_ID_ASC, X509V3_R_ERROR_CONVERTING_ZONE));
  // The largest zone stays positive on 32- and 64-bit words alike.
  ASSERT_EQ(SXNET_add_id_ulong(&sx, ULONG_MAX, "max", -1), 1);
  // Zones 16, 1 and ULONG_MAX; none of the refused additions left an entry.
  EXPECT_EQ(sk_SXNETID_num(sx->ids), 3);
  EXPECT_EQ(user_of(SXNET_get_id_asc(sx, "16")), long_user.substr(0, 64));
  EXPECT_EQ(user_of(SXNET_get_id_ulong(sx, 1)), std::string("a\0b", 3));
  EXPECT_EQ(user_of(SXNET_get_id_asc(sx, std::to_string(ULONG_MAX).c_str())), "max");
  // A zone that is merely absent gives null without an error: the next error in the queue is
  // already that of the bad text "x".
  EXPECT_EQ(SXNET_get_id_ulong(sx, 2), nullptr);
  EXPECT_EQ(SXNET_get_id_asc(sx, "x"), nullptr);
  EXPECT_EQ(ERR_get_error(), x509v3_error(X509V3_F_S2I_ASN1_INTEGER, X509V3_R_BN_DEC2BN_ERROR));
  EXPECT_EQ(ERR_get_error(), x509v3_error(X509V3_F_SXNET_GET_ID_ASC, X509V3_R_ERROR_CONVERTING_ZONE));
  ASN1_INTEGER* zone = ASN1_INTEGER_new();
  // In turn a null user, a null target and a null zone; all three give the same error. The zone
  // remains the caller's after these failures and is freed below.
  EXPECT_EQ(SXNET_add_id_INTEGER(&sx, zone, nullptr, 1), 0);
  EXPECT_EQ(SXNET_add_id_INTEGER(nullptr, zone, "x", 1), 0);
  EXPECT_EQ(SXNET_add_id_INTEGER(&sx, nullptr, "x", 1), 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ERR_get_error(), x509v3_error(X509V3_F_SXNET_ADD_ID_INTEGER, X509V3_R_INVALID_NULL_ARGUMENT));
  }
  ASN1_INTEGER_free(zone);
  SXNET_free(sx);
  EXPECT_EQ(ERR_get_error(), 0u);
}

TEST_F(V3SxnetTest, BadPairsAreRefused) {
  const struct {
    const char* value;
    unsigned long error;
  } cases[] = {
      {"1:a, z:b", x509v3_error(X509V3_F_SXNET_ADD_ID_ASC, X509V3_R_ERROR_CONVERTING_ZONE)},
      {"1:a, 1:b", x509v3_error(X509V3_F_SXNET_ADD_ID_INTEGER, X509V3_R_DUPLICATE_ZONE_ID)},
      {"1", x509v3_error(X509V3_F_SXNET_ADD_ID_INTEGER, X509V3_R_INVALID_NULL_ARGUMENT)},
  };
  for (const auto& c : cases) {
    ERR_clear_error();
    EXPECT_EQ(extension("SXNetID", c.value), nullptr) << c.value;
    // A refused pair may queue several errors, so the whole queue is emptied and the expected one
    // may stand anywhere in it.
    bool seen = false;
    while (const unsigned long e = ERR_get_error()) seen = seen || e == c.error;
    EXPECT_TRUE(seen) << c.value;
  }
}

// Each allocation of an addition fails in turn: a failed addition leaves
// the SXNET as it was (none stays none) and the zone with the caller, and
// nothing is left behind; the successful one takes the zone over.
using V3SxnetAllocationTest = qz_test::OpenerTest;

TEST_F(V3SxnetAllocationTest, FailedAdditionsKeepTheSxnetAndTheZone) {
  using qz_test::counting_allocator;
  ASSERT_TRUE(counting_allocator::install());
  // The error queue exists before allocations fail.
  EXPECT_EQ(SXNET_add_id_INTEGER(nullptr, nullptr, nullptr, 0), 0);
  // The call above fails on purpose, so that the error queue is not first set up while allocations
  // are limited and counted.
  ERR_clear_error();
  for (const bool existing : {false, true}) {
    // Lets one more allocation succeed in each round until the addition goes through, so every
    // point of failure is reached without knowing their number.
    for (int succeeding = 0;; ++succeeding) {
      SXNET* sx = nullptr;
      if (existing) ASSERT_EQ(SXNET_add_id_ulong(&sx, 1, "alice", -1), 1);
      SXNET* const before = sx;
      ASN1_INTEGER* zone = ASN1_INTEGER_new();
      ASSERT_EQ(ASN1_INTEGER_set(zone, 2), 1);
      // Taken after the zone and any existing SXNET are made, so a difference later comes from the
      // addition alone.
      const int live = counting_allocator::live_blocks;
      counting_allocator::allocations_left = succeeding;
      const int added = SXNET_add_id_INTEGER(&sx, zone, "bob", -1);
      // The limit covers only the call under test; -1 lifts it again before the checks and the
      // cleanup.
      counting_allocator::allocations_left = -1;
      if (added == 1) {
        ASSERT_NE(sx, nullptr);
        EXPECT_EQ(sk_SXNETID_num(sx->ids), existing ? 2 : 1);
        EXPECT_EQ(user_of(SXNET_get_id_ulong(sx, 2)), "bob");
        // Guards against a loop that ends too early: at least three allocations must have been
        // needed, or five when the SXNET itself had to be made.
        EXPECT_GE(succeeding, existing ? 3 : 5);
        // Frees the zone as well, which is why this branch does not free it separately.
        SXNET_free(sx);
        break;
      }
      EXPECT_EQ(ERR_GET_REASON(ERR_get_error()), ERR_R_MALLOC_FAILURE & 0xfff) << succeeding;
      ERR_clear_error();
      EXPECT_EQ(sx, before) << succeeding;
      EXPECT_EQ(counting_allocator::live_blocks, live) << succeeding;
      if (existing) {
        EXPECT_EQ(sk_SXNETID_num(sx->ids), 1) << succeeding;
        EXPECT_EQ(user_of(SXNET_get_id_ulong(sx, 1)), "alice") << succeeding;
      }
      // Reading the zone back shows that the failed call neither freed nor changed it.
      EXPECT_EQ(ASN1_INTEGER_get(zone), 2) << succeeding;
      ASN1_INTEGER_free(zone);
      SXNET_free(sx);
    }
  }
  EXPECT_EQ(ERR_get_error(), 0u);
}

}  // namespace
