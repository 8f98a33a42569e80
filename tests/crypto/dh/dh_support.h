// Helpers of the DH tests: owned keys and numbers, hex conversion and the
// newest error's reason.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/opener_fixture.h"
#include "tolvane/bn.h"
#include "tolvane/dh.h"
#include "tolvane/err.h"

namespace dh_test {

struct dh_deleter {
  void operator()(DH* dh) const { DH_free(dh); }
};
using dh_ptr = std::unique_ptr<DH, dh_deleter>;

struct bn_deleter {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
using bn_ptr = std::unique_ptr<BIGNUM, bn_deleter>;

inline BIGNUM* hex(const std::string& text) {
  BIGNUM* b = nullptr;
  EXPECT_EQ(BN_hex2bn(&b, text.c_str()), static_cast<int>(text.size())) << text;
  return b;
}

inline BIGNUM* word(BN_ULONG w) {
  BIGNUM* b = BN_new();
  EXPECT_TRUE(BN_set_word(b, w));
  return b;
}

// A key with the given p and g (and q when given), no key pair.
inline dh_ptr params(BIGNUM* p, BIGNUM* g, BIGNUM* q = nullptr) {
  dh_ptr dh(DH_new());
  EXPECT_TRUE(DH_set0_pqg(dh.get(), p, q, g));
  return dh;
}

inline int last_reason() { return ERR_GET_REASON(ERR_peek_last_error()); }

}  // namespace dh_test
