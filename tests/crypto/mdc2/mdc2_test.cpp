// MDC-2: the example of ISO/IEC 10118-2 with both paddings, and the block
// and padding rules of update and final.
#include <cstring>

#include "support/digest_harness.h"
#include "tolvane/mdc2.h"

namespace {

using qz_test::bytes;
using qz_test::hex;

bytes mdc2(const bytes& m, int pad_type = 1) {
  MDC2_CTX c;
  MDC2_Init(&c);
  c.pad_type = pad_type;
  MDC2_Update(&c, m.data(), m.size());
  bytes md(16);
  MDC2_Final(md.data(), &c);
  return md;
}

// The ISO/IEC 10118-2 example with both paddings, and the two pangram
// examples that are published for MDC-2 with DES.
TEST(Mdc2, PublishedExamples) {
  const bytes text = qz_test::text_bytes("Now is the time for all ");
  EXPECT_EQ(hex(mdc2(text)), "42e50cd224baceba760bdd2bd409281a");
  EXPECT_EQ(hex(mdc2(text, 2)), "2e4679b5add9ca7535d87afeab33bee2");
  const std::pair<const char*, const char*> pangrams[] = {
      {"The quick brown fox jumps over the lazy dog", "000ed54e093d61679aefbeae05bfe33a"},
      {"The quick brown fox jumps over the lazy cog", "775f59f8e51aec29c57ac6ab850d58e8"},
  };
  for (auto [msg, want] : pangrams) {
    auto m = qz_test::text_bytes(msg);
    unsigned char md[16];
    EXPECT_EQ(MDC2(m.data(), m.size(), md), md);
    EXPECT_EQ(hex(md, 16), want);
  }
}

TEST(Mdc2, EmptyMessageIsTheInitialValue) {
  EXPECT_EQ(hex(mdc2({})), "52525252525252522525252525252525");
}

// Whole blocks get no padding block; a partial one is filled with zeros.
TEST(Mdc2, PaddingTypeOne) {
  const bytes m = qz_test::counting_bytes(24);
  bytes seventeen(m.begin(), m.begin() + 17), zero_filled = seventeen;
  zero_filled.resize(24, 0);
  EXPECT_EQ(hex(mdc2(seventeen)), hex(mdc2(zero_filled)));

  MDC2_CTX c;
  MDC2_Init(&c);
  MDC2_Update(&c, m.data(), 16);
  unsigned char h[16];
  std::memcpy(h, c.h, 8);
  std::memcpy(h + 8, c.hh, 8);
  unsigned char md[16];
  MDC2_Final(md, &c);
  EXPECT_EQ(hex(md, 16), hex(h, 16));
}

// Type 2 always adds a block: 0x80 and zeros after 8 bytes.
TEST(Mdc2, PaddingTypeTwo) {
  const bytes eight = qz_test::counting_bytes(8);
  bytes sixteen = eight;
  sixteen.push_back(0x80);
  sixteen.resize(16, 0);
  EXPECT_EQ(hex(mdc2(eight, 2)), hex(mdc2(sixteen)));
}

TEST(Mdc2, FinalLeavesTheRecord) {
  MDC2_CTX c;
  MDC2_Init(&c);
  MDC2_Update(&c, reinterpret_cast<const unsigned char*>("abc"), 3);
  unsigned char md[16];
  MDC2_Final(md, &c);
  EXPECT_EQ(c.num, 3u);
  EXPECT_EQ(c.data[0], 'a');
}

TEST(Mdc2, AnyFeedingGivesTheSameDigest) {
  auto d = qz_test::make_digest<MDC2_CTX>(MDC2_Init, MDC2_Update, MDC2_Final, 16);
  qz_test::expect_any_feeding(d, qz_test::counting_bytes(61), 20);
}

TEST(Mdc2, OneShotWithoutOutput) { qz_test::expect_oneshot_buffer_shared(MDC2, 16); }

}  // namespace
