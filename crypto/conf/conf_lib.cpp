// The configuration front end: the NCONF_ family on a CONF record and the
// older CONF_ family, which wraps the caller's bare table in a temporary
// record for each call.
#include <climits>

#include "crypto/conf/conf_local.h"
#include "crypto/ctype.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "frame/opener_data.h"

namespace {

constexpr const char source_path[] = "crypto/conf/conf_lib";

// The older family's method; set on first use.
OPENER_GLOBAL(CONF_METHOD*, default_CONF_method, nullptr);

void raise(int func, int reason, int line) { err_raise_at(ERR_LIB_CONF, func, reason, source_path, line); }

int default_is_number(const CONF*, char c) { return tolv_isdigit(static_cast<unsigned char>(c)); }
int default_to_int(const CONF*, char c) { return c - '0'; }

}  // namespace

extern "C" int CONF_set_default_method(CONF_METHOD* meth) {
  *default_CONF_method = meth;
  return 1;
}

extern "C" void CONF_set_nconf(CONF* conf, TOLVANE_LHASH* hash) {
  if (*default_CONF_method == nullptr) *default_CONF_method = NCONF_default();
  frame::invoke_callback((*default_CONF_method)->init, conf);
  conf->data = hash;
}

extern "C" TOLVANE_LHASH* CONF_load(TOLVANE_LHASH* conf, const char* file, long* eline) {
  BIO* in = BIO_new_file(file, "rb");
  if (in == nullptr) {
    raise(CONF_F_CONF_LOAD, ERR_R_SYS_LIB, 57);
    return nullptr;
  }
  TOLVANE_LHASH* ltmp = CONF_load_bio(conf, in, eline);
  BIO_free(in);
  return ltmp;
}

extern "C" TOLVANE_LHASH* CONF_load_bio(TOLVANE_LHASH* conf, BIO* bp, long* eline) {
  CONF ctmp;
  CONF_set_nconf(&ctmp, conf);
  return NCONF_load_bio(&ctmp, bp, eline) != 0 ? ctmp.data : nullptr;
}

extern "C" STACK_OF(CONF_VALUE)* CONF_get_section(TOLVANE_LHASH* conf, const char* section) {
  if (conf == nullptr) return nullptr;
  CONF ctmp;
  CONF_set_nconf(&ctmp, conf);
  return NCONF_get_section(&ctmp, section);
}

extern "C" char* CONF_get_string(TOLVANE_LHASH* conf, const char* group, const char* name) {
  if (conf == nullptr) return NCONF_get_string(nullptr, group, name);
  CONF ctmp;
  CONF_set_nconf(&ctmp, conf);
  return NCONF_get_string(&ctmp, group, name);
}

extern "C" long CONF_get_number(TOLVANE_LHASH* conf, const char* group, const char* name) {
  long result = 0;
  ERR_set_mark();
  int status;
  if (conf == nullptr) {
    status = NCONF_get_number_e(nullptr, group, name, &result);
  } else {
    CONF ctmp;
    CONF_set_nconf(&ctmp, conf);
    status = NCONF_get_number_e(&ctmp, group, name, &result);
  }
  ERR_pop_to_mark();
  return status == 0 ? 0 : result;
}

extern "C" void CONF_free(TOLVANE_LHASH* conf) {
  CONF ctmp;
  CONF_set_nconf(&ctmp, conf);
  frame::invoke_callback(ctmp.meth->destroy_data, &ctmp);
}

extern "C" int CONF_dump_bio(TOLVANE_LHASH* conf, BIO* out) {
  CONF ctmp;
  CONF_set_nconf(&ctmp, conf);
  return NCONF_dump_bio(&ctmp, out);
}

extern "C" CONF* NCONF_new(CONF_METHOD* meth) {
  if (meth == nullptr) meth = NCONF_default();
  CONF* ret = frame::invoke_callback(meth->create, meth);
  if (ret == nullptr) {
    raise(CONF_F_NCONF_NEW, ERR_R_MALLOC_FAILURE, 186);
    return nullptr;
  }
  return ret;
}

extern "C" void NCONF_free(CONF* conf) {
  if (conf == nullptr) return;
  frame::invoke_callback(conf->meth->destroy, conf);
}

extern "C" void NCONF_free_data(CONF* conf) {
  if (conf == nullptr) return;
  frame::invoke_callback(conf->meth->destroy_data, conf);
}

extern "C" int NCONF_load(CONF* conf, const char* file, long* eline) {
  if (conf == nullptr) {
    raise(CONF_F_NCONF_LOAD, CONF_R_NO_CONF, 210);
    return 0;
  }
  return frame::invoke_callback(conf->meth->load, conf, file, eline);
}

extern "C" int NCONF_load_bio(CONF* conf, BIO* bp, long* eline) {
  if (conf == nullptr) {
    raise(CONF_F_NCONF_LOAD_BIO, CONF_R_NO_CONF, 235);
    return 0;
  }
  return frame::invoke_callback(conf->meth->load_bio, conf, bp, eline);
}

extern "C" STACK_OF(CONF_VALUE)* NCONF_get_section(const CONF* conf, const char* section) {
  if (conf == nullptr) {
    raise(CONF_F_NCONF_GET_SECTION, CONF_R_NO_CONF, 245);
    return nullptr;
  }
  if (section == nullptr) {
    raise(CONF_F_NCONF_GET_SECTION, CONF_R_NO_SECTION, 250);
    return nullptr;
  }
  return conf_get_section_values(conf, section);
}

extern "C" char* NCONF_get_string(const CONF* conf, const char* group, const char* name) {
  char* s = conf_get_string(conf, group, name);
  if (s != nullptr) return s;
  if (conf == nullptr) {
    raise(CONF_F_NCONF_GET_STRING, CONF_R_NO_CONF_OR_ENVIRONMENT_VARIABLE, 270);
    return nullptr;
  }
  raise(CONF_F_NCONF_GET_STRING, CONF_R_NO_VALUE, 273);
  ERR_add_error_data(4, "group=", group, " name=", name);
  return nullptr;
}

extern "C" int NCONF_get_number_e(const CONF* conf, const char* group, const char* name, long* result) {
  if (result == nullptr) {
    raise(CONF_F_NCONF_GET_NUMBER_E, ERR_R_PASSED_NULL_PARAMETER, 297);
    return 0;
  }
  const char* str = NCONF_get_string(conf, group, name);
  if (str == nullptr) return 0;
  auto* is_number =
      conf == nullptr || conf->meth->is_number == nullptr ? default_is_number : conf->meth->is_number;
  auto* to_int = conf == nullptr || conf->meth->to_int == nullptr ? default_to_int : conf->meth->to_int;
  int32_t res = 0;
  for (; frame::invoke_callback(is_number, conf, *str) != 0; ++str) {
    int d = frame::invoke_callback(to_int, conf, *str);
    if (res > (INT32_MAX - d) / 10) {
      raise(CONF_F_NCONF_GET_NUMBER_E, CONF_R_NUMBER_TOO_LARGE, 316);
      return 0;
    }
    res = res * 10 + d;
  }
  *result = res;
  return 1;
}

extern "C" int NCONF_dump_bio(const CONF* conf, BIO* out) {
  if (conf == nullptr) {
    raise(CONF_F_NCONF_DUMP_BIO, CONF_R_NO_CONF, 344);
    return 0;
  }
  return frame::invoke_callback(conf->meth->dump, conf, out);
}
