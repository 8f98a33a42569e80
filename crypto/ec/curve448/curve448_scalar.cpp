// Scalars modulo q = 2^446 - 1381806680989511535200738674851542688033669247
// 4882178609894547503885 in fourteen 32-bit words. Reductions go through
// Montgomery products with R = 2^448; every step is constant time.
#include "crypto/ec/curve448/curve448.h"

#include "tolvane/crypto.h"

namespace {

// Scalars are held as fourteen 32-bit words, least significant first, and normally stay below q.
// Products go through montgomery_mul, which leaves a stray division by 2^448, so its callers
// multiply once more by sc448_montgomery_square to cancel it. Results are brought below q by a
// subtraction whose borrow becomes a mask, so no branch depends on a scalar. The public functions
// build their result in local words before storing it, so out may be the same object as an input.
constexpr int words = 14;
constexpr std::uint32_t montgomery_factor = 0xAE918BC5;  // -q^-1 mod 2^32

// out = (value + top * 2^448) - q, plus q again when that is negative.
void subtract_order_once(sc448* out, const std::uint32_t value[words], std::uint32_t top) {
  // The input, top included, must be below 2q, because q is taken off only once. The final borrow
  // is 0 or -1 and turns into the add-back mask: q + 5 leaves 5 with mask 0, while q - 1 leaves -1
  // with a mask of all ones, and adding q restores q - 1.
  std::int64_t borrow = 0;
  std::uint32_t diff[words];
  for (int i = 0; i < words; ++i) {
    borrow += static_cast<std::int64_t>(value[i]) - sc448_order.word[i];
    diff[i] = static_cast<std::uint32_t>(borrow);
    borrow >>= 32;
  }
  const auto add_back = static_cast<std::uint32_t>(static_cast<std::int64_t>(top) + borrow);
  std::uint64_t carry = 0;
  for (int i = 0; i < words; ++i) {
    carry += static_cast<std::uint64_t>(diff[i]) + (sc448_order.word[i] & add_back);
    out->word[i] = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
}

// a * b / 2^448 mod q; below q when a * b < 2^448 * q.
void montgomery_mul(sc448* out, const sc448* a, const sc448* b) {
  std::uint32_t acc[words + 1] = {};
  for (int i = 0; i < words; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < words; ++j) {
      // This cannot overflow: a 32-bit word, a 32 by 32 bit product and a carry below 2^32 add up
      // to at most 2^64 - 1.
      carry += acc[j] + static_cast<std::uint64_t>(a->word[i]) * b->word[j];
      acc[j] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    std::uint64_t high = static_cast<std::uint64_t>(acc[words]) + carry;
    acc[words] = static_cast<std::uint32_t>(high);
    // The running sum can briefly need one bit above acc[words]; it is kept here and added back
    // once the sum has moved down a word.
    const std::uint32_t overflow = static_cast<std::uint32_t>(high >> 32);

    // m is chosen so that adding m * q clears the lowest word. Only the carry of that word is
    // kept, and storing to acc[j - 1] below divides the sum by 2^32; fourteen rounds give the
    // division by 2^448.
    const std::uint32_t m = acc[0] * montgomery_factor;
    carry = (acc[0] + static_cast<std::uint64_t>(m) * sc448_order.word[0]) >> 32;
    for (int j = 1; j < words; ++j) {
      carry += acc[j] + static_cast<std::uint64_t>(m) * sc448_order.word[j];
      acc[j - 1] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    high = static_cast<std::uint64_t>(acc[words]) + carry;
    acc[words - 1] = static_cast<std::uint32_t>(high);
    acc[words] = static_cast<std::uint32_t>(high >> 32) + overflow;
  }
  subtract_order_once(out, acc, acc[words]);
  TOLVANE_cleanse(acc, sizeof acc);
}

// Little-endian load in which bytes at or past len count as zero, so in is never read beyond len.
// With len 5, word 0 takes bytes 0 to 3, word 1 equals in[4] and the rest are 0.
void load_words(std::uint32_t w[words], const std::uint8_t* in, std::size_t len) {
  for (int i = 0; i < words; ++i) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) {
      const std::size_t at = 4 * static_cast<std::size_t>(i) + static_cast<std::size_t>(k);
      v = v << 8 | (at < len ? in[at] : 0);
    }
    w[i] = v;
  }
}

// Any value below 2^448 to its residue: x/R, then x/R * R^2 / R.
void reduce(sc448* s) {
  // The first product is below q for any 448-bit input, since multiplying by 1 stays under the
  // 2^448 * q bound.
  montgomery_mul(s, s, &sc448_one);
  montgomery_mul(s, s, &sc448_montgomery_square);
}

}  // namespace

const sc448 sc448_zero = {{0}};
const sc448 sc448_one = {{1}};

void sc448_add(sc448* out, const sc448* a, const sc448* b) {
  std::uint32_t sum[words];
  std::uint64_t carry = 0;
  for (int i = 0; i < words; ++i) {
    carry += static_cast<std::uint64_t>(a->word[i]) + b->word[i];
    sum[i] = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
  // Two inputs below q sum to less than 2q, which is what the single subtraction needs.
  subtract_order_once(out, sum, static_cast<std::uint32_t>(carry));
}

void sc448_sub(sc448* out, const sc448* a, const sc448* b) {
  std::int64_t borrow = 0;
  std::uint32_t diff[words];
  for (int i = 0; i < words; ++i) {
    borrow += static_cast<std::int64_t>(a->word[i]) - b->word[i];
    diff[i] = static_cast<std::uint32_t>(borrow);
    borrow >>= 32;
  }
  // With both inputs below q the difference lies above -q, so one masked addition of q is enough.
  const auto add_back = static_cast<std::uint32_t>(borrow);
  std::uint64_t carry = 0;
  for (int i = 0; i < words; ++i) {
    carry += static_cast<std::uint64_t>(diff[i]) + (sc448_order.word[i] & add_back);
    out->word[i] = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
}

void sc448_mul(sc448* out, const sc448* a, const sc448* b) {
  sc448 t;
  montgomery_mul(&t, a, b);
  // The first product is ab/R; multiplying by R^2 and dividing by R again gives ab.
  montgomery_mul(out, &t, &sc448_montgomery_square);
  sc448_wipe(&t);
}

void sc448_halve(sc448* out, const sc448* a) {
  // q is odd, so adding it to an odd value makes the sum even without changing the residue: 3
  // becomes (q + 3)/2, whose double is 3 mod q.
  const std::uint32_t odd = static_cast<std::uint32_t>(0) - (a->word[0] & 1);
  std::uint32_t sum[words];
  std::uint64_t carry = 0;
  for (int i = 0; i < words; ++i) {
    carry += static_cast<std::uint64_t>(a->word[i]) + (sc448_order.word[i] & odd);
    sum[i] = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
  for (int i = 0; i < words - 1; ++i) out->word[i] = sum[i] >> 1 | sum[i + 1] << 31;
  out->word[words - 1] = sum[words - 1] >> 1 | static_cast<std::uint32_t>(carry) << 31;
}

mask448 sc448_from_bytes(sc448* s, const std::uint8_t in[56]) {
  load_words(s->word, in, 56);
  std::int64_t borrow = 0;
  // Only the sign of input - q matters here, so the difference words are dropped. The mask
  // returned is all ones for an input below q and zero otherwise, yet s receives the residue in
  // both cases. The comparison has to come before reduce overwrites s.
  for (int i = 0; i < words; ++i) borrow = (borrow + s->word[i] - sc448_order.word[i]) >> 32;
  reduce(s);
  return static_cast<mask448>(borrow);
}

// From the top: the first chunk holds len mod 56 bytes (56 when that is 0);
// each lower 56-byte chunk is added after the running value is multiplied
// by 2^448.
void sc448_from_bytes_wide(sc448* s, const std::uint8_t* in, std::size_t len) {
  std::size_t top = len % 56;
  // A length of 114 gives top 2 and two lower chunks; a length of 0 gives top 0 and the scalar 0.
  if (top == 0) top = len < 56 ? 0 : 56;
  std::size_t at = len - top;
  load_words(s->word, in + at, top);
  // With exactly 56 bytes the loop below would not run, leaving the value unreduced. Shorter
  // inputs are below 2^440 and so already below q.
  if (len == 56) {
    reduce(s);
    return;
  }
  sc448 chunk;
  while (at > 0) {
    at -= 56;
    // Multiplying by R^2 and dividing by R shifts the running value up by 448 bits and also
    // reduces it, so both operands of sc448_add are below q.
    montgomery_mul(s, s, &sc448_montgomery_square);
    sc448_from_bytes(&chunk, in + at);
    sc448_add(s, s, &chunk);
  }
  sc448_wipe(&chunk);
}

void sc448_to_bytes(std::uint8_t out[56], const sc448* s) {
  for (int i = 0; i < words; ++i) {
    for (int k = 0; k < 4; ++k) out[4 * i + k] = static_cast<std::uint8_t>(s->word[i] >> (8 * k));
  }
}

void sc448_wipe(sc448* s) { TOLVANE_cleanse(s, sizeof *s); }
