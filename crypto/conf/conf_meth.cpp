// The two reader methods, default and WIN32: the same slots over their own
// character classes.
#include "crypto/conf/conf_def.h"
#include "crypto/conf/conf_local.h"
#include "frame/callback.h"
#include "frame/opener_data.h"

namespace {

constexpr const char source_path[] = "crypto/conf/conf_meth";

CONF* def_create(CONF_METHOD* meth) {
  auto* conf = static_cast<CONF*>(CRYPTO_malloc(sizeof(CONF), source_path, __LINE__));
  if (conf != nullptr && frame::invoke_callback(meth->init, conf) == 0) {
    CRYPTO_free(conf, source_path, __LINE__);
    conf = nullptr;
  }
  return conf;
}

int def_init_default(CONF* conf);
int def_init_WIN32(CONF* conf);

int def_destroy_data(CONF* conf) {
  if (conf == nullptr) return 0;
  conf_free_data(conf);
  return 1;
}

int def_destroy(CONF* conf) {
  if (!def_destroy_data(conf)) return 0;
  CRYPTO_free(conf, source_path, __LINE__);
  return 1;
}

int def_is_number(const CONF* conf, char c) { return conf_is(conf, c, CONF_NUMBER) ? 1 : 0; }

int def_to_int(const CONF*, char c) { return c - '0'; }

OPENER_GLOBAL(CONF_METHOD, default_method,
              (CONF_METHOD{"Tolvane default", def_create, def_init_default, def_destroy, def_destroy_data,
                           def_load_bio, def_dump, def_is_number, def_to_int, def_load}));
OPENER_GLOBAL(CONF_METHOD, win32_method,
              (CONF_METHOD{"WIN32", def_create, def_init_WIN32, def_destroy, def_destroy_data, def_load_bio,
                           def_dump, def_is_number, def_to_int, def_load}));

int init_with(CONF* conf, CONF_METHOD* meth, const conf_class_table* classes) {
  if (conf == nullptr) return 0;
  conf->meth = meth;
  conf->meth_data = const_cast<conf_class_table*>(classes);
  conf->data = nullptr;
  return 1;
}

int def_init_default(CONF* conf) { return init_with(conf, &*default_method, &CONF_type_default); }
int def_init_WIN32(CONF* conf) { return init_with(conf, &*win32_method, &CONF_type_win32); }

void dump_value(void* item, void* out) {
  const auto* v = static_cast<const CONF_VALUE*>(item);
  auto* bio = static_cast<BIO*>(out);
  if (v->name != nullptr) {
    BIO_printf(bio, "[%s] %s=%s\n", v->section, v->name, v->value);
  } else {
    BIO_printf(bio, "[[%s]]\n", v->section);
  }
}

}  // namespace

int def_dump(const CONF* conf, BIO* out) {
  TOLVANE_LH_doall_arg(conf->data, dump_value, out);
  return 1;
}

extern "C" CONF_METHOD* NCONF_default(void) { return &*default_method; }
extern "C" CONF_METHOD* NCONF_WIN32(void) { return &*win32_method; }
