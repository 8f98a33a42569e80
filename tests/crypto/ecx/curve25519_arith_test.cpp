// The field, the scalar arithmetic modulo L and the edwards25519 points,
// checked at the boundaries where a limb carry or a reduction goes wrong.
#include <cstring>
#include <string>
#include <vector>

#include "curve25519_support.h"

#ifdef QZ_HAVE_PEER_GMP
#include <gmp.h>
#endif

namespace {

using namespace ecx_test;
using Curve25519ArithTest = qz_test::OpenerTest;

// One trip through the limb form. The result is the encoding that the store chooses, so inputs
// equal modulo p have to come out identical.
bytes32 load_store(const bytes32& in) {
  elem25519 f;
  elem25519_load(&f, in.data());
  bytes32 out;
  elem25519_store(out.data(), &f);
  return out;
}

elem25519 element(std::uint8_t v) {
  elem25519 f;
  elem25519_load(&f, small_value(v).data());
  return f;
}

TEST_F(Curve25519ArithTest, LoadAndStoreReduceNonCanonicalInputs) {
  bytes32 all_ones;
  all_ones.fill(0xFF);
  bytes32 top_bit_only{};
  // Byte 31 holds bits 248 to 255, so 0x80 there sets bit 255 alone, which the load drops.
  top_bit_only[31] = 0x80;
  const bytes32 p = field_prime();
  // Adding 32 bytes of ff subtracts one, because add_le drops the final carry: p begins with ed,
  // ed + ff = 1ec leaves ec with a carry, and that carry keeps the following ff bytes and the top
  // 7f unchanged.
  const struct {
    const char* name;
    bytes32 in;
    bytes32 out;
  } cases[] = {
      {"2^256-1 (bit 255 ignored, 2^255-1-p = 18)", all_ones, small_value(0x12)},
      {"p", p, bytes32{}},
      {"p+1", add_le(p, small_value(1)), small_value(1)},
      {"only bit 255", top_bit_only, bytes32{}},
      {"p-1 stays", add_le(p, fixed<32>("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff")),
       add_le(p, fixed<32>("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"))},
  };
  for (const auto& c : cases) EXPECT_EQ(hex(load_store(c.in)), hex(c.out)) << c.name;
}

TEST_F(Curve25519ArithTest, ProductsOfMultiplesOfPStoreAsZero) {
  // (p-1)*(p-1) = 1, (p-1) + 1 = p, and 0*(anything) = 0, through limb
  // vectors that are not the canonical ones.
  bytes32 pm1 = add_le(field_prime(), fixed<32>(std::string(64, 'f')));
  elem25519 a, one = element(1), r;
  elem25519_load(&a, pm1.data());
  elem25519_mul(&r, &a, &a);
  bytes32 out;
  elem25519_store(out.data(), &r);
  EXPECT_EQ(hex(out), hex(small_value(1)));
  elem25519 sum;
  // The sum has the value p but need not have zero limbs. Multiplying it by one sends that form
  // through the product's carries, and the store must still write zero.
  elem25519_add(&sum, &a, &one);
  elem25519_mul(&r, &sum, &one);
  elem25519_store(out.data(), &r);
  EXPECT_EQ(hex(out), hex(bytes32{}));
  EXPECT_EQ(out[31] & 0x80, 0);
}

TEST_F(Curve25519ArithTest, InversionSquaringAndAliasing) {
  // Zero has no inverse; the function has to give zero back instead of failing, and callers can
  // rely on that value.
  elem25519 zero = element(0), inv;
  elem25519_invert(&inv, &zero);
  EXPECT_EQ(elem25519_is_nonzero(&inv), 0);

  elem25519 x;
  elem25519_load(&x, fixed<32>("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4").data());
  elem25519 sq, prod, aliased = x;
  elem25519_square(&sq, &x);
  elem25519_mul(&prod, &x, &x);
  // This compares limbs, not field values, so it is stricter than equality modulo p: both routines
  // must carry in the same way.
  EXPECT_EQ(std::memcmp(&sq, &prod, sizeof sq), 0) << "squaring and x*x give the same limbs";
  // The output is also the first factor here, so the product must not write a limb that it still
  // has to read.
  elem25519_mul(&aliased, &aliased, &x);
  EXPECT_EQ(std::memcmp(&aliased, &prod, sizeof sq), 0) << "result equal to a factor";

  elem25519 dbl, twice;
  elem25519_square_double(&dbl, &x);
  elem25519_add(&twice, &sq, &sq);
  bytes32 a, b;
  // The doubled square and the sum may hold the same value in different limbs, so these two are
  // compared by their encodings.
  elem25519_store(a.data(), &dbl);
  elem25519_store(b.data(), &twice);
  EXPECT_EQ(hex(a), hex(b));

  elem25519_invert(&inv, &x);
  elem25519_mul(&prod, &inv, &x);
  elem25519_store(a.data(), &prod);
  EXPECT_EQ(hex(a), hex(small_value(1)));

  // sqrt(-1)^2 = -1
  elem25519_square(&prod, &elem25519_sqrtm1);
  const elem25519 one = element(1);
  elem25519_add(&prod, &prod, &one);
  // The sum may be a multiple of p held in nonzero limbs, so the zero test has to reduce before it
  // decides.
  EXPECT_EQ(elem25519_is_nonzero(&prod), 0);
}

#ifdef QZ_HAVE_PEER_GMP
// Field values as GMP integers modulo p, for the products checked below.
class Mod25519 {
 public:
  // Builds p as 1 shifted left by 255 bits, minus 19.
  Mod25519() {
    mpz_init(v_);
    mpz_init_set_ui(p_, 1);
    mpz_mul_2exp(p_, p_, 255);
    mpz_sub_ui(p_, p_, 19);
  }
  ~Mod25519() {
    mpz_clear(v_);
    mpz_clear(p_);
  }
  // A copied mpz_t would share its limb storage, and both destructors would free it.
  Mod25519(const Mod25519&) = delete;
  Mod25519& operator=(const Mod25519&) = delete;
  // Gives GMP direct access to the value, which may be negative or larger than p until reduced()
  // is called.
  mpz_ptr get() { return v_; }
  // The value the load takes: bit 255 dropped.
  void load(const bytes32& le) {
    bytes32 low = le;
    low[31] &= 0x7F;
    // The arguments mean 32 words of one byte each, least significant word first.
    mpz_import(v_, 32, -1, 1, 0, 0, low.data());
  }
  // Reduces the held value in place and then encodes it. mpz_mod gives a result from 0 to p - 1
  // even for a negative value, which the differences below need.
  bytes32 reduced() {
    mpz_mod(v_, v_, p_);
    // The zero fill matters: mpz_export writes only the significant bytes, so the value 1 fills
    // one byte and the value 0 fills none.
    bytes32 out{};
    mpz_export(out.data(), nullptr, -1, 1, 0, 0, v_);
    return out;
  }

 private:
  mpz_t v_, p_;
};

bytes32 stored(const elem25519& f) {
  bytes32 out;
  elem25519_store(out.data(), &f);
  return out;
}

// The products on operands at the edges of the field (0, 1, p-1, p, p+1,
// 2^255-1, all bits set) and at random, each also as the ladder and the
// point formulas feed them: sums and differences of up to three carried
// values, whose limbs exceed the carried range.
TEST_F(Curve25519ArithTest, ProductsAgreeWithGmp) {
  const bytes32 p = field_prime();
  const bytes32 minus_one = fixed<32>(std::string(64, 'f'));
  bytes32 all_ones;
  all_ones.fill(0xFF);
  bytes32 top_clear = all_ones;
  // This is 2^255 - 1, or p + 18: the largest input that loads without losing a bit.
  top_clear[31] = 0x7F;
  std::vector<bytes32> values = {bytes32{},
                                 small_value(1),
                                 add_le(p, minus_one),
                                 add_le(add_le(p, minus_one), minus_one),
                                 p,
                                 add_le(p, small_value(1)),
                                 top_clear,
                                 all_ones};
  // The fixed seed makes the 40 random operands the same on each run, so an index printed by a
  // failure can be looked up again.
  byte_stream rng(25519);
  for (int n = 0; n < 40; ++n) {
    bytes32 r;
    rng.fill(r.data(), r.size());
    values.push_back(r);
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const bytes32& ab = values[i];
    // With 8 edge values and 40 random ones there are 48 entries. Neither 7 nor 5 shares a factor
    // with 48, so each entry serves exactly once as b and once as c; i = 0 pairs entry 0 with
    // entries 3 and 1. Keep the multipliers coprime to the count when adding values.
    const bytes32& bb = values[(i * 7 + 3) % values.size()];
    const bytes32& cb = values[(i * 5 + 1) % values.size()];
    elem25519 a, b, c;
    elem25519_load(&a, ab.data());
    elem25519_load(&b, bb.data());
    elem25519_load(&c, cb.data());
    Mod25519 ma, mb, mc, want;
    ma.load(ab);
    mb.load(bb);
    mc.load(cb);

    elem25519 r;
    elem25519_mul(&r, &a, &b);
    mpz_mul(want.get(), ma.get(), mb.get());
    EXPECT_EQ(hex(stored(r)), hex(want.reduced())) << i;

    // s = a + b - c and d = a - b - c.
    elem25519 s, d;
    // The sums go into the products below without a store and reload in between, which would bring
    // the limbs back into range and defeat the check.
    elem25519_add(&s, &a, &b);
    elem25519_sub(&s, &s, &c);
    elem25519_sub(&d, &a, &b);
    elem25519_sub(&d, &d, &c);
    Mod25519 ms, md;
    mpz_add(ms.get(), ma.get(), mb.get());
    mpz_sub(ms.get(), ms.get(), mc.get());
    mpz_sub(md.get(), ma.get(), mb.get());
    mpz_sub(md.get(), md.get(), mc.get());

    elem25519_mul(&r, &s, &d);
    mpz_mul(want.get(), ms.get(), md.get());
    EXPECT_EQ(hex(stored(r)), hex(want.reduced())) << "sum times difference " << i;
    elem25519_square(&r, &s);
    mpz_mul(want.get(), ms.get(), ms.get());
    EXPECT_EQ(hex(stored(r)), hex(want.reduced())) << "square of a sum " << i;
    elem25519_square_double(&r, &d);
    mpz_mul(want.get(), md.get(), md.get());
    mpz_mul_ui(want.get(), want.get(), 2);
    EXPECT_EQ(hex(stored(r)), hex(want.reduced())) << "doubled square " << i;
    elem25519_mul_a24(&r, &s);
    // The curve has A = 486662, so (A + 2)/4 = 486664/4 = 121666.
    mpz_mul_ui(want.get(), ms.get(), 121666);
    EXPECT_EQ(hex(stored(r)), hex(want.reduced())) << "times (A + 2)/4 " << i;
  }
}
#endif

TEST_F(Curve25519ArithTest, ConditionalMove) {
  const elem25519 f0 = element(3), g0 = element(7);
  // The selector takes only the values 0 and 1. The limbs must be copied or kept bit for bit,
  // hence memcmp and not a comparison of encodings.
  for (unsigned b : {0u, 1u}) {
    elem25519 f = f0;
    elem25519_cmov(&f, &g0, b);
    EXPECT_EQ(std::memcmp(&f, b ? &g0 : &f0, sizeof f), 0) << b;
  }
}

TEST_F(Curve25519ArithTest, ScalarReductionModuloL) {
  const bytes32 L = group_order();
  // Adding 2^256 - 1 with the carry dropped gives L - 1, the largest scalar that is already
  // reduced.
  const bytes32 Lm1 = add_le(L, fixed<32>(std::string(64, 'f')));
  struct {
    const char* name;
    std::string in;
    std::string out;
  } cases[] = {
      {"L", hex(L) + std::string(64, '0'), std::string(64, '0')},
      {"L-1", hex(Lm1) + std::string(64, '0'), hex(Lm1)},
      // (2^512 - 1) mod L, computed independently with Python integers.
      {"2^512-1", std::string(128, 'f'), "000f9c44e31106a447938568a71b0ed065bef517d273ecce3d9a307c1b419903"},
  };
  for (const auto& c : cases) {
    // The input is 64 bytes, little-endian; the 64 zero digits appended in the first two cases are
    // its upper half.
    bytes64 s = fixed<64>(c.in);
    const bytes64 before = s;
    scalar25519_reduce(s.data());
    EXPECT_EQ(qz_test::hex(s.data(), 32), c.out) << c.name;
    // The reduction works in place and leaves its result in the first 32 bytes. The rest still
    // holds input, so a caller must not take all 64 bytes as the scalar.
    EXPECT_EQ(std::memcmp(s.data() + 32, before.data() + 32, 32), 0) << c.name << ": upper half kept";
  }
}

TEST_F(Curve25519ArithTest, ScalarMultiplyAdd) {
  const bytes32 ones = fixed<32>(std::string(64, 'f'));
  const bytes32 x = fixed<32>("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4");
  // Widens 32 bytes to the 64 that the reduction expects, with a zero upper half, which leaves the
  // value unchanged.
  const auto reduced = [](const bytes32& v) {
    bytes64 w{};
    std::memcpy(w.data(), v.data(), 32);
    scalar25519_reduce(w.data());
    return qz_test::hex(w.data(), 32);
  };
  bytes32 out;
  // Computes a*b + c mod L. None of the inputs has to be reduced first: ones is 2^256 - 1, far
  // above L.
  scalar25519_muladd(out.data(), bytes32{}.data(), ones.data(), x.data());
  EXPECT_EQ(hex(out), reduced(x)) << "a = 0 gives c mod L";
  scalar25519_muladd(out.data(), ones.data(), small_value(1).data(), bytes32{}.data());
  EXPECT_EQ(hex(out), reduced(ones)) << "b = 1, c = 0 gives a mod L";
  // (2^256-1)^2 + (2^256-1) mod L, from Python integers.
  scalar25519_muladd(out.data(), ones.data(), ones.data(), ones.data());
  EXPECT_EQ(hex(out), "d14df91389432c25ad60ff9791b9fd1d67bef517d273ecce3d9a307c1b419903");
}

TEST_F(Curve25519ArithTest, PointEncodingAndDecoding) {
  const bytes32 identity = small_value(1);
  // At y = 1 the only x is 0, which has no sign. The decoder accepts the set sign bit all the
  // same.
  bytes32 identity_signed = identity;
  identity_signed[31] |= 0x80;
  // A y of p + 1 is 1 modulo p, so this is a second, non-canonical encoding of the identity. It
  // too is accepted and encodes back as 1.
  const bytes32 p_plus_1 = add_le(field_prime(), small_value(1));
  for (const bytes32& in : {identity, identity_signed, p_plus_1}) {
    point25519_ext A;
    ASSERT_EQ(point25519_decode(&A, in.data()), 1) << hex(in);
    bytes32 out;
    point25519_encode(out.data(), &A);
    EXPECT_EQ(hex(out), hex(identity)) << hex(in);
  }
  point25519_ext A;
  EXPECT_EQ(point25519_decode(&A, small_value(2).data()), 0) << "y = 2 has no x";

  // The base point round-trips, and adding then subtracting a point is
  // the identity operation.
  const bytes32 base = fixed<32>("5866666666666666666666666666666666666666666666666666666666666666");
  ASSERT_EQ(point25519_decode(&A, base.data()), 1);
  bytes32 out;
  point25519_encode(out.data(), &A);
  EXPECT_EQ(hex(out), hex(base));
  // Adding takes one extended and one cached operand and leaves a completed point, which has to be
  // converted to extended form before it can enter the next addition or be encoded.
  point25519_cached c;
  point25519_ext_to_cached(&c, &A);
  point25519_completed r;
  point25519_ext sum, back;
  point25519_add_cached(&r, &A, &c);
  point25519_completed_to_ext(&sum, &r);
  point25519_sub_cached(&r, &sum, &c);
  point25519_completed_to_ext(&back, &r);
  point25519_encode(out.data(), &back);
  EXPECT_EQ(hex(out), hex(base));
}

TEST_F(Curve25519ArithTest, ScalarMultiplications) {
  const bytes32 base = fixed<32>("5866666666666666666666666666666666666666666666666666666666666666");
  const auto base_mul = [](const bytes32& a) {
    point25519_ext h;
    point25519_base_mul(&h, a.data());
    bytes32 out;
    point25519_encode(out.data(), &h);
    return hex(out);
  };
  // Zero times the base point is the identity, whose encoding is y = 1 with the sign bit clear.
  EXPECT_EQ(base_mul(bytes32{}), hex(small_value(1)));
  EXPECT_EQ(base_mul(small_value(1)), hex(base));

  // The largest scalar the table takes recodes its top digit to 8; it
  // must agree with the variable-time multiplication.
  bytes32 top = fixed<32>(std::string(64, 'f'));
  // The scalar becomes 2^255 - 1. Its top four bits are 7, and the carry from the digits below
  // makes them 8.
  top[31] = 0x7F;
  point25519_ext A;
  ASSERT_EQ(point25519_decode(&A, base.data()), 1);
  point25519_proj r;
  // A is the base point and the second scalar is zero, so this computes top times the base point
  // by a different route from the table.
  point25519_double_mul_vartime(&r, top.data(), &A, bytes32{}.data());
  bytes32 out;
  point25519_encode(out.data(), &r);
  EXPECT_EQ(base_mul(top), hex(out));

  // a*A + b*B with one side zero; a = b = 0 is the identity.
  const bytes32 k = fixed<32>("0f1e2d3c4b5a69788796a5b4c3d2e1f00112233445566778899aabbccddeef0f");
  point25519_ext kB;
  point25519_base_mul(&kB, k.data());
  // A is still the base point, so each row reduces to one base multiplication. For a = b = k that
  // is 2k, and add_le loses nothing: the top byte 0f doubles to 1f with the carry from below.
  const struct {
    bytes32 a, b;
    std::string expected;
  } cases[] = {
      {bytes32{}, bytes32{}, hex(small_value(1))},
      {bytes32{}, small_value(1), hex(base)},
      {small_value(1), bytes32{}, hex(base)},
      {bytes32{}, k, base_mul(k)},
      {k, bytes32{}, base_mul(k)},
      {k, k, base_mul(add_le(k, k))},
  };
  for (const auto& c : cases) {
    point25519_double_mul_vartime(&r, c.a.data(), &A, c.b.data());
    point25519_encode(out.data(), &r);
    EXPECT_EQ(hex(out), c.expected) << hex(c.a) << " " << hex(c.b);
  }
}

TEST_F(Curve25519ArithTest, SelectFromTheBaseTable) {
  point25519_precomp t;
  // Digit 0 selects the identity, x = 0 and y = 1, so y + x and y - x are both 1 and 2dxy is 0.
  point25519_select_base(&t, 0, 0);
  bytes32 a, b, c;
  elem25519_store(a.data(), &t.yplusx);
  elem25519_store(b.data(), &t.yminusx);
  elem25519_store(c.data(), &t.xy2d);
  EXPECT_EQ(hex(a), hex(small_value(1)));
  EXPECT_EQ(hex(b), hex(small_value(1)));
  EXPECT_EQ(hex(c), hex(bytes32{}));

  // Takes the first row, one in the middle and the last, with each digit size from 1 to 8 in both
  // signs.
  for (int pos : {0, 17, 31}) {
    for (signed char d = 1; d <= 8; ++d) {
      point25519_precomp plus, minus;
      point25519_select_base(&plus, pos, d);
      point25519_select_base(&minus, pos, static_cast<signed char>(-d));
      bytes32 x, y;
      elem25519_store(x.data(), &plus.yplusx);
      elem25519_store(y.data(), &minus.yminusx);
      // Negating a point flips the sign of x: y + x and y - x change places, and the product term
      // changes sign. The sum below checks the latter by cancelling to zero.
      EXPECT_EQ(hex(x), hex(y)) << pos << " " << int{d};
      elem25519 sum;
      elem25519_add(&sum, &plus.xy2d, &minus.xy2d);
      EXPECT_EQ(elem25519_is_nonzero(&sum), 0) << pos << " " << int{d};
    }
  }
}

}  // namespace
