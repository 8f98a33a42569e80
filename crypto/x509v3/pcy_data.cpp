// Policy records: one policy of a certificate with its qualifiers and the
// policies a mapping makes it stand for.
#include "crypto/err/err_raise.h"
#include "crypto/x509v3/pcy_local.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"

namespace {

constexpr const char source_path[] = "crypto/x509v3/pcy_data";

}  // namespace

extern "C" int policy_data_cmp(const X509_POLICY_DATA* const* a, const X509_POLICY_DATA* const* b) {
  return OBJ_cmp((*a)->valid_policy, (*b)->valid_policy);
}

extern "C" void policy_data_free(X509_POLICY_DATA* data) {
  if (data == nullptr) return;
  ASN1_OBJECT_free(data->valid_policy);
  if (!(data->flags & POLICY_DATA_FLAG_SHARED_QUALIFIERS))
    sk_POLICYQUALINFO_pop_free(data->qualifier_set, POLICYQUALINFO_free);
  sk_ASN1_OBJECT_pop_free(data->expected_policy_set, ASN1_OBJECT_free);
  CRYPTO_free(data, source_path, __LINE__);
}

// From a policy its identifier and qualifiers are moved out; an identifier
// given instead is copied.
extern "C" X509_POLICY_DATA* policy_data_new(POLICYINFO* policy, const ASN1_OBJECT* id, int crit) {
  if (policy == nullptr && id == nullptr) return nullptr;
  ASN1_OBJECT* copy = nullptr;
  if (id != nullptr && (copy = OBJ_dup(id)) == nullptr) return nullptr;
  auto* data = static_cast<X509_POLICY_DATA*>(CRYPTO_zalloc(sizeof(X509_POLICY_DATA), source_path, __LINE__));
  STACK_OF(ASN1_OBJECT)* expected = data != nullptr ? sk_ASN1_OBJECT_new_null() : nullptr;
  if (expected == nullptr) {
    ASN1_OBJECT_free(copy);
    CRYPTO_free(data, source_path, __LINE__);
    err_raise(ERR_LIB_X509V3, X509V3_F_POLICY_DATA_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  data->expected_policy_set = expected;
  if (crit) data->flags = POLICY_DATA_FLAG_CRITICAL;
  if (copy != nullptr) {
    data->valid_policy = copy;
  } else {
    data->valid_policy = policy->policyid;
    policy->policyid = nullptr;
  }
  if (policy != nullptr) {
    data->qualifier_set = policy->qualifiers;
    policy->qualifiers = nullptr;
  }
  return data;
}
