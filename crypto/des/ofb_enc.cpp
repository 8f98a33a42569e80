// DES OFB with a chosen feedback width: each unit holds its segment in the
// low bits of (numbits + 7) / 8 little-endian bytes.
#include "crypto/des/des_local.h"

using namespace tolv::des;

namespace {

std::uint64_t load64(const unsigned char* p, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) v |= std::uint64_t{p[i]} << (8 * i);
  return v;
}

}  // namespace

extern "C" void DES_ofb_encrypt(const unsigned char* in, unsigned char* out, int numbits,
                                long length, DES_key_schedule* schedule, DES_cblock* ivec) {
  // No unit holds fewer than one bit: a width below 1 writes nothing.
  if (numbits < 1 || numbits > 64) return;
  const int n = (numbits + 7) / 8;
  const std::uint64_t mask = numbits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << numbits) - 1;
  std::uint64_t v = load64(*ivec, 8);
  for (long unit = 0; unit < length; ++unit, in += n, out += n) {
    DES_LONG d[2] = {static_cast<DES_LONG>(v), static_cast<DES_LONG>(v >> 32)};
    DES_encrypt1(d, schedule, DES_ENCRYPT);
    const std::uint64_t k = std::uint64_t{d[0]} | std::uint64_t{d[1]} << 32;
    const std::uint64_t o = (load64(in, n) ^ k) & mask;
    for (int i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(o >> (8 * i));
    v = numbits == 64 ? k : v >> numbits | k << (64 - numbits);
  }
  for (int i = 0; i < 8; ++i) (*ivec)[i] = static_cast<unsigned char>(v >> (8 * i));
}
