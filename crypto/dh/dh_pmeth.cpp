// The DH and X9.42 DH key methods: generation settings of a context (safe
// primes, RFC 5114 groups, named groups, X9.42 parameters through the DSA
// generators), key generation, and the shared secret with an optional X9.42
// key derivation.
#include <cstdlib>
#include <cstring>

#include "crypto/dh/dh_local.h"
#include "crypto/dsa/dsa_local.h"
#include "crypto/evp/pkey_local.h"
#include "tolvane/objects.h"

namespace {

// Keeps the settings of a key context in a heap record on ctx->data, which init creates, the two
// control functions fill in, copy duplicates and cleanup releases. Parameter generation, key
// generation and derivation then read that record. Parameter generation takes the first source
// that is set: an RFC 5114 group, a named group, the DSA generators, and otherwise a safe prime.
// Command order matters, because some settings are refused depending on what was set earlier. DH
// and X9.42 DH share all these functions, and key generation learns which type to make from
// ctx->pmeth.
constexpr const char source_path[] = "crypto/dh/dh_pmeth";

// The record owns kdf_oid and kdf_ukm, which cleanup frees; md and kdf_md are plain pointers that
// it leaves alone. A subprime_len of -1 means a default chosen from the prime length, and a zero
// rfc5114_param or an undefined param_nid means that no such group was chosen.
struct DH_PKEY_CTX {
  int prime_len;
  int generator;
  int paramgen_type;
  int subprime_len;
  int pad;
  const EVP_MD* md;
  int rfc5114_param;
  int param_nid;
  int gentmp[2];
  char kdf_type;
  ASN1_OBJECT* kdf_oid;
  const EVP_MD* kdf_md;
  unsigned char* kdf_ukm;
  size_t kdf_ukmlen;
  size_t kdf_outlen;
};

DH_PKEY_CTX* state_of(EVP_PKEY_CTX* ctx) { return static_cast<DH_PKEY_CTX*>(ctx->data); }

int pkey_dh_init(EVP_PKEY_CTX* ctx) {
  auto* dctx =
      static_cast<DH_PKEY_CTX*>(CRYPTO_zalloc(sizeof(DH_PKEY_CTX), source_path, __LINE__));
  if (dctx == nullptr) {
    dh_raise(DH_F_PKEY_DH_INIT, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // The allocation is zeroed, so just the defaults that differ from zero are set here.
  dctx->prime_len = 2048;
  dctx->subprime_len = -1;
  dctx->generator = 2;
  dctx->kdf_type = EVP_PKEY_DH_KDF_NONE;
  ctx->data = dctx;
  // This points into the state itself, so a copied context needs its own init; copying the pointer
  // would leave it aimed at the source's memory.
  ctx->keygen_info = dctx->gentmp;
  ctx->keygen_info_count = 2;
  return 1;
}

void pkey_dh_cleanup(EVP_PKEY_CTX* ctx) {
  DH_PKEY_CTX* dctx = state_of(ctx);
  if (dctx == nullptr) return;
  // Cleanup also serves a half-finished copy, where either owned pointer may still be null.
  CRYPTO_free(dctx->kdf_ukm, source_path, __LINE__);
  ASN1_OBJECT_free(dctx->kdf_oid);
  CRYPTO_free(dctx, source_path, __LINE__);
  ctx->data = nullptr;
}

// The settings of src into the fresh state of dst.
bool copy_settings(EVP_PKEY_CTX* dst, EVP_PKEY_CTX* src) {
  const DH_PKEY_CTX* from = state_of(src);
  DH_PKEY_CTX* to = state_of(dst);
  to->prime_len = from->prime_len;
  to->subprime_len = from->subprime_len;
  to->generator = from->generator;
  to->paramgen_type = from->paramgen_type;
  to->pad = from->pad;
  to->md = from->md;
  to->rfc5114_param = from->rfc5114_param;
  to->param_nid = from->param_nid;
  to->kdf_type = from->kdf_type;
  // The target's old pointers are overwritten without being freed, which is why it must come
  // straight from init. The identifier and the key material are duplicated because each context
  // frees its own.
  if (from->kdf_oid != nullptr && (to->kdf_oid = OBJ_dup(from->kdf_oid)) == nullptr) return false;
  to->kdf_md = from->kdf_md;
  if (from->kdf_ukm != nullptr) {
    to->kdf_ukm = static_cast<unsigned char*>(
        CRYPTO_memdup(from->kdf_ukm, from->kdf_ukmlen, source_path, __LINE__));
    if (to->kdf_ukm == nullptr) return false;
    // The length is set after the bytes exist, so a failed copy leaves a null pointer with length
    // zero.
    to->kdf_ukmlen = from->kdf_ukmlen;
  }
  to->kdf_outlen = from->kdf_outlen;
  return true;
}

// A failed copy releases the state it made: the duplicate is then freed
// without the method's clean-up.
int pkey_dh_copy(EVP_PKEY_CTX* dst, EVP_PKEY_CTX* src) {
  if (!pkey_dh_init(dst)) return 0;
  if (copy_settings(dst, src)) return 1;
  pkey_dh_cleanup(dst);
  return 0;
}

// Returns -2 for an unknown command or a refused value and leaves the state as it was. The setters
// return 1.
int pkey_dh_ctrl(EVP_PKEY_CTX* ctx, int type, int p1, void* p2) {
  DH_PKEY_CTX* dctx = state_of(ctx);
  switch (type) {
    case EVP_PKEY_CTRL_DH_PARAMGEN_PRIME_LEN:
      if (p1 < 256) return -2;
      dctx->prime_len = p1;
      return 1;
    case EVP_PKEY_CTRL_DH_PARAMGEN_SUBPRIME_LEN:
      // The subprime length applies to the DSA-style types and the generator to the safe-prime
      // type, so the type command has to come before either of them. For a DSA-style type, sending
      // the length first gives -2.
      if (dctx->paramgen_type == DH_PARAMGEN_TYPE_GENERATOR) return -2;
      dctx->subprime_len = p1;
      return 1;
    case EVP_PKEY_CTRL_DH_PAD:
      dctx->pad = p1;
      return 1;
    case EVP_PKEY_CTRL_DH_PARAMGEN_GENERATOR:
      if (dctx->paramgen_type != DH_PARAMGEN_TYPE_GENERATOR) return -2;
      dctx->generator = p1;
      return 1;
    case EVP_PKEY_CTRL_DH_PARAMGEN_TYPE:
      if (p1 < 0 || p1 > 2) return -2;
      dctx->paramgen_type = p1;
      return 1;
    case EVP_PKEY_CTRL_DH_RFC5114:
      // This command and the named-group command below each refuse when the other kind of group is
      // already chosen.
      if (p1 < 1 || p1 > 3 || dctx->param_nid != NID_undef) return -2;
      dctx->rfc5114_param = p1;
      return 1;
    case EVP_PKEY_CTRL_DH_NID:
      if (p1 <= 0 || dctx->rfc5114_param != 0) return -2;
      dctx->param_nid = p1;
      return 1;
    case EVP_PKEY_CTRL_PEER_KEY:
      return 1;
    case EVP_PKEY_CTRL_DH_KDF_TYPE:
      // A p1 of -2 asks for the current kind instead of setting one.
      if (p1 == -2) return dctx->kdf_type;
      if (p1 != EVP_PKEY_DH_KDF_NONE && p1 != EVP_PKEY_DH_KDF_X9_42) return -2;
      dctx->kdf_type = static_cast<char>(p1);
      return 1;
    case EVP_PKEY_CTRL_DH_KDF_MD:
      dctx->kdf_md = static_cast<const EVP_MD*>(p2);
      return 1;
    case EVP_PKEY_CTRL_GET_DH_KDF_MD:
      *static_cast<const EVP_MD**>(p2) = dctx->kdf_md;
      return 1;
    case EVP_PKEY_CTRL_DH_KDF_OUTLEN:
      if (p1 <= 0) return -2;
      dctx->kdf_outlen = static_cast<size_t>(p1);
      return 1;
    case EVP_PKEY_CTRL_GET_DH_KDF_OUTLEN:
      *static_cast<int*>(p2) = static_cast<int>(dctx->kdf_outlen);
      return 1;
    case EVP_PKEY_CTRL_DH_KDF_UKM:
      // The context takes over the caller's buffer and frees the one it held. A null p2 clears the
      // setting, and the length is then zero whatever p1 says.
      CRYPTO_free(dctx->kdf_ukm, source_path, __LINE__);
      dctx->kdf_ukm = static_cast<unsigned char*>(p2);
      dctx->kdf_ukmlen = p2 != nullptr && p1 > 0 ? static_cast<size_t>(p1) : 0;
      return 1;
    case EVP_PKEY_CTRL_GET_DH_KDF_UKM:
      *static_cast<unsigned char**>(p2) = dctx->kdf_ukm;
      // The length is the return value, and the pointer handed out still belongs to the context.
      return static_cast<int>(dctx->kdf_ukmlen);
    case EVP_PKEY_CTRL_DH_KDF_OID:
      ASN1_OBJECT_free(dctx->kdf_oid);
      dctx->kdf_oid = static_cast<ASN1_OBJECT*>(p2);
      return 1;
    case EVP_PKEY_CTRL_GET_DH_KDF_OID:
      *static_cast<ASN1_OBJECT**>(p2) = dctx->kdf_oid;
      return 1;
    default:
      return -2;
  }
}

int routed(EVP_PKEY_CTX* ctx, int operation, int command, const char* value) {
  // The operation mask limits the command to contexts set up for that operation. Text that is not
  // a number reads as 0 and is then judged by the numeric command's own range checks.
  return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_DH, operation, command, std::atoi(value), nullptr);
}

int pkey_dh_ctrl_str(EVP_PKEY_CTX* ctx, const char* type, const char* value) {
  if (std::strcmp(type, "dh_paramgen_prime_len") == 0)
    return routed(ctx, EVP_PKEY_OP_PARAMGEN, EVP_PKEY_CTRL_DH_PARAMGEN_PRIME_LEN, value);
  if (std::strcmp(type, "dh_rfc5114") == 0) {
    const int group = std::atoi(value);
    // Zero is accepted here and clears the group choice, whereas the numeric command takes 1 to 3
    // only.
    if (group < 0 || group > 3) return -2;
    state_of(ctx)->rfc5114_param = group;
    return 1;
  }
  if (std::strcmp(type, "dh_param") == 0) {
    // The value is a group's short name, such as ffdhe2048, not a number. A name that is in the
    // object table but is no DH group passes here and fails later in DH_new_by_nid.
    const int nid = OBJ_sn2nid(value);
    if (nid == NID_undef) {
      dh_raise(DH_F_PKEY_DH_CTRL_STR, DH_R_INVALID_PARAMETER_NAME, source_path);
      return -2;
    }
    state_of(ctx)->param_nid = nid;
    return 1;
  }
  if (std::strcmp(type, "dh_paramgen_generator") == 0)
    return routed(ctx, EVP_PKEY_OP_PARAMGEN, EVP_PKEY_CTRL_DH_PARAMGEN_GENERATOR, value);
  if (std::strcmp(type, "dh_paramgen_subprime_len") == 0)
    return routed(ctx, EVP_PKEY_OP_PARAMGEN, EVP_PKEY_CTRL_DH_PARAMGEN_SUBPRIME_LEN, value);
  if (std::strcmp(type, "dh_paramgen_type") == 0)
    return routed(ctx, EVP_PKEY_OP_PARAMGEN, EVP_PKEY_CTRL_DH_PARAMGEN_TYPE, value);
  if (std::strcmp(type, "dh_pad") == 0)
    return routed(ctx, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_DH_PAD, value);
  return -2;
}

// X9.42 parameters made by the DSA generators, as a DH key.
DH* x942_parameters(const DH_PKEY_CTX* dctx, BN_GENCB* cb) {
  DSA* dsa = DSA_new();
  if (dsa == nullptr) return nullptr;
  // Defaults follow the prime length: 1024 bits gives a 160-bit subprime with SHA-1, while 2048
  // bits gives 256 bits with SHA-256. An explicit subprime length or digest replaces its own
  // default and leaves the other in force.
  const bool small = dctx->prime_len < 2048;
  const size_t subprime = dctx->subprime_len != -1 ? static_cast<size_t>(dctx->subprime_len)
                          : small                  ? 160
                                                   : 256;
  const EVP_MD* md = dctx->md != nullptr ? dctx->md : small ? EVP_sha1() : EVP_sha256();
  const size_t prime_len = static_cast<size_t>(dctx->prime_len);
  const int ret =
      dctx->paramgen_type == DH_PARAMGEN_TYPE_FIPS_186_2
          ? dsa_builtin_paramgen(dsa, prime_len, subprime, md, nullptr, 0, nullptr, nullptr,
                                 nullptr, cb)
          : dsa_builtin_paramgen2(dsa, prime_len, subprime, md, nullptr, 0, -1, nullptr, nullptr,
                                  nullptr, cb);
  // The DSA record is just a carrier: its numbers are duplicated into a DH key, so it can be freed
  // whether or not generation worked.
  DH* dh = ret > 0 ? DSA_dup_DH(dsa) : nullptr;
  DSA_free(dsa);
  return dh;
}

DH* rfc5114_group(int which) {
  switch (which) {
    case 1:
      return DH_get_1024_160();
    case 2:
      return DH_get_2048_224();
    // The caller has already limited the value to 1 to 3, so this branch stands for 3.
    default:
      return DH_get_2048_256();
  }
}

int pkey_dh_paramgen(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey) {
  const DH_PKEY_CTX* dctx = state_of(ctx);
  // Fixed groups come first and need no progress callback. The RFC 5114 keys carry q and are
  // assigned as the X9.42 type, while named groups are assigned as plain DH.
  if (dctx->rfc5114_param != 0) {
    if (dctx->rfc5114_param < 1 || dctx->rfc5114_param > 3) return -2;
    DH* dh = rfc5114_group(dctx->rfc5114_param);
    if (dh == nullptr) return 0;
    if (EVP_PKEY_assign(pkey, EVP_PKEY_DHX, dh)) return 1;
    // A successful assign hands the key to pkey; after a failed one it is still ours to free.
    DH_free(dh);
    return 0;
  }
  if (dctx->param_nid != NID_undef) {
    DH* dh = DH_new_by_nid(dctx->param_nid);
    if (dh == nullptr) return 0;
    if (EVP_PKEY_assign(pkey, EVP_PKEY_DH, dh)) return 1;
    DH_free(dh);
    return 0;
  }
  BN_GENCB* cb = nullptr;
  // The callback wrapper exists only when the application asked for progress. Every path below
  // frees it as soon as generation ends, and a null one is harmless there.
  if (ctx->pkey_gencb != nullptr) {
    if ((cb = BN_GENCB_new()) == nullptr) return 0;
    evp_pkey_set_cb_translate(cb, ctx);
  }
  if (dctx->paramgen_type > DH_PARAMGEN_TYPE_GENERATOR) {
    DH* dh = x942_parameters(dctx, cb);
    BN_GENCB_free(cb);
    if (dh == nullptr) return 0;
    if (EVP_PKEY_assign(pkey, EVP_PKEY_DHX, dh)) return 1;
    DH_free(dh);
    return 0;
  }
  DH* dh = DH_new();
  if (dh == nullptr) {
    BN_GENCB_free(cb);
    return 0;
  }
  const int ret = DH_generate_parameters_ex(dh, dctx->prime_len, dctx->generator, cb);
  BN_GENCB_free(cb);
  if (ret && EVP_PKEY_assign(pkey, EVP_PKEY_DH, dh)) return ret;
  DH_free(dh);
  return 0;
}

int pkey_dh_keygen(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey) {
  const DH_PKEY_CTX* dctx = state_of(ctx);
  // Parameters must come from the context's key or from a named group; an RFC 5114 choice alone is
  // not enough here.
  if (ctx->pkey == nullptr && dctx->param_nid == NID_undef) {
    dh_raise(DH_F_PKEY_DH_KEYGEN, DH_R_NO_PARAMETERS_SET, source_path);
    return 0;
  }
  DH* dh = dctx->param_nid != NID_undef ? DH_new_by_nid(dctx->param_nid) : DH_new();
  if (dh == nullptr) return 0;
  if (!EVP_PKEY_assign(pkey, ctx->pmeth->pkey_id, dh)) {
    DH_free(dh);
    return 0;
  }
  // From the assign onwards pkey owns dh, so a failure here or in generation returns without
  // freeing it. The local pointer stays usable because pkey keeps the key alive.
  if (ctx->pkey != nullptr && !EVP_PKEY_copy_parameters(pkey, ctx->pkey)) return 0;
  return DH_generate_key(dh);
}

// The secret of an X9.42 derivation: the padded shared value, wiped after.
int derive_x942(DH_PKEY_CTX* dctx, unsigned char* key, size_t* keylen, const BIGNUM* peer,
                DH* dh) {
  // An output length and a key-wrap identifier must both have been set, even for a size query.
  if (dctx->kdf_outlen == 0 || dctx->kdf_oid == nullptr) return 0;
  if (key == nullptr) {
    *keylen = dctx->kdf_outlen;
    return 1;
  }
  // The derived length is fixed by the settings, so the buffer length must match exactly; a larger
  // buffer is refused too.
  if (*keylen != dctx->kdf_outlen) return 0;
  const size_t zlen = static_cast<size_t>(DH_size(dh));
  auto* z = static_cast<unsigned char*>(CRYPTO_malloc(zlen, source_path, __LINE__));
  if (z == nullptr) return 0;
  // The padded form keeps leading zero bytes, so the value fills all zlen bytes and both sides
  // feed the same input to the derivation.
  const bool ok = DH_compute_key_padded(z, peer, dh) > 0 &&
                  DH_KDF_X9_42(key, *keylen, z, zlen, dctx->kdf_oid, dctx->kdf_ukm,
                               dctx->kdf_ukmlen, dctx->kdf_md);
  CRYPTO_clear_free(z, zlen, source_path, __LINE__);
  if (!ok) return 0;
  *keylen = dctx->kdf_outlen;
  return 1;
}

int pkey_dh_derive(EVP_PKEY_CTX* ctx, unsigned char* key, size_t* keylen) {
  // Both the wrapper objects and the DH keys inside them are checked, since the lines below
  // dereference them.
  if (ctx->pkey == nullptr || ctx->peerkey == nullptr || ctx->pkey->pkey == nullptr ||
      ctx->peerkey->pkey == nullptr) {
    dh_raise(DH_F_PKEY_DH_DERIVE, DH_R_KEYS_NOT_SET, source_path);
    return 0;
  }
  DH_PKEY_CTX* dctx = state_of(ctx);
  DH* dh = static_cast<DH*>(ctx->pkey->pkey);
  const BIGNUM* peer = DH_get0_pub_key(static_cast<const DH*>(ctx->peerkey->pkey));
  if (dctx->kdf_type == EVP_PKEY_DH_KDF_X9_42) return derive_x942(dctx, key, keylen, peer, dh);
  if (dctx->kdf_type != EVP_PKEY_DH_KDF_NONE) return 0;
  // This is the most bytes the secret can take: 256 for a 2048-bit prime. A null key asks for that
  // size and computes nothing.
  const int size = DH_size(dh);
  if (key == nullptr) {
    *keylen = static_cast<size_t>(size);
    return 1;
  }
  // The secret takes up to the prime's length: a shorter buffer is refused
  // rather than overrun.
  if (*keylen < static_cast<size_t>(size)) {
    dh_raise(DH_F_PKEY_DH_DERIVE, ERR_R_PASSED_INVALID_ARGUMENT, source_path);
    return 0;
  }
  // Without padding the result drops leading zero bytes and may be shorter than size, so the
  // returned count, not the buffer size, becomes the length.
  const int ret = dctx->pad ? DH_compute_key_padded(key, peer, dh) : DH_compute_key(key, peer, dh);
  if (ret < 0) return ret;
  *keylen = static_cast<size_t>(ret);
  return 1;
}

constexpr EVP_PKEY_METHOD dh_method_for(int pkey_id) {
  return {
      .pkey_id = pkey_id,
      .flags = 0,
      .init = pkey_dh_init,
      .copy = pkey_dh_copy,
      .cleanup = pkey_dh_cleanup,
      .paramgen_init = nullptr,
      .paramgen = pkey_dh_paramgen,
      .keygen_init = nullptr,
      .keygen = pkey_dh_keygen,
      .sign_init = nullptr,
      .sign = nullptr,
      .verify_init = nullptr,
      .verify = nullptr,
      .verify_recover_init = nullptr,
      .verify_recover = nullptr,
      .signctx_init = nullptr,
      .signctx = nullptr,
      .verifyctx_init = nullptr,
      .verifyctx = nullptr,
      .encrypt_init = nullptr,
      .encrypt = nullptr,
      .decrypt_init = nullptr,
      .decrypt = nullptr,
      .derive_init = nullptr,
      .derive = pkey_dh_derive,
      .ctrl = pkey_dh_ctrl,
      .ctrl_str = pkey_dh_ctrl_str,
      .digestsign = nullptr,
      .digestverify = nullptr,
      .check = nullptr,
      .public_check = nullptr,
      .param_check = nullptr,
      .digest_custom = nullptr,
  };
}

}  // namespace

// The two records differ in pkey_id alone, which decides the type that key generation assigns.
constexpr EVP_PKEY_METHOD dh_pkey_meth = dh_method_for(EVP_PKEY_DH);
constexpr EVP_PKEY_METHOD dhx_pkey_meth = dh_method_for(EVP_PKEY_DHX);
