// A refused key leaves the caller's record exactly as it was.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

namespace qz_test {

template <class Key, class SetKey>
void expect_record_untouched(SetKey set_key, const char* what) {
  Key key, before;
  std::memset(&key, 0xa5, sizeof key);
  before = key;
  set_key(&key);
  EXPECT_EQ(std::memcmp(&key, &before, sizeof key), 0) << what;
}

}  // namespace qz_test
