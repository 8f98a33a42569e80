// Random keys, with the private generator scripted by this program: the
// weak-key test sees the key after its parity is set, so a draw that only
// becomes weak through parity is drawn again.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "support/vector_files.h"
#include "tolvane/des.h"

namespace {

std::deque<std::vector<unsigned char>> scripted_draws;

}  // namespace

extern "C" int RAND_priv_bytes(unsigned char* buf, int num) {
  if (scripted_draws.empty()) return 0;
  std::vector<unsigned char> draw = scripted_draws.front();
  scripted_draws.pop_front();
  std::memcpy(buf, draw.data(), static_cast<std::size_t>(num));
  return 1;
}

namespace {

TEST(DesRandomKey, DrawsAgainWhenTheKeyWithParityIsWeak) {
  // 00 ... and fe fe ... ff become the weak keys 01 ... and fe ... once
  // their parity is set.
  scripted_draws = {qz_test::unhex("0000000000000000"), qz_test::unhex("fefefefefefefeff"),
                    qz_test::unhex("0123456789abcdee")};
  DES_cblock key;
  EXPECT_EQ(DES_random_key(&key), 1);
  EXPECT_TRUE(scripted_draws.empty());
  EXPECT_EQ(qz_test::hex(key, 8), "0123456789abcdef");
  EXPECT_EQ(DES_check_key_parity(&key), 1);
}

TEST(DesRandomKey, GeneratorFailure) {
  scripted_draws.clear();
  DES_cblock key;
  EXPECT_EQ(DES_random_key(&key), 0);
}

}  // namespace
