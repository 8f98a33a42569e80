// The SM2 key method: signatures over the digest that the digest-sign
// layer computed after feeding Z, encryption and decryption, and the
// controls for the curve, the digest and the signer's identifier.
#include <cstring>

#include "crypto/evp/pkey_local.h"
#include "crypto/sm2/sm2_local.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"

namespace {

// Connects the SM2 functions to the generic key-method interface through a table of callbacks.
// Each context carries a zero-initialised state block made by init, changed by the controls,
// duplicated by copy and released by cleanup. For a digest-sign, the identifier must be set first;
// the digest hook then feeds Z ahead of the message, and sign or verify receives the finished
// hash. Encryption and decryption use the digest held in the state, or SM3 when none was chosen.
constexpr const char source_path[] = "crypto/sm2/sm2_pmeth";

struct sm2_ctx_state {
  // Owned by the state and null until a curve control sets it; the sign, verify and cipher
  // callbacks use the key's own group instead.
  EC_GROUP* group;
  // Borrowed: cleanup does not free it, and copy shares the pointer.
  const EVP_MD* digest;
  std::uint8_t* user_id;
  std::size_t user_id_len;
  // Tells an identifier set to empty from one not set at all, as user_id is null and user_id_len
  // is 0 in both cases.
  int user_id_set;
};

sm2_ctx_state* state(EVP_PKEY_CTX* ctx) { return static_cast<sm2_ctx_state*>(ctx->data); }
// The context's EC key, or null when it has none.
EC_KEY* key_of(EVP_PKEY_CTX* ctx) {
  return ctx->pkey != nullptr ? static_cast<EC_KEY*>(ctx->pkey->pkey) : nullptr;
}

// The zeroed block is a valid empty state: no curve, no digest, no identifier. Cleanup and copy
// depend on those nulls.
int sm2_pkey_init(EVP_PKEY_CTX* ctx) {
  auto* s = static_cast<sm2_ctx_state*>(CRYPTO_zalloc(sizeof(sm2_ctx_state), source_path, __LINE__));
  if (s == nullptr) {
    sm2_raise(SM2_F_PKEY_SM2_INIT, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  ctx->data = s;
  return 1;
}

void sm2_pkey_cleanup(EVP_PKEY_CTX* ctx) {
  sm2_ctx_state* s = state(ctx);
  if (s == nullptr) return;
  EC_GROUP_free(s->group);
  CRYPTO_free(s->user_id, source_path, __LINE__);
  CRYPTO_free(s, source_path, __LINE__);
  // Clearing the pointer makes a second cleanup return early instead of freeing the block twice.
  ctx->data = nullptr;
}

// Duplicates what the state owns, so either context can be cleaned up first. A failure part way
// cleans up dst, leaving its data null.
int sm2_pkey_copy(EVP_PKEY_CTX* dst, EVP_PKEY_CTX* src) {
  if (sm2_pkey_init(dst) != 1) return 0;
  sm2_ctx_state* d = state(dst);
  const sm2_ctx_state* s = state(src);
  if (s->group != nullptr && (d->group = EC_GROUP_dup(s->group)) == nullptr) {
    sm2_pkey_cleanup(dst);
    return 0;
  }
  if (s->user_id != nullptr) {
    d->user_id = static_cast<std::uint8_t*>(CRYPTO_memdup(s->user_id, s->user_id_len, source_path, __LINE__));
    if (d->user_id == nullptr) {
      sm2_raise(SM2_F_PKEY_SM2_COPY, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
      sm2_pkey_cleanup(dst);
      return 0;
    }
  }
  d->user_id_len = s->user_id_len;
  d->user_id_set = s->user_id_set;
  d->digest = s->digest;
  return 1;
}

// A null sig asks for the size and gets the maximum. For a real signature *siglen must be at least
// that maximum, even if the result turns out shorter: with a 256-bit order it is 72, and a 71-byte
// buffer is refused. The check is needed because sm2_sign_der is not told the room it has.
int sm2_pkey_sign(EVP_PKEY_CTX* ctx, unsigned char* sig, size_t* siglen, const unsigned char* tbs, size_t tbslen) {
  EC_KEY* key = key_of(ctx);
  const int max = key != nullptr ? ECDSA_size(key) : 0;
  if (max <= 0) return 0;
  if (sig == nullptr) {
    *siglen = static_cast<size_t>(max);
    return 1;
  }
  if (*siglen < static_cast<size_t>(max)) {
    sm2_raise(SM2_F_PKEY_SM2_SIGN, SM2_R_BUFFER_TOO_SMALL, source_path, __LINE__);
    return 0;
  }
  unsigned int len = 0;
  const int ret = sm2_sign_der(tbs, static_cast<int>(tbslen), sig, &len, key);
  if (ret <= 0) return ret;
  *siglen = len;
  return 1;
}

// Returns 1 for a match, 0 when sm2_verify_raw rejects or fails, and -1 for a missing key or a
// signature that does not decode.
int sm2_pkey_verify(EVP_PKEY_CTX* ctx, const unsigned char* sig, size_t siglen, const unsigned char* tbs,
                    size_t tbslen) {
  if (key_of(ctx) == nullptr) return -1;
  return sm2_verify_der(tbs, static_cast<int>(tbslen), sig, static_cast<int>(siglen), key_of(ctx));
}

// The fallback is not stored, so EVP_PKEY_CTRL_GET_MD still reports null. Both ends must settle on
// the same digest, since it drives the mask as well as C3.
const EVP_MD* cipher_digest(EVP_PKEY_CTX* ctx) {
  const EVP_MD* md = state(ctx)->digest;
  return md != nullptr ? md : EVP_sm3();
}

// With out null, *outlen gets an upper bound; the real call replaces it with the exact length. A
// failed size query gives -1, while a failed encryption gives 0.
int sm2_pkey_encrypt(EVP_PKEY_CTX* ctx, unsigned char* out, size_t* outlen, const unsigned char* in, size_t inlen) {
  if (key_of(ctx) == nullptr) return -1;
  if (out == nullptr) return sm2_encrypted_size(key_of(ctx), cipher_digest(ctx), inlen, outlen) == 1 ? 1 : -1;
  return sm2_encrypt(key_of(ctx), cipher_digest(ctx), in, inlen, out, outlen);
}

int sm2_pkey_decrypt(EVP_PKEY_CTX* ctx, unsigned char* out, size_t* outlen, const unsigned char* in, size_t inlen) {
  if (key_of(ctx) == nullptr) return -1;
  if (out == nullptr) return sm2_decrypted_size(in, inlen, outlen) == 1 ? 1 : -1;
  return sm2_decrypt(key_of(ctx), cipher_digest(ctx), in, inlen, out, outlen);
}

int set_user_id(sm2_ctx_state* s, int len, const void* id) {
  // A negative length would be read as a huge size.
  if (len < 0) {
    sm2_raise(SM2_F_PKEY_SM2_CTRL, ERR_R_PASSED_INVALID_ARGUMENT, source_path, __LINE__);
    return 0;
  }
  std::uint8_t* copy = nullptr;
  // An empty identifier is stored as a null pointer with length 0, and id is not read.
  if (len > 0) {
    copy = static_cast<std::uint8_t*>(CRYPTO_memdup(id, static_cast<std::size_t>(len), source_path, __LINE__));
    if (copy == nullptr) {
      sm2_raise(SM2_F_PKEY_SM2_CTRL, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
      return 0;
    }
  }
  // The old identifier is freed only after the copy has succeeded, so a failed call leaves the
  // previous one in force.
  CRYPTO_free(s->user_id, source_path, __LINE__);
  s->user_id = copy;
  s->user_id_len = static_cast<std::size_t>(len);
  s->user_id_set = 1;
  return 1;
}

// Returns 1 for success, 0 for failure and -2 for a control that is not supported.
int sm2_pkey_ctrl(EVP_PKEY_CTX* ctx, int type, int p1, void* p2) {
  sm2_ctx_state* s = state(ctx);
  switch (type) {
    case EVP_PKEY_CTRL_EC_PARAMGEN_CURVE_NID: {
      EC_GROUP* group = EC_GROUP_new_by_curve_name(p1);
      if (group == nullptr) {
        sm2_raise(SM2_F_PKEY_SM2_CTRL, SM2_R_INVALID_CURVE, source_path, __LINE__);
        return 0;
      }
      // The new group exists by now, so an unknown curve leaves the earlier choice intact.
      EC_GROUP_free(s->group);
      s->group = group;
      return 1;
    }
    case EVP_PKEY_CTRL_EC_PARAM_ENC:
      if (s->group == nullptr) {
        sm2_raise(SM2_F_PKEY_SM2_CTRL, SM2_R_NO_PARAMETERS_SET, source_path, __LINE__);
        return 0;
      }
      EC_GROUP_set_asn1_flag(s->group, p1);
      return 1;
    case EVP_PKEY_CTRL_MD:
      s->digest = static_cast<const EVP_MD*>(p2);
      return 1;
    case EVP_PKEY_CTRL_GET_MD:
      *static_cast<const EVP_MD**>(p2) = s->digest;
      return 1;
    case EVP_PKEY_CTRL_SET1_ID:
      return set_user_id(s, p1, p2);
    case EVP_PKEY_CTRL_GET1_ID:
      // No room is passed in, so p2 must hold user_id_len bytes; EVP_PKEY_CTRL_GET1_ID_LEN reports
      // that number beforehand. An empty identifier copies nothing, as user_id is then null.
      if (s->user_id_len != 0) std::memcpy(p2, s->user_id, s->user_id_len);
      return 1;
    case EVP_PKEY_CTRL_GET1_ID_LEN:
      *static_cast<size_t*>(p2) = s->user_id_len;
      return 1;
    case EVP_PKEY_CTRL_DIGESTINIT:
      return 1;
    default:
      return -2;
  }
}

int sm2_pkey_ctrl_str(EVP_PKEY_CTX* ctx, const char* type, const char* value) {
  if (std::strcmp(type, "ec_paramgen_curve") == 0) {
    // Tries the name as a NIST curve name, then as an object's short name, then as its long name;
    // the first hit wins.
    int nid = EC_curve_nist2nid(value);
    if (nid == NID_undef) nid = OBJ_sn2nid(value);
    if (nid == NID_undef) nid = OBJ_ln2nid(value);
    if (nid == NID_undef) {
      sm2_raise(SM2_F_PKEY_SM2_CTRL_STR, SM2_R_INVALID_CURVE, source_path, __LINE__);
      return 0;
    }
    // Goes back through the generic control call, naming the key type and the generation
    // operations, rather than calling sm2_pkey_ctrl directly.
    return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_SM2, EVP_PKEY_OP_TYPE_GEN, EVP_PKEY_CTRL_EC_PARAMGEN_CURVE_NID, nid,
                             nullptr);
  }
  if (std::strcmp(type, "ec_param_enc") == 0) {
    int enc;
    if (std::strcmp(value, "explicit") == 0) {
      enc = TOLVANE_EC_EXPLICIT_CURVE;
    } else if (std::strcmp(value, "named_curve") == 0) {
      enc = TOLVANE_EC_NAMED_CURVE;
    } else {
      return -2;
    }
    return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_SM2, EVP_PKEY_OP_TYPE_GEN, EVP_PKEY_CTRL_EC_PARAM_ENC, enc, nullptr);
  }
  return -2;
}

// Feeds Z of the identifier and the key into the digest context before
// the message.
int sm2_pkey_digest_custom(EVP_PKEY_CTX* ctx, EVP_MD_CTX* mctx) {
  constexpr int func = SM2_F_PKEY_SM2_DIGEST_CUSTOM;
  const sm2_ctx_state* s = state(ctx);
  const EVP_MD* md = EVP_MD_CTX_md(mctx);
  if (key_of(ctx) == nullptr) return 0;
  // The flag is tested, not the length, so an empty identifier passes if it was set explicitly.
  if (s->user_id_set == 0) {
    sm2_raise(func, SM2_R_ID_NOT_SET, source_path, __LINE__);
    return 0;
  }
  const int md_size = md != nullptr ? EVP_MD_size(md) : -1;
  if (md_size < 0) {
    sm2_raise(func, SM2_R_INVALID_DIGEST, source_path, __LINE__);
    return 0;
  }
  std::uint8_t z[EVP_MAX_MD_SIZE];
  if (sm2_z_digest(z, md, s->user_id, s->user_id_len, key_of(ctx)) != 1) return 0;
  // Only the first md_size bytes of z were written. The message hashed after them makes the final
  // digest H(Z || M), which sm2_pkey_sign then receives as tbs.
  return EVP_DigestUpdate(mctx, z, static_cast<std::size_t>(md_size));
}

}  // namespace

// Starts from a value-initialised table, so callbacks not assigned here stay null.
constexpr EVP_PKEY_METHOD sm2_pkey_meth = [] {
  EVP_PKEY_METHOD r{};
  r.pkey_id = EVP_PKEY_SM2;
  r.flags = 0;
  r.init = sm2_pkey_init;
  r.copy = sm2_pkey_copy;
  r.cleanup = sm2_pkey_cleanup;
  r.sign = sm2_pkey_sign;
  r.verify = sm2_pkey_verify;
  r.encrypt = sm2_pkey_encrypt;
  r.decrypt = sm2_pkey_decrypt;
  r.ctrl = sm2_pkey_ctrl;
  r.ctrl_str = sm2_pkey_ctrl_str;
  r.digest_custom = sm2_pkey_digest_custom;
  return r;
}();
