// The purpose table: nine built-in records in the opener's data (an
// application may replace them in place) and the records it adds, kept in
// id order from insertion on so that lookups only read; the purpose check.
#include <array>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "crypto/x509v3/v3_purp_local.h"
#include "frame/callback.h"
#include "frame/opener_data.h"
#include "tolvane/crypto.h"
#include "tolvane/stack.h"
#include "tolvane/x509v3.h"

namespace {

// Keeps certificate purposes and runs the check that belongs to one. An index below builtin_count
// refers to the fixed array, and a higher one to the sorted stack of added records, offset by that
// count. X509_check_purpose fills the certificate's extension cache, turns the id into an index,
// fetches the record and calls its function. X509_PURPOSE_add either overwrites the record with
// that id or inserts a new one, and X509_PURPOSE_cleanup drops the added ones.
constexpr const char source_path[] = "crypto/x509v3/v3_purp";

constexpr int builtin_count = 9;

constexpr X509_PURPOSE builtin(int id, int trust, int (*check)(const X509_PURPOSE*, const X509*, int),
                               const char* name, const char* sname) {
  // The flags start at 0, which marks both the record and its literal names as not allocated, so
  // neither is ever passed to CRYPTO_free.
  return {id, trust, 0, check, const_cast<char*>(name), const_cast<char*>(sname), nullptr};
}

using purpose_table = std::array<X509_PURPOSE, builtin_count>;

// The order matters: X509_PURPOSE_get_by_id takes id - 1 as the position without searching, so
// each record must sit at its id less one.
OPENER_GLOBAL(purpose_table, xstandard,
              purpose_table{
                  builtin(X509_PURPOSE_SSL_CLIENT, 2, check_purpose_ssl_client, "SSL client", "sslclient"),
                  builtin(X509_PURPOSE_SSL_SERVER, 3, check_purpose_ssl_server, "SSL server", "sslserver"),
                  builtin(X509_PURPOSE_NS_SSL_SERVER, 3, check_purpose_ns_ssl_server, "Netscape SSL server",
                          "nssslserver"),
                  builtin(X509_PURPOSE_SMIME_SIGN, 4, check_purpose_smime_sign, "S/MIME signing", "smimesign"),
                  builtin(X509_PURPOSE_SMIME_ENCRYPT, 4, check_purpose_smime_encrypt, "S/MIME encryption",
                          "smimeencrypt"),
                  builtin(X509_PURPOSE_CRL_SIGN, 1, check_purpose_crl_sign, "CRL signing", "crlsign"),
                  builtin(X509_PURPOSE_ANY, 0, no_check, "Any Purpose", "any"),
                  builtin(X509_PURPOSE_OCSP_HELPER, 1, ocsp_helper, "OCSP helper", "ocsphelper"),
                  builtin(X509_PURPOSE_TIMESTAMP_SIGN, 8, check_purpose_timestamp_sign, "Time Stamp signing",
                          "timestampsign"),
              });

// The added records, in purpose id order.
OPENER_GLOBAL(TOLVANE_STACK*, xptable, nullptr);

X509_PURPOSE* added(int i) { return static_cast<X509_PURPOSE*>(TOLVANE_sk_value(*xptable, i)); }

// The stack is created by the first addition, so a null pointer means no added records.
int added_count() { return *xptable != nullptr ? TOLVANE_sk_num(*xptable) : 0; }

// The first position of the added records whose id is not below id.
int added_position(int id) {
  int lo = 0;
  int hi = added_count();
  // With ids 10, 20 and 30, a search for 20 narrows 0..3 to 0..1 and then returns 1; a search for
  // 25 returns 2, the place where 25 would be inserted. An id above all others returns the count,
  // so callers must test the result before reading a record there.
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (added(mid)->purpose < id) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The arguments point at stack elements, which are themselves pointers, hence the double
// indirection. Comparing instead of subtracting avoids overflow for ids far apart.
int purpose_cmp(const void* a, const void* b) {
  const int x = (*static_cast<const X509_PURPOSE* const*>(a))->purpose;
  const int y = (*static_cast<const X509_PURPOSE* const*>(b))->purpose;
  return (x > y) - (x < y);
}

void free_names(X509_PURPOSE* p) {
  CRYPTO_free(p->name, source_path, __LINE__);
  CRYPTO_free(p->sname, source_path, __LINE__);
}

void xptable_free(void* element) {
  auto* p = static_cast<X509_PURPOSE*>(element);
  // The flag tells allocated records from array ones. The names are freed first, because their
  // pointers are inside the record.
  if (!(p->flags & X509_PURPOSE_DYNAMIC)) return;
  if (p->flags & X509_PURPOSE_DYNAMIC_NAME) free_names(p);
  CRYPTO_free(p, source_path, __LINE__);
}

void malloc_failure() { err_raise(ERR_LIB_X509V3, X509V3_F_X509_PURPOSE_ADD, ERR_R_MALLOC_FAILURE, source_path); }

}  // namespace

extern "C" int X509_check_purpose(X509* x, int id, int ca) {
  // The check functions read only cached values, so the cache has to be filled before the flags
  // are tested or a check is called.
  x509v3_cache_extensions(x);
  if (x->ex_flags & EXFLAG_INVALID) return -1;
  // An id of -1 asks for no particular purpose: a certificate whose extensions are valid passes.
  if (id == -1) return 1;
  const int idx = X509_PURPOSE_get_by_id(id);
  if (idx == -1) return -1;
  const X509_PURPOSE* pt = X509_PURPOSE_get0(idx);
  return frame::invoke_callback(pt->check_purpose, pt, static_cast<const X509*>(x), ca);
}

extern "C" int X509_PURPOSE_set(int* p, int purpose) {
  if (X509_PURPOSE_get_by_id(purpose) == -1) {
    err_raise(ERR_LIB_X509V3, X509V3_F_X509_PURPOSE_SET, X509V3_R_INVALID_PURPOSE, source_path);
    return 0;
  }
  *p = purpose;
  return 1;
}

extern "C" int X509_PURPOSE_get_count(void) { return builtin_count + added_count(); }

extern "C" X509_PURPOSE* X509_PURPOSE_get0(int idx) {
  if (idx < 0) return nullptr;
  if (idx < builtin_count) return &xstandard->at(static_cast<std::size_t>(idx));
  // With two added records the valid indexes run from 0 to 10; 11 gives null.
  if (idx - builtin_count >= added_count()) return nullptr;
  return added(idx - builtin_count);
}

extern "C" int X509_PURPOSE_get_by_sname(const char* sname) {
  for (int i = 0; i < X509_PURPOSE_get_count(); i++) {
    if (std::strcmp(X509_PURPOSE_get0(i)->sname, sname) == 0) return i;
  }
  return -1;
}

extern "C" int X509_PURPOSE_get_by_id(int purpose) {
  if (purpose >= X509_PURPOSE_SSL_CLIENT && purpose <= X509_PURPOSE_TIMESTAMP_SIGN) return purpose - 1;
  const int idx = added_position(purpose);
  // The position may be one past the end or hold a higher id, so both are tested.
  if (idx < added_count() && added(idx)->purpose == purpose) return idx + builtin_count;
  return -1;
}

// The names are copied before anything changes, so that a failed copy
// leaves a record that already existed as it was.
extern "C" int X509_PURPOSE_add(int id, int trust, int flags, int (*ck)(const X509_PURPOSE*, const X509*, int),
                                const char* name, const char* sname, void* arg) {
  // Whether the record was allocated is decided here and not by the caller, while the names are
  // always copies.
  flags &= ~X509_PURPOSE_DYNAMIC;
  flags |= X509_PURPOSE_DYNAMIC_NAME;
  char* name_copy = name != nullptr ? CRYPTO_strdup(name, source_path, __LINE__) : nullptr;
  char* sname_copy = sname != nullptr ? CRYPTO_strdup(sname, source_path, __LINE__) : nullptr;
  // A null name or sname ends up here as well and is reported as an allocation failure.
  if (name_copy == nullptr || sname_copy == nullptr) {
    malloc_failure();
    CRYPTO_free(name_copy, source_path, __LINE__);
    CRYPTO_free(sname_copy, source_path, __LINE__);
    return 0;
  }
  const int idx = X509_PURPOSE_get_by_id(id);
  X509_PURPOSE* ptmp;
  if (idx == -1) {
    ptmp = static_cast<X509_PURPOSE*>(CRYPTO_malloc(sizeof(X509_PURPOSE), source_path, __LINE__));
    if (ptmp == nullptr) {
      malloc_failure();
      CRYPTO_free(name_copy, source_path, __LINE__);
      CRYPTO_free(sname_copy, source_path, __LINE__);
      return 0;
    }
    ptmp->flags = X509_PURPOSE_DYNAMIC;
  } else {
    ptmp = X509_PURPOSE_get0(idx);
    // A built-in record replaced for the first time still has its literal names and is skipped; on
    // a second replacement the copies from the first are freed.
    if (ptmp->flags & X509_PURPOSE_DYNAMIC_NAME) free_names(ptmp);
  }
  ptmp->name = name_copy;
  ptmp->sname = sname_copy;
  // Only the allocation mark survives from the old flags; all others come from the caller.
  ptmp->flags = (ptmp->flags & X509_PURPOSE_DYNAMIC) | flags;
  ptmp->purpose = id;
  ptmp->trust = trust;
  ptmp->check_purpose = ck;
  ptmp->usr_data = arg;
  // A replaced record keeps its id and therefore its place, so the order needs no repair.
  if (idx != -1) return 1;
  if (*xptable == nullptr && (*xptable = TOLVANE_sk_new(purpose_cmp)) == nullptr) {
    malloc_failure();
    xptable_free(ptmp);
    return 0;
  }
  // Inserting moves later records up by one, so an index obtained earlier for an added purpose may
  // now refer to another.
  if (!TOLVANE_sk_insert(*xptable, ptmp, added_position(id))) {
    malloc_failure();
    // The record already owns the name copies, so this releases all three allocations.
    xptable_free(ptmp);
    return 0;
  }
  return 1;
}

// Replaced built-in records stay as they are; the null pointer lets a later addition start a new
// stack.
extern "C" void X509_PURPOSE_cleanup(void) {
  TOLVANE_sk_pop_free(*xptable, xptable_free);
  *xptable = nullptr;
}

extern "C" int X509_PURPOSE_get_id(const X509_PURPOSE* xp) { return xp->purpose; }
extern "C" char* X509_PURPOSE_get0_name(const X509_PURPOSE* xp) { return xp->name; }
extern "C" char* X509_PURPOSE_get0_sname(const X509_PURPOSE* xp) { return xp->sname; }
extern "C" int X509_PURPOSE_get_trust(const X509_PURPOSE* xp) { return xp->trust; }
