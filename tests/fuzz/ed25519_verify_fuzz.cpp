// Fuzz target of Ed25519 verification, the only path that decodes outside
// bytes as a point. The input is a public key (32 bytes), a signature (64)
// and the message. A key that decodes lies on the curve and, when its y is
// below p and it is not x = 0 with the sign bit set, encodes back to the
// same bytes; verification answers 0 or 1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "crypto/ec/curve25519.h"
#include "support/opener_fixture.h"

namespace {

bool on_curve(const point25519_ext* A) {
  // -x^2 + y^2 = 1 + d x^2 y^2 with Z = 1.
  elem25519 x2, y2, lhs, rhs, one = {{1}};
  elem25519_square(&x2, &A->X);
  elem25519_square(&y2, &A->Y);
  elem25519_sub(&lhs, &y2, &x2);
  elem25519_mul(&rhs, &x2, &y2);
  elem25519_mul(&rhs, &rhs, &elem25519_d);
  elem25519_add(&rhs, &rhs, &one);
  elem25519_sub(&lhs, &lhs, &rhs);
  return elem25519_is_nonzero(&lhs) == 0;
}

void check_key(const std::uint8_t key[32]) {
  point25519_ext A;
  if (point25519_decode(&A, key) == 0) return;
  if (!on_curve(&A)) std::abort();
  std::uint8_t y[32], out[32];
  elem25519_store(y, &A.Y);
  std::uint8_t y_in[32];
  std::memcpy(y_in, key, 32);
  y_in[31] &= 0x7F;
  const bool canonical_y = std::memcmp(y, y_in, 32) == 0;
  const bool zero_x = elem25519_is_nonzero(&A.X) == 0;
  point25519_encode(out, &A);
  if (canonical_y && !(zero_x && (key[31] & 0x80) != 0) && std::memcmp(out, key, 32) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  if (size < 96) return 0;
  check_key(data);
  const int ok = ED25519_verify(data + 96, size - 96, data + 32, data);
  if (ok != 0 && ok != 1) std::abort();
  return 0;
}
