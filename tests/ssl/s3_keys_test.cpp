// Ephemeral keys for every named group, their parameter-only keys, and
// agreement between two such keys through ssl_derive.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ssl/t1_groups_local.h"
#include "support/raised_error.h"
#include "support/vector_files.h"
#include "tests/ssl/s3_fixture.h"
#include "tolvane/ec.h"

namespace {

struct pkey_free {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free>;

// The curve (EC keys) or key type (X25519, X448) of a key.
int group_nid(EVP_PKEY* k) {
  if (EVP_PKEY_id(k) != EVP_PKEY_EC) return EVP_PKEY_id(k);
  return EC_GROUP_get_curve_name(EC_KEY_get0_group(EVP_PKEY_get0_EC_KEY(k)));
}

class StateKeysTest : public ssl_test::StateTest {};

TEST_F(StateKeysTest, EveryGroupAgreesWithItself) {
  for (std::uint16_t id = 1; id <= TLS_GROUP_COUNT; ++id) {
    SCOPED_TRACE(id);
    const TLS_GROUP_INFO* group = tls1_group_id_lookup(id);
    ASSERT_NE(group, nullptr);
    pkey_ptr a(ssl_generate_pkey_group(s(), id));
    pkey_ptr b(ssl_generate_pkey_group(s(), id));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(group_nid(a.get()), group->nid);
    ASSERT_EQ(ssl_derive(s(), a.get(), b.get(), 0), 1);
    const std::string ab = qz_test::hex(s3()->tmp.pms, s3()->tmp.pmslen);
    ASSERT_EQ(ssl_derive(s(), b.get(), a.get(), 0), 1);
    EXPECT_EQ(qz_test::hex(s3()->tmp.pms, s3()->tmp.pmslen), ab);

    // The parameter-only key names the group and makes keys of it.
    pkey_ptr params(ssl_group_param_key(id));
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(group_nid(params.get()), group->nid);
    if ((group->flags & TLS_CURVE_TYPE) != TLS_CURVE_CUSTOM) {
      pkey_ptr c(ssl_keygen_from_params(params.get()));
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(group_nid(c.get()), group->nid);
      EXPECT_EQ(ssl_derive(s(), c.get(), a.get(), 0), 1);
    }
  }
  EXPECT_EQ(ERR_peek_error(), 0UL);
}

TEST_F(StateKeysTest, UnknownGroupsAreInternalErrors) {
  for (const std::uint16_t id : {0, 31, 0x100, 0xffff}) {
    ERR_clear_error();
    EXPECT_EQ(ssl_generate_pkey_group(s(), id), nullptr) << id;
    EXPECT_EQ(qz_test::first_raised_error(),
              (qz_test::raised_error{ERR_LIB_SSL, SSL_F_SSL_GENERATE_PKEY_GROUP,
                                     ERR_R_INTERNAL_ERROR, "ssl/s3_keys"}));
    ERR_clear_error();
    EXPECT_EQ(ssl_group_param_key(id), nullptr) << id;
    EXPECT_EQ(ERR_peek_error(), 0UL);  // no error for a parameter key
  }
}

}  // namespace
