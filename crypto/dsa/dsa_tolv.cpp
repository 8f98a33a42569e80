// The built-in DSA method: nonce set-up, blinded signing and verification.
#include "crypto/bn/bn_local.h"
#include "crypto/dsa/dsa_local.h"
#include "frame/callback.h"

namespace {

// Implements the operations that a key with the default method runs. Signing loops over nonce
// set-up and the computation of s until both halves of the signature are nonzero; verification
// recomputes r from the public key and compares. Both sides share the Montgomery context cached in
// the key, which the init function switches on and the finish function releases. Where the key's
// method supplies its own exponentiation, that is called instead of the BN routine. Temporaries
// that hold secrets are cleared when freed.
constexpr const char source_path[] = "crypto/dsa/dsa_tolv";

// Degenerate parameters (q = 1, g = 0 mod p, ...) give a zero nonce, a zero
// blinding value or a zero r or s on every draw: the draws are bounded so
// that such a key fails instead of hanging its caller.
constexpr int draws_allowed = 100;

// Tests for presence alone; zero values are turned away in sign_setup.
bool has_parameters(const DSA* dsa) {
  return dsa->p != nullptr && dsa->q != nullptr && dsa->g != nullptr;
}

// The first call builds the context under the key's lock and later calls get the same one back.
// The key keeps ownership, so callers must not free it.
BN_MONT_CTX* cached_mont_p(DSA* dsa, BN_CTX* ctx) {
  return BN_MONT_CTX_set_locked(&dsa->mont_p, dsa->lock, dsa->p, ctx);
}

bool draw_nonce(BIGNUM* k, const DSA* dsa, const unsigned char* dgst, int dlen, BN_CTX* ctx) {
  for (int i = 0; i < draws_allowed; ++i) {
    // With a digest, the nonce is derived from the private value and the digest as well as from
    // random bytes, so it does not rest on the random generator alone. Without one it is a plain
    // random number below q.
    const int ok = dgst != nullptr
                       ? BN_generate_dsa_nonce(k, dsa->q, dsa->priv_key, dgst,
                                               static_cast<size_t>(dlen), ctx)
                       : BN_priv_rand_range(k, dsa->q);
    if (!ok) return false;
    // Zero has no inverse mod q, so it is drawn again.
    if (!BN_is_zero(k)) return true;
  }
  return false;
}

// k⁻¹ mod q as k^(q-2): an exponentiation takes the same time for every k.
BIGNUM* inverse_by_fermat(const BIGNUM* k, const BIGNUM* q, BN_CTX* ctx) {
  BIGNUM* inverse = BN_new();
  if (inverse == nullptr) return nullptr;
  BN_CTX_start(ctx);
  BIGNUM* exponent = BN_CTX_get(ctx);
  // Holds for prime q and k not divisible by q. With q = 7 and k = 3: 3^5 = 243, which is 5 mod 7,
  // and 3 · 5 = 15 is 1 mod 7. k may exceed q, as it does when sign_setup calls this.
  const bool ok = exponent != nullptr && BN_set_word(exponent, 2) &&
                  BN_sub(exponent, q, exponent) &&
                  BN_mod_exp_mont(inverse, k, exponent, q, ctx, nullptr);
  BN_CTX_end(ctx);
  if (ok) return inverse;
  BN_free(inverse);
  return nullptr;
}

// Computes r = (g^k mod p) mod q and the inverse of k for a fresh nonce. On success the old values
// behind kinvp and rp are cleared and replaced; on failure both are left as they were.
int sign_setup(DSA* dsa, BN_CTX* ctx_in, BIGNUM** kinvp, BIGNUM** rp, const unsigned char* dgst,
               int dlen) {
  if (!has_parameters(dsa)) {
    dsa_raise(DSA_F_DSA_SIGN_SETUP, DSA_R_MISSING_PARAMETERS, source_path);
    return 0;
  }
  if (BN_is_zero(dsa->p) || BN_is_zero(dsa->q) || BN_is_zero(dsa->g)) {
    dsa_raise(DSA_F_DSA_SIGN_SETUP, DSA_R_INVALID_PARAMETERS, source_path);
    return 0;
  }
  if (dsa->priv_key == nullptr) {
    dsa_raise(DSA_F_DSA_SIGN_SETUP, DSA_R_MISSING_PRIVATE_KEY, source_path);
    return 0;
  }
  // Everything used after the label is declared before the first goto, since C++ forbids a jump
  // past an initialisation.
  bool ok = false;
  BIGNUM* k = BN_new();
  BIGNUM* l = BN_new();
  BIGNUM* r = BN_new();
  BIGNUM* kinv = nullptr;
  BN_CTX* ctx = ctx_in != nullptr ? ctx_in : BN_CTX_new();
  const int qbits = BN_num_bits(dsa->q);
  const int qwords = dsa->q->top;
  BN_MONT_CTX* mont = nullptr;
  if (k == nullptr || l == nullptr || r == nullptr || ctx == nullptr) goto done;
  // Room first, so that no secret is copied by a later growth.
  if (bn_wexpand(k, qwords + 2) == nullptr || bn_wexpand(l, qwords + 2) == nullptr) goto done;
  if (!draw_nonce(k, dsa, dgst, dlen, ctx)) goto done;
  BN_set_flags(k, BN_FLG_CONSTTIME);
  BN_set_flags(l, BN_FLG_CONSTTIME);
  if (dsa->flags & DSA_FLAG_CACHE_MONT_P) {
    mont = cached_mont_p(dsa, ctx);
    if (mont == nullptr) goto done;
  }
  // Of k + q and k + 2q, take the one with exactly qbits + 1 bits: the
  // exponent's length then tells nothing about k.
  if (!BN_add(l, k, dsa->q) || !BN_add(k, l, dsa->q)) goto done;
  // The swap picks without a branch on secret data. With q = 5 (3 bits) and k = 2, l is 7 and k is
  // 12; bit 3 of l is clear, so 12 stays. With k = 4, l is 9 and has bit 3 set, so 9 is swapped
  // in. Both have 4 bits, and adding multiples of q does not change g^k, as g has order q.
  BN_consttime_swap(static_cast<BN_ULONG>(BN_is_bit_set(l, qbits)), k, l, qwords + 2);
  if (dsa->meth->bn_mod_exp != nullptr) {
    if (!frame::invoke_callback(dsa->meth->bn_mod_exp, dsa, r,
                                static_cast<const BIGNUM*>(dsa->g), static_cast<const BIGNUM*>(k),
                                static_cast<const BIGNUM*>(dsa->p), ctx, mont))
      goto done;
  } else if (!BN_mod_exp_mont(r, dsa->g, k, dsa->p, ctx, mont)) {
    goto done;
  }
  if (!BN_div(nullptr, r, r, dsa->q, ctx)) goto done;
  kinv = inverse_by_fermat(k, dsa->q, ctx);
  if (kinv == nullptr) goto done;
  // In a repeated attempt of do_sign these still hold the previous nonce's values.
  BN_clear_free(*kinvp);
  *kinvp = kinv;
  BN_clear_free(*rp);
  *rp = r;
  // The caller owns r now; the null keeps the clean-up below from freeing it.
  r = nullptr;
  ok = true;
done:
  if (!ok) dsa_raise(DSA_F_DSA_SIGN_SETUP, ERR_R_BN_LIB, source_path);
  // A context passed in belongs to the caller and outlives this call.
  if (ctx != ctx_in) BN_CTX_free(ctx);
  // Whoever learns the nonce of a signature can compute the private value from it, so k and l are
  // wiped, not just freed.
  BN_clear_free(k);
  BN_clear_free(l);
  BN_clear_free(r);
  return ok ? 1 : 0;
}

// The form that the dsa_sign_setup slot needs: no digest is known yet, so the nonce is purely
// random.
int sign_setup_no_digest(DSA* dsa, BN_CTX* ctx_in, BIGNUM** kinvp, BIGNUM** rp) {
  return sign_setup(dsa, ctx_in, kinvp, rp, nullptr, 0);
}

// s = k⁻¹(m + x·r) mod q, with x and m multiplied by a random blinding
// value first, so that no product of the private value is unblinded.
bool blinded_s(BIGNUM* s, const DSA* dsa, const BIGNUM* r, const BIGNUM* m, const BIGNUM* kinv,
               BN_CTX* ctx) {
  BN_CTX_start(ctx);
  BIGNUM* blind = BN_CTX_get(ctx);
  BIGNUM* blindm = BN_CTX_get(ctx);
  BIGNUM* tmp = BN_CTX_get(ctx);
  bool ok = false;
  // Once BN_CTX_get fails, later calls on the same context fail too, so testing the last result
  // covers all three.
  if (tmp == nullptr) goto done;
  {
    int draws = 0;
    do {
      // One bit fewer than q keeps the value below q, and nonzero makes it invertible for prime q.
      if (++draws > draws_allowed ||
          !BN_priv_rand(blind, BN_num_bits(dsa->q) - 1, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY))
        goto done;
    } while (BN_is_zero(blind));
  }
  BN_set_flags(blind, BN_FLG_CONSTTIME);
  BN_set_flags(blindm, BN_FLG_CONSTTIME);
  BN_set_flags(tmp, BN_FLG_CONSTTIME);
  // BN_mod_add_quick needs both terms already below q, which the products before it ensure. With q
  // = 7, x = 3, r = 2, m = 4, k⁻¹ = 5 and blind = 2: tmp is 5, blindm is 1, their sum 6 times 5 is
  // 2, and times 4, the inverse of 2, gives 1. Unblinded, 5 · (4 + 6) = 50 is also 1 mod 7.
  ok = BN_mod_mul(tmp, blind, dsa->priv_key, dsa->q, ctx) && BN_mod_mul(tmp, tmp, r, dsa->q, ctx) &&
       BN_mod_mul(blindm, blind, m, dsa->q, ctx) && BN_mod_add_quick(s, tmp, blindm, dsa->q) &&
       BN_mod_mul(s, s, kinv, dsa->q, ctx) &&
       BN_mod_inverse(blind, blind, dsa->q, ctx) != nullptr &&
       BN_mod_mul(s, s, blind, dsa->q, ctx);
done:
  BN_CTX_end(ctx);
  return ok;
}

DSA_SIG* do_sign(const unsigned char* dgst, int dlen, DSA* dsa) {
  if (!has_parameters(dsa)) {
    dsa_raise(DSA_F_DSA_DO_SIGN, DSA_R_MISSING_PARAMETERS, source_path);
    return nullptr;
  }
  if (dsa->priv_key == nullptr) {
    dsa_raise(DSA_F_DSA_DO_SIGN, DSA_R_MISSING_PRIVATE_KEY, source_path);
    return nullptr;
  }
  DSA_SIG* sig = DSA_SIG_new();
  BIGNUM* s = BN_new();
  BIGNUM* kinv = nullptr;
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* m = BN_new();
  bool ok = false;
  int attempts = 0;
  if (sig == nullptr || s == nullptr || ctx == nullptr || m == nullptr) goto done;
  // The signature owns s from here, so the local pointer is cleared to avoid a second free.
  sig->s = s;
  s = nullptr;
  // A zero r or s needs a new nonce; degenerate parameters give one every
  // time, so the attempts are bounded.
  do {
    if (++attempts > draws_allowed) goto done;
    // sign_setup has already raised its own error, so this jump skips the one below.
    if (!sign_setup(dsa, ctx, &kinv, &sig->r, dgst, dlen)) goto setup_failed;
    const int qbytes = (BN_num_bits(dsa->q) + 7) / 8;
    // A digest longer than q counts by its leftmost bytes: for a 160-bit q, 20 of the 32 bytes of
    // SHA-256.
    const int used = dlen > qbytes ? qbytes : dlen;
    if (BN_bin2bn(dgst, used, m) == nullptr) goto done;
    if (!blinded_s(sig->s, dsa, sig->r, m, kinv, ctx)) goto done;
  } while (BN_is_zero(sig->r) || BN_is_zero(sig->s));
  ok = true;
done:
  if (!ok) dsa_raise(DSA_F_DSA_DO_SIGN, ERR_R_BN_LIB, source_path);
setup_failed:
  if (!ok) {
    DSA_SIG_free(sig);
    sig = nullptr;
  }
  BN_free(s);
  BN_CTX_free(ctx);
  BN_clear_free(m);
  BN_clear_free(kinv);
  return sig;
}

bool valid_q_length(int qbits) { return qbits == 160 || qbits == 224 || qbits == 256; }

bool in_signature_range(const BIGNUM* v, const BIGNUM* q) {
  // BN_ucmp compares absolute values, so the sign needs its own test: -3 would otherwise pass for
  // q = 7.
  return !BN_is_zero(v) && !BN_is_negative(v) && BN_ucmp(v, q) < 0;
}

// Returns 1 for a valid signature, 0 for one that does not match, and -1 when the check could not
// be carried out.
int do_verify(const unsigned char* dgst, int dgst_len, DSA_SIG* sig, DSA* dsa) {
  if (!has_parameters(dsa) || dsa->pub_key == nullptr) {
    dsa_raise(DSA_F_DSA_DO_VERIFY, DSA_R_MISSING_PARAMETERS, source_path);
    return -1;
  }
  const int qbits = BN_num_bits(dsa->q);
  if (!valid_q_length(qbits)) {
    dsa_raise(DSA_F_DSA_DO_VERIFY, DSA_R_BAD_Q_VALUE, source_path);
    return -1;
  }
  // Refused before any exponentiation, whose cost grows steeply with the size of p.
  if (BN_num_bits(dsa->p) > TOLVANE_DSA_MAX_MODULUS_BITS) {
    dsa_raise(DSA_F_DSA_DO_VERIFY, DSA_R_MODULUS_TOO_LARGE, source_path);
    return -1;
  }
  if (sig == nullptr || sig->r == nullptr || sig->s == nullptr) return 0;
  int ret = -1;
  BN_CTX* ctx = BN_CTX_new();
  BIGNUM* u1 = BN_new();
  BIGNUM* u2 = BN_new();
  BIGNUM* t1 = BN_new();
  BN_MONT_CTX* mont = nullptr;
  if (ctx == nullptr || u1 == nullptr || u2 == nullptr || t1 == nullptr) goto done;
  if (!in_signature_range(sig->r, dsa->q) || !in_signature_range(sig->s, dsa->q)) {
    ret = 0;
    goto done;
  }
  if (BN_mod_inverse(u2, sig->s, dsa->q, ctx) == nullptr) goto done;
  if (dgst_len > qbits / 8) dgst_len = qbits / 8;
  if (BN_bin2bn(dgst, dgst_len, u1) == nullptr) goto done;
  // u1 = m · s⁻¹ has to come first, since the second product overwrites the inverse held in u2
  // with r · s⁻¹.
  if (!BN_mod_mul(u1, u1, u2, dsa->q, ctx) || !BN_mod_mul(u2, sig->r, u2, dsa->q, ctx)) goto done;
  if (dsa->flags & DSA_FLAG_CACHE_MONT_P) {
    mont = cached_mont_p(dsa, ctx);
    if (mont == nullptr) goto done;
  }
  if (dsa->meth->dsa_mod_exp != nullptr) {
    if (!frame::invoke_callback(dsa->meth->dsa_mod_exp, dsa, t1,
                                static_cast<const BIGNUM*>(dsa->g), static_cast<const BIGNUM*>(u1),
                                static_cast<const BIGNUM*>(dsa->pub_key),
                                static_cast<const BIGNUM*>(u2),
                                static_cast<const BIGNUM*>(dsa->p), ctx, mont))
      goto done;
  } else if (!BN_mod_exp2_mont(t1, dsa->g, u1, dsa->pub_key, u2, dsa->p, ctx, mont)) {
    goto done;
  }
  // t1 is g^u1 · pub_key^u2 mod p; reduced mod q it must equal r.
  if (!BN_div(nullptr, u1, t1, dsa->q, ctx)) goto done;
  ret = BN_ucmp(u1, sig->r) == 0 ? 1 : 0;
done:
  if (ret < 0) dsa_raise(DSA_F_DSA_DO_VERIFY, ERR_R_BN_LIB, source_path);
  BN_CTX_free(ctx);
  BN_free(u1);
  BN_free(u2);
  BN_free(t1);
  return ret;
}

int dsa_init(DSA* dsa) {
  // Without this flag, signing and verifying pass a null context and nothing is kept in the key.
  dsa->flags |= DSA_FLAG_CACHE_MONT_P;
  return 1;
}

// The key may be bound to a method again after this: no cached context
// may be left behind.
int dsa_finish(DSA* dsa) {
  BN_MONT_CTX_free(dsa->mont_p);
  dsa->mont_p = nullptr;
  return 1;
}

}  // namespace

// Filled by position. The two nulls after do_verify are the exponentiation hooks, so the BN
// routines are used; the last two are the parameter and key generation slots.
constexpr DSA_METHOD dsa_tolvane_method = {
    const_cast<char*>("Tolvane DSA method"),
    do_sign,
    sign_setup_no_digest,
    do_verify,
    nullptr,
    nullptr,
    dsa_init,
    dsa_finish,
    0x400,
    nullptr,
    nullptr,
    nullptr,
};
