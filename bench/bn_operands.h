// The operands of the bignum benchmarks, the same for every program and
// peer: a modulus with its top bit set and odd, two values below it and an
// exponent of the modulus' length, from a generator seeded with the size;
// and GMP's view of them.
#pragma once

#include <gmp.h>

#include <random>
#include <string>
#include <vector>

#include "tolvane/bn.h"
#include "tolvane/crypto.h"

struct operands {
  BIGNUM* m = BN_new();
  BIGNUM* a = BN_new();
  BIGNUM* b = BN_new();
  BIGNUM* p = BN_new();
  std::string m_hex, a_hex, b_hex, p_hex;

  explicit operands(int bits) {
    std::mt19937_64 gen(bits);
    std::vector<unsigned char> bytes(static_cast<size_t>(bits / 8));
    auto fill = [&](BIGNUM* x, bool top, bool odd) {
      for (unsigned char& c : bytes) c = static_cast<unsigned char>(gen());
      if (top) bytes[0] |= 0x80;
      if (odd) bytes.back() |= 1;
      BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), x);
    };
    fill(m, true, true);
    fill(a, false, false);
    fill(b, false, false);
    fill(p, true, false);
    BN_CTX* ctx = BN_CTX_new();
    BN_nnmod(a, a, m, ctx);
    BN_nnmod(b, b, m, ctx);
    BN_CTX_free(ctx);
    m_hex = hex(m);
    a_hex = hex(a);
    b_hex = hex(b);
    p_hex = hex(p);
  }
  ~operands() {
    BN_free(m);
    BN_free(a);
    BN_free(b);
    BN_free(p);
  }
  static std::string hex(const BIGNUM* x) {
    char* t = BN_bn2hex(x);
    std::string s = t;
    CRYPTO_free(t, __FILE__, __LINE__);
    return s;
  }
};

struct mpz_value {
  mpz_t v;
  explicit mpz_value(const std::string& hex) { mpz_init_set_str(v, hex.c_str(), 16); }
  mpz_value() { mpz_init(v); }
  ~mpz_value() { mpz_clear(v); }
};
