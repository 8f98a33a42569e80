// Digest signing and verification: a digest context paired with a
// public-key context, with the finals that sign or verify the digest, let
// the key method work from the digest context, or hand the whole message to
// a one-shot method.
#include "crypto/err/err_raise.h"
#include "crypto/evp/evp_local.h"
#include "crypto/evp/pkey_local.h"
#include "frame/callback.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"

namespace {

constexpr const char source_path[] = "crypto/evp/m_sigver";

// The update of one-shot methods: they see the message whole.
int update(EVP_MD_CTX*, const void*, size_t) {
  err_raise(ERR_LIB_EVP, EVP_F_UPDATE, EVP_R_ONLY_ONESHOT_SUPPORTED, source_path);
  return 0;
}

// When set, the finals may use up the caller's own context; otherwise they work on a copy so that
// it can take more data.
bool finalise_in_place(const EVP_MD_CTX* ctx) {
  return EVP_MD_CTX_test_flags(ctx, EVP_MD_CTX_FLAG_FINALISE) != 0;
}

// Sets up ctx in a fixed order: key context, digest choice, operation, announcement of the digest
// to the key method, then the digest itself. Returns 0 as soon as a step fails; a key context made
// here then stays attached to ctx.
int do_sigver_init(EVP_MD_CTX* ctx, EVP_PKEY_CTX** pctx, const EVP_MD* type, ENGINE* e, EVP_PKEY* pkey,
                   bool verify) {
  // A key context already attached is kept, and pkey then serves only to find a default digest.
  if (ctx->pctx == nullptr) ctx->pctx = EVP_PKEY_CTX_new(pkey, e);
  if (ctx->pctx == nullptr) return 0;
  const EVP_PKEY_METHOD* pmeth = ctx->pctx->pmeth;
  const bool custom = (pmeth->flags & EVP_PKEY_FLAG_SIGCTX_CUSTOM) != 0;

  if (!custom && type == nullptr) {
    int def_nid;
    // The key's default digest is found through its short name: NID 672 leads to the SHA-256
    // record. def_nid is read only after a positive result, and without a key type stays null and
    // the call fails below.
    if (pkey != nullptr && EVP_PKEY_get_default_digest_nid(pkey, &def_nid) > 0)
      type = EVP_get_digestbyname(OBJ_nid2sn(def_nid));
    if (type == nullptr) {
      err_raise(ERR_LIB_EVP, EVP_F_DO_SIGVER_INIT, EVP_R_NO_DEFAULT_DIGEST, source_path);
      return 0;
    }
  }

  if (verify) {
    // The first hook present decides the mode: verifyctx_init, then the one-shot digestverify,
    // then plain EVP_PKEY_verify_init. In the first case the operation is recorded only after the
    // hook succeeds.
    if (pmeth->verifyctx_init != nullptr) {
      if (frame::invoke_callback(pmeth->verifyctx_init, ctx->pctx, ctx) <= 0) return 0;
      ctx->pctx->operation = EVP_PKEY_OP_VERIFYCTX;
    } else if (pmeth->digestverify != nullptr) {
      ctx->pctx->operation = EVP_PKEY_OP_VERIFY;
      ctx->update = update;
    } else if (EVP_PKEY_verify_init(ctx->pctx) <= 0) {
      return 0;
    }
  } else {
    // Same order of preference as for verification, with the signing hooks.
    if (pmeth->signctx_init != nullptr) {
      if (frame::invoke_callback(pmeth->signctx_init, ctx->pctx, ctx) <= 0) return 0;
      ctx->pctx->operation = EVP_PKEY_OP_SIGNCTX;
    } else if (pmeth->digestsign != nullptr) {
      ctx->pctx->operation = EVP_PKEY_OP_SIGN;
      ctx->update = update;
    } else if (EVP_PKEY_sign_init(ctx->pctx) <= 0) {
      return 0;
    }
  }
  // Announced even when none: custom methods take that as their answer.
  if (EVP_PKEY_CTX_ctrl(ctx->pctx, -1, EVP_PKEY_OP_TYPE_SIG, EVP_PKEY_CTRL_MD, 0,
                        const_cast<EVP_MD*>(type)) <= 0)
    return 0;
  // The caller gets the pointer that ctx keeps, not a copy. It is set before the digest is
  // initialised, so it may be filled in even when the call returns 0.
  if (pctx != nullptr) *pctx = ctx->pctx;
  // Custom methods skip EVP_DigestInit_ex, so type may still be null here.
  if (custom) return 1;
  if (!EVP_DigestInit_ex(ctx, type, e)) return 0;
  if (pmeth->digest_custom != nullptr) return frame::invoke_callback(pmeth->digest_custom, ctx->pctx, ctx);
  return 1;
}

}  // namespace

extern "C" int EVP_DigestSignInit(EVP_MD_CTX* ctx, EVP_PKEY_CTX** pctx, const EVP_MD* type, ENGINE* e,
                                  EVP_PKEY* pkey) {
  return do_sigver_init(ctx, pctx, type, e, pkey, false);
}

extern "C" int EVP_DigestVerifyInit(EVP_MD_CTX* ctx, EVP_PKEY_CTX** pctx, const EVP_MD* type, ENGINE* e,
                                    EVP_PKEY* pkey) {
  return do_sigver_init(ctx, pctx, type, e, pkey, true);
}

// Needs a context that EVP_DigestSignInit has set up, since ctx->pctx is used unchecked. A null
// sigret asks only for the signature size, through siglen.
extern "C" int EVP_DigestSignFinal(EVP_MD_CTX* ctx, unsigned char* sigret, size_t* siglen) {
  EVP_PKEY_CTX* pctx = ctx->pctx;
  const EVP_PKEY_METHOD* pmeth = pctx->pmeth;
  if (pmeth->flags & EVP_PKEY_FLAG_SIGCTX_CUSTOM) {
    if (sigret == nullptr || finalise_in_place(ctx))
      return frame::invoke_callback(pmeth->signctx, pctx, sigret, siglen, ctx);
    // A duplicate does the final, so that both contexts can go on.
    EVP_PKEY_CTX* dctx = EVP_PKEY_CTX_dup(pctx);
    if (dctx == nullptr) return 0;
    int r = frame::invoke_callback(pmeth->signctx, dctx, sigret, siglen, ctx);
    EVP_PKEY_CTX_free(dctx);
    return r;
  }
  const bool sctx = pmeth->signctx != nullptr;
  if (sigret != nullptr) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdlen = 0;
    int r;
    // With the flag set, the caller's context is finished directly, which saves the copy.
    if (finalise_in_place(ctx)) {
      r = sctx ? frame::invoke_callback(pmeth->signctx, pctx, sigret, siglen, ctx)
               : EVP_DigestFinal_ex(ctx, md, &mdlen);
    } else {
      // The copy takes the final step, so ctx can absorb more data and be signed again. The
      // signctx hook must get the copy's own key context, hence tmp->pctx.
      EVP_MD_CTX* tmp = EVP_MD_CTX_new();
      if (tmp == nullptr) return 0;
      if (!EVP_MD_CTX_copy_ex(tmp, ctx)) {
        EVP_MD_CTX_free(tmp);
        return 0;
      }
      r = sctx ? frame::invoke_callback(tmp->pctx->pmeth->signctx, tmp->pctx, sigret, siglen, tmp)
               : EVP_DigestFinal_ex(tmp, md, &mdlen);
      EVP_MD_CTX_free(tmp);
    }
    // With signctx the signature is already made. Otherwise md holds the digest and the original
    // key context signs it.
    if (sctx || r == 0) return r;
    int s = EVP_PKEY_sign(pctx, sigret, siglen, md, mdlen);
    return s > 0 ? 1 : 0;
  }
  // A size query feeds nothing and finishes nothing.
  if (sctx) return frame::invoke_callback(pmeth->signctx, pctx, sigret, siglen, ctx) > 0 ? 1 : 0;
  // The size query passes the digest length with no digest, for example 32 for SHA-256. A negative
  // size ends it with 0.
  int s = EVP_MD_size(ctx->digest);
  if (s < 0 || EVP_PKEY_sign(pctx, sigret, siglen, nullptr, static_cast<size_t>(s)) <= 0) return 0;
  return 1;
}

// A one-shot method gets the whole message at once; others go through update and final.
extern "C" int EVP_DigestSign(EVP_MD_CTX* ctx, unsigned char* sigret, size_t* siglen,
                              const unsigned char* tbs, size_t tbslen) {
  const EVP_PKEY_METHOD* pmeth = ctx->pctx->pmeth;
  if (pmeth->digestsign != nullptr)
    return frame::invoke_callback(pmeth->digestsign, ctx, sigret, siglen, tbs, tbslen);
  // A size query must not absorb the message, or the real call after it would hash the data twice.
  if (sigret != nullptr && EVP_DigestUpdate(ctx, tbs, tbslen) <= 0) return 0;
  return EVP_DigestSignFinal(ctx, sigret, siglen);
}

// Mirrors the signing final, but returns -1 when the context copy cannot be made. Results of
// verifyctx and EVP_PKEY_verify pass through unchanged, so callers must test for a positive value
// and not merely for nonzero.
extern "C" int EVP_DigestVerifyFinal(EVP_MD_CTX* ctx, const unsigned char* sig, size_t siglen) {
  EVP_PKEY_CTX* pctx = ctx->pctx;
  const EVP_PKEY_METHOD* pmeth = pctx->pmeth;
  const bool vctx = pmeth->verifyctx != nullptr;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int mdlen = 0;
  int r;
  if (finalise_in_place(ctx)) {
    r = vctx ? frame::invoke_callback(pmeth->verifyctx, pctx, sig, siglen, ctx)
             : EVP_DigestFinal_ex(ctx, md, &mdlen);
  } else {
    EVP_MD_CTX* tmp = EVP_MD_CTX_new();
    if (tmp == nullptr) return -1;
    if (!EVP_MD_CTX_copy_ex(tmp, ctx)) {
      EVP_MD_CTX_free(tmp);
      return -1;
    }
    r = vctx ? frame::invoke_callback(tmp->pctx->pmeth->verifyctx, tmp->pctx, sig, siglen, tmp)
             : EVP_DigestFinal_ex(tmp, md, &mdlen);
    EVP_MD_CTX_free(tmp);
  }
  // Either verifyctx has given its verdict or the digest failed; only a finished digest goes on to
  // EVP_PKEY_verify.
  if (vctx || r == 0) return r;
  return EVP_PKEY_verify(pctx, sig, siglen, md, mdlen);
}

// Falls back to update and final when there is no one-shot hook; a failed update gives -1.
extern "C" int EVP_DigestVerify(EVP_MD_CTX* ctx, const unsigned char* sigret, size_t siglen,
                                const unsigned char* tbs, size_t tbslen) {
  const EVP_PKEY_METHOD* pmeth = ctx->pctx->pmeth;
  if (pmeth->digestverify != nullptr)
    return frame::invoke_callback(pmeth->digestverify, ctx, sigret, siglen, tbs, tbslen);
  if (EVP_DigestUpdate(ctx, tbs, tbslen) <= 0) return -1;
  return EVP_DigestVerifyFinal(ctx, sigret, siglen);
}
