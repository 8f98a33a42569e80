#include "crypto/sha/keccak1600.h"

#include <bit>
#include <cstring>
#include <utility>

#include "crypto/byte_order.h"
#include "tolvane/crypto.h"

namespace {

constexpr std::uint64_t round_constants[24] = {
    0x0000000000000001, 0x0000000000008082, 0x800000000000808a, 0x8000000080008000,
    0x000000000000808b, 0x0000000080000001, 0x8000000080008081, 0x8000000000008009,
    0x000000000000008a, 0x0000000000000088, 0x0000000080008009, 0x000000008000000a,
    0x000000008000808b, 0x800000000000008b, 0x8000000000008089, 0x8000000000008003,
    0x8000000000008002, 0x8000000000000080, 0x000000000000800a, 0x800000008000000a,
    0x8000000080008081, 0x8000000000008080, 0x0000000080000001, 0x8000000080008008,
};

// The rho offsets, indexed like the lanes.
constexpr unsigned char rho[25] = {0,  1,  62, 28, 27, 36, 44, 6,  55, 20, 3,  10, 43,
                                   25, 39, 41, 45, 15, 21, 8,  18, 2,  61, 56, 14};

// Swaps the bits of x under mask with the bits s places above them.
constexpr std::uint32_t delta_swap(std::uint32_t x, std::uint32_t mask, int s) {
  const std::uint32_t t = (x ^ (x >> s)) & mask;
  return x ^ t ^ (t << s);
}

// The even bits of x, in order, to its low half and the odd bits to its
// high half; zip undoes it.
constexpr std::uint32_t unzip(std::uint32_t x) {
  x = delta_swap(x, 0x22222222, 1);
  x = delta_swap(x, 0x0c0c0c0c, 2);
  x = delta_swap(x, 0x00f000f0, 4);
  return delta_swap(x, 0x0000ff00, 8);
}

constexpr std::uint32_t zip(std::uint32_t x) {
  x = delta_swap(x, 0x0000ff00, 8);
  x = delta_swap(x, 0x00f000f0, 4);
  x = delta_swap(x, 0x0c0c0c0c, 2);
  return delta_swap(x, 0x22222222, 1);
}

// A 64-bit lane, given as its two 32-bit halves, to (odd word, even word).
constexpr void interleave(std::uint32_t lo, std::uint32_t hi, std::uint32_t& odd,
                          std::uint32_t& even) {
  lo = unzip(lo);
  hi = unzip(hi);
  even = (lo & 0xffff) | (hi << 16);
  odd = (lo >> 16) | (hi & 0xffff0000);
}

constexpr void deinterleave(std::uint32_t odd, std::uint32_t even, std::uint32_t& lo,
                            std::uint32_t& hi) {
  lo = zip((even & 0xffff) | (odd << 16));
  hi = zip((even >> 16) | (odd & 0xffff0000));
}

struct interleaved_constants {
  std::uint32_t odd[24];
  std::uint32_t even[24];
};

constexpr interleaved_constants make_constants() {
  interleaved_constants c{};
  for (int i = 0; i < 24; ++i)
    interleave(static_cast<std::uint32_t>(round_constants[i]),
               static_cast<std::uint32_t>(round_constants[i] >> 32), c.odd[i], c.even[i]);
  return c;
}

constexpr interleaved_constants rc = make_constants();
static_assert(rc.odd[0] == 0 && rc.even[0] == 1 && rc.odd[1] == 0x89 && rc.even[1] == 0);

// The permutation works on the state as 50 words, word w of lane l at 2l + w.
constexpr int word(int lane, int w) { return 2 * lane + w; }

// A lane's two words side by side, the odd word in the low half.
using lane_pair = std::uint64_t;

inline lane_pair load_lane(const std::uint32_t* s, int lane) {
  return s[word(lane, 0)] | static_cast<lane_pair>(s[word(lane, 1)]) << 32;
}

inline void store_lane(std::uint32_t* s, int lane, lane_pair v) {
  s[word(lane, 0)] = static_cast<std::uint32_t>(v);
  s[word(lane, 1)] = static_cast<std::uint32_t>(v >> 32);
}

// Rotates the lane left by r: each word by r / 2, the words swapping places
// when r is odd (the new even word then turns one bit further).
template <int R>
inline lane_pair rotate_lane(lane_pair v) {
  const auto odd = static_cast<std::uint32_t>(v), even = static_cast<std::uint32_t>(v >> 32);
  if constexpr (R % 2 == 0)
    return std::rotl(odd, R / 2) | static_cast<lane_pair>(std::rotl(even, R / 2)) << 32;
  else
    return std::rotl(even, R / 2) | static_cast<lane_pair>(std::rotl(odd, R / 2 + 1)) << 32;
}

// Six lanes are kept complemented inside the permutation (it complements
// them on entry and on exit), which lets chi do with one NOT per row
// instead of five where there is no and-not instruction. Theta carries the
// complement along: a lane leaves it complemented when it came in so, or
// when exactly one of the two columns added to it holds an odd number of
// complemented lanes.
constexpr int complemented_lanes[6] = {1, 2, 8, 12, 17, 20};

constexpr bool complemented(int lane) {
  for (int l : complemented_lanes)
    if (l == lane) return true;
  return false;
}

constexpr bool column_complemented(int x) {
  bool odd = false;
  for (int y = 0; y < 5; ++y) odd = odd != complemented(5 * y + x);
  return odd;
}

constexpr bool complemented_after_theta(int lane) {
  const int x = lane % 5;
  const bool added = column_complemented((x + 4) % 5) != column_complemented((x + 1) % 5);
  return complemented(lane) != added;
}

// Input X of row Y's chi, after pi.
constexpr bool chi_input_complemented(int X, int Y) {
  return complemented_after_theta(5 * X + (X + 3 * Y) % 5);
}

// Chi's output X of row Y is b[X] ^ (~b[X + 1] & b[X + 2]). On the words as
// kept it is s[X] ^ (s[X + 1] & s[X + 2]) when only s[X + 1] is complemented
// and the complement of s[X] ^ (s[X + 1] | s[X + 2]) when only s[X + 2] is.
// The row's one NOT, of one input, makes up the other cases: a form may take
// that input's complement in place of the input anywhere.
struct chi_form {
  bool found = false;
  bool use_or = false;
  bool flip_self = false, flip_first = false, flip_second = false;
};

constexpr chi_form chi_form_with(int X, int Y, int flipped_input) {
  const int first = (X + 1) % 5, second = (X + 2) % 5;
  for (int flips = 0; flips < 8; ++flips) {
    chi_form f{true, false, (flips & 1) != 0, (flips & 2) != 0, (flips & 4) != 0};
    if ((f.flip_self && X != flipped_input) || (f.flip_first && first != flipped_input) ||
        (f.flip_second && second != flipped_input))
      continue;
    const bool self = chi_input_complemented(X, Y) != f.flip_self,
               a = chi_input_complemented(first, Y) != f.flip_first,
               b = chi_input_complemented(second, Y) != f.flip_second;
    for (bool use_or : {false, true}) {
      f.use_or = use_or;
      const bool fits = use_or ? !a && b : a && !b;
      if (fits && (self != use_or) == complemented(5 * Y + X)) return f;
    }
  }
  return {};
}

// The input whose complement row Y's chi takes.
constexpr int chi_flipped_input(int Y) {
  for (int n = 0; n < 5; ++n) {
    bool all = true;
    for (int X = 0; X < 5; ++X) all = all && chi_form_with(X, Y, n).found;
    if (all) return n;
  }
  return -1;
}

static_assert(chi_flipped_input(0) >= 0 && chi_flipped_input(1) >= 0 && chi_flipped_input(2) >= 0 &&
              chi_flipped_input(3) >= 0 && chi_flipped_input(4) >= 0);

template <int X, int Y>
inline lane_pair chi(const lane_pair (&b)[5], lane_pair flipped) {
  constexpr chi_form f = chi_form_with(X, Y, chi_flipped_input(Y));
  const lane_pair self = f.flip_self ? flipped : b[X],
                  first = f.flip_first ? flipped : b[(X + 1) % 5],
                  second = f.flip_second ? flipped : b[(X + 2) % 5];
  return self ^ (f.use_or ? first | second : first & second);
}

// Lane (X, Y) after theta, rho and pi: pi brings it from lane
// (x, y) = ((X + 3Y) mod 5, X).
template <int X, int Y>
inline lane_pair theta_rho_pi(const std::uint32_t* in, const lane_pair* d) {
  constexpr int x = (X + 3 * Y) % 5, y = X;
  return rotate_lane<rho[x + 5 * y]>(load_lane(in, x + 5 * y) ^ d[x]);
}

template <int Y>
inline void row(const std::uint32_t* in, std::uint32_t* out, const lane_pair* d,
                lane_pair round_constant) {
  const lane_pair b[5] = {theta_rho_pi<0, Y>(in, d), theta_rho_pi<1, Y>(in, d),
                          theta_rho_pi<2, Y>(in, d), theta_rho_pi<3, Y>(in, d),
                          theta_rho_pi<4, Y>(in, d)};
  const lane_pair flipped = ~b[chi_flipped_input(Y)];
  store_lane(out, 5 * Y, chi<0, Y>(b, flipped) ^ (Y == 0 ? round_constant : 0));
  store_lane(out, 5 * Y + 1, chi<1, Y>(b, flipped));
  store_lane(out, 5 * Y + 2, chi<2, Y>(b, flipped));
  store_lane(out, 5 * Y + 3, chi<3, Y>(b, flipped));
  store_lane(out, 5 * Y + 4, chi<4, Y>(b, flipped));
}

template <int X>
inline lane_pair column_parity(const std::uint32_t* s) {
  return load_lane(s, X) ^ load_lane(s, X + 5) ^ load_lane(s, X + 10) ^ load_lane(s, X + 15) ^
         load_lane(s, X + 20);
}

template <int... X>
inline void round_lanes(const std::uint32_t* in, std::uint32_t* out, int i,
                        std::integer_sequence<int, X...>) {
  const lane_pair c[5] = {column_parity<X>(in)...};
  const lane_pair d[5] = {(c[(X + 4) % 5] ^ rotate_lane<1>(c[(X + 1) % 5]))...};
  const lane_pair round_constant = rc.odd[i] | static_cast<lane_pair>(rc.even[i]) << 32;
  (row<X>(in, out, d, round_constant), ...);
}

// One round from in to out, on words with the complemented lanes
// complemented. Kept out of line: with both states behind pointers each
// round loads its lanes where it needs them and stores chi's results at
// once, which measured faster on both targets than two rounds inlined over
// local words, more of them than either processor has registers for.
[[gnu::noinline]] void complemented_round(const std::uint32_t* in, std::uint32_t* out, int i) {
  round_lanes(in, out, i, std::make_integer_sequence<int, 5>{});
}

void flip_complemented(std::uint32_t* s) {
#pragma GCC unroll 6
  for (int lane : complemented_lanes) {
    s[word(lane, 0)] = ~s[word(lane, 0)];
    s[word(lane, 1)] = ~s[word(lane, 1)];
  }
}

// The 24 rounds, i and i + 1 going from the state to scratch and back; the
// caller wipes scratch.
void permute(std::uint32_t* s, std::uint32_t* scratch) {
  flip_complemented(s);
  for (int i = 0; i < 24; i += 2) {
    complemented_round(s, scratch, i);
    complemented_round(scratch, s, i + 1);
  }
  flip_complemented(s);
}

}  // namespace

void keccak_round(keccak_state out, const keccak_state in, int i) {
  std::uint32_t s[50];
  std::memcpy(s, in, sizeof s);
  flip_complemented(s);
  complemented_round(s, &out[0][0], i);
  flip_complemented(&out[0][0]);
  TOLVANE_cleanse(s, sizeof s);
}

void KeccakF1600(keccak_state a) {
  std::uint32_t scratch[50];
  permute(&a[0][0], scratch);
  TOLVANE_cleanse(scratch, sizeof scratch);
}

std::size_t SHA3_absorb(keccak_state a, const unsigned char* in, std::size_t len, std::size_t r) {
  std::uint32_t scratch[50];
  for (; len >= r; len -= r, in += r) {
    for (std::size_t i = 0; i < r / 8; ++i) {
      std::uint32_t odd, even;
      interleave(tolv::load_le32(in + 8 * i), tolv::load_le32(in + 8 * i + 4), odd, even);
      a[i][0] ^= odd;
      a[i][1] ^= even;
    }
    permute(&a[0][0], scratch);
  }
  TOLVANE_cleanse(scratch, sizeof scratch);
  return len;
}

void SHA3_squeeze(keccak_state a, unsigned char* out, std::size_t len, std::size_t r) {
  while (len != 0) {
    for (std::size_t i = 0; i < r / 8 && len != 0; ++i) {
      std::uint32_t lo, hi;
      deinterleave(a[i][0], a[i][1], lo, hi);
      if (len >= 8) {
        tolv::store_le32(out, lo);
        tolv::store_le32(out + 4, hi);
        out += 8;
        len -= 8;
      } else {
        unsigned char lane[8];
        tolv::store_le32(lane, lo);
        tolv::store_le32(lane + 4, hi);
        std::memcpy(out, lane, len);
        len = 0;
      }
    }
    if (len != 0) KeccakF1600(a);
  }
}
