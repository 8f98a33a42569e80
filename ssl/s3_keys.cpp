// Ephemeral keys: from parameters, for a named group, parameter-only keys of
// a group, and a key around DH parameters.
#include "ssl/s3_local.h"
#include "ssl/ssl_fatal.h"
#include "ssl/t1_groups_local.h"
#include "tolvane/dh.h"
#include "tolvane/ec.h"

namespace {

constexpr const char* source_path = "ssl/s3_keys";

constexpr int alert_internal_error = 80;

// X25519 and X448 are key types of their own; the other groups are curves
// of the EC key type.
bool is_custom(const TLS_GROUP_INFO* group) {
  return (group->flags & TLS_CURVE_TYPE) == TLS_CURVE_CUSTOM;
}

// Errors are recorded under ssl_generate_pkey_group's function code; the other functions here
// report failure by returning null alone.
void fatal(SSL* s, int reason, int line = __builtin_LINE()) {
  ssl_fatal(s, alert_internal_error, SSL_F_SSL_GENERATE_PKEY_GROUP, reason, source_path, line);
}

}  // namespace

// Raises no alert: a null pm, a failed context or a failed keygen all come back as null. The
// caller owns the returned key.
EVP_PKEY* ssl_keygen_from_params(EVP_PKEY* pm) {
  if (pm == nullptr) return nullptr;
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new(pm, nullptr);
  EVP_PKEY* pkey = nullptr;
  if (pctx != nullptr && EVP_PKEY_keygen_init(pctx) > 0 && EVP_PKEY_keygen(pctx, &pkey) <= 0) {
    EVP_PKEY_free(pkey);
    pkey = nullptr;
  }
  EVP_PKEY_CTX_free(pctx);
  return pkey;
}

EVP_PKEY* ssl_generate_pkey_group(SSL* s, std::uint16_t id) {
  const TLS_GROUP_INFO* group = tls1_group_id_lookup(id);
  if (group == nullptr) {
    fatal(s, ERR_R_INTERNAL_ERROR);
    return nullptr;
  }
  // For a custom group the nid is itself the key type. An EC group starts from the generic EC type
  // and gets its curve below, after keygen_init and before keygen.
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_id(is_custom(group) ? group->nid : EVP_PKEY_EC, nullptr);
  if (pctx == nullptr) {
    fatal(s, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  EVP_PKEY* pkey = nullptr;
  if (EVP_PKEY_keygen_init(pctx) <= 0) {
    fatal(s, ERR_R_EVP_LIB);
  } else if (!is_custom(group) && EVP_PKEY_CTX_set_ec_paramgen_curve_nid(pctx, group->nid) <= 0) {
    fatal(s, ERR_R_EVP_LIB);
  } else if (EVP_PKEY_keygen(pctx, &pkey) <= 0) {
    fatal(s, ERR_R_EVP_LIB);
    EVP_PKEY_free(pkey);
    pkey = nullptr;
  }
  EVP_PKEY_CTX_free(pctx);
  return pkey;
}

// The result carries the group but no key pair.
EVP_PKEY* ssl_group_param_key(std::uint16_t id) {
  const TLS_GROUP_INFO* group = tls1_group_id_lookup(id);
  if (group == nullptr) return nullptr;
  EVP_PKEY* pkey = nullptr;
  // A custom type has no parameters to generate, so setting the type completes the key.
  if (is_custom(group)) {
    pkey = EVP_PKEY_new();
    if (pkey != nullptr && EVP_PKEY_set_type(pkey, group->nid)) return pkey;
    EVP_PKEY_free(pkey);
    return nullptr;
  }
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_id(EVP_PKEY_EC, nullptr);
  // The chain stops at the first failing step, possibly with pctx or pkey still null; the free
  // calls accept null, so one cleanup path serves every case.
  if (pctx == nullptr || EVP_PKEY_paramgen_init(pctx) <= 0 ||
      EVP_PKEY_CTX_set_ec_paramgen_curve_nid(pctx, group->nid) <= 0 ||
      EVP_PKEY_paramgen(pctx, &pkey) <= 0) {
    EVP_PKEY_free(pkey);
    pkey = nullptr;
  }
  EVP_PKEY_CTX_free(pctx);
  return pkey;
}

EVP_PKEY* ssl_wrap_dh_key(DH* dh) {
  EVP_PKEY* pkey = EVP_PKEY_new();
  // The set1 form takes its own reference to dh, so the caller keeps its reference and must still
  // release it, on success and on failure alike.
  if (pkey != nullptr && EVP_PKEY_set1_DH(pkey, dh) <= 0) {
    EVP_PKEY_free(pkey);
    pkey = nullptr;
  }
  return pkey;
}
