// The Curve448 field and scalars at the boundaries where a carry or a
// reduction goes wrong, random operations against GMP, and the points:
// the base tables, the comb, the double multiplication and the encodings.
#include <cstring>

#include "curve448_support.h"

#ifdef QZ_HAVE_PEER_GMP
#include <gmp.h>
#endif

namespace {

using namespace ecx_test;
using Curve448ArithTest = qz_test::OpenerTest;

// Encodes the value reduced modulo p, so different limb forms of one element can be compared as
// bytes.
bytes56 to_bytes(const fe448& a) {
  bytes56 out;
  fe448_to_bytes(out.data(), &a);
  return out;
}

// Drops the returned mask, so values of p and above load as well. The 1 admits elements in the
// upper half, which FieldBoundaries shows being refused when it is 0.
fe448 from_bytes(const bytes56& in) {
  fe448 x;
  fe448_from_bytes(&x, in.data(), 1, 0);
  return x;
}

bytes56 scalar_bytes(const sc448& s) {
  bytes56 out;
  sc448_to_bytes(out.data(), &s);
  return out;
}

bytes56 order_bytes() {
  bytes56 q;
  std::memcpy(q.data(), sc448_order_bytes, 56);
  return q;
}

// The predicates here return masks and not booleans: all bits set for yes, zero for no.
TEST_F(Curve448ArithTest, FieldBoundaries) {
  EXPECT_EQ(hex(to_bytes(fe448_modulus)), hex(bytes56{})) << "p";
  fe448 p_plus_one = fe448_modulus;
  // Raises only the lowest limb and passes no carry on, so the encoder has to deal with it.
  p_plus_one.limb[0] += 1;
  EXPECT_EQ(hex(to_bytes(p_plus_one)), hex(small448(1))) << "p + 1";

  fe448 x;
  EXPECT_EQ(fe448_from_bytes(&x, field448_prime_plus(0).data(), 1, 0), 0u) << "p";
  EXPECT_EQ(fe448_from_bytes(&x, field448_prime_minus_one().data(), 1, 0), ~0u) << "p - 1";
  EXPECT_EQ(fe448_from_bytes(&x, field448_prime_minus_one().data(), 0, 0), 0u) << "p - 1 is high";
  EXPECT_EQ(fe448_equal(&fe448_zero, &fe448_modulus), ~0u);

  fe448 r;
  // Zero has no inverse square root: the mask reports failure, yet the output is still written, as
  // zero.
  EXPECT_EQ(fe448_inv_sqrt(&r, &fe448_zero), 0u);
  EXPECT_EQ(hex(to_bytes(r)), hex(bytes56{}));
  fe448_invert(&r, &fe448_zero);
  EXPECT_EQ(hex(to_bytes(r)), hex(bytes56{})) << "1/0 is 0";

  // (p - 1)^2 = 1 and (p - 1) + 1 = 0 from the limbs of p - 1.
  const fe448 minus_one = from_bytes(field448_prime_minus_one());
  fe448_sqr(&r, &minus_one);
  EXPECT_EQ(hex(to_bytes(r)), hex(small448(1)));
  fe448_add(&r, &minus_one, &fe448_one);
  EXPECT_EQ(hex(to_bytes(r)), hex(bytes56{}));
  // As p is odd, p - 1 is even; it also lies in the upper half of the field.
  EXPECT_EQ(fe448_is_odd(&minus_one), 0u);
  EXPECT_EQ(fe448_is_high(&minus_one), ~0u);
  fe448_sub(&r, &fe448_zero, &fe448_one);
  EXPECT_EQ(hex(to_bytes(r)), hex(field448_prime_minus_one()));
}

TEST_F(Curve448ArithTest, ScalarBoundaries) {
  sc448 s;
  // The mask says that q is out of range, but s still receives the reduced value, here 0. A caller
  // that needs canonical input must check the mask.
  EXPECT_EQ(sc448_from_bytes(&s, order_bytes().data()), 0u) << "q";
  EXPECT_EQ(hex(scalar_bytes(s)), hex(bytes56{}));
  bytes56 q_minus_one = order_bytes();
  // The lowest byte of q is f3, so neither taking one away here nor adding one below crosses into
  // the next byte.
  q_minus_one[0] -= 1;
  EXPECT_EQ(sc448_from_bytes(&s, q_minus_one.data()), ~0u) << "q - 1";
  EXPECT_EQ(hex(scalar_bytes(s)), hex(q_minus_one));

  // 1/2 = (q + 1)/2, and doubling it gives 1 back.
  sc448_halve(&s, &sc448_one);
  bytes56 half = order_bytes();
  half[0] += 1;
  unsigned carry = 0;
  // Shifts the number right by one bit, starting at the most significant byte. The bit dropped
  // from each byte becomes bit 8 above the next: 3f gives 1f with carry 1, then 1ff gives ff with
  // carry 1.
  for (int i = 55; i >= 0; --i) {
    const unsigned v = carry << 8 | half[i];
    half[i] = static_cast<std::uint8_t>(v >> 1);
    carry = v & 1;
  }
  EXPECT_EQ(hex(scalar_bytes(s)), hex(half));
  // Half of q + 1, doubled, is q + 1, which the addition has to bring back to 1.
  sc448_add(&s, &s, &s);
  EXPECT_EQ(hex(scalar_bytes(s)), hex(small448(1)));
  sc448_sub(&s, &sc448_zero, &sc448_one);
  EXPECT_EQ(hex(scalar_bytes(s)), hex(q_minus_one));

  // A length of zero is allowed even with a null pointer, and gives the scalar 0.
  sc448_from_bytes_wide(&s, nullptr, 0);
  EXPECT_EQ(hex(scalar_bytes(s)), hex(bytes56{}));
}

#ifdef QZ_HAVE_PEER_GMP
// Owns one GMP integer and does no reduction itself; the test applies p or q, since it checks
// field and scalar results with the same type.
class Mpz {
 public:
  Mpz() { mpz_init(v_); }
  explicit Mpz(const char* hex_digits) { mpz_init_set_str(v_, hex_digits, 16); }
  ~Mpz() { mpz_clear(v_); }
  Mpz(const Mpz&) = delete;
  Mpz& operator=(const Mpz&) = delete;
  mpz_ptr get() { return v_; }
  void load(const std::uint8_t* le, std::size_t n) { mpz_import(v_, n, -1, 1, 0, 0, le); }
  // The value must already be reduced, as mpz_export writes as many bytes as the number needs and
  // out has 56. Smaller numbers leave the zero fill in the upper bytes.
  bytes56 store() {
    bytes56 out{};
    mpz_export(out.data(), nullptr, -1, 1, 0, 0, v_);
    return out;
  }

 private:
  mpz_t v_;
};

// Random operands, some with limbs pushed to their weak-reduction bound.
TEST_F(Curve448ArithTest, AgreesWithGmp) {
  Mpz p("fffffffffffffffffffffffffffffffffffffffffffffffffffffffeffffffffffffffffffffffffffffffffffffffffffffffffffffffff");
  Mpz q("3fffffffffffffffffffffffffffffffffffffffffffffffffffffff7cca23e9c44edb49aed63690216cc2728dc58f552378c292ab5844f3");
  byte_stream rng(2448);
  for (int n = 0; n < 200; ++n) {
    bytes56 ab, bb;
    rng.fill(ab.data(), ab.size());
    rng.fill(bb.data(), bb.size());
    const fe448 a = from_bytes(ab), b = from_bytes(bb);
    fe448 c;
    Mpz ma, mb, mc;
    ma.load(ab.data(), 56);
    mb.load(bb.data(), 56);
    mpz_mul(mc.get(), ma.get(), mb.get());
    mpz_mod(mc.get(), mc.get(), p.get());
    fe448_mul(&c, &a, &b);
    EXPECT_EQ(hex(to_bytes(c)), hex(mc.store())) << n;
    fe448_sub(&c, &a, &b);
    mpz_sub(mc.get(), ma.get(), mb.get());
    // The difference is negative when a is less than b; mpz_mod still returns the representative
    // from 0 to p - 1.
    mpz_mod(mc.get(), mc.get(), p.get());
    EXPECT_EQ(hex(to_bytes(c)), hex(mc.store())) << n;
    fe448_invert(&c, &a);
    mpz_invert(mc.get(), ma.get(), p.get());
    EXPECT_EQ(hex(to_bytes(c)), hex(mc.store())) << n;

    // Sums of sums: limbs above 28 bits go into the product.
    fe448 s;
    fe448_add(&s, &a, &b);
    // Doubles the sum in place, so s is 2(a + b) and is then used as both factors of the product.
    fe448_add(&s, &s, &s);
    fe448_mul(&c, &s, &s);
    mpz_add(mc.get(), ma.get(), mb.get());
    mpz_mul_ui(mc.get(), mc.get(), 2);
    mpz_mul(mc.get(), mc.get(), mc.get());
    mpz_mod(mc.get(), mc.get(), p.get());
    EXPECT_EQ(hex(to_bytes(c)), hex(mc.store())) << n;

    std::uint8_t wide[114];
    rng.fill(wide, sizeof wide);
    // Each length takes a prefix of the same buffer: one byte more than a scalar's 56, a 64-byte
    // value, exactly twice 56, and the 114-byte hash that Ed448 uses.
    for (std::size_t len : {57u, 64u, 112u, 114u}) {
      sc448 w;
      sc448_from_bytes_wide(&w, wide, len);
      ma.load(wide, len);
      mpz_mod(mc.get(), ma.get(), q.get());
      EXPECT_EQ(hex(scalar_bytes(w)), hex(mc.store())) << len;
    }
    sc448 x, y, z;
    // The wide load reduces modulo q, which random 56-byte values often exceed because q is below
    // 2^446.
    sc448_from_bytes_wide(&x, ab.data(), 56);
    sc448_from_bytes_wide(&y, bb.data(), 56);
    sc448_mul(&z, &x, &y);
    ma.load(ab.data(), 56);
    mb.load(bb.data(), 56);
    mpz_mul(mc.get(), ma.get(), mb.get());
    mpz_mod(mc.get(), mc.get(), q.get());
    EXPECT_EQ(hex(scalar_bytes(z)), hex(mc.store())) << n;
  }
}
#endif

bytes57 encode(const point448& p) {
  bytes57 out;
  point448_encode_ed448(out.data(), &p);
  return out;
}

TEST_F(Curve448ArithTest, BaseMultiplesAndTables) {
  point448 one, table_one, minus;
  point448_base_mul(&one, &sc448_one);
  // Entry 0 of the window table is the base point itself, so it has to match the comb's result for
  // the scalar 1.
  niels448_to_point(&table_one, &point448_base_wnaf[0]);
  EXPECT_EQ(point448_equal(&one, &table_one), ~0u);
  EXPECT_EQ(point448_valid(&one), ~0u);

  sc448 minus_one;
  sc448_sub(&minus_one, &sc448_zero, &sc448_one);
  point448_base_mul(&minus, &minus_one);
  // Adds the base point in place, which brings the multiple to q and so to the identity.
  point448_add_niels(&minus, &point448_base_wnaf[0], false);
  EXPECT_EQ(point448_equal(&minus, &point448_identity), ~0u) << "(q - 1)B' + B'";

  // Every window entry is the odd multiple the comb computes.
  for (int m = 0; m < 32; ++m) {
    // Only the lowest limb is set, the others being zero: m = 0 gives 1 and m = 31 gives 63.
    sc448 k = {{static_cast<std::uint32_t>(2 * m + 1)}};
    point448 by_comb, entry;
    point448_base_mul(&by_comb, &k);
    niels448_to_point(&entry, &point448_base_wnaf[m]);
    EXPECT_EQ(point448_equal(&by_comb, &entry), ~0u) << m;
  }
}

TEST_F(Curve448ArithTest, DoubleMultiplication) {
  byte_stream rng(123);
  for (int n = 0; n < 8; ++n) {
    std::uint8_t b1[56], b2[56];
    rng.fill(b1, 56);
    rng.fill(b2, 56);
    sc448 s1, s2, product;
    sc448_from_bytes_wide(&s1, b1, 56);
    sc448_from_bytes_wide(&s2, b2, 56);
    point448 p, expected, got, s2p;
    // Making the second point a known multiple of the base lets the comb predict the answer; s1 =
    // 2 and s2 = 3 would give 2 + 3 * 7 = 23.
    const sc448 seven = {{7}};
    point448_base_mul(&p, &seven);
    // s1 B' + s2 (7B') = (s1 + 7 s2) B'.
    sc448_mul(&product, &s2, &seven);
    sc448_add(&product, &product, &s1);
    point448_base_mul(&expected, &product);
    point448_double_mul_vartime(&got, &s1, &p, &s2);
    EXPECT_EQ(point448_equal(&got, &expected), ~0u) << n;
    EXPECT_EQ(point448_valid(&got), ~0u) << n;
    // With one scalar zero, only the other point's multiples contribute, and the result must match
    // a single multiplication.
    point448_double_mul_vartime(&got, &s1, &p, &sc448_zero);
    point448_base_mul(&expected, &s1);
    EXPECT_EQ(point448_equal(&got, &expected), ~0u) << "s2 = 0";
    point448_double_mul_vartime(&s2p, &sc448_zero, &p, &s2);
    EXPECT_EQ(hex(encode(s2p)), hex(encode([&] {
                point448 r;
                sc448 t;
                sc448_mul(&t, &s2, &seven);
                point448_base_mul(&r, &t);
                return r;
              }())))
        << "s1 = 0";
  }
  point448 zero;
  // With both scalars zero there is no multiple to add, and the output still has to be a fully set
  // identity.
  point448_double_mul_vartime(&zero, &sc448_zero, &point448_identity, &sc448_zero);
  EXPECT_EQ(point448_equal(&zero, &point448_identity), ~0u);
}

// Decoding applies psi and encoding phi; together they multiply by 4.
TEST_F(Curve448ArithTest, EncodingRoundTripMultipliesByFour) {
  const sc448 k = {{0x12345678, 0x9abcdef0, 0x0fedcba9}};
  point448 p, decoded, four;
  point448_base_mul(&p, &k);
  const bytes57 enc = encode(p);
  // The decoded point stands for 4p and not p, so comparing it with p directly would fail.
  ASSERT_EQ(point448_decode_ed448(&decoded, enc.data()), ~0u);
  EXPECT_EQ(point448_valid(&decoded), ~0u);
  four = p;
  // Two doublings give the factor of four.
  point448_double(&four, false);
  point448_double(&four, false);
  EXPECT_EQ(hex(encode(decoded)), hex(encode(four)));
}

}  // namespace
