#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"

namespace {

using GetsRandomTest = qz_test::OpenerTest;

// Line reads of random data with random sizes, on every kind that has
// them: each call stays inside its buffer, terminates it, stops after a
// newline, and together the calls give back the data.
TEST_F(GetsRandomTest, LineReadsGiveBackTheData) {
  std::mt19937 rng(11);
  const BIO_METHOD* filters[] = {nullptr, BIO_f_buffer(), BIO_f_linebuffer(), BIO_f_null()};
  for (int round = 0; round < 400; ++round) {
    std::string data(rng() % 9000, '\0');
    for (char& c : data) c = (rng() % 8 == 0) ? '\n' : static_cast<char>('a' + rng() % 26);
    const BIO_METHOD* filter = filters[round % 4];
    BIO* source = BIO_new_mem_buf(data.data(), static_cast<int>(data.size()));
    BIO* head = filter != nullptr ? BIO_push(BIO_new(filter), source) : source;
    std::string back;
    for (int guard = 0; guard < 100000; ++guard) {
      int size = 2 + static_cast<int>(rng() % 40);  // size 1 leaves room for the NUL only
      std::vector<char> buf(static_cast<size_t>(size) + 8, 'Z');
      int n = BIO_gets(head, buf.data(), size);
      if (n <= 0) break;
      ASSERT_LT(n, size);
      ASSERT_EQ(buf[static_cast<size_t>(n)], '\0');
      ASSERT_EQ(buf[static_cast<size_t>(size)], 'Z');
      ASSERT_EQ(std::memchr(buf.data(), '\n', static_cast<size_t>(n - 1)), nullptr);
      back.append(buf.data(), static_cast<size_t>(n));
    }
    EXPECT_EQ(back, data) << round;
    BIO_free_all(head);
  }
}

}  // namespace
