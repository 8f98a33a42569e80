// EC keys, their method record, and the edge cases of ECDSA and ECDH on
// them, with the mended faults: a failing KDF fails ECDH, the random draws
// are bounded, EC_FLAGS_NO_SIGN is the mask 0x4.
#include <cstring>

#include "ec_support.h"

namespace {

using namespace ec_test;
using EcKeyTest = ec_test::EcOpenerTest;

// Reports a failed generation but still returns the key, as ASSERT macros cannot be used in a
// function with a result.
key_ptr generated(int nid) {
  key_ptr key(EC_KEY_new_by_curve_name(nid));
  EXPECT_TRUE(EC_KEY_generate_key(key.get()));
  return key;
}

TEST_F(EcKeyTest, GenerationAndChecks) {
  reseed_random(3);
  key_ptr key = generated(415);
  EXPECT_TRUE(EC_KEY_check_key(key.get()));
  const BIGNUM* d = EC_KEY_get0_private_key(key.get());
  EXPECT_FALSE(BN_is_zero(d));
  // Together with the test for zero this puts d in the range 1 to n - 1.
  EXPECT_LT(BN_cmp(d, EC_GROUP_get0_order(EC_KEY_get0_group(key.get()))), 0);
  // The flag makes later big-number operations on the scalar choose their constant-time paths, so
  // generation has to set it.
  EXPECT_TRUE(BN_get_flags(d, BN_FLG_CONSTTIME));

  // EC_KEY_new gives a key without a group. Generation has to refuse it, and the question about
  // explicit parameters gets -1, which is neither yes nor no.
  key_ptr empty(EC_KEY_new());
  ERR_clear_error();
  EXPECT_FALSE(EC_KEY_generate_key(empty.get()));
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_KEY_GENERATE_KEY, ERR_R_PASSED_NULL_PARAMETER}));
  EXPECT_EQ(EC_KEY_from_explicit_params(empty.get()), -1);

  // Broken key pairs.
  const BIGNUM* n = EC_GROUP_get0_order(EC_KEY_get0_group(key.get()));
  // The damage is done to a duplicate, because key supplies the group and the scalar d for the
  // rest of the test.
  key_ptr broken(EC_KEY_dup(key.get()));
  // The two scalars fail at different stages. n is outside the range 1 to n - 1, whereas d + 1
  // passes the range test and is caught because it no longer belongs to the public point.
  const struct {
    const char* what;
    bn_ptr scalar;
    int reason;
  } cases[] = {{"d = n", bn_ptr(BN_dup(n)), EC_R_WRONG_ORDER},
               {"d + 1", bn_ptr(BN_dup(d)), EC_R_INVALID_PRIVATE_KEY}};
  BN_add_word(cases[1].scalar.get(), 1);
  for (const auto& c : cases) {
    // The setter accepts both scalars; judging them is left to EC_KEY_check_key.
    ASSERT_TRUE(EC_KEY_set_private_key(broken.get(), c.scalar.get()));
    ERR_clear_error();
    EXPECT_FALSE(EC_KEY_check_key(broken.get())) << c.what;
    EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_KEY_SIMPLE_CHECK_KEY, c.reason})) << c.what;
  }
  point_ptr inf(EC_POINT_new(EC_KEY_get0_group(key.get())));
  EC_POINT_set_to_infinity(EC_KEY_get0_group(key.get()), inf.get());
  // The scalar in broken is still the wrong d + 1. The expected reason therefore also shows that
  // the point at infinity is looked at before the scalar.
  EC_KEY_set_public_key(broken.get(), inf.get());
  ERR_clear_error();
  EXPECT_FALSE(EC_KEY_check_key(broken.get()));
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_KEY_SIMPLE_CHECK_KEY, EC_R_POINT_AT_INFINITY}));
}

TEST_F(EcKeyTest, SettersAndOctetForms) {
  ctx_ptr ctx(BN_CTX_new());
  reseed_random(4);
  key_ptr key = generated(415);
  const EC_GROUP* g = EC_KEY_get0_group(key.get());
  bn_ptr x(BN_new()), y(BN_new()), p(BN_new());
  EC_POINT_get_affine_coordinates(g, EC_KEY_get0_public_key(key.get()), x.get(), y.get(), ctx.get());
  EC_GROUP_get_curve(g, p.get(), nullptr, nullptr, ctx.get());
  key_ptr pub(EC_KEY_new_by_curve_name(415));
  EXPECT_TRUE(EC_KEY_set_public_key_affine_coordinates(pub.get(), x.get(), y.get()));
  // x + p is the same field element as x, so the point would still satisfy the curve equation. The
  // setter has to notice that the number itself is not below p.
  BN_add(x.get(), x.get(), p.get());
  ERR_clear_error();
  EXPECT_FALSE(EC_KEY_set_public_key_affine_coordinates(pub.get(), x.get(), y.get()));
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_KEY_SET_PUBLIC_KEY_AFFINE_COORDINATES,
                                       EC_R_COORDINATES_OUT_OF_RANGE}));
  // The private scalar at the order's length, and no range test on input.
  key_ptr big = generated(716);
  unsigned char buf[66];
  // A null buffer asks for the length only. The order of P-521 has 521 bits, that is 65 full
  // octets and one bit more, hence 66.
  EXPECT_EQ(EC_KEY_priv2oct(big.get(), nullptr, 0), 66U);
  EXPECT_EQ(EC_KEY_priv2oct(big.get(), buf, sizeof(buf)), 66U);
  ERR_clear_error();
  EXPECT_EQ(EC_KEY_priv2oct(big.get(), buf, 65), 0U);
  // A buffer that is too short is answered by the result 0 alone, with nothing on the error queue.
  EXPECT_EQ(ERR_peek_error(), 0UL);
  // Zero octets read as the number 0, which is stored although it is no valid private key. big is
  // not used after this.
  EXPECT_TRUE(EC_KEY_oct2priv(big.get(), buf, 0));
  EXPECT_TRUE(BN_is_zero(EC_KEY_get0_private_key(big.get())));
  unsigned char* out = nullptr;
  EXPECT_EQ(EC_KEY_priv2buf(key.get(), &out), 32U);
  CRYPTO_free(out, __FILE__, __LINE__);
  // The public point keeps the form it came in.
  unsigned char* compressed = nullptr;
  // One form octet and the 32 octets of x make 33.
  const size_t n = EC_KEY_key2buf(key.get(), POINT_CONVERSION_COMPRESSED, &compressed, nullptr);
  ASSERT_EQ(n, 33U);
  EXPECT_TRUE(EC_KEY_oct2key(pub.get(), compressed, n, nullptr));
  EXPECT_EQ(EC_KEY_get_conv_form(pub.get()), POINT_CONVERSION_COMPRESSED);
  CRYPTO_free(compressed, __FILE__, __LINE__);
  // Reference counting.
  EXPECT_EQ(EC_KEY_up_ref(key.get()), 1);
  // The count goes from 2 back to 1, so the key stays alive. The last reference belongs to the
  // smart pointer, which frees the key at the end of the test.
  EC_KEY_free(key.get());
  EXPECT_NE(EC_KEY_get0_group(key.get()), nullptr);
}

TEST_F(EcKeyTest, KeyMethodRecords) {
  EXPECT_EQ(EC_KEY_get_default_method(), EC_KEY_builtin_method());
  // A modifiable copy of the built-in record. The exact comparison of flags below shows that the
  // copy is marked as dynamic and has no other flag.
  EC_KEY_METHOD* meth = EC_KEY_METHOD_new(EC_KEY_builtin_method());
  ASSERT_NE(meth, nullptr);
  EXPECT_STREQ(meth->name, "Tolvane EC_KEY method");
  EXPECT_EQ(meth->flags, EC_KEY_METHOD_DYNAMIC);
  int (*keygen)(EC_KEY*) = nullptr;
  EC_KEY_METHOD_get_keygen(meth, &keygen);
  EXPECT_NE(keygen, nullptr);
  EC_KEY_set_default_method(meth);
  EXPECT_EQ(EC_KEY_get_default_method(), meth);
  // The default method applies to the whole process. Null restores the built-in one, so that the
  // key below and later tests do not start out on meth.
  EC_KEY_set_default_method(nullptr);
  EXPECT_EQ(EC_KEY_get_default_method(), EC_KEY_builtin_method());
  // Keys on a method without the slots they need.
  EC_KEY_METHOD_set_keygen(meth, nullptr);
  EC_KEY_METHOD_set_compute_key(meth, nullptr);
  key_ptr key(EC_KEY_new_by_curve_name(415));
  // The key was created on the built-in method and is moved to the stripped one here, so both
  // refusals below come from the empty slots.
  EXPECT_TRUE(EC_KEY_set_method(key.get(), meth));
  ERR_clear_error();
  EXPECT_FALSE(EC_KEY_generate_key(key.get()));
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_KEY_GENERATE_KEY, EC_R_OPERATION_NOT_SUPPORTED}));
  unsigned char out[32];
  // The key has no private scalar either, because generation failed. The expected reason shows
  // that the missing slot is noticed first.
  EXPECT_EQ(ECDH_compute_key(out, sizeof(out), EC_GROUP_get0_generator(EC_KEY_get0_group(key.get())),
                             key.get(), nullptr), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_ECDH_COMPUTE_KEY, EC_R_OPERATION_NOT_SUPPORTED}));
  // The key refers to meth, so it has to go before the record is freed.
  key.reset();
  EC_KEY_METHOD_free(meth);
  EC_KEY_METHOD_free(nullptr);
  // The built-in record is static and shared by other keys. Freeing it must do nothing, as must
  // freeing null; only records marked as dynamic are released.
  EC_KEY_METHOD_free(const_cast<EC_KEY_METHOD*>(EC_KEY_builtin_method()));
}

// A null result is how a derivation reports failure to ECDH_compute_key.
void* failing_kdf(const void*, size_t, void*, size_t*) { return nullptr; }

// Passes on the first octet of the shared secret and sets the output length to 1, which becomes
// the result of ECDH_compute_key. It does not look at the capacity it is given, so the caller's
// buffer must hold at least one octet.
void* first_byte_kdf(const void* in, size_t, void* out, size_t* outlen) {
  std::memcpy(out, in, 1);
  *outlen = 1;
  return out;
}

TEST_F(EcKeyTest, EcdhEdgeCases) {
  reseed_random(6);
  key_ptr a = generated(716), b = generated(716);
  const EC_POINT* bpub = EC_KEY_get0_public_key(b.get());
  unsigned char s1[80], s2[80];
  // The result is the length of the secret, 66 octets for P-521, and not the 80 that the buffer
  // could hold.
  EXPECT_EQ(ECDH_compute_key(s1, sizeof(s1), bpub, a.get(), nullptr), 66);
  EXPECT_EQ(ECDH_compute_key(s2, sizeof(s2), EC_KEY_get0_public_key(a.get()), b.get(), nullptr), 66);
  EXPECT_EQ(std::memcmp(s1, s2, 66), 0);
  // With no room for output nothing is copied, and the result 0 is the number of octets written.
  EXPECT_EQ(ECDH_compute_key(s2, 0, bpub, a.get(), nullptr), 0);
  EXPECT_EQ(ECDH_compute_key(s2, sizeof(s2), bpub, a.get(), first_byte_kdf), 1);
  // Shows that the derivation is handed the raw secret, the same octets that are returned when
  // there is none.
  EXPECT_EQ(s2[0], s1[0]);
  // A failing derivation fails the agreement.
  ERR_clear_error();
  EXPECT_EQ(ECDH_compute_key(s2, sizeof(s2), bpub, a.get(), failing_kdf), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_ECDH_COMPUTE_KEY, EC_R_KDF_PARAMETER_ERROR}));
  // The result is an int, so 2^31 is one more than it can express. The length has to be refused
  // before anything is written, since s2 has only 80 octets.
  EXPECT_EQ(ECDH_compute_key(s2, size_t{1} << 31, bpub, a.get(), nullptr), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_ECDH_COMPUTE_KEY, EC_R_INVALID_OUTPUT_LENGTH}));
  // d·Q at infinity, and no private key.
  point_ptr inf(EC_POINT_new(EC_KEY_get0_group(a.get())));
  // Any multiple of the point at infinity is infinity again, which has no x coordinate to return.
  EC_POINT_set_to_infinity(EC_KEY_get0_group(a.get()), inf.get());
  ERR_clear_error();
  EXPECT_EQ(ECDH_compute_key(s2, sizeof(s2), inf.get(), a.get(), nullptr), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_ECDH_SIMPLE_COMPUTE_KEY, EC_R_POINT_ARITHMETIC_FAILURE}));
  key_ptr no_group(EC_KEY_new());
  EXPECT_EQ(ECDH_compute_key(s2, sizeof(s2), bpub, no_group.get(), nullptr), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_TOLV_ECDH_COMPUTE_KEY, ERR_R_PASSED_NULL_PARAMETER}));
  // The group and a public point are there, so the missing scalar is the only ground for refusal.
  key_ptr pub_only(EC_KEY_new_by_curve_name(716));
  EC_KEY_set_public_key(pub_only.get(), bpub);
  EXPECT_EQ(ECDH_compute_key(s2, sizeof(s2), bpub, pub_only.get(), nullptr), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_ECDH_SIMPLE_COMPUTE_KEY, EC_R_MISSING_PRIVATE_KEY}));
  // Cofactor 1: the cofactor variant agrees with the plain one; a zero
  // cofactor fails it.
  EC_KEY_set_flags(a.get(), EC_FLAG_COFACTOR_ECDH);
  EXPECT_EQ(ECDH_compute_key(s2, sizeof(s2), bpub, a.get(), nullptr), 66);
  EXPECT_EQ(std::memcmp(s1, s2, 66), 0);
  // Changes the group inside a directly, past the setters. This comes last because a is of no
  // further use afterwards.
  BN_zero_ex(a->group->cofactor);
  ERR_clear_error();
  EXPECT_EQ(ECDH_compute_key(s2, sizeof(s2), bpub, a.get(), nullptr), 0);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_ECDH_SIMPLE_COMPUTE_KEY, ERR_R_MALLOC_FAILURE}));
}

TEST_F(EcKeyTest, CofactorEcdh) {
  // secp112r2 has cofactor 4: the variant is the x of 4·d·Q.
  reseed_random(8);
  key_ptr a = generated(705), b = generated(705);
  const EC_GROUP* g = EC_KEY_get0_group(a.get());
  EC_KEY_set_flags(a.get(), EC_FLAG_COFACTOR_ECDH);
  unsigned char s[14];
  // The field has 112 bits, so the secret is 14 octets long.
  ASSERT_EQ(ECDH_compute_key(s, sizeof(s), EC_KEY_get0_public_key(b.get()), a.get(), nullptr), 14);
  bn_ptr hd(BN_dup(EC_KEY_get0_private_key(a.get())));
  // The expected value is worked out separately: the scalar is multiplied by 4 as a plain integer,
  // then applied to the peer's point in a single multiplication.
  BN_mul_word(hd.get(), 4);
  point_ptr r(EC_POINT_new(g));
  bn_ptr x(BN_new());
  EC_POINT_mul(g, r.get(), nullptr, EC_KEY_get0_public_key(b.get()), hd.get(), nullptr);
  EC_POINT_get_affine_coordinates(g, r.get(), x.get(), nullptr, nullptr);
  unsigned char expected[14];
  // Padded to 14 octets, because the secret keeps its leading zeros and a shorter number would not
  // line up with it.
  BN_bn2binpad(x.get(), expected, 14);
  EXPECT_EQ(std::memcmp(s, expected, 14), 0);
}

TEST_F(EcKeyTest, DrawsAreBounded) {
  // A source that gives only zeros ends the loops with an error.
  key_ptr key(EC_KEY_new_by_curve_name(415));
  // The count is far larger than a bounded loop should use up, so the loop has to end by its own
  // limit and not because good values return.
  zero_next_draws(1 << 20);
  ERR_clear_error();
  EXPECT_FALSE(EC_KEY_generate_key(key.get()));
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_EC_KEY_GENERATE_KEY, EC_R_RANDOM_NUMBER_GENERATION_FAILED}));
  // Signing needs a complete key, so the source has to deliver real values again before the second
  // half.
  zero_next_draws(0);
  reseed_random(9);
  ASSERT_TRUE(EC_KEY_generate_key(key.get()));
  BIGNUM* kinv = nullptr;
  BIGNUM* r = nullptr;
  zero_next_draws(1 << 20);
  ERR_clear_error();
  EXPECT_FALSE(ECDSA_sign_setup(key.get(), nullptr, &kinv, &r));
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_ECDSA_SIGN_SETUP, EC_R_RANDOM_NUMBER_GENERATION_FAILED}));
  // Zeros must not be left over for later tests.
  zero_next_draws(0);
}

TEST_F(EcKeyTest, EcdsaEdgeCases) {
  reseed_random(10);
  key_ptr key = generated(415);
  const BIGNUM* n = EC_GROUP_get0_order(EC_KEY_get0_group(key.get()));
  unsigned char dgst[64];
  // The octets run 1, 8, 15 and so on modulo 256, so the half that is cut off is not empty.
  for (size_t i = 0; i < sizeof(dgst); ++i) dgst[i] = static_cast<unsigned char>(i * 7 + 1);
  // A 64-byte digest: only its first 32 bytes count for P-256.
  sig_ptr sig(ECDSA_do_sign(dgst, 64, key.get()));
  ASSERT_NE(sig, nullptr);
  EXPECT_EQ(ECDSA_do_verify(dgst, 32, sig.get(), key.get()), 1);
  sig_ptr again(ECDSA_do_sign(dgst, 32, key.get()));
  // Both signatures cover the same 32 octets, yet r differs because each one draws a fresh nonce.
  EXPECT_NE(BN_cmp(ECDSA_SIG_get0_r(sig.get()), ECDSA_SIG_get0_r(again.get())), 0);
  EXPECT_EQ(ECDSA_do_verify(dgst, 32, again.get(), key.get()), 1);
  // Range checks.
  bn_ptr n_minus_one(BN_dup(n));
  BN_sub_word(n_minus_one.get(), 1);
  // The first two entries are owned by the array and freed after the loop; the third still belongs
  // to n_minus_one.
  const BIGNUM* values[] = {word(0).release(), BN_dup(n), n_minus_one.get()};
  for (int i = 0; i < 3; ++i) {
    for (bool r_side : {true, false}) {
      sig_ptr bad(ECDSA_SIG_new());
      // ECDSA_SIG_set0 hands both numbers to bad, which frees them at the end of the round. Every
      // round therefore needs its own duplicates, of the tested value and of the good half alike.
      BIGNUM* v = BN_dup(values[i]);
      BIGNUM* other = BN_dup(r_side ? ECDSA_SIG_get0_s(sig.get()) : ECDSA_SIG_get0_r(sig.get()));
      ECDSA_SIG_set0(bad.get(), r_side ? v : other, r_side ? other : v);
      ERR_clear_error();
      const int result = ECDSA_do_verify(dgst, 32, bad.get(), key.get());
      EXPECT_EQ(result, 0);
      // 0 and n lie outside the range 1 to n - 1 and are refused with a reason. n - 1 lies inside
      // it, so the signature fails only in the arithmetic and BAD_SIGNATURE is not reported.
      if (i < 2) {
        EXPECT_EQ(last_ec_error(), (ec_error{EC_F_TOLV_ECDSA_VERIFY_SIG, EC_R_BAD_SIGNATURE}));
      } else {
        EXPECT_NE(last_reason(), EC_R_BAD_SIGNATURE);  // n - 1 passes the range check
      }
    }
  }
  BN_free(const_cast<BIGNUM*>(values[0]));
  BN_free(const_cast<BIGNUM*>(values[1]));
  // DER: a trailing byte fails ECDSA_verify, the values themselves verify.
  unsigned char der[80];
  unsigned int derlen = 0;
  ASSERT_TRUE(ECDSA_sign(0, dgst, 32, der, &derlen, key.get()));
  EXPECT_LE(derlen, static_cast<unsigned int>(ECDSA_size(key.get())));
  EXPECT_EQ(ECDSA_verify(0, dgst, 32, der, static_cast<int>(derlen), key.get()), 1);
  // A P-256 signature takes 72 octets at most, so the buffer of 80 has room for the extra one. The
  // result -1 marks a malformed encoding, as opposed to 0 for a signature that does not match.
  der[derlen] = 0;
  EXPECT_EQ(ECDSA_verify(0, dgst, 32, der, static_cast<int>(derlen + 1), key.get()), -1);
  // Given setup values that make s zero.
  bn_ptr zero = word(0);
  ERR_clear_error();
  // s is kinv times a sum, so kinv = 0 makes it 0 whatever the digest. Values given by the caller
  // cannot be drawn again, so signing has to stop with an error.
  EXPECT_EQ(ECDSA_do_sign_ex(dgst, 32, zero.get(), zero.get(), key.get()), nullptr);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_TOLV_ECDSA_SIGN_SIG, EC_R_NEED_NEW_SETUP_VALUES}));
  // No private key: *siglen is 0.
  key_ptr pub(EC_KEY_new_by_curve_name(415));
  EC_KEY_set_public_key(pub.get(), EC_KEY_get0_public_key(key.get()));
  // A start value other than 0 proves that the failing call writes the length.
  derlen = 99;
  ERR_clear_error();
  EXPECT_FALSE(ECDSA_sign(0, dgst, 32, der, &derlen, pub.get()));
  EXPECT_EQ(derlen, 0U);
  EXPECT_EQ(last_ec_error(), (ec_error{EC_F_TOLV_ECDSA_SIGN_SIG, EC_R_MISSING_PRIVATE_KEY}));
}

TEST_F(EcKeyTest, SignatureSizesAndTruncation) {
  // The sizes are upper limits that allow each number a sign octet. For a 256-bit order: 32 + 1
  // octets and a header of 2 make 35, twice that is 70, and the outer header gives 72. For 521
  // bits: 66 + 1 + 2 = 69, twice that is 138, and the outer header now needs 3 octets, giving 141.
  const struct {
    int nid;
    int size;
  } sizes[] = {{921, 48}, {415, 72}, {715, 104}, {716, 141}};
  for (const auto& s : sizes) {
    key_ptr key(EC_KEY_new_by_curve_name(s.nid));
    EXPECT_EQ(ECDSA_size(key.get()), s.size) << s.nid;
  }
  // P-521 uses all 64 digest bytes: changing the last one breaks the signature.
  reseed_random(12);
  key_ptr key = generated(716);
  unsigned char dgst[64] = {1, 2, 3};
  sig_ptr sig(ECDSA_do_sign(dgst, 64, key.get()));
  EXPECT_EQ(ECDSA_do_verify(dgst, 64, sig.get(), key.get()), 1);
  // 64 octets are 512 bits, fewer than the 521 of the order, so nothing is cut off. For P-256 the
  // same change would go unnoticed.
  dgst[63] ^= 1;
  EXPECT_EQ(ECDSA_do_verify(dgst, 64, sig.get(), key.get()), 0);
}

TEST_F(EcKeyTest, NoSignFlagIsTheMask4) {
  // The flag is set on a local copy, as the library's record is shared. The copy is declared ahead
  // of group and key and so outlives both.
  EC_METHOD no_sign = *EC_GFp_mont_method();
  no_sign.flags |= 0x4;
  EXPECT_EQ(EC_FLAGS_NO_SIGN, 0x4);
  group_ptr group = group_on(&no_sign, 415);
  ASSERT_NE(group, nullptr);
  reseed_random(13);
  key_ptr key(EC_KEY_new());
  EC_KEY_set_group(key.get(), group.get());
  ASSERT_TRUE(EC_KEY_generate_key(key.get()));
  EXPECT_EQ(EC_KEY_can_sign(key.get()), 0);
  unsigned char dgst[32] = {};
  ERR_clear_error();
  EXPECT_EQ(ECDSA_do_sign(dgst, 32, key.get()), nullptr);
  EXPECT_EQ(last_reason(), EC_R_CURVE_DOES_NOT_SUPPORT_SIGNING);
  sig_ptr sig(ECDSA_SIG_new());
  // r = s = 1 passes the range check, so the refusal can only come from the curve. It is -1, an
  // error, and not 0 for a mismatch.
  ECDSA_SIG_set0(sig.get(), word(1).release(), word(1).release());
  EXPECT_EQ(ECDSA_do_verify(dgst, 32, sig.get(), key.get()), -1);
  EXPECT_EQ(last_reason(), EC_R_CURVE_DOES_NOT_SUPPORT_SIGNING);
  // ECDH still works on it.
  unsigned char s[32];
  EXPECT_EQ(ECDH_compute_key(s, sizeof(s), EC_KEY_get0_public_key(key.get()), key.get(), nullptr), 32);
}

TEST_F(EcKeyTest, SignatureRecord) {
  sig_ptr sig(ECDSA_SIG_new());
  EXPECT_EQ(ECDSA_SIG_get0_r(sig.get()), nullptr);
  // The raw pointers are kept for the comparison below; once set, the numbers belong to sig.
  BIGNUM* r = word(5).release();
  BIGNUM* s = word(6).release();
  EXPECT_TRUE(ECDSA_SIG_set0(sig.get(), r, s));
  bn_ptr other = word(7);
  // Both halves have to be given. The refused call takes nothing over, so other remains with its
  // bn_ptr, and sig keeps r and s.
  EXPECT_FALSE(ECDSA_SIG_set0(sig.get(), other.get(), nullptr));
  EXPECT_EQ(ECDSA_SIG_get0_r(sig.get()), r);
  unsigned char* der = nullptr;
  const int len = i2d_ECDSA_SIG(sig.get(), &der);
  // 30 06 opens a SEQUENCE of 6 octets, holding 02 01 05 for r = 5 and 02 01 06 for s = 6.
  EXPECT_EQ(qz_test::hex(der, static_cast<size_t>(len)), "3006020105020106");
  const unsigned char* p = der;
  sig_ptr back(d2i_ECDSA_SIG(nullptr, &p, len));
  ASSERT_NE(back, nullptr);
  // The decoder has to stop exactly at the end of the record.
  EXPECT_EQ(p, der + len);
  EXPECT_TRUE(BN_get_flags(ECDSA_SIG_get0_s(back.get()), BN_FLG_CONSTTIME));
  CRYPTO_free(der, __FILE__, __LINE__);
}

}  // namespace
