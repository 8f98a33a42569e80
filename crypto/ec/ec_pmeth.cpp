// The EC key method: parameter and key generation on a chosen curve, ECDSA
// over a digest, and ECDH with the optional cofactor mode and X9.63
// derivation.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "crypto/ec/ec_local.h"
#include "crypto/evp/pkey_local.h"
#include "tolvane/objects.h"

namespace {

constexpr const char source_path[] = "crypto/ec/ec_pmeth";


// Per-context settings, reached through state(). The struct owns gen_group, co_key and kdf_ukm,
// which pkey_ec_cleanup frees; the two digest pointers are borrowed.
struct EC_PKEY_CTX {
  EC_GROUP* gen_group;
  const EVP_MD* md;
  // A duplicate of the context's key whose cofactor flag may differ from the original's. Null
  // means that derivation uses the context's key itself.
  EC_KEY* co_key;
  // -1 follows the key's own flag, 0 forces plain ECDH, 1 forces cofactor ECDH. Plain char may be
  // unsigned and could not then hold -1.
  signed char cofactor_mode;
  unsigned char kdf_type;
  const EVP_MD* kdf_md;
  unsigned char* kdf_ukm;
  size_t kdf_ukmlen;
  // Exact output length of the X9.63 mode in bytes, 0 until the control sets it.
  size_t kdf_outlen;
};

EC_PKEY_CTX* state(EVP_PKEY_CTX* ctx) { return static_cast<EC_PKEY_CTX*>(ctx->data); }

EC_KEY* context_key(const EVP_PKEY_CTX* ctx) {
  return ctx->pkey == nullptr ? nullptr : static_cast<EC_KEY*>(ctx->pkey->pkey);
}

// SHA-1 stands in when no digest was set. The number travels through ECDSA_sign to the key
// method's slot; the built-in tolv_ecdsa_sign and tolv_ecdsa_verify ignore it.
int signature_type(const EC_PKEY_CTX* dctx) { return dctx->md == nullptr ? NID_sha1 : EVP_MD_type(dctx->md); }

// The digests EVP_PKEY_CTRL_MD accepts. Signing and verifying do not check again, so a new digest
// has to be admitted here.
bool is_signature_digest(int nid) {
  switch (nid) {
    case NID_sha1:
    case NID_ecdsa_with_SHA1:
    case NID_sha224:
    case NID_sha256:
    case NID_sha384:
    case NID_sha512:
    case NID_sha3_224:
    case NID_sha3_256:
    case NID_sha3_384:
    case NID_sha3_512:
      return true;
    default:
      return false;
  }
}

int pkey_ec_init(EVP_PKEY_CTX* ctx) {
  // The memory must be zeroed: copy_state and pkey_ec_cleanup read a null pointer as "not set".
  auto* dctx = static_cast<EC_PKEY_CTX*>(CRYPTO_zalloc(sizeof(EC_PKEY_CTX), source_path, __LINE__));
  if (dctx == nullptr) {
    ec_raise(EC_F_PKEY_EC_INIT, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  dctx->cofactor_mode = -1;
  dctx->kdf_type = EVP_PKEY_ECDH_KDF_NONE;
  ctx->data = dctx;
  return 1;
}

// Doubles as the failure path of pkey_ec_copy, so it has to cope with a half-filled state.
// Clearing ctx->data makes a second call return at once.
void pkey_ec_cleanup(EVP_PKEY_CTX* ctx) {
  EC_PKEY_CTX* dctx = state(ctx);
  if (dctx == nullptr) return;
  EC_GROUP_free(dctx->gen_group);
  EC_KEY_free(dctx->co_key);
  CRYPTO_free(dctx->kdf_ukm, source_path, __LINE__);
  CRYPTO_free(dctx, source_path, __LINE__);
  ctx->data = nullptr;
}

// The copy starts in the key's own cofactor mode; a copied co_key keeps
// the flag it was given. A failed copy releases what it made (the caller
// frees the context without the cleanup slot).
bool copy_state(EC_PKEY_CTX* d, const EC_PKEY_CTX* s) {
  // Owned objects are duplicated because both contexts free their own; a shared pointer would be
  // freed twice.
  if (s->gen_group != nullptr && (d->gen_group = EC_GROUP_dup(s->gen_group)) == nullptr) return false;
  d->md = s->md;
  if (s->co_key != nullptr && (d->co_key = EC_KEY_dup(s->co_key)) == nullptr) return false;
  d->kdf_type = s->kdf_type;
  d->kdf_md = s->kdf_md;
  d->kdf_outlen = s->kdf_outlen;
  if (s->kdf_ukm != nullptr) {
    d->kdf_ukm = static_cast<unsigned char*>(CRYPTO_memdup(s->kdf_ukm, s->kdf_ukmlen, source_path, __LINE__));
    if (d->kdf_ukm == nullptr) return false;
  }
  d->kdf_ukmlen = s->kdf_ukmlen;
  return true;
}

int pkey_ec_copy(EVP_PKEY_CTX* dst, EVP_PKEY_CTX* src) {
  // A fresh state in dst means copy_state writes over null pointers and has nothing to release
  // first.
  if (!pkey_ec_init(dst)) return 0;
  if (copy_state(state(dst), state(src))) return 1;
  pkey_ec_cleanup(dst);
  return 0;
}

// A null sig asks for the size only. ECDSA_size is an upper bound, since DER integers vary in
// length, so *siglen usually shrinks once the signature is written. A buffer below that bound is
// refused even if the actual signature would have fitted.
int pkey_ec_sign(EVP_PKEY_CTX* ctx, unsigned char* sig, size_t* siglen, const unsigned char* tbs, size_t tbslen) {
  EC_KEY* ec = context_key(ctx);
  const int n = ECDSA_size(ec);
  if (n <= 0) return 0;
  if (sig == nullptr) {
    *siglen = static_cast<size_t>(n);
    return 1;
  }
  if (*siglen < static_cast<size_t>(n)) {
    ec_raise(EC_F_PKEY_EC_SIGN, EC_R_BUFFER_TOO_SMALL, source_path, __LINE__);
    return 0;
  }
  // ECDSA_sign takes an int length, and the cast below would mangle a larger one.
  if (tbslen > INT_MAX) return 0;
  unsigned int len = 0;
  const int r = ECDSA_sign(signature_type(state(ctx)), tbs, static_cast<int>(tbslen), sig, &len, ec);
  if (r <= 0) return r;
  *siglen = len;
  return 1;
}

int pkey_ec_verify(EVP_PKEY_CTX* ctx, const unsigned char* sig, size_t siglen, const unsigned char* tbs,
                   size_t tbslen) {
  // -1 reports an error, as distinct from 0 for a signature that does not match.
  if (tbslen > INT_MAX || siglen > INT_MAX) return -1;
  return ECDSA_verify(signature_type(state(ctx)), tbs, static_cast<int>(tbslen), sig, static_cast<int>(siglen),
                      context_key(ctx));
}

// The plain agreement; a shorter output takes the leading bytes.
int pkey_ec_derive(EVP_PKEY_CTX* ctx, unsigned char* out, size_t* outlen) {
  // Both keys are required even for a size query, because the size comes from the key's group.
  if (ctx->pkey == nullptr || ctx->peerkey == nullptr) {
    ec_raise(EC_F_PKEY_EC_DERIVE, EC_R_KEYS_NOT_SET, source_path, __LINE__);
    return 0;
  }
  const EC_PKEY_CTX* dctx = state(ctx);
  // A co_key exists only after the cofactor control forced a mode, and its flag then decides which
  // variant is computed.
  const EC_KEY* own = dctx->co_key != nullptr ? dctx->co_key : context_key(ctx);
  // The size is the field degree rounded up to whole bytes: 521 bits give (521 + 7) / 8 = 66.
  // ecdh_simple_compute_key sizes its secret by the same formula.
  if (out == nullptr) {
    *outlen = static_cast<size_t>((EC_GROUP_get_degree(EC_KEY_get0_group(own)) + 7) / 8);
    return 1;
  }
  const EC_POINT* peer = EC_KEY_get0_public_key(static_cast<const EC_KEY*>(ctx->peerkey->pkey));
  const int r = ECDH_compute_key(out, *outlen, peer, own, nullptr);
  if (r <= 0) return 0;
  *outlen = static_cast<size_t>(r);
  return 1;
}

// Without a derivation type this is pkey_ec_derive unchanged. Otherwise the shared secret goes
// into a temporary buffer and only its X9.63 derivation reaches out.
int pkey_ec_kdf_derive(EVP_PKEY_CTX* ctx, unsigned char* out, size_t* outlen) {
  const EC_PKEY_CTX* dctx = state(ctx);
  if (dctx->kdf_type == EVP_PKEY_ECDH_KDF_NONE) return pkey_ec_derive(ctx, out, outlen);
  if (out == nullptr) {
    *outlen = dctx->kdf_outlen;
    return 1;
  }
  // Unlike the plain agreement, this mode accepts no shorter output: the caller's length must
  // equal the configured one.
  if (*outlen != dctx->kdf_outlen) return 0;
  size_t zlen = 0;
  // The first call only fetches the size for the buffer; the second one overwrites zlen with the
  // count actually produced, and that count is what gets hashed.
  if (!pkey_ec_derive(ctx, nullptr, &zlen)) return 0;
  auto* z = static_cast<unsigned char*>(CRYPTO_malloc(zlen, source_path, __LINE__));
  if (z == nullptr) {
    ec_raise(EC_F_PKEY_EC_KDF_DERIVE, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  const int ok = pkey_ec_derive(ctx, z, &zlen) &&
                 ecdh_KDF_X9_63(out, *outlen, z, zlen, dctx->kdf_ukm, dctx->kdf_ukmlen, dctx->kdf_md);
  // z holds the raw shared secret, so it is wiped on success and failure alike.
  CRYPTO_clear_free(z, zlen, source_path, __LINE__);
  return ok;
}

// p1 of -2 queries the mode, -1 returns to the key's own, 0 and 1 force one. A query answers 0 or
// 1, or -1 when there is no key to ask; a setting answers 1 on success and -2 for a value out of
// range or a key without a group.
int pkey_ec_cofactor_ctrl(EVP_PKEY_CTX* ctx, int p1) {
  EC_PKEY_CTX* dctx = state(ctx);
  const EC_KEY* ec = context_key(ctx);
  if (p1 == -2) {
    if (dctx->cofactor_mode != -1) return dctx->cofactor_mode;
    if (ec == nullptr) {
      ec_raise(EC_F_PKEY_EC_CTRL, EC_R_KEYS_NOT_SET, source_path, __LINE__);
      return -1;
    }
    return (EC_KEY_get_flags(ec) & EC_FLAG_COFACTOR_ECDH) ? 1 : 0;
  }
  if (p1 < -1 || p1 > 1) return -2;
  if (p1 != -1 && ec == nullptr) {
    ec_raise(EC_F_PKEY_EC_CTRL, EC_R_KEYS_NOT_SET, source_path, __LINE__);
    return -1;
  }
  dctx->cofactor_mode = static_cast<signed char>(p1);
  if (p1 == -1) {
    // With co_key gone, pkey_ec_derive falls back to the context's key and its own flag.
    EC_KEY_free(dctx->co_key);
    dctx->co_key = nullptr;
    return 1;
  }
  const EC_GROUP* group = EC_KEY_get0_group(ec);
  if (group == nullptr) return -2;
  // With cofactor 1 both modes compute the same secret.
  if (BN_is_one(EC_GROUP_get0_cofactor(group))) return 1;
  // The flag is changed on a duplicate, because changing it on the context's key would alter that
  // key for its other users. A duplicate from an earlier call is kept and only has its flag
  // switched.
  if (dctx->co_key == nullptr && (dctx->co_key = EC_KEY_dup(ec)) == nullptr) return 0;
  if (p1 == 1)
    EC_KEY_set_flags(dctx->co_key, EC_FLAG_COFACTOR_ECDH);
  else
    EC_KEY_clear_flags(dctx->co_key, EC_FLAG_COFACTOR_ECDH);
  return 1;
}

// The controls that hand a value out need somewhere to put it.
bool has_destination(void* p2) {
  if (p2 != nullptr) return true;
  ec_raise(EC_F_PKEY_EC_CTRL, ERR_R_PASSED_NULL_PARAMETER, source_path, __LINE__);
  return false;
}

// Returns 1 for done, 0 for a failure and -2 for an unknown command or unsupported value. Some
// queries return their answer instead: the derivation type, the cofactor mode and the length of
// the shared information.
int pkey_ec_ctrl(EVP_PKEY_CTX* ctx, int type, int p1, void* p2) {
  EC_PKEY_CTX* dctx = state(ctx);
  switch (type) {
    case EVP_PKEY_CTRL_EC_PARAMGEN_CURVE_NID: {
      // The new group is built before the old one is freed, so an unknown curve leaves the earlier
      // choice in place.
      EC_GROUP* group = EC_GROUP_new_by_curve_name(p1);
      if (group == nullptr) {
        ec_raise(EC_F_PKEY_EC_CTRL, EC_R_INVALID_CURVE, source_path, __LINE__);
        return 0;
      }
      EC_GROUP_free(dctx->gen_group);
      dctx->gen_group = group;
      return 1;
    }
    case EVP_PKEY_CTRL_EC_PARAM_ENC:
      // The encoding flag is stored on the group itself, so a curve has to be chosen first, and
      // choosing another one later discards the flag with the old group.
      if (dctx->gen_group == nullptr) {
        ec_raise(EC_F_PKEY_EC_CTRL, EC_R_NO_PARAMETERS_SET, source_path, __LINE__);
        return 0;
      }
      EC_GROUP_set_asn1_flag(dctx->gen_group, p1);
      return 1;
    case EVP_PKEY_CTRL_EC_ECDH_COFACTOR:
      return pkey_ec_cofactor_ctrl(ctx, p1);
    case EVP_PKEY_CTRL_EC_KDF_TYPE:
      if (p1 == -2) return dctx->kdf_type;
      if (p1 != EVP_PKEY_ECDH_KDF_NONE && p1 != EVP_PKEY_ECDH_KDF_X9_63) return -2;
      dctx->kdf_type = static_cast<unsigned char>(p1);
      return 1;
    case EVP_PKEY_CTRL_EC_KDF_MD:
      dctx->kdf_md = static_cast<const EVP_MD*>(p2);
      return 1;
    case EVP_PKEY_CTRL_GET_EC_KDF_MD:
      if (!has_destination(p2)) return 0;
      *static_cast<const EVP_MD**>(p2) = dctx->kdf_md;
      return 1;
    case EVP_PKEY_CTRL_EC_KDF_OUTLEN:
      if (p1 <= 0) return -2;
      dctx->kdf_outlen = static_cast<size_t>(p1);
      return 1;
    case EVP_PKEY_CTRL_GET_EC_KDF_OUTLEN:
      if (!has_destination(p2)) return 0;
      *static_cast<int*>(p2) = static_cast<int>(dctx->kdf_outlen);
      return 1;
    case EVP_PKEY_CTRL_EC_KDF_UKM:
      // A negative length would be read as a huge one; the caller keeps
      // its buffer.
      if (p2 != nullptr && p1 < 0) return -2;
      // The context takes ownership of p2 and later releases it with CRYPTO_free, so the buffer
      // must come from the matching allocator. A null p2 just drops the old value.
      CRYPTO_free(dctx->kdf_ukm, source_path, __LINE__);
      dctx->kdf_ukm = static_cast<unsigned char*>(p2);
      dctx->kdf_ukmlen = p2 != nullptr ? static_cast<size_t>(p1) : 0;
      return 1;
    case EVP_PKEY_CTRL_GET_EC_KDF_UKM:
      // The pointer handed out still belongs to the context and is valid only until the value is
      // replaced or the context is cleaned up.
      if (!has_destination(p2)) return 0;
      *static_cast<unsigned char**>(p2) = dctx->kdf_ukm;
      return static_cast<int>(dctx->kdf_ukmlen);
    case EVP_PKEY_CTRL_MD: {
      const auto* md = static_cast<const EVP_MD*>(p2);
      if (md == nullptr || !is_signature_digest(EVP_MD_type(md))) {
        ec_raise(EC_F_PKEY_EC_CTRL, EC_R_INVALID_DIGEST_TYPE, source_path, __LINE__);
        return 0;
      }
      dctx->md = md;
      return 1;
    }
    case EVP_PKEY_CTRL_GET_MD:
      if (!has_destination(p2)) return 0;
      *static_cast<const EVP_MD**>(p2) = dctx->md;
      return 1;
    // Nothing needs doing for these, but falling through to -2 would report them as unsupported.
    case EVP_PKEY_CTRL_PEER_KEY:
    case EVP_PKEY_CTRL_PKCS7_SIGN:
    case EVP_PKEY_CTRL_DIGESTINIT:
    case EVP_PKEY_CTRL_CMS_SIGN:
      return 1;
    default:
      return -2;
  }
}

// A signed decimal number as text: leading blanks and a sign allowed, the
// reading stops at the first other character, no digits give 0.
int decimal_value(const char* value) {
  // strtol already clamps to the range of long; the tests below matter where long is wider than
  // int. There "5000000000" is read in full and becomes INT_MAX.
  const long v = std::strtol(value, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

// Each known name is converted and sent through EVP_PKEY_CTX_ctrl together with the operation it
// belongs to, generation or derivation. Unknown names and unknown encodings give -2.
int pkey_ec_ctrl_str(EVP_PKEY_CTX* ctx, const char* type, const char* value) {
  if (std::strcmp(type, "ec_paramgen_curve") == 0) {
    // NIST names come first, then short and long object names. An object name that is not a curve
    // also yields a number here and is turned down later by the curve control.
    int nid = EC_curve_nist2nid(value);
    if (nid == NID_undef) nid = OBJ_sn2nid(value);
    if (nid == NID_undef) nid = OBJ_ln2nid(value);
    if (nid == NID_undef) {
      ec_raise(EC_F_PKEY_EC_CTRL_STR, EC_R_INVALID_CURVE, source_path, __LINE__);
      return 0;
    }
    return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, EVP_PKEY_OP_TYPE_GEN, EVP_PKEY_CTRL_EC_PARAMGEN_CURVE_NID, nid,
                             nullptr);
  }
  if (std::strcmp(type, "ec_param_enc") == 0) {
    int enc;
    if (std::strcmp(value, "explicit") == 0)
      enc = TOLVANE_EC_EXPLICIT_CURVE;
    else if (std::strcmp(value, "named_curve") == 0)
      enc = TOLVANE_EC_NAMED_CURVE;
    else
      return -2;
    return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, EVP_PKEY_OP_TYPE_GEN, EVP_PKEY_CTRL_EC_PARAM_ENC, enc, nullptr);
  }
  if (std::strcmp(type, "ecdh_kdf_md") == 0) {
    const EVP_MD* md = EVP_get_digestbyname(value);
    if (md == nullptr) {
      ec_raise(EC_F_PKEY_EC_CTRL_STR, EC_R_INVALID_DIGEST, source_path, __LINE__);
      return 0;
    }
    // The control passes a plain void*, hence the cast; pkey_ec_ctrl turns it back into a pointer
    // to const.
    return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_EC_KDF_MD, 0,
                             const_cast<EVP_MD*>(md));
  }
  if (std::strcmp(type, "ecdh_cofactor_mode") == 0)
    return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_EC_ECDH_COFACTOR,
                             decimal_value(value), nullptr);
  return -2;
}

// The result carries a group but no key pair.
int pkey_ec_paramgen(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey) {
  const EC_PKEY_CTX* dctx = state(ctx);
  if (dctx->gen_group == nullptr) {
    ec_raise(EC_F_PKEY_EC_PARAMGEN, EC_R_NO_PARAMETERS_SET, source_path, __LINE__);
    return 0;
  }
  EC_KEY* ec = EC_KEY_new();
  if (ec == nullptr) return 0;
  if (EC_KEY_set_group(ec, dctx->gen_group) && EVP_PKEY_assign(pkey, EVP_PKEY_EC, ec)) return 1;
  // Assignment is the last step tried, so on arrival here pkey has not taken ec and it must be
  // freed.
  EC_KEY_free(ec);
  return 0;
}

// The parameters of the context's key take precedence over gen_group; one of the two must be
// present.
int pkey_ec_keygen(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey) {
  const EC_PKEY_CTX* dctx = state(ctx);
  if (ctx->pkey == nullptr && dctx->gen_group == nullptr) {
    ec_raise(EC_F_PKEY_EC_KEYGEN, EC_R_NO_PARAMETERS_SET, source_path, __LINE__);
    return 0;
  }
  EC_KEY* ec = EC_KEY_new();
  if (ec == nullptr) return 0;
  // ec is attached before it has a group because EVP_PKEY_copy_parameters works on pkey. Later
  // failures must not free ec, as it goes with pkey.
  if (!EVP_PKEY_assign(pkey, EVP_PKEY_EC, ec)) {
    EC_KEY_free(ec);
    return 0;
  }
  // From here the key object owns ec.
  const int have_group = ctx->pkey != nullptr ? EVP_PKEY_copy_parameters(pkey, ctx->pkey)
                                              : EC_KEY_set_group(ec, dctx->gen_group);
  if (!have_group) return 0;
  return EC_KEY_generate_key(ec);
}

}  // namespace

// Starting from a zeroed table leaves the slots not assigned here null. The derive slot holds the
// wrapper, which covers the plain agreement too.
constexpr EVP_PKEY_METHOD ec_pkey_meth = [] {
  EVP_PKEY_METHOD r{};
  r.pkey_id = EVP_PKEY_EC;
  r.flags = 0;
  r.init = pkey_ec_init;
  r.copy = pkey_ec_copy;
  r.cleanup = pkey_ec_cleanup;
  r.paramgen = pkey_ec_paramgen;
  r.keygen = pkey_ec_keygen;
  r.sign = pkey_ec_sign;
  r.verify = pkey_ec_verify;
  r.derive = pkey_ec_kdf_derive;
  r.ctrl = pkey_ec_ctrl;
  r.ctrl_str = pkey_ec_ctrl_str;
  return r;
}();
