// Algorithm identifiers, the digest-info pair and the validity period.
#include <gtest/gtest.h>

#include <string>

#include "crypto/asn1/asn1_test_util.h"
#include "support/opener_fixture.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"

namespace {

using namespace asn1_test;

// Both constants are whole elements, tag and length included: 11 bytes for SHA-256 and 7 for
// SHA-1. The sequence lengths in the tests add up from these.
constexpr const char* sha256_oid = "06 09 60 86 48 01 65 03 04 02 01";
constexpr const char* sha1_oid = "06 05 2B 0E 03 02 1A";

int nid(const char* short_name) { return OBJ_sn2nid(short_name); }

class AlgorTest : public qz_test::OpenerTest {
 protected:
  // The caller frees the result. V_ASN1_NULL gives an explicit NULL parameter (05 00), while
  // V_ASN1_UNDEF gives no parameter at all.
  X509_ALGOR* algor(int nid, int ptype) {
    X509_ALGOR* a = X509_ALGOR_new();
    EXPECT_EQ(X509_ALGOR_set0(a, OBJ_nid2obj(nid), ptype, nullptr), 1);
    return a;
  }
};

TEST_F(AlgorTest, Set0AndEncoding) {
  X509_ALGOR* a = algor(nid("SHA256"), V_ASN1_NULL);
  // 0D is 13: 11 bytes of identifier and 2 of NULL.
  EXPECT_EQ(encode(i2d_X509_ALGOR, a), hex(std::string("30 0D ") + sha256_oid + " 05 00"));
  // 0 keeps the parameter, -1 removes it.
  ASSERT_EQ(X509_ALGOR_set0(a, OBJ_nid2obj(nid("SHA1")), 0, nullptr), 1);
  EXPECT_EQ(encode(i2d_X509_ALGOR, a), hex(std::string("30 09 ") + sha1_oid + " 05 00"));
  ASSERT_EQ(X509_ALGOR_set0(a, OBJ_nid2obj(nid("SHA1")), V_ASN1_UNDEF, nullptr), 1);
  EXPECT_EQ(a->parameter, nullptr);
  EXPECT_EQ(encode(i2d_X509_ALGOR, a), hex(std::string("30 07 ") + sha1_oid));
  // A new parameter made for ptype 0 stays unset, and does not encode.
  ASSERT_EQ(X509_ALGOR_set0(a, OBJ_nid2obj(nid("SHA1")), 0, nullptr), 1);
  ASSERT_NE(a->parameter, nullptr);
  EXPECT_EQ(a->parameter->type, V_ASN1_UNDEF);
  X509_ALGOR_free(a);
  // With no structure to fill, the call reports 0.
  EXPECT_EQ(X509_ALGOR_set0(nullptr, nullptr, V_ASN1_NULL, nullptr), 0);
}

TEST_F(AlgorTest, Get0) {
  X509_ALGOR* a = algor(nid("SHA1"), V_ASN1_UNDEF);
  const ASN1_OBJECT* obj = nullptr;
  int ptype = 99;
  // The address of ptype serves as a marker that no parameter could have. Without a parameter
  // ptype is overwritten (99 becomes V_ASN1_UNDEF) but pval is left alone, so callers must look at
  // the type before using the value.
  const void* pval = &ptype;
  X509_ALGOR_get0(&obj, &ptype, &pval, a);
  EXPECT_EQ(OBJ_obj2nid(obj), nid("SHA1"));
  EXPECT_EQ(ptype, V_ASN1_UNDEF);
  EXPECT_EQ(pval, &ptype);
  // The algorithm takes over this string: get0 returns the very same pointer, and X509_ALGOR_free
  // releases it, so it is not freed separately.
  ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
  ASSERT_EQ(X509_ALGOR_set0(a, OBJ_nid2obj(nid("SHA1")), V_ASN1_OCTET_STRING, os), 1);
  // An output that isn't wanted may be null.
  X509_ALGOR_get0(nullptr, &ptype, &pval, a);
  EXPECT_EQ(ptype, V_ASN1_OCTET_STRING);
  EXPECT_EQ(pval, os);
  X509_ALGOR_free(a);
}

TEST_F(AlgorTest, SetMdFollowsTheDigestsFlag) {
  for (const EVP_MD* md : {EVP_md5(), EVP_sha1(), EVP_sha256()}) {
    X509_ALGOR* a = X509_ALGOR_new();
    X509_ALGOR_set_md(a, md);
    EXPECT_EQ(OBJ_obj2nid(a->algorithm), EVP_MD_type(md));
    // The expectation comes from each digest's own flag, not from a table here: with the flag the
    // parameter is left out, without it an explicit NULL is written.
    if (EVP_MD_flags(md) & EVP_MD_FLAG_DIGALGID_ABSENT) {
      EXPECT_EQ(a->parameter, nullptr) << EVP_MD_type(md);
    } else {
      ASSERT_NE(a->parameter, nullptr);
      EXPECT_EQ(a->parameter->type, V_ASN1_NULL);
    }
    X509_ALGOR_free(a);
  }
  // A null algorithm has to be tolerated; there is no result to check, so returning at all is the
  // test.
  X509_ALGOR_set_md(nullptr, EVP_sha1());
}

TEST_F(AlgorTest, CompareAndCopy) {
  // An absent parameter and an explicit NULL count as different, in either argument order, even
  // though the digest is the same.
  X509_ALGOR* absent = algor(nid("SHA1"), V_ASN1_UNDEF);
  X509_ALGOR* null_param = algor(nid("SHA1"), V_ASN1_NULL);
  X509_ALGOR* other = algor(nid("SHA256"), V_ASN1_NULL);
  // Starts as MD5 so that a copy that changed nothing would fail the comparison.
  X509_ALGOR* copy = algor(nid("MD5"), V_ASN1_NULL);
  EXPECT_EQ(X509_ALGOR_cmp(absent, absent), 0);
  EXPECT_NE(X509_ALGOR_cmp(absent, null_param), 0);
  EXPECT_NE(X509_ALGOR_cmp(null_param, absent), 0);
  EXPECT_NE(X509_ALGOR_cmp(null_param, other), 0);
  ASSERT_EQ(X509_ALGOR_copy(copy, null_param), 1);
  EXPECT_EQ(X509_ALGOR_cmp(copy, null_param), 0);
  // The copy has a parameter of its own, which is why both structures can be freed at the end.
  EXPECT_NE(copy->parameter, null_param->parameter);
  // Copying from a source without a parameter must also remove the one the target already has.
  ASSERT_EQ(X509_ALGOR_copy(copy, absent), 1);
  EXPECT_EQ(copy->parameter, nullptr);
  EXPECT_EQ(X509_ALGOR_cmp(copy, absent), 0);
  EXPECT_EQ(X509_ALGOR_copy(nullptr, absent), 0);
  EXPECT_EQ(X509_ALGOR_copy(copy, nullptr), 0);
  for (X509_ALGOR* a : {absent, null_param, other, copy}) X509_ALGOR_free(a);
}

TEST_F(AlgorTest, RecordsRoundTrip) {
  // The outer lengths add up from the parts: X509_SIG is 15 + 34 = 49 (31), X509_VAL is two times
  // of 15 bytes each = 30 (1E), and X509_ALGORS is 13 + 9 = 22 (16).
  struct {
    const char* name;
    std::string der;
  } cases[] = {
      {"X509_SIG", std::string("30 31 30 0D ") + sha256_oid + " 05 00 04 20" +
                       " 000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F"},
      {"X509_VAL", "30 1E 17 0D 32 36 31 32 32 37 30 30 30 30 30 30 5A"
                   " 17 0D 32 37 30 31 32 37 30 30 30 30 30 30 5A"},
      {"X509_ALGORS", std::string("30 16 30 0B ") + sha256_oid + " 30 07 " + sha1_oid},
  };
  for (const auto& c : cases) {
    bytes der = hex(c.der);
    // The decoders advance p past what they consumed, so it is a separate cursor and der stays
    // intact for the comparisons after the branches.
    const unsigned char* p = der.data();
    bytes again;
    std::string name = c.name;
    if (name == "X509_SIG") {
      X509_SIG* sig = d2i_X509_SIG(nullptr, &p, static_cast<long>(der.size()));
      ASSERT_NE(sig, nullptr);
      const X509_ALGOR* alg = nullptr;
      const ASN1_OCTET_STRING* digest = nullptr;
      X509_SIG_get0(sig, &alg, &digest);
      // The getter lends the structure's own members, so neither pointer is freed and both die
      // with sig.
      EXPECT_EQ(alg, sig->algor);
      EXPECT_EQ(digest, sig->digest);
      EXPECT_EQ(digest->length, 32);
      again = encode(i2d_X509_SIG, sig);
      X509_SIG_free(sig);
    } else if (name == "X509_VAL") {
      X509_VAL* val = d2i_X509_VAL(nullptr, &p, static_cast<long>(der.size()));
      ASSERT_NE(val, nullptr);
      // -1 means the first time is the earlier one; the two lie a month apart.
      EXPECT_EQ(ASN1_TIME_compare(val->notBefore, val->notAfter), -1);
      again = encode(i2d_X509_VAL, val);
      X509_VAL_free(val);
    } else {
      X509_ALGORS* list = d2i_X509_ALGORS(nullptr, &p, static_cast<long>(der.size()));
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(sk_X509_ALGOR_num(list), 2);
      again = encode(i2d_X509_ALGORS, list);
      // Freeing through the item releases the algorithms along with the list that holds them.
      ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(list), X509_ALGORS_item());
    }
    EXPECT_EQ(again, der) << c.name;
    EXPECT_EQ(p, der.data() + der.size()) << c.name;
  }
  // Each field is required.
  bytes missing = hex(std::string("30 0F 30 0D ") + sha256_oid + " 05 00");
  const unsigned char* p = missing.data();
  // The outer length 0F covers just the 15-byte algorithm, so the input ends where the digest
  // should begin.
  EXPECT_EQ(d2i_X509_SIG(nullptr, &p, static_cast<long>(missing.size())), nullptr);
  EXPECT_TRUE(queue_has(ASN1_R_FIELD_MISSING));
}

// Universal tag 0 is the end-of-contents marker and never a value: an ANY
// holding it, primitive or constructed, empty or not, fails the decode at
// that element (a value of type 0 would encode as the marker itself), and
// a value that the decode was given is released.
TEST_F(AlgorTest, EndOfContentsIsNoParameter) {
  const std::string sha256 = sha256_oid;
  // 20 is tag 0 with the constructed bit set, 00 the primitive form. The sequence lengths are
  // right in each case (11 + 2, 11 + 4, 11 + 3), so the tag is the only thing left to object to.
  for (const std::string der : {"30 0D " + sha256 + " 20 00", "30 0F " + sha256 + " 20 02 05 00",
                                "30 0E " + sha256 + " 00 01 FF"}) {
    const bytes in = hex(der);
    const unsigned char* p = in.data();
    X509_ALGOR* a = X509_ALGOR_new();
    EXPECT_EQ(d2i_X509_ALGOR(&a, &p, static_cast<long>(in.size())), nullptr) << der;
    EXPECT_EQ(a, nullptr) << der;
    EXPECT_EQ(ERR_GET_FUNC(ERR_peek_error()), ASN1_F_ASN1_D2I_EX_PRIMITIVE) << der;
    // Draining also empties the queue, so the peek in the next round sees that round's error and
    // not this one.
    EXPECT_EQ(drain_reasons().at(0), ASN1_R_UNEXPECTED_EOC) << der;
  }
  // The same rule holds for an ANY decoded on its own, outside any sequence.
  for (const char* der : {"00 00", "20 00", "20 02 05 00"}) {
    const bytes in = hex(der);
    const unsigned char* p = in.data();
    EXPECT_EQ(d2i_ASN1_TYPE(nullptr, &p, static_cast<long>(in.size())), nullptr) << der;
    EXPECT_EQ(drain_reasons().at(0), ASN1_R_UNEXPECTED_EOC) << der;
  }
  // A context-specific tag 0 is a value like any other.
  const bytes tagged = hex("30 0F " + sha256 + " A0 02 05 00");
  const unsigned char* p = tagged.data();
  X509_ALGOR* a = d2i_X509_ALGOR(nullptr, &p, static_cast<long>(tagged.size()));
  ASSERT_NE(a, nullptr);
  // A type without a universal tag is kept as V_ASN1_OTHER with its complete encoding, header
  // included, which is what lets it encode again unchanged.
  EXPECT_EQ(a->parameter->type, V_ASN1_OTHER);
  EXPECT_EQ(encode(i2d_X509_ALGOR, a), tagged);
  X509_ALGOR_free(a);
}

}  // namespace
