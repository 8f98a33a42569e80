// Signing and verification with the built-in method: digest lengths, the
// range of r and s, the strict DER form, and the degenerate parameters that
// must fail instead of hanging.
#include <vector>

#include "crypto/dsa/dsa_local.h"
#include "dsa_support.h"

namespace {

using namespace dsa_test;

using DsaSignTest = DsaOpenerTest;

// The first key pair of a CAVP SigVer section ("L=2048, N=256, SHA-256").
dsa_ptr cavp_key(const std::string& mod) {
  // Parameters and key pairs stand in separate records, so p, q and g are kept from the parameter
  // record until the first record of the same section that has an X. The mod text must match
  // exactly, and records of other sections are skipped.
  std::string p, q, g;
  for (const auto& r : qz_test::nist_records("cavp/asymmetric/DSA/FIPS_186-3/SigVer.rsp")) {
    if (r.count("mod") == 0 || r.at("mod") != mod) continue;
    if (r.count("P") != 0) {
      p = r.at("P");
      q = r.at("Q");
      g = r.at("G");
    } else if (r.count("X") != 0 && !p.empty()) {
      // The private value is included, so one key can both sign and verify.
      return key(p, q, g, r.at("Y"), r.at("X"));
    }
  }
  ADD_FAILURE() << "no key for " << mod;
  return nullptr;
}

std::vector<unsigned char> der_sign(const qz_test::bytes& dgst, DSA* dsa) {
  // DSA_size is an upper bound, since DER integers vary in length, and the buffer is cut to the
  // length actually written. With a 256-bit q the bound is 72, but a signature whose r and s both
  // fill 32 bytes with a clear top bit takes only 70.
  std::vector<unsigned char> sig(static_cast<size_t>(DSA_size(dsa)));
  unsigned int len = 0;
  EXPECT_EQ(DSA_sign(0, dgst.data(), static_cast<int>(dgst.size()), sig.data(), &len, dsa), 1);
  sig.resize(len);
  return sig;
}

// The result is passed on as it is, because the tests tell three answers apart: 1 for a valid
// signature, 0 for a wrong one and -1 for input that can't be processed.
int der_verify(const qz_test::bytes& dgst, const std::vector<unsigned char>& sig, DSA* dsa) {
  return DSA_verify(0, dgst.data(), static_cast<int>(dgst.size()), sig.data(),
                    static_cast<int>(sig.size()), dsa);
}

TEST_F(DsaSignTest, SizeFollowsQ) {
  // For 256 bits, each integer takes 32 bytes, a sign byte and 2 bytes of header, so 35, and 2 *
  // 35 + 2 = 72. The tiny p shows that its size plays no part.
  for (auto [qbits, size] : {std::pair{160, 48}, {224, 64}, {256, 72}}) {
    dsa_ptr dsa(DSA_new());
    BIGNUM* q = BN_new();
    ASSERT_TRUE(BN_set_bit(q, qbits - 1));
    ASSERT_EQ(DSA_set0_pqg(dsa.get(), word(7), q, word(2)), 1);
    EXPECT_EQ(DSA_size(dsa.get()), size) << qbits;
  }
}

TEST_F(DsaSignTest, SignaturesDifferAndVerify) {
  dsa_ptr dsa = cavp_key("L=2048, N=256, SHA-256");
  const qz_test::bytes dgst = digest(EVP_sha256(), qz_test::text_bytes("abc"));
  const auto a = der_sign(dgst, dsa.get());
  const auto b = der_sign(dgst, dsa.get());
  // Each signature draws a new nonce, so the same digest and key give different bytes. A repeated
  // nonce with different digests would reveal the private value.
  EXPECT_NE(a, b);
  EXPECT_EQ(der_verify(dgst, a, dsa.get()), 1);
  EXPECT_EQ(der_verify(dgst, b, dsa.get()), 1);
  qz_test::bytes other = dgst;
  other[0] ^= 1;
  EXPECT_EQ(der_verify(other, a, dsa.get()), 0);
}

TEST_F(DsaSignTest, DigestLongerThanQIsCut) {
  dsa_ptr dsa = cavp_key("L=2048, N=256, SHA-256");
  const qz_test::bytes long_digest = digest(EVP_sha512(), qz_test::text_bytes("abc"));
  // q has 256 bits, so only the leftmost 32 of the 64 digest bytes count.
  const qz_test::bytes prefix(long_digest.begin(), long_digest.begin() + 32);
  const auto sig = der_sign(long_digest, dsa.get());
  EXPECT_EQ(der_verify(prefix, sig, dsa.get()), 1);
  // The check runs in both directions because signing and verifying each do their own cutting; a
  // mistake in one alone would break one of the two pairs.
  const auto sig_of_prefix = der_sign(prefix, dsa.get());
  EXPECT_EQ(der_verify(long_digest, sig_of_prefix, dsa.get()), 1);
  // A digest shorter than q is used whole.
  const qz_test::bytes short_digest = digest(EVP_sha1(), qz_test::text_bytes("abc"));
  EXPECT_EQ(der_verify(short_digest, der_sign(short_digest, dsa.get()), dsa.get()), 1);
}

TEST_F(DsaSignTest, OnlyExactDerIsAccepted) {
  dsa_ptr dsa = cavp_key("L=1024, N=160, SHA-1");
  const qz_test::bytes dgst = digest(EVP_sha1(), qz_test::text_bytes("abc"));
  auto sig = der_sign(dgst, dsa.get());
  ASSERT_EQ(der_verify(dgst, sig, dsa.get()), 1);
  auto trailing = sig;
  // The added byte lies outside the sequence, so r and s are still right. The answer is -1 and not
  // 0, since the encoding itself is refused.
  trailing.push_back(0);
  EXPECT_EQ(der_verify(dgst, trailing, dsa.get()), -1);
  // r with a superfluous leading zero: the lengths grow by one.
  auto padded = sig;
  // Byte 0 is the sequence tag, 1 its length, 2 the tag of r, 3 its length and 4 its first content
  // byte. The indexes 3 and 1 stay valid after the insertion, and with a 160-bit q the whole
  // signature is at most 48 bytes, so each length fits in one byte.
  padded.insert(padded.begin() + 4, 0);
  padded[3] += 1;
  padded[1] += 1;
  EXPECT_EQ(der_verify(dgst, padded, dsa.get()), -1);
  EXPECT_EQ(der_verify(dgst, {0x30, 0x00}, dsa.get()), -1);
}

TEST_F(DsaSignTest, OutOfRangeValuesAreInvalidWithoutError) {
  dsa_ptr dsa = cavp_key("L=1024, N=160, SHA-1");
  const qz_test::bytes dgst = digest(EVP_sha1(), qz_test::text_bytes("abc"));
  // DSA_do_sign hands out r and s as numbers, so they can be swapped for others without going
  // through DER.
  sig_ptr good(DSA_do_sign(dgst.data(), static_cast<int>(dgst.size()), dsa.get()));
  ASSERT_NE(good, nullptr);
  const BIGNUM *r, *s;
  DSA_SIG_get0(good.get(), &r, &s);
  const BIGNUM* q = DSA_get0_q(dsa.get());
  // The allowed range is 1 to q - 1. The value 1 is inside it and fails only at the final
  // comparison, while q is the first value above it; both must look like an ordinary wrong
  // signature.
  const std::pair<const BIGNUM*, const BIGNUM*> cases[] = {
      {BN_value_one(), s}, {q, s}, {r, q}, {r, BN_value_one()}};
  bn_ptr zero(BN_new());
  for (auto [rv, sv] : cases) {
    sig_ptr bad(DSA_SIG_new());
    // The setter takes ownership, and these numbers belong to the good signature, to the key or to
    // the library, so copies are handed over.
    ASSERT_EQ(DSA_SIG_set0(bad.get(), BN_dup(rv), BN_dup(sv)), 1);
    ERR_clear_error();
    EXPECT_EQ(DSA_do_verify(dgst.data(), 20, bad.get(), dsa.get()), 0);
    EXPECT_EQ(ERR_peek_error(), 0u);
  }
  // Zero is the other end of the range, tried first as r and then as s. It has to be refused for
  // each separately.
  for (bool zero_r : {true, false}) {
    sig_ptr bad(DSA_SIG_new());
    ASSERT_EQ(DSA_SIG_set0(bad.get(), BN_dup(zero_r ? zero.get() : r),
                           BN_dup(zero_r ? s : zero.get())),
              1);
    EXPECT_EQ(DSA_do_verify(dgst.data(), 20, bad.get(), dsa.get()), 0);
  }
  EXPECT_EQ(DSA_SIG_set0(good.get(), nullptr, BN_new()), 0);
}

TEST_F(DsaSignTest, VerifyRefusesOddSizes) {
  dsa_ptr dsa = cavp_key("L=1024, N=160, SHA-1");
  const qz_test::bytes dgst = digest(EVP_sha1(), qz_test::text_bytes("abc"));
  sig_ptr sig(DSA_do_sign(dgst.data(), 20, dsa.get()));
  ASSERT_NE(sig, nullptr);
  BIGNUM* q192 = BN_new();
  ASSERT_TRUE(BN_set_bit(q192, 191));
  // The key owns its q, so the old number is freed before the field is overwritten. The new one
  // has 192 bits, which is none of the accepted sizes 160, 224 and 256, and is reported as an
  // error (-1) and not as a wrong signature.
  BN_free(dsa->q);
  dsa->q = q192;
  EXPECT_EQ(DSA_do_verify(dgst.data(), 20, sig.get(), dsa.get()), -1);
  EXPECT_EQ(last_reason(), DSA_R_BAD_Q_VALUE);
  dsa_ptr no_params(DSA_new());
  EXPECT_EQ(DSA_do_verify(dgst.data(), 20, sig.get(), no_params.get()), -1);
  EXPECT_EQ(last_reason(), DSA_R_MISSING_PARAMETERS);
  dsa_ptr no_public(cavp_key("L=1024, N=160, SHA-1"));
  BN_free(no_public->pub_key);
  // Clearing the field keeps the key's own release from freeing the number a second time.
  no_public->pub_key = nullptr;
  EXPECT_EQ(DSA_do_verify(dgst.data(), 20, sig.get(), no_public.get()), -1);
}

TEST_F(DsaSignTest, SigningNeedsUsableParametersAndPrivateValue) {
  dsa_ptr dsa = cavp_key("L=1024, N=160, SHA-1");
  BIGNUM *kinv = nullptr, *r = nullptr;
  // With g = 0 each power of g is 0, so no usable r could come out; the setup refuses before it
  // draws a nonce.
  BN_zero_ex(dsa->g);
  EXPECT_EQ(DSA_sign_setup(dsa.get(), nullptr, &kinv, &r), 0);
  EXPECT_EQ(last_reason(), DSA_R_INVALID_PARAMETERS);
  dsa_ptr public_only = cavp_key("L=1024, N=160, SHA-1");
  BN_clear_free(public_only->priv_key);
  public_only->priv_key = nullptr;
  const unsigned char dgst[20] = {1};
  EXPECT_EQ(DSA_do_sign(dgst, 20, public_only.get()), nullptr);
  EXPECT_EQ(last_reason(), DSA_R_MISSING_PRIVATE_KEY);
  dsa_ptr empty(DSA_new());
  EXPECT_EQ(DSA_do_sign(dgst, 20, empty.get()), nullptr);
  EXPECT_EQ(last_reason(), DSA_R_MISSING_PARAMETERS);
  unsigned char out[8];
  // The length starts at a value that can't be mistaken for a result, so the 0 below proves that a
  // failing DSA_sign resets it.
  unsigned int len = 99;
  EXPECT_EQ(DSA_sign(0, dgst, 20, out, &len, empty.get()), 0);
  EXPECT_EQ(len, 0u);
}

TEST_F(DsaSignTest, SetupGivesInverseOfNonce) {
  dsa_ptr dsa = cavp_key("L=1024, N=160, SHA-1");
  BIGNUM *kinv = nullptr, *r = nullptr;
  ASSERT_EQ(DSA_sign_setup(dsa.get(), nullptr, &kinv, &r), 1);
  EXPECT_FALSE(BN_is_zero(kinv));
  // r is (g^k mod p) mod q, so it has to be below q.
  EXPECT_LT(BN_cmp(r, DSA_get0_q(dsa.get())), 0);
  // The inverse of the nonce is as secret as the private value, which could be worked out from it
  // and the finished signature, so it is wiped. r is a public part of the signature and needs only
  // a plain free.
  BN_clear_free(kinv);
  BN_free(r);
}

// q = 1 leaves no nonce, g = p gives r = 0 every time, and q = 1 no private
// value: each fails with an error instead of drawing for ever.
TEST_F(DsaSignTest, DegenerateParametersFail) {
  const unsigned char dgst[20] = {1};
  dsa_ptr q_one = cavp_key("L=1024, N=160, SHA-1");
  ASSERT_TRUE(BN_set_word(q_one->q, 1));
  EXPECT_EQ(DSA_do_sign(dgst, 20, q_one.get()), nullptr);
  EXPECT_NE(ERR_peek_last_error(), 0u);
  // The private value is drawn from 1 to q - 1 as well, so the same q leaves nothing to choose
  // from here either.
  EXPECT_EQ(DSA_generate_key(q_one.get()), 0);
  EXPECT_EQ(last_reason(), DSA_R_INVALID_PARAMETERS);
  dsa_ptr g_is_p = cavp_key("L=1024, N=160, SHA-1");
  ASSERT_TRUE(BN_copy(g_is_p->g, g_is_p->p));
  // The errors of the q = 1 case are still queued and would satisfy the last check without any new
  // error.
  ERR_clear_error();
  EXPECT_EQ(DSA_do_sign(dgst, 20, g_is_p.get()), nullptr);
  EXPECT_NE(ERR_peek_last_error(), 0u);
}

TEST_F(DsaSignTest, CavpSignaturesVerify) {
  for (const char* file : {"cavp/asymmetric/DSA/FIPS_186-2/SigVer.rsp",
                           "cavp/asymmetric/DSA/FIPS_186-3/SigVer.rsp",
                           "cavp/asymmetric/DSA/FIPS_186-3/SigGen.txt"}) {
    std::string p, q, g;
    int checked = 0, index = 0;
    for (const auto& r : qz_test::nist_records(file)) {
      // A record with P but no Msg opens a new group; its parameters serve the message records
      // that follow.
      if (r.count("P") != 0 && r.count("Msg") == 0) {
        p = r.at("P");
        q = r.at("Q");
        g = r.at("G");
        continue;
      }
      // Because of the short circuit, index counts message records only. With a stride of 7, the
      // records 0, 7, 14 and so on are checked.
      if (r.count("Msg") == 0 || index++ % vector_stride != 0) continue;
      const std::string mod = r.count("mod") != 0 ? r.at("mod") : "";
      // The digest name is what follows the last space, so "L=2048, N=256, SHA-256" gives
      // "SHA-256". Headers that name no digest stand for SHA-1.
      const EVP_MD* md =
          mod.find("SHA-") != std::string::npos ? digest_named(mod.substr(mod.rfind(' ') + 1))
                                                : EVP_sha1();
      dsa_ptr dsa = key(p, q, g, r.at("Y"));
      sig_ptr sig(DSA_SIG_new());
      ASSERT_EQ(DSA_SIG_set0(sig.get(), hex(r.at("R")), hex(r.at("S"))), 1);
      const qz_test::bytes dgst = digest(md, qz_test::unhex(r.at("Msg")));
      // Records without a Result hold signatures that must verify. A record marked as failing has
      // to give exactly 0, so an error result of -1 fails the test too.
      const bool expected = r.count("Result") == 0 || r.at("Result")[0] == 'P';
      EXPECT_EQ(DSA_do_verify(dgst.data(), static_cast<int>(dgst.size()), sig.get(), dsa.get()),
                expected ? 1 : 0)
          << file << " " << mod << " R " << r.at("R");
      ++checked;
    }
    // Without this check, a file that yields no message records would pass unnoticed.
    EXPECT_GT(checked, 0) << file;
    std::printf("%s: %d signatures checked\n", file, checked);
  }
}

TEST_F(DsaSignTest, SignaturesOfCavpKeysVerify) {
  int index = 0;
  std::string p, q, g;
  for (const auto& r : qz_test::nist_records("cavp/asymmetric/DSA/FIPS_186-3/SigGen.txt")) {
    if (r.count("P") != 0 && r.count("Msg") == 0) {
      p = r.at("P");
      q = r.at("Q");
      g = r.at("G");
      continue;
    }
    // Signing is much more work than looking at a record, so only every fifteenth message is
    // taken, and every 105th with a stride of 7.
    if (r.count("Msg") == 0 || index++ % (15 * vector_stride) != 0) continue;
    dsa_ptr dsa = key(p, q, g, r.at("Y"), r.at("X"));
    // SHA-256 is used whatever digest the section names. That is enough here because the same
    // digest is signed and verified, and it is cut where q is shorter.
    const qz_test::bytes dgst = digest(EVP_sha256(), qz_test::unhex(r.at("Msg")));
    EXPECT_EQ(der_verify(dgst, der_sign(dgst, dsa.get()), dsa.get()), 1) << r.at("mod");
  }
}

// Wycheproof's verification files, DER strictness included (P1363: r || s).
TEST_F(DsaSignTest, Wycheproof) {
  for (const std::string file : {"dsa_2048_224_sha224_test.json", "dsa_2048_256_sha256_test.json",
                                 "dsa_3072_256_sha256_p1363_test.json"}) {
    const bool p1363 = file.find("p1363") != std::string::npos;
    const qz_test::json doc = qz_test::wycheproof(file);
    qz_test::tally tally;
    int index = 0;
    for (const auto& group : doc["testGroups"].items) {
      const auto& pk = group["publicKey"];
      dsa_ptr dsa = key(pk["p"].str, pk["q"].str, pk["g"].str, pk["y"].str);
      const EVP_MD* md = digest_named(group["sha"].str);
      // This is the byte length of q, rounded up: 256 bits give (256 + 7) / 8 = 32, so a P1363
      // signature must have 64 bytes, with r in the first half and s in the second.
      const size_t n = (static_cast<size_t>(BN_num_bits(DSA_get0_q(dsa.get()))) + 7) / 8;
      for (const auto& test : group["tests"].items) {
        if (index++ % vector_stride != 0) continue;
        const qz_test::bytes dgst = digest(md, test["msg"].hex_bytes());
        const qz_test::bytes sig = test["sig"].hex_bytes();
        // The starting value counts as refused, so a P1363 signature of the wrong length needs no
        // call at all.
        int result = 0;
        if (!p1363) {
          result = DSA_verify(0, dgst.data(), static_cast<int>(dgst.size()), sig.data(),
                              static_cast<int>(sig.size()), dsa.get());
        } else if (sig.size() == 2 * n) {
          sig_ptr s(DSA_SIG_new());
          DSA_SIG_set0(s.get(), BN_bin2bn(sig.data(), static_cast<int>(n), nullptr),
                       BN_bin2bn(sig.data() + n, static_cast<int>(n), nullptr));
          result = DSA_do_verify(dgst.data(), static_cast<int>(dgst.size()), s.get(), dsa.get());
        }
        const std::string& expected = test["result"].str;
        tally.count(expected);
        // Any other label is only tallied, with no demand on the result.
        if (expected == "valid") {
          EXPECT_EQ(result, 1) << file << " tcId " << test["tcId"].integer();
        } else if (expected == "invalid") {
          // Both 0 and -1 are fine, since an invalid case may have wrong values or a malformed
          // encoding.
          EXPECT_NE(result, 1) << file << " tcId " << test["tcId"].integer();
        }
        // Refused cases may leave errors behind, which are dropped so that they don't build up
        // over the whole file.
        ERR_clear_error();
      }
    }
    tally.report(file);
  }
}

}  // namespace
