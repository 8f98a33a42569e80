// The configuration database behind an extension context: the two built-in
// method records (configuration object, bare value table) and the lookups
// through the context.
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/conf.h"
#include "tolvane/x509v3.h"

namespace {

// Lets extension methods read configuration without knowing what holds it. A setter stores a
// database pointer in the context together with the method record that can cast it back, and the
// lookups and free calls dispatch through that record. One of the setters, or a caller's own
// record, must therefore be in place before a lookup.
constexpr const char source_path[] = "crypto/x509v3/v3_conf_db";

char* nconf_get_string(void* db, const char* section, const char* value) {
  return NCONF_get_string(static_cast<const CONF*>(db), section, value);
}

STACK_OF(CONF_VALUE)* nconf_get_section(void* db, const char* section) {
  return NCONF_get_section(static_cast<const CONF*>(db), section);
}

char* conf_lhash_get_string(void* db, const char* section, const char* value) {
  return CONF_get_string(static_cast<TOLVANE_LHASH*>(db), section, value);
}

STACK_OF(CONF_VALUE)* conf_lhash_get_section(void* db, const char* section) {
  return CONF_get_section(static_cast<TOLVANE_LHASH*>(db), section);
}

// The configuration keeps ownership of what it hands out: no free slots.
constexpr X509V3_CONF_METHOD nconf_method = {nconf_get_string, nconf_get_section, nullptr, nullptr};
// This record's functions cast db to a hash table and the other's to a CONF, so record and pointer
// must be changed together.
constexpr X509V3_CONF_METHOD conf_lhash_method = {conf_lhash_get_string, conf_lhash_get_section,
                                                  nullptr, nullptr};

}  // namespace

extern "C" void X509V3_set_nconf(X509V3_CTX* ctx, CONF* conf) {
  ctx->db_meth = &nconf_method;
  ctx->db = conf;
}

extern "C" void X509V3_set_conf_lhash(X509V3_CTX* ctx, TOLVANE_LHASH* lhash) {
  ctx->db_meth = &conf_lhash_method;
  ctx->db = lhash;
}

extern "C" char* X509V3_get_string(X509V3_CTX* ctx, const char* name, const char* section) {
  if (ctx->db == nullptr || ctx->db_meth == nullptr || ctx->db_meth->get_string == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_X509V3_GET_STRING, X509V3_R_OPERATION_NOT_DEFINED, source_path);
    return nullptr;
  }
  // Arguments pass on in this order, so the built-in records use name as the section and section
  // as the key within it.
  return frame::invoke_callback(ctx->db_meth->get_string, ctx->db, name, section);
}

extern "C" STACK_OF(CONF_VALUE)* X509V3_get_section(X509V3_CTX* ctx, const char* section) {
  if (ctx->db == nullptr || ctx->db_meth == nullptr || ctx->db_meth->get_section == nullptr) {
    err_raise(ERR_LIB_X509V3, X509V3_F_X509V3_GET_SECTION, X509V3_R_OPERATION_NOT_DEFINED, source_path);
    return nullptr;
  }
  return frame::invoke_callback(ctx->db_meth->get_section, ctx->db, section);
}

extern "C" void X509V3_string_free(X509V3_CTX* ctx, char* str) {
  // With the built-in records the free slot is null and this does nothing. Callers still pair each
  // lookup with a free, for records that hand out allocated strings.
  if (str == nullptr || ctx->db_meth == nullptr || ctx->db_meth->free_string == nullptr) return;
  frame::invoke_callback(ctx->db_meth->free_string, ctx->db, str);
}

extern "C" void X509V3_section_free(X509V3_CTX* ctx, STACK_OF(CONF_VALUE)* section) {
  if (section == nullptr || ctx->db_meth == nullptr || ctx->db_meth->free_section == nullptr) return;
  frame::invoke_callback(ctx->db_meth->free_section, ctx->db, section);
}
