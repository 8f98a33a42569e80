// The CRL record, its to-be-signed part and its entries; the CRL method
// with the default lookup by serial number and the default verification.
#include <cstddef>

#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_crl_local.h"
#include "frame/callback.h"
#include "frame/opener_data.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/x509v3.h"

namespace {

// Defines the DER layout of a CRL and keeps its cached state in step with it. Decoding first drops
// the old cache, then reads the fields, then fills the cache from the extensions; lookups and
// verification afterwards go through the method table the CRL took when it was reset. The default
// lookup searches a separate copy of the entry list sorted by serial number. Code that changes the
// list has to drop that copy and mark the saved encoding as modified, as X509_CRL_sort and
// X509_CRL_add0_revoked do.
constexpr const char source_path[] = "crypto/x509/x_crl";

// An entry with this reason makes the default lookup answer 2 instead of 1.
constexpr int CRL_REASON_REMOVE_FROM_CRL = 8;

constexpr ASN1_TEMPLATE revoked_fields[] = {
    asn1::field(offsetof(X509_REVOKED, serialNumber), "serialNumber", ASN1_INTEGER_item).embed(),
    asn1::field(offsetof(X509_REVOKED, revocationDate), "revocationDate", ASN1_TIME_item),
    asn1::field(offsetof(X509_REVOKED, extensions), "extensions", X509_EXTENSION_item).sequence_of().optional(),
};
constexpr ASN1_ITEM revoked_item = asn1::sequence<X509_REVOKED>("X509_REVOKED", revoked_fields);

// Stack compare functions receive pointers to the elements, which are pointers themselves, hence
// the double indirection.
int revoked_cmp(const X509_REVOKED* const* a, const X509_REVOKED* const* b) {
  return ASN1_STRING_cmp(&(*a)->serialNumber, &(*b)->serialNumber);
}

// Received entries keep their order (which printing shows); the compare
// function only serves lookups and X509_CRL_sort.
int crl_info_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  auto* info = *reinterpret_cast<X509_CRL_INFO**>(pval);
  if (operation == ASN1_OP_D2I_POST && info->revoked != nullptr)
    sk_X509_REVOKED_set_cmp_func(info->revoked, revoked_cmp);
  return 1;
}

// The received bytes of the signed part are kept in enc, so that verification can run over what
// the issuer signed rather than over a fresh encoding. Any change to the fields must therefore set
// enc.modified.
constexpr ASN1_AUX crl_info_aux = asn1::aux(ASN1_AFLG_ENCODING, crl_info_cb, 0, 0, offsetof(X509_CRL_INFO, enc));

constexpr ASN1_TEMPLATE crl_info_fields[] = {
    asn1::field(offsetof(X509_CRL_INFO, version), "version", ASN1_INTEGER_item).optional(),
    asn1::field(offsetof(X509_CRL_INFO, sig_alg), "sig_alg", X509_ALGOR_item).embed(),
    asn1::field(offsetof(X509_CRL_INFO, issuer), "issuer", X509_NAME_item),
    asn1::field(offsetof(X509_CRL_INFO, lastUpdate), "lastUpdate", ASN1_TIME_item),
    asn1::field(offsetof(X509_CRL_INFO, nextUpdate), "nextUpdate", ASN1_TIME_item).optional(),
    asn1::field(offsetof(X509_CRL_INFO, revoked), "revoked", X509_REVOKED_item).sequence_of().optional(),
    asn1::field(offsetof(X509_CRL_INFO, extensions), "extensions", X509_EXTENSION_item)
        .sequence_of()
        .explicit_tag(0)
        .optional(),
};
constexpr ASN1_ITEM crl_info_item = asn1::sequence<X509_CRL_INFO>("X509_CRL_INFO", crl_info_fields, &crl_info_aux);

// Declared ahead because the method table names both functions, while reset_cache and crl_cb,
// which depend on the table, come before their definitions.
int default_lookup(X509_CRL* crl, X509_REVOKED** ret, ASN1_INTEGER* serial, X509_NAME* issuer);
int default_verify(X509_CRL* crl, EVP_PKEY* key);

constexpr X509_CRL_METHOD builtin_method = {0, nullptr, nullptr, default_lookup, default_verify};

OPENER_GLOBAL(const X509_CRL_METHOD*, default_method, &builtin_method);

// Only overwrites the fields and frees nothing, so a CRL that already has a cache must go through
// x509_crl_release_cache first.
void reset_cache(X509_CRL* crl) {
  crl->flags = 0;
  crl->idp_flags = 0;
  crl->idp_reasons = 0x807f;  // all reasons
  crl->idp = nullptr;
  crl->akid = nullptr;
  crl->crl_number = nullptr;
  crl->base_crl_number = nullptr;
  crl->issuers = nullptr;
  // The CRL keeps the pointer it finds here; a later change of the default reaches it only when it
  // is decoded into again.
  crl->meth = *default_method;
  crl->meth_data = nullptr;
  crl->by_serial.store(nullptr, std::memory_order_relaxed);
}

int crl_cb(int operation, ASN1_VALUE** pval, const ASN1_ITEM*, void*) {
  auto* crl = *reinterpret_cast<X509_CRL**>(pval);
  switch (operation) {
    case ASN1_OP_NEW_POST:
      reset_cache(crl);
      return 1;
    case ASN1_OP_D2I_PRE:
      // The method's crl_free runs before the cache is released, so it can still read the cached
      // values. If it fails, decoding stops with the old cache in place.
      if (crl->meth->crl_free != nullptr && !frame::invoke_callback(crl->meth->crl_free, crl)) return 0;
      x509_crl_release_cache(crl);
      reset_cache(crl);
      return 1;
    case ASN1_OP_FREE_POST: {
      int ret = 1;
      // Unlike before a decode, a failing crl_free does not stop the release here, since the CRL
      // itself is going away; the failure is only reported.
      if (crl->meth->crl_free != nullptr && !frame::invoke_callback(crl->meth->crl_free, crl)) ret = 0;
      x509_crl_release_cache(crl);
      return ret;
    }
    case ASN1_OP_D2I_POST:
      // A 0 from here fails the whole decode. Damaged or repeated extensions do not cause that:
      // they set EXFLAG_INVALID in crl->flags, which users of the CRL have to look at.
      return x509_crl_fill_cache(crl);
    default:
      return 1;
  }
}

constexpr ASN1_AUX crl_aux =
    asn1::aux(ASN1_AFLG_REFCOUNT, crl_cb, offsetof(X509_CRL, references), offsetof(X509_CRL, lock));

constexpr ASN1_TEMPLATE crl_fields[] = {
    asn1::field(offsetof(X509_CRL, crl), "crl", X509_CRL_INFO_item).embed(),
    asn1::field(offsetof(X509_CRL, sig_alg), "sig_alg", X509_ALGOR_item).embed(),
    asn1::field(offsetof(X509_CRL, signature), "signature", ASN1_BIT_STRING_item).embed(),
};
constexpr ASN1_ITEM crl_item = asn1::sequence<X509_CRL>("X509_CRL", crl_fields, &crl_aux);

// The entries ordered by serial number, built once under the lock and
// published after the sort, so that concurrent lookups never see a stack
// being sorted.
STACK_OF(X509_REVOKED)* entries_by_serial(X509_CRL* crl) {
  // The acquire pairs with the release store below, so a thread that sees the pointer also sees
  // the finished sort.
  STACK_OF(X509_REVOKED)* sorted = crl->by_serial.load(std::memory_order_acquire);
  if (sorted != nullptr) return sorted;
  if (!CRYPTO_THREAD_write_lock(crl->lock)) return nullptr;
  // Another thread may have built the stack while this one waited for the lock. The lock already
  // gives the ordering, so a relaxed load is enough.
  sorted = crl->by_serial.load(std::memory_order_relaxed);
  if (sorted == nullptr) {
    // The copy has its own array but shares the entries, which stay owned by crl.revoked. Sorting
    // it leaves the order of the CRL's list alone.
    sorted = sk_X509_REVOKED_dup(crl->crl.revoked);
    if (sorted != nullptr) {
      sk_X509_REVOKED_set_cmp_func(sorted, revoked_cmp);
      sk_X509_REVOKED_sort(sorted);
      crl->by_serial.store(sorted, std::memory_order_release);
    }
  }
  CRYPTO_THREAD_unlock(crl->lock);
  return sorted;
}

// Tells whether an entry is about a certificate from the given issuer. Without an issuer list the
// entry belongs to the CRL's own issuer; with one, some directory name in the list must match. A
// null name stands for the CRL issuer in both cases.
bool issuer_matches(const X509_CRL* crl, const X509_REVOKED* rev, const X509_NAME* name) {
  if (rev->issuer == nullptr) return name == nullptr || X509_NAME_cmp(name, crl->crl.issuer) == 0;
  if (name == nullptr) name = crl->crl.issuer;
  // The list is borrowed from crl->issuers, and several consecutive entries may point to the same
  // one.
  auto* names = static_cast<TOLVANE_STACK*>(rev->issuer);
  for (int i = 0; i < TOLVANE_sk_num(names); i++) {
    int type = 0;
    void* value = GENERAL_NAME_get0_value(static_cast<const GENERAL_NAME*>(TOLVANE_sk_value(names, i)), &type);
    if (type == GEN_DIRNAME && X509_NAME_cmp(name, static_cast<const X509_NAME*>(value)) == 0) return true;
  }
  return false;
}

// Answers 0 when no entry fits, 1 for a revoked certificate and 2 for an entry that takes the
// certificate off the list. *ret is written only on a match and points into the CRL, so the caller
// must not free it.
int default_lookup(X509_CRL* crl, X509_REVOKED** ret, ASN1_INTEGER* serial, X509_NAME* issuer) {
  if (crl->crl.revoked == nullptr) return 0;
  STACK_OF(X509_REVOKED)* sorted = entries_by_serial(crl);
  if (sorted == nullptr) return 0;
  X509_REVOKED key;
  // A shallow copy that borrows the bytes of serial. The other fields of key stay unset, which
  // works because revoked_cmp reads the serial number alone.
  key.serialNumber = *serial;
  int idx = sk_X509_REVOKED_find(sorted, &key);
  if (idx < 0) return 0;
  // Certificates of different issuers can share a serial number, so equal neighbours are tried in
  // turn. With serials 5, 7, 7, 9 and a search for 7 that starts at index 1, indexes 1 and 2 are
  // tried and the 9 at index 3 ends the search.
  for (; idx < sk_X509_REVOKED_num(sorted); idx++) {
    X509_REVOKED* rev = sk_X509_REVOKED_value(sorted, idx);
    if (ASN1_STRING_cmp(&rev->serialNumber, serial) != 0) return 0;
    if (issuer_matches(crl, rev, issuer)) {
      if (ret != nullptr) *ret = rev;
      return rev->reason == CRL_REASON_REMOVE_FROM_CRL ? 2 : 1;
    }
  }
  return 0;
}

int default_verify(X509_CRL* crl, EVP_PKEY* key) {
  return ASN1_item_verify(&crl_info_item, &crl->sig_alg, &crl->signature, &crl->crl, key);
}

}  // namespace

extern "C" const ASN1_ITEM* X509_REVOKED_item(void) { return &revoked_item; }
extern "C" X509_REVOKED* X509_REVOKED_new(void) { return asn1::make<X509_REVOKED>(&revoked_item); }
extern "C" void X509_REVOKED_free(X509_REVOKED* a) { asn1::release(a, &revoked_item); }
extern "C" X509_REVOKED* X509_REVOKED_dup(X509_REVOKED* a) {
  return static_cast<X509_REVOKED*>(ASN1_item_dup(&revoked_item, a));
}
extern "C" X509_REVOKED* d2i_X509_REVOKED(X509_REVOKED** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &revoked_item);
}
extern "C" int i2d_X509_REVOKED(X509_REVOKED* a, unsigned char** out) { return asn1::i2d(a, out, &revoked_item); }

extern "C" const ASN1_ITEM* X509_CRL_INFO_item(void) { return &crl_info_item; }
extern "C" X509_CRL_INFO* X509_CRL_INFO_new(void) { return asn1::make<X509_CRL_INFO>(&crl_info_item); }
extern "C" void X509_CRL_INFO_free(X509_CRL_INFO* a) { asn1::release(a, &crl_info_item); }
extern "C" X509_CRL_INFO* d2i_X509_CRL_INFO(X509_CRL_INFO** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &crl_info_item);
}
extern "C" int i2d_X509_CRL_INFO(X509_CRL_INFO* a, unsigned char** out) { return asn1::i2d(a, out, &crl_info_item); }

extern "C" const ASN1_ITEM* X509_CRL_item(void) { return &crl_item; }
extern "C" X509_CRL* X509_CRL_new(void) { return asn1::make<X509_CRL>(&crl_item); }
extern "C" void X509_CRL_free(X509_CRL* a) { asn1::release(a, &crl_item); }
extern "C" X509_CRL* X509_CRL_dup(X509_CRL* a) { return static_cast<X509_CRL*>(ASN1_item_dup(&crl_item, a)); }
extern "C" X509_CRL* d2i_X509_CRL(X509_CRL** a, const unsigned char** in, long len) {
  return asn1::d2i(a, in, len, &crl_item);
}
extern "C" int i2d_X509_CRL(X509_CRL* a, unsigned char** out) { return asn1::i2d(a, out, &crl_item); }

extern "C" int i2d_re_X509_CRL_tbs(X509_CRL* crl, unsigned char** pp) {
  // Marks the saved encoding as stale, so that the signed part is encoded again from its current
  // fields.
  crl->crl.enc.modified = 1;
  return i2d_X509_CRL_INFO(&crl->crl, pp);
}

extern "C" int X509_CRL_up_ref(X509_CRL* crl) {
  int i;
  if (!CRYPTO_atomic_add(&crl->references, 1, &i, crl->lock)) return 0;
  // i receives the count after the addition; a result of 1 would mean that nobody held a reference
  // before, and is reported as failure.
  return i > 1 ? 1 : 0;
}

// Drops the sorted copy but not the entries it shares with crl.revoked; the next lookup builds a
// new one. A running lookup may still be walking the old copy, so the list must not be changed
// while lookups are under way.
void x509_crl_forget_order(X509_CRL* crl) {
  sk_X509_REVOKED_free(crl->by_serial.exchange(nullptr, std::memory_order_acq_rel));
}

extern "C" int X509_CRL_sort(X509_CRL* c) {
  sk_X509_REVOKED_sort(c->crl.revoked);
  // Sequence numbers follow the new positions, starting from 0.
  for (int i = 0; i < sk_X509_REVOKED_num(c->crl.revoked); i++) sk_X509_REVOKED_value(c->crl.revoked, i)->sequence = i;
  x509_crl_forget_order(c);
  c->crl.enc.modified = 1;
  return 1;
}

// On success the list holds rev itself, not a copy, and frees it with the CRL; on 0 it still
// belongs to the caller. The entry goes to the end, so call X509_CRL_sort afterwards if the
// encoded list should be in serial order.
extern "C" int X509_CRL_add0_revoked(X509_CRL* crl, X509_REVOKED* rev) {
  X509_CRL_INFO* inf = &crl->crl;
  if (inf->revoked == nullptr) inf->revoked = sk_X509_REVOKED_new(revoked_cmp);
  if (inf->revoked == nullptr || !sk_X509_REVOKED_push(inf->revoked, rev)) {
    err_raise(ERR_LIB_ASN1, ASN1_F_X509_CRL_ADD0_REVOKED, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  x509_crl_forget_order(crl);
  inf->enc.modified = 1;
  return 1;
}

extern "C" int X509_CRL_verify(X509_CRL* crl, EVP_PKEY* r) {
  if (crl->meth->crl_verify == nullptr) return 0;
  return frame::invoke_callback(crl->meth->crl_verify, crl, r);
}

extern "C" int X509_CRL_get0_by_serial(X509_CRL* crl, X509_REVOKED** ret, ASN1_INTEGER* serial) {
  if (crl->meth->crl_lookup == nullptr) return 0;
  // The null issuer limits the search to entries of the CRL's own issuer.
  return frame::invoke_callback(crl->meth->crl_lookup, crl, ret, serial, static_cast<X509_NAME*>(nullptr));
}

// Passes the certificate's issuer along with its serial number, which is what tells entries apart
// in a CRL covering several issuers.
extern "C" int X509_CRL_get0_by_cert(X509_CRL* crl, X509_REVOKED** ret, X509* x) {
  if (crl->meth->crl_lookup == nullptr) return 0;
  return frame::invoke_callback(crl->meth->crl_lookup, crl, ret, X509_get_serialNumber(x),
                                X509_get_issuer_name(x));
}

// Null brings back the built-in method. The pointer is stored, not the table, so the method has to
// outlive its time as default and each CRL that took it.
extern "C" void X509_CRL_set_default_method(const X509_CRL_METHOD* meth) {
  *default_method = meth != nullptr ? meth : &builtin_method;
}

extern "C" X509_CRL_METHOD* X509_CRL_METHOD_new(
    int (*crl_init)(X509_CRL* crl), int (*crl_free)(X509_CRL* crl),
    int (*crl_lookup)(X509_CRL* crl, X509_REVOKED** ret, ASN1_INTEGER* ser, X509_NAME* issuer),
    int (*crl_verify)(X509_CRL* crl, EVP_PKEY* pk)) {
  auto* m = static_cast<X509_CRL_METHOD*>(CRYPTO_malloc(sizeof(X509_CRL_METHOD), source_path, __LINE__));
  if (m == nullptr) {
    err_raise(ERR_LIB_X509, X509_F_X509_CRL_METHOD_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  *m = {X509_CRL_METHOD_DYNAMIC, crl_init, crl_free, crl_lookup, crl_verify};
  return m;
}

extern "C" void X509_CRL_METHOD_free(X509_CRL_METHOD* m) {
  // The built-in table has flags 0 and is left alone; only tables from X509_CRL_METHOD_new carry
  // the dynamic flag.
  if (m != nullptr && (m->flags & X509_CRL_METHOD_DYNAMIC)) CRYPTO_free(m, source_path, __LINE__);
}

extern "C" void X509_CRL_set_meth_data(X509_CRL* crl, void* dat) { crl->meth_data = dat; }
extern "C" void* X509_CRL_get_meth_data(X509_CRL* crl) { return crl->meth_data; }
