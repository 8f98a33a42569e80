// A number that borrows another's words under the constant-time flag, so
// that the routines it is handed take their constant-time paths.
#pragma once

#include "crypto/bn/bn_record.h"
#include "tolvane/bn.h"

class rsa_consttime_view {
 public:
  explicit rsa_consttime_view(const BIGNUM* src) { BN_with_flags(&view_, src, BN_FLG_CONSTTIME); }
  rsa_consttime_view(const rsa_consttime_view&) = delete;
  rsa_consttime_view& operator=(const rsa_consttime_view&) = delete;
  const BIGNUM* get() const { return &view_; }

 private:
  BIGNUM view_{};
};
