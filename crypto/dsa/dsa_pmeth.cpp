// The DSA key method: parameter and key generation settings of a context,
// and the signing and verification of digests.
#include <cstdlib>
#include <cstring>

#include "crypto/dsa/dsa_local.h"
#include "crypto/evp/pkey_local.h"
#include "tolvane/obj_mac.h"

namespace {

// Connects DSA to the generic key contexts through one table of functions. Initialisation hangs a
// settings record on the context, the control calls check and store sizes and digests in it, and
// the operations read them back later. Parameter generation builds a new key from those settings,
// while key generation takes its parameters from the key already in the context. Signing and
// verifying work on a finished digest and hand over to DSA_sign and DSA_verify.
constexpr const char source_path[] = "crypto/dsa/dsa_pmeth";

// The settings of one context. pmd is the digest for parameter generation and md the one whose
// output is signed; both are borrowed pointers, so cleanup frees just the record.
struct DSA_PKEY_CTX {
  int nbits;
  int qbits;
  const EVP_MD* pmd;
  int gentmp[2];
  const EVP_MD* md;
};

DSA_PKEY_CTX* state_of(EVP_PKEY_CTX* ctx) { return static_cast<DSA_PKEY_CTX*>(ctx->data); }

// Reads through ctx->pkey, so the context must already hold a key.
DSA* key_of(EVP_PKEY_CTX* ctx) { return static_cast<DSA*>(ctx->pkey->pkey); }

int pkey_dsa_init(EVP_PKEY_CTX* ctx) {
  auto* dctx =
      static_cast<DSA_PKEY_CTX*>(CRYPTO_malloc(sizeof(DSA_PKEY_CTX), source_path, __LINE__));
  if (dctx == nullptr) return 0;
  dctx->nbits = 2048;
  dctx->qbits = 224;
  dctx->pmd = nullptr;
  dctx->md = nullptr;
  ctx->data = dctx;
  // The context points into this record for its two progress numbers, so the record has to stay in
  // place as long as they may be read.
  ctx->keygen_info = dctx->gentmp;
  ctx->keygen_info_count = 2;
  return 1;
}

// Runs the initialiser on dst first, so that dst gets its own record and its keygen_info points at
// its own gentmp, not at that of src. The progress numbers are not carried over.
int pkey_dsa_copy(EVP_PKEY_CTX* dst, EVP_PKEY_CTX* src) {
  if (!pkey_dsa_init(dst)) return 0;
  const DSA_PKEY_CTX* from = state_of(src);
  DSA_PKEY_CTX* to = state_of(dst);
  to->nbits = from->nbits;
  to->qbits = from->qbits;
  to->pmd = from->pmd;
  to->md = from->md;
  return 1;
}

void pkey_dsa_cleanup(EVP_PKEY_CTX* ctx) {
  CRYPTO_free(ctx->data, source_path, __LINE__);
  ctx->data = nullptr;
}

// A digest of the given length is what is signed, when a digest is set.
bool digest_length_matches(const DSA_PKEY_CTX* dctx, size_t tbslen) {
  // With SHA-256 set, 32 bytes pass and 20 do not. With no digest set, any length passes.
  return dctx->md == nullptr || tbslen == static_cast<size_t>(EVP_MD_size(dctx->md));
}

int pkey_dsa_sign(EVP_PKEY_CTX* ctx, unsigned char* sig, size_t* siglen, const unsigned char* tbs,
                  size_t tbslen) {
  if (!digest_length_matches(state_of(ctx), tbslen)) return 0;
  // DSA_sign reports an unsigned int while the caller supplies a size_t, so the length goes
  // through n. On failure the caller's length stays as it was.
  unsigned int n = 0;
  const int ret = DSA_sign(0, tbs, static_cast<int>(tbslen), sig, &n, key_of(ctx));
  if (ret <= 0) return ret;
  *siglen = n;
  return 1;
}

// Passes on the result of DSA_verify: 1 for a match, 0 for a mismatch, -1 for an error. A digest
// of the wrong length gives 0, like a mismatch.
int pkey_dsa_verify(EVP_PKEY_CTX* ctx, const unsigned char* sig, size_t siglen,
                    const unsigned char* tbs, size_t tbslen) {
  if (!digest_length_matches(state_of(ctx), tbslen)) return 0;
  return DSA_verify(0, tbs, static_cast<int>(tbslen), sig, static_cast<int>(siglen), key_of(ctx));
}

constexpr int signature_digests[] = {NID_sha1,     NID_dsaEncryption, NID_dsaWithSHA, NID_sha224,
                                     NID_sha256,   NID_sha384,   NID_sha512,     NID_sha3_224,
                                     NID_sha3_256, NID_sha3_384, NID_sha3_512};
// Shorter than the signing list: SHA-512, for example, can be signed but is refused for parameter
// generation.
constexpr int parameter_digests[] = {NID_sha1, NID_sha224, NID_sha256};

template <size_t N>
bool digest_allowed(const int (&allowed)[N], const void* md) {
  // Null is refused, so a digest once set cannot be taken back through the control calls.
  if (md == nullptr) return false;
  const int type = EVP_MD_type(static_cast<const EVP_MD*>(md));
  for (int nid : allowed)
    if (nid == type) return true;
  return false;
}

// Returns 1 on success, 0 for a refused digest, and -2 for a size out of range or a command that
// is not supported. A refused value leaves the earlier setting in place.
int pkey_dsa_ctrl(EVP_PKEY_CTX* ctx, int type, int p1, void* p2) {
  DSA_PKEY_CTX* dctx = state_of(ctx);
  switch (type) {
    case EVP_PKEY_CTRL_DSA_PARAMGEN_BITS:
      if (p1 < 256) return -2;
      dctx->nbits = p1;
      return 1;
    case EVP_PKEY_CTRL_DSA_PARAMGEN_Q_BITS:
      // Zero passes as well and reaches dsa_builtin_paramgen unchanged.
      if (p1 != 160 && p1 != 224 && p1 != 256 && p1 != 0) return -2;
      dctx->qbits = p1;
      return 1;
    case EVP_PKEY_CTRL_DSA_PARAMGEN_MD:
      if (!digest_allowed(parameter_digests, p2)) {
        dsa_raise(DSA_F_PKEY_DSA_CTRL, DSA_R_INVALID_DIGEST_TYPE, source_path);
        return 0;
      }
      dctx->pmd = static_cast<const EVP_MD*>(p2);
      return 1;
    case EVP_PKEY_CTRL_MD:
      if (!digest_allowed(signature_digests, p2)) {
        dsa_raise(DSA_F_PKEY_DSA_CTRL, DSA_R_INVALID_DIGEST_TYPE, source_path);
        return 0;
      }
      dctx->md = static_cast<const EVP_MD*>(p2);
      return 1;
    // Here p2 is the place to store the pointer, not a digest; it receives null when none was set.
    case EVP_PKEY_CTRL_GET_MD:
      *static_cast<const EVP_MD**>(p2) = dctx->md;
      return 1;
    // Nothing has to be prepared for these, but the caller must see success to go on.
    case EVP_PKEY_CTRL_DIGESTINIT:
    case EVP_PKEY_CTRL_PKCS7_SIGN:
    case EVP_PKEY_CTRL_CMS_SIGN:
      return 1;
    case EVP_PKEY_CTRL_PEER_KEY:
      dsa_raise(DSA_F_PKEY_DSA_CTRL, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, source_path);
      return -2;
    default:
      return -2;
  }
}

// Turns text settings into the numeric commands, so the checks in pkey_dsa_ctrl apply to both. For
// example, "dsa_paramgen_bits" with "128" becomes p1 = 128 and is refused with -2 as below 256.
int pkey_dsa_ctrl_str(EVP_PKEY_CTX* ctx, const char* type, const char* value) {
  if (std::strcmp(type, "dsa_paramgen_bits") == 0)
    return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_DSA, EVP_PKEY_OP_PARAMGEN,
                             EVP_PKEY_CTRL_DSA_PARAMGEN_BITS, std::atoi(value), nullptr);
  if (std::strcmp(type, "dsa_paramgen_q_bits") == 0)
    return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_DSA, EVP_PKEY_OP_PARAMGEN,
                             EVP_PKEY_CTRL_DSA_PARAMGEN_Q_BITS, std::atoi(value), nullptr);
  if (std::strcmp(type, "dsa_paramgen_md") == 0) {
    const EVP_MD* md = EVP_get_digestbyname(value);
    if (md == nullptr) {
      dsa_raise(DSA_F_PKEY_DSA_CTRL_STR, DSA_R_INVALID_DIGEST_TYPE, source_path);
      return 0;
    }
    return EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_DSA, EVP_PKEY_OP_PARAMGEN,
                             EVP_PKEY_CTRL_DSA_PARAMGEN_MD, 0, const_cast<EVP_MD*>(md));
  }
  return -2;
}

// A progress record that reports to the context's callback, when it has one.
bool progress_record(EVP_PKEY_CTX* ctx, BN_GENCB** cb) {
  *cb = nullptr;
  // Having no callback counts as success with a null record, so false means just that the
  // allocation failed.
  if (ctx->pkey_gencb == nullptr) return true;
  *cb = BN_GENCB_new();
  if (*cb == nullptr) return false;
  evp_pkey_set_cb_translate(*cb, ctx);
  return true;
}

int pkey_dsa_paramgen(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey) {
  const DSA_PKEY_CTX* dctx = state_of(ctx);
  BN_GENCB* cb = nullptr;
  if (!progress_record(ctx, &cb)) return 0;
  DSA* dsa = DSA_new();
  if (dsa == nullptr) {
    BN_GENCB_free(cb);
    return 0;
  }
  const int ret = dsa_builtin_paramgen(dsa, static_cast<size_t>(dctx->nbits),
                                       static_cast<size_t>(dctx->qbits), dctx->pmd, nullptr, 0,
                                       nullptr, nullptr, nullptr, cb);
  // Freed before the result is looked at, so both outcomes release it.
  BN_GENCB_free(cb);
  // A successful assignment makes pkey the owner of dsa; in the other cases it is still ours to
  // free.
  if (ret && EVP_PKEY_assign(pkey, EVP_PKEY_DSA, dsa)) return ret;
  DSA_free(dsa);
  return 0;
}

int pkey_dsa_keygen(EVP_PKEY_CTX* ctx, EVP_PKEY* pkey) {
  if (ctx->pkey == nullptr) {
    dsa_raise(DSA_F_PKEY_DSA_KEYGEN, DSA_R_NO_PARAMETERS_SET, source_path);
    return 0;
  }
  DSA* dsa = DSA_new();
  if (dsa == nullptr) return 0;
  // Assigned before the parameters are copied, because the copy needs a target that already is a
  // DSA key. From here pkey owns dsa, so the later failures return without freeing it.
  if (!EVP_PKEY_assign(pkey, EVP_PKEY_DSA, dsa)) {
    DSA_free(dsa);
    return 0;
  }
  if (!EVP_PKEY_copy_parameters(pkey, ctx->pkey)) return 0;
  return DSA_generate_key(dsa);
}

}  // namespace

// Null slots are operations this key type does not supply, or steps that need no preparation of
// their own.
constexpr EVP_PKEY_METHOD dsa_pkey_meth = {
    .pkey_id = EVP_PKEY_DSA,
    .flags = EVP_PKEY_FLAG_AUTOARGLEN,
    .init = pkey_dsa_init,
    .copy = pkey_dsa_copy,
    .cleanup = pkey_dsa_cleanup,
    .paramgen_init = nullptr,
    .paramgen = pkey_dsa_paramgen,
    .keygen_init = nullptr,
    .keygen = pkey_dsa_keygen,
    .sign_init = nullptr,
    .sign = pkey_dsa_sign,
    .verify_init = nullptr,
    .verify = pkey_dsa_verify,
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
    .derive = nullptr,
    .ctrl = pkey_dsa_ctrl,
    .ctrl_str = pkey_dsa_ctrl_str,
    .digestsign = nullptr,
    .digestverify = nullptr,
    .check = nullptr,
    .public_check = nullptr,
    .param_check = nullptr,
    .digest_custom = nullptr,
};
