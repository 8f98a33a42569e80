// The PKCS#1 key structures: files of other implementations, round trips,
// multi-prime keys and structures whose version and primes disagree.
#include <vector>

#include "certtool_key.h"
#include "rsa_support.h"

namespace {

using namespace rsa_test;
using qz_test::bytes;
using RsaAsn1Test = rsa_test::RsaOpenerTest;

// Supplies the bytes of a two-prime key file, which the tests decode, check and encode again. A
// pair of helpers does the PKCS#1 conversion in both directions, and multi-prime keys are built
// from small numbers. The last test changes only the version byte of valid encodings and expects
// the decoder to refuse them.
bytes certtool_key() { return qz_test::unhex(certtool_rsa2048_der); }

bytes encode_private(const RSA* rsa) {
  int len = i2d_RSAPrivateKey(rsa, nullptr);
  EXPECT_GT(len, 0);
  bytes out(static_cast<size_t>(len));
  unsigned char* p = out.data();
  EXPECT_EQ(i2d_RSAPrivateKey(rsa, &p), len);
  return out;
}

rsa_ptr decode_private(const bytes& der) {
  const unsigned char* p = der.data();
  rsa_ptr rsa(d2i_RSAPrivateKey(nullptr, &p, static_cast<long>(der.size())));
  // A successful decode must use up all the input. A failed one returns null without failing here,
  // so that callers can test for refusal.
  if (rsa != nullptr) EXPECT_EQ(p, der.data() + der.size());
  return rsa;
}

TEST_F(RsaAsn1Test, GnuTlsKeyFileLoadsAndEncodesTheSame) {
  bytes der = certtool_key();
  rsa_ptr rsa = decode_private(der);
  ASSERT_NE(rsa, nullptr);
  EXPECT_EQ(rsa->references, 1);
  EXPECT_EQ(RSA_get_method(rsa.get()), RSA_get_default_method());
  EXPECT_EQ(RSA_bits(rsa.get()), 2048);
  EXPECT_EQ(RSA_get_version(rsa.get()), 0);
  // The decoder must mark the private exponent for constant-time arithmetic, as the encoding
  // itself carries no such flag.
  EXPECT_TRUE(BN_get_flags(RSA_get0_d(rsa.get()), BN_FLG_CONSTTIME));
  EXPECT_EQ(RSA_check_key(rsa.get()), 1);
  EXPECT_EQ(encode_private(rsa.get()), der);

  // Only the modulus and public exponent go into the copy, so the private members have to be null.
  rsa_ptr pub(RSAPublicKey_dup(rsa.get()));
  ASSERT_NE(pub, nullptr);
  EXPECT_EQ(BN_cmp(RSA_get0_n(pub.get()), RSA_get0_n(rsa.get())), 0);
  EXPECT_EQ(RSA_get0_d(pub.get()), nullptr);
  EXPECT_EQ(RSA_get0_p(pub.get()), nullptr);
}

TEST_F(RsaAsn1Test, PublicKeysOfPublishedFiles) {
  qz_test::json file = qz_test::wycheproof("rsa_signature_2048_sha256_test.json");
  const auto& group = file["testGroups"].items[0];
  bytes der = group["publicKeyAsn"].hex_bytes();
  const unsigned char* p = der.data();
  rsa_ptr rsa(d2i_RSAPublicKey(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_NE(rsa, nullptr);
  rsa_ptr expected = key_from_json(group["publicKey"]);
  EXPECT_EQ(BN_cmp(RSA_get0_n(rsa.get()), RSA_get0_n(expected.get())), 0);
  EXPECT_EQ(BN_cmp(RSA_get0_e(rsa.get()), RSA_get0_e(expected.get())), 0);
  bytes again(der.size());
  unsigned char* out = again.data();
  EXPECT_EQ(i2d_RSAPublicKey(rsa.get(), &out), static_cast<int>(der.size()));
  EXPECT_EQ(again, der);
}

// A key whose numbers only need to be distinct: the structures do not test
// primality.
rsa_ptr multi_prime_key(int extra) {
  rsa_ptr rsa(RSA_new());
  RSA_set0_key(rsa.get(), hex_bn("0F0F"), hex_bn("03"), hex_bn("05"));
  RSA_set0_factors(rsa.get(), hex_bn("0B"), hex_bn("0D"));
  RSA_set0_crt_params(rsa.get(), hex_bn("01"), hex_bn("02"), hex_bn("03"));
  std::vector<BIGNUM*> r, d, t;
  // There are three primes to draw on, so extra must not exceed 3.
  const char* primes[] = {"11", "13", "17"};
  for (int i = 0; i < extra; ++i) {
    r.push_back(hex_bn(primes[i]));
    d.push_back(hex_bn("07"));
    t.push_back(hex_bn("09"));
  }
  // The key takes over the numbers but not the arrays, so the vectors may go out of scope.
  EXPECT_EQ(RSA_set0_multi_prime_params(rsa.get(), r.data(), d.data(), t.data(), extra), 1);
  return rsa;
}

TEST_F(RsaAsn1Test, OtherPrimeInfosRoundTripWithTheirProducts) {
  rsa_ptr rsa = multi_prime_key(2);
  bytes der = encode_private(rsa.get());
  rsa_ptr back = decode_private(der);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(RSA_get_version(back.get()), 1);
  ASSERT_EQ(RSA_get_multi_prime_extra_count(back.get()), 2);
  // The file stores no products, so decoding has to rebuild them. Each is the product of the
  // primes before its own: 11 * 13 = 143 for the first, 143 * 17 = 2431 for the second.
  EXPECT_TRUE(BN_is_word(rsa_prime_info(back.get(), 0)->pp, 0x0B * 0x0D));
  EXPECT_TRUE(BN_is_word(rsa_prime_info(back.get(), 1)->pp, 0x0B * 0x0D * 0x11));
  EXPECT_EQ(encode_private(back.get()), der);
}

// The offset of the version's content octet: SEQUENCE header, then 02 01.
size_t version_offset(const bytes& der) { return (der[1] & 0x80 ? 2 + (der[1] & 0x7f) : 2) + 2; }

TEST_F(RsaAsn1Test, VersionAndOtherPrimesMustAgree) {
  struct mismatch {
    const char* what;
    bytes der;
    unsigned char version;
  };
  const mismatch cases[] = {
      {"version 0 with other primes", encode_private(multi_prime_key(1).get()), 0},
      {"version 1 without other primes", certtool_key(), 1},
  };
  for (const auto& c : cases) {
    bytes der = c.der;
    // The version is one byte, so overwriting it keeps all lengths valid. The small key has a
    // two-byte header and its version at offset 4; the 2048-bit key starts 30 82 with two length
    // bytes, which puts it at 6.
    der[version_offset(der)] = c.version;
    // Old errors are cleared so that the one found afterwards must come from this decode.
    ERR_clear_error();
    EXPECT_EQ(decode_private(der), nullptr) << c.what;
    EXPECT_NE(ERR_peek_last_error(), 0u) << c.what;
  }
}

}  // namespace
