// The length-prefixed MPI form: 4-byte big-endian length, then the
// magnitude with the sign in its top bit.
#include "crypto/bn/bn_local.h"

namespace {
constexpr const char* source_path = "crypto/bn/bn_mpi";
}

extern "C" {

int BN_bn2mpi(const BIGNUM* a, unsigned char* d) {
  int bits = BN_num_bits(a);
  int num = (bits + 7) / 8;
  // A magnitude filling whole bytes gets a zero byte in front for the sign.
  int ext = (bits > 0 && bits % 8 == 0) ? 1 : 0;
  if (d == nullptr) return num + 4 + ext;
  int l = num + ext;
  d[0] = static_cast<unsigned char>(l >> 24);
  d[1] = static_cast<unsigned char>(l >> 16);
  d[2] = static_cast<unsigned char>(l >> 8);
  d[3] = static_cast<unsigned char>(l);
  if (ext) d[4] = 0;
  BN_bn2bin(a, &d[4 + ext]);
  if (a->neg) d[4] |= 0x80;
  return num + 4 + ext;
}

BIGNUM* BN_mpi2bn(const unsigned char* d, int n, BIGNUM* ain) {
  if (n < 4 || (d[0] & 0x80)) {
    bn_raise(BN_F_BN_MPI2BN, BN_R_INVALID_LENGTH, source_path);
    return nullptr;
  }
  long len = (static_cast<long>(d[0]) << 24) | (static_cast<long>(d[1]) << 16) |
             (static_cast<long>(d[2]) << 8) | static_cast<long>(d[3]);
  if (len + 4 != n) {
    bn_raise(BN_F_BN_MPI2BN, BN_R_ENCODING_ERROR, source_path);
    return nullptr;
  }
  BIGNUM* a = ain != nullptr ? ain : BN_new();
  if (a == nullptr) return nullptr;
  if (len == 0) {
    a->neg = 0;
    a->top = 0;
    return a;
  }
  d += 4;
  int neg = (d[0] & 0x80) != 0;
  if (BN_bin2bn(d, static_cast<int>(len), a) == nullptr) {
    if (ain == nullptr) BN_free(a);
    return nullptr;
  }
  a->neg = neg;
  if (neg) BN_clear_bit(a, BN_num_bits(a) - 1);
  return a;
}

}  // extern "C"
