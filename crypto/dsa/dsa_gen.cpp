// DSA domain parameters (the FIPS 186-2 construction widened to SHA-224 and
// SHA-256, and the FIPS 186-4 one with canonical g) and key pairs.
#include <array>
#include <cstring>

#include "crypto/dsa/dsa_local.h"
#include "frame/callback.h"
#include "tolvane/rand.h"

namespace {

// Generates DSA domain parameters by hashing a seed into a prime q, hashing stepped seeds into
// candidates for a prime p with q dividing p - 1, and then finding a generator g of order q. Two
// builders share the candidate step and the final installation, but differ in how q and g are
// derived. The public entry points pick the digest and sizes, or hand over to the key's method
// when it has its own generator. Work happens on temporaries from a BN_CTX, and the key is changed
// only once p, q and g are all known.
constexpr const char source_path[] = "crypto/dsa/dsa_gen";

// Miller-Rabin rounds for p and for q. A composite survives one round with a chance of at most
// 1/4, so 64 rounds leave at most 2^-128.
constexpr int prime_checks = 64;
// The number of candidates for p tried with one q before the search goes back for a new seed and a
// new q.
constexpr int counters_per_q_186_2 = 4096;
// The size in bytes of a SHA-256 digest, and of the stack buffers in dsa_builtin_paramgen.
constexpr size_t largest_186_2_digest = 32;

// Takes bytes, not bits. The null result is not reached from dsa_builtin_paramgen, which admits
// only 20, 28 and 32 before calling.
const EVP_MD* digest_for_q_bytes(size_t qsize) {
  switch (qsize) {
    case 20:
      return EVP_sha1();
    case 28:
      return EVP_sha224();
    case 32:
      return EVP_sha256();
    default:
      return nullptr;
  }
}

// The seed as a big-endian number, plus one.
void increment(unsigned char* seed, size_t len) {
  // Runs from the last byte and stops at the first one that does not wrap: 01 ff becomes 02 00. A
  // seed of all ff bytes wraps round to zeros.
  for (size_t i = len; i-- > 0;)
    if (++seed[i] != 0) break;
}

// p = X - (X mod 2q - 1), X = W mod 2^(L-1) + 2^(L-1): the candidate for p
// in both constructions.
bool candidate_p(BIGNUM* p, BIGNUM* W, const BIGNUM* q, const BIGNUM* test, size_t L,
                 BN_CTX* ctx) {
  // The result is 1 modulo 2q, so q divides p - 1 and p is odd. With q = 11, L = 8 and W = 50: X =
  // 178, X mod 22 = 2, p = 178 - 1 = 177 = 8 * 22 + 1. It can drop below 2^(L-1): W = 0 gives X =
  // 128, remainder 18 and p = 111, which is why callers compare p with test. W is cut down in
  // place.
  BN_CTX_start(ctx);
  BIGNUM* X = BN_CTX_get(ctx);
  BIGNUM* c = BN_CTX_get(ctx);
  BIGNUM* twice_q = BN_CTX_get(ctx);
  // Once BN_CTX_get fails, later calls on that context fail as well, so testing the last number
  // covers X and c too.
  const bool ok = twice_q != nullptr && BN_mask_bits(W, static_cast<int>(L - 1)) &&
                  BN_add(X, W, test) && BN_lshift1(twice_q, q) && BN_div(nullptr, c, X, twice_q, ctx) &&
                  BN_sub(c, c, BN_value_one()) && BN_sub(p, X, c);
  BN_CTX_end(ctx);
  return ok;
}

// Replaces the key's numbers by copies of the given ones (null: kept), all
// or none.
bool install_parameters(DSA* dsa, const BIGNUM* p, const BIGNUM* q, const BIGNUM* g) {
  // The arguments may be BN_CTX temporaries that vanish when the builder ends, so the key gets
  // copies of its own. g must not be null.
  BIGNUM* new_p = p != nullptr ? BN_dup(p) : nullptr;
  BIGNUM* new_q = q != nullptr ? BN_dup(q) : nullptr;
  BIGNUM* new_g = BN_dup(g);
  if ((p != nullptr && new_p == nullptr) || (q != nullptr && new_q == nullptr) ||
      new_g == nullptr) {
    BN_free(new_p);
    BN_free(new_q);
    BN_free(new_g);
    return false;
  }
  // From here on nothing can fail, so the key never ends up with a mix of old and new numbers.
  if (new_p != nullptr) {
    BN_free(dsa->p);
    dsa->p = new_p;
  }
  if (new_q != nullptr) {
    BN_free(dsa->q);
    dsa->q = new_q;
  }
  BN_free(dsa->g);
  dsa->g = new_g;
  return true;
}

}  // namespace

// Returns 1, or 0 on any failure. The outputs and the key are written only at the end, after
// everything has succeeded.
int dsa_builtin_paramgen(DSA* ret, size_t bits, size_t qbits, const EVP_MD* evpmd,
                         const unsigned char* seed_in, size_t seed_len, unsigned char* seed_out,
                         int* counter_ret, unsigned long* h_ret, BN_GENCB* cb) {
  size_t qsize = qbits / 8;
  if (qsize != 20 && qsize != 28 && qsize != 32) return 0;
  if (evpmd == nullptr) {
    evpmd = digest_for_q_bytes(qsize);
  } else {
    const int mdsize = EVP_MD_size(evpmd);
    // The seed and hash buffers hold the largest of the three digests.
    if (mdsize <= 0 || static_cast<size_t>(mdsize) > largest_186_2_digest) {
      dsa_raise(DSA_F_DSA_BUILTIN_PARAMGEN, DSA_R_INVALID_DIGEST_TYPE, source_path);
      return 0;
    }
    // A given digest decides the size of q in place of qbits: SHA-256 with qbits 160 still makes a
    // 32-byte q.
    qsize = static_cast<size_t>(mdsize);
  }
  if (bits < 512) bits = 512;
  // Rounds up to a multiple of 64: 1000 becomes 1063 / 64 * 64 = 1024.
  bits = (bits + 63) / 64 * 64;

  std::array<unsigned char, largest_186_2_digest> seed{};
  std::array<unsigned char, largest_186_2_digest> value{};
  std::array<unsigned char, largest_186_2_digest> md{};
  std::array<unsigned char, largest_186_2_digest> md_next{};
  if (seed_in != nullptr) {
    if (seed_len < qsize) {
      dsa_raise(DSA_F_DSA_BUILTIN_PARAMGEN, DSA_R_SEED_LEN_SMALL, source_path);
      return 0;
    }
    // A longer seed is accepted, but only its first qsize bytes are used.
    std::memcpy(seed.data(), seed_in, qsize);
  }
  // The caller's seed gets one try at q. If that q is composite, or gives no prime p, the search
  // carries on with random seeds, so seed_out can differ from seed_in.
  bool given_seed = seed_in != nullptr;

  bool ok = false;
  int counter = 0;
  unsigned long h = 2;
  BN_CTX* ctx = BN_CTX_new();
  BN_MONT_CTX* mont = BN_MONT_CTX_new();
  BIGNUM *W = nullptr, *q = nullptr, *p = nullptr, *g = nullptr, *test = nullptr,
         *part = nullptr;
  if (ctx == nullptr) goto done;
  BN_CTX_start(ctx);
  // Tested only after BN_CTX_start, so that BN_CTX_end at done has its matching start.
  if (mont == nullptr) goto done;
  W = BN_CTX_get(ctx);
  q = BN_CTX_get(ctx);
  p = BN_CTX_get(ctx);
  g = BN_CTX_get(ctx);
  part = BN_CTX_get(ctx);
  test = BN_CTX_get(ctx);
  if (test == nullptr || !BN_lshift(test, BN_value_one(), static_cast<int>(bits - 1)))
    goto done;

  // m counts the tries for q across all restarts and serves only as the progress number for the
  // callback.
  for (int m = 0;;) {
    for (;;) {
      if (!BN_GENCB_call(cb, 0, m++)) goto done;
      // Remembered before given_seed is cleared, because the primality test below needs to know
      // where this seed came from.
      const bool random_seed = !given_seed;
      if (random_seed && RAND_bytes(seed.data(), static_cast<int>(qsize)) <= 0) goto done;
      given_seed = false;
      std::memcpy(value.data(), seed.data(), qsize);
      // value is now seed + 1. It is never set back while p is searched, so the first block for p
      // hashes seed + 2 and each later block a fresh number.
      increment(value.data(), qsize);
      if (!EVP_Digest(seed.data(), qsize, md.data(), nullptr, evpmd, nullptr) ||
          !EVP_Digest(value.data(), qsize, md_next.data(), nullptr, evpmd, nullptr))
        goto done;
      // q is H(seed) xor H(seed + 1).
      for (size_t i = 0; i < qsize; ++i) md[i] ^= md_next[i];
      // The top bit gives q its full length of 8 * qsize bits, and the low bit makes it odd.
      md[0] |= 0x80;
      md[qsize - 1] |= 0x01;
      if (BN_bin2bn(md.data(), static_cast<int>(qsize), q) == nullptr) goto done;
      const int r = BN_is_prime_fasttest_ex(q, prime_checks, ctx, random_seed ? 1 : 0, cb);
      // A positive result means prime, 0 composite and a negative one an error. Composite simply
      // goes round again; an error ends the whole search.
      if (r > 0) break;
      if (r != 0) goto done;
    }
    if (!BN_GENCB_call(cb, 2, 0) || !BN_GENCB_call(cb, 3, 0)) goto done;

    // W takes n + 1 digests. For 1024 bits, n = 1023 / 160 = 6, and seven SHA-1 digests give 1120
    // bits. Longer digests give more than needed, and candidate_p masks off the excess.
    const size_t n = (bits - 1) / 160;
    for (counter = 0; counter < counters_per_q_186_2; ++counter) {
      if (counter != 0 && !BN_GENCB_call(cb, 0, counter)) goto done;
      // W is the sum of the digests, digest k being shifted left by k digest lengths, so the first
      // one fills the lowest bits.
      BN_zero_ex(W);
      for (size_t k = 0; k <= n; ++k) {
        increment(value.data(), qsize);
        if (!EVP_Digest(value.data(), qsize, md.data(), nullptr, evpmd, nullptr) ||
            BN_bin2bn(md.data(), static_cast<int>(qsize), part) == nullptr ||
            !BN_lshift(part, part, static_cast<int>(8 * qsize * k)) || !BN_add(W, W, part))
          goto done;
      }
      if (!candidate_p(p, W, q, test, bits, ctx)) goto done;
      // Anything below test, which is 2^(bits-1), would be a bit short and is passed over without
      // a primality test.
      if (BN_cmp(p, test) >= 0) {
        const int r = BN_is_prime_fasttest_ex(p, prime_checks, ctx, 1, cb);
        if (r > 0) goto found;
        if (r != 0) goto done;
      }
    }
  }
found:
  if (!BN_GENCB_call(cb, 2, 1)) goto done;
  // g = h^((p-1)/q) for the first h from 2 on that does not give 1.
  if (!BN_sub(test, p, BN_value_one()) || !BN_div(part, nullptr, test, q, ctx) ||
      !BN_set_word(test, h) || !BN_MONT_CTX_set(mont, p, ctx))
    goto done;
  // test now holds the base h and part the exponent (p-1)/q. With p = 23 and q = 11 the exponent
  // is 2, and h = 2 gives g = 4, whose 11th power is 1 modulo 23. The base and the counter h have
  // to move together, since h is reported to the caller.
  for (;;) {
    if (!BN_mod_exp_mont(g, test, part, p, ctx, mont)) goto done;
    if (!BN_is_one(g)) break;
    if (!BN_add(test, test, BN_value_one())) goto done;
    ++h;
  }
  if (!BN_GENCB_call(cb, 3, 1)) goto done;
  if (!install_parameters(ret, p, q, g)) goto done;
  if (counter_ret != nullptr) *counter_ret = counter;
  if (h_ret != nullptr) *h_ret = h;
  // The caller's buffer must have room for qsize bytes, which is the digest length when a digest
  // was given.
  if (seed_out != nullptr) std::memcpy(seed_out, seed.data(), qsize);
  ok = true;
done:
  if (ctx != nullptr) BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  BN_MONT_CTX_free(mont);
  return ok ? 1 : 0;
}

namespace {

constexpr unsigned char ggen[4] = {0x67, 0x67, 0x65, 0x6e};
// ggen_base writes h into two bytes, so a larger value would repeat an earlier hash input.
constexpr unsigned long largest_ggen_index = 0xFFFF;

// Any size other than 160 and 224 gets SHA-256, so no call returns null for an unusual N.
const EVP_MD* digest_for_n(size_t N) {
  if (N == 160) return EVP_sha1();
  if (N == 224) return EVP_sha224();
  return EVP_sha256();
}

// The verifiable generator's base: H(seed || "ggen" || idx || h).
bool ggen_base(BIGNUM* base, EVP_MD_CTX* mctx, const EVP_MD* md, const unsigned char* seed,
               size_t seed_len, int idx, unsigned long h) {
  // One byte of idx, then h in big-endian order: idx 1 with h 2 gives 01 00 02. Only the low eight
  // bits of idx count.
  const unsigned char suffix[3] = {static_cast<unsigned char>(idx & 0xff),
                                   static_cast<unsigned char>((h >> 8) & 0xff),
                                   static_cast<unsigned char>(h & 0xff)};
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int out_len = 0;
  return EVP_DigestInit_ex(mctx, md, nullptr) && EVP_DigestUpdate(mctx, seed, seed_len) &&
         EVP_DigestUpdate(mctx, ggen, sizeof(ggen)) &&
         EVP_DigestUpdate(mctx, suffix, sizeof(suffix)) &&
         EVP_DigestFinal_ex(mctx, out.data(), &out_len) &&
         BN_bin2bn(out.data(), static_cast<int>(out_len), base) != nullptr;
}

}  // namespace

// Returns 1 on success, 0 when the caller's seed leads to no q or p, and -1 on other failures. A
// key that already has p and q keeps them and only gets a new g. A negative idx asks for the
// simple generator; from 0 up it selects the verifiable one.
int dsa_builtin_paramgen2(DSA* ret, size_t L, size_t N, const EVP_MD* evpmd,
                          const unsigned char* seed_in, size_t seed_len, int idx,
                          unsigned char* seed_out, int* counter_ret, unsigned long* h_ret,
                          BN_GENCB* cb) {
  EVP_MD_CTX* mctx = EVP_MD_CTX_new();
  if (mctx == nullptr) return -1;
  int ok = -1;
  const size_t qsize = N / 8;
  std::array<unsigned char, EVP_MAX_MD_SIZE> md{};
  unsigned char* seed = nullptr;
  unsigned char* seed_copy = nullptr;
  int mdsize = 0;
  int counter = 0;
  unsigned long h = 2;
  BN_CTX* ctx = nullptr;
  BN_MONT_CTX* mont = nullptr;
  BIGNUM *part = nullptr, *g = nullptr, *W = nullptr, *test = nullptr, *p = nullptr,
         *q = nullptr;
  // One missing number is enough to generate both, because p depends on q.
  const bool generate_pq = ret->p == nullptr || ret->q == nullptr;
  if (L <= N) {
    dsa_raise(DSA_F_DSA_BUILTIN_PARAMGEN2, DSA_R_INVALID_PARAMETERS, source_path);
    goto done;
  }
  // q is built in the digest buffer; the verifiable g of given p and q is
  // a function of the seed that made them.
  if (qsize == 0 || qsize > md.size() || (!generate_pq && idx >= 0 && seed_in == nullptr)) {
    dsa_raise(DSA_F_DSA_BUILTIN_PARAMGEN2, DSA_R_INVALID_PARAMETERS, source_path);
    goto done;
  }
  if (evpmd == nullptr) evpmd = digest_for_n(N);
  mdsize = EVP_MD_size(evpmd);
  if (mdsize <= 0) goto done;
  if (generate_pq || idx >= 0) {
    if (seed_len == 0) seed_len = static_cast<size_t>(mdsize);
    seed = static_cast<unsigned char*>(CRYPTO_malloc(seed_len, source_path, __LINE__));
    // With seed_out given, the copy is written straight into the caller's buffer, which must hold
    // seed_len bytes. It may be filled even if a later step fails.
    seed_copy = seed_out != nullptr
                    ? seed_out
                    : static_cast<unsigned char*>(CRYPTO_malloc(seed_len, source_path, __LINE__));
    if (seed == nullptr || seed_copy == nullptr) goto done;
    if (seed_in != nullptr) std::memcpy(seed, seed_in, seed_len);
  }
  ctx = BN_CTX_new();
  if (ctx == nullptr) goto done;
  BN_CTX_start(ctx);
  mont = BN_MONT_CTX_new();
  part = BN_CTX_get(ctx);
  g = BN_CTX_get(ctx);
  W = BN_CTX_get(ctx);
  test = BN_CTX_get(ctx);
  if (mont == nullptr || test == nullptr) goto done;
  if (!generate_pq) {
    // Borrowed from the key, not copied: they are only read here, and install_parameters is later
    // told to leave them alone.
    p = ret->p;
    q = ret->q;
    // The generator step hashes seed_copy, which the skipped search for q would otherwise have
    // filled.
    if (idx >= 0) std::memcpy(seed_copy, seed, seed_len);
    goto make_g;
  }
  p = BN_CTX_get(ctx);
  q = BN_CTX_get(ctx);
  if (q == nullptr || !BN_lshift(test, BN_value_one(), static_cast<int>(L - 1))) goto done;
  for (int m = 0;;) {
    for (;;) {
      if (!BN_GENCB_call(cb, 0, m++)) goto done;
      if (seed_in == nullptr && RAND_bytes(seed, static_cast<int>(seed_len)) <= 0) goto done;
      if (!EVP_Digest(seed, seed_len, md.data(), nullptr, evpmd, nullptr)) goto done;
      // The low qsize bytes of the digest, or the digest padded with zeros.
      unsigned char* u = md.data();
      // SHA-256 with a 160-bit q skips 32 - 20 = 12 bytes. A digest shorter than q starts at the
      // front and gets its zeros at the end.
      if (static_cast<size_t>(mdsize) > qsize) u += static_cast<size_t>(mdsize) - qsize;
      if (static_cast<size_t>(mdsize) < qsize)
        std::memset(md.data() + mdsize, 0, qsize - static_cast<size_t>(mdsize));
      u[0] |= 0x80;
      u[qsize - 1] |= 0x01;
      if (BN_bin2bn(u, static_cast<int>(qsize), q) == nullptr) goto done;
      const int r = BN_is_prime_fasttest_ex(q, prime_checks, ctx, seed_in != nullptr ? 1 : 0, cb);
      if (r > 0) break;
      if (r != 0) goto done;
      // A fixed seed would give the same q on every round, so one composite result is final.
      if (seed_in != nullptr) {
        dsa_raise(DSA_F_DSA_BUILTIN_PARAMGEN2, DSA_R_Q_NOT_PRIME, source_path);
        ok = 0;
        goto done;
      }
    }
    // Saved now because the search for p steps seed itself, while the caller and ggen_base need
    // the value that made q.
    std::memcpy(seed_copy, seed, seed_len);
    if (!BN_GENCB_call(cb, 2, 0) || !BN_GENCB_call(cb, 3, 0)) goto done;
    // For L = 2048 and a 32-byte digest, n = 2047 / 256 = 7, so eight digests supply 2048 bits.
    const size_t n = (L - 1) / (8 * static_cast<size_t>(mdsize));
    // Up to 4L candidates for each q, which is 8192 for L = 2048.
    for (counter = 0; counter < static_cast<int>(4 * L); ++counter) {
      if (counter != 0 && !BN_GENCB_call(cb, 0, counter)) goto done;
      BN_zero_ex(W);
      for (size_t k = 0; k <= n; ++k) {
        increment(seed, seed_len);
        if (!EVP_Digest(seed, seed_len, md.data(), nullptr, evpmd, nullptr) ||
            BN_bin2bn(md.data(), mdsize, part) == nullptr ||
            !BN_lshift(part, part, static_cast<int>(8 * static_cast<size_t>(mdsize) * k)) ||
            !BN_add(W, W, part))
          goto done;
      }
      if (!candidate_p(p, W, q, test, L, ctx)) goto done;
      if (BN_cmp(p, test) >= 0) {
        const int r = BN_is_prime_fasttest_ex(p, prime_checks, ctx, 1, cb);
        if (r > 0) goto found;
        if (r != 0) goto done;
      }
    }
    // A random search falls through to the outer loop and draws a new seed; a given one has
    // nothing else to try.
    if (seed_in != nullptr) {
      dsa_raise(DSA_F_DSA_BUILTIN_PARAMGEN2, DSA_R_INVALID_PARAMETERS, source_path);
      ok = 0;
      goto done;
    }
  }
found:
  if (!BN_GENCB_call(cb, 2, 1)) goto done;
make_g:
  if (!BN_sub(test, p, BN_value_one()) || !BN_div(part, nullptr, test, q, ctx)) goto done;
  // The simple form starts from base 2 and adds 1 per round. The verifiable form counts h from 1
  // and hashes a new base every round.
  if (idx < 0) {
    if (!BN_set_word(test, h)) goto done;
  } else {
    h = 1;
  }
  if (!BN_MONT_CTX_set(mont, p, ctx)) goto done;
  for (;;) {
    if (idx >= 0 && !ggen_base(test, mctx, evpmd, seed_copy, seed_len, idx, h)) goto done;
    if (!BN_mod_exp_mont(g, test, part, p, ctx, mont)) goto done;
    if (!BN_is_one(g)) break;
    if (idx < 0 && !BN_add(test, test, BN_value_one())) goto done;
    ++h;
    if (idx >= 0 && h > largest_ggen_index) goto done;
  }
  if (!BN_GENCB_call(cb, 3, 1)) goto done;
  // Null for p and q means keep. Without it, numbers borrowed from the key would be copied over
  // themselves.
  if (!install_parameters(ret, generate_pq ? p : nullptr, generate_pq ? q : nullptr, g)) goto done;
  if (counter_ret != nullptr) *counter_ret = counter;
  if (h_ret != nullptr) *h_ret = h;
  ok = 1;
done:
  CRYPTO_free(seed, source_path, __LINE__);
  // When the copy lives in seed_out it belongs to the caller and must not be freed here.
  if (seed_copy != seed_out) CRYPTO_free(seed_copy, source_path, __LINE__);
  if (ctx != nullptr) BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  BN_MONT_CTX_free(mont);
  EVP_MD_CTX_free(mctx);
  return ok;
}

// A method with its own dsa_paramgen takes over entirely. Otherwise 2048 bits or more means
// SHA-256 with a 256-bit q, and less means SHA-1 with a 160-bit q. Negative bits count as 0, which
// the builder raises to 512.
extern "C" int DSA_generate_parameters_ex(DSA* dsa, int bits, const unsigned char* seed,
                                          int seed_len, int* counter_ret, unsigned long* h_ret,
                                          BN_GENCB* cb) {
  if (dsa->meth->dsa_paramgen != nullptr)
    return frame::invoke_callback(dsa->meth->dsa_paramgen, dsa, bits, seed, seed_len, counter_ret,
                                  h_ret, cb);
  const EVP_MD* md = bits >= 2048 ? EVP_sha256() : EVP_sha1();
  const size_t qbits = 8 * static_cast<size_t>(EVP_MD_size(md));
  return dsa_builtin_paramgen(dsa, bits < 0 ? 0 : static_cast<size_t>(bits), qbits, md, seed,
                              seed_len < 0 ? 0 : static_cast<size_t>(seed_len), nullptr,
                              counter_ret, h_ret, cb);
}

// Wraps an old-style callback in a BN_GENCB for the length of the call. The caller owns the
// returned key; on failure it is freed here and the result is null.
extern "C" DSA* DSA_generate_parameters(int bits, unsigned char* seed, int seed_len,
                                        int* counter_ret, unsigned long* h_ret,
                                        void (*callback)(int, int, void*), void* cb_arg) {
  DSA* dsa = DSA_new();
  if (dsa == nullptr) return nullptr;
  BN_GENCB* cb = BN_GENCB_new();
  if (cb == nullptr) {
    DSA_free(dsa);
    return nullptr;
  }
  BN_GENCB_set_old(cb, callback, cb_arg);
  const int ok = DSA_generate_parameters_ex(dsa, bits, seed, seed_len, counter_ret, h_ret, cb);
  BN_GENCB_free(cb);
  if (ok) return dsa;
  DSA_free(dsa);
  return nullptr;
}
