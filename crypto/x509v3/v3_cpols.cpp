// Certificate policies from configuration text: policy identifiers, and
// policy sections with CPS pointers and user notices.
#include <cstring>
#include <string_view>

#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_cpols_print.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Parses the certificate policies value into a CERTIFICATEPOLICIES stack. r2i_certpol splits the
// text into items, policy_item makes one POLICYINFO from each identifier or "@section", and
// policy_section adds qualifiers, going one level deeper into notice_section for user notices.
// Sections are read through the context's database and given back with X509V3_section_free. Each
// level stops at its first error, frees what it built and returns null, so a partly filled policy
// never reaches the caller.
constexpr const char source_path[] = "crypto/x509v3/v3_cpols";

void raise(int func, int reason) { err_raise(ERR_LIB_X509V3, func, reason, source_path); }

// The refusal of one pair, which goes with the error as its data.
void refuse(int func, int reason, const CONF_VALUE* cnf) {
  raise(func, reason);
  x509v3_conf_err(cnf);
}

// ASN1_STRING_set copies the text and leaves the string's type alone, so callers can choose the
// type first and release the configuration afterwards.
bool set_text(ASN1_STRING* str, const char* text) {
  return ASN1_STRING_set(str, text, static_cast<int>(std::strlen(text))) != 0;
}

// A qualifier of the identifier's kind with nothing in it yet.
POLICYQUALINFO* new_qualifier(int nid, int func) {
  POLICYQUALINFO* qual = POLICYQUALINFO_new();
  if (qual == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // The identifier tells which member of the union d is in use, so it is set before the callers
  // fill d and is there when the qualifier is freed.
  qual->pqualid = OBJ_nid2obj(nid);
  if (qual->pqualid == nullptr) {
    raise(func, ERR_R_INTERNAL_ERROR);
    POLICYQUALINFO_free(qual);
    return nullptr;
  }
  return qual;
}

// The explicit text's string type from the prefix before its first ":",
// and the text after it; without a known prefix, the whole value.
int explicit_text_type(const char** value) {
  // "UTF8:Hello" gives a UTF8String "Hello". In "Note: see below" the prefix "Note" is unknown, so
  // the whole text, colon included, becomes a VisibleString. The match is exact, including case.
  const char* colon = std::strchr(*value, ':');
  if (colon == nullptr) return V_ASN1_VISIBLESTRING;
  const std::string_view prefix(*value, static_cast<std::size_t>(colon - *value));
  int tag = 0;
  if (prefix == "UTF8" || prefix == "UTF8String") {
    tag = V_ASN1_UTF8STRING;
  } else if (prefix == "BMP" || prefix == "BMPSTRING") {
    tag = V_ASN1_BMPSTRING;
  } else if (prefix == "VISIBLE" || prefix == "VISIBLESTRING") {
    tag = V_ASN1_VISIBLESTRING;
  } else {
    return V_ASN1_VISIBLESTRING;
  }
  *value = colon + 1;
  return tag;
}

// The numbers are bare list items, so "1, 2" arrives as two pairs whose names are "1" and "2". On
// failure the numbers already pushed stay in nnums and go when its owner is freed.
bool nref_nos(STACK_OF(ASN1_INTEGER)* nnums, STACK_OF(CONF_VALUE)* nos) {
  for (int i = 0; i < sk_CONF_VALUE_num(nos); ++i) {
    ASN1_INTEGER* aint = s2i_ASN1_INTEGER(nullptr, sk_CONF_VALUE_value(nos, i)->name);
    if (aint == nullptr) {
      raise(X509V3_F_NREF_NOS, X509V3_R_INVALID_NUMBER);
      return false;
    }
    if (!sk_ASN1_INTEGER_push(nnums, aint)) {
      ASN1_INTEGER_free(aint);
      raise(X509V3_F_NREF_NOS, ERR_R_MALLOC_FAILURE);
      return false;
    }
  }
  return true;
}

// The notice's reference, created on first use.
NOTICEREF* notice_ref(USERNOTICE* notice) {
  if (notice->noticeref == nullptr) notice->noticeref = NOTICEREF_new();
  if (notice->noticeref == nullptr) raise(X509V3_F_NOTICE_SECTION, ERR_R_MALLOC_FAILURE);
  return notice->noticeref;
}

POLICYQUALINFO* notice_section(STACK_OF(CONF_VALUE)* unot, bool ia5org) {
  POLICYQUALINFO* qual = new_qualifier(NID_Policy_Qualifier_User_Notice, X509V3_F_NOTICE_SECTION);
  if (qual == nullptr) return nullptr;
  // The qualifier owns the notice from here, so freeing qual on failure releases the text,
  // reference and numbers with it.
  USERNOTICE* notice = qual->d.usernotice = USERNOTICE_new();
  // The reference needs both parts given in the section.
  bool organization = false, numbers = false;
  bool ok = notice != nullptr;
  if (!ok) raise(X509V3_F_NOTICE_SECTION, ERR_R_MALLOC_FAILURE);
  for (int i = 0; ok && i < sk_CONF_VALUE_num(unot); ++i) {
    const CONF_VALUE* cnf = sk_CONF_VALUE_value(unot, i);
    if (std::strcmp(cnf->name, "explicitText") == 0) {
      // A copy of the pointer is advanced, so cnf still holds the full value if it has to be
      // reported.
      const char* value = cnf->value;
      const int tag = explicit_text_type(&value);
      // The bytes go in unchanged: an odd count is no BMPString.
      if (tag == V_ASN1_BMPSTRING && std::strlen(value) % 2 != 0) {
        refuse(X509V3_F_NOTICE_SECTION, X509V3_R_INVALID_SYNTAX, cnf);
        ok = false;
      } else {
        ASN1_STRING_free(notice->exptext);
        // A repeated explicitText replaces the earlier one. The new pointer is stored even when
        // null, so the notice never keeps the freed string for POLICYQUALINFO_free to free again.
        notice->exptext = ASN1_STRING_type_new(tag);
        ok = notice->exptext != nullptr && set_text(notice->exptext, value);
        if (!ok) raise(X509V3_F_NOTICE_SECTION, ERR_R_MALLOC_FAILURE);
      }
    } else if (std::strcmp(cnf->name, "organization") == 0) {
      NOTICEREF* nref = notice_ref(notice);
      ok = nref != nullptr;
      if (ok) {
        // The default type is overridden before the text goes in; ia5org comes from the item list
        // in r2i_certpol.
        nref->organization->type = ia5org ? V_ASN1_IA5STRING : V_ASN1_VISIBLESTRING;
        ok = set_text(nref->organization, cnf->value);
        if (!ok) raise(X509V3_F_NOTICE_SECTION, ERR_R_MALLOC_FAILURE);
        organization = true;
      }
    } else if (std::strcmp(cnf->name, "noticeNumbers") == 0) {
      NOTICEREF* nref = notice_ref(notice);
      ok = nref != nullptr;
      if (ok) {
        STACK_OF(CONF_VALUE)* nos = X509V3_parse_list(cnf->value);
        if (nos == nullptr || sk_CONF_VALUE_num(nos) == 0) {
          refuse(X509V3_F_NOTICE_SECTION, X509V3_R_INVALID_NUMBERS, cnf);
          ok = false;
        } else {
          // Numbers are added to those already there, so a second noticeNumbers entry extends the
          // list.
          ok = nref_nos(nref->noticenos, nos);
          numbers = true;
        }
        x509v3_conf_list_free(nos);
      }
    } else {
      refuse(X509V3_F_NOTICE_SECTION, X509V3_R_INVALID_OPTION, cnf);
      ok = false;
    }
  }
  // A notice with only explicitText has no reference and passes. One with organization but no
  // noticeNumbers has created a reference and is refused.
  if (ok && notice->noticeref != nullptr && !(organization && numbers)) {
    raise(X509V3_F_NOTICE_SECTION, X509V3_R_NEED_ORGANIZATION_AND_NUMBERS);
    ok = false;
  }
  if (ok) return qual;
  POLICYQUALINFO_free(qual);
  return nullptr;
}

// Appends the qualifier to the policy's list (created on first use); the
// qualifier is freed when it cannot be.
bool add_qualifier(POLICYINFO* pol, POLICYQUALINFO* qual) {
  // Success hands qual to the policy and failure frees it, so the caller must not touch it after
  // either outcome.
  if (pol->qualifiers == nullptr) pol->qualifiers = sk_POLICYQUALINFO_new_null();
  if (pol->qualifiers == nullptr || !sk_POLICYQUALINFO_push(pol->qualifiers, qual)) {
    POLICYQUALINFO_free(qual);
    raise(X509V3_F_POLICY_SECTION, ERR_R_MALLOC_FAILURE);
    return false;
  }
  return true;
}

POLICYQUALINFO* cps_qualifier(const char* uri) {
  POLICYQUALINFO* qual = new_qualifier(NID_Policy_Qualifier_CPS, X509V3_F_POLICY_SECTION);
  if (qual == nullptr) return nullptr;
  qual->d.cpsuri = ASN1_IA5STRING_new();
  if (qual->d.cpsuri == nullptr || !set_text(qual->d.cpsuri, uri)) {
    raise(X509V3_F_POLICY_SECTION, ERR_R_MALLOC_FAILURE);
    POLICYQUALINFO_free(qual);
    return nullptr;
  }
  return qual;
}

// The section's pairs may come in any order, since the identifier is checked only after the loop.
// An unknown name is an error rather than being skipped.
POLICYINFO* policy_section(X509V3_CTX* ctx, STACK_OF(CONF_VALUE)* polstrs, bool ia5org) {
  POLICYINFO* pol = POLICYINFO_new();
  if (pol == nullptr) {
    raise(X509V3_F_POLICY_SECTION, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // A new record's identifier is the undefined object, never null.
  bool identified = false;
  bool ok = true;
  for (int i = 0; ok && i < sk_CONF_VALUE_num(polstrs); ++i) {
    const CONF_VALUE* cnf = sk_CONF_VALUE_value(polstrs, i);
    if (std::strcmp(cnf->name, "policyIdentifier") == 0) {
      ASN1_OBJECT* pobj = x509v3_txt2oid(cnf->value);
      ok = pobj != nullptr;
      if (ok) {
        // Releases the identifier set by an earlier policyIdentifier pair, so the last one counts.
        // The undefined object of a new record is static and is left alone by this call.
        ASN1_OBJECT_free(pol->policyid);
        pol->policyid = pobj;
        identified = true;
      } else {
        refuse(X509V3_F_POLICY_SECTION, X509V3_R_INVALID_OBJECT_IDENTIFIER, cnf);
      }
    } else if (name_cmp(cnf->name, "CPS") == 0) {
      POLICYQUALINFO* qual = cps_qualifier(cnf->value);
      ok = qual != nullptr && add_qualifier(pol, qual);
    } else if (name_cmp(cnf->name, "userNotice") == 0) {
      STACK_OF(CONF_VALUE)* unot = nullptr;
      // A notice has to be in a section of its own: "@notice1" reads section "notice1", and inline
      // text is refused.
      if (*cnf->value != '@') {
        refuse(X509V3_F_POLICY_SECTION, X509V3_R_EXPECTED_A_SECTION_NAME, cnf);
        ok = false;
      } else if ((unot = X509V3_get_section(ctx, cnf->value + 1)) == nullptr) {
        refuse(X509V3_F_POLICY_SECTION, X509V3_R_INVALID_SECTION, cnf);
        ok = false;
      } else {
        POLICYQUALINFO* qual = notice_section(unot, ia5org);
        // The notice holds copies of the section's text, so the section can go back before the
        // qualifier is attached, on success and failure alike.
        X509V3_section_free(ctx, unot);
        ok = qual != nullptr && add_qualifier(pol, qual);
      }
    } else {
      refuse(X509V3_F_POLICY_SECTION, X509V3_R_INVALID_OPTION, cnf);
      ok = false;
    }
  }
  // A section with only CPS or userNotice entries is refused here; without the flag it would yield
  // a policy with the undefined identifier.
  if (ok && !identified) {
    raise(X509V3_F_POLICY_SECTION, X509V3_R_NO_POLICY_IDENTIFIER);
    ok = false;
  }
  if (ok) return pol;
  POLICYINFO_free(pol);
  return nullptr;
}

// One item of the list: a policy section, or an identifier alone.
POLICYINFO* policy_item(X509V3_CTX* ctx, const CONF_VALUE* cnf, bool ia5org) {
  // "@pol1" reads section "pol1"; any other item must be an object identifier and gives a policy
  // without qualifiers.
  if (cnf->name[0] == '@') {
    STACK_OF(CONF_VALUE)* polsect = X509V3_get_section(ctx, cnf->name + 1);
    if (polsect == nullptr) {
      refuse(X509V3_F_R2I_CERTPOL, X509V3_R_INVALID_SECTION, cnf);
      return nullptr;
    }
    POLICYINFO* pol = policy_section(ctx, polsect, ia5org);
    X509V3_section_free(ctx, polsect);
    return pol;
  }
  ASN1_OBJECT* pobj = x509v3_txt2oid(cnf->name);
  if (pobj == nullptr) {
    refuse(X509V3_F_R2I_CERTPOL, X509V3_R_INVALID_OBJECT_IDENTIFIER, cnf);
    return nullptr;
  }
  POLICYINFO* pol = POLICYINFO_new();
  if (pol == nullptr) {
    ASN1_OBJECT_free(pobj);
    raise(X509V3_F_R2I_CERTPOL, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  ASN1_OBJECT_free(pol->policyid);
  pol->policyid = pobj;
  return pol;
}

void* r2i_certpol(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* ctx, const char* text) {
  STACK_OF(CONF_VALUE)* vals = X509V3_parse_list(text);
  if (vals == nullptr) {
    raise(X509V3_F_R2I_CERTPOL, ERR_R_X509V3_LIB);
    return nullptr;
  }
  const int num = sk_CONF_VALUE_num(vals);
  // Space for all items is reserved up front. An ia5org item takes a place in num but adds no
  // policy.
  CERTIFICATEPOLICIES* pols = sk_POLICYINFO_new_reserve(nullptr, num);
  bool ok = pols != nullptr;
  if (!ok) raise(X509V3_F_R2I_CERTPOL, ERR_R_MALLOC_FAILURE);
  // Organizations of the notices after this switch are IA5Strings.
  bool ia5org = false;
  for (int i = 0; ok && i < num; ++i) {
    const CONF_VALUE* cnf = sk_CONF_VALUE_value(vals, i);
    // Items are bare names. One with a colon, such as "a:b", is split into a name and a value and
    // is refused.
    if (cnf->value != nullptr || cnf->name == nullptr) {
      refuse(X509V3_F_R2I_CERTPOL, X509V3_R_INVALID_POLICY_IDENTIFIER, cnf);
      ok = false;
    } else if (std::strcmp(cnf->name, "ia5org") == 0) {
      // Only later items see the switch: "ia5org,@pol1" makes the organizations in pol1
      // IA5Strings, "@pol1,ia5org" leaves them VisibleStrings.
      ia5org = true;
    } else if (POLICYINFO* pol = policy_item(ctx, cnf, ia5org); pol == nullptr) {
      ok = false;
    } else if (!sk_POLICYINFO_push(pols, pol)) {
      POLICYINFO_free(pol);
      raise(X509V3_F_R2I_CERTPOL, ERR_R_MALLOC_FAILURE);
      ok = false;
    }
  }
  x509v3_conf_list_free(vals);
  if (ok) return pols;
  sk_POLICYINFO_pop_free(pols, POLICYINFO_free);
  return nullptr;
}

}  // namespace

// Of the parser slots only r2i is set, so do_ext_nconf reaches r2i_certpol only with a database in
// the context. The item entry makes do_ext_i2d encode the stack through ASN1_item_i2d.
extern "C" const X509V3_EXT_METHOD v3_cpols = {
    NID_X509v3_Certificate_Policies, 0, CERTIFICATEPOLICIES_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, i2r_certpol, r2i_certpol, nullptr,
};
