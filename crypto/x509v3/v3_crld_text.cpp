// Distribution point names and reason sets from configuration text, and the
// printing of a distribution point name.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_crld_text.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/err.h"
#include "tolvane/x509.h"

namespace {

// Reads distribution point names and reason lists from configuration text and prints names back.
// set_dist_point_name recognises the two name forms and leaves the parsing to gnames_from_sectname
// or relative_name, then stores the result in a new name record. Results reach the caller through
// pointers that must start out null, since a filled one is refused. Sections and parsed lists are
// borrowed for the length of a call and released before it returns.
constexpr const char source_path[] = "crypto/x509v3/v3_crld_text";

void raise(int func, int reason) { err_raise(ERR_LIB_X509V3, func, reason, source_path); }

// The entries of one RDN from a name section; null (raised where the cause
// is ours) when the section is missing, empty or spans several RDNs.
STACK_OF(X509_NAME_ENTRY)* relative_name(X509V3_CTX* ctx, const char* section) {
  if (section == nullptr) {
    raise(X509V3_F_SET_DIST_POINT_NAME, X509V3_R_MISSING_VALUE);
    return nullptr;
  }
  STACK_OF(CONF_VALUE)* dnsect = X509V3_get_section(ctx, section);
  if (dnsect == nullptr) {
    raise(X509V3_F_SET_DIST_POINT_NAME, X509V3_R_SECTION_NOT_FOUND);
    return nullptr;
  }
  X509_NAME* nm = X509_NAME_new();
  // A failed allocation and a failed fill both leave filled false, so n becomes 0 and the result
  // null.
  const bool filled = nm != nullptr && X509V3_NAME_from_section(nm, dnsect, MBSTRING_ASC) != 0;
  X509V3_section_free(ctx, dnsect);
  const int n = filled ? X509_NAME_entry_count(nm) : 0;
  STACK_OF(X509_NAME_ENTRY)* rnm = nullptr;
  // RDNs are numbered from 0, so a last entry above 0 proves there is more than one. Names "CN"
  // and "OU" get 0 and 1 and are rejected; "CN" and "+OU" share 0 and pass.
  if (n > 0 && X509_NAME_ENTRY_set(X509_NAME_get_entry(nm, n - 1)) != 0) {
    raise(X509V3_F_SET_DIST_POINT_NAME, X509V3_R_INVALID_MULTIPLE_RDNS);
  } else if (n > 0) {
    rnm = sk_X509_NAME_ENTRY_new_null();
    for (int i = 0; rnm != nullptr && i < n; ++i) {
      // Copied because nm, which owns the originals, is freed below.
      X509_NAME_ENTRY* ne = X509_NAME_ENTRY_dup(X509_NAME_get_entry(nm, i));
      if (ne == nullptr || !sk_X509_NAME_ENTRY_push(rnm, ne)) {
        // Either ne is null, which is harmless to free, or the push failed and no list owns it.
        // Setting rnm to null ends the loop.
        X509_NAME_ENTRY_free(ne);
        sk_X509_NAME_ENTRY_pop_free(rnm, X509_NAME_ENTRY_free);
        rnm = nullptr;
      }
    }
  }
  X509_NAME_free(nm);
  return rnm;
}

}  // namespace

GENERAL_NAMES* gnames_from_sectname(X509V3_CTX* ctx, char* sect) {
  if (sect == nullptr) {
    raise(X509V3_F_GNAMES_FROM_SECTNAME, X509V3_R_MISSING_VALUE);
    return nullptr;
  }
  // "@alt" reads section alt, while "URI:x,DNS:y" is parsed as a list in place. The two kinds are
  // released by different functions, so the flag is kept for later.
  const bool is_section = sect[0] == '@';
  STACK_OF(CONF_VALUE)* gnsect = is_section ? X509V3_get_section(ctx, sect + 1) : X509V3_parse_list(sect);
  if (gnsect == nullptr) {
    raise(X509V3_F_GNAMES_FROM_SECTNAME, X509V3_R_SECTION_NOT_FOUND);
    return nullptr;
  }
  GENERAL_NAMES* gens = v2i_GENERAL_NAMES(nullptr, ctx, gnsect);
  if (is_section) {
    X509V3_section_free(ctx, gnsect);
  } else {
    x509v3_conf_list_free(gnsect);
  }
  // Null if any conversion failed; the source pairs are gone by now either way.
  return gens;
}

// The value is parsed before *pdp is looked at, so a second name for the same point is parsed in
// full and then refused.
int set_dist_point_name(DIST_POINT_NAME** pdp, X509V3_CTX* ctx, CONF_VALUE* cnf) {
  GENERAL_NAMES* fnm = nullptr;
  STACK_OF(X509_NAME_ENTRY)* rnm = nullptr;
  if (std::strcmp(cnf->name, "fullname") == 0) {
    fnm = gnames_from_sectname(ctx, cnf->value);
    if (fnm == nullptr) return -1;
  } else if (std::strcmp(cnf->name, "relativename") == 0) {
    rnm = relative_name(ctx, cnf->value);
    if (rnm == nullptr) return -1;
  } else {
    return 0;
  }
  // A point has one name, full or relative; giving both, or one of them twice, ends here.
  if (*pdp != nullptr) {
    raise(X509V3_F_SET_DIST_POINT_NAME, X509V3_R_DISTPOINT_ALREADY_SET);
  } else if ((*pdp = DIST_POINT_NAME_new()) == nullptr) {
    raise(X509V3_F_SET_DIST_POINT_NAME, ERR_R_MALLOC_FAILURE);
  } else if (fnm != nullptr) {
    (*pdp)->type = 0;
    (*pdp)->name.fullname = fnm;
    return 1;
  } else {
    (*pdp)->type = 1;
    (*pdp)->name.relativename = rnm;
    return 1;
  }
  // Reached on failure only. One of the two is null and freeing it does nothing; after success the
  // name record owns the parsed value.
  sk_GENERAL_NAME_pop_free(fnm, GENERAL_NAME_free);
  sk_X509_NAME_ENTRY_pop_free(rnm, X509_NAME_ENTRY_free);
  return -1;
}

// A target already filled gives 0 with no error raised. After a bad name, *preas may keep the bits
// set before it, and releasing them is left to its owner.
int set_reasons(ASN1_BIT_STRING** preas, const CONF_VALUE* cnf, int func) {
  if (*preas != nullptr) return 0;
  if (cnf->value == nullptr) {
    raise(func, X509V3_R_MISSING_VALUE);
    return 0;
  }
  STACK_OF(CONF_VALUE)* rsk = X509V3_parse_list(cnf->value);
  if (rsk == nullptr) return 0;
  bool ok = true;
  for (int i = 0; ok && i < sk_CONF_VALUE_num(rsk); ++i) {
    const char* bnam = sk_CONF_VALUE_value(rsk, i)->name;
    const BIT_STRING_BITNAME* pbn = x509v3_reason_flags;
    while (pbn->sname != nullptr && std::strcmp(pbn->sname, bnam) != 0) ++pbn;
    // The search ran to the end row. Names must match the short form exactly, case included:
    // "keyCompromise" sets bit 1, "keycompromise" fails.
    if (pbn->sname == nullptr) {
      raise(func, X509V3_R_INVALID_NAME);
      x509v3_conf_err(sk_CONF_VALUE_value(rsk, i));
      ok = false;
    } else if (*preas == nullptr && (*preas = ASN1_BIT_STRING_new()) == nullptr) {
      raise(func, ERR_R_MALLOC_FAILURE);
      ok = false;
    } else if (!ASN1_BIT_STRING_set_bit(*preas, pbn->bitnum, 1)) {
      raise(func, ERR_R_MALLOC_FAILURE);
      ok = false;
    }
  }
  x509v3_conf_list_free(rsk);
  return ok ? 1 : 0;
}

void print_gens(BIO* out, GENERAL_NAMES* gens, int indent) {
  for (int i = 0; i < sk_GENERAL_NAME_num(gens); ++i) {
    BIO_printf(out, "%*s", indent + 2, "");
    GENERAL_NAME_print(out, sk_GENERAL_NAME_value(gens, i));
    BIO_puts(out, "\n");
  }
}

// Returns 0 only when the temporary name cannot be built, and then nothing has been printed. Any
// type other than 0 is read as a relative name.
int print_distpoint(BIO* out, DIST_POINT_NAME* dpn, int indent) {
  if (dpn->type == 0) {
    BIO_printf(out, "%*sFull Name:\n", indent, "");
    print_gens(out, dpn->name.fullname, indent);
    return 1;
  }
  // The entries form one RDN: each after the first joins the one before.
  X509_NAME* ntmp = X509_NAME_new();
  if (ntmp == nullptr) return 0;
  for (int i = 0; i < sk_X509_NAME_ENTRY_num(dpn->name.relativename); ++i) {
    // Set 0 opens a new RDN and -1 joins the previous one, so the entries print joined by " + ".
    // The entry is copied, and dpn keeps its own.
    if (!X509_NAME_add_entry(ntmp, sk_X509_NAME_ENTRY_value(dpn->name.relativename, i), -1, i == 0 ? 0 : -1)) {
      X509_NAME_free(ntmp);
      return 0;
    }
  }
  BIO_printf(out, "%*sRelative Name:\n%*s", indent, "", indent + 2, "");
  X509_NAME_print_ex(out, ntmp, 0, XN_FLAG_ONELINE);
  BIO_puts(out, "\n");
  X509_NAME_free(ntmp);
  return 1;
}
