// The named parameter sets: five built in, and those the application adds.
#include <cstring>

#include "crypto/x509/x509_vfy_local.h"
#include "frame/opener_data.h"

namespace {

constexpr X509_VERIFY_PARAM builtin_set(const char* name, unsigned long flags, int purpose, int trust, int depth) {
  X509_VERIFY_PARAM p{};
  p.name = const_cast<char*>(name);
  p.flags = flags;
  p.purpose = purpose;
  p.trust = trust;
  p.depth = depth;
  p.auth_level = -1;
  return p;
}

// In name order, for the bisection search. Purposes: 1 SSL client,
// 2 SSL server, 4 S/MIME signing; trusts: 2 SSL client, 3 SSL server,
// 4 S/MIME e-mail.
constexpr X509_VERIFY_PARAM builtin_sets[x509_vpm_builtin_count] = {
    builtin_set("default", X509_V_FLAG_TRUSTED_FIRST, 0, X509_TRUST_DEFAULT, 100),
    builtin_set("pkcs7", 0, 4, 4, -1),
    builtin_set("smime_sign", 0, 4, 4, -1),
    builtin_set("ssl_client", 0, 1, 2, -1),
    builtin_set("ssl_server", 0, 2, 3, -1),
};

// Kept in name order from insertion on, so that a lookup only reads it.
OPENER_GLOBAL(TOLVANE_STACK*, param_table, nullptr);

const X509_VERIFY_PARAM* added(int i) {
  return static_cast<const X509_VERIFY_PARAM*>(TOLVANE_sk_value(*param_table, i));
}

// The first added position whose name is not below name.
int added_position(const char* name) {
  int lo = 0;
  int hi = TOLVANE_sk_num(*param_table);
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (std::strcmp(added(mid)->name, name) < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

void free_param(void* p) { X509_VERIFY_PARAM_free(static_cast<X509_VERIFY_PARAM*>(p)); }

}  // namespace

extern "C" int X509_VERIFY_PARAM_add0_table(X509_VERIFY_PARAM* param) {
  // A set without a name could never be looked up, nor ordered.
  if (param->name == nullptr) return 0;
  if (*param_table == nullptr && (*param_table = TOLVANE_sk_new_null()) == nullptr) return 0;
  const int idx = added_position(param->name);
  if (idx < TOLVANE_sk_num(*param_table) && std::strcmp(added(idx)->name, param->name) == 0) {
    auto* old = static_cast<X509_VERIFY_PARAM*>(TOLVANE_sk_set(*param_table, idx, param));
    if (old != param) X509_VERIFY_PARAM_free(old);
    return 1;
  }
  return TOLVANE_sk_insert(*param_table, param, idx) > 0;
}

extern "C" int X509_VERIFY_PARAM_get_count(void) {
  return x509_vpm_builtin_count + (*param_table != nullptr ? TOLVANE_sk_num(*param_table) : 0);
}

extern "C" const X509_VERIFY_PARAM* X509_VERIFY_PARAM_get0(int id) {
  if (id < 0) return nullptr;
  if (id < x509_vpm_builtin_count) return &builtin_sets[id];
  id -= x509_vpm_builtin_count;
  if (*param_table == nullptr || id >= TOLVANE_sk_num(*param_table)) return nullptr;
  return added(id);
}

extern "C" const X509_VERIFY_PARAM* X509_VERIFY_PARAM_lookup(const char* name) {
  if (name == nullptr) return nullptr;
  if (*param_table != nullptr) {
    const int idx = added_position(name);
    if (idx < TOLVANE_sk_num(*param_table) && std::strcmp(added(idx)->name, name) == 0) return added(idx);
  }
  int lo = 0;
  int hi = x509_vpm_builtin_count;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = std::strcmp(builtin_sets[mid].name, name);
    if (c == 0) return &builtin_sets[mid];
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return nullptr;
}

extern "C" void X509_VERIFY_PARAM_table_cleanup(void) {
  TOLVANE_sk_pop_free(*param_table, free_param);
  *param_table = nullptr;
}
