// The portable SHA-2 compression function (FIPS 180-4, 6.2.2 and 6.4.2),
// written once over the word size. A variant gives the word type, its
// round count and constants, the rotation and shift counts of its four
// sigma functions and its big-endian word load.
#pragma once

#include <bit>
#include <cstddef>

#include "tolvane/crypto.h"

namespace tolv {

// Three rotations, or two rotations and a shift.
template <class Word>
struct sha2_sigma {
  int r1, r2, r3;
  bool shift_last;
  constexpr Word operator()(Word x) const {
    return std::rotr(x, r1) ^ std::rotr(x, r2) ^ (shift_last ? x >> r3 : std::rotr(x, r3));
  }
};

// Rounds I .. round_count - 1; the eight working words are renamed instead
// of moved. The first sixteen read their message word straight from the
// block. b_xor_c is this round's b ^ c, which is the previous round's a ^ b:
// Maj needs one new XOR per round.
template <class Variant, int I, class Word = typename Variant::word>
inline void sha2_rounds(const unsigned char* p, Word* w, Word a, Word b, Word c, Word d, Word e,
                        Word f, Word g, Word h, Word b_xor_c, Word* out) {
  if constexpr (I < Variant::round_count) {
    Word x;
    if constexpr (I < 16) {
      x = w[I] = Variant::load(p + sizeof(Word) * I);
    } else {
      x = w[I & 15] += Variant::sigma1(w[(I + 14) & 15]) + w[(I + 9) & 15] +
                       Variant::sigma0(w[(I + 1) & 15]);
    }
    Word t1 = h + Variant::big_sigma1(e) + ((e & f) ^ (~e & g)) + Variant::k[I] + x;
    Word a_xor_b = a ^ b;
    Word t2 = Variant::big_sigma0(a) + ((a_xor_b & b_xor_c) ^ b);
    sha2_rounds<Variant, I + 1>(p, w, t1 + t2, a, b, c, d + t1, e, f, g, a_xor_b, out);
  } else {
    out[0] += a;
    out[1] += b;
    out[2] += c;
    out[3] += d;
    out[4] += e;
    out[5] += f;
    out[6] += g;
    out[7] += h;
  }
}

// Runs the blocks (sixteen words each) into the chaining words h; the
// message schedule is wiped afterwards.
template <class Variant, class Word = typename Variant::word>
void sha2_blocks(Word* h, const void* in, std::size_t blocks) {
  auto* p = static_cast<const unsigned char*>(in);
  Word w[16];
  for (; blocks != 0; --blocks, p += sizeof w) {
    sha2_rounds<Variant, 0>(p, w, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[1] ^ h[2], h);
  }
  TOLVANE_cleanse(w, sizeof w);
}

}  // namespace tolv
