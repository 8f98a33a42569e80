// The "engines" configuration module: each engine section names an engine,
// runs its control commands, initialises it and makes it a default.
#include <cstring>

#include "crypto/engine/eng_local.h"
#include "tolvane/conf.h"

namespace {

// Applies the engine sections of a configuration file. int_engine_module_init walks the list of
// engines and calls int_engine_configure for each, which feeds the entries in file order to
// configure_entry and carries what they set in an engine_section. Order matters, because the first
// entry that needs the engine looks it up with the settings read so far. Engines initialised on
// the way are kept in initialized_engines until int_engine_module_finish releases them.
ENGINE_RAISER("crypto/engine/eng_cnf")

// The engines this module initialised, released again by its finish.
OPENER_GLOBAL(TOLVANE_STACK*, initialized_engines, nullptr);

// A key's name after its first "." (the whole name when it has none).
const char* skip_dot(const char* name) {
  // Only the first dot counts: "1.init" gives "init" and "a.b.c" gives "b.c". The prefix lets a
  // section hold the same key more than once.
  const char* dot = std::strchr(name, '.');
  return dot != nullptr ? dot + 1 : name;
}

// The list takes over the initialised reference. If it cannot be recorded, it is given back at
// once, since the module's finish would not know of it.
bool init_and_keep(ENGINE* e) {
  if (!ENGINE_init(e)) return false;
  if (*initialized_engines == nullptr) *initialized_engines = TOLVANE_sk_new_null();
  if (*initialized_engines == nullptr || TOLVANE_sk_push(*initialized_engines, e) <= 0) {
    ENGINE_finish(e);
    return false;
  }
  return true;
}

// The result of a section's configuration step: done, failed, or the
// section ends early with success (a soft-loaded engine that is absent).
enum class step { next, failed, finished };

struct engine_section {
  const char* name;  // to look the engine up by
  bool soft_load = false;
  int init_choice = -1;  // unset, 0 or 1
  ENGINE* e = nullptr;
};

step configure_entry(engine_section& s, const CONF* cnf, const char* section, const CONF_VALUE* entry) {
  const char* key = skip_dot(entry->name);
  if (std::strcmp(key, "engine_id") == 0) {
    s.name = entry->value;
    return step::next;
  }
  // Has an effect only when it stands before the entry that triggers the lookup by name.
  if (std::strcmp(key, "soft_load") == 0) {
    s.soft_load = true;
    return step::next;
  }
  // The commands run in this order because LOAD acts on what the earlier ones set. LIST_ADD with 2
  // makes a failure to list the engine fail the load, and LOAD takes no input, hence the null.
  if (std::strcmp(key, "dynamic_path") == 0) {
    s.e = ENGINE_by_id("dynamic");
    if (s.e == nullptr || !ENGINE_ctrl_cmd_string(s.e, "SO_PATH", entry->value, 0) ||
        !ENGINE_ctrl_cmd_string(s.e, "LIST_ADD", "2", 0) || !ENGINE_ctrl_cmd_string(s.e, "LOAD", nullptr, 0)) {
      return step::failed;
    }
    return step::next;
  }
  // The lookup waits for the first entry that needs an engine, so that engine_id can still replace
  // the section's name.
  if (s.e == nullptr) {
    s.e = ENGINE_by_id(s.name);
    if (s.e == nullptr) {
      if (!s.soft_load) return step::failed;
      ERR_clear_error();
      return step::finished;
    }
  }
  // A null value is the only one ENGINE_ctrl_cmd_string accepts for a command without input;
  // writing EMPTY in the file supplies it.
  const char* value = std::strcmp(entry->value, "EMPTY") == 0 ? nullptr : entry->value;
  if (std::strcmp(key, "init") == 0) {
    long choice = 0;
    if (!NCONF_get_number_e(cnf, section, "init", &choice)) return step::failed;
    if (choice == 1) {
      if (!init_and_keep(s.e)) return step::failed;
    } else if (choice != 0) {
      raise(ENGINE_F_INT_ENGINE_CONFIGURE, ENGINE_R_INVALID_INIT_VALUE);
      return step::failed;
    }
    // Any explicit choice, 0 included, switches off the automatic initialisation at the end of the
    // section.
    s.init_choice = static_cast<int>(choice);
    return step::next;
  }
  if (std::strcmp(key, "default_algorithms") == 0) {
    return ENGINE_set_default_string(s.e, value) ? step::next : step::failed;
  }
  return ENGINE_ctrl_cmd_string(s.e, key, value, 0) ? step::next : step::failed;
}

int int_engine_configure(const char* name, const char* section, const CONF* cnf) {
  STACK_OF(CONF_VALUE)* entries = NCONF_get_section(cnf, section);
  if (entries == nullptr) {
    raise(ENGINE_F_INT_ENGINE_CONFIGURE, ENGINE_R_ENGINE_SECTION_ERROR);
    return 0;
  }
  engine_section s{name};
  const CONF_VALUE* entry = nullptr;
  bool failed = false;
  for (int i = 0; i < sk_CONF_VALUE_num(entries) && !failed; ++i) {
    entry = sk_CONF_VALUE_value(entries, i);
    const step result = configure_entry(s, cnf, section, entry);
    // The engine was not found in this case, so s.e is null and there is nothing to release.
    if (result == step::finished) return 1;
    failed = result == step::failed;
  }
  if (!failed) {
    // Clearing the entry keeps a failed final initialisation from being reported against the last
    // line of the section.
    entry = nullptr;
    failed = s.e != nullptr && s.init_choice == -1 && !init_and_keep(s.e);
  }
  if (failed) {
    raise(ENGINE_F_INT_ENGINE_CONFIGURE, ENGINE_R_ENGINE_CONFIGURATION_ERROR);
    if (entry != nullptr) {
      ERR_add_error_data(6, "section=", entry->section, ", name=", entry->name, ", value=", entry->value);
    }
  }
  // Drops the reference from the lookup; an initialised engine lives on through the one in
  // initialized_engines.
  ENGINE_free(s.e);
  return failed ? 0 : 1;
}

int int_engine_module_init(CONF_IMODULE* md, const CONF* cnf) {
  STACK_OF(CONF_VALUE)* engines = NCONF_get_section(cnf, CONF_imodule_get_value(md));
  if (engines == nullptr) {
    raise(ENGINE_F_INT_ENGINE_MODULE_INIT, ENGINE_R_ENGINES_SECTION_ERROR);
    return 0;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(engines); ++i) {
    const auto* entry = sk_CONF_VALUE_value(engines, i);
    // The first failing section stops the module; engines set up before it stay in the list until
    // finish.
    if (!int_engine_configure(skip_dot(entry->name), entry->value, cnf)) return 0;
  }
  return 1;
}

void int_engine_module_finish(CONF_IMODULE*) {
  if (*initialized_engines == nullptr) return;
  // Popping releases the engines in reverse order of their initialisation.
  while (TOLVANE_sk_num(*initialized_engines) > 0) {
    ENGINE_finish(static_cast<ENGINE*>(TOLVANE_sk_pop(*initialized_engines)));
  }
  TOLVANE_sk_free(*initialized_engines);
  *initialized_engines = nullptr;
}

}  // namespace

extern "C" void ENGINE_add_conf_module(void) {
  CONF_module_add("engines", int_engine_module_init, int_engine_module_finish);
}
