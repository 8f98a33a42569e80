// Configuration modules: the registry of named handlers, their live
// instances, and the loading of the modules that a configuration lists.
#include <cstring>

#include "crypto/conf/conf_local.h"
#include "crypto/ctype.h"
#include "crypto/err/err_raise.h"
#include "crypto/getenv.h"
#include "crypto/init_steps.h"
#include "frame/callback.h"
#include "frame/globals.h"
#include "frame/opener_data.h"
#include "platform/dos.h"
#include "crypto/dso/dso.h"
#include "tolvane/x509.h"

struct conf_module_st {
  DSO* dso;  // nullptr for a module added by name
  char* name;
  conf_init_func* init;
  conf_finish_func* finish;
  int links;  // live instances
  void* usr_data;
};

struct conf_imodule_st {
  CONF_MODULE* pmod;
  char* name;
  char* value;
  unsigned long flags;
  void* usr_data;
};

namespace {

constexpr const char source_path[] = "crypto/conf/conf_mod";

OPENER_GLOBAL(TOLVANE_STACK*, supported_modules, nullptr);
OPENER_GLOBAL(TOLVANE_STACK*, initialized_modules, nullptr);

void raise(int func, int reason, int line) { err_raise_at(ERR_LIB_CONF, func, reason, source_path, line); }

CONF_MODULE* module_add(DSO* dso, const char* name, conf_init_func* ifunc, conf_finish_func* ffunc) {
  if (*supported_modules == nullptr) *supported_modules = TOLVANE_sk_new_null();
  if (*supported_modules == nullptr) return nullptr;
  auto* tmod = static_cast<CONF_MODULE*>(CRYPTO_zalloc(sizeof(CONF_MODULE), source_path, __LINE__));
  if (tmod == nullptr) {
    raise(CONF_F_MODULE_ADD, ERR_R_MALLOC_FAILURE, 239);
    return nullptr;
  }
  tmod->dso = dso;
  tmod->name = CRYPTO_strdup(name, source_path, __LINE__);
  tmod->init = ifunc;
  tmod->finish = ffunc;
  if (tmod->name == nullptr || !TOLVANE_sk_push(*supported_modules, tmod)) {
    CRYPTO_free(tmod->name, source_path, __LINE__);
    CRYPTO_free(tmod, source_path, __LINE__);
    return nullptr;
  }
  return tmod;
}

// The module name of an entry: its name up to the last dot.
std::size_t module_name_length(const char* name) {
  const char* dot = std::strrchr(name, '.');
  return dot != nullptr ? static_cast<std::size_t>(dot - name) : std::strlen(name);
}

// The first module whose name begins with the entry's module name.
CONF_MODULE* module_find(const char* name) {
  std::size_t n = module_name_length(name);
  for (int i = 0; i < TOLVANE_sk_num(*supported_modules); ++i) {
    auto* tmod = static_cast<CONF_MODULE*>(TOLVANE_sk_value(*supported_modules, i));
    if (std::strncmp(tmod->name, name, n) == 0) return tmod;
  }
  return nullptr;
}

CONF_MODULE* module_load_dso(const CONF* cnf, const char* name, const char* value) {
  const char* path = NCONF_get_string(cnf, value, "path");
  if (path == nullptr) {
    ERR_clear_error();
    path = name;
  }
  int errcode = 0;
  CONF_MODULE* md = nullptr;
  DSO* dso = DSO_load(nullptr, path, nullptr, 0);
  if (dso == nullptr) {
    errcode = CONF_R_ERROR_LOADING_DSO;
  } else {
    auto* ifunc = reinterpret_cast<conf_init_func*>(DSO_bind_func(dso, "TOLVANE_init"));
    if (ifunc == nullptr) {
      errcode = CONF_R_MISSING_INIT_FUNCTION;
    } else {
      auto* ffunc = reinterpret_cast<conf_finish_func*>(DSO_bind_func(dso, "TOLVANE_finish"));
      md = module_add(dso, name, ifunc, ffunc);
    }
  }
  if (md != nullptr) return md;
  DSO_free(dso);
  raise(CONF_F_MODULE_LOAD_DSO, errcode, 224);
  ERR_add_error_data(4, "module=", name, ", path=", path);
  return nullptr;
}

void free_instance(CONF_IMODULE* imod) {
  CRYPTO_free(imod->name, source_path, __LINE__);
  CRYPTO_free(imod->value, source_path, __LINE__);
  CRYPTO_free(imod, source_path, __LINE__);
}

// A new live instance of the module for the entry; the init result, or -1.
int module_init(CONF_MODULE* pmod, const char* name, const char* value, const CONF* cnf) {
  auto* imod = static_cast<CONF_IMODULE*>(CRYPTO_malloc(sizeof(CONF_IMODULE), source_path, __LINE__));
  if (imod == nullptr) return -1;
  imod->pmod = pmod;
  imod->name = CRYPTO_strdup(name, source_path, __LINE__);
  imod->value = CRYPTO_strdup(value, source_path, __LINE__);
  imod->flags = 0;
  imod->usr_data = nullptr;
  if (imod->name == nullptr || imod->value == nullptr) {
    free_instance(imod);
    return -1;
  }
  int ret = 1;
  if (pmod->init != nullptr) ret = frame::invoke_callback(pmod->init, imod, cnf);
  bool kept = false;
  if (ret > 0) {
    if (*initialized_modules == nullptr) *initialized_modules = TOLVANE_sk_new_null();
    if (*initialized_modules == nullptr) {
      raise(CONF_F_MODULE_INIT, ERR_R_MALLOC_FAILURE, 322);
    } else if (!TOLVANE_sk_push(*initialized_modules, imod)) {
      raise(CONF_F_MODULE_INIT, ERR_R_MALLOC_FAILURE, 328);
    } else {
      kept = true;
    }
  }
  if (kept) {
    ++pmod->links;
    return ret;
  }
  if (pmod->finish != nullptr) frame::invoke_callback(pmod->finish, imod);
  free_instance(imod);
  return -1;
}

int module_run(const CONF* cnf, const char* name, const char* value, unsigned long flags) {
  CONF_MODULE* md = module_find(name);
  if (md == nullptr && !(flags & CONF_MFLAGS_NO_DSO)) md = module_load_dso(cnf, name, value);
  if (md == nullptr) {
    if (!(flags & CONF_MFLAGS_SILENT)) {
      raise(CONF_F_MODULE_RUN, CONF_R_UNKNOWN_MODULE_NAME, 165);
      ERR_add_error_data(2, "module=", name);
    }
    return -1;
  }
  int ret = module_init(md, name, value, cnf);
  if (ret <= 0 && !(flags & CONF_MFLAGS_SILENT)) {
    char rcode[16];
    BIO_snprintf(rcode, sizeof(rcode), "%-8d", ret);
    raise(CONF_F_MODULE_RUN, CONF_R_MODULE_INITIALIZATION_ERROR, 177);
    ERR_add_error_data(6, "module=", name, ", value=", value, ", retcode=", rcode);
  }
  return ret;
}

void module_finish(CONF_IMODULE* imod) {
  if (imod->pmod->finish != nullptr) frame::invoke_callback(imod->pmod->finish, imod);
  --imod->pmod->links;
  free_instance(imod);
}

void module_free(CONF_MODULE* md) {
  DSO_free(md->dso);
  CRYPTO_free(md->name, source_path, __LINE__);
  CRYPTO_free(md, source_path, __LINE__);
}

}  // namespace

extern "C" int CONF_module_add(const char* name, conf_init_func* ifunc, conf_finish_func* ffunc) {
  return module_add(nullptr, name, ifunc, ffunc) != nullptr ? 1 : 0;
}

extern "C" int CONF_modules_load(const CONF* cnf, const char* appname, unsigned long flags) {
  if (cnf == nullptr) return 1;
  const char* vsection = nullptr;
  if (appname != nullptr) vsection = NCONF_get_string(cnf, nullptr, appname);
  if (appname == nullptr || (vsection == nullptr && (flags & CONF_MFLAGS_DEFAULT_SECTION))) {
    vsection = NCONF_get_string(cnf, nullptr, "tolvane_conf");
  }
  if (vsection == nullptr) {
    ERR_clear_error();
    return 1;
  }
  STACK_OF(CONF_VALUE)* values = NCONF_get_section(cnf, vsection);
  if (values == nullptr) return 0;
  for (int i = 0; i < sk_CONF_VALUE_num(values); ++i) {
    auto* vl = sk_CONF_VALUE_value(values, i);
    int ret = module_run(cnf, vl->name, vl->value, flags);
    if (ret <= 0 && !(flags & CONF_MFLAGS_IGNORE_ERRORS)) return ret;
  }
  return 1;
}

extern "C" int CONF_modules_load_file(const char* filename, const char* appname, unsigned long flags) {
  int ret = 0;
  char* default_file = nullptr;
  CONF* conf = NCONF_new(nullptr);
  if (conf != nullptr) {
    const char* file = filename;
    if (file == nullptr) file = default_file = CONF_get1_default_config_file();
    if (file == nullptr) {
      ret = 0;
    } else if (NCONF_load(conf, file, nullptr) <= 0) {
      if ((flags & CONF_MFLAGS_IGNORE_MISSING_FILE) &&
          ERR_GET_REASON(ERR_peek_last_error()) == CONF_R_NO_SUCH_FILE) {
        ERR_clear_error();
        ret = 1;
      }
    } else {
      ret = CONF_modules_load(conf, appname, flags);
    }
  }
  CRYPTO_free(default_file, source_path, __LINE__);
  NCONF_free(conf);
  return (flags & CONF_MFLAGS_IGNORE_RETURN_CODES) ? 1 : ret;
}

extern "C" char* CONF_get1_default_config_file(void) {
  const char* env = tolv_safe_getenv("TOLVANE_CONF");
  if (env != nullptr) return CRYPTO_strdup(env, source_path, __LINE__);
  const char* area = X509_get_default_cert_area();
  std::size_t size = std::strlen(area) + 17;
  auto* file = static_cast<char*>(CRYPTO_malloc(size, source_path, __LINE__));
  if (file == nullptr) return nullptr;
  BIO_snprintf(file, size, "%s", area);
  DOSIFace* dos = *frame::IDOS;
  dos->AddPart(dos, file, "tolvane.cnf", static_cast<uint32>(size));
  return file;
}

extern "C" void CONF_modules_finish(void) {
  while (TOLVANE_sk_num(*initialized_modules) > 0) {
    module_finish(static_cast<CONF_IMODULE*>(TOLVANE_sk_pop(*initialized_modules)));
  }
  TOLVANE_sk_free(*initialized_modules);
  *initialized_modules = nullptr;
}

extern "C" void CONF_modules_unload(int all) {
  CONF_modules_finish();
  for (int i = TOLVANE_sk_num(*supported_modules) - 1; i >= 0; --i) {
    auto* md = static_cast<CONF_MODULE*>(TOLVANE_sk_value(*supported_modules, i));
    if (!all && (md->links > 0 || md->dso == nullptr)) continue;
    TOLVANE_sk_delete(*supported_modules, i);
    module_free(md);
  }
  if (TOLVANE_sk_num(*supported_modules) == 0) {
    TOLVANE_sk_free(*supported_modules);
    *supported_modules = nullptr;
  }
}

void conf_modules_free_int() {
  CONF_modules_finish();
  CONF_modules_unload(1);
}

extern "C" const char* CONF_imodule_get_name(const CONF_IMODULE* md) { return md->name; }
extern "C" const char* CONF_imodule_get_value(const CONF_IMODULE* md) { return md->value; }
extern "C" void* CONF_imodule_get_usr_data(const CONF_IMODULE* md) { return md->usr_data; }
extern "C" void CONF_imodule_set_usr_data(CONF_IMODULE* md, void* usr_data) { md->usr_data = usr_data; }
extern "C" CONF_MODULE* CONF_imodule_get_module(const CONF_IMODULE* md) { return md->pmod; }
extern "C" unsigned long CONF_imodule_get_flags(const CONF_IMODULE* md) { return md->flags; }
extern "C" void CONF_imodule_set_flags(CONF_IMODULE* md, unsigned long flags) { md->flags = flags; }
extern "C" void* CONF_module_get_usr_data(CONF_MODULE* pmod) { return pmod->usr_data; }
extern "C" void CONF_module_set_usr_data(CONF_MODULE* pmod, void* usr_data) { pmod->usr_data = usr_data; }

extern "C" int CONF_parse_list(const char* list, int sep, int nospc,
                               int (*list_cb)(const char* elem, int len, void* usr), void* arg) {
  if (list == nullptr) {
    raise(CONF_F_CONF_PARSE_LIST, CONF_R_LIST_CANNOT_BE_NULL, 534);
    return 0;
  }
  const char* lstart = list;
  for (;;) {
    if (nospc) {
      while (*lstart != '\0' && tolv_isspace(static_cast<unsigned char>(*lstart))) ++lstart;
    }
    // A NUL separator would be found at the text's end: the list then has
    // one element.
    const char* p = static_cast<char>(sep) != '\0' ? std::strchr(lstart, sep) : nullptr;
    int ret;
    if (p == lstart || *lstart == '\0') {
      ret = frame::invoke_callback(list_cb, static_cast<const char*>(nullptr), 0, arg);
    } else {
      const char* tmpend = p != nullptr ? p - 1 : lstart + std::strlen(lstart) - 1;
      if (nospc) {
        while (tolv_isspace(static_cast<unsigned char>(*tmpend))) --tmpend;
      }
      ret = frame::invoke_callback(list_cb, lstart, static_cast<int>(tmpend - lstart + 1), arg);
    }
    if (ret <= 0) return ret;
    if (p == nullptr) return 1;
    lstart = p + 1;
  }
}
