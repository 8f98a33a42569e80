// A result may be the same record as any input: every modular form and
// every exponentiation, with the result in the place of each operand in
// turn, gives what it gives into a record of its own.
#include <functional>
#include <string>
#include <vector>

#include "bn_support.h"

namespace {

using namespace bn_test;
using BnAliasTest = qz_test::OpenerTest;

// An operation over its result and operands (operands[0], [1], ...).
using operation = std::function<int(BIGNUM* r, const std::vector<BIGNUM*>& in, BN_CTX* ctx)>;

// One table row: an operation and the operands it is rerun over. Whatever sits in operands gets
// the result written over it once, moduli and exponents included, while a number fixed inside op,
// such as the shift count 77, stays out of the aliasing.
struct aliased_case {
  const char* name;
  operation op;
  // The order has to match the indexes op uses: with {a, b, m} the modulus is v[2].
  std::vector<const char*> operands;  // hex
};

// Computes the answer once into a separate record, then once more per operand with the result
// written over that operand, so three operands mean four calls. It shows that aliasing changes
// nothing, not that the answer itself is right. A failed ASSERT returns from this helper only, and
// the caller goes on with its next row.
void check_every_alias(const aliased_case& c, BN_CTX* ctx) {
  std::vector<bn_ptr> owned;
  std::vector<BIGNUM*> in;
  // Each aliased call destroys one operand, so all are parsed again before the next. The raw
  // pointers in the second vector are only valid while the first owns the numbers, which is why
  // both are emptied together.
  auto fresh = [&] {
    owned.clear();
    in.clear();
    for (const char* text : c.operands) {
      owned.push_back(hex(text));
      in.push_back(owned.back().get());
    }
  };
  fresh();
  bn_ptr expected(BN_new());
  ASSERT_TRUE(c.op(expected.get(), in, ctx)) << c.name;
  // For {a, m}, i = 0 puts the result over the value and i = 1 over the modulus itself, which an
  // operation must not overwrite while it still needs it.
  for (size_t i = 0; i < c.operands.size(); ++i) {
    fresh();
    ASSERT_TRUE(c.op(in[i], in, ctx)) << c.name << ": result in operand " << i;
    EXPECT_EQ(to_hex(in[i]), to_hex(expected.get())) << c.name << ": result in operand " << i;
  }
}

TEST_F(BnAliasTest, ModularFormsTakeTheResultInAnyOperand) {
  ctx_ptr ctx(BN_CTX_new());
  // Both values are longer than every modulus below, so there is a real reduction to do, and the
  // minus sign makes the non-negative result need a correction as well.
  const char* a = "-0123456789ABCDEF0123456789ABCDEF01";
  const char* b = "0FEDCBA9876543210FEDCBA987";
  // A modulus of three 32-bit words, the same one negated, and one that fits a single word.
  const std::vector<const char*> moduli = {"0B8A43F1D2C5E6977F", "-0B8A43F1D2C5E6977F", "07"};
  for (const char* m : moduli) {
    const aliased_case cases[] = {
        {"BN_nnmod", [](BIGNUM* r, auto& v, BN_CTX* x) { return BN_nnmod(r, v[0], v[1], x); }, {a, m}},
        {"BN_mod_add", [](BIGNUM* r, auto& v, BN_CTX* x) { return BN_mod_add(r, v[0], v[1], v[2], x); }, {a, b, m}},
        {"BN_mod_sub", [](BIGNUM* r, auto& v, BN_CTX* x) { return BN_mod_sub(r, v[0], v[1], v[2], x); }, {a, b, m}},
        {"BN_mod_mul", [](BIGNUM* r, auto& v, BN_CTX* x) { return BN_mod_mul(r, v[0], v[1], v[2], x); }, {a, b, m}},
        {"BN_mod_sqr", [](BIGNUM* r, auto& v, BN_CTX* x) { return BN_mod_sqr(r, v[0], v[1], x); }, {a, m}},
        {"BN_mod_lshift1", [](BIGNUM* r, auto& v, BN_CTX* x) { return BN_mod_lshift1(r, v[0], v[1], x); }, {a, m}},
        {"BN_mod_lshift", [](BIGNUM* r, auto& v, BN_CTX* x) { return BN_mod_lshift(r, v[0], 77, v[1], x); }, {a, m}},
    };
    for (const aliased_case& c : cases) {
      // The case names repeat for each modulus, so the trace is what tells a failure's modulus.
      SCOPED_TRACE(m);
      check_every_alias(c, ctx.get());
    }
  }
  // The quick forms over reduced operands.
  const char* m = "0B8A43F1D2C5E6977F";
  // The quick forms need operands already in the range 0 to m - 1. Here x + y stays below m, 2x
  // passes m and needs one subtraction, and the subtraction rows compute y - x, which is negative
  // and needs m added back.
  const char* x = "0A1B2C3D4E5F607182";
  const char* y = "05";
  const aliased_case quick[] = {
      {"BN_mod_add_quick", [](BIGNUM* r, auto& v, BN_CTX*) { return BN_mod_add_quick(r, v[0], v[1], v[2]); }, {x, y, m}},
      {"BN_mod_sub_quick", [](BIGNUM* r, auto& v, BN_CTX*) { return BN_mod_sub_quick(r, v[1], v[0], v[2]); }, {x, y, m}},
      {"BN_mod_lshift1_quick", [](BIGNUM* r, auto& v, BN_CTX*) { return BN_mod_lshift1_quick(r, v[0], v[1]); }, {x, m}},
      {"BN_mod_lshift_quick", [](BIGNUM* r, auto& v, BN_CTX*) { return BN_mod_lshift_quick(r, v[0], 45, v[1]); }, {x, m}},
      {"bn_mod_add_fixed_top", [](BIGNUM* r, auto& v, BN_CTX*) { return bn_mod_add_fixed_top(r, v[0], v[1], v[2]); }, {x, y, m}},
      {"bn_mod_sub_fixed_top", [](BIGNUM* r, auto& v, BN_CTX*) { return bn_mod_sub_fixed_top(r, v[1], v[0], v[2]); }, {x, y, m}},
  };
  for (const aliased_case& c : quick) check_every_alias(c, ctx.get());
}

TEST_F(BnAliasTest, ExponentiationsTakeTheResultInAnyOperand) {
  ctx_ptr ctx(BN_CTX_new());
  const char* base = "0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF";
  const char* exponent = "0F1E2D3C4B5A69788796A5B4C3D2E1F0";
  // Montgomery arithmetic needs an odd modulus. The two moduli differ in the last bit only, so the
  // rows that name "even" cover the other parity with otherwise equal inputs.
  const char* odd = "0C3A5F8E1B7D2946A0E3C5B7D9F1A3C5E7092B4D6F8A1C3E5F";
  const char* even = "0C3A5F8E1B7D2946A0E3C5B7D9F1A3C5E7092B4D6F8A1C3E5E";
  // The word form takes its base as a plain number, leaving two operands to alias, while the
  // two-base form has five. BN_exp has no modulus: the power 0x29, or 41, grows the base to about
  // 7,550 bits, so a result placed over an operand has to expand there.
  const aliased_case any_modulus[] = {
      {"BN_mod_exp", [](BIGNUM* r, auto& v, BN_CTX* x) { return BN_mod_exp(r, v[0], v[1], v[2], x); }, {base, exponent, odd}},
      {"BN_mod_exp even", [](BIGNUM* r, auto& v, BN_CTX* x) { return BN_mod_exp(r, v[0], v[1], v[2], x); }, {base, exponent, even}},
      {"BN_mod_exp_recp", [](BIGNUM* r, auto& v, BN_CTX* x) { return BN_mod_exp_recp(r, v[0], v[1], v[2], x); }, {base, exponent, even}},
      {"BN_mod_exp_simple", [](BIGNUM* r, auto& v, BN_CTX* x) { return BN_mod_exp_simple(r, v[0], v[1], v[2], x); }, {base, exponent, even}},
      {"BN_mod_exp_mont", [](BIGNUM* r, auto& v, BN_CTX* x) { return BN_mod_exp_mont(r, v[0], v[1], v[2], x, nullptr); }, {base, exponent, odd}},
      {"BN_mod_exp_mont_consttime", [](BIGNUM* r, auto& v, BN_CTX* x) { return BN_mod_exp_mont_consttime(r, v[0], v[1], v[2], x, nullptr); }, {base, exponent, odd}},
      {"BN_mod_exp_mont_word", [](BIGNUM* r, auto& v, BN_CTX* x) { return BN_mod_exp_mont_word(r, 0x1234567, v[0], v[1], x, nullptr); }, {exponent, odd}},
      {"BN_mod_exp2_mont", [](BIGNUM* r, auto& v, BN_CTX* x) { return BN_mod_exp2_mont(r, v[0], v[1], v[2], v[3], v[4], x, nullptr); }, {base, exponent, "05", "0123", odd}},
      {"BN_exp", [](BIGNUM* r, auto& v, BN_CTX* x) { return BN_exp(r, v[0], v[1], x); }, {base, "29"}},
  };
  for (const aliased_case& c : any_modulus) check_every_alias(c, ctx.get());
}

}  // namespace
