// The verification context: initialisation with the store's callbacks
// and parameters, clean-up, purpose and trust selection, and trust anchors
// from a stack instead of a store.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_vfy_crl_local.h"
#include "crypto/x509/x509_vfy_local.h"
#include "crypto/x509v3/v3_purp_local.h"
#include "frame/callback.h"
#include "tolvane/err.h"
#include "tolvane/x509v3.h"

namespace {

// Prepares a verification context to run and takes it apart again. Initialisation clears the
// context, picks each callback from the store or a built-in one, then fills the parameters from
// the store's set and the built-in default set. Purpose and trust can be selected afterwards, but
// only where the parameters leave them unset. Trusted-stack mode swaps two callbacks so that
// issuers come from a caller's stack, and it must follow initialisation, which resets both.
// Clean-up also serves as the failure path of initialisation.
constexpr const char source_path[] = "crypto/x509/x509_vfy_ctx";

constexpr int code_unspecified = 1;
constexpr int code_out_of_memory = 17;

void raise(int func, int reason) { err_raise(ERR_LIB_X509, func, reason, source_path); }

// Passes the verdict through unchanged, so without a callback from the store a reported failure
// stays a failure.
int null_callback(int ok, X509_STORE_CTX*) { return ok; }

// x509_likely_issued takes the issuer first and gives 0 for a match, so the arguments are swapped
// and the result is turned into 1 for yes.
int check_issued(X509_STORE_CTX*, X509* x, X509* issuer) {
  return x509_likely_issued(issuer, x) == 0;
}

// find_issuer takes no reference, so one is added here and the caller owns the result. On 0,
// *issuer is null.
int get_issuer_sk(X509** issuer, X509_STORE_CTX* ctx, X509* x) {
  *issuer = find_issuer(ctx, static_cast<STACK_OF(X509)*>(ctx->other_ctx), x);
  if (*issuer == nullptr || !X509_up_ref(*issuer)) {
    *issuer = nullptr;
    return 0;
  }
  return 1;
}

// Collects every trusted certificate whose subject is nm, each with its own reference. Null means
// either no match or a failure; only a failure sets ctx->error.
STACK_OF(X509)* lookup_certs_sk(X509_STORE_CTX* ctx, X509_NAME* nm) {
  auto* trusted = static_cast<STACK_OF(X509)*>(ctx->other_ctx);
  STACK_OF(X509)* sk = nullptr;
  for (int i = 0; i < sk_X509_num(trusted); ++i) {
    X509* x = sk_X509_value(trusted, i);
    if (X509_NAME_cmp(nm, X509_get_subject_name(x)) != 0) continue;
    if (!X509_up_ref(x)) {
      sk_X509_pop_free(sk, X509_free);
      raise(X509_F_LOOKUP_CERTS_SK, ERR_R_INTERNAL_ERROR);
      ctx->error = code_unspecified;
      return nullptr;
    }
    // The stack is created at the first match, so a search without matches returns null rather
    // than an empty stack.
    if (sk == nullptr) sk = sk_X509_new_null();
    if (sk == nullptr || sk_X509_push(sk, x) <= 0) {
      // x is not in the stack yet, so its new reference is dropped separately from those the stack
      // holds.
      X509_free(x);
      sk_X509_pop_free(sk, X509_free);
      raise(X509_F_LOOKUP_CERTS_SK, ERR_R_MALLOC_FAILURE);
      ctx->error = code_out_of_memory;
      return nullptr;
    }
  }
  return sk;
}

// The purpose record's trust id, -1 when the table does not know the id.
int purpose_trust(int purpose) {
  const int idx = X509_PURPOSE_get_by_id(purpose);
  if (idx < 0) return -1;
  return X509_PURPOSE_get_trust(X509_PURPOSE_get0(idx));
}

// Gives the store's callback if there is a store and its field is set, otherwise the fallback.
template <class F>
F chosen(X509_STORE* store, F X509_STORE::*field, F fallback) {
  return store != nullptr && store->*field != nullptr ? store->*field : fallback;
}

}  // namespace

extern "C" X509_STORE_CTX* X509_STORE_CTX_new(void) {
  // Zeroed memory lets X509_STORE_CTX_free take a context that was never initialised: clean-up
  // then finds a null callback, parameters and chain.
  auto* ctx = static_cast<X509_STORE_CTX*>(CRYPTO_zalloc(sizeof(X509_STORE_CTX), source_path, __LINE__));
  if (ctx == nullptr) raise(X509_F_X509_STORE_CTX_NEW, ERR_R_MALLOC_FAILURE);
  return ctx;
}

// The store, certificate and untrusted stack are borrowed: no reference is taken and clean-up does
// not free them. Earlier parameters and chain are overwritten without being freed, so a context in
// use needs X509_STORE_CTX_cleanup before it is initialised again.
extern "C" int X509_STORE_CTX_init(X509_STORE_CTX* ctx, X509_STORE* store, X509* x509, STACK_OF(X509)* chain) {
  ctx->ctx = store;
  ctx->cert = x509;
  ctx->untrusted = chain;
  ctx->crls = nullptr;
  ctx->num_untrusted = 0;
  ctx->other_ctx = nullptr;
  ctx->valid = 0;
  ctx->chain = nullptr;
  ctx->error = 0;
  ctx->explicit_policy = 0;
  ctx->error_depth = 0;
  ctx->current_cert = nullptr;
  ctx->current_issuer = nullptr;
  ctx->current_crl = nullptr;
  ctx->current_crl_score = 0;
  ctx->current_reasons = 0;
  ctx->tree = nullptr;
  ctx->parent = nullptr;
  ctx->dane = nullptr;
  ctx->bare_ta_signed = 0;
  ctx->ex_data = CRYPTO_EX_DATA{};

  // Everything clean-up reads apart from param is set before the first step that can fail, because
  // the failure paths below call X509_STORE_CTX_cleanup, which also runs this callback.
  ctx->cleanup = store != nullptr ? store->cleanup : nullptr;
  ctx->verify = chosen(store, &X509_STORE::verify, internal_verify);
  ctx->verify_cb = chosen(store, &X509_STORE::verify_cb, null_callback);
  ctx->get_issuer = chosen(store, &X509_STORE::get_issuer, X509_STORE_CTX_get1_issuer);
  ctx->check_issued = chosen(store, &X509_STORE::check_issued, check_issued);
  ctx->check_revocation = chosen(store, &X509_STORE::check_revocation, check_revocation);
  // The type is spelled out because F cannot be deduced from a nullptr fallback. Without a store
  // callback, get_crl stays null.
  ctx->get_crl = chosen<X509_STORE_CTX_get_crl_fn>(store, &X509_STORE::get_crl, nullptr);
  ctx->check_crl = chosen(store, &X509_STORE::check_crl, check_crl);
  ctx->cert_crl = chosen(store, &X509_STORE::cert_crl, cert_crl);
  ctx->check_policy = chosen(store, &X509_STORE::check_policy, check_policy);
  ctx->lookup_certs = chosen(store, &X509_STORE::lookup_certs, X509_STORE_CTX_get1_certs);
  ctx->lookup_crls = chosen(store, &X509_STORE::lookup_crls, X509_STORE_CTX_get1_crls);

  ctx->param = X509_VERIFY_PARAM_new();
  if (ctx->param == nullptr) {
    raise(X509_F_X509_STORE_CTX_INIT, ERR_R_MALLOC_FAILURE);
    X509_STORE_CTX_cleanup(ctx);
    return 0;
  }
  int ret = 1;
  if (store != nullptr) {
    ret = X509_VERIFY_PARAM_inherit(ctx->param, store->param);
  } else {
    ctx->param->inh_flags |= X509_VP_FLAG_DEFAULT | X509_VP_FLAG_ONCE;
  }
  // The built-in "default" set, even where an added one shadows it.
  if (ret) ret = X509_VERIFY_PARAM_inherit(ctx->param, X509_VERIFY_PARAM_get0(0));
  if (!ret) {
    raise(X509_F_X509_STORE_CTX_INIT, ERR_R_MALLOC_FAILURE);
    X509_STORE_CTX_cleanup(ctx);
    return 0;
  }
  // Trust follows the purpose only when no parameter set has chosen one; a purpose missing from
  // the table leaves it at the default.
  if (ctx->param->trust == X509_TRUST_DEFAULT) {
    const int trust = purpose_trust(ctx->param->purpose);
    if (trust >= 0) ctx->param->trust = trust;
  }
  if (!CRYPTO_new_ex_data(CRYPTO_EX_INDEX_X509_STORE_CTX, ctx, &ctx->ex_data)) {
    raise(X509_F_X509_STORE_CTX_INIT, ERR_R_MALLOC_FAILURE);
    X509_STORE_CTX_cleanup(ctx);
    return 0;
  }
  return 1;
}

extern "C" void X509_STORE_CTX_cleanup(X509_STORE_CTX* ctx) {
  // The callback runs first, while the parameters, chain and application data still exist. It is
  // then cleared, as is each pointer freed below, so the clean-up inside X509_STORE_CTX_free does
  // not repeat an earlier one.
  if (ctx->cleanup != nullptr) {
    frame::invoke_callback(ctx->cleanup, ctx);
    ctx->cleanup = nullptr;
  }
  if (ctx->param != nullptr) {
    // A child context shares its parent's parameters.
    if (ctx->parent == nullptr) X509_VERIFY_PARAM_free(ctx->param);
    ctx->param = nullptr;
  }
  X509_policy_tree_free(ctx->tree);
  ctx->tree = nullptr;
  sk_X509_pop_free(ctx->chain, X509_free);
  ctx->chain = nullptr;
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_X509_STORE_CTX, ctx, &ctx->ex_data);
  ctx->ex_data = CRYPTO_EX_DATA{};
}

extern "C" void X509_STORE_CTX_free(X509_STORE_CTX* ctx) {
  if (ctx == nullptr) return;
  X509_STORE_CTX_cleanup(ctx);
  CRYPTO_free(ctx, source_path, __LINE__);
}

// Both ids are checked before anything is written, so a rejected call leaves the parameters as
// they were. A zero purpose falls back to def_purpose, and an explicit trust wins over the one the
// purpose implies.
extern "C" int X509_STORE_CTX_purpose_inherit(X509_STORE_CTX* ctx, int def_purpose, int purpose, int trust) {
  if (purpose == 0) purpose = def_purpose;
  if (purpose != 0) {
    int purpose_trust_id = purpose_trust(purpose);
    if (purpose_trust_id < 0) {
      raise(X509_F_X509_STORE_CTX_PURPOSE_INHERIT, X509_R_UNKNOWN_PURPOSE_ID);
      return 0;
    }
    // A purpose without a trust of its own borrows the trust of def_purpose, which must then be in
    // the table.
    if (purpose_trust_id == X509_TRUST_DEFAULT) {
      purpose_trust_id = purpose_trust(def_purpose);
      if (purpose_trust_id < 0) {
        raise(X509_F_X509_STORE_CTX_PURPOSE_INHERIT, X509_R_UNKNOWN_PURPOSE_ID);
        return 0;
      }
    }
    if (trust == 0) trust = purpose_trust_id;
  }
  if (trust != 0 && X509_TRUST_get_by_id(trust) < 0) {
    raise(X509_F_X509_STORE_CTX_PURPOSE_INHERIT, X509_R_UNKNOWN_TRUST_ID);
    return 0;
  }
  // Values already set win, and the call still returns 1: with purpose 2 stored, asking for 3
  // leaves 2.
  if (purpose != 0 && ctx->param->purpose == 0) ctx->param->purpose = purpose;
  if (trust != 0 && ctx->param->trust == X509_TRUST_DEFAULT) ctx->param->trust = trust;
  return 1;
}

extern "C" int X509_STORE_CTX_set_purpose(X509_STORE_CTX* ctx, int purpose) {
  return X509_STORE_CTX_purpose_inherit(ctx, 0, purpose, 0);
}

extern "C" int X509_STORE_CTX_set_trust(X509_STORE_CTX* ctx, int trust) {
  return X509_STORE_CTX_purpose_inherit(ctx, 0, 0, trust);
}

// An unknown name gives 0 without raising an error.
extern "C" int X509_STORE_CTX_set_default(X509_STORE_CTX* ctx, const char* name) {
  const X509_VERIFY_PARAM* param = X509_VERIFY_PARAM_lookup(name);
  if (param == nullptr) return 0;
  return X509_VERIFY_PARAM_inherit(ctx->param, param);
}

// The stack is borrowed and has to outlive the verification.
extern "C" void X509_STORE_CTX_set0_trusted_stack(X509_STORE_CTX* ctx, STACK_OF(X509)* sk) {
  ctx->other_ctx = sk;
  ctx->get_issuer = get_issuer_sk;
  ctx->lookup_certs = lookup_certs_sk;
}
