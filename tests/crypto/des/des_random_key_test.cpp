// Random keys, from a random method that plays a script: the weak-key test
// sees the key after its parity is set, so a draw that only becomes weak
// through parity is drawn again.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include "support/opener_fixture.h"
#include "support/vector_files.h"
#include "tolvane/des.h"
#include "tolvane/rand.h"

namespace {

std::deque<std::vector<unsigned char>> scripted_draws;

int scripted_bytes(unsigned char* buf, int num) {
  if (scripted_draws.empty()) return 0;
  std::memcpy(buf, scripted_draws.front().data(), static_cast<std::size_t>(num));
  scripted_draws.pop_front();
  return 1;
}

const RAND_METHOD scripted_method = {nullptr, scripted_bytes, nullptr, nullptr, nullptr, nullptr};

class DesRandomKey : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    ASSERT_EQ(RAND_set_rand_method(&scripted_method), 1);
  }
};

TEST_F(DesRandomKey, DrawsAgainWhenTheKeyWithParityIsWeak) {
  // 00 ... and fe ... ff become the weak keys 01 ... and fe ... once their
  // parity is set.
  scripted_draws = {qz_test::unhex("0000000000000000"), qz_test::unhex("fefefefefefefeff"),
                    qz_test::unhex("0123456789abcdee")};
  DES_cblock key;
  EXPECT_EQ(DES_random_key(&key), 1);
  EXPECT_TRUE(scripted_draws.empty());
  EXPECT_EQ(qz_test::hex(key, 8), "0123456789abcdef");
  EXPECT_EQ(DES_check_key_parity(&key), 1);
}

TEST_F(DesRandomKey, GeneratorFailure) {
  scripted_draws.clear();
  DES_cblock key;
  EXPECT_EQ(DES_random_key(&key), 0);
}

}  // namespace
