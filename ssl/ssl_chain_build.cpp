// Building the chain a holder sends for its current key: the verifier
// finds it from the leaf, and the result replaces the slot's extra
// certificates only when the whole operation succeeds.
#include <memory>

#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/ssl_verify_local.h"
#include "ssl/t1_lib_local.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

// Builds the chain for the current slot's certificate by running the X.509 verifier and keeping
// the path it finds. The flags choose which store the path is sought in, whether a failed
// verification is tolerated and whether the root is kept. The slot is changed only in the last
// step, after the security checks, so an earlier return leaves its old chain in place. The smart
// pointers release the working objects on those returns.
constexpr const char* source_path = "ssl/ssl_chain_build";

struct store_ctx_free {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct store_free {
  void operator()(X509_STORE* st) const { X509_STORE_free(st); }
};
// Frees the stack together with the reference it holds on each certificate, as the slot's own
// chain is freed.
struct chain_free {
  void operator()(STACK_OF(X509) * chain) const { sk_X509_pop_free(chain, X509_free); }
};
using store_ctx_ptr = std::unique_ptr<X509_STORE_CTX, store_ctx_free>;
using store_ptr = std::unique_ptr<X509_STORE, store_free>;
using chain_ptr = std::unique_ptr<STACK_OF(X509), chain_free>;

void raise(int reason) { err_raise(ERR_LIB_SSL, SSL_F_SSL_BUILD_CERT_CHAIN, reason, source_path); }

// A store of only the slot's own certificates, for checking the chain
// that is there rather than finding a new one.
store_ptr store_of_slot(const CERT_PKEY* cpk) {
  store_ptr store(X509_STORE_new());
  if (store == nullptr) return nullptr;
  for (int i = 0; i < sk_X509_num(cpk->chain); ++i) {
    // The certificates the slot holds become the trusted ones, so verification can succeed only
    // with what is already there.
    if (!X509_STORE_add_cert(store.get(), sk_X509_value(cpk->chain, i))) return nullptr;
  }
  if (!X509_STORE_add_cert(store.get(), cpk->x509)) return nullptr;
  return store;
}

// The verified chain without the leaf and, when asked, without a
// self-signed root.
chain_ptr chain_without_leaf(X509_STORE_CTX* ctx, int flags) {
  chain_ptr chain(X509_STORE_CTX_get1_chain(ctx));
  if (chain == nullptr) return nullptr;
  // Shifting takes the leaf out of the stack, and its reference with it, so it has to be freed
  // separately.
  X509_free(sk_X509_shift(chain.get()));
  const int n = sk_X509_num(chain.get());
  // The count is taken after the shift, so a chain of the leaf alone gives 0 and nothing is
  // popped. Leaf, intermediate and root give 2, and dropping the root leaves 1.
  if ((flags & SSL_BUILD_CHAIN_FLAG_NO_ROOT) != 0 && n > 0 &&
      (X509_get_extension_flags(sk_X509_value(chain.get(), n - 1)) & EXFLAG_SS) != 0) {
    X509_free(sk_X509_pop(chain.get()));
  }
  return chain;
}

}  // namespace

// Returns 1 for a verified chain, 2 when verification failed but the flags ignore that, and 0 on
// failure.
extern "C" int ssl_build_cert_chain(SSL* s, SSL_CTX* ctx, int flags) {
  CERT* c = s != nullptr ? s->cert : ctx->cert;
  CERT_PKEY* cpk = c->key;
  if (cpk->x509 == nullptr) {
    raise(SSL_R_NO_CERTIFICATE_SET);
    return 0;
  }
  // Declared before xs_ctx and so destroyed after it: the verification context uses this store
  // through a plain pointer.
  store_ptr own_store;
  X509_STORE* chain_store = nullptr;
  STACK_OF(X509)* untrusted = nullptr;
  if ((flags & SSL_BUILD_CHAIN_FLAG_CHECK) != 0) {
    own_store = store_of_slot(cpk);
    if (own_store == nullptr) return 0;
    chain_store = own_store.get();
  } else {
    // The holder's own chain store goes first, then the certificate store of the context. The
    // slot's present chain can only help as untrusted input here.
    chain_store =
        c->chain_store != nullptr ? c->chain_store : (s != nullptr ? s->ctx : ctx)->cert_store;
    if ((flags & SSL_BUILD_CHAIN_FLAG_UNTRUSTED) != 0) untrusted = cpk->chain;
  }

  store_ctx_ptr xs_ctx(X509_STORE_CTX_new());
  if (xs_ctx == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    return 0;
  }
  if (!X509_STORE_CTX_init(xs_ctx.get(), chain_store, cpk->x509, untrusted)) {
    raise(ERR_R_X509_LIB);
    return 0;
  }
  X509_STORE_CTX_set_flags(xs_ctx.get(), c->cert_flags & SSL_CERT_FLAG_SUITEB_MASK);

  int result = 1;
  if (X509_verify_cert(xs_ctx.get()) <= 0) {
    if ((flags & SSL_BUILD_CHAIN_FLAG_IGNORE_ERROR) == 0) {
      raise(SSL_R_CERTIFICATE_VERIFY_FAILED);
      ERR_add_error_data(2, "Verify error:",
                         X509_verify_cert_error_string(X509_STORE_CTX_get_error(xs_ctx.get())));
      return 0;
    }
    // Empties the thread's whole error queue, including errors raised before this call. The result
    // is 2 with or without this flag.
    if ((flags & SSL_BUILD_CHAIN_FLAG_CLEAR_ERROR) != 0) ERR_clear_error();
    result = 2;
  }

  chain_ptr chain = chain_without_leaf(xs_ctx.get(), flags);
  if (chain == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    return 0;
  }
  // The check comes before the slot is touched, so one refused certificate keeps the old chain.
  // The leaf is no longer in this list.
  for (int i = 0; i < sk_X509_num(chain.get()); ++i) {
    const int r = ssl_security_cert(s, ctx, sk_X509_value(chain.get(), i), 0, 0);
    if (r != 1) {
      raise(r);
      return 0;
    }
  }
  // The old stack may have served as the verifier's untrusted input, so it is freed only now that
  // verification is over. The release hands the new stack to the slot.
  sk_X509_pop_free(cpk->chain, X509_free);
  cpk->chain = chain.release();
  return result;
}
