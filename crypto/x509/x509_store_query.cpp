// What verification asks of a store: objects by name from the cache or
// the lookups, every certificate or CRL of a name, and a certificate's
// issuer.
#include "crypto/x509/x509_object_local.h"
#include "crypto/x509/x509_vfy_local.h"
#include "frame/callback.h"

namespace {

// Finds certificates and CRLs by name for a verification, first in the store's cache and then
// through its lookups. X509_STORE_CTX_get_by_subject is the base: the list queries call it to let
// lookups fill the cache, then collect from the cache under the lock, while the issuer query tries
// its answer before searching the cache. What callers receive carries its own references. The
// store lock is released around lookups, so positions in the cache must be found anew after one.
bool time_valid(X509_STORE_CTX* ctx, X509* x) { return x509_check_cert_time(ctx, x, -1) != 0; }

bool issued_by(X509_STORE_CTX* ctx, X509* x, X509* issuer) {
  return frame::invoke_callback(ctx->check_issued, ctx, x, issuer) != 0;
}

// Gives back the reference a query left in obj, then empties obj so that a second drop does
// nothing.
void drop(X509_OBJECT* obj) {
  if (obj->type == X509_LU_X509) X509_free(obj->data.x509);
  if (obj->type == X509_LU_CRL) X509_CRL_free(obj->data.crl);
  obj->type = X509_LU_NONE;
  obj->data.ptr = nullptr;
}

}  // namespace

// Fills ret with one object of that type and name and returns 1, or returns 0 and leaves ret
// untouched. On success ret owns a reference, and what ret held before is overwritten, not freed.
extern "C" int X509_STORE_CTX_get_by_subject(X509_STORE_CTX* vs, X509_LOOKUP_TYPE type, X509_NAME* name,
                                             X509_OBJECT* ret) {
  X509_STORE* store = vs->ctx;
  if (store == nullptr) return 0;
  X509_STORE_lock(store);
  X509_OBJECT* tmp = X509_OBJECT_retrieve_by_subject(store->objs, type, name);
  X509_STORE_unlock(store);
  X509_OBJECT stmp{};
  // Lookups may add to the cache, so they run unlocked; they are asked
  // for CRLs even with one cached, to pick up newer ones.
  if (tmp == nullptr || type == X509_LU_CRL) {
    for (int i = 0; i < sk_X509_LOOKUP_num(store->get_cert_methods); ++i) {
      if (X509_LOOKUP_by_subject(sk_X509_LOOKUP_value(store->get_cert_methods, i), type, name, &stmp)) {
        // Takes the place of a cached CRL. If no lookup answers, tmp still points at the cached
        // one, which is then the result.
        tmp = &stmp;
        break;
      }
    }
    if (tmp == nullptr) return 0;
  }
  // Neither the cache nor a lookup's answer in stmp gives ret a reference of its own, so one is
  // taken here.
  if (!X509_OBJECT_up_ref_count(tmp)) return 0;
  ret->type = tmp->type;
  ret->data.ptr = tmp->data.ptr;
  return 1;
}

extern "C" X509_OBJECT* X509_STORE_CTX_get_obj_by_subject(X509_STORE_CTX* vs, X509_LOOKUP_TYPE type,
                                                          X509_NAME* name) {
  X509_OBJECT* ret = X509_OBJECT_new();
  if (ret == nullptr) return nullptr;
  if (!X509_STORE_CTX_get_by_subject(vs, type, name, ret)) {
    X509_OBJECT_free(ret);
    return nullptr;
  }
  return ret;
}

// Returns a new stack in which each certificate holds a reference, or null if nothing was found or
// a step failed.
extern "C" STACK_OF(X509)* X509_STORE_CTX_get1_certs(X509_STORE_CTX* ctx, X509_NAME* nm) {
  X509_STORE* store = ctx->ctx;
  if (store == nullptr) return nullptr;
  int cnt = 0;
  X509_STORE_lock(store);
  int idx = x509_object_idx_cnt(store->objs, X509_LU_X509, nm, &cnt);
  if (idx < 0) {
    // Nothing cached: a lookup may load it.
    X509_STORE_unlock(store);
    X509_OBJECT xobj{};
    if (!X509_STORE_CTX_get_by_subject(ctx, X509_LU_X509, nm, &xobj)) return nullptr;
    // Only the effect on the cache was wanted; the whole set is read from there.
    drop(&xobj);
    X509_STORE_lock(store);
    // Searched again because the cache may have changed while unlocked. A lookup can also answer
    // without caching, and then the result is null.
    idx = x509_object_idx_cnt(store->objs, X509_LU_X509, nm, &cnt);
    if (idx < 0) {
      X509_STORE_unlock(store);
      return nullptr;
    }
  }
  STACK_OF(X509)* sk = sk_X509_new_null();
  // Objects of one type and name lie side by side: with idx 4 and cnt 3 the positions 4, 5 and 6
  // are read.
  for (int i = 0; i < cnt; ++i) {
    X509* x = sk_X509_OBJECT_value(store->objs, idx + i)->data.x509;
    if (!X509_up_ref(x)) {
      X509_STORE_unlock(store);
      sk_X509_pop_free(sk, X509_free);
      return nullptr;
    }
    if (sk_X509_push(sk, x) <= 0) {
      // This reference did not get into sk, so freeing the stack would miss it.
      X509_free(x);
      X509_STORE_unlock(store);
      sk_X509_pop_free(sk, X509_free);
      return nullptr;
    }
  }
  X509_STORE_unlock(store);
  return sk;
}

extern "C" STACK_OF(X509_CRL)* X509_STORE_CTX_get1_crls(X509_STORE_CTX* ctx, X509_NAME* nm) {
  X509_STORE* store = ctx->ctx;
  if (store == nullptr) return nullptr;
  STACK_OF(X509_CRL)* sk = sk_X509_CRL_new_null();
  X509_OBJECT xobj{};
  // Always asked first, so that the lookups can add newer CRLs.
  if (sk == nullptr || !X509_STORE_CTX_get_by_subject(ctx, X509_LU_CRL, nm, &xobj)) {
    sk_X509_CRL_free(sk);
    return nullptr;
  }
  // The found CRL is not added directly; the list is taken from the cache alone.
  drop(&xobj);
  int cnt = 0;
  X509_STORE_lock(store);
  const int idx = x509_object_idx_cnt(store->objs, X509_LU_CRL, nm, &cnt);
  if (idx < 0) {
    X509_STORE_unlock(store);
    sk_X509_CRL_free(sk);
    return nullptr;
  }
  for (int i = 0; i < cnt; ++i) {
    X509_CRL* crl = sk_X509_OBJECT_value(store->objs, idx + i)->data.crl;
    if (!X509_CRL_up_ref(crl)) {
      X509_STORE_unlock(store);
      sk_X509_CRL_pop_free(sk, X509_CRL_free);
      return nullptr;
    }
    if (sk_X509_CRL_push(sk, crl) <= 0) {
      X509_CRL_free(crl);
      X509_STORE_unlock(store);
      sk_X509_CRL_pop_free(sk, X509_CRL_free);
      return nullptr;
    }
  }
  X509_STORE_unlock(store);
  return sk;
}

// Returns 1 with a referenced issuer, 0 if there is none, or -1 if the reference could not be
// taken.
extern "C" int X509_STORE_CTX_get1_issuer(X509** issuer, X509_STORE_CTX* ctx, X509* x) {
  X509_NAME* xn = X509_get_issuer_name(x);
  X509_OBJECT obj{};
  *issuer = nullptr;
  if (X509_STORE_CTX_get_by_subject(ctx, X509_LU_X509, xn, &obj) != 1) return 0;
  // The usual case ends here: the first match by name is accepted and in date, so the cache needs
  // no search.
  if (issued_by(ctx, x, obj.data.x509) && time_valid(ctx, obj.data.x509)) {
    *issuer = obj.data.x509;  // with the reference the query took
    return 1;
  }
  drop(&obj);

  // The first accepted issuer that is valid in time wins, else the last
  // accepted one.
  X509_STORE* store = ctx->ctx;
  if (store == nullptr) return 0;
  int ret = 0;
  X509_STORE_lock(store);
  const int idx = X509_OBJECT_idx_by_subject(store->objs, X509_LU_X509, xn);
  if (idx >= 0) {
    // Walks the run of certificates with this name and stops at the first object of another type
    // or name. The check_issued callback runs with the store locked here.
    for (int i = idx; i < sk_X509_OBJECT_num(store->objs); ++i) {
      X509_OBJECT* pobj = sk_X509_OBJECT_value(store->objs, i);
      if (pobj->type != X509_LU_X509) break;
      if (X509_NAME_cmp(xn, X509_get_subject_name(pobj->data.x509)) != 0) break;
      if (issued_by(ctx, x, pobj->data.x509)) {
        *issuer = pobj->data.x509;
        ret = 1;
        // With accepted issuers expired, valid, expired, the second is returned; with two expired
        // ones, the last.
        if (time_valid(ctx, *issuer)) break;
      }
    }
  }
  // The pointer is only borrowed from the cache until now, so the reference must be taken before
  // unlocking.
  if (*issuer != nullptr && !X509_up_ref(*issuer)) {
    *issuer = nullptr;
    ret = -1;
  }
  X509_STORE_unlock(store);
  return ret;
}
