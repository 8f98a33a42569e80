// Path building: the chain from the target to a trust anchor, out of the
// peer's untrusted certificates and the trust store, with retries over
// shorter untrusted prefixes and the reason when no trust results.
#include <climits>

#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "crypto/x509/x509_dane_local.h"
#include "crypto/x509/x509_vfy_local.h"
#include "frame/callback.h"
#include "ssl/dane_state.h"
#include "tolvane/err.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char source_path[] = "crypto/x509/x509_vfy_build";

constexpr unsigned search_untrusted = 0x1;
constexpr unsigned search_trusted = 0x2;
constexpr unsigned search_alternate = 0x4;

void raise(int reason) { err_raise(ERR_LIB_X509, X509_F_BUILD_CHAIN, reason, source_path); }

bool self_signed(X509* x) { return X509_check_purpose(x, -1, 0) == 1 && (x->ex_flags & EXFLAG_SS) != 0; }

// The store's issuer lookup sees no chain: it is not building one.
int get_issuer(X509** issuer, X509_STORE_CTX* ctx, X509* x) {
  STACK_OF(X509)* saved = ctx->chain;
  ctx->chain = nullptr;
  const int ok = frame::invoke_callback(ctx->get_issuer, issuer, ctx, x);
  ctx->chain = saved;
  return ok;
}

bool in_chain(X509_STORE_CTX* ctx, const X509* x) {
  for (int i = 0; i < sk_X509_num(ctx->chain); ++i) {
    if (X509_cmp(sk_X509_value(ctx->chain, i), x) == 0) return true;
  }
  return false;
}

bool dane_only(const ssl_dane_st* dane) {
  return dane != nullptr && (dane->umask & qz_dane::dane_mask) != 0 && (dane->umask & qz_dane::pkix_mask) == 0;
}

bool has_pkix(const ssl_dane_st* dane) { return dane != nullptr && (dane->umask & qz_dane::pkix_mask) != 0; }

// The working copy of the untrusted certificates, with the DANE-TA
// certificates of the TLSA records after them.
bool copy_untrusted(X509_STORE_CTX* ctx, STACK_OF(X509)** copy) {
  *copy = nullptr;
  if (ctx->untrusted != nullptr && (*copy = sk_X509_dup(ctx->untrusted)) == nullptr) return false;
  const ssl_dane_st* dane = ctx->dane;
  if (!qz_dane::enabled(dane) || dane->certs == nullptr) return true;
  if (*copy == nullptr && (*copy = sk_X509_new_null()) == nullptr) return false;
  for (int i = 0; i < sk_X509_num(dane->certs); ++i) {
    if (sk_X509_push(*copy, sk_X509_value(dane->certs, i)) <= 0) {
      sk_X509_free(*copy);
      *copy = nullptr;
      return false;
    }
  }
  return true;
}

// The reason no trust resulted, reported at the top of the chain.
int report_untrusted(X509_STORE_CTX* ctx, int depth, bool ss) {
  const int num = sk_X509_num(ctx->chain);
  const ssl_dane_st* dane = ctx->dane;
  int code = x509_vfy_code::unable_to_get_issuer_cert_locally;
  if (num > depth)
    code = x509_vfy_code::cert_chain_too_long;
  else if (qz_dane::enabled(dane) && (!has_pkix(dane) || dane->pdpth >= 0))
    code = x509_vfy_code::dane_no_match;
  else if (ss && num == 1)
    code = x509_vfy_code::depth_zero_self_signed_cert;
  else if (ss)
    code = x509_vfy_code::self_signed_cert_in_chain;
  else if (ctx->num_untrusted < num)
    code = x509_vfy_code::unable_to_get_issuer_cert;
  return verify_cb_cert(ctx, nullptr, num - 1, code);
}

}  // namespace

extern "C" X509* find_issuer(X509_STORE_CTX* ctx, STACK_OF(X509)* sk, X509* x) {
  X509* rv = nullptr;
  for (int i = 0; i < sk_X509_num(sk); ++i) {
    X509* issuer = sk_X509_value(sk, i);
    if (frame::invoke_callback(ctx->check_issued, ctx, x, issuer) == 0) continue;
    // A self-issued leaf may be its own issuer; otherwise no certificate
    // comes twice.
    if (!((x->ex_flags & EXFLAG_SI) != 0 && sk_X509_num(ctx->chain) == 1) && in_chain(ctx, issuer)) continue;
    rv = issuer;
    if (x509_check_cert_time(ctx, rv, -1) != 0) break;
  }
  return rv;
}

extern "C" int build_chain(X509_STORE_CTX* ctx) {
  ssl_dane_st* dane = ctx->dane;
  int num = sk_X509_num(ctx->chain);
  if (num != 1 || ctx->num_untrusted != 1) {
    raise(ERR_R_INTERNAL_ERROR);
    ctx->error = x509_vfy_code::unspecified;
    return 0;
  }
  bool ss = self_signed(sk_X509_value(ctx->chain, 0));
  unsigned search = ctx->untrusted != nullptr ? search_untrusted : 0;
  bool may_trusted = false;
  bool may_alternate = false;
  // With DANE usages only, the trust store has no say.
  if (!dane_only(dane)) {
    if (search == 0 || (ctx->param->flags & X509_V_FLAG_TRUSTED_FIRST) != 0)
      search |= search_trusted;
    else if ((ctx->param->flags & X509_V_FLAG_NO_ALT_CHAINS) == 0)
      may_alternate = true;
    may_trusted = true;
  }

  STACK_OF(X509)* sktmp = nullptr;
  if (!copy_untrusted(ctx, &sktmp)) {
    raise(ERR_R_MALLOC_FAILURE);
    ctx->error = x509_vfy_code::out_of_mem;
    return 0;
  }

  if (ctx->param->depth > INT_MAX / 2) ctx->param->depth = INT_MAX / 2;
  // One beyond the limit, so that "too long" can be told.
  const int depth = ctx->param->depth + 1;
  int trust = X509_TRUST_UNTRUSTED;
  int alt_untrusted = 0;

  // Ends the search on an internal or memory failure.
  auto fail = [&](int reason, int code) {
    raise(reason);
    trust = X509_TRUST_REJECTED;
    ctx->error = code;
    search = 0;
  };

  while (search != 0) {
    if ((search & search_trusted) != 0) {
      num = sk_X509_num(ctx->chain);
      int i = (search & search_alternate) != 0 ? alt_untrusted : num;
      X509* x = sk_X509_value(ctx->chain, i - 1);
      X509* xtmp = nullptr;
      int ok = depth < num ? 0 : get_issuer(&xtmp, ctx, x);
      if (ok < 0) {
        trust = X509_TRUST_REJECTED;
        ctx->error = x509_vfy_code::store_lookup;
        search = 0;
        continue;
      }
      if (ok > 0) {
        if ((search & search_alternate) != 0) {
          if (!(num > i && i > 0 && !ss)) {
            X509_free(xtmp);
            fail(ERR_R_INTERNAL_ERROR, x509_vfy_code::unspecified);
            continue;
          }
          // Drop the untrusted certificates above the one the store issued.
          search &= ~search_alternate;
          for (; num > i; --num) X509_free(sk_X509_pop(ctx->chain));
          ctx->num_untrusted = num;
          if (qz_dane::enabled(dane) && dane->mdpth >= ctx->num_untrusted) {
            dane->mdpth = -1;
            X509_free(dane->mcert);
            dane->mcert = nullptr;
          }
          if (qz_dane::enabled(dane) && dane->pdpth >= ctx->num_untrusted) dane->pdpth = -1;
        }
        if (!ss) {
          if (sk_X509_push(ctx->chain, xtmp) <= 0) {
            X509_free(xtmp);
            fail(ERR_R_MALLOC_FAILURE, x509_vfy_code::out_of_mem);
            continue;
          }
          ss = self_signed(xtmp);
        } else if (num == ctx->num_untrusted && X509_cmp(x, xtmp) == 0) {
          // The self-signed top is in the store: the trusted copy stands in.
          X509_free(x);
          ctx->num_untrusted = --num;
          sk_X509_set(ctx->chain, num, xtmp);
        } else {
          // An impostor of the self-signed top.
          X509_free(xtmp);
          ok = 0;
        }
        if (ok != 0) {
          if (ctx->num_untrusted > num) {
            fail(ERR_R_INTERNAL_ERROR, x509_vfy_code::unspecified);
            continue;
          }
          // Once the store gave a certificate, the peer's are not used.
          search &= ~search_untrusted;
          trust = check_trust(ctx, num);
          if (trust == X509_TRUST_TRUSTED || trust == X509_TRUST_REJECTED) {
            search = 0;
            continue;
          }
          if (!ss) continue;
        }
      }
      // No decision: retry with ever shorter untrusted prefixes, when the
      // untrusted certificates were tried first.
      if ((search & search_untrusted) == 0) {
        if ((search & search_alternate) != 0 && --alt_untrusted > 0) continue;
        if (!may_alternate || (search & search_alternate) != 0 || ctx->num_untrusted < 2) break;
        search |= search_alternate;
        alt_untrusted = ctx->num_untrusted - 1;
        ss = false;
      }
    }

    if ((search & search_untrusted) != 0) {
      num = sk_X509_num(ctx->chain);
      if (num != ctx->num_untrusted) {
        fail(ERR_R_INTERNAL_ERROR, x509_vfy_code::unspecified);
        continue;
      }
      X509* x = sk_X509_value(ctx->chain, num - 1);
      X509* xtmp = ss || depth < num ? nullptr : find_issuer(ctx, sktmp, x);
      if (xtmp == nullptr) {
        search &= ~search_untrusted;
        if (may_trusted) search |= search_trusted;
        continue;
      }
      sk_X509_delete_ptr(sktmp, xtmp);
      if (!X509_up_ref(xtmp)) {
        fail(ERR_R_INTERNAL_ERROR, x509_vfy_code::unspecified);
        continue;
      }
      if (sk_X509_push(ctx->chain, xtmp) <= 0) {
        X509_free(xtmp);
        fail(ERR_R_MALLOC_FAILURE, x509_vfy_code::out_of_mem);
        continue;
      }
      ++ctx->num_untrusted;
      ss = self_signed(xtmp);
      trust = check_dane_issuer(ctx, ctx->num_untrusted - 1);
      if (trust == X509_TRUST_TRUSTED || trust == X509_TRUST_REJECTED) search = 0;
    }
  }
  sk_X509_free(sktmp);

  num = sk_X509_num(ctx->chain);
  if (num <= depth) {
    if (trust == X509_TRUST_UNTRUSTED && qz_dane::has_dane_ta_records(dane)) trust = check_dane_pkeys(ctx);
    if (trust == X509_TRUST_UNTRUSTED && num == ctx->num_untrusted) trust = check_trust(ctx, num);
  }
  if (trust == X509_TRUST_TRUSTED) return 1;
  // A rejection was reported already, or its code set.
  if (trust == X509_TRUST_REJECTED) return 0;
  return report_untrusted(ctx, depth, ss);
}
