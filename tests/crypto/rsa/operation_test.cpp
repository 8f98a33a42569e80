// The built-in method: limits, CRT with its check and fallback, blinding.
#include <vector>

#include "rsa_support.h"

namespace {

using namespace rsa_test;
using RsaOperationTest = rsa_test::RsaOpenerTest;
using block = std::vector<unsigned char>;

// A public key with an n of the given size and exponent e.
rsa_ptr public_key(int n_bits, int e_bits) {
  // The number built is 2^(n_bits-1) + 1, so it has exactly the size asked for and is odd; the
  // same goes for e, where 17 bits give 65537. It is not a product of chosen primes, which is
  // enough for tests that look at size limits only.
  rsa_ptr rsa(RSA_new());
  BIGNUM* n = BN_new();
  BIGNUM* e = BN_new();
  BN_set_bit(n, n_bits - 1);
  BN_set_bit(n, 0);
  BN_set_bit(e, e_bits - 1);
  BN_set_bit(e, 0);
  // The key takes over n and e, so neither is freed here.
  RSA_set0_key(rsa.get(), n, e, nullptr);
  return rsa;
}

TEST_F(RsaOperationTest, PublicLimits) {
  struct limit_case {
    int n_bits, e_bits;
    bool accepted;
  };
  // The rows stand on both sides of each limit. A modulus may have 16384 bits but not 16385, and
  // above 3072 bits the exponent may have at most 64 bits: 65 pass at 3072 and fail at 3073, where
  // 64 still pass.
  const limit_case cases[] = {
      {16384, 17, true}, {16385, 17, false}, {3072, 65, true}, {3073, 65, false}, {3073, 64, true},
  };
  for (const auto& c : cases) {
    rsa_ptr rsa = public_key(c.n_bits, c.e_bits);
    block in(static_cast<size_t>(RSA_size(rsa.get())), 0), out(in.size());
    // The input is the number 2, below every modulus in the table, so a refusal can come only from
    // the key's sizes. Without padding the input must also be as long as the modulus, hence the
    // leading zeros.
    in.back() = 2;
    ERR_clear_error();
    int r = RSA_public_decrypt(static_cast<int>(in.size()), in.data(), out.data(), rsa.get(),
                               RSA_PAD_NONE);
    EXPECT_EQ(r >= 0, c.accepted) << c.n_bits << " " << c.e_bits;
    if (!c.accepted)
      EXPECT_EQ(last_rsa_reason(), c.n_bits > 16384 ? RSA_R_MODULUS_TOO_LARGE : RSA_R_BAD_E_VALUE);
  }
  // Both numbers come out as 2^63 + 1, so e equals n. The sizes are within the limits, and the
  // refusal shows that e must be smaller than n.
  rsa_ptr small = public_key(64, 64);
  block in(8), out(8);
  EXPECT_EQ(RSA_public_encrypt(8, in.data(), out.data(), small.get(), RSA_PAD_NONE), -1);
  EXPECT_EQ(last_rsa_reason(), RSA_R_BAD_E_VALUE);
}

TEST_F(RsaOperationTest, PrivateDecryptionInputChecksAndPaddingReport) {
  rsa_ptr rsa = generated_key(512);
  int num = RSA_size(rsa.get());
  // One byte more than the modulus has, so the length alone is refused, before the value can
  // matter.
  block too_long(static_cast<size_t>(num) + 1, 1), out(static_cast<size_t>(num));
  EXPECT_EQ(RSA_private_decrypt(num + 1, too_long.data(), out.data(), rsa.get(), RSA_PAD_PKCS1), -1);
  EXPECT_EQ(last_rsa_reason(), RSA_R_DATA_GREATER_THAN_MOD_LEN);
  // The modulus itself has the right length and is the smallest value out of range, since a
  // ciphertext must be below n.
  block n(static_cast<size_t>(num));
  BN_bn2binpad(RSA_get0_n(rsa.get()), n.data(), num);
  EXPECT_EQ(RSA_private_decrypt(num, n.data(), out.data(), rsa.get(), RSA_PAD_PKCS1), -1);
  EXPECT_EQ(last_rsa_reason(), RSA_R_DATA_TOO_LARGE_FOR_MODULUS);

  const unsigned char msg[] = "attack at dawn";
  block ct(static_cast<size_t>(num));
  ASSERT_EQ(RSA_public_encrypt(sizeof msg, msg, ct.data(), rsa.get(), RSA_PAD_PKCS1), num);
  // Emptied here so that the peek after the decryption shows that a successful one leaves no error
  // behind.
  ERR_clear_error();
  EXPECT_EQ(RSA_private_decrypt(num, ct.data(), out.data(), rsa.get(), RSA_PAD_PKCS1),
            static_cast<int>(sizeof msg));
  EXPECT_EQ(ERR_peek_last_error(), 0u);
  // A raw ciphertext that decrypts to anything but a type 2 block.
  block raw(static_cast<size_t>(num), 0x01);
  // The zero keeps the number below n, whose top byte is not zero. The second byte stays 1, so the
  // decrypted block has the wrong type for the PKCS #1 decoder.
  raw[0] = 0;
  EXPECT_EQ(RSA_public_encrypt(num, raw.data(), ct.data(), rsa.get(), RSA_PAD_NONE), num);
  EXPECT_EQ(RSA_private_decrypt(num, ct.data(), out.data(), rsa.get(), RSA_PAD_PKCS1), -1);
  // The type 2 decoder called by itself reports RSA_R_PKCS_DECODING_ERROR; through the private
  // decryption, the last error is this more general one, raised under the operation's own function
  // code.
  EXPECT_EQ(last_rsa_reason(), RSA_R_PADDING_CHECK_FAILED);
  EXPECT_EQ(last_rsa_function(), RSA_F_RSA_TOLV_PRIVATE_DECRYPT);

  // PSS is not a padding these four operations apply themselves, so each of them must refuse it,
  // whatever the input.
  for (auto op : {RSA_public_encrypt, RSA_public_decrypt, RSA_private_encrypt, RSA_private_decrypt}) {
    ERR_clear_error();
    EXPECT_EQ(op(num, raw.data(), out.data(), rsa.get(), RSA_PAD_PSS), -1);
    EXPECT_EQ(last_rsa_reason(), RSA_R_UNKNOWN_PADDING_TYPE);
  }
}

// r = m^d computed through the given key, compared with the plain m^d mod n.
void expect_private_result(RSA* rsa, const BIGNUM* d, const BIGNUM* n, const char* what) {
  // d and n are passed apart from the key, so the reference value does not depend on what a test
  // has done to the key's other fields. A failed ASSERT leaves only this helper, and the calling
  // test goes on.
  int num = RSA_size(rsa);
  block in(static_cast<size_t>(num), 0x37), out(static_cast<size_t>(num)), expect(out.size());
  // Keeps m below n, as an operation without padding requires.
  in[0] = 0;
  ASSERT_EQ(RSA_private_encrypt(num, in.data(), out.data(), rsa, RSA_PAD_NONE), num) << what;
  BN_CTX* ctx = BN_CTX_new();
  bn_ptr m(BN_bin2bn(in.data(), num, nullptr)), r(BN_new());
  BN_mod_exp(r.get(), m.get(), d, n, ctx);
  BN_CTX_free(ctx);
  // Padded on the left to the full length, because the operation also writes num bytes and the two
  // blocks are compared whole.
  BN_bn2binpad(r.get(), expect.data(), num);
  EXPECT_EQ(out, expect) << what;
}

TEST_F(RsaOperationTest, CrtResultsAreCheckedAndFaultsFallBack) {
  // Two primes take the ordinary CRT path, and three add a step for the extra prime.
  for (int primes : {2, 3}) {
    rsa_ptr rsa = generated_key(1024, primes);
    // Copies made before the key is altered, so the reference for the second comparison stays
    // independent of it.
    bn_ptr d(BN_dup(RSA_get0_d(rsa.get()))), n(BN_dup(RSA_get0_n(rsa.get())));
    expect_private_result(rsa.get(), RSA_get0_d(rsa.get()), RSA_get0_n(rsa.get()), "intact");
    // A corrupted CRT exponent gives a wrong CRT value, which must never
    // come out (it would give away a factor).
    BIGNUM* dmp1 = BN_dup(RSA_get0_dmp1(rsa.get()));
    // Raising the exponent by 2 multiplies the part computed mod p by the square of its input,
    // while the other parts stay right. The result must still equal m^d, so the operation has to
    // notice the mismatch and compute again with d.
    BN_add_word(dmp1, 2);
    RSA_set0_crt_params(rsa.get(), dmp1, nullptr, nullptr);
    expect_private_result(rsa.get(), d.get(), n.get(), "corrupted dmp1");
  }
}

TEST_F(RsaOperationTest, PlainExponentWithoutCrtValues) {
  rsa_ptr full = generated_key(512);
  const BIGNUM *n, *e, *d, *p, *q;
  RSA_get0_key(full.get(), &n, &e, &d);
  RSA_get0_factors(full.get(), &p, &q);
  // This key has the factors but no dmp1, dmq1 or iqmp, so the private operation has to work with
  // d directly.
  rsa_ptr rsa(RSA_new());
  RSA_set0_key(rsa.get(), BN_dup(n), BN_dup(e), BN_dup(d));
  RSA_set0_factors(rsa.get(), BN_dup(p), BN_dup(q));
  expect_private_result(rsa.get(), d, n, "d, p and q");

  // With the external-key flag the method's mod_exp runs even so.
  static int mod_exp_calls = 0;
  // A copy is changed because the built-in method is shared by other keys.
  RSA_METHOD* meth = RSA_meth_dup(RSA_builtin_method());
  // The lambda captures nothing, so it converts to the plain function pointer the method holds;
  // that is why the counter is static.
  RSA_meth_set_mod_exp(meth, [](BIGNUM* r0, const BIGNUM* i, RSA* key, BN_CTX* ctx) {
    ++mod_exp_calls;
    return BN_mod_exp(r0, i, RSA_get0_d(key), RSA_get0_n(key), ctx);
  });
  RSA_set_method(rsa.get(), meth);
  RSA_set_flags(rsa.get(), RSA_FLAG_EXTERNAL_KEY);
  expect_private_result(rsa.get(), d, n, "external key");
  EXPECT_EQ(mod_exp_calls, 1);
  // The key must let go of the copied method before that is freed, as the key itself is released
  // only at the end of the test.
  RSA_set_method(rsa.get(), RSA_builtin_method());
  RSA_meth_free(meth);
}

TEST_F(RsaOperationTest, TooManyExtraPrimesMakeCrtFail) {
  rsa_ptr rsa = generated_key(1024, 3);
  BN_CTX* ctx = BN_CTX_new();
  bn_ptr in(BN_new()), out(BN_new());
  BN_set_word(in.get(), 12345);
  // With one extra prime the CRT function works when called directly, so the later failure comes
  // from the added records.
  EXPECT_EQ(RSA_meth_get_mod_exp(RSA_builtin_method())(out.get(), in.get(), rsa.get(), ctx), 1);
  // One extra prime plus three new records makes four, which is more than the CRT function
  // accepts.
  for (int i = 0; i < 3; ++i) TOLVANE_sk_push(rsa->prime_infos, rsa_multip_info_new());
  EXPECT_EQ(RSA_get_multi_prime_extra_count(rsa.get()), 4);
  EXPECT_EQ(RSA_meth_get_mod_exp(RSA_builtin_method())(out.get(), in.get(), rsa.get(), ctx), 0);
  BN_CTX_free(ctx);
}

TEST_F(RsaOperationTest, X931SignatureIsTheSmallerRoot) {
  rsa_ptr rsa = generated_key(512);
  int num = RSA_size(rsa.get());
  block digest(20, 0x61), sig(static_cast<size_t>(num)), back(static_cast<size_t>(num));
  digest.push_back(0x33);
  ASSERT_EQ(RSA_private_encrypt(21, digest.data(), sig.data(), rsa.get(), RSA_PAD_X931), num);
  bn_ptr s(BN_bin2bn(sig.data(), num, nullptr)), other(BN_new());
  // With X9.31 both s and n - s can serve as the signature, and the signer has to give out the
  // smaller. n is odd, so the two are never equal.
  BN_sub(other.get(), RSA_get0_n(rsa.get()), s.get());
  EXPECT_LE(BN_cmp(s.get(), other.get()), 0);
  // If the signer chose n - s, raising it to the odd e gives n minus the block, and the public
  // operation has to turn that back before it removes the padding.
  EXPECT_EQ(RSA_public_decrypt(num, sig.data(), back.data(), rsa.get(), RSA_PAD_X931), 21);
  back.resize(21);
  EXPECT_EQ(back, digest);
}

TEST_F(RsaOperationTest, BlindingRecords) {
  rsa_ptr rsa = generated_key(512);
  int num = RSA_size(rsa.get());
  block in(static_cast<size_t>(num), 0x21), out(static_cast<size_t>(num));
  in[0] = 0;
  // With blinding switched off, a private operation must not create either record, which the next
  // checks confirm.
  RSA_blinding_off(rsa.get());
  ASSERT_EQ(RSA_private_encrypt(num, in.data(), out.data(), rsa.get(), RSA_PAD_NONE), num);
  EXPECT_EQ(rsa->blinding, nullptr);
  EXPECT_EQ(rsa->mt_blinding, nullptr);
  EXPECT_EQ(RSA_test_flags(rsa.get(), RSA_FLAG_BLINDING_OFF), RSA_FLAG_BLINDING_OFF);
  ASSERT_EQ(RSA_blinding_on(rsa.get(), nullptr), 1);
  // Asking for both flags at once shows that switching blinding on also cleared the off flag.
  EXPECT_EQ(RSA_test_flags(rsa.get(), RSA_FLAG_BLINDING_ON | RSA_FLAG_BLINDING_OFF),
            RSA_FLAG_BLINDING_ON);
  expect_private_result(rsa.get(), RSA_get0_d(rsa.get()), RSA_get0_n(rsa.get()), "own thread");
  // Another task shares the second record.
  opener().run_in_task([&] {
    expect_private_result(rsa.get(), RSA_get0_d(rsa.get()), RSA_get0_n(rsa.get()), "other task");
  });
  // The first record belongs to the thread that made it, so the use from the other task had to
  // create this one.
  EXPECT_NE(rsa->mt_blinding, nullptr);

  // The exponent for blinding comes from d, p and q when e is absent.
  const BIGNUM *n, *d, *p, *q;
  RSA_get0_key(rsa.get(), &n, nullptr, &d);
  RSA_get0_factors(rsa.get(), &p, &q);
  rsa_ptr no_e(RSA_new());
  // The fields are filled one by one so that e stays null while everything needed to derive it is
  // there.
  no_e->n = BN_dup(n);
  no_e->d = BN_dup(d);
  no_e->p = BN_dup(p);
  no_e->q = BN_dup(q);
  // e is recovered as the inverse of d modulo (p-1)(q-1). The record belongs to the caller, who
  // frees it.
  BN_BLINDING* b = RSA_setup_blinding(no_e.get(), nullptr);
  EXPECT_NE(b, nullptr);
  BN_BLINDING_free(b);
  BN_clear_free(no_e->d);
  // Cleared so that the key's release does not free d a second time. Without d there is nothing to
  // derive e from.
  no_e->d = nullptr;
  EXPECT_EQ(RSA_setup_blinding(no_e.get(), nullptr), nullptr);
  EXPECT_EQ(last_rsa_reason(), RSA_R_NO_PUBLIC_EXPONENT);
}

}  // namespace
