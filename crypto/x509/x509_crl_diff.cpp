// A delta CRL from two full CRLs of one issuer and scope: the entries of
// the newer CRL that the base does not list, under a delta CRL indicator
// naming the base's CRL number.
#include "crypto/err/err_raise.h"
#include "crypto/x509/x509_crl_local.h"
#include "crypto/x509/x509_vfy_crl_local.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char source_path[] = "crypto/x509/x509_crl_diff";

constexpr long version_2 = 1;

X509_CRL* refuse(int reason) {
  err_raise(ERR_LIB_X509, X509_F_X509_CRL_DIFF, reason, source_path);
  return nullptr;
}

// Fills delta from newer and base; 0 when something could not be made.
int build_delta(X509_CRL* delta, X509_CRL* base, X509_CRL* newer) {
  if (!X509_CRL_set_version(delta, version_2) || !X509_CRL_set_issuer_name(delta, X509_CRL_get_issuer(newer)) ||
      !X509_CRL_set1_lastUpdate(delta, X509_CRL_get0_lastUpdate(newer)))
    return 0;
  if (X509_CRL_get0_nextUpdate(newer) != nullptr && !X509_CRL_set1_nextUpdate(delta, X509_CRL_get0_nextUpdate(newer)))
    return 0;
  if (!X509_CRL_add1_ext_i2d(delta, NID_X509v3_Delta_CRL_Indicator, base->crl_number, 1, 0)) return 0;
  // The newer CRL's own extensions bring its CRL number.
  for (int i = 0; i < X509_CRL_get_ext_count(newer); ++i) {
    if (!X509_CRL_add_ext(delta, X509_CRL_get_ext(newer, i), -1)) return 0;
  }
  STACK_OF(X509_REVOKED)* entries = X509_CRL_get_REVOKED(newer);
  for (int i = 0; i < sk_X509_REVOKED_num(entries); ++i) {
    X509_REVOKED* entry = sk_X509_REVOKED_value(entries, i);
    X509_REVOKED* listed = nullptr;
    if (X509_CRL_get0_by_serial(base, &listed, &entry->serialNumber)) continue;
    X509_REVOKED* copy = X509_REVOKED_dup(entry);
    if (copy == nullptr) return 0;
    if (!X509_CRL_add0_revoked(delta, copy)) {
      X509_REVOKED_free(copy);
      return 0;
    }
  }
  return 1;
}

}  // namespace

extern "C" X509_CRL* X509_CRL_diff(X509_CRL* base, X509_CRL* newer, EVP_PKEY* skey, const EVP_MD* md,
                                   unsigned int) {
  if (base->base_crl_number != nullptr || newer->base_crl_number != nullptr)
    return refuse(X509_R_CRL_ALREADY_DELTA);
  if (base->crl_number == nullptr || newer->crl_number == nullptr) return refuse(X509_R_NO_CRL_NUMBER);
  if (X509_NAME_cmp(X509_CRL_get_issuer(base), X509_CRL_get_issuer(newer)) != 0)
    return refuse(X509_R_ISSUER_MISMATCH);
  if (!crl_extension_match(base, newer, NID_X509v3_Authority_Key_Identifier)) return refuse(X509_R_AKID_MISMATCH);
  if (!crl_extension_match(base, newer, NID_X509v3_Issuing_Distribution_Point)) return refuse(X509_R_IDP_MISMATCH);
  if (ASN1_INTEGER_cmp(newer->crl_number, base->crl_number) <= 0) return refuse(X509_R_NEWER_CRL_NOT_NEWER);
  if (skey != nullptr && (X509_CRL_verify(base, skey) <= 0 || X509_CRL_verify(newer, skey) <= 0))
    return refuse(X509_R_CRL_VERIFY_FAILURE);

  X509_CRL* delta = X509_CRL_new();
  if (delta == nullptr || !build_delta(delta, base, newer) ||
      (skey != nullptr && md != nullptr && !X509_CRL_sign(delta, skey, md))) {
    X509_CRL_free(delta);
    return refuse(ERR_R_MALLOC_FAILURE);
  }
  return delta;
}
