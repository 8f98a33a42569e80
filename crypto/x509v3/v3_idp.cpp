// Issuing distribution point: the scope of a CRL, built from configuration
// pairs and printed.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_crld_text.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Builds an issuing distribution point from configuration pairs and prints one as indented text.
// v2i_idp allocates an empty structure and hands the pairs in turn to idp_pair, which stores one
// setting or reports why it can't; one bad pair discards the whole value. i2r_idp goes the other
// way and writes a line or block for each part that is set. The record at the end binds both
// functions to the extension's NID and ASN.1 item.
constexpr const char source_path[] = "crypto/x509v3/v3_idp";

bool idp_pair(ISSUING_DIST_POINT* idp, X509V3_CTX* ctx, CONF_VALUE* cnf) {
  // Tried before the flag names: a positive result means the pair was consumed, a negative one
  // that it failed, and zero that its name belongs to something else, so the comparisons below go
  // on.
  const int ret = set_dist_point_name(&idp->distpoint, ctx, cnf);
  if (ret != 0) return ret > 0;
  const char* name = cnf->name;
  if (std::strcmp(name, "onlyuser") == 0) return X509V3_get_value_bool(cnf, &idp->onlyuser) != 0;
  if (std::strcmp(name, "onlyCA") == 0) return X509V3_get_value_bool(cnf, &idp->onlyCA) != 0;
  if (std::strcmp(name, "onlyAA") == 0) return X509V3_get_value_bool(cnf, &idp->onlyattr) != 0;
  if (std::strcmp(name, "indirectCRL") == 0) return X509V3_get_value_bool(cnf, &idp->indirectCRL) != 0;
  if (std::strcmp(name, "onlysomereasons") == 0) return set_reasons(&idp->onlysomereasons, cnf, X509V3_F_V2I_IDP) != 0;
  err_raise(ERR_LIB_X509V3, X509V3_F_V2I_IDP, X509V3_R_INVALID_NAME, source_path);
  x509v3_conf_err(cnf);
  return false;
}

void* v2i_idp(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* ctx, STACK_OF(CONF_VALUE)* nval) {
  ISSUING_DIST_POINT* idp = ISSUING_DIST_POINT_new();
  if (idp == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_V2I_IDP, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(nval); ++i) {
    if (!idp_pair(idp, ctx, sk_CONF_VALUE_value(nval, i))) {
      ISSUING_DIST_POINT_free(idp);
      return nullptr;
    }
  }
  return idp;
}

int i2r_idp(const X509V3_EXT_METHOD* /*method*/, void* pidp, BIO* out, int indent) {
  auto* idp = static_cast<ISSUING_DIST_POINT*>(pidp);
  const auto line = [out, indent](const char* text) { BIO_printf(out, "%*s%s\n", indent, "", text); };
  if (idp->distpoint != nullptr) print_distpoint(out, idp->distpoint, indent);
  if (idp->onlyuser > 0) line("Only User Certificates");
  if (idp->onlyCA > 0) line("Only CA Certificates");
  if (idp->indirectCRL > 0) line("Indirect CRL");
  if (idp->onlysomereasons != nullptr) print_reasons(out, "Only Some Reasons", idp->onlysomereasons, indent);
  if (idp->onlyattr > 0) line("Only Attribute Certificates");
  // Repeats the tests above in negated form, so the marker appears exactly when none of them
  // printed. A field added to the printout must be added here too. Flags count as set only above
  // zero.
  if (idp->distpoint == nullptr && idp->onlyuser <= 0 && idp->onlyCA <= 0 && idp->indirectCRL <= 0 &&
      idp->onlysomereasons == nullptr && idp->onlyattr <= 0) {
    line("<EMPTY>");
  }
  return 1;
}

}  // namespace

extern "C" const X509V3_EXT_METHOD v3_idp = {
    NID_X509v3_Issuing_Distribution_Point, X509V3_EXT_MULTILINE, ISSUING_DIST_POINT_item, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, v2i_idp, i2r_idp, nullptr, nullptr,
};
