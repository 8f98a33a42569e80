// Policy mappings applied to a policy cache being built: each issuer
// domain policy learns the subject domain policies it stands for.
#include "crypto/x509/x509_local.h"
#include "crypto/x509v3/pcy_local.h"
#include "tolvane/objects.h"

namespace {

bool is_any_policy(const ASN1_OBJECT* oid) { return OBJ_obj2nid(oid) == NID_X509v3_Any_Policy; }

// 1, 0 (memory) or -1 (a mapping to or from anyPolicy).
int apply(X509_POLICY_CACHE* cache, POLICY_MAPPINGS* maps) {
  if (sk_POLICY_MAPPING_num(maps) <= 0) return -1;
  for (int i = 0; i < sk_POLICY_MAPPING_num(maps); ++i) {
    POLICY_MAPPING* map = sk_POLICY_MAPPING_value(maps, i);
    if (is_any_policy(map->subjectDomainPolicy) || is_any_policy(map->issuerDomainPolicy)) return -1;
    X509_POLICY_DATA* data = policy_cache_find_data(cache, map->issuerDomainPolicy);
    if (data == nullptr) {
      if (cache->anyPolicy == nullptr) continue;
      // A policy only anyPolicy covers carries the mapping with its qualifiers.
      data = policy_data_new(nullptr, map->issuerDomainPolicy,
                             cache->anyPolicy->flags & POLICY_DATA_FLAG_CRITICAL);
      if (data == nullptr) return 0;
      data->qualifier_set = cache->anyPolicy->qualifier_set;
      data->flags |= POLICY_DATA_FLAG_MAPPED_ANY | POLICY_DATA_FLAG_SHARED_QUALIFIERS;
      if (cache->data == nullptr || !TOLVANE_sk_push(cache->data, data)) {
        policy_data_free(data);
        return 0;
      }
    } else {
      data->flags |= POLICY_DATA_FLAG_MAPPED;
    }
    if (!sk_ASN1_OBJECT_push(data->expected_policy_set, map->subjectDomainPolicy)) return 0;
    map->subjectDomainPolicy = nullptr;
  }
  return 1;
}

}  // namespace

extern "C" int policy_cache_set_mapping(X509* x, X509_POLICY_CACHE* cache, POLICY_MAPPINGS* maps) {
  const int ret = apply(cache, maps);
  if (ret == -1) x->ex_flags |= EXFLAG_INVALID_POLICY;
  sk_POLICY_MAPPING_pop_free(maps, POLICY_MAPPING_free);
  return ret;
}
