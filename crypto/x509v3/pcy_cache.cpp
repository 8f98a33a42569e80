// A certificate's policy cache: its policy extensions decoded once into
// the form the policy tree reads. Malformed extensions raise nothing; they
// mark the certificate EXFLAG_INVALID_POLICY.
#include <atomic>

#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_local.h"
#include "crypto/x509v3/pcy_local.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"

namespace {

constexpr const char source_path[] = "crypto/x509v3/pcy_cache";

void malloc_failure(int func) { err_raise(ERR_LIB_X509V3, func, ERR_R_MALLOC_FAILURE, source_path); }

void free_data(void* data) { policy_data_free(static_cast<X509_POLICY_DATA*>(data)); }

// The extension's value; *crit -1 when absent, -2 when repeated. A value
// that does not decode is only a flag here, so its errors leave the queue.
template <class T>
T* extension(const X509* x, int nid, int* crit) {
  ERR_set_mark();
  auto* value = static_cast<T*>(X509_get_ext_d2i(x, nid, crit, nullptr));
  ERR_pop_to_mark();
  return value;
}

// A present skip count: false when it is negative (or too large to read).
bool skip_value(const ASN1_INTEGER* value, long* skip) {
  if (value == nullptr) return true;
  const long n = ASN1_INTEGER_get(value);
  if (n < 0) return false;
  *skip = n;
  return true;
}

// 1, 0 (memory, or an empty list) or -1 (a policy listed twice). Takes the
// list; on 0 and -1 the cache keeps no data.
int policy_cache_create(X509* x, X509_POLICY_CACHE* cache, CERTIFICATEPOLICIES* policies, int crit) {
  int ret = 0;
  X509_POLICY_DATA* data = nullptr;
  const int num = sk_POLICYINFO_num(policies);
  if (num <= 0) {
    sk_POLICYINFO_pop_free(policies, POLICYINFO_free);
    return 0;
  }
  cache->data = TOLVANE_sk_new(reinterpret_cast<TOLVANE_sk_compfunc>(policy_data_cmp));
  if (cache->data == nullptr) {
    malloc_failure(X509V3_F_POLICY_CACHE_CREATE);
    goto done;
  }
  for (int i = 0; i < num; ++i) {
    data = policy_data_new(sk_POLICYINFO_value(policies, i), nullptr, crit);
    if (data == nullptr) {
      malloc_failure(X509V3_F_POLICY_CACHE_CREATE);
      goto done;
    }
    if (OBJ_obj2nid(data->valid_policy) == NID_X509v3_Any_Policy) {
      if (cache->anyPolicy != nullptr) {
        ret = -1;
        goto done;
      }
      cache->anyPolicy = data;
    } else if (TOLVANE_sk_find(cache->data, data) >= 0) {
      ret = -1;
      goto done;
    } else if (!TOLVANE_sk_push(cache->data, data)) {
      malloc_failure(X509V3_F_POLICY_CACHE_CREATE);
      goto done;
    }
    data = nullptr;
  }
  ret = 1;
done:
  if (ret == -1) x->ex_flags |= EXFLAG_INVALID_POLICY;
  policy_data_free(data);
  sk_POLICYINFO_pop_free(policies, POLICYINFO_free);
  if (ret <= 0) {
    TOLVANE_sk_pop_free(cache->data, free_data);
    cache->data = nullptr;
  }
  return ret;
}

// Fills a new cache from the certificate's extensions; null only when the
// record cannot be allocated.
X509_POLICY_CACHE* policy_cache_new(X509* x) {
  auto* cache = static_cast<X509_POLICY_CACHE*>(CRYPTO_zalloc(sizeof(X509_POLICY_CACHE), source_path, __LINE__));
  if (cache == nullptr) {
    malloc_failure(X509V3_F_POLICY_CACHE_NEW);
    return nullptr;
  }
  cache->any_skip = -1;
  cache->explicit_skip = -1;
  cache->map_skip = -1;
  bool invalid = false;
  int crit = -1;
  ASN1_INTEGER* inhibit_any = nullptr;
  auto* constraints = extension<POLICY_CONSTRAINTS>(x, NID_X509v3_Policy_Constraints, &crit);
  if (constraints == nullptr) {
    invalid = crit != -1;
  } else {
    invalid = (constraints->requireExplicitPolicy == nullptr && constraints->inhibitPolicyMapping == nullptr) ||
              !skip_value(constraints->requireExplicitPolicy, &cache->explicit_skip) ||
              !skip_value(constraints->inhibitPolicyMapping, &cache->map_skip);
  }
  if (!invalid) {
    auto* policies = extension<CERTIFICATEPOLICIES>(x, NID_X509v3_Certificate_Policies, &crit);
    if (policies == nullptr) {
      // Without policies the mappings and inhibit-any are not read.
      invalid = crit != -1;
    } else if (policy_cache_create(x, cache, policies, crit) == 1) {
      auto* maps = extension<POLICY_MAPPINGS>(x, NID_X509v3_Policy_Mappings, &crit);
      if (maps == nullptr)
        invalid = crit != -1;
      else
        invalid = policy_cache_set_mapping(x, cache, maps) <= 0;
      if (!invalid) {
        inhibit_any = extension<ASN1_INTEGER>(x, NID_X509v3_Inhibit_Any_Policy, &crit);
        invalid = inhibit_any == nullptr ? crit != -1 : !skip_value(inhibit_any, &cache->any_skip);
      }
    }
  }
  if (invalid) x->ex_flags |= EXFLAG_INVALID_POLICY;
  POLICY_CONSTRAINTS_free(constraints);
  ASN1_INTEGER_free(inhibit_any);
  // Sorted before it is published, so that lookups only read it.
  if (cache->data != nullptr) TOLVANE_sk_sort(cache->data);
  return cache;
}

}  // namespace

// Readers that find the cache published see it complete (release/acquire).
extern "C" const X509_POLICY_CACHE* policy_cache_set(X509* x) {
  if (const X509_POLICY_CACHE* cache = x->policy_cache.load(std::memory_order_acquire)) return cache;
  if (!CRYPTO_THREAD_write_lock(x->lock)) return nullptr;
  X509_POLICY_CACHE* cache = x->policy_cache.load(std::memory_order_relaxed);
  if (cache == nullptr && (cache = policy_cache_new(x)) != nullptr)
    x->policy_cache.store(cache, std::memory_order_release);
  CRYPTO_THREAD_unlock(x->lock);
  return cache;
}

extern "C" void policy_cache_free(X509_POLICY_CACHE* cache) {
  if (cache == nullptr) return;
  policy_data_free(cache->anyPolicy);
  TOLVANE_sk_pop_free(cache->data, free_data);
  CRYPTO_free(cache, source_path, __LINE__);
}

extern "C" X509_POLICY_DATA* policy_cache_find_data(const X509_POLICY_CACHE* cache, const ASN1_OBJECT* id) {
  if (cache->data == nullptr) return nullptr;
  X509_POLICY_DATA key = {};
  key.valid_policy = const_cast<ASN1_OBJECT*>(id);
  const int idx = TOLVANE_sk_find(cache->data, &key);
  return idx < 0 ? nullptr : static_cast<X509_POLICY_DATA*>(TOLVANE_sk_value(cache->data, idx));
}
