// The TLS 1.0 to 1.2 pseudo-random function as a key-derivation method:
// P_MD5 XOR P_SHA1 over the two halves of the secret for the MD5-SHA1
// digest, the single P_hash of TLS 1.2 for any other.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "tolvane/err.h"
#include "tolvane/kdf.h"

namespace {

constexpr const char source_path[] = "crypto/kdf/tls1_prf";
// Holds the label and all other seed parts joined together, since each seed control appends.
constexpr std::size_t max_seed = 1024;
// The digest type that makes tls1_prf_alg split the secret between MD5 and SHA-1.
constexpr int md5_sha1_type = 114;
// The digest-context flag that lets a context use any digest.
constexpr int md_ctx_flag_non_fips_allow = 0x0008;

// sec is a heap copy owned by this struct; seed is stored in place, its first seedlen bytes being
// valid.
struct TLS1_PRF_PKEY_CTX {
  const EVP_MD* md;
  unsigned char* sec;
  std::size_t seclen;
  unsigned char seed[max_seed];
  std::size_t seedlen;
};

TLS1_PRF_PKEY_CTX* state(EVP_PKEY_CTX* ctx) { return static_cast<TLS1_PRF_PKEY_CTX*>(ctx->data); }

// The context holding HMAC keyed with the secret is copied for every
// block: the key is absorbed once.
struct p_hash_contexts {
  // The initialisers allocate all three contexts and any of them may come back null, so
  // tls1_prf_P_hash tests them before use. The destructor frees everything on each way out.
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_MD_CTX* ctx_tmp = EVP_MD_CTX_new();
  EVP_MD_CTX* ctx_init = EVP_MD_CTX_new();
  EVP_PKEY* mac_key = nullptr;
  ~p_hash_contexts() {
    EVP_PKEY_free(mac_key);
    EVP_MD_CTX_free(ctx);
    EVP_MD_CTX_free(ctx_tmp);
    EVP_MD_CTX_free(ctx_init);
  }
};

// An empty piece is skipped and counts as success.
bool feed(EVP_MD_CTX* c, const unsigned char* p, std::size_t n) {
  return n == 0 || EVP_DigestUpdate(c, p, n);
}

// With A(1) = HMAC(seed) and A(i+1) = HMAC(A(i)), the output is HMAC(A(1) | seed), HMAC(A(2) |
// seed) and so on, cut to olen bytes. Returns 1 or 0; out may be partly written on failure.
int tls1_prf_P_hash(const EVP_MD* md, const unsigned char* sec, std::size_t sec_len,
                    const unsigned char* seed, std::size_t seed_len, unsigned char* out,
                    std::size_t olen) {
  const int chunk = EVP_MD_size(md);
  if (chunk <= 0) return 0;
  p_hash_contexts c;
  if (c.ctx == nullptr || c.ctx_tmp == nullptr || c.ctx_init == nullptr) return 0;
  // Set before the digest is attached, and on the context from which the others are copied.
  EVP_MD_CTX_set_flags(c.ctx_init, md_ctx_flag_non_fips_allow);
  c.mac_key = EVP_PKEY_new_raw_private_key(EVP_PKEY_HMAC, nullptr, sec, sec_len);
  if (c.mac_key == nullptr || !EVP_DigestSignInit(c.ctx_init, nullptr, md, nullptr, c.mac_key)) return 0;

  unsigned char a[EVP_MAX_MD_SIZE];
  // Capacity going in, length coming out of the final call, which is why it is reset before each
  // later use.
  std::size_t a_len = sizeof a;
  int ok = 0;
  // Produces A(1): the keyed context fed with the seed alone.
  if (!EVP_MD_CTX_copy_ex(c.ctx, c.ctx_init) || !feed(c.ctx, seed, seed_len) ||
      !EVP_DigestSignFinal(c.ctx, a, &a_len))
    goto end;
  for (;;) {
    if (!EVP_MD_CTX_copy_ex(c.ctx, c.ctx_init) || !EVP_DigestUpdate(c.ctx, a, a_len)) goto end;
    // Strictly greater, so a last full block also takes the final branch and no unneeded A is
    // computed. For 48 bytes and a 20-byte digest the passes write 20, 20 and 8.
    const bool more = olen > static_cast<std::size_t>(chunk);
    // The copy must be taken between A(i) and the seed: finishing it gives HMAC(A(i)), the next A,
    // without feeding A(i) again.
    if (more && !EVP_MD_CTX_copy_ex(c.ctx_tmp, c.ctx)) goto end;
    if (!feed(c.ctx, seed, seed_len)) goto end;
    if (more) {
      // More than a whole digest is still wanted, so the block can go straight into out.
      std::size_t mac_len = olen;
      if (!EVP_DigestSignFinal(c.ctx, out, &mac_len)) goto end;
      out += mac_len;
      olen -= mac_len;
      a_len = sizeof a;
      if (!EVP_DigestSignFinal(c.ctx_tmp, a, &a_len)) goto end;
    } else {
      // No further A is needed, so its buffer receives the last block, of which only the remaining
      // olen bytes are copied out.
      a_len = sizeof a;
      if (!EVP_DigestSignFinal(c.ctx, a, &a_len)) goto end;
      std::memcpy(out, a, olen);
      break;
    }
  }
  ok = 1;
end:
  // Holds an A value or the last output block, both derived from the secret. The jumps to this
  // label wipe it on failure as well.
  TOLVANE_cleanse(a, sizeof a);
  return ok;
}

// Chooses the TLS 1.2 form or the older MD5 and SHA-1 pair by the digest's type. In the older form
// both passes produce olen bytes from the same seed and are combined with XOR.
int tls1_prf_alg(const EVP_MD* md, const unsigned char* sec, std::size_t slen, const unsigned char* seed,
                 std::size_t seed_len, unsigned char* out, std::size_t olen) {
  if (EVP_MD_type(md) != md5_sha1_type) return tls1_prf_P_hash(md, sec, slen, seed, seed_len, out, olen);
  // With an odd length the two halves share the middle byte.
  const std::size_t half = slen / 2;
  // Each half is rounded up. A 5-byte secret gives half = 2 and l_s = 3, so MD5 gets bytes 0 to 2
  // and SHA-1 bytes 2 to 4; 48 bytes split cleanly into 24 and 24.
  const std::size_t l_s = half + slen % 2;
  if (!tls1_prf_P_hash(EVP_md5(), sec, l_s, seed, seed_len, out, olen)) return 0;
  // The SHA-1 stream needs its own buffer, as out already holds the MD5 stream.
  auto* tmp = static_cast<unsigned char*>(CRYPTO_malloc(olen, source_path, __LINE__));
  if (tmp == nullptr) {
    err_raise(ERR_LIB_KDF, KDF_F_TLS1_PRF_ALG, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  const int ok = tls1_prf_P_hash(EVP_sha1(), sec + half, l_s, seed, seed_len, tmp, olen);
  if (ok) {
    for (std::size_t i = 0; i < olen; ++i) out[i] ^= tmp[i];
  }
  // Wiped as well as freed: XORed with the output it would reveal the MD5 stream.
  CRYPTO_clear_free(tmp, olen, source_path, __LINE__);
  return ok;
}

int pkey_tls1_prf_init(EVP_PKEY_CTX* ctx) {
  auto* kctx =
      static_cast<TLS1_PRF_PKEY_CTX*>(CRYPTO_zalloc(sizeof(TLS1_PRF_PKEY_CTX), source_path, __LINE__));
  if (kctx == nullptr) {
    err_raise(ERR_LIB_KDF, KDF_F_PKEY_TLS1_PRF_INIT, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  ctx->data = kctx;
  return 1;
}

void pkey_tls1_prf_cleanup(EVP_PKEY_CTX* ctx) {
  TLS1_PRF_PKEY_CTX* kctx = state(ctx);
  // The secret and the used part of the seed are wiped before the struct that records their
  // lengths is freed.
  CRYPTO_clear_free(kctx->sec, kctx->seclen, source_path, __LINE__);
  TOLVANE_cleanse(kctx->seed, kctx->seedlen);
  CRYPTO_free(kctx, source_path, __LINE__);
}

int pkey_tls1_prf_ctrl(EVP_PKEY_CTX* ctx, int type, int p1, void* p2) {
  TLS1_PRF_PKEY_CTX* kctx = state(ctx);
  switch (type) {
    case EVP_PKEY_CTRL_TLS_MD:
      // A null digest is stored without complaint and shows up as a missing digest when deriving.
      kctx->md = static_cast<const EVP_MD*>(p2);
      return 1;
    case EVP_PKEY_CTRL_TLS_SECRET:
      // Checked before anything is released, so a negative length leaves secret and seed as they
      // were.
      if (p1 < 0) return 0;
      CRYPTO_clear_free(kctx->sec, kctx->seclen, source_path, __LINE__);
      kctx->seclen = 0;
      // A new secret starts a new derivation.
      TOLVANE_cleanse(kctx->seed, kctx->seedlen);
      // Because the seed is emptied here, the secret has to be set before the seed parts; in the
      // other order the derivation would find no seed.
      kctx->seedlen = 0;
      kctx->sec = static_cast<unsigned char*>(
          CRYPTO_memdup(p2, static_cast<std::size_t>(p1), source_path, __LINE__));
      if (kctx->sec == nullptr) return 0;
      kctx->seclen = static_cast<std::size_t>(p1);
      return 1;
    case EVP_PKEY_CTRL_TLS_SEED:
      if (p1 == 0 || p2 == nullptr) return 1;
      // seedlen never exceeds max_seed, so the subtraction cannot wrap. A part that does not fit
      // is refused whole.
      if (p1 < 0 || static_cast<std::size_t>(p1) > max_seed - kctx->seedlen) return 0;
      std::memcpy(kctx->seed + kctx->seedlen, p2, static_cast<std::size_t>(p1));
      kctx->seedlen += static_cast<std::size_t>(p1);
      return 1;
    default:
      return -2;
  }
}

int pkey_tls1_prf_ctrl_str(EVP_PKEY_CTX* ctx, const char* type, const char* value) {
  if (value == nullptr) {
    err_raise(ERR_LIB_KDF, KDF_F_PKEY_TLS1_PRF_CTRL_STR, KDF_R_VALUE_MISSING, source_path);
    return 0;
  }
  const std::string_view name(type);
  // The digest is looked up by name and stored directly, without going through pkey_tls1_prf_ctrl.
  if (name == "md") {
    const EVP_MD* md = EVP_get_digestbyname(value);
    if (md == nullptr) {
      err_raise(ERR_LIB_KDF, KDF_F_PKEY_TLS1_PRF_CTRL_STR, KDF_R_INVALID_DIGEST, source_path);
      return 0;
    }
    state(ctx)->md = md;
    return 1;
  }
  if (name == "secret") return EVP_PKEY_CTX_str2ctrl(ctx, EVP_PKEY_CTRL_TLS_SECRET, value);
  if (name == "hexsecret") return EVP_PKEY_CTX_hex2ctrl(ctx, EVP_PKEY_CTRL_TLS_SECRET, value);
  if (name == "seed") return EVP_PKEY_CTX_str2ctrl(ctx, EVP_PKEY_CTRL_TLS_SEED, value);
  if (name == "hexseed") return EVP_PKEY_CTX_hex2ctrl(ctx, EVP_PKEY_CTRL_TLS_SEED, value);
  err_raise(ERR_LIB_KDF, KDF_F_PKEY_TLS1_PRF_CTRL_STR, KDF_R_UNKNOWN_PARAMETER_TYPE, source_path);
  return -2;
}

int pkey_tls1_prf_derive(EVP_PKEY_CTX* ctx, unsigned char* key, std::size_t* keylen) {
  TLS1_PRF_PKEY_CTX* kctx = state(ctx);
  int reason = 0;
  // The first missing input decides the error, so only one is reported at a time. An empty seed
  // counts as missing.
  if (kctx->md == nullptr)
    reason = KDF_R_MISSING_MESSAGE_DIGEST;
  else if (kctx->sec == nullptr)
    reason = KDF_R_MISSING_SECRET;
  else if (kctx->seedlen == 0)
    reason = KDF_R_MISSING_SEED;
  if (reason != 0) {
    err_raise(ERR_LIB_KDF, KDF_F_PKEY_TLS1_PRF_DERIVE, reason, source_path);
    return 0;
  }
  // There is no size query: the output can have whatever length the caller asks for, so a null
  // buffer is a failure.
  if (key == nullptr) return 0;
  return tls1_prf_alg(kctx->md, kctx->sec, kctx->seclen, kctx->seed, kctx->seedlen, key, *keylen);
}

}  // namespace

// With derive_init left null, it is a new secret that resets the seed between derivations.
constexpr EVP_PKEY_METHOD tls1_prf_pkey_meth = [] {
  EVP_PKEY_METHOD r{};
  r.pkey_id = EVP_PKEY_TLS1_PRF;
  r.init = pkey_tls1_prf_init;
  r.cleanup = pkey_tls1_prf_cleanup;
  r.derive = pkey_tls1_prf_derive;
  r.ctrl = pkey_tls1_prf_ctrl;
  r.ctrl_str = pkey_tls1_prf_ctrl_str;
  return r;
}();
