// The configuration step of library initialisation, and its settings.
#include <cstring>

#include "crypto/conf/conf_local.h"
#include "crypto/init_steps.h"
#include "frame/opener_data.h"
#include "frame/runtime_memory.h"
#include "tolvane/engine.h"
#include "tolvane/err.h"

namespace {

// Module flags of the configuration step: a missing file is no failure,
// the application's section falls back to "tolvane_conf", and the step
// never fails on a module.
constexpr unsigned long default_conf_flags =
    CONF_MFLAGS_DEFAULT_SECTION | CONF_MFLAGS_IGNORE_MISSING_FILE | CONF_MFLAGS_IGNORE_RETURN_CODES;

// Set by the first configuration step, loaded or not; never cleared.
OPENER_GLOBAL(int, tolvane_configured, 0);

}  // namespace

extern "C" TOLVANE_INIT_SETTINGS* TOLVANE_INIT_new(void) {
  auto* ret = static_cast<TOLVANE_INIT_SETTINGS*>(frame::runtime_malloc(sizeof(TOLVANE_INIT_SETTINGS)));
  if (ret == nullptr) return nullptr;
  std::memset(ret, 0, sizeof(*ret));
  ret->flags = default_conf_flags;
  return ret;
}

extern "C" void TOLVANE_INIT_free(TOLVANE_INIT_SETTINGS* settings) {
  if (settings == nullptr) return;
  frame::runtime_free(settings->filename);
  frame::runtime_free(settings->appname);
  frame::runtime_free(settings);
}

extern "C" int TOLVANE_config(const char* appname) {
  TOLVANE_INIT_SETTINGS settings{nullptr, const_cast<char*>(appname), default_conf_flags};
  return TOLVANE_init_crypto(TOLVANE_INIT_LOAD_CONFIG, &settings);
}

int tolvane_config_int(const TOLVANE_INIT_SETTINGS* settings) {
  if (*tolvane_configured) return 1;
  const char* filename = settings != nullptr ? settings->filename : nullptr;
  const char* appname = settings != nullptr ? settings->appname : nullptr;
  unsigned long flags = settings != nullptr ? settings->flags : default_conf_flags;
  TOLVANE_load_builtin_modules();
  ENGINE_load_builtin_engines();
  ERR_clear_error();
  int ret = CONF_modules_load_file(filename, appname, flags);
  *tolvane_configured = 1;
  return ret;
}

void tolvane_no_config_int() { *tolvane_configured = 1; }
