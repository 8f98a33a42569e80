// The verification context: what a verification checks and the values it
// expects, and a context made from a request.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/ts/ts_local.h"
#include "tolvane/crypto.h"

namespace {

// Builds, fills and releases the record of what a time-stamp verification is to check. A context
// starts zeroed, from TS_VERIFY_CTX_new or, for storage the caller supplies, from
// TS_VERIFY_CTX_init, and is then filled by the setters or from a request. Flag bits and fields go
// together: the request path drops the policy or nonce bit when the request lacks that value. What
// the pointer fields hold belongs to the context, since cleanup frees it.
constexpr const char source_path[] = "crypto/ts/ts_verify_ctx";

// Version, policy, imprint, nonce and the TSA name in the token; not the
// signature.
constexpr unsigned request_checks = TS_VERIFY_FLAG_VERSION | TS_VERIFY_FLAG_POLICY |
                                    TS_VERIFY_FLAG_IMPRINT | TS_VERIFY_FLAG_NONCE |
                                    TS_VERIFY_FLAG_SIGNER;

// Can return false part-way with the copies made so far still in ctx, so the caller has to clean
// up. ctx must come in zeroed, as each copy overwrites its pointer.
bool fill_from_request(TS_REQ* req, TS_VERIFY_CTX* ctx) {
  ctx->flags = request_checks;
  if (req->policy_id != nullptr) {
    if ((ctx->policy = OBJ_dup(req->policy_id)) == nullptr) return false;
  } else {
    ctx->flags &= ~static_cast<unsigned>(TS_VERIFY_FLAG_POLICY);
  }
  const TS_MSG_IMPRINT* imprint = req->msg_imprint;
  if ((ctx->md_alg = X509_ALGOR_dup(imprint->hash_algo)) == nullptr) return false;
  const int len = ASN1_STRING_length(imprint->hashed_msg);
  // An empty imprint counts as a failure, which also keeps a zero or negative length out of the
  // size_t casts below.
  if (len <= 0) return false;
  ctx->imprint =
      static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(len), source_path, __LINE__));
  if (ctx->imprint == nullptr) return false;
  memcpy(ctx->imprint, ASN1_STRING_get0_data(imprint->hashed_msg), static_cast<size_t>(len));
  ctx->imprint_len = static_cast<unsigned>(len);
  if (req->nonce != nullptr) {
    if ((ctx->nonce = ASN1_INTEGER_dup(req->nonce)) == nullptr) return false;
  } else {
    ctx->flags &= ~static_cast<unsigned>(TS_VERIFY_FLAG_NONCE);
  }
  return true;
}

}  // namespace

extern "C" TS_VERIFY_CTX* TS_VERIFY_CTX_new(void) {
  auto* ctx =
      static_cast<TS_VERIFY_CTX*>(CRYPTO_zalloc(sizeof(TS_VERIFY_CTX), source_path, __LINE__));
  if (ctx == nullptr)
    err_raise(ERR_LIB_TS, TS_F_TS_VERIFY_CTX_NEW, ERR_R_MALLOC_FAILURE, source_path);
  return ctx;
}

extern "C" void TS_VERIFY_CTX_init(TS_VERIFY_CTX* ctx) { memset(ctx, 0, sizeof(*ctx)); }

extern "C" void TS_VERIFY_CTX_cleanup(TS_VERIFY_CTX* ctx) {
  if (ctx == nullptr) return;
  X509_STORE_free(ctx->store);
  sk_X509_pop_free(ctx->certs, X509_free);
  ASN1_OBJECT_free(ctx->policy);
  X509_ALGOR_free(ctx->md_alg);
  CRYPTO_free(ctx->imprint, source_path, __LINE__);
  BIO_free_all(ctx->data);
  ASN1_INTEGER_free(ctx->nonce);
  GENERAL_NAME_free(ctx->tsa_name);
  // Zeroing drops the freed pointers, so a second cleanup finds only nulls and the context can be
  // filled again.
  TS_VERIFY_CTX_init(ctx);
}

extern "C" void TS_VERIFY_CTX_free(TS_VERIFY_CTX* ctx) {
  if (ctx == nullptr) return;
  TS_VERIFY_CTX_cleanup(ctx);
  CRYPTO_free(ctx, source_path, __LINE__);
}

extern "C" int TS_VERIFY_CTX_set_flags(TS_VERIFY_CTX* ctx, int f) {
  ctx->flags = static_cast<unsigned>(f);
  return f;
}

extern "C" int TS_VERIFY_CTX_add_flags(TS_VERIFY_CTX* ctx, int f) {
  ctx->flags |= static_cast<unsigned>(f);
  return static_cast<int>(ctx->flags);
}

extern "C" BIO* TS_VERIFY_CTX_set_data(TS_VERIFY_CTX* ctx, BIO* b) {
  ctx->data = b;
  return b;
}

// Takes over hexstr, which cleanup passes to CRYPTO_free, so it has to come from the matching
// allocator. The bytes are stored as they are, with no hex decoding.
extern "C" unsigned char* TS_VERIFY_CTX_set_imprint(TS_VERIFY_CTX* ctx, unsigned char* hexstr,
                                                    long len) {
  ctx->imprint = hexstr;
  ctx->imprint_len = static_cast<unsigned>(len);
  return hexstr;
}

extern "C" X509_STORE* TS_VERIFY_CTX_set_store(TS_VERIFY_CTX* ctx, X509_STORE* s) {
  ctx->store = s;
  return s;
}

extern "C" STACK_OF(X509) * TS_VERIFY_CTX_set_certs(TS_VERIFY_CTX* ctx, STACK_OF(X509) * certs) {
  ctx->certs = certs;
  return certs;
}

extern "C" TS_VERIFY_CTX* TS_REQ_to_TS_VERIFY_CTX(TS_REQ* req, TS_VERIFY_CTX* ctx) {
  TS_VERIFY_CTX* ret = ctx;
  if (ret != nullptr)
    TS_VERIFY_CTX_cleanup(ret);
  else if ((ret = TS_VERIFY_CTX_new()) == nullptr)
    return nullptr;
  // On failure a context made here is freed whole, while the caller's own is only emptied, because
  // the caller still holds that pointer.
  if (!fill_from_request(req, ret)) {
    if (ctx != nullptr)
      TS_VERIFY_CTX_cleanup(ctx);
    else
      TS_VERIFY_CTX_free(ret);
    return nullptr;
  }
  return ret;
}
