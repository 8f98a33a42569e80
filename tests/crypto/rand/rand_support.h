// Helpers of the random generator's tests: error checks and a random-API
// fixture with a fresh opener.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "crypto/rand/rand_local.h"
#include "support/opener_fixture.h"
#include "tolvane/err.h"
#include "tolvane/rand.h"

namespace rand_test {

using bytes = std::vector<std::uint8_t>;

// The oldest error on the queue is this random-library reason (or, for a
// reason below 100, this generic one) under the function; clears the queue.
inline void expect_error(int func, int reason) {
  unsigned long e = ERR_peek_error();
  EXPECT_EQ(ERR_GET_LIB(e), ERR_LIB_RAND);
  EXPECT_EQ(ERR_GET_FUNC(e), func);
  EXPECT_EQ(ERR_GET_REASON(e), reason);
  ERR_clear_error();
}

inline void expect_no_error() {
  EXPECT_EQ(ERR_peek_error(), 0u);
  ERR_clear_error();
}

// Every test runs in an opener of its own, with no stand-in failure left
// armed at its end.
class RandTest : public qz_test::OpenerTest {
 protected:
  void TearDown() override {
    standin_clear_failures();
    ERR_clear_error();
    qz_test::OpenerTest::TearDown();
  }
};

}  // namespace rand_test
