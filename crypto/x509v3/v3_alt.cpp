// The subject and issuer alternative name and certificate issuer methods:
// general names from configuration pairs, with the subject's e-mail
// addresses or the issuer's alternative names copied on request.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/objects.h"
#include "tolvane/x509.h"
#include "tolvane/x509v3.h"

namespace {

// Builds lists of general names from configuration pairs and turns decoded lists back into pairs.
// alt_names drives both builders: it first offers a pair to a lambda, which may copy names from
// the context, and otherwise parses the pair as a single name. The lambda answers 1 for handled, 0
// for not special and -1 for failure, and one failure discards the whole list. The method tables
// at the end share the output function and differ in how, or whether, they build from
// configuration.
constexpr const char source_path[] = "crypto/x509v3/v3_alt";

void raise(int func, int reason) { err_raise(ERR_LIB_X509V3, func, reason, source_path); }

// The subject's emailAddress entries as e-mail names; with move_p they
// also leave the subject name.
bool copy_email(X509V3_CTX* ctx, GENERAL_NAMES* gens, bool move_p) {
  // A test context need not have a subject, so the copy succeeds and adds nothing.
  if (ctx != nullptr && ctx->flags == X509V3_CTX_TEST) return true;
  if (ctx == nullptr || (ctx->subject_cert == nullptr && ctx->subject_req == nullptr)) {
    raise(X509V3_F_COPY_EMAIL, X509V3_R_NO_SUBJECT_DETAILS);
    return false;
  }
  // A certificate wins when the context has both. The name is not a copy, so a move changes the
  // certificate or request itself.
  X509_NAME* nm = ctx->subject_cert != nullptr ? X509_get_subject_name(ctx->subject_cert)
                                                : X509_REQ_get_subject_name(ctx->subject_req);
  if (nm == nullptr) {
    raise(X509V3_F_COPY_EMAIL, X509V3_R_NO_SUBJECT_DETAILS);
    return false;
  }
  int i = -1;
  while ((i = X509_NAME_get_index_by_NID(nm, NID_emailAddress, i)) >= 0) {
    X509_NAME_ENTRY* ne = X509_NAME_get_entry(nm, i);
    ASN1_IA5STRING* email = ASN1_STRING_dup(X509_NAME_ENTRY_get_data(ne));
    GENERAL_NAME* gen = email != nullptr ? GENERAL_NAME_new() : nullptr;
    // gen is still empty here, so on failure it and email are freed separately; once email is
    // stored below, gen owns it.
    if (gen == nullptr || !sk_GENERAL_NAME_push(gens, gen)) {
      GENERAL_NAME_free(gen);
      ASN1_IA5STRING_free(email);
      raise(X509V3_F_COPY_EMAIL, ERR_R_MALLOC_FAILURE);
      return false;
    }
    gen->d.ia5 = email;
    gen->type = GEN_EMAIL;
    if (move_p) {
      X509_NAME_ENTRY_free(X509_NAME_delete_entry(nm, i));
      // Deleting shifts later entries down by one. With e-mail entries at 2 and 3, the second
      // moves to 2, and i = 1 makes the next search start there.
      --i;
    }
  }
  return true;
}

// The issuer certificate's subject alternative names, appended.
bool copy_issuer(X509V3_CTX* ctx, GENERAL_NAMES* gens) {
  if (ctx != nullptr && ctx->flags == X509V3_CTX_TEST) return true;
  if (ctx == nullptr || ctx->issuer_cert == nullptr) {
    raise(X509V3_F_COPY_ISSUER, X509V3_R_NO_ISSUER_DETAILS);
    return false;
  }
  const int i = X509_get_ext_by_NID(ctx->issuer_cert, NID_X509v3_Subject_Alternative_Name, -1);
  // An issuer without alternative names is no error; nothing is added.
  if (i < 0) return true;
  auto* ialt = static_cast<GENERAL_NAMES*>(X509V3_EXT_d2i(X509_get_ext(ctx->issuer_cert, i)));
  if (ialt == nullptr) {
    raise(X509V3_F_COPY_ISSUER, X509V3_R_ISSUER_DECODE_ERROR);
    return false;
  }
  const int num = sk_GENERAL_NAME_num(ialt);
  // Room is made up front so that the pushes below cannot fail halfway, with names held by both
  // lists.
  if (!sk_GENERAL_NAME_reserve(gens, num)) {
    raise(X509V3_F_COPY_ISSUER, ERR_R_MALLOC_FAILURE);
    GENERAL_NAMES_free(ialt);
    return false;
  }
  for (int j = 0; j < num; ++j) sk_GENERAL_NAME_push(gens, sk_GENERAL_NAME_value(ialt, j));
  // Frees the stack alone, since its names now belong to gens.
  sk_GENERAL_NAME_free(ialt);
  return true;
}

// The general names of the pairs; a pair for which take_special answers
// (e-mail or issuer copies) is handled there instead.
template <class Special>
void* alt_names(const X509V3_EXT_METHOD* method, X509V3_CTX* ctx, STACK_OF(CONF_VALUE)* nval, int func,
                Special take_special) {
  const int num = sk_CONF_VALUE_num(nval);
  // One slot per pair is only a starting size: a copy can add several names or none, so later
  // pushes are still checked.
  GENERAL_NAMES* gens = sk_GENERAL_NAME_new_reserve(nullptr, num);
  if (gens == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  for (int i = 0; i < num; ++i) {
    CONF_VALUE* cnf = sk_CONF_VALUE_value(nval, i);
    int special = take_special(cnf, gens);
    if (special == 0) {
      GENERAL_NAME* gen = v2i_GENERAL_NAME(method, ctx, cnf);
      special = gen != nullptr && sk_GENERAL_NAME_push(gens, gen) ? 1 : -1;
      if (special < 0) GENERAL_NAME_free(gen);
    }
    if (special < 0) {
      sk_GENERAL_NAME_pop_free(gens, GENERAL_NAME_free);
      return nullptr;
    }
  }
  return gens;
}

bool value_is(const CONF_VALUE* cnf, const char* word) {
  return cnf->value != nullptr && std::strcmp(cnf->value, word) == 0;
}

void* v2i_subject_alt(const X509V3_EXT_METHOD* method, X509V3_CTX* ctx, STACK_OF(CONF_VALUE)* nval) {
  return alt_names(method, ctx, nval, X509V3_F_V2I_SUBJECT_ALT, [ctx](const CONF_VALUE* cnf, GENERAL_NAMES* gens) {
    if (name_cmp(cnf->name, "email") != 0) return 0;
    if (value_is(cnf, "copy")) return copy_email(ctx, gens, false) ? 1 : -1;
    if (value_is(cnf, "move")) return copy_email(ctx, gens, true) ? 1 : -1;
    // An email pair with any other value is left to v2i_GENERAL_NAME as an ordinary name.
    return 0;
  });
}

void* v2i_issuer_alt(const X509V3_EXT_METHOD* method, X509V3_CTX* ctx, STACK_OF(CONF_VALUE)* nval) {
  return alt_names(method, ctx, nval, X509V3_F_V2I_ISSUER_ALT, [ctx](const CONF_VALUE* cnf, GENERAL_NAMES* gens) {
    if (name_cmp(cnf->name, "issuer") != 0 || !value_is(cnf, "copy")) return 0;
    return copy_issuer(ctx, gens) ? 1 : -1;
  });
}

// Fits the typed i2v_GENERAL_NAMES to the table's void pointer slot; the const cast is there
// because that function takes a non-const method.
STACK_OF(CONF_VALUE)* i2v_names(const X509V3_EXT_METHOD* method, void* ext, STACK_OF(CONF_VALUE)* extlist) {
  return i2v_GENERAL_NAMES(const_cast<X509V3_EXT_METHOD*>(method), static_cast<GENERAL_NAMES*>(ext), extlist);
}

}  // namespace

extern "C" const X509V3_EXT_METHOD v3_alt_subject = {
    NID_X509v3_Subject_Alternative_Name, 0, GENERAL_NAMES_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, i2v_names, v2i_subject_alt, nullptr, nullptr, nullptr,
};

extern "C" const X509V3_EXT_METHOD v3_alt_issuer = {
    NID_X509v3_Issuer_Alternative_Name, 0, GENERAL_NAMES_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, i2v_names, v2i_issuer_alt, nullptr, nullptr, nullptr,
};

// With no v2i function, this list can be shown as pairs but not built from them.
extern "C" const X509V3_EXT_METHOD v3_alt_certificate_issuer = {
    NID_X509v3_Certificate_Issuer, 0, GENERAL_NAMES_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, i2v_names, nullptr, nullptr, nullptr, nullptr,
};
