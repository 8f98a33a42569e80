// GMP's forms of the big-number operations the ppc view counts, on the
// same 2048-bit operands as ours. Built once per GMP flavour (its portable
// C and its default, with assembly), named by QZ_GMP_FLAVOUR.
#include <gmp.h>

#include <span>

#include "bench/ppc_count/workload.h"

namespace ppc_count {
namespace {

struct value {
  mpz_t v;
  value() { mpz_init(v); }
  explicit value(std::span<const unsigned char> big_endian) {
    mpz_init(v);
    mpz_import(v, big_endian.size(), 1, 1, 1, 0, big_endian.data());
  }
  ~value() { mpz_clear(v); }
  value(const value&) = delete;
  value& operator=(const value&) = delete;
};

struct mpz_operands {
  value modulus{bignum_operands().modulus};
  value base{bignum_operands().base};
  value exponent{bignum_operands().exponent};
  value result;
};

void product(std::size_t operations) {
  mpz_operands n;
  for (std::size_t i = 0; i < operations; ++i) mpz_mul(n.result.v, n.base.v, n.modulus.v);
}

void exponentiation(std::size_t operations) {
  mpz_operands n;
  for (std::size_t i = 0; i < operations; ++i)
    mpz_powm_sec(n.result.v, n.base.v, n.exponent.v, n.modulus.v);
}

// Diffie-Hellman as ours runs it: the shared base to an exponent of the
// top dh_exponent_bits bits of the shared exponent.
void dh_agreement(std::size_t operations) {
  mpz_operands n;
  value x{
      std::span<const unsigned char>(bignum_operands().exponent).first((dh_exponent_bits + 7) / 8)};
  mpz_tdiv_q_2exp(x.v, x.v, (dh_exponent_bits + 7) / 8 * 8 - dh_exponent_bits);
  for (std::size_t i = 0; i < operations; ++i) mpz_powm_sec(n.result.v, n.base.v, x.v, n.modulus.v);
}

constexpr workload workloads[] = {
    {"2048-bit product", QZ_GMP_FLAVOUR, unit::operation, product},
    {"2048-bit exponentiation (constant time)", QZ_GMP_FLAVOUR, unit::operation, exponentiation},
    {"DH 2048-bit agreement", QZ_GMP_FLAVOUR, unit::operation, dh_agreement},
};

}  // namespace
}  // namespace ppc_count

int main(int argc, char** argv) { return ppc_count::count_main(argc, argv, ppc_count::workloads); }
