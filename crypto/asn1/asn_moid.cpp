// The configuration module "oid_section": each entry of its section adds an
// object identifier, "sn = oid" or "sn = long name, oid".
#include <cstring>

#include "crypto/ctype.h"
#include "crypto/err/err_raise.h"
#include "tolvane/asn1.h"
#include "tolvane/conf.h"
#include "tolvane/objects.h"

namespace {

// Registers a configuration module whose init callback walks the configured section and creates
// one object per entry through do_create. The first entry that fails ends the walk with 0, and the
// objects created before it are not taken back.
constexpr const char source_path[] = "crypto/asn1/asn_moid";

bool is_space(char c) { return tolv_isspace(static_cast<unsigned char>(c)) != 0; }

// Without a comma, name serves as both short and long name. Otherwise the split is at the last
// comma, so a long name may itself contain commas: "a, b, 1.2.3" gives the long name "a, b" and
// the identifier "1.2.3".
bool do_create(const char* value, const char* name) {
  const char* comma = std::strrchr(value, ',');
  if (comma == nullptr) return OBJ_create(value, name, name) != NID_undef;
  if (comma[1] == '\0') return false;
  const char* ostr = comma + 1;
  while (is_space(*ostr)) ++ostr;
  const char* ln = value;
  while (ln < comma && is_space(*ln)) ++ln;
  const char* ln_end = comma;
  while (ln_end > ln && is_space(ln_end[-1])) --ln_end;
  // A value such as " , 1.2.3" has only spaces before the comma and is refused.
  if (ln_end == ln) return false;
  char* lntmp = CRYPTO_strndup(ln, static_cast<std::size_t>(ln_end - ln), source_path, __LINE__);
  if (lntmp == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_DO_CREATE, ERR_R_MALLOC_FAILURE, source_path);
    return false;
  }
  bool created = OBJ_create(ostr, name, lntmp) != NID_undef;
  CRYPTO_free(lntmp, source_path, __LINE__);
  return created;
}

int oid_module_init(CONF_IMODULE* md, const CONF* cnf) {
  STACK_OF(CONF_VALUE)* sktmp = NCONF_get_section(cnf, CONF_imodule_get_value(md));
  if (sktmp == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_OID_MODULE_INIT, ASN1_R_ERROR_LOADING_SECTION, source_path);
    return 0;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(sktmp); ++i) {
    auto* oval = sk_CONF_VALUE_value(sktmp, i);
    if (!do_create(oval->value, oval->name)) {
      err_raise(ERR_LIB_ASN1, ASN1_F_OID_MODULE_INIT, ASN1_R_ADDING_OBJECT, source_path);
      return 0;
    }
  }
  return 1;
}

// The init callback keeps no state of its own, so there is nothing to release.
void oid_module_finish(CONF_IMODULE*) {}

}  // namespace

extern "C" int ASN1_add_oid_module(void) {
  return CONF_module_add("oid_section", oid_module_init, oid_module_finish);
}
