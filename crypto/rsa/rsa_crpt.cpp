// The four key operations through the key's method, and blinding set-up.
#include "crypto/rsa/rsa_local.h"
#include "frame/callback.h"

namespace {

// Forwards encryption, decryption and the raw signature operations to the function slots of the
// key's method, and manages the blinding that hides private-key inputs from timing.
// RSA_blinding_on replaces the blinding held by the key with one from RSA_setup_blinding, and
// RSA_blinding_off drops it; both keep the ON and OFF flags opposite to each other.
constexpr const char* source_path = "crypto/rsa/rsa_crpt";

// e from d, p and q: d^-1 mod (p - 1)(q - 1).
BIGNUM* derive_public_exponent(const BIGNUM* d, const BIGNUM* p, const BIGNUM* q, BN_CTX* ctx) {
  BIGNUM* ret = nullptr;
  BN_CTX_start(ctx);
  BIGNUM* r0 = BN_CTX_get(ctx);
  BIGNUM* r1 = BN_CTX_get(ctx);
  BIGNUM* r2 = BN_CTX_get(ctx);
  // Once BN_CTX_get fails, later calls fail too, so testing the last number covers the three. For
  // d = 27, p = 5, q = 11 the modulus is 40 and the result 3, as 81 mod 40 = 1.
  if (r2 != nullptr && BN_sub(r1, p, BN_value_one()) && BN_sub(r2, q, BN_value_one()) &&
      BN_mul(r0, r1, r2, ctx))
    ret = BN_mod_inverse(nullptr, d, r0, ctx);
  BN_CTX_end(ctx);
  return ret;
}

}  // namespace

extern "C" {

int RSA_public_encrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                       int padding) {
  // The result is whatever the method's slot returns; the same holds for the next three functions.
  return frame::invoke_callback(rsa->meth->pub_enc, flen, from, to, rsa, padding);
}

int RSA_private_encrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                        int padding) {
  return frame::invoke_callback(rsa->meth->priv_enc, flen, from, to, rsa, padding);
}

int RSA_public_decrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                       int padding) {
  return frame::invoke_callback(rsa->meth->pub_dec, flen, from, to, rsa, padding);
}

int RSA_private_decrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                        int padding) {
  return frame::invoke_callback(rsa->meth->priv_dec, flen, from, to, rsa, padding);
}

// The caller owns the returned blinding; null means failure. A context passed in is reused and
// left open.
BN_BLINDING* RSA_setup_blinding(RSA* rsa, BN_CTX* in_ctx) {
  BN_CTX* ctx = in_ctx != nullptr ? in_ctx : BN_CTX_new();
  if (ctx == nullptr) return nullptr;
  BN_BLINDING* ret = nullptr;
  BIGNUM* derived_e = nullptr;
  BN_CTX_start(ctx);
  if (BN_CTX_get(ctx) == nullptr) {
    rsa_raise(RSA_F_RSA_SETUP_BLINDING, ERR_R_MALLOC_FAILURE, source_path);
  } else {
    const BIGNUM* e = rsa->e;
    // A private key may lack e, but blinding needs it; with both primes known it can be recovered
    // from d.
    if (e == nullptr && rsa->d != nullptr && rsa->p != nullptr && rsa->q != nullptr)
      e = derived_e = derive_public_exponent(rsa->d, rsa->p, rsa->q, ctx);
    if (e == nullptr) {
      rsa_raise(RSA_F_RSA_SETUP_BLINDING, RSA_R_NO_PUBLIC_EXPONENT, source_path);
    } else {
      BIGNUM* n = BN_new();
      if (n == nullptr) {
        rsa_raise(RSA_F_RSA_SETUP_BLINDING, ERR_R_MALLOC_FAILURE, source_path);
      } else {
        // n borrows the digits of rsa->n and adds the constant-time flag, leaving the key's own
        // number unmarked. Freeing n does not free those digits.
        BN_with_flags(n, rsa->n, BN_FLG_CONSTTIME);
        ret = BN_BLINDING_create_param(nullptr, e, n, ctx, rsa->meth->bn_mod_exp, rsa->mont_n);
        BN_free(n);
        if (ret == nullptr)
          rsa_raise(RSA_F_RSA_SETUP_BLINDING, ERR_R_BN_LIB, source_path);
        else
          BN_BLINDING_set_current_thread(ret);
      }
    }
  }
  BN_CTX_end(ctx);
  if (ctx != in_ctx) BN_CTX_free(ctx);
  BN_free(derived_e);
  return ret;
}

int RSA_blinding_on(RSA* rsa, BN_CTX* ctx) {
  // The old blinding must go first, or the assignment below would leak it.
  if (rsa->blinding != nullptr) RSA_blinding_off(rsa);
  rsa->blinding = RSA_setup_blinding(rsa, ctx);
  if (rsa->blinding == nullptr) return 0;
  rsa->flags |= RSA_FLAG_BLINDING_ON;
  rsa->flags &= ~RSA_FLAG_BLINDING_OFF;
  return 1;
}

// May be called without a blinding. Clearing the pointer keeps RSA_free from releasing it again.
void RSA_blinding_off(RSA* rsa) {
  BN_BLINDING_free(rsa->blinding);
  rsa->blinding = nullptr;
  rsa->flags &= ~RSA_FLAG_BLINDING_ON;
  rsa->flags |= RSA_FLAG_BLINDING_OFF;
}

}  // extern "C"
