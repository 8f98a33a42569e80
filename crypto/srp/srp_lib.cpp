// SRP-6a arithmetic (RFC 5054, SHA-1): x, A, B, u, k and both premaster
// secrets, and the range tests of A and B. Every result is a new number or
// null; nothing is raised here, the bignum layer's errors stay queued.
#include <cstring>
#include <memory>

#include "crypto/bn/bn_record.h"
#include "tolvane/evp.h"
#include "tolvane/sha.h"
#include "tolvane/srp.h"

namespace {

constexpr const char source_path[] = "crypto/srp/srp_lib";

struct number_free {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
struct number_clear_free {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
struct ctx_free {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using number = std::unique_ptr<BIGNUM, number_free>;
using secret_number = std::unique_ptr<BIGNUM, number_clear_free>;
using scratch = std::unique_ptr<BN_CTX, ctx_free>;

// Rounds up to whole bytes: 8 bits take 1 byte, 9 bits take 2, and zero takes none.
int byte_length(const BIGNUM* n) { return (BN_num_bits(n) + 7) / 8; }

// H(PAD(x) || PAD(y)); N itself may stand for x (the multiplier k).
BIGNUM* srp_Calc_xy(const BIGNUM* x, const BIGNUM* y, const BIGNUM* N) {
  // N is recognised by its address, not its value. Any other operand must be below N, so that it
  // fits in the padded width.
  if ((x != N && BN_ucmp(x, N) >= 0) || (y != N && BN_ucmp(y, N) >= 0)) return nullptr;
  const int length = byte_length(N);
  // Both halves have the width of N: with a 1024-bit N, g = 2 is hashed as 127 zero bytes and a 2,
  // after the 128 bytes of N.
  const size_t size = 2 * static_cast<size_t>(length);
  auto* buffer = static_cast<unsigned char*>(CRYPTO_malloc(size, source_path, __LINE__));
  if (buffer == nullptr) return nullptr;
  unsigned char digest[SHA_DIGEST_LENGTH];
  BIGNUM* result = nullptr;
  if (BN_bn2binpad(x, buffer, length) >= 0 && BN_bn2binpad(y, buffer + length, length) >= 0 &&
      EVP_Digest(buffer, size, digest, nullptr, EVP_sha1(), nullptr))
    result = BN_bin2bn(digest, sizeof digest, nullptr);
  CRYPTO_free(buffer, source_path, __LINE__);
  return result;
}

// Passes N itself as x, which the range test in srp_Calc_xy lets through.
BIGNUM* srp_Calc_k(const BIGNUM* N, const BIGNUM* g) { return srp_Calc_xy(N, g, N); }

}  // namespace

extern "C" BIGNUM* SRP_Calc_u(const BIGNUM* A, const BIGNUM* B, const BIGNUM* N) {
  if (A == nullptr || B == nullptr || N == nullptr) return nullptr;
  // Null also when A or B is not below N, since srp_Calc_xy does not reduce them.
  return srp_Calc_xy(A, B, N);
}

// x = H(salt || H(user ":" pass)). The salt is hashed as the minimal bytes of its number, so
// leading zero bytes of a salt do not count.
extern "C" BIGNUM* SRP_Calc_x(const BIGNUM* s, const char* user, const char* pass) {
  if (s == nullptr || user == nullptr || pass == nullptr) return nullptr;
  const int salt_length = byte_length(s);
  // A zero salt has no bytes; one is still allocated, so that a null pointer can only mean
  // failure.
  auto* salt = static_cast<unsigned char*>(CRYPTO_malloc(
      static_cast<size_t>(salt_length > 0 ? salt_length : 1), source_path, __LINE__));
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char digest[SHA_DIGEST_LENGTH];
  BIGNUM* x = nullptr;
  // The chain stops at the first failing step and leaves x null. The inner digest is read in full
  // before the second final call overwrites it, and the one context serves both hashes.
  if (salt != nullptr && ctx != nullptr && BN_bn2bin(s, salt) == salt_length &&
      EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) &&
      EVP_DigestUpdate(ctx, user, std::strlen(user)) && EVP_DigestUpdate(ctx, ":", 1) &&
      EVP_DigestUpdate(ctx, pass, std::strlen(pass)) &&
      EVP_DigestFinal_ex(ctx, digest, nullptr) &&
      EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr) &&
      EVP_DigestUpdate(ctx, salt, static_cast<size_t>(salt_length)) &&
      EVP_DigestUpdate(ctx, digest, sizeof digest) && EVP_DigestFinal_ex(ctx, digest, nullptr))
    x = BN_bin2bn(digest, sizeof digest, nullptr);
  EVP_MD_CTX_free(ctx);
  CRYPTO_free(salt, source_path, __LINE__);
  return x;
}

// A = g^a mod N; the caller owns the result.
extern "C" BIGNUM* SRP_Calc_A(const BIGNUM* a, const BIGNUM* N, const BIGNUM* g) {
  if (a == nullptr || N == nullptr || g == nullptr) return nullptr;
  scratch ctx(BN_CTX_new());
  number A(BN_new());
  if (!ctx || !A || !BN_mod_exp(A.get(), g, a, N, ctx.get())) return nullptr;
  return A.release();
}

// B = (k * v + g^b) mod N. The two summands go into numbers that are wiped when freed, as B with
// either of them gives away the other.
extern "C" BIGNUM* SRP_Calc_B(const BIGNUM* b, const BIGNUM* N, const BIGNUM* g, const BIGNUM* v) {
  if (b == nullptr || N == nullptr || g == nullptr || v == nullptr) return nullptr;
  scratch ctx(BN_CTX_new());
  secret_number gb(BN_new()), kv(BN_new());
  number k, B(BN_new());
  if (!ctx || !gb || !kv || !B || !BN_mod_exp(gb.get(), g, b, N, ctx.get())) return nullptr;
  k.reset(srp_Calc_k(N, g));
  if (!k || !BN_mod_mul(kv.get(), v, k.get(), N, ctx.get()) ||
      !BN_mod_add(B.get(), gb.get(), kv.get(), N, ctx.get()))
    return nullptr;
  return B.release();
}

// S = (A * v^u)^b mod N, built up in t. It equals the client's S when v = g^x and both sides use
// the same u. The range of A is not tested here; SRP_Verify_A_mod_N does that.
extern "C" BIGNUM* SRP_Calc_server_key(const BIGNUM* A, const BIGNUM* v, const BIGNUM* u,
                                       const BIGNUM* b, const BIGNUM* N) {
  if (A == nullptr || v == nullptr || u == nullptr || b == nullptr || N == nullptr)
    return nullptr;
  scratch ctx(BN_CTX_new());
  secret_number t(BN_new());
  number S(BN_new());
  if (!ctx || !t || !S || !BN_mod_exp(t.get(), v, u, N, ctx.get()) ||
      !BN_mod_mul(t.get(), A, t.get(), N, ctx.get()) ||
      !BN_mod_exp(S.get(), t.get(), b, N, ctx.get()))
    return nullptr;
  return S.release();
}

// S = (B - k * g^x)^(a + u * x) mod N. Subtracting k * g^x takes the verifier's part out of B and
// leaves g^b.
extern "C" BIGNUM* SRP_Calc_client_key(const BIGNUM* N, const BIGNUM* B, const BIGNUM* g,
                                       const BIGNUM* x, const BIGNUM* a, const BIGNUM* u) {
  if (N == nullptr || B == nullptr || g == nullptr || x == nullptr || a == nullptr ||
      u == nullptr)
    return nullptr;
  scratch ctx(BN_CTX_new());
  secret_number t(BN_secure_new()), t2(BN_secure_new()), t3(BN_secure_new());
  number S(BN_new()), k;
  if (!ctx || !t || !t2 || !t3 || !S) return nullptr;
  // xc stands for x with the constant-time flag added, so the caller's const x is not changed. It
  // is a view of x and is not freed here.
  BIGNUM xc;
  BN_with_flags(&xc, x, BN_FLG_CONSTTIME);
  BN_set_flags(t.get(), BN_FLG_CONSTTIME);
  if (!BN_mod_exp(t.get(), g, &xc, N, ctx.get())) return nullptr;
  k.reset(srp_Calc_k(N, g));
  // t and t2 change roles along this chain: t goes from g^x to the base B - k * g^x, t2 from k *
  // g^x to the exponent. The exponent a + u * x is a plain integer sum, not reduced mod N, because
  // exponents do not repeat with period N.
  if (!k || !BN_mod_mul(t2.get(), t.get(), k.get(), N, ctx.get()) ||
      !BN_mod_sub(t.get(), B, t2.get(), N, ctx.get()) ||
      !BN_mul(t3.get(), u, &xc, ctx.get()) || !BN_add(t2.get(), a, t3.get()) ||
      !BN_mod_exp(S.get(), t.get(), t2.get(), N, ctx.get()))
    return nullptr;
  return S.release();
}

namespace {

// Returns 1 only for a value that is not a multiple of N. A multiple of N would make the server's
// S zero whatever the password. Null arguments and failed allocations also give 0, so an error
// reads as a refusal. N + 1 passes here, although SRP_Calc_u returns null for it.
int not_zero_mod_N(const BIGNUM* value, const BIGNUM* N) {
  if (value == nullptr || N == nullptr) return 0;
  scratch ctx(BN_CTX_new());
  number r(BN_new());
  if (!ctx || !r || !BN_nnmod(r.get(), value, N, ctx.get())) return 0;
  return BN_is_zero(r.get()) ? 0 : 1;
}

}  // namespace

extern "C" int SRP_Verify_A_mod_N(const BIGNUM* A, const BIGNUM* N) { return not_zero_mod_N(A, N); }

extern "C" int SRP_Verify_B_mod_N(const BIGNUM* B, const BIGNUM* N) { return not_zero_mod_N(B, N); }
