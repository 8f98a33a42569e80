// Key generation and agreement of the built-in method: the RFC 5114
// appendix A exchanges, private-value rules, refused peer values, the
// stripped and padded secrets and the modulus limit.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <vector>

#include "dh_support.h"
#include "support/vector_files.h"

namespace {

using namespace dh_test;

// Drives DH key generation and agreement with fixed exchanges from a vector file, with random
// pairs that must agree, and with small primes whose results can be worked out by hand. A DH
// object first gets its parameters, then a private value, given or generated, and only then
// computes a secret. Refusals are checked by the return value and by the error left on the queue.
// Peer values, limits and missing fields each have their own test.
class DhAgreementTest : public qz_test::OpenerTest {};

// The groups of the RFC 5114 test data, one map of "Name = value" lines
// each.
std::vector<std::map<std::string, std::string>> rfc5114_exchanges() {
  std::istringstream lines(qz_test::read_file("cavp/asymmetric/DH/RFC5114.txt"));
  std::vector<std::map<std::string, std::string>> groups;
  for (std::string line; std::getline(lines, line);) {
    // With CR LF line ends the CR would otherwise stay at the end of the value and spoil the hex.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A bracketed line opens the next group. Values before the first such line are dropped, as
    // there is no map to hold them.
    if (line.rfind("[", 0) == 0) {
      groups.emplace_back();
      continue;
    }
    // The name ends at " = " and the value starts three characters later. A line without the
    // separator is skipped.
    const size_t eq = line.find(" = ");
    if (eq != std::string::npos && !groups.empty())
      groups.back()[line.substr(0, eq)] = line.substr(eq + 3);
  }
  return groups;
}

// The buffer has DH_size bytes, room for the longest secret, and is then cut to the length
// returned. A result of 0 or -1 gives an empty vector.
std::vector<unsigned char> secret(DH* dh, const BIGNUM* peer) {
  std::vector<unsigned char> out(static_cast<size_t>(DH_size(dh)));
  int n = DH_compute_key(out.data(), peer, dh);
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

TEST_F(DhAgreementTest, Rfc5114Exchanges) {
  DH* (*const groups[])() = {DH_get_1024_160, DH_get_2048_224, DH_get_2048_256};
  const auto exchanges = rfc5114_exchanges();
  // Groups and file sections are paired by position, so the count has to be right before the loop
  // indexes them.
  ASSERT_EQ(exchanges.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const auto& v = exchanges[i];
    dh_ptr iut(groups[i]());
    ASSERT_NE(iut, nullptr);
    bn_ptr p(hex(v.at("P"))), q(hex(v.at("Q"))), g(hex(v.at("G")));
    EXPECT_EQ(BN_cmp(DH_get0_p(iut.get()), p.get()), 0);
    EXPECT_EQ(BN_cmp(DH_get0_q(iut.get()), q.get()), 0);
    EXPECT_EQ(BN_cmp(DH_get0_g(iut.get()), g.get()), 0);
    EXPECT_EQ(DH_get_length(iut.get()), 0);

    // Just the private value is given. DH_generate_key keeps it and computes the public value from
    // it, which can then be compared with the file.
    ASSERT_TRUE(DH_set0_key(iut.get(), nullptr, hex(v.at("XstatIUT"))));
    ASSERT_EQ(DH_generate_key(iut.get()), 1);
    bn_ptr y_iut(hex(v.at("YstatIUT")));
    EXPECT_EQ(BN_cmp(DH_get0_pub_key(iut.get()), y_iut.get()), 0) << i;

    bn_ptr y_cavs(hex(v.at("YstatCAVS")));
    const qz_test::bytes z = qz_test::unhex(v.at("Z"));
    std::vector<unsigned char> padded(static_cast<size_t>(DH_size(iut.get())));
    // Padding keeps leading zero bytes, so the comparison with Z does not depend on the top byte
    // of the secret.
    ASSERT_EQ(DH_compute_key_padded(padded.data(), y_cavs.get(), iut.get()), DH_size(iut.get()));
    EXPECT_EQ(qz_test::hex(padded.data(), padded.size()), qz_test::hex(z)) << i;
  }
}

TEST_F(DhAgreementTest, BothSidesOfEveryNamedGroupAgree) {
  DH* (*const makers[])() = {DH_get_2048_256, [] { return DH_new_by_nid(1126); }};
  for (auto make : makers) {
    dh_ptr a(make()), b(make());
    ASSERT_EQ(DH_generate_key(a.get()), 1);
    ASSERT_EQ(DH_generate_key(b.get()), 1);
    const auto ab = secret(a.get(), DH_get0_pub_key(b.get()));
    const auto ba = secret(b.get(), DH_get0_pub_key(a.get()));
    // Two failed calls would both give empty vectors and compare as equal.
    ASSERT_FALSE(ab.empty());
    EXPECT_EQ(ab, ba);
  }
}

TEST_F(DhAgreementTest, PrivateValuesFollowTheParameters) {
  // An RFC 7919 group: exactly `length` bits.
  dh_ptr ffdhe(DH_new_by_nid(1126));
  ASSERT_EQ(DH_generate_key(ffdhe.get()), 1);
  EXPECT_EQ(BN_num_bits(DH_get0_priv_key(ffdhe.get())), 225);

  // With a q of 3 the only admissible private value is 2.
  for (int i = 0; i < 8; ++i) {
    // 2 has order 3 modulo 7, since 2^3 = 8 = 1 mod 7. Private values run from 2 to q - 1, and the
    // draw is random, hence the repetition.
    dh_ptr dh(params(word(7), word(2), word(3)));
    ASSERT_EQ(DH_generate_key(dh.get()), 1);
    EXPECT_TRUE(BN_is_word(DH_get0_priv_key(dh.get()), 2));
  }
}

TEST_F(DhAgreementTest, EvenPrivateValueWhenTwoIsANonResidue) {
  // Without length the value has the bits of p minus one; 1019 and 1051
  // are 3 mod 8 (bit 2 clear), so there it is even.
  struct prime_case {
    BN_ULONG p;
    bool even;
  };
  // 1021 is 5 mod 8 and 1031 is 7 mod 8. Both have bit 2 set, so their private values may be odd
  // or even.
  constexpr prime_case cases[] = {{1019, true}, {1021, false}, {1031, false}, {1051, true}};
  for (const prime_case& c : cases) {
    bool saw_odd = false;
    // If the low bit were random, 32 draws would all come out even with a chance of 1 in 2^32.
    for (int i = 0; i < 32; ++i) {
      dh_ptr dh(params(word(c.p), word(2)));
      ASSERT_EQ(DH_generate_key(dh.get()), 1);
      const BIGNUM* priv = DH_get0_priv_key(dh.get());
      // 1019 has 10 bits and gives private values of 9 bits, while 1031 has 11 and gives 10.
      EXPECT_EQ(BN_num_bits(priv), BN_num_bits(DH_get0_p(dh.get())) - 1);
      saw_odd |= BN_is_odd(priv) != 0;
    }
    if (c.even) EXPECT_FALSE(saw_odd) << c.p;
  }
}

TEST_F(DhAgreementTest, ASecondGenerationKeepsThePrivateValue) {
  dh_ptr dh(DH_get_1024_160());
  ASSERT_EQ(DH_generate_key(dh.get()), 1);
  // The getters return pointers into dh, so the first pair is copied before the second generation
  // could change it.
  bn_ptr priv(BN_dup(DH_get0_priv_key(dh.get())));
  bn_ptr pub(BN_dup(DH_get0_pub_key(dh.get())));
  ASSERT_EQ(DH_generate_key(dh.get()), 1);
  EXPECT_EQ(BN_cmp(DH_get0_priv_key(dh.get()), priv.get()), 0);
  EXPECT_EQ(BN_cmp(DH_get0_pub_key(dh.get()), pub.get()), 0);
}

TEST_F(DhAgreementTest, PeerValuesOutsideTheGroupAreRefused) {
  // This group has no q, so its peer values are held to a range alone: 0, 1, 22 and 23 are refused
  // and 2 is accepted. The second group has a q, and there 2 is refused as well.
  dh_ptr plain(params(word(23), word(5)));
  ASSERT_EQ(DH_generate_key(plain.get()), 1);
  dh_ptr subgroup(DH_get_1024_160());
  ASSERT_EQ(DH_generate_key(subgroup.get()), 1);

  struct peer_case {
    DH* dh;
    BIGNUM* peer;
    bool accepted;
  };
  const BIGNUM* p = DH_get0_p(subgroup.get());
  BIGNUM* p_minus_1 = BN_dup(p);
  BN_sub_word(p_minus_1, 1);
  const peer_case cases[] = {
      {plain.get(), word(0), false},        {plain.get(), word(1), false},
      {plain.get(), word(22), false},       {plain.get(), word(23), false},
      {plain.get(), word(2), true},         {subgroup.get(), word(2), false},
      {subgroup.get(), p_minus_1, false},   {subgroup.get(), BN_dup(p), false},
  };
  for (const peer_case& c : cases) {
    // The filler shows that a refused call writes nothing to the output.
    std::vector<unsigned char> out(static_cast<size_t>(DH_size(c.dh)), 0xAA);
    ERR_clear_error();
    const int n = DH_compute_key(out.data(), c.peer, c.dh);
    if (c.accepted) {
      EXPECT_GT(n, 0);
    } else {
      EXPECT_EQ(n, -1);
      EXPECT_EQ(ERR_peek_last_error(),
                ERR_PACK(ERR_LIB_DH, DH_F_COMPUTE_KEY, DH_R_INVALID_PUBKEY));
      EXPECT_EQ(out, std::vector<unsigned char>(out.size(), 0xAA));
    }
    // The peers belong to the table and are freed here, while the DH objects belong to plain and
    // subgroup.
    BN_free(c.peer);
  }
}

TEST_F(DhAgreementTest, LeadingZeroOfTheSecret) {
  // A 16-bit prime: look for a peer value whose secret fits one byte.
  dh_ptr dh(params(word(65521), word(17)));
  ASSERT_TRUE(DH_set0_key(dh.get(), nullptr, word(1234)));
  ASSERT_EQ(DH_generate_key(dh.get()), 1);
  bn_ptr expected(BN_new());
  bn_ptr exponent(word(1234));
  bn_ptr p(word(65521));
  BN_CTX* ctx = BN_CTX_new();
  // The search starts at 2 because 0 and 1 are refused as peer values.
  BN_ULONG y = 2;
  for (;; ++y) {
    bn_ptr peer(word(y));
    ASSERT_TRUE(BN_mod_exp(expected.get(), peer.get(), exponent.get(), p.get(), ctx));
    // Stops at the first y for which y^1234 mod 65521 lies between 1 and 255.
    if (BN_num_bits(expected.get()) <= 8 && !BN_is_zero(expected.get())) break;
  }
  BN_CTX_free(ctx);
  bn_ptr peer(word(y));
  unsigned char out[2] = {0xAA, 0xAA};
  // The length counts significant bytes, and the rest of the buffer is zeroed. A secret of 0x2a is
  // written as 2a 00 here and as 00 2a in the padded form below.
  ASSERT_EQ(DH_compute_key(out, peer.get(), dh.get()), 1);
  EXPECT_EQ(out[0], BN_get_word(expected.get()));
  EXPECT_EQ(out[1], 0);
  unsigned char padded[2] = {0xAA, 0xAA};
  ASSERT_EQ(DH_compute_key_padded(padded, peer.get(), dh.get()), 2);
  EXPECT_EQ(padded[0], 0);
  EXPECT_EQ(padded[1], BN_get_word(expected.get()));
}

TEST_F(DhAgreementTest, RebindingDropsTheCachedModulusContext) {
  dh_ptr a(DH_get_2048_256()), b(DH_get_2048_256());
  ASSERT_EQ(DH_generate_key(a.get()), 1);
  ASSERT_EQ(DH_generate_key(b.get()), 1);
  const auto before = secret(a.get(), DH_get0_pub_key(b.get()));
  // a has already computed a secret under its old binding. Setting the method, even to the same
  // one, must keep its key and let the next agreement work afresh.
  ASSERT_EQ(DH_set_method(a.get(), DH_builtin_method()), 1);
  EXPECT_EQ(secret(a.get(), DH_get0_pub_key(b.get())), before);
}

TEST_F(DhAgreementTest, ModulusLimit) {
  // 2^10000 + 1 has 10001 bits; 2^9999 + 1 has 10000.
  BIGNUM* too_long = BN_new();
  ASSERT_TRUE(BN_set_bit(too_long, 10000) && BN_add_word(too_long, 1));
  dh_ptr big(params(too_long, word(2)));
  DH_set_length(big.get(), 64);
  ERR_clear_error();
  EXPECT_EQ(DH_generate_key(big.get()), 0);
  EXPECT_EQ(last_reason(), DH_R_MODULUS_TOO_LARGE);
  // Generation failed and left no private value, so one is set by hand to let the agreement get as
  // far as the modulus limit.
  ASSERT_TRUE(DH_set0_key(big.get(), nullptr, word(3)));
  bn_ptr peer(word(2));
  // 10001 bits need 1251 bytes, so the buffer is large enough for a full secret.
  unsigned char out[1252];
  EXPECT_EQ(DH_compute_key(out, peer.get(), big.get()), -1);
  EXPECT_EQ(last_reason(), DH_R_MODULUS_TOO_LARGE);

  BIGNUM* longest = BN_new();
  ASSERT_TRUE(BN_set_bit(longest, 9999) && BN_add_word(longest, 1));
  dh_ptr limit(params(longest, word(2)));
  // The short private value keeps the exponentiation with a 10000-bit modulus cheap. The modulus
  // is not prime, as 2^9999 + 1 is divisible by 3, and generation must still succeed.
  DH_set_length(limit.get(), 64);
  EXPECT_EQ(DH_generate_key(limit.get()), 1);
}

TEST_F(DhAgreementTest, MissingValuesFailWithAnError) {
  dh_ptr empty(DH_new());
  ERR_clear_error();
  EXPECT_EQ(DH_generate_key(empty.get()), 0);
  EXPECT_EQ(last_reason(), DH_R_NO_PARAMETERS_SET);

  dh_ptr no_private(DH_get_1024_160());
  // This group refuses 2 as a peer value, so the error expected below also shows that the private
  // value is looked for first.
  bn_ptr peer(word(2));
  unsigned char out[128];
  EXPECT_EQ(DH_compute_key(out, peer.get(), no_private.get()), -1);
  EXPECT_EQ(last_reason(), DH_R_NO_PRIVATE_VALUE);
}

TEST_F(DhAgreementTest, DegenerateSubgroupsDoNotHang) {
  // q = 1 and q = 2 leave no private value in [2, q - 1].
  for (BN_ULONG q : {1u, 2u}) {
    dh_ptr dh(params(word(23), word(2), word(q)));
    ERR_clear_error();
    // The call has to give up by itself, since no random draw could be accepted, and it must not
    // leave a private value behind.
    EXPECT_EQ(DH_generate_key(dh.get()), 0) << q;
    EXPECT_EQ(DH_get0_priv_key(dh.get()), nullptr);
    EXPECT_EQ(last_reason(), ERR_R_BN_LIB);
  }
}

TEST_F(DhAgreementTest, NamedGroupNumbersSurviveTheirKeys) {
  for (int round = 0; round < 2; ++round) {
    DH* first = DH_new_by_nid(1126);
    DH* second = DH_new_by_nid(1126);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The pointers are equal because both objects use the same static p. Freeing the objects must
    // leave it alone, or the second round and the agreement below would work on freed numbers.
    EXPECT_EQ(DH_get0_p(first), DH_get0_p(second));
    DH_free(first);
    DH_free(second);
  }
  dh_ptr again(DH_new_by_nid(1126));
  EXPECT_EQ(DH_get_nid(again.get()), 1126);
  EXPECT_TRUE(BN_is_word(DH_get0_g(again.get()), 2));
  EXPECT_EQ(BN_num_bits(DH_get0_p(again.get())), 2048);
  dh_ptr peer(DH_new_by_nid(1126));
  ASSERT_EQ(DH_generate_key(again.get()), 1);
  ASSERT_EQ(DH_generate_key(peer.get()), 1);
  EXPECT_EQ(secret(again.get(), DH_get0_pub_key(peer.get())),
            secret(peer.get(), DH_get0_pub_key(again.get())));
}

}  // namespace
