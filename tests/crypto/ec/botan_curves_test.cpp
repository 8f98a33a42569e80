// Every curve that Botan knows and the table holds too: the same numbers in
// both. The curves are matched by OID.
#include "ec_support.h"
#include "tolvane/objects.h"

#ifdef QZ_HAVE_PEER_BOTAN
#include <botan/ec_group.h>
#endif

namespace {

using namespace ec_test;
using EcBotanTest = ec_test::EcOpenerTest;

#ifdef QZ_HAVE_PEER_BOTAN
// Both libraries use big-endian octets here, so the value crosses without any reordering. The
// caller owns the new number.
bn_ptr from_botan(const Botan::BigInt& v) {
  const std::vector<uint8_t> bytes = Botan::BigInt::encode(v);
  return bn_ptr(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}
#endif

TEST_F(EcBotanTest, CurvesAgreeWithBotan) {
#ifndef QZ_HAVE_PEER_BOTAN
  GTEST_SKIP() << "Botan is not linked";
#else
  ctx_ptr ctx(BN_CTX_new());
  int compared = 0;
  for (const std::string& name : Botan::EC_Group::known_named_groups()) {
    const Botan::EC_Group peer(name);
    // The 1 admits only the dotted numeric form, so a name can never be matched by accident.
    ASN1_OBJECT* oid = OBJ_txt2obj(peer.get_curve_oid().to_string().c_str(), 1);
    const int nid = OBJ_obj2nid(oid);
    ASN1_OBJECT_free(oid);
    // An identifier unknown to the object table gives nid 0, and a known one may still have no
    // curve; both end in a null group and are skipped.
    group_ptr group(nid == 0 ? nullptr : EC_GROUP_new_by_curve_name(nid));
    // Failed lookups may leave entries, which must not reach the next curve.
    ERR_clear_error();
    if (group == nullptr) {
      std::printf("%s: not a built-in curve here\n", name.c_str());
      continue;
    }
    SCOPED_TRACE(name);
    bn_ptr p(BN_new()), a(BN_new()), b(BN_new()), x(BN_new()), y(BN_new());
    ASSERT_TRUE(EC_GROUP_get_curve(group.get(), p.get(), a.get(), b.get(), ctx.get()));
    ASSERT_TRUE(EC_POINT_get_affine_coordinates(group.get(), EC_GROUP_get0_generator(group.get()),
                                                x.get(), y.get(), ctx.get()));
    EXPECT_EQ(BN_cmp(p.get(), from_botan(peer.get_p()).get()), 0);
    EXPECT_EQ(BN_cmp(a.get(), from_botan(peer.get_a()).get()), 0);
    EXPECT_EQ(BN_cmp(b.get(), from_botan(peer.get_b()).get()), 0);
    EXPECT_EQ(BN_cmp(x.get(), from_botan(peer.get_g_x()).get()), 0);
    EXPECT_EQ(BN_cmp(y.get(), from_botan(peer.get_g_y()).get()), 0);
    EXPECT_EQ(BN_cmp(EC_GROUP_get0_order(group.get()), from_botan(peer.get_order()).get()), 0);
    EXPECT_EQ(BN_cmp(EC_GROUP_get0_cofactor(group.get()), from_botan(peer.get_cofactor()).get()), 0);
    ++compared;
  }
  std::printf("%d curves compared with Botan\n", compared);
  // Curves that do not match are skipped without failing, so this lower bound keeps the test from
  // passing when hardly any were compared.
  EXPECT_GE(compared, 24);
#endif
}

}  // namespace
