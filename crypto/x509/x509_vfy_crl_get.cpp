// The built-in CRL retrieval: the context's CRLs and the store's are
// scored for the certificate (issuer, scope, time, critical extensions,
// reasons still uncovered), the best is taken, with a delta CRL for it
// when deltas are in use.
#include "crypto/x509/x509_crl_local.h"
#include "crypto/x509/x509_local.h"
#include "crypto/x509/x509_vfy_crl_local.h"
#include "crypto/x509/x509_vfy_local.h"
#include "frame/callback.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// The CRL chosen so far for one certificate; crl and delta hold references.
struct crl_choice {
  X509_CRL* crl = nullptr;
  X509_CRL* delta = nullptr;
  X509* issuer = nullptr;
  int score = 0;
  unsigned int reasons = 0;
};

unsigned long verify_flags(X509_STORE_CTX* ctx) { return ctx->param->flags; }

bool akid_matches(X509* candidate, AUTHORITY_KEYID* akid) {
  X509_get_extension_flags(candidate);  // the key identifier is cached there
  return X509_check_akid(candidate, akid) == 0;
}

// Looks for the CRL's issuer: first x's issuer in the chain, then the chain
// above it by name, then (extended support) the untrusted certificates.
void find_crl_issuer(X509_STORE_CTX* ctx, X509** pissuer, int* pscore, X509_CRL* crl) {
  auto* akid = static_cast<AUTHORITY_KEYID*>(crl->akid);
  const X509_NAME* name = X509_CRL_get_issuer(crl);
  const int last = sk_X509_num(ctx->chain) - 1;
  int c = ctx->error_depth < last ? ctx->error_depth + 1 : ctx->error_depth;
  X509* candidate = sk_X509_value(ctx->chain, c);
  if (candidate != nullptr && akid_matches(candidate, akid) && (*pscore & CRL_SCORE_ISSUER_NAME)) {
    *pscore |= CRL_SCORE_AKID | CRL_SCORE_ISSUER_CERT;
    *pissuer = candidate;
    return;
  }
  for (++c; c <= last; ++c) {
    candidate = sk_X509_value(ctx->chain, c);
    if (X509_NAME_cmp(X509_get_subject_name(candidate), name) != 0) continue;
    if (akid_matches(candidate, akid)) {
      *pscore |= CRL_SCORE_AKID | CRL_SCORE_SAME_PATH;
      *pissuer = candidate;
      return;
    }
  }
  if (!(verify_flags(ctx) & X509_V_FLAG_EXTENDED_CRL_SUPPORT)) return;
  for (int i = 0; i < sk_X509_num(ctx->untrusted); ++i) {
    candidate = sk_X509_value(ctx->untrusted, i);
    if (X509_NAME_cmp(X509_get_subject_name(candidate), name) != 0) continue;
    if (akid_matches(candidate, akid)) {
      *pscore |= CRL_SCORE_AKID;
      *pissuer = candidate;
      return;
    }
  }
}

// Whether one of the names is a directory name equal to name.
bool names_hold_directory_name(GENERAL_NAMES* names, const X509_NAME* name) {
  for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
    const GENERAL_NAME* gen = sk_GENERAL_NAME_value(names, i);
    if (gen->type == GEN_DIRNAME && X509_NAME_cmp(gen->d.directoryName, name) == 0) return true;
  }
  return false;
}

// A certificate's distribution point name against the CRL's: an absent
// one matches anything.
bool distribution_point_names_match(DIST_POINT_NAME* a, DIST_POINT_NAME* b) {
  if (a == nullptr || b == nullptr) return true;
  if (a->type == 1 || b->type == 1) {
    if ((a->type == 1 && a->dpname == nullptr) || (b->type == 1 && b->dpname == nullptr)) return false;
    if (a->type == 1 && b->type == 1) return X509_NAME_cmp(a->dpname, b->dpname) == 0;
    return a->type == 1 ? names_hold_directory_name(b->name.fullname, a->dpname)
                        : names_hold_directory_name(a->name.fullname, b->dpname);
  }
  for (int i = 0; i < sk_GENERAL_NAME_num(a->name.fullname); ++i) {
    for (int j = 0; j < sk_GENERAL_NAME_num(b->name.fullname); ++j) {
      if (GENERAL_NAME_cmp(sk_GENERAL_NAME_value(a->name.fullname, i), sk_GENERAL_NAME_value(b->name.fullname, j)) == 0)
        return true;
    }
  }
  return false;
}

// Whether the distribution point's CRL issuer is the CRL's.
bool crl_issuer_of_point(const DIST_POINT* dp, X509_CRL* crl, int score) {
  if (dp->CRLissuer == nullptr) return (score & CRL_SCORE_ISSUER_NAME) != 0;
  return names_hold_directory_name(dp->CRLissuer, X509_CRL_get_issuer(crl));
}

// Whether the CRL's scope covers x; *preasons the reasons it covers then.
bool crl_covers(X509* x, X509_CRL* crl, int score, unsigned int* preasons) {
  if (crl->idp_flags & IDP_ONLYATTR) return false;
  if (x->ex_flags & EXFLAG_CA) {
    if (crl->idp_flags & IDP_ONLYUSER) return false;
  } else if (crl->idp_flags & IDP_ONLYCA) {
    return false;
  }
  *preasons = static_cast<unsigned int>(crl->idp_reasons);
  auto* idp = static_cast<ISSUING_DIST_POINT*>(crl->idp);
  for (int i = 0; i < sk_DIST_POINT_num(x->crldp); ++i) {
    const DIST_POINT* dp = sk_DIST_POINT_value(x->crldp, i);
    if (!crl_issuer_of_point(dp, crl, score)) continue;
    if (idp == nullptr || distribution_point_names_match(dp->distpoint, idp->distpoint)) {
      *preasons &= static_cast<unsigned int>(dp->dp_reasons);
      return true;
    }
  }
  return (idp == nullptr || idp->distpoint == nullptr) && (score & CRL_SCORE_ISSUER_NAME);
}

// The CRL's score for x, 0 when it cannot be used; *preasons (the reasons
// covered so far) gains those it covers.
int crl_score(X509_STORE_CTX* ctx, X509** pissuer, unsigned int* preasons, X509_CRL* crl, X509* x) {
  const unsigned long flags = verify_flags(ctx);
  unsigned int reasons = *preasons;
  if (crl->idp_flags & IDP_INVALID) return 0;
  // A delta CRL lists only the changes since its base: taken for a full
  // CRL, it would pass what the base revokes.
  if (crl->base_crl_number != nullptr) return 0;
  if (!(flags & X509_V_FLAG_EXTENDED_CRL_SUPPORT)) {
    if (crl->idp_flags & (IDP_INDIRECT | IDP_REASONS)) return 0;
  } else if ((crl->idp_flags & IDP_REASONS) && !(static_cast<unsigned int>(crl->idp_reasons) & ~reasons)) {
    return 0;
  }
  int score = 0;
  if (X509_NAME_cmp(X509_get_issuer_name(x), X509_CRL_get_issuer(crl)) != 0) {
    if (!(crl->idp_flags & IDP_INDIRECT)) return 0;
  } else {
    score |= CRL_SCORE_ISSUER_NAME;
  }
  if (!(crl->flags & EXFLAG_CRITICAL)) score |= CRL_SCORE_NOCRITICAL;
  if (check_crl_time(ctx, crl, 0)) score |= CRL_SCORE_TIME;
  find_crl_issuer(ctx, pissuer, &score, crl);
  if (!(score & CRL_SCORE_AKID)) return 0;
  unsigned int covered = 0;
  if (crl_covers(x, crl, score, &covered)) {
    if (!(covered & ~reasons)) return 0;
    reasons |= covered;
    score |= CRL_SCORE_SCOPE;
  }
  *preasons = reasons;
  return score;
}

// Whether delta is a delta CRL for base.
bool is_delta_for(X509_CRL* delta, X509_CRL* base) {
  if (delta->base_crl_number == nullptr || delta->crl_number == nullptr || base->crl_number == nullptr) return false;
  if (X509_NAME_cmp(X509_CRL_get_issuer(delta), X509_CRL_get_issuer(base)) != 0) return false;
  if (!crl_extension_match(delta, base, NID_X509v3_Authority_Key_Identifier)) return false;
  if (!crl_extension_match(delta, base, NID_X509v3_Issuing_Distribution_Point)) return false;
  if (ASN1_INTEGER_cmp(delta->base_crl_number, base->crl_number) > 0) return false;
  return ASN1_INTEGER_cmp(delta->crl_number, base->crl_number) > 0;
}

void find_delta(X509_STORE_CTX* ctx, crl_choice* choice, X509* x, STACK_OF(X509_CRL)* crls) {
  if (!(verify_flags(ctx) & X509_V_FLAG_USE_DELTAS)) return;
  if (!((x->ex_flags | static_cast<uint32_t>(choice->crl->flags)) & EXFLAG_FRESHEST)) return;
  for (int i = 0; i < sk_X509_CRL_num(crls); ++i) {
    X509_CRL* delta = sk_X509_CRL_value(crls, i);
    if (!is_delta_for(delta, choice->crl) || !X509_CRL_up_ref(delta)) continue;
    if (check_crl_time(ctx, delta, 0)) choice->score |= CRL_SCORE_TIME_DELTA;
    choice->delta = delta;
    return;
  }
}

// Lets the best CRL of crls for x replace the one chosen so far: true when
// the choice is now good enough to stop looking.
bool select_crl(X509_STORE_CTX* ctx, crl_choice* choice, X509* x, STACK_OF(X509_CRL)* crls) {
  X509_CRL* best = nullptr;
  X509* best_issuer = nullptr;
  int best_score = choice->score;
  unsigned int best_reasons = 0;
  for (int i = 0; i < sk_X509_CRL_num(crls); ++i) {
    X509_CRL* crl = sk_X509_CRL_value(crls, i);
    X509* issuer = nullptr;
    unsigned int reasons = ctx->current_reasons;
    const int score = crl_score(ctx, &issuer, &reasons, crl, x);
    if (score == 0 || score < best_score) continue;
    // Of two equally good CRLs the one issued later.
    X509_CRL* rival = best != nullptr ? best : choice->crl;
    if (score == best_score && rival != nullptr) {
      int days = 0;
      int secs = 0;
      if (!ASN1_TIME_diff(&days, &secs, X509_CRL_get0_lastUpdate(rival), X509_CRL_get0_lastUpdate(crl))) continue;
      if (days <= 0 && secs <= 0) continue;
    }
    best = crl;
    best_issuer = issuer;
    best_score = score;
    best_reasons = reasons;
  }
  if (best != nullptr && X509_CRL_up_ref(best)) {
    X509_CRL_free(choice->crl);
    X509_CRL_free(choice->delta);
    choice->crl = best;
    choice->delta = nullptr;
    choice->issuer = best_issuer;
    choice->score = best_score;
    choice->reasons = best_reasons;
    find_delta(ctx, choice, x, crls);
  }
  return choice->crl != nullptr && choice->score >= CRL_SCORE_VALID;
}

}  // namespace

int crl_extension_match(X509_CRL* a, X509_CRL* b, int nid) {
  ASN1_OCTET_STRING* values[2] = {nullptr, nullptr};
  X509_CRL* crls[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    const int i = X509_CRL_get_ext_by_NID(crls[k], nid, -1);
    if (i < 0) continue;
    // Twice in one CRL: which of them would count?
    if (X509_CRL_get_ext_by_NID(crls[k], nid, i) >= 0) return 0;
    values[k] = X509_EXTENSION_get_data(X509_CRL_get_ext(crls[k], i));
  }
  if (values[0] == nullptr || values[1] == nullptr) return values[0] == values[1];
  return ASN1_OCTET_STRING_cmp(values[0], values[1]) == 0;
}

int crl_get_default(X509_STORE_CTX* ctx, X509_CRL** pcrl, X509_CRL** pdelta, X509* x) {
  crl_choice choice;
  choice.reasons = ctx->current_reasons;
  if (!select_crl(ctx, &choice, x, ctx->crls)) {
    STACK_OF(X509_CRL)* found = ctx->lookup_crls != nullptr
                                    ? frame::invoke_callback(ctx->lookup_crls, ctx, X509_get_issuer_name(x))
                                    : nullptr;
    if (found != nullptr) select_crl(ctx, &choice, x, found);
    sk_X509_CRL_pop_free(found, X509_CRL_free);
  }
  if (choice.crl == nullptr) return 0;
  ctx->current_issuer = choice.issuer;
  ctx->current_crl_score = choice.score;
  ctx->current_reasons = choice.reasons;
  *pcrl = choice.crl;
  *pdelta = choice.delta;
  return 1;
}
