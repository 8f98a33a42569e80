// The configuration module "stbl_section": each entry "object = field:value,
// ..." adds or changes the string-table row of the named object; the fields
// are min, max, mask and flags.
#include <cstdlib>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/asn1.h"
#include "tolvane/conf.h"
#include "tolvane/objects.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/asn_mstbl";

struct table_row {
  long min = -1;
  long max = -1;
  unsigned long mask = 0;
  unsigned long flags = 0;
};

// A size: a whole unsigned number in C notation (decimal, 0x hex, 0 octal).
bool read_size(const char* text, long* out) {
  char* eptr = nullptr;
  const unsigned long n = std::strtoul(text, &eptr, 0);
  if (*eptr != '\0') return false;
  *out = static_cast<long>(n);
  return true;
}

bool read_field(const CONF_VALUE* field, table_row* row) {
  const char* value = field->value;
  if (value == nullptr) return false;
  if (std::strcmp(field->name, "min") == 0) return read_size(value, &row->min);
  if (std::strcmp(field->name, "max") == 0) return read_size(value, &row->max);
  if (std::strcmp(field->name, "mask") == 0) {
    return ASN1_str2mask(value, &row->mask) != 0 && row->mask != 0;
  }
  if (std::strcmp(field->name, "flags") == 0) {
    if (std::strcmp(value, "nomask") == 0) {
      row->flags = STABLE_NO_MASK;
      return true;
    }
    if (std::strcmp(value, "none") == 0) {
      row->flags = STABLE_FLAGS_CLEAR;
      return true;
    }
  }
  return false;
}

// Reads the fields of one entry and adds its row. A bad entry is reported
// with the field that failed, or with the entry itself.
bool do_tcreate(const char* value, const char* name) {
  int nid = OBJ_sn2nid(name);
  if (nid == NID_undef) nid = OBJ_ln2nid(name);
  STACK_OF(CONF_VALUE)* fields = nid != NID_undef ? X509V3_parse_list(value) : nullptr;
  const CONF_VALUE* failed = nullptr;
  bool ok = fields != nullptr;
  table_row row;
  for (int i = 0; ok && i < sk_CONF_VALUE_num(fields); ++i) {
    auto* field = sk_CONF_VALUE_value(fields, i);
    if (!read_field(field, &row)) {
      failed = field;
      ok = false;
    }
  }
  if (!ok) {
    err_raise(ERR_LIB_ASN1, ASN1_F_DO_TCREATE, ASN1_R_INVALID_STRING_TABLE_VALUE, source_path);
    if (failed != nullptr) {
      ERR_add_error_data(4, "field=", failed->name, ", value=", failed->value);
    } else {
      ERR_add_error_data(4, "name=", name, ", value=", value);
    }
  } else if (!ASN1_STRING_TABLE_add(nid, row.min, row.max, row.mask, row.flags)) {
    err_raise(ERR_LIB_ASN1, ASN1_F_DO_TCREATE, ERR_R_MALLOC_FAILURE, source_path);
    ok = false;
  }
  x509v3_conf_list_free(fields);
  return ok;
}

int stbl_module_init(CONF_IMODULE* md, const CONF* cnf) {
  STACK_OF(CONF_VALUE)* sktmp = NCONF_get_section(cnf, CONF_imodule_get_value(md));
  if (sktmp == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_STBL_MODULE_INIT, ASN1_R_ERROR_LOADING_SECTION, source_path);
    return 0;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(sktmp); ++i) {
    auto* mval = sk_CONF_VALUE_value(sktmp, i);
    if (!do_tcreate(mval->value, mval->name)) {
      err_raise(ERR_LIB_ASN1, ASN1_F_STBL_MODULE_INIT, ASN1_R_INVALID_VALUE, source_path);
      return 0;
    }
  }
  return 1;
}

void stbl_module_finish(CONF_IMODULE*) { ASN1_STRING_TABLE_cleanup(); }

}  // namespace

extern "C" int ASN1_add_stable_module(void) {
  return CONF_module_add("stbl_section", stbl_module_init, stbl_module_finish);
}
