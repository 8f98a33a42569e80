// Run under valgrind's memcheck (see tests/CMakeLists.txt): the decrypted
// block is marked undefined, so any branch or address that depends on it is
// reported as an error.
#include <string>
#include <vector>

#include "consttime_primes.h"
#include "crypto/bn/bn_local.h"
#include "crypto/evp/pkey_local.h"
#include "pkey_support.h"
#include "rsa_support.h"

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#define QZ_HAVE_MEMCHECK 1
#endif

namespace {

using RsaConstantTimeTest = rsa_test::RsaOpenerTest;
using block = std::vector<unsigned char>;

#ifdef QZ_HAVE_MEMCHECK
#define SKIP_UNLESS_MEMCHECK() \
  if (!RUNNING_ON_VALGRIND) GTEST_SKIP() << "not running under valgrind"
#define MARK_SECRET(p, n) VALGRIND_MAKE_MEM_UNDEFINED(p, n)
#define MARK_PUBLIC(p, n) VALGRIND_MAKE_MEM_DEFINED(p, n)
#else
#define SKIP_UNLESS_MEMCHECK() GTEST_SKIP() << "valgrind headers not available"
#define MARK_SECRET(p, n)
#define MARK_PUBLIC(p, n)
#endif

using decoder = int (*)(unsigned char*, int, const unsigned char*, int, int);

TEST_F(RsaConstantTimeTest, DecodersOfDecryptedBlocksDoNotBranchOnThem) {
  SKIP_UNLESS_MEMCHECK();
  constexpr int num = 128;
  for (decoder check : {RSA_padding_check_PKCS1_type_2, RSA_padding_check_SSLv23}) {
    for (int variant = 0; variant < 3; ++variant) {
      block b(num, 0x5a), out(num);
      b[0] = 0;
      b[1] = variant == 2 ? 1 : 2;
      b[static_cast<size_t>(num - 1 - 17 * variant)] = 0;
      MARK_SECRET(b.data(), b.size());
      int r = check(out.data(), num, b.data(), num, num);
      MARK_PUBLIC(&r, sizeof r);
      MARK_PUBLIC(out.data(), out.size());
      EXPECT_EQ(r, variant == 2 ? -1 : 17 * variant) << variant;
      ERR_clear_error();
    }
  }
}

}  // namespace

namespace {

#ifdef QZ_HAVE_MEMCHECK
void mark_words(const BIGNUM* b, bool secret) {
  size_t n = sizeof(BN_ULONG) * static_cast<size_t>(b->dmax);
  if (secret)
    VALGRIND_MAKE_MEM_UNDEFINED(b->d, n);
  else
    VALGRIND_MAKE_MEM_DEFINED(b->d, n);
}
void mark_n0(BN_MONT_CTX* mont, bool secret) {
  if (secret)
    VALGRIND_MAKE_MEM_UNDEFINED(mont->n0, sizeof mont->n0);
  else
    VALGRIND_MAKE_MEM_DEFINED(mont->n0, sizeof mont->n0);
}
#else
void mark_words(const BIGNUM*, bool) {}
void mark_n0(BN_MONT_CTX*, bool) {}
#endif

// A prime's Montgomery context: the prime and the values derived from it.
void mark_context(BN_MONT_CTX* mont, bool secret) {
  mark_words(&mont->N, secret);
  mark_words(&mont->RR, secret);
  mark_n0(mont, secret);
}

// A two-prime key with its CRT values from the given primes.
rsa_test::rsa_ptr key_from_primes(const rsa_test::prime_pair& primes) {
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* p = rsa_test::hex_bn(primes.p);
  BIGNUM* q = rsa_test::hex_bn(primes.q);
  BIGNUM *n = BN_new(), *e = BN_new(), *phi = BN_new(), *dmp1 = BN_new(), *dmq1 = BN_new();
  rsa_test::bn_ptr p1(BN_dup(p)), q1(BN_dup(q));
  BN_sub_word(p1.get(), 1);
  BN_sub_word(q1.get(), 1);
  BN_set_word(e, RSA_F4);
  BN_mul(n, p, q, ctx);
  BN_mul(phi, p1.get(), q1.get(), ctx);
  BIGNUM* d = BN_mod_inverse(nullptr, e, phi, ctx);
  BN_nnmod(dmp1, d, p1.get(), ctx);
  BN_nnmod(dmq1, d, q1.get(), ctx);
  BIGNUM* iqmp = BN_mod_inverse(nullptr, q, p, ctx);
  rsa_test::rsa_ptr rsa(RSA_new());
  EXPECT_EQ(RSA_set0_key(rsa.get(), n, e, d), 1);
  EXPECT_EQ(RSA_set0_factors(rsa.get(), p, q), 1);
  EXPECT_EQ(RSA_set0_crt_params(rsa.get(), dmp1, dmq1, iqmp), 1);
  BN_free(phi);
  BN_CTX_free(ctx);
  return rsa;
}

// At every modulus length, whether or not its primes' word count suits the
// word-level Montgomery routine (2112, 2240 and 3000 bits: 33, 35 and 47
// words of 32 bits).
class RsaConstantTimeCrtTest : public rsa_test::RsaOpenerTest,
                               public ::testing::WithParamInterface<rsa_test::prime_pair> {};

// Outside memcheck the test still checks the path's unchecked result, which
// the result check would otherwise mend in silence.
TEST_P(RsaConstantTimeCrtTest, CrtDoesNotBranchOnTheKey) {
  rsa_test::rsa_ptr rsa = key_from_primes(GetParam());
  ASSERT_EQ(RSA_bits(rsa.get()), GetParam().bits);
  RSA_blinding_off(rsa.get());
  int num = RSA_size(rsa.get());
  block in(static_cast<size_t>(num), 0x3c), out(in.size());
  in[0] = 0;
  // The first operation builds the Montgomery contexts, which is not
  // constant time and happens once per key.
  ASSERT_EQ(RSA_private_encrypt(num, in.data(), out.data(), rsa.get(), RSA_PAD_NONE), num);
  BN_CTX* ctx = BN_CTX_new();
  rsa_test::bn_ptr m(BN_bin2bn(in.data(), num, nullptr)), r(BN_new());
  // The CRT exponents and coefficient, and the primes as the path uses them,
  // through their Montgomery contexts; the primes' sizes and parity are
  // public and tested in the open.
  const BIGNUM* secrets[] = {RSA_get0_dmp1(rsa.get()), RSA_get0_dmq1(rsa.get()),
                             RSA_get0_iqmp(rsa.get())};
  BN_MONT_CTX* contexts[] = {rsa->mont_p, rsa->mont_q};
  ASSERT_NE(contexts[0], nullptr);
  ASSERT_NE(contexts[1], nullptr);
  // Without e the result is not checked, which would look at it.
  BIGNUM* e = rsa->e;
  rsa->e = nullptr;
  for (const BIGNUM* s : secrets) mark_words(s, true);
  for (BN_MONT_CTX* c : contexts) mark_context(c, true);
  int ok = RSA_meth_get_mod_exp(RSA_builtin_method())(r.get(), m.get(), rsa.get(), ctx);
  for (const BIGNUM* s : secrets) mark_words(s, false);
  for (BN_MONT_CTX* c : contexts) mark_context(c, false);
  mark_words(r.get(), false);
  MARK_PUBLIC(r.get(), sizeof(BIGNUM));
  rsa->e = e;
  EXPECT_EQ(ok, 1);
  // Unchecked, so this is the constant-time path's own result.
  rsa_test::bn_ptr expected(BN_new());
  BN_mod_exp(expected.get(), m.get(), RSA_get0_d(rsa.get()), RSA_get0_n(rsa.get()), ctx);
  EXPECT_EQ(BN_cmp(r.get(), expected.get()), 0);
  BN_CTX_free(ctx);
}

INSTANTIATE_TEST_SUITE_P(Lengths, RsaConstantTimeCrtTest, ::testing::ValuesIn(rsa_test::consttime_primes),
                         [](const auto& info) { return std::to_string(info.param.bits); });

}  // namespace

namespace {

// A private-key operation that hands its input back as a secret block, so
// that the key method's OAEP decryption sees a decrypted block it must not
// branch on.
int secret_identity(int flen, const unsigned char* from, unsigned char* to, RSA*, int) {
  std::copy(from, from + flen, to);
  MARK_SECRET(to, static_cast<size_t>(flen));
  return flen;
}

TEST_F(RsaConstantTimeTest, OaepDecryptionSlotDoesNotBranchOnTheBlock) {
  SKIP_UNLESS_MEMCHECK();
  RSA_METHOD* meth = RSA_meth_dup(RSA_get_default_method());
  RSA_meth_set_priv_dec(meth, secret_identity);
  rsa_test::rsa_ptr rsa = rsa_test::certtool_rsa_key();
  RSA_set_method(rsa.get(), meth);
  rsa_test::pkey_ptr pkey = rsa_test::pkey_of(std::move(rsa));
  constexpr int num = 256;
  const unsigned char msg[] = "a secret message";
  for (bool tampered : {false, true}) {
    block em(num);
    ASSERT_EQ(RSA_padding_add_PKCS1_OAEP_mgf1(em.data(), num, msg, sizeof msg, nullptr, 0, EVP_sha256(),
                                              nullptr),
              1);
    if (tampered) em[200] ^= 1;
    rsa_test::pctx_ptr ctx = rsa_test::context_for(pkey.get(), EVP_PKEY_decrypt_init);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PAD_OAEP), 1);
    ASSERT_EQ(EVP_PKEY_CTX_set_rsa_oaep_md(ctx.get(), EVP_sha256()), 1);
    block out(num);
    size_t outlen = out.size();
    int r = ctx->pmeth->decrypt(ctx.get(), out.data(), &outlen, em.data(), em.size());
    MARK_PUBLIC(&r, sizeof r);
    MARK_PUBLIC(&outlen, sizeof outlen);
    MARK_PUBLIC(out.data(), out.size());
    EXPECT_EQ(r == 1, !tampered);
    EXPECT_EQ(outlen, tampered ? out.size() : sizeof msg);
    ERR_clear_error();
  }
  pkey.reset();
  RSA_meth_free(meth);
}

}  // namespace
