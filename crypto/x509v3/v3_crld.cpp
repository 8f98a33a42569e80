// CRL distribution points and the freshest CRL: the places a certificate's
// CRLs are published, built from configuration pairs and printed.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_crld_text.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Turns configuration pairs into a list of distribution points and prints such a list. v2i_crld
// makes one point per pair, through crld_name when the pair has a value and through crld_section
// when it merely names a section. A point belongs to the function building it until it is pushed
// on the list, and one failure discards the whole list. Both method records at the end share these
// two conversions and differ in their NID.
constexpr const char source_path[] = "crypto/x509v3/v3_crld";

void raise(int reason) { err_raise(ERR_LIB_X509V3, X509V3_F_V2I_CRLD, reason, source_path); }

// A point from a section's pairs; pairs of other names are ignored.
DIST_POINT* crld_section(X509V3_CTX* ctx, STACK_OF(CONF_VALUE)* nval) {
  DIST_POINT* point = DIST_POINT_new();
  if (point == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(nval); ++i) {
    CONF_VALUE* cnf = sk_CONF_VALUE_value(nval, i);
    bool ok = true;
    // Above 0 the pair was a name and is stored, below 0 it was a name but failed, and 0 means it
    // is some other pair, to be tried against the names below.
    const int ret = set_dist_point_name(&point->distpoint, ctx, cnf);
    if (ret != 0) {
      ok = ret > 0;
    } else if (std::strcmp(cnf->name, "reasons") == 0) {
      // A second "reasons" pair fails here, because set_reasons refuses a target that is already
      // filled.
      ok = set_reasons(&point->reasons, cnf, X509V3_F_V2I_CRLD) != 0;
    } else if (std::strcmp(cnf->name, "CRLissuer") == 0) {
      point->CRLissuer = gnames_from_sectname(ctx, cnf->value);
      ok = point->CRLissuer != nullptr;
    }
    if (!ok) {
      // Releases whatever earlier pairs had already put into the point.
      DIST_POINT_free(point);
      return nullptr;
    }
  }
  return point;
}

// A point whose full name is the one general name of the pair.
DIST_POINT* crld_name(const X509V3_EXT_METHOD* method, X509V3_CTX* ctx, CONF_VALUE* cnf) {
  GENERAL_NAME* gen = v2i_GENERAL_NAME(method, ctx, cnf);
  if (gen == nullptr) return nullptr;
  GENERAL_NAMES* gens = GENERAL_NAMES_new();
  const bool held = gens != nullptr && sk_GENERAL_NAME_push(gens, gen) != 0;
  DIST_POINT* point = DIST_POINT_new();
  // The order of the tests matters: the inner name is created only once the list holds gen and
  // point is known to be non-null.
  if (!held || point == nullptr || (point->distpoint = DIST_POINT_NAME_new()) == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    // After a failed push no list owns gen, so it is freed by itself. Once pushed, it goes with
    // gens, and freeing it here too would be a double free.
    if (!held) GENERAL_NAME_free(gen);
    GENERAL_NAMES_free(gens);
    DIST_POINT_free(point);
    return nullptr;
  }
  // Type 0 selects the fullname member of the union; from here on gens belongs to the point.
  point->distpoint->type = 0;
  point->distpoint->name.fullname = gens;
  return point;
}

void* v2i_crld(const X509V3_EXT_METHOD* method, X509V3_CTX* ctx, STACK_OF(CONF_VALUE)* nval) {
  const int num = sk_CONF_VALUE_num(nval);
  STACK_OF(DIST_POINT)* crld = sk_DIST_POINT_new_reserve(nullptr, num);
  if (crld == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  for (int i = 0; i < num; ++i) {
    CONF_VALUE* cnf = sk_CONF_VALUE_value(nval, i);
    DIST_POINT* point = nullptr;
    // A pair "URI" with a value becomes a point with that one name; a bare "dp1" is looked up as
    // section dp1.
    if (cnf->value != nullptr) {
      point = crld_name(method, ctx, cnf);
    } else if (STACK_OF(CONF_VALUE)* dpsect = X509V3_get_section(ctx, cnf->name); dpsect == nullptr) {
      raise(X509V3_R_SECTION_NOT_FOUND);
      ERR_add_error_data(2, "section=", cnf->name);
    } else {
      point = crld_section(ctx, dpsect);
      // The section is released whether or not a point came of it; the reason has been raised by
      // then or by the calls below.
      X509V3_section_free(ctx, dpsect);
    }
    if (point == nullptr) {
      sk_DIST_POINT_pop_free(crld, DIST_POINT_free);
      return nullptr;
    }
    // Room for num entries was reserved above, so this push needs no new memory.
    sk_DIST_POINT_push(crld, point);
  }
  return crld;
}

// Each point starts with an empty line, and its absent parts are skipped without a word. The
// result is 1.
int i2r_crld(const X509V3_EXT_METHOD* /*method*/, void* pcrldp, BIO* out, int indent) {
  auto* crld = static_cast<STACK_OF(DIST_POINT)*>(pcrldp);
  for (int i = 0; i < sk_DIST_POINT_num(crld); ++i) {
    DIST_POINT* point = sk_DIST_POINT_value(crld, i);
    BIO_puts(out, "\n");
    if (point->distpoint != nullptr) print_distpoint(out, point->distpoint, indent);
    if (point->reasons != nullptr) print_reasons(out, "Reasons", point->reasons, indent);
    if (point->CRLissuer != nullptr) {
      BIO_printf(out, "%*sCRL Issuer:\n", indent, "");
      print_gens(out, point->CRLissuer, indent);
    }
  }
  return 1;
}

}  // namespace

// With an item accessor present, x509v3_ext_value_d2i decodes through it, so the separate new,
// free, d2i and i2d slots stay null.
extern "C" const X509V3_EXT_METHOD v3_crld = {
    NID_X509v3_CRL_Distribution_Points, 0, CRL_DIST_POINTS_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, v2i_crld, i2r_crld, nullptr, nullptr,
};

extern "C" const X509V3_EXT_METHOD v3_freshest_crl = {
    NID_X509v3_Freshest_CRL, 0, CRL_DIST_POINTS_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, v2i_crld, i2r_crld, nullptr, nullptr,
};
