// Arithmetic in binary fields GF(2^m): elements and reduction polynomials
// are bignums read as polynomials over GF(2), or the polynomial as the
// array of its exponents, highest first, ending with 0 and -1.
#include "crypto/bn/bn_local.h"

namespace {

constexpr const char* source_path = "crypto/bn/bn_gf2m";
// Bounds the random search for even degrees in BN_GF2m_mod_solve_quad_arr. Half the elements of a
// field have trace zero and force another draw.
constexpr int max_solve_tries = 50;
// BN_GF2m_mod takes polynomials of at most five terms.
constexpr int mod_terms = 6;

// Carry-less 32 x 32-bit product.
BN_ULLONG mul_1x1(BN_ULONG a, BN_ULONG b) {
  // The two top bits of a are left out of the table and multiplied in separately at the end, so
  // the table entries stay within 32 bits.
  BN_ULONG top2b = a >> 30;
  BN_ULLONG a1 = a & 0x3FFFFFFFU;
  BN_ULLONG a2 = a1 << 1;
  BN_ULLONG a4 = a2 << 1;
  // Entry i is the carry-less product of a1 and the three-bit number i. For a = 3, entry 3 is 3 ^
  // 6 = 5, which is (x + 1)^2 = x^2 + 1.
  const BN_ULLONG tab[8] = {0, a1, a2, a1 ^ a2, a4, a1 ^ a4, a2 ^ a4, a1 ^ a2 ^ a4};
  BN_ULLONG l = 0;
  // Takes b three bits at a time in eleven steps; the last one, at shift 30, finds only two bits
  // left.
  for (int shift = 0; shift < BN_BITS2; shift += 3) l ^= tab[(b >> shift) & 7] << shift;
  // Bit 30 of a contributes b << 30. The mask is all ones or zero, so no branch depends on the
  // operand.
  l ^= (static_cast<BN_ULLONG>(b) << 30) & (0 - static_cast<BN_ULLONG>(top2b & 1));
  l ^= (static_cast<BN_ULLONG>(b) << 31) & (0 - static_cast<BN_ULLONG>((top2b >> 1) & 1));
  return l;
}

// Two-word by two-word product by Karatsuba, lowest word first.
void mul_2x2(BN_ULONG r[4], BN_ULONG a1, BN_ULONG a0, BN_ULONG b1, BN_ULONG b0) {
  BN_ULLONG h = mul_1x1(a1, b1);
  BN_ULLONG l = mul_1x1(a0, b0);
  // Addition is XOR here, so the middle part of the product is m ^ h ^ l. Three multiplications do
  // the work of four, and r[1] and r[2] fold that middle part into the neighbouring halves.
  BN_ULLONG m = mul_1x1(a0 ^ a1, b0 ^ b1);
  auto lo = [](BN_ULLONG x) { return static_cast<BN_ULONG>(x); };
  auto hi = [](BN_ULLONG x) { return static_cast<BN_ULONG>(x >> BN_BITS2); };
  r[0] = lo(l);
  r[1] = hi(l) ^ lo(l) ^ lo(h) ^ lo(m);
  r[2] = lo(h) ^ hi(l) ^ hi(h) ^ hi(m);
  r[3] = hi(h);
}

// Bit k of w moves to bit 2k.
BN_ULLONG spread(BN_ULONG w) {
  // Each step doubles the number of groups and halves their width, opening a gap as wide as the
  // group. The last step leaves a zero after each bit, so binary 11 becomes 101.
  BN_ULLONG x = w;
  x = (x | (x << 16)) & 0x0000FFFF0000FFFFULL;
  x = (x | (x << 8)) & 0x00FF00FF00FF00FFULL;
  x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0FULL;
  x = (x | (x << 2)) & 0x3333333333333333ULL;
  x = (x | (x << 1)) & 0x5555555555555555ULL;
  return x;
}

// An exponent list in strictly decreasing order that reaches the constant
// term and ends there: anything else would be read past its end.
bool well_formed(const int p[]) {
  // A lone constant term, {0, -1}, is accepted; callers handle that modulus of 1 on their own. {3,
  // 1, 0, -1} passes, while {3, 1, -1} fails because it has no constant term.
  if (p[0] < 0) return false;
  int k = 1;
  if (p[0] > 0) {
    while (p[k] > 0 && p[k] < p[k - 1]) ++k;
    if (p[k] != 0) return false;
    ++k;
  }
  return p[k] == -1;
}

// A conversion that wrote the whole list, -1 included: a list that filled
// the array exactly has no room for its end mark.
bool complete(const int arr[], int count, int max) {
  return count > 0 && count <= max && arr[count - 1] == -1;
}

// The exponent array of p for a bignum-form operation, on the heap.
struct poly_array {
  // Owned by the struct, so the bignum-form wrappers release the list on each return path,
  // including a failed make.
  int* arr = nullptr;
  ~poly_array() { CRYPTO_free(arr, source_path, __LINE__); }
  bool make(const BIGNUM* p, int func) {
    // A polynomial has at most as many terms as bits, and one more place holds the -1. Binary 1011
    // has 4 bits, so 5 places are reserved and {3, 1, 0, -1} uses 4. A zero polynomial yields a
    // count of 0 and is rejected below.
    int max = BN_num_bits(p) + 1;
    arr = static_cast<int*>(CRYPTO_malloc(sizeof(int) * static_cast<size_t>(max), source_path, __LINE__));
    if (arr == nullptr) return false;
    int ret = BN_GF2m_poly2arr(p, arr, max);
    if (!complete(arr, ret, max)) {
      bn_raise(func, BN_R_INVALID_LENGTH, source_path);
      return false;
    }
    return true;
  }
};

// Binary extended Euclid. Throughout, u = b * a and v = c * a modulo p, so b is the inverse once u
// reaches 1. For p = t^2 + t + 1 and a = t, b starts at 1, becomes 1 + p = t^2 + t, and halves to
// t + 1 while u becomes 1. The number of steps depends on the operands, which is why
// BN_GF2m_mod_inv blinds its input first.
int inv_vartime(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx) {
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* b = BN_CTX_get(ctx);
  BIGNUM* c = BN_CTX_get(ctx);
  BIGNUM* u = BN_CTX_get(ctx);
  BIGNUM* v = BN_CTX_get(ctx);
  // BN_GF2m_mod also vets p: it must have a constant term and at most five terms. The constant
  // term matters below, where adding p has to turn an odd b even. A multiple of p has no inverse
  // and fails here.
  if (v == nullptr || !BN_GF2m_mod(u, a, p) || BN_is_zero(u) || BN_copy(v, p) == nullptr) goto end;
  {
    int top = p->top;
    if (bn_wexpand(u, top) == nullptr || bn_wexpand(b, top) == nullptr ||
        bn_wexpand(c, top) == nullptr)
      goto end;
    // The loops below run over all top words whatever the current degree, so the words above u's
    // own top must be zero.
    for (int i = u->top; i < top; ++i) u->d[i] = 0;
    for (int i = 0; i < top; ++i) b->d[i] = c->d[i] = 0;
    b->d[0] = 1;
    int ubits = BN_num_bits(u);
    int vbits = BN_num_bits(v);
    const BN_ULONG* pd = p->d;
    for (;;) {
      BN_ULONG* udp = u->d;
      BN_ULONG* bdp = b->d;
      // The test on ubits ends the loop when u has become zero, which would otherwise stay even
      // forever.
      while (ubits && !(udp[0] & 1)) {
        // u / t and b / t, with p added to b first when b is odd.
        BN_ULONG u0 = udp[0];
        // All ones when b is odd. Adding p leaves b unchanged modulo p but clears its lowest bit,
        // so the division by t is exact.
        BN_ULONG mask = 0 - (bdp[0] & 1);
        BN_ULONG b0 = bdp[0] ^ (pd[0] & mask);
        int i = 0;
        for (; i < top - 1; ++i) {
          BN_ULONG u1 = udp[i + 1];
          udp[i] = (u0 >> 1) | (u1 << (BN_BITS2 - 1));
          u0 = u1;
          BN_ULONG b1 = bdp[i + 1] ^ (pd[i + 1] & mask);
          bdp[i] = (b0 >> 1) | (b1 << (BN_BITS2 - 1));
          b0 = b1;
        }
        udp[i] = u0 >> 1;
        bdp[i] = b0 >> 1;
        --ubits;
      }
      // Only when u fits in one word can its lowest word alone decide whether it is 0 or 1.
      if (ubits <= BN_BITS2) {
        // u = 0: the polynomial was reducible.
        if (udp[0] == 0) goto end;
        if (udp[0] == 1) break;
      }
      // Keeps u as the one of higher or equal degree. b and c must change places with u and v, or
      // the two equations above no longer hold.
      if (ubits < vbits) {
        int t = ubits;
        ubits = vbits;
        vbits = t;
        BIGNUM* tmp = u;
        u = v;
        v = tmp;
        tmp = b;
        b = c;
        c = tmp;
      }
      udp = u->d;
      bdp = b->d;
      // Both u and v are odd here, so their sum is even and the next round can divide again.
      for (int i = 0; i < top; ++i) {
        udp[i] ^= v->d[i];
        bdp[i] ^= c->d[i];
      }
      // With equal degrees the leading terms cancel and the length must be measured anew. With
      // unequal degrees the leading term of u survives and ubits stays right.
      if (ubits == vbits) {
        int utop = (ubits - 1) / BN_BITS2;
        BN_ULONG ul;
        while ((ul = udp[utop]) == 0 && utop) --utop;
        ubits = utop * BN_BITS2 + BN_num_bits_word(ul);
      }
    }
    // b was handled as a fixed array of top words, so its length is set only now and then trimmed.
    b->top = top;
    bn_correct_top(b);
    if (BN_copy(r, b) == nullptr) goto end;
  }
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

}  // namespace

extern "C" {

int BN_GF2m_add(BIGNUM* r, const BIGNUM* a, const BIGNUM* b) {
  // The longer operand goes to at, so its upper words can be copied unchanged after the shared
  // words are XORed. Words are read through at and bt after r has grown, so r may be a or b.
  const BIGNUM* at = a->top < b->top ? b : a;
  const BIGNUM* bt = a->top < b->top ? a : b;
  if (bn_wexpand(r, at->top) == nullptr) return 0;
  int i = 0;
  for (; i < bt->top; ++i) r->d[i] = at->d[i] ^ bt->d[i];
  for (; i < at->top; ++i) r->d[i] = at->d[i];
  r->top = at->top;
  bn_correct_top(r);
  return 1;
}

int BN_GF2m_mod_arr(BIGNUM* r, const BIGNUM* a, const int p[]) {
  if (!well_formed(p)) {
    bn_raise(BN_F_BN_GF2M_MOD, BN_R_INVALID_LENGTH, source_path);
    return 0;
  }
  // Everything is zero modulo 1.
  if (p[0] == 0) return BN_set_word(r, 0);
  // The reduction works in place in r, so a is copied first unless it is already there.
  if (a != r) {
    if (bn_wexpand(r, a->top) == nullptr) return 0;
    for (int j = 0; j < a->top; ++j) r->d[j] = a->d[j];
    r->top = a->top;
  }
  BN_ULONG* z = r->d;
  int dN = p[0] / BN_BITS2;
  int j = r->top - 1;
  // Fold each word above the degree's word into the words below it.
  while (j > dN) {
    // j does not move down after a fold. When p[0] - p[k] is less than a word, the fold puts bits
    // back into word j, which is then visited again until it is zero.
    BN_ULONG zz = z[j];
    if (zz == 0) {
      --j;
      continue;
    }
    z[j] = 0;
    for (int k = 1;; ++k) {
      // Since t^p[0] equals the sum of the lower terms, a bit at position e moves to e - (p[0] -
      // p[k]) for each of them. The distance is split into whole words and a bit shift.
      int n = p[0] - p[k];
      int d0 = n % BN_BITS2;
      n /= BN_BITS2;
      z[j - n] ^= zz >> d0;
      // Skipped for a distance of whole words, where the shift count would equal the word size and
      // be undefined.
      if (d0) z[j - n - 1] ^= zz << (BN_BITS2 - d0);
      if (p[k] == 0) break;
    }
  }
  // The bits of the degree's own word at or above the degree.
  while (j == dN) {
    // Repeats until no bit at or above the degree is left, as a middle term may push bits up
    // again. For {4, 1, 0, -1} and a = t^5, zz is 2: it is added at positions 0 and 1, giving 2 ^
    // 4 = 6, which is t^2 + t.
    int d0 = p[0] % BN_BITS2;
    BN_ULONG zz = z[dN] >> d0;
    if (zz == 0) break;
    // When the degree is a multiple of the word size, the entire word lies above it and is
    // cleared.
    z[dN] = d0 ? (z[dN] << (BN_BITS2 - d0)) >> (BN_BITS2 - d0) : 0;
    z[0] ^= zz;
    for (int k = 1; p[k] != 0; ++k) {
      int n = p[k] / BN_BITS2;
      int s = p[k] % BN_BITS2;
      z[n] ^= zz << s;
      if (s) {
        // For a term in the degree's own word, s is smaller than the shift that made zz, so the
        // carry is zero. Testing it keeps z[dN + 1], which may lie past the array, untouched.
        BN_ULONG carry = zz >> (BN_BITS2 - s);
        if (carry) z[n + 1] ^= carry;
      }
    }
  }
  bn_correct_top(r);
  return 1;
}

int BN_GF2m_mod(BIGNUM* r, const BIGNUM* a, const BIGNUM* p) {
  int arr[mod_terms];
  int ret = BN_GF2m_poly2arr(p, arr, mod_terms);
  if (!complete(arr, ret, mod_terms)) {
    bn_raise(BN_F_BN_GF2M_MOD, BN_R_INVALID_LENGTH, source_path);
    return 0;
  }
  return BN_GF2m_mod_arr(r, a, arr);
}

int BN_GF2m_mod_mul_arr(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const int p[], BN_CTX* ctx) {
  // Only the same object takes the shorter squaring path; equal values in two objects are
  // multiplied normally.
  if (a == b) return BN_GF2m_mod_sqr_arr(r, a, p, ctx);
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* s = BN_CTX_get(ctx);
  // mul_2x2 writes four words at a time, even for an odd last word, so the highest index reached
  // is a->top + b->top + 1.
  int zlen = a->top + b->top + 4;
  if (s == nullptr || bn_wexpand(s, zlen) == nullptr) goto end;
  s->top = zlen;
  for (int i = 0; i < zlen; ++i) s->d[i] = 0;
  for (int j = 0; j < b->top; j += 2) {
    BN_ULONG y0 = b->d[j];
    BN_ULONG y1 = j + 1 == b->top ? 0 : b->d[j + 1];
    for (int i = 0; i < a->top; i += 2) {
      BN_ULONG x0 = a->d[i];
      BN_ULONG x1 = i + 1 == a->top ? 0 : a->d[i + 1];
      BN_ULONG zz[4];
      mul_2x2(zz, x1, x0, y1, y0);
      // Partial products overlap and are added by XOR, so s had to be zeroed first. Building the
      // product in s lets r be a or b.
      for (int k = 0; k < 4; ++k) s->d[i + j + k] ^= zz[k];
    }
  }
  bn_correct_top(s);
  ret = BN_GF2m_mod_arr(r, s, p);
end:
  BN_CTX_end(ctx);
  return ret;
}

int BN_GF2m_mod_sqr_arr(BIGNUM* r, const BIGNUM* a, const int p[], BN_CTX* ctx) {
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* s = BN_CTX_get(ctx);
  if (s == nullptr || bn_wexpand(s, 2 * a->top) == nullptr) goto end;
  // Over GF(2) the cross terms of a square cancel, so squaring only moves bit k to bit 2k. Each
  // word of a therefore fills exactly two words of s, with no carry between them.
  for (int i = a->top - 1; i >= 0; --i) {
    BN_ULLONG x = spread(a->d[i]);
    s->d[2 * i + 1] = static_cast<BN_ULONG>(x >> BN_BITS2);
    s->d[2 * i] = static_cast<BN_ULONG>(x);
  }
  s->top = 2 * a->top;
  bn_correct_top(s);
  ret = BN_GF2m_mod_arr(r, s, p);
end:
  BN_CTX_end(ctx);
  return ret;
}

int BN_GF2m_mod_exp_arr(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const int p[], BN_CTX* ctx) {
  if (BN_is_zero(b)) return BN_set_word(r, 1);
  if (BN_abs_is_word(b, 1)) return BN_copy(r, a) != nullptr;
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* u = BN_CTX_get(ctx);
  if (u == nullptr || !BN_GF2m_mod_arr(u, a, p)) goto end;
  // Square and multiply from the top; the leading bit is already covered by u = a. For b = 5,
  // binary 101, u goes a, a^2, a^4, a^5. r is written only at the end, so it may be a.
  for (int i = BN_num_bits(b) - 2; i >= 0; --i) {
    if (!BN_GF2m_mod_sqr_arr(u, u, p, ctx)) goto end;
    if (BN_is_bit_set(b, i) && !BN_GF2m_mod_mul_arr(u, u, a, p, ctx)) goto end;
  }
  if (BN_copy(r, u) == nullptr) goto end;
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

int BN_GF2m_mod_sqrt_arr(BIGNUM* r, const BIGNUM* a, const int p[], BN_CTX* ctx) {
  if (!well_formed(p)) {
    bn_raise(BN_F_BN_GF2M_MOD, BN_R_INVALID_LENGTH, source_path);
    return 0;
  }
  if (p[0] == 0) return BN_set_word(r, 0);
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* u = BN_CTX_get(ctx);
  // sqrt(a) = a^(2^(m-1)).
  if (u != nullptr && BN_set_bit(u, p[0] - 1)) ret = BN_GF2m_mod_exp_arr(r, a, u, p, ctx);
  BN_CTX_end(ctx);
  return ret;
}

// Finds z with z^2 + z = a. The other solution is then z + 1, since adding 1 changes z^2 and z
// alike. Both branches only produce a candidate, which is tested before r is written.
int BN_GF2m_mod_solve_quad_arr(BIGNUM* r, const BIGNUM* a_, const int p[], BN_CTX* ctx) {
  if (!well_formed(p)) {
    bn_raise(BN_F_BN_GF2M_MOD, BN_R_INVALID_LENGTH, source_path);
    return 0;
  }
  if (p[0] == 0) return BN_set_word(r, 0);
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* a = BN_CTX_get(ctx);
  BIGNUM* z = BN_CTX_get(ctx);
  BIGNUM* w = BN_CTX_get(ctx);
  BIGNUM* rho = BN_CTX_get(ctx);
  BIGNUM* w2 = BN_CTX_get(ctx);
  BIGNUM* tmp = BN_CTX_get(ctx);
  if (tmp == nullptr || !BN_GF2m_mod_arr(a, a_, p)) goto end;
  if (BN_is_zero(a)) {
    ret = BN_set_word(r, 0);
    goto end;
  }
  if (p[0] & 1) {
    // m odd: the half-trace.
    if (BN_copy(z, a) == nullptr) goto end;
    // Each round computes z = z^4 + a, so z ends as the sum of a^(4^j) for j up to (m - 1) / 2.
    // With {3, 1, 0, -1} and a = t, one round gives t^4 + t = t^2, and t^4 + t^2 = t confirms it.
    for (int j = 1; j <= (p[0] - 1) / 2; ++j) {
      if (!BN_GF2m_mod_sqr_arr(z, z, p, ctx) || !BN_GF2m_mod_sqr_arr(z, z, p, ctx) ||
          !BN_GF2m_add(z, z, a))
        goto end;
    }
  } else {
    int count = 0;
    do {
      if (!BN_priv_rand(rho, p[0], BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) ||
          !BN_GF2m_mod_arr(rho, rho, p) || !BN_set_word(z, 0) || BN_copy(w, rho) == nullptr)
        goto end;
      // After m - 1 rounds w is the trace of rho, the sum of its m repeated squares. z gathers the
      // matching products with a and is a usable candidate only if that trace is not zero, so the
      // outer loop draws a new rho otherwise.
      for (int j = 1; j <= p[0] - 1; ++j) {
        if (!BN_GF2m_mod_sqr_arr(z, z, p, ctx) || !BN_GF2m_mod_sqr_arr(w2, w, p, ctx) ||
            !BN_GF2m_mod_mul_arr(tmp, w2, a, p, ctx) || !BN_GF2m_add(z, z, tmp) ||
            !BN_GF2m_add(w, w2, rho))
          goto end;
      }
      ++count;
    } while (BN_is_zero(w) && count < max_solve_tries);
    if (BN_is_zero(w)) {
      bn_raise(BN_F_BN_GF2M_MOD_SOLVE_QUAD_ARR, BN_R_TOO_MANY_ITERATIONS, source_path);
      goto end;
    }
  }
  // w is reused for z^2 + z. In a field, half of the values of a have no solution, and this
  // comparison is what detects them.
  if (!BN_GF2m_mod_sqr_arr(w, z, p, ctx) || !BN_GF2m_add(w, z, w)) goto end;
  if (BN_ucmp(w, a) != 0) {
    bn_raise(BN_F_BN_GF2M_MOD_SOLVE_QUAD_ARR, BN_R_NO_SOLUTION, source_path);
    goto end;
  }
  if (BN_copy(r, z) == nullptr) goto end;
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

int BN_GF2m_mod_mul(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* p, BN_CTX* ctx) {
  poly_array arr;
  // A failed conversion has already raised its error and stops the call before r is touched.
  return arr.make(p, BN_F_BN_GF2M_MOD_MUL) && BN_GF2m_mod_mul_arr(r, a, b, arr.arr, ctx);
}

int BN_GF2m_mod_sqr(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx) {
  poly_array arr;
  return arr.make(p, BN_F_BN_GF2M_MOD_SQR) && BN_GF2m_mod_sqr_arr(r, a, arr.arr, ctx);
}

int BN_GF2m_mod_exp(BIGNUM* r, const BIGNUM* a, const BIGNUM* b, const BIGNUM* p, BN_CTX* ctx) {
  poly_array arr;
  return arr.make(p, BN_F_BN_GF2M_MOD_EXP) && BN_GF2m_mod_exp_arr(r, a, b, arr.arr, ctx);
}

int BN_GF2m_mod_sqrt(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx) {
  poly_array arr;
  return arr.make(p, BN_F_BN_GF2M_MOD_SQRT) && BN_GF2m_mod_sqrt_arr(r, a, arr.arr, ctx);
}

int BN_GF2m_mod_solve_quad(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx) {
  poly_array arr;
  return arr.make(p, BN_F_BN_GF2M_MOD_SOLVE_QUAD) && BN_GF2m_mod_solve_quad_arr(r, a, arr.arr, ctx);
}

// Inverts a * b for a random b, then multiplies by b, since b / (a * b) = 1 / a. r may be a, but
// it must not be p, because r is overwritten by the first product while p is still needed. After a
// failure r may hold an intermediate value.
int BN_GF2m_mod_inv(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, BN_CTX* ctx) {
  // Modulo 1 (or 0) there is no non-zero blinding value to draw.
  if (BN_num_bits(p) < 2) {
    bn_raise(BN_F_BN_GF2M_MOD, BN_R_INVALID_LENGTH, source_path);
    return 0;
  }
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* b = BN_CTX_get(ctx);
  if (b == nullptr) goto end;
  // The variable-time inversion works on a * b, never on a itself.
  do {
    // One bit fewer than p keeps b below the degree of p, so a non-zero b is also non-zero modulo
    // p.
    if (!BN_priv_rand(b, BN_num_bits(p) - 1, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY)) goto end;
  } while (BN_is_zero(b));
  if (!BN_GF2m_mod_mul(r, a, b, p, ctx) || !inv_vartime(r, r, p, ctx) ||
      !BN_GF2m_mod_mul(r, r, b, p, ctx))
    goto end;
  ret = 1;
end:
  BN_CTX_end(ctx);
  return ret;
}

int BN_GF2m_mod_inv_arr(BIGNUM* r, const BIGNUM* a, const int p[], BN_CTX* ctx) {
  if (!well_formed(p)) {
    bn_raise(BN_F_BN_GF2M_MOD, BN_R_INVALID_LENGTH, source_path);
    return 0;
  }
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* field = BN_CTX_get(ctx);
  // Inversion needs the polynomial as a bignum, so the list is turned back into one that lives in
  // the context frame.
  if (field != nullptr && BN_GF2m_arr2poly(p, field)) ret = BN_GF2m_mod_inv(r, a, field, ctx);
  BN_CTX_end(ctx);
  return ret;
}

int BN_GF2m_mod_div(BIGNUM* r, const BIGNUM* y, const BIGNUM* x, const BIGNUM* p, BN_CTX* ctx) {
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* xinv = BN_CTX_get(ctx);
  // The inverse goes to a temporary, so y is still intact for the product even when r is y.
  if (xinv != nullptr && BN_GF2m_mod_inv(xinv, x, p, ctx)) ret = BN_GF2m_mod_mul(r, y, xinv, p, ctx);
  BN_CTX_end(ctx);
  return ret;
}

int BN_GF2m_mod_div_arr(BIGNUM* r, const BIGNUM* y, const BIGNUM* x, const int p[], BN_CTX* ctx) {
  if (!well_formed(p)) {
    bn_raise(BN_F_BN_GF2M_MOD, BN_R_INVALID_LENGTH, source_path);
    return 0;
  }
  int ret = 0;
  BN_CTX_start(ctx);
  BIGNUM* field = BN_CTX_get(ctx);
  if (field != nullptr && BN_GF2m_arr2poly(p, field)) ret = BN_GF2m_mod_div(r, y, x, field, ctx);
  BN_CTX_end(ctx);
  return ret;
}

// Returns the number of entries, including the closing -1 when it fits. Binary 1011 gives {3, 1,
// 0, -1} and 4. Zero gives 0 and writes nothing.
int BN_GF2m_poly2arr(const BIGNUM* a, int p[], int max) {
  if (BN_is_zero(a)) return 0;
  int k = 0;
  for (int i = a->top - 1; i >= 0; --i) {
    if (a->d[i] == 0) continue;
    for (int j = BN_BITS2 - 1; j >= 0; --j) {
      if (a->d[i] & (static_cast<BN_ULONG>(1) << j)) {
        // Counting goes on past max without writing, so the caller learns that the list was too
        // short.
        if (k < max) p[k] = BN_BITS2 * i + j;
        ++k;
      }
    }
  }
  // With exactly max terms, the mark is left out and the count is max; complete tells this case
  // apart.
  if (k < max) p[k++] = -1;
  return k;
}

int BN_GF2m_arr2poly(const int p[], BIGNUM* a) {
  BN_zero_ex(a);
  // The list must end with -1, as nothing else stops the loop. Callers in this file check it with
  // well_formed first.
  for (int i = 0; p[i] != -1; ++i) {
    if (!BN_set_bit(a, p[i])) return 0;
  }
  return 1;
}

}  // extern "C"
