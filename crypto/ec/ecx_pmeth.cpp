// The key-method records of X25519, X448 (key generation and derivation)
// and Ed25519, Ed448 (key generation and one-shot signatures over the
// whole message).
#include "crypto/ec/curve25519.h"
#include "crypto/ec/curve448/curve448.h"
#include "crypto/ec/ec_local.h"
#include "crypto/ec/ecx_key.h"

namespace {

// Provides the method tables for the four key types and the callbacks behind them. Key generation
// goes to ecx_key_op for all of them; the X types derive by way of validate_ecx_derive, the Ed
// signers share prepare_signature, and the Ed verifiers take their key from signing_key.
// Derivation and signing expect two calls: one with a null buffer to learn the size, then one with
// a large enough buffer to do the work. The callbacks hold no state between calls and read the
// keys from the context.
constexpr const char source_path[] = "crypto/ec/ecx_pmeth";

// The id comes from the method record, so one function serves all four types. Null bytes with
// length 0 are fine because ecx_key_op skips its input checks for key_gen.
int pkey_ecx_keygen(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey) {
  return ecx_key_op(pkey, ctx->pmeth->pkey_id, nullptr, nullptr, 0, ecx_key_op_t::key_gen);
}

// The context's private key and its peer's public key, or an error.
bool validate_ecx_derive(EVP_PKEY_CTX* ctx, const unsigned char** priv, const unsigned char** pub) {
  if (ctx->pkey == nullptr || ctx->peerkey == nullptr) {
    ec_raise(EC_F_VALIDATE_ECX_DERIVE, EC_R_KEYS_NOT_SET, source_path, __LINE__);
    return false;
  }
  const ECX_KEY* key = ecx_key_of(ctx->pkey);
  const ECX_KEY* peer = ecx_key_of(ctx->peerkey);
  // The own key must have a private half, whereas the peer is used only for its pubkey, so a peer
  // that also holds a private half is accepted.
  if (key == nullptr || key->privkey == nullptr) {
    ec_raise(EC_F_VALIDATE_ECX_DERIVE, EC_R_INVALID_PRIVATE_KEY, source_path, __LINE__);
    return false;
  }
  if (peer == nullptr) {
    ec_raise(EC_F_VALIDATE_ECX_DERIVE, EC_R_INVALID_PEER_KEY, source_path, __LINE__);
    return false;
  }
  *priv = key->privkey;
  *pub = peer->pubkey;
  return true;
}

// Len is both the size reported and the least room required. For X448 a 40-byte buffer is refused,
// while a 100-byte one gets 56 bytes and *keylen drops from 100 to 56.
template <std::size_t Len, int (*Agree)(std::uint8_t*, const std::uint8_t*, const std::uint8_t*)>
int pkey_ecx_derive(EVP_PKEY_CTX* ctx, unsigned char* key, size_t* keylen) {
  const unsigned char* priv = nullptr;
  const unsigned char* pub = nullptr;
  // The keys are checked before the size query is answered, so asking for the size without a peer
  // key fails.
  if (!validate_ecx_derive(ctx, &priv, &pub)) return 0;
  if (key == nullptr) {
    *keylen = Len;
    return 1;
  }
  if (*keylen < Len) {
    ec_raise(EC_F_PKEY_ECX_DERIVE, EC_R_BUFFER_TOO_SMALL, source_path, __LINE__);
    return 0;
  }
  if (Agree(key, priv, pub) == 0) return 0;
  *keylen = Len;
  return 1;
}

// Setting the peer key needs no extra work here; -2 is the EVP answer for an unsupported command.
int pkey_ecx_ctrl(EVP_PKEY_CTX*, int type, int, void*) { return type == EVP_PKEY_CTRL_PEER_KEY ? 1 : -2; }

int pkey_ecd_ctrl(EVP_PKEY_CTX*, int type, int, void* p2) {
  switch (type) {
    case EVP_PKEY_CTRL_MD:
      // Ed25519 and Ed448 hash the message inside the signature scheme, so a caller may name no
      // digest or the null digest but not a real one.
      if (p2 == nullptr || static_cast<const EVP_MD*>(p2) == EVP_md_null()) return 1;
      ec_raise(EC_F_PKEY_ECD_CTRL, EC_R_INVALID_DIGEST_TYPE, source_path, __LINE__);
      return 0;
    case EVP_PKEY_CTRL_DIGESTINIT:
      return 1;
    default:
      return -2;
  }
}

// Gives null when the digest context has no key context or that one has no key, so callers need a
// single test.
const ECX_KEY* signing_key(EVP_MD_CTX* ctx) {
  const EVP_PKEY_CTX* pctx = EVP_MD_CTX_pkey_ctx(ctx);
  return pctx != nullptr && pctx->pkey != nullptr ? ecx_key_of(pctx->pkey) : nullptr;
}

// Null buffer: the size. The key must hold a private part: a public key
// has nothing to sign with.
const ECX_KEY* prepare_signature(EVP_MD_CTX* ctx, unsigned char* sig, size_t* siglen, std::size_t size, int func,
                                 bool* size_only) {
  *size_only = sig == nullptr;
  // A null result means either a size query or an error, and size_only tells them apart. The size
  // is answered before the key is looked at, so this query works without a private key.
  if (*size_only) {
    *siglen = size;
    return nullptr;
  }
  if (*siglen < size) {
    ec_raise(func, EC_R_BUFFER_TOO_SMALL, source_path, __LINE__);
    return nullptr;
  }
  const ECX_KEY* key = signing_key(ctx);
  if (key == nullptr || key->privkey == nullptr) {
    ec_raise(func, EC_R_INVALID_PRIVATE_KEY, source_path, __LINE__);
    return nullptr;
  }
  return key;
}

int pkey_ecd_digestsign25519(EVP_MD_CTX* ctx, unsigned char* sig, size_t* siglen, const unsigned char* tbs,
                             size_t tbslen) {
  bool size_only = false;
  const ECX_KEY* key = prepare_signature(ctx, sig, siglen, 64, EC_F_PKEY_ECD_DIGESTSIGN25519, &size_only);
  // With size_only set, the null key stands for a query already answered, hence 1.
  if (key == nullptr) return size_only ? 1 : 0;
  if (ED25519_sign(sig, tbs, tbslen, key->pubkey, key->privkey) == 0) return 0;
  *siglen = 64;
  return 1;
}

int pkey_ecd_digestsign448(EVP_MD_CTX* ctx, unsigned char* sig, size_t* siglen, const unsigned char* tbs,
                           size_t tbslen) {
  bool size_only = false;
  const ECX_KEY* key = prepare_signature(ctx, sig, siglen, 114, EC_F_PKEY_ECD_DIGESTSIGN448, &size_only);
  if (key == nullptr) return size_only ? 1 : 0;
  // The null pointer and 0 are the empty Ed448 context string; digestverify448 must pass the same,
  // or signatures made here would not verify.
  if (ED448_sign(sig, tbs, tbslen, key->pubkey, key->privkey, nullptr, 0) == 0) return 0;
  *siglen = 114;
  return 1;
}

int pkey_ecd_digestverify25519(EVP_MD_CTX* ctx, const unsigned char* sig, size_t siglen, const unsigned char* tbs,
                               size_t tbslen) {
  const ECX_KEY* key = signing_key(ctx);
  // The length must match exactly, unlike in signing, where a larger buffer is accepted.
  if (siglen != 64 || key == nullptr) return 0;
  return ED25519_verify(tbs, tbslen, sig, key->pubkey);
}

int pkey_ecd_digestverify448(EVP_MD_CTX* ctx, const unsigned char* sig, size_t siglen, const unsigned char* tbs,
                             size_t tbslen) {
  const ECX_KEY* key = signing_key(ctx);
  if (siglen != 114 || key == nullptr) return 0;
  return ED448_verify(tbs, tbslen, sig, key->pubkey, nullptr, 0);
}

// The signature callbacks stay null through the value initialisation.
constexpr EVP_PKEY_METHOD ecx_record(int id, int (*derive)(EVP_PKEY_CTX*, unsigned char*, size_t*)) {
  EVP_PKEY_METHOD r{};
  r.pkey_id = id;
  r.flags = 0;
  r.keygen = pkey_ecx_keygen;
  r.derive = derive;
  r.ctrl = pkey_ecx_ctrl;
  return r;
}

// derive stays null here, as these keys only sign and verify.
constexpr EVP_PKEY_METHOD ecd_record(int id, decltype(EVP_PKEY_METHOD::digestsign) sign,
                                     decltype(EVP_PKEY_METHOD::digestverify) verify) {
  EVP_PKEY_METHOD r{};
  r.pkey_id = id;
  r.flags = EVP_PKEY_FLAG_SIGCTX_CUSTOM;
  r.keygen = pkey_ecx_keygen;
  r.ctrl = pkey_ecd_ctrl;
  r.digestsign = sign;
  r.digestverify = verify;
  return r;
}

}  // namespace

// The template arguments tie the output length to its agreement function, so 32 goes with X25519
// and 56 with X448.
constexpr EVP_PKEY_METHOD ecx25519_pkey_meth = ecx_record(EVP_PKEY_X25519, pkey_ecx_derive<32, X25519>);
constexpr EVP_PKEY_METHOD ecx448_pkey_meth = ecx_record(EVP_PKEY_X448, pkey_ecx_derive<56, X448>);
constexpr EVP_PKEY_METHOD ed25519_pkey_meth =
    ecd_record(EVP_PKEY_ED25519, pkey_ecd_digestsign25519, pkey_ecd_digestverify25519);
constexpr EVP_PKEY_METHOD ed448_pkey_meth =
    ecd_record(EVP_PKEY_ED448, pkey_ecd_digestsign448, pkey_ecd_digestverify448);
