// The trust table: what each trust id accepts of a certificate's own
// trust settings, and the ids an application adds.
#include <array>

#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "frame/callback.h"
#include "frame/opener_data.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/x509v3.h"

namespace {

// Decides whether a certificate is trusted for a given use, from the usages listed in its
// auxiliary settings or from its being self-signed. X509_check_trust finds the record for an id
// and runs its check, which mostly ends in obj_trust; an id without a record goes to the default
// handler. Records have one index space, built-in ones first and added ones after them in id
// order. X509_TRUST_add changes a known id in place and inserts a new one.
constexpr const char source_path[] = "crypto/x509/x509_trs";

// Built-in ids run from 1 to this count, and X509_TRUST_get_by_id relies on id - 1 being the
// position.
constexpr int builtin_count = 8;

void raise(int func, int reason) { err_raise(ERR_LIB_X509, func, reason, source_path); }

int obj_trust(int id, X509* x, int flags);
int trust_compat(X509_TRUST* trust, X509* x, int flags);
int trust_1oidany(X509_TRUST* trust, X509* x, int flags);
int trust_1oid(X509_TRUST* trust, X509* x, int flags);

// The flags are 0, so a built-in name, a string literal, is never handed to CRYPTO_free.
constexpr X509_TRUST builtin(int id, int (*check)(X509_TRUST*, X509*, int), const char* name, int nid) {
  return X509_TRUST{id, 0, check, const_cast<char*>(name), nid, nullptr};
}

using builtin_array = std::array<X509_TRUST, builtin_count>;

constexpr builtin_array builtin_records = {
    builtin(1, trust_compat, "compatible", NID_undef),
    builtin(2, trust_1oidany, "SSL Client", NID_TLS_Web_Client_Authentication),
    builtin(3, trust_1oidany, "SSL Server", NID_TLS_Web_Server_Authentication),
    builtin(4, trust_1oidany, "S/MIME email", NID_E_mail_Protection),
    builtin(5, trust_1oidany, "Object Signer", NID_Code_Signing),
    builtin(6, trust_1oid, "OCSP responder", NID_OCSP_Signing),
    builtin(7, trust_1oid, "OCSP request", NID_OCSP),
    builtin(8, trust_1oidany, "TSA server", NID_Time_Stamping),
};

// Per opener: an addition may change a built-in record in place.
OPENER_GLOBAL(builtin_array, builtin_trust, builtin_records);

// Kept in id order from insertion on, so that a lookup only reads it.
OPENER_GLOBAL(TOLVANE_STACK*, trust_table, nullptr);

// Asked for ids that have no record; until replaced, it takes the id itself as the usage to look
// for.
OPENER_GLOBAL(int (*)(int, X509*, int), default_trust, obj_trust);

X509_TRUST* added(int i) { return static_cast<X509_TRUST*>(TOLVANE_sk_value(*trust_table, i)); }

// The first added position whose id is not below id.
int added_position(int id) {
  // Halves the range from lo to hi. With ids 10, 20 and 30, looking for 20 gives 1, for 25 gives 2
  // and for 40 gives 3, which is also where a new record belongs.
  int lo = 0;
  int hi = TOLVANE_sk_num(*trust_table);
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (added(mid)->trust < id) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

bool names_usage(const ASN1_OBJECT* obj, int nid, int flags) {
  const int onid = OBJ_obj2nid(obj);
  return onid == nid || (onid == NID_Any_Extended_Key_Usage && (flags & X509_TRUST_OK_ANY_EKU));
}

// Rejections are read first, so a usage listed both ways is rejected. The id here is the usage's
// object number, not a trust id.
int obj_trust(int id, X509* x, int flags) {
  const X509_CERT_AUX* aux = x->aux;
  if (aux != nullptr && aux->reject != nullptr) {
    for (int i = 0; i < sk_ASN1_OBJECT_num(aux->reject); ++i) {
      if (names_usage(sk_ASN1_OBJECT_value(aux->reject, i), id, flags)) return X509_TRUST_REJECTED;
    }
  }
  if (aux != nullptr && aux->trust != nullptr) {
    for (int i = 0; i < sk_ASN1_OBJECT_num(aux->trust); ++i) {
      if (names_usage(sk_ASN1_OBJECT_value(aux->trust, i), id, flags)) return X509_TRUST_TRUSTED;
    }
    // Settings that name only other usages reject this one.
    return X509_TRUST_REJECTED;
  }
  // Without a trust list, only this flag lets a self-signed certificate count as trusted.
  if (!(flags & X509_TRUST_DO_SS_COMPAT)) return X509_TRUST_UNTRUSTED;
  return trust_compat(nullptr, x, flags);
}

// A self-signed certificate is trusted for being self-signed.
int trust_compat(X509_TRUST*, X509* x, int flags) {
  // Must come before ex_flags is read, as the check fills in those flags.
  if (X509_check_purpose(x, -1, 0) != 1) return X509_TRUST_UNTRUSTED;
  if ((flags & X509_TRUST_NO_SS_COMPAT) || !(x->ex_flags & EXFLAG_SS)) return X509_TRUST_UNTRUSTED;
  return X509_TRUST_TRUSTED;
}

// Accepts the any-usage entry for the record's usage and falls back to self-signed trust if there
// is no trust list.
int trust_1oidany(X509_TRUST* trust, X509* x, int flags) {
  return obj_trust(trust->arg1, x, flags | X509_TRUST_DO_SS_COMPAT | X509_TRUST_OK_ANY_EKU);
}

// Stricter: both flags are removed even if the caller passed them, so the exact usage must be
// listed as trusted.
int trust_1oid(X509_TRUST* trust, X509* x, int flags) {
  return obj_trust(trust->arg1, x, flags & ~(X509_TRUST_DO_SS_COMPAT | X509_TRUST_OK_ANY_EKU));
}

// Runs for each added record at cleanup; the two flags say separately whether the record and its
// name are on the heap.
void trust_free(void* p) {
  auto* t = static_cast<X509_TRUST*>(p);
  if (!(t->flags & X509_TRUST_DYNAMIC)) return;
  if (t->flags & X509_TRUST_DYNAMIC_NAME) CRYPTO_free(t->name, source_path, __LINE__);
  CRYPTO_free(t, source_path, __LINE__);
}

}  // namespace

extern "C" int X509_check_trust(X509* x, int id, int flags) {
  if (id == X509_TRUST_DEFAULT) return obj_trust(NID_Any_Extended_Key_Usage, x, flags | X509_TRUST_DO_SS_COMPAT);
  const int idx = X509_TRUST_get_by_id(id);
  if (idx < 0) return frame::invoke_callback(*default_trust, id, x, flags);
  X509_TRUST* trust = X509_TRUST_get0(idx);
  return frame::invoke_callback(trust->check_trust, trust, x, flags);
}

extern "C" int X509_TRUST_get_count(void) {
  return builtin_count + (*trust_table != nullptr ? TOLVANE_sk_num(*trust_table) : 0);
}

extern "C" X509_TRUST* X509_TRUST_get0(int idx) {
  if (idx < 0) return nullptr;
  if (idx < builtin_count) return &(*builtin_trust)[static_cast<size_t>(idx)];
  idx -= builtin_count;
  if (*trust_table == nullptr || idx >= TOLVANE_sk_num(*trust_table)) return nullptr;
  return added(idx);
}

// Returns a position for X509_TRUST_get0, or -1. A position holds only until the next insertion:
// with id 20 alone added it is 8, and adding id 10 moves it to 9.
extern "C" int X509_TRUST_get_by_id(int id) {
  if (id >= 1 && id <= builtin_count) return id - 1;
  if (*trust_table == nullptr) return -1;
  const int idx = added_position(id);
  if (idx < TOLVANE_sk_num(*trust_table) && added(idx)->trust == id) return idx + builtin_count;
  return -1;
}

extern "C" int X509_TRUST_set(int* t, int trust) {
  if (X509_TRUST_get_by_id(trust) < 0) {
    raise(X509_F_X509_TRUST_SET, X509_R_INVALID_TRUST);
    return 0;
  }
  *t = trust;
  return 1;
}

extern "C" int X509_TRUST_add(int id, int flags, int (*ck)(X509_TRUST*, X509*, int), const char* name, int arg1,
                              void* arg2) {
  // The caller can't claim that the record is allocated; that bit comes from the record itself.
  // The name is always a copy made here.
  flags = (flags & ~X509_TRUST_DYNAMIC) | X509_TRUST_DYNAMIC_NAME;
  const int idx = X509_TRUST_get_by_id(id);
  X509_TRUST* trust = nullptr;
  if (idx < 0) {
    trust = static_cast<X509_TRUST*>(CRYPTO_zalloc(sizeof(X509_TRUST), source_path, __LINE__));
    if (trust == nullptr) {
      raise(X509_F_X509_TRUST_ADD, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    trust->flags = X509_TRUST_DYNAMIC;
  } else {
    trust = X509_TRUST_get0(idx);
  }
  // Copied before the record is touched, so a failure leaves an existing record whole.
  char* copy = CRYPTO_strdup(name, source_path, __LINE__);
  if (copy == nullptr) {
    raise(X509_F_X509_TRUST_ADD, ERR_R_MALLOC_FAILURE);
    if (idx < 0) CRYPTO_free(trust, source_path, __LINE__);
    return 0;
  }
  if (trust->flags & X509_TRUST_DYNAMIC_NAME) CRYPTO_free(trust->name, source_path, __LINE__);
  trust->name = copy;
  // Keeps only the allocation bit of the old flags, so a changed built-in record still isn't freed
  // as heap memory.
  trust->flags = (trust->flags & X509_TRUST_DYNAMIC) | flags;
  trust->trust = id;
  trust->check_trust = ck;
  trust->arg1 = arg1;
  trust->arg2 = arg2;
  // The id is unchanged, so a known record is already in its place.
  if (idx >= 0) return 1;
  if ((*trust_table == nullptr && (*trust_table = TOLVANE_sk_new_null()) == nullptr) ||
      !TOLVANE_sk_insert(*trust_table, trust, added_position(id))) {
    raise(X509_F_X509_TRUST_ADD, ERR_R_MALLOC_FAILURE);
    CRYPTO_free(copy, source_path, __LINE__);
    CRYPTO_free(trust, source_path, __LINE__);
    return 0;
  }
  return 1;
}

extern "C" void X509_TRUST_cleanup(void) {
  // Frees the added records only; the table pointer is then cleared so that a later addition
  // starts a new one.
  TOLVANE_sk_pop_free(*trust_table, trust_free);
  *trust_table = nullptr;
}

extern "C" int (*X509_TRUST_set_default(int (*trust)(int, X509*, int)))(int, X509*, int) {
  int (*previous)(int, X509*, int) = *default_trust;
  *default_trust = trust;
  return previous;
}

extern "C" int X509_TRUST_get_flags(const X509_TRUST* xp) { return xp->flags; }

extern "C" char* X509_TRUST_get0_name(const X509_TRUST* xp) { return xp->name; }

extern "C" int X509_TRUST_get_trust(const X509_TRUST* xp) { return xp->trust; }
