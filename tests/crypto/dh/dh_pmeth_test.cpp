// The DH and X9.42 DH key methods through the public-key contexts:
// generation settings, named and RFC 5114 groups, key generation, and the
// shared secret with and without padding or the X9.42 derivation.
#include <algorithm>
#include <vector>

#include "crypto/evp/pkey_local.h"
#include "dh_support.h"
#include "support/counting_allocator.h"
#include "support/test_random.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"

namespace {

using namespace dh_test;

// Drives the DH and X9.42 DH methods through EVP_PKEY_CTX: settings lead to parameters, parameters
// to keys, and two keys to a secret. Small helpers wrap each stage and return owning pointers, so
// the tests can chain them. Randomness comes from a test source installed before each test of this
// fixture. The last test uses the plain fixture and makes allocations fail one after another while
// a context is copied.
class DhPmethTest : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    qz_test::use_test_random();
  }
};

// Lets unique_ptr release the context on every way out of a test, including an early return from a
// failed ASSERT.
struct ctx_deleter {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using ctx_ptr = std::unique_ptr<EVP_PKEY_CTX, ctx_deleter>;
struct pkey_deleter {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_deleter>;

// Helpers that return a value can't use ASSERT, so a failure is recorded with EXPECT and the
// caller gets whatever out holds; callers that go on to use the result should check it for null.
pkey_ptr paramgen(EVP_PKEY_CTX* ctx) {
  EVP_PKEY* out = nullptr;
  EXPECT_EQ(EVP_PKEY_paramgen(ctx, &out), 1);
  return pkey_ptr(out);
}

// Takes the group from params and returns a new key; params stays with the caller and can serve
// for several keys.
pkey_ptr keygen(EVP_PKEY* params) {
  ctx_ptr ctx(EVP_PKEY_CTX_new(params, nullptr));
  EXPECT_EQ(EVP_PKEY_keygen_init(ctx.get()), 1);
  EVP_PKEY* out = nullptr;
  EXPECT_EQ(EVP_PKEY_keygen(ctx.get(), &out), 1);
  return pkey_ptr(out);
}

// The order matters: the peer can be set only once the context is initialised for derivation. Keys
// without matching parameters fail here.
ctx_ptr derive_context(EVP_PKEY* own, EVP_PKEY* peer) {
  ctx_ptr ctx(EVP_PKEY_CTX_new(own, nullptr));
  EXPECT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
  EXPECT_EQ(EVP_PKEY_derive_set_peer(ctx.get(), peer), 1);
  return ctx;
}

TEST_F(DhPmethTest, GenerationSettings) {
  ctx_ptr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr));
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  // 256 bits is the smallest accepted prime length; 255 gets -2, the same answer as an unknown
  // setting.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_paramgen_prime_len", "255"), -2);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_paramgen_prime_len", "256"), 1);
  // A subprime length belongs to the X9.42 types, so it is refused while the type is still the
  // default. After the switch to type 1 the position is reversed and the generator setting is
  // refused.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_paramgen_subprime_len", "160"), -2);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_paramgen_type", "1"), 1);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_paramgen_generator", "5"), -2);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_paramgen_type", "3"), -2);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_DH_NID, 1126, nullptr), 1);
  // A named group has just been chosen, and an RFC 5114 group can't be chosen on top of it.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_DH_RFC5114, 2, nullptr), -2);
  ERR_clear_error();
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_param", "no-such-group"), -2);
  EXPECT_EQ(last_reason(), DH_R_INVALID_PARAMETER_NAME);
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "other", "1"), -2);
}

TEST_F(DhPmethTest, X942ParametersFromTheDsaGenerator) {
  ctx_ptr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr));
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_paramgen_prime_len", "1024"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_paramgen_type", "1"), 1);
  pkey_ptr params = paramgen(ctx.get());
  ASSERT_NE(params, nullptr);
  // The context was made for plain DH, but type 1 generation yields a key of the X9.42 type,
  // because the result has a q.
  EXPECT_EQ(EVP_PKEY_id(params.get()), EVP_PKEY_DHX);
  const DH* dh = static_cast<const DH*>(params->pkey);
  // No subprime length was set, so this is the default that goes with a 1024-bit prime.
  EXPECT_EQ(BN_num_bits(DH_get0_q(dh)), 160);
  EXPECT_EQ(DH_bits(dh), 1024);
  pkey_ptr key = keygen(params.get());
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(EVP_PKEY_id(key.get()), EVP_PKEY_DHX);
}

TEST_F(DhPmethTest, Rfc5114AndNamedGroups) {
  ctx_ptr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr));
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  // Number 2 selects the group with a 2048-bit prime and a 224-bit q, as the size check below
  // confirms.
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx.get(), "dh_rfc5114", "2"), 1);
  pkey_ptr group = paramgen(ctx.get());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(EVP_PKEY_id(group.get()), EVP_PKEY_DHX);
  EXPECT_EQ(BN_num_bits(DH_get0_q(static_cast<const DH*>(group->pkey))), 224);

  ctx_ptr named(EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr));
  ASSERT_EQ(EVP_PKEY_keygen_init(named.get()), 1);
  EVP_PKEY* none = nullptr;
  ERR_clear_error();
  // Key generation needs a group from somewhere; with neither parameters nor a name it fails. The
  // same context is then usable once a name is set.
  EXPECT_LE(EVP_PKEY_keygen(named.get(), &none), 0);
  EXPECT_EQ(last_reason(), DH_R_NO_PARAMETERS_SET);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(named.get(), "dh_param", "ffdhe2048"), 1);
  EVP_PKEY* key = nullptr;
  ASSERT_EQ(EVP_PKEY_keygen(named.get(), &key), 1);
  EXPECT_EQ(DH_get_nid(static_cast<const DH*>(key->pkey)), 1126);
  EVP_PKEY_free(key);

  ctx_ptr dhx(EVP_PKEY_CTX_new_id(EVP_PKEY_DHX, nullptr));
  ASSERT_EQ(EVP_PKEY_derive_init(dhx.get()), 1);
  // The text form of the padding setting is refused on an X9.42 context with -1, not -2. The
  // numeric control with key type -1 is accepted on such a context in the next test.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl_str(dhx.get(), "dh_pad", "1"), -1);
}

TEST_F(DhPmethTest, SharedSecretPaddingAndBufferLength) {
  pkey_ptr params(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_assign(params.get(), EVP_PKEY_DHX, DH_get_1024_160()), 1);
  pkey_ptr a = keygen(params.get());
  pkey_ptr b = keygen(params.get());
  ctx_ptr ab = derive_context(a.get(), b.get());
  ctx_ptr ba = derive_context(b.get(), a.get());
  size_t len = 0;
  // A null buffer asks for the size alone: 1024 / 8 = 128 bytes.
  ASSERT_EQ(EVP_PKEY_derive(ab.get(), nullptr, &len), 1);
  EXPECT_EQ(len, 128u);
  std::vector<unsigned char> s1(len), s2(len);
  // Padding is switched on for ab and left off for ba, so the same secret can be seen in both
  // forms.
  ASSERT_EQ(EVP_PKEY_CTX_ctrl(ab.get(), -1, -1, EVP_PKEY_CTRL_DH_PAD, 1, nullptr), 1);
  ASSERT_EQ(EVP_PKEY_derive(ab.get(), s1.data(), &len), 1);
  EXPECT_EQ(len, 128u);
  size_t len2 = s2.size();
  ASSERT_EQ(EVP_PKEY_derive(ba.get(), s2.data(), &len2), 1);
  ASSERT_LE(len2, 128u);
  // Without padding the leading zero bytes are gone.
  size_t zeros = 0;
  while (zeros < s1.size() && s1[zeros] == 0) ++zeros;
  // If s1 began with one zero byte, len2 would be 127 and s2 would match s1 from index 1 on.
  EXPECT_EQ(len2, 128u - zeros);
  EXPECT_TRUE(std::equal(s2.begin(), s2.begin() + static_cast<long>(len2),
                         s1.begin() + static_cast<long>(zeros)));
  // The secret takes the prime's length: a shorter buffer is refused, and
  // nothing is written to it.
  std::vector<unsigned char> small(100, 0xAA);
  size_t small_len = small.size();
  ERR_clear_error();
  // The unpadded context also insists on room for 128 bytes, since how many leading zeros will
  // fall away isn't known beforehand.
  EXPECT_EQ(EVP_PKEY_derive(ba.get(), small.data(), &small_len), 0);
  EXPECT_EQ(std::count(small.begin(), small.end(), 0xAA), 100);
  EXPECT_NE(ERR_peek_error(), 0u);
}

TEST_F(DhPmethTest, X942DerivationNeedsItsLength) {
  pkey_ptr params(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_assign(params.get(), EVP_PKEY_DHX, DH_get_1024_160()), 1);
  pkey_ptr a = keygen(params.get());
  pkey_ptr b = keygen(params.get());
  ctx_ptr ctx = derive_context(a.get(), b.get());
  ASSERT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_DH_KDF_TYPE, EVP_PKEY_DH_KDF_X9_42,
                              nullptr),
            1);
  // A value of -2 reads the current derivation type and changes nothing.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_DH_KDF_TYPE, -2, nullptr),
            EVP_PKEY_DH_KDF_X9_42);
  size_t len = 0;
  EXPECT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 0);  // no object, no length yet
  // The context takes over the identifier, which is why nothing here frees it.
  ASSERT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_DH_KDF_OID, 0, OBJ_txt2obj("1.2.840.113549.1.9.16.3.6", 1)), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_DH_KDF_OUTLEN, 24, nullptr), 1);
  // Zero is refused without disturbing the 24 set before, as the size query below shows.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_DH_KDF_OUTLEN, 0, nullptr), -2);
  ASSERT_EQ(EVP_PKEY_derive(ctx.get(), nullptr, &len), 1);
  EXPECT_EQ(len, 24u);
  std::vector<unsigned char> out(32);
  // With the derivation on, the length must match the configured one exactly: 32 offered against
  // 24 fails although the buffer is large enough. The failure leaves no entry in the error queue,
  // so the return value is the sole sign.
  size_t wrong = 32;
  ERR_clear_error();
  EXPECT_EQ(EVP_PKEY_derive(ctx.get(), out.data(), &wrong), 0);
  EXPECT_EQ(ERR_peek_error(), 0u);
  // A copy without an object identifier has none.
  ctx_ptr plain = derive_context(a.get(), b.get());
  ctx_ptr copy(EVP_PKEY_CTX_dup(plain.get()));
  ASSERT_NE(copy, nullptr);
  // A non-null start value that is not dereferenced: if the control left oid alone, the null check
  // below would fail.
  ASN1_OBJECT* oid = reinterpret_cast<ASN1_OBJECT*>(1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl(copy.get(), -1, -1, EVP_PKEY_CTRL_GET_DH_KDF_OID, 0, &oid), 1);
  EXPECT_EQ(oid, nullptr);
  ctx_ptr copy_with(EVP_PKEY_CTX_dup(ctx.get()));
  ASSERT_NE(copy_with, nullptr);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl(copy_with.get(), -1, -1, EVP_PKEY_CTRL_GET_DH_KDF_OID, 0, &oid), 1);
  // The copy must carry the same identifier as its source; comparing the numbers doesn't depend on
  // whether the two share one object.
  EXPECT_EQ(OBJ_obj2nid(oid), OBJ_txt2nid("1.2.840.113549.1.9.16.3.6"));
}

TEST_F(DhPmethTest, DeriveNeedsBothKeys) {
  pkey_ptr params(EVP_PKEY_new());
  ASSERT_EQ(EVP_PKEY_assign(params.get(), EVP_PKEY_DHX, DH_get_1024_160()), 1);
  pkey_ptr a = keygen(params.get());
  ctx_ptr ctx(EVP_PKEY_CTX_new(a.get(), nullptr));
  ASSERT_EQ(EVP_PKEY_derive_init(ctx.get()), 1);
  size_t len = 0;
  ERR_clear_error();
  // Even the size query fails without a peer, so a missing key shows before a buffer is allocated.
  EXPECT_LE(EVP_PKEY_derive(ctx.get(), nullptr, &len), 0);
  EXPECT_EQ(last_reason(), DH_R_KEYS_NOT_SET);
}

// A copy that fails at any allocation leaves nothing behind: the duplicate
// is freed without the method's clean-up, so the method releases its own.
using DhPmethAllocationTest = qz_test::OpenerTest;

TEST_F(DhPmethAllocationTest, FailedCopiesLeaveNothingBehind) {
  using qz_test::counting_allocator;
  // Comes before the context is made, so that its blocks are counted from the start.
  ASSERT_TRUE(counting_allocator::install());
  ctx_ptr ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_DH, nullptr));
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(EVP_PKEY_paramgen_init(ctx.get()), 1);
  // An identifier outside the built-in table, so that the copy makes its own.
  ASSERT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_DH_KDF_OID, 0,
                              OBJ_txt2obj("1.2.3.4.5.6.7", 1)),
            1);
  // Allocated with the library's allocator, because the context takes the buffer over and releases
  // it later.
  auto* ukm = static_cast<unsigned char*>(CRYPTO_zalloc(8, __FILE__, __LINE__));
  ASSERT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, EVP_PKEY_CTRL_DH_KDF_UKM, 8, ukm), 1);
  // The error queue exists before allocations fail.
  EXPECT_EQ(EVP_PKEY_CTX_ctrl(ctx.get(), -1, -1, -12345, 0, nullptr), -2);
  ERR_clear_error();
  // Pass n lets n allocations succeed and fails the next, so each step of the copy gets its turn.
  // The loop ends with the first copy that goes through.
  for (int succeeding = 0;; ++succeeding) {
    const int before = counting_allocator::live_blocks;
    counting_allocator::allocations_left = succeeding;
    ctx_ptr copy(EVP_PKEY_CTX_dup(ctx.get()));
    // Lifts the limit before anything else runs, so the expectations and the clean-up can allocate
    // again.
    counting_allocator::allocations_left = -1;
    if (copy != nullptr) {
      unsigned char* got = nullptr;
      // The control returns the length, 8, and the pointer must differ from the source's: a shared
      // buffer would be freed twice, once by each context.
      EXPECT_EQ(EVP_PKEY_CTX_ctrl(copy.get(), -1, -1, EVP_PKEY_CTRL_GET_DH_KDF_UKM, 0, &got), 8);
      EXPECT_NE(got, ukm);
      // The context, the state, the identifier, its bytes and the ukm each
      // failed once.
      EXPECT_GE(succeeding, 5);
      break;
    }
    // Clearing first releases whatever the queued errors hold, so the count that follows covers
    // the failed copy alone.
    ERR_clear_error();
    EXPECT_EQ(counting_allocator::live_blocks, before) << succeeding;
  }
}

}  // namespace
