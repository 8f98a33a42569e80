// The name constraints extension as configuration text and as printed
// text: "permitted;TYPE" and "excluded;TYPE" pairs, each one subtree.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/bio.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

// Turns name constraints from configuration pairs into a record, and a record into printed text.
// For each pair, v2i_NAME_CONSTRAINTS has chosen_list pick the target list and the general-name
// kind, fills a new subtree through the general-name parser and pushes it on that list. For
// printing, i2r_NAME_CONSTRAINTS walks the permitted list and then the excluded one; IP bases go
// to print_nc_ipadd because they carry a mask behind the address. The table at the end ties both
// directions to the extension's NID.
constexpr const char source_path[] = "crypto/x509v3/v3_ncons";

void raise(int reason) { err_raise(ERR_LIB_X509V3, X509V3_F_V2I_NAME_CONSTRAINTS, reason, source_path); }

// The list a pair's name selects, with the general-name kind after the
// separator in *kind; null when the name selects neither.
STACK_OF(GENERAL_SUBTREE)** chosen_list(NAME_CONSTRAINTS* ncons, const char* name, const char** kind) {
  // A character must follow the prefix, which keeps name + 10 inside the string: "permitted;DNS"
  // gives the kind "DNS", while "permitted" alone selects nothing.
  if (std::strncmp(name, "permitted", 9) == 0 && name[9] != '\0') {
    *kind = name + 10;
    return &ncons->permittedSubtrees;
  }
  if (std::strncmp(name, "excluded", 8) == 0 && name[8] != '\0') {
    *kind = name + 9;
    return &ncons->excludedSubtrees;
  }
  return nullptr;
}

void* v2i_NAME_CONSTRAINTS(const X509V3_EXT_METHOD* method, X509V3_CTX* ctx, STACK_OF(CONF_VALUE)* values) {
  NAME_CONSTRAINTS* ncons = NAME_CONSTRAINTS_new();
  if (ncons == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(values); ++i) {
    CONF_VALUE* val = sk_CONF_VALUE_value(values, i);
    const char* kind = nullptr;
    STACK_OF(GENERAL_SUBTREE)** list = chosen_list(ncons, val->name, &kind);
    if (list == nullptr) {
      raise(X509V3_R_INVALID_SYNTAX);
      x509v3_conf_err(val);
      NAME_CONSTRAINTS_free(ncons);
      return nullptr;
    }
    // Borrows the pair's strings under the shortened name, so "excluded;IP" is parsed as a pair
    // named "IP"; nothing is freed through it.
    CONF_VALUE typed = {val->section, const_cast<char*>(kind), val->value};
    GENERAL_SUBTREE* sub = GENERAL_SUBTREE_new();
    if (sub == nullptr) raise(ERR_R_MALLOC_FAILURE);
    bool ok = sub != nullptr && v2i_GENERAL_NAME_ex(sub->base, method, ctx, &typed, 1) != nullptr;
    if (ok) {
      // The list is made with its first subtree, so one that no pair names stays null and its
      // optional field absent.
      if (*list == nullptr) *list = sk_GENERAL_SUBTREE_new_null();
      ok = *list != nullptr && sk_GENERAL_SUBTREE_push(*list, sub) != 0;
      if (!ok) raise(ERR_R_MALLOC_FAILURE);
    }
    // A subtree that fails was never pushed, so freeing it and ncons separately cannot free it
    // twice; sub is null here when its own allocation failed.
    if (!ok) {
      GENERAL_SUBTREE_free(sub);
      NAME_CONSTRAINTS_free(ncons);
      return nullptr;
    }
  }
  return ncons;
}

// An address and its mask: dotted IPv4, or IPv6 as eight groups each.
void print_nc_ipadd(BIO* out, const ASN1_OCTET_STRING* ip) {
  const unsigned char* p = ip->data;
  BIO_puts(out, "IP:");
  if (ip->length == 8) {
    BIO_printf(out, "%d.%d.%d.%d/%d.%d.%d.%d", p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
  } else if (ip->length == 32) {
    for (int i = 0; i < 16; ++i) {
      // Two bytes per group, high byte first and without leading zeros: 0x20, 0x01 prints 2001 and
      // 0x00, 0x01 prints 1. Group 7 ends the address, so the slash follows it.
      BIO_printf(out, "%X", p[2 * i] << 8 | p[2 * i + 1]);
      if (i == 7) {
        BIO_puts(out, "/");
      } else if (i != 15) {
        BIO_puts(out, ":");
      }
    }
  } else {
    BIO_puts(out, "IP Address:<invalid>");
  }
}

void print_subtrees(BIO* out, STACK_OF(GENERAL_SUBTREE)* trees, int indent, const char* name) {
  if (sk_GENERAL_SUBTREE_num(trees) > 0) BIO_printf(out, "%*s%s:\n", indent, "", name);
  for (int i = 0; i < sk_GENERAL_SUBTREE_num(trees); ++i) {
    GENERAL_SUBTREE* tree = sk_GENERAL_SUBTREE_value(trees, i);
    BIO_printf(out, "%*s", indent + 2, "");
    if (tree->base->type == GEN_IPADD) {
      print_nc_ipadd(out, tree->base->d.ip);
    } else {
      GENERAL_NAME_print(out, tree->base);
    }
    BIO_puts(out, "\n");
  }
}

int i2r_NAME_CONSTRAINTS(const X509V3_EXT_METHOD* /*method*/, void* value, BIO* out, int indent) {
  auto* ncons = static_cast<NAME_CONSTRAINTS*>(value);
  print_subtrees(out, ncons->permittedSubtrees, indent, "Permitted");
  print_subtrees(out, ncons->excludedSubtrees, indent, "Excluded");
  return 1;
}

}  // namespace

extern "C" const X509V3_EXT_METHOD v3_name_constraints = {
    NID_X509v3_Name_Constraints, 0,       NAME_CONSTRAINTS_item, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr,                     nullptr, v2i_NAME_CONSTRAINTS,  i2r_NAME_CONSTRAINTS, nullptr, nullptr,
};
