// SHA-3 and SHAKE: the CAVP files, padding in the last byte of a block,
// output lengths around a squeezed block, and the init and control rules.
#include <cstring>

#include "crypto/sha/sha3_fixtures.h"
#include "support/opener_fixture.h"

namespace {

using namespace sha3_test;
using qz_test::bytes;
using qz_test::hex;

// The sponge states live in digest contexts, allocated in an opener's pool.
class Sha3Vectors : public qz_test::OpenerTest, public ::testing::WithParamInterface<sponge> {};
using Shake = qz_test::OpenerTest;
using Sha3Padding = qz_test::OpenerTest;
using ShakeOutput = qz_test::OpenerTest;
using Sha3Init = qz_test::OpenerTest;
using ShakeCtrl = qz_test::OpenerTest;

TEST_P(Sha3Vectors, CavpShortAndLongMessages) {
  const sponge& s = GetParam();
  int checked = 0;
  for (const char* kind : {"ShortMsg", "LongMsg"}) {
    for (auto& r : qz_test::nist_records(std::string("cavp/hashes/") + s.name + kind + ".rsp")) {
      const std::string& want = s.shake ? r.at("Output") : r.at("MD");
      auto d = make(s, want.size() / 2);
      ASSERT_EQ(hex(qz_test::digest_whole(d, qz_test::nist_message(r))), want)
          << kind << " Len=" << r.at("Len");
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

TEST_P(Sha3Vectors, AnyFeedingGivesTheSameDigest) {
  auto d = make(GetParam());
  qz_test::expect_any_feeding(d, qz_test::counting_bytes(2 * GetParam().rate + 5), 200);
}

INSTANTIATE_TEST_SUITE_P(All, Sha3Vectors, ::testing::ValuesIn(sponges),
                         [](const auto& info) { return test_name(info.param); });

TEST_F(Shake, CavpVariableOutputLengths) {
  for (const sponge& s : {sponges[4], sponges[5]}) {
    int checked = 0;
    for (auto& r :
         qz_test::nist_records(std::string("cavp/hashes/") + s.name + "VariableOut.rsp")) {
      std::size_t bits = std::stoul(r.at("Outputlen"));
      if (bits % 8 != 0) continue;
      auto d = make(s, bits / 8);
      ASSERT_EQ(hex(qz_test::digest_whole(d, qz_test::unhex(r.at("Msg")))), r.at("Output"))
          << test_name(s) << " COUNT=" << r.at("COUNT");
      ++checked;
    }
    EXPECT_GT(checked, 200) << test_name(s);
  }
}

// With rate - 1 bytes waiting, the domain byte and the final bit share the
// last byte of the block: 0x86 for SHA-3, 0x9f for SHAKE.
TEST_F(Sha3Padding, OneByteLeftInTheBlock) {
  for (const sponge& s : {sponges[1], sponges[5]}) {
    bytes msg = qz_test::counting_bytes(s.rate - 1);
    bound_ctx c(s.record());
    sha3_update(c.get(), msg.data(), msg.size());
    bytes block(msg);
    block.push_back(s.shake ? 0x9f : 0x86);
    keccak_state raw = {};
    SHA3_absorb(raw, block.data(), block.size(), s.rate);
    unsigned char want[32], got[32];
    SHA3_squeeze(raw, want, 32, s.rate);
    sha3_final(c.get(), got);
    EXPECT_EQ(hex(got, 32), hex(want, 32)) << test_name(s);
  }
}

TEST_F(Sha3Padding, OneRateWholeOrBytewise) {
  auto d = make(sponges[1]);
  bytes msg = qz_test::counting_bytes(136);
  EXPECT_EQ(hex(qz_test::digest_whole(d, msg)), hex(qz_test::digest_pieces(d, msg, 1)));
}

// SHAKE128 output of 168 bytes takes one squeezed block; the 169th byte
// needs another permutation; a long output starts with the short one.
TEST_F(ShakeOutput, LengthsAroundOneBlock) {
  const sponge& s128 = sponges[4];
  const bytes msg = qz_test::text_bytes("abc");
  auto out = [&](std::size_t n) {
    auto d = make(s128, n);
    return qz_test::digest_whole(d, msg);
  };
  bytes o168 = out(168), o169 = out(169), o1000 = out(1000), o32 = out(32);
  EXPECT_EQ(hex(o169).substr(0, 336), hex(o168));
  EXPECT_EQ(hex(o1000).substr(0, 64), hex(o32));
  EXPECT_EQ(hex(o1000).substr(0, 338), hex(o169));

  bound_ctx c(s128.record());
  sha3_update(c.get(), msg.data(), msg.size());
  KECCAK1600_CTX before;
  std::memcpy(&before, c.state(), sizeof before);
  shake_ctrl(c.get(), EVP_MD_CTRL_XOF_LEN, 0, nullptr);
  unsigned char untouched = 0x5a;
  EXPECT_EQ(sha3_final(c.get(), &untouched), 1);
  EXPECT_EQ(untouched, 0x5a);
  EXPECT_EQ(std::memcmp(c.state()->A, before.A, sizeof before.A), 0);
}

// The rate is the record's block size: a record of an application may ask
// for more than the state holds.
TEST_F(Sha3Init, RateAbove168IsRefused) {
  struct {
    int (*init)(EVP_MD_CTX*);
    int rate;
    int result;
    unsigned char pad;
  } const cases[] = {
      {sha3_init, 200, 0, 0}, {shake_init, 169, 0, 0}, {shake_init, 168, 1, 0x1f}, {sha3_init, 72, 1, 0x06}};
  for (const auto& c : cases) {
    EVP_MD* md = EVP_MD_meth_new(5000, 0);
    EVP_MD_meth_set_input_blocksize(md, c.rate);
    EVP_MD_meth_set_result_size(md, 32);
    EVP_MD_meth_set_app_datasize(md, sizeof(KECCAK1600_CTX));
    EVP_MD_meth_set_init(md, c.init);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EXPECT_EQ(EVP_DigestInit_ex(ctx, md, nullptr), c.result) << c.rate;
    if (c.result == 1) {
      auto* state = static_cast<KECCAK1600_CTX*>(EVP_MD_CTX_md_data(ctx));
      EXPECT_EQ(state->pad, c.pad);
      EXPECT_EQ(state->num, 0u);
      EXPECT_EQ(state->block_size, static_cast<unsigned>(c.rate));
      EXPECT_EQ(state->md_size, 32u);
    }
    EVP_MD_CTX_free(ctx);
    EVP_MD_meth_free(md);
  }
}

TEST_F(ShakeCtrl, OnlyTheLengthCommand) {
  bound_ctx c(EVP_shake128());
  EXPECT_EQ(shake_ctrl(c.get(), 2, 99, nullptr), 0);
  EXPECT_EQ(c.state()->md_size, 16u);
  EXPECT_EQ(shake_ctrl(c.get(), EVP_MD_CTRL_XOF_LEN, 99, nullptr), 1);
  EXPECT_EQ(c.state()->md_size, 99u);
}

// Byte 8 bit 1 is bit 1 of lane 1: bit 0 of that lane's odd word.
TEST(KeccakLanes, InterleavedLayout) {
  unsigned char block[136] = {};
  block[8] = 0x02;
  keccak_state absorbed = {};
  SHA3_absorb(absorbed, block, sizeof block, sizeof block);
  keccak_state by_hand = {};
  by_hand[1][0] = 1;
  KeccakF1600(by_hand);
  EXPECT_EQ(std::memcmp(absorbed, by_hand, sizeof by_hand), 0);
}

// The single round is the permutation's own round: 24 of them, alternating
// between two states, give the permutation.
TEST(KeccakLanes, TwentyFourRoundsMakeThePermutation) {
  keccak_state whole, even, odd;
  for (int lane = 0; lane < 25; ++lane)
    for (int w = 0; w < 2; ++w)
      whole[lane][w] = 0x9e3779b9u * static_cast<unsigned>(2 * lane + w + 1);
  std::memcpy(even, whole, sizeof whole);
  for (int i = 0; i < 24; i += 2) {
    keccak_round(odd, even, i);
    keccak_round(even, odd, i + 1);
  }
  KeccakF1600(whole);
  EXPECT_EQ(std::memcmp(even, whole, sizeof whole), 0);
}

}  // namespace
