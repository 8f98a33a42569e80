// The "ssl_conf" module: stores the TLS command lists that its section
// names, each list a section of command = argument entries.
#include "crypto/conf/conf_ssl.h"

#include <cstring>

#include "crypto/err/err_raise.h"
#include "frame/opener_data.h"
#include "tolvane/conf.h"

// Turns one configuration section into an array of named lists of command and argument strings,
// and hands them out by index. ssl_module_init has store_lists size the array and store_list fill
// each entry with duplicated strings, so the lists do not depend on the CONF afterwards. The array
// and its count are globals that ssl_module_free releases and resets. A reader finds a name with
// conf_ssl_name_find, passes the index to conf_ssl_get and reads the entries with
// conf_ssl_get_cmd.
struct ssl_conf_cmd_st {
  char* cmd;
  char* arg;
};

namespace {

constexpr const char source_path[] = "crypto/conf/conf_ssl";

struct ssl_conf_name {
  char* name;
  ssl_conf_cmd_st* cmds;
  std::size_t cmd_count;
};

// The pointer and the count change together: the loops trust the count alone, so it must be 0
// whenever the pointer is null.
OPENER_GLOBAL(ssl_conf_name*, ssl_names, nullptr);
OPENER_GLOBAL(std::size_t, ssl_names_count, 0);

void raise(int reason, int line) {
  err_raise_at(ERR_LIB_CONF, CONF_F_SSL_MODULE_INIT, reason, source_path, line);
}

// Also runs on a half-built array: zeroed allocation leaves unfilled entries with null pointers
// and a cmd_count of 0, so no commands are walked for them.
void ssl_module_free(CONF_IMODULE*) {
  ssl_conf_name* names = *ssl_names;
  for (std::size_t i = 0; i < *ssl_names_count; ++i) {
    ssl_conf_name& tname = names[i];
    CRYPTO_free(tname.name, source_path, __LINE__);
    for (std::size_t j = 0; j < tname.cmd_count; ++j) {
      CRYPTO_free(tname.cmds[j].cmd, source_path, __LINE__);
      CRYPTO_free(tname.cmds[j].arg, source_path, __LINE__);
    }
    CRYPTO_free(tname.cmds, source_path, __LINE__);
  }
  CRYPTO_free(names, source_path, __LINE__);
  *ssl_names = nullptr;
  *ssl_names_count = 0;
}

// One list from the command section of the entry.
bool store_list(ssl_conf_name& ssl_name, const CONF_VALUE* sect, const CONF* cnf) {
  STACK_OF(CONF_VALUE)* cmds = NCONF_get_section(cnf, sect->value);
  if (sk_CONF_VALUE_num(cmds) <= 0) {
    if (cmds == nullptr) {
      raise(CONF_R_SSL_COMMAND_SECTION_NOT_FOUND, 92);
    } else {
      raise(CONF_R_SSL_COMMAND_SECTION_EMPTY, 95);
    }
    ERR_add_error_data(4, "name=", sect->name, ", value=", sect->value);
    return false;
  }
  ssl_name.name = CRYPTO_strdup(sect->name, source_path, 99);
  if (ssl_name.name == nullptr) return false;
  auto cnt = static_cast<std::size_t>(sk_CONF_VALUE_num(cmds));
  ssl_name.cmds =
      static_cast<ssl_conf_cmd_st*>(CRYPTO_zalloc(cnt * sizeof(ssl_conf_cmd_st), source_path, 103));
  if (ssl_name.cmds == nullptr) return false;
  // Set only once cmds exists, because ssl_module_free walks this many commands if a later copy
  // fails.
  ssl_name.cmd_count = cnt;
  for (std::size_t j = 0; j < cnt; ++j) {
    auto* cmd_conf = sk_CONF_VALUE_value(cmds, static_cast<int>(j));
    // Text up to the first dot is dropped, so a section can repeat a command under distinct names:
    // "1.Options" and "2.Options" both store "Options", and "a.b.c" stores "b.c".
    const char* dot = std::strchr(cmd_conf->name, '.');
    const char* name = dot != nullptr ? dot + 1 : cmd_conf->name;
    ssl_conf_cmd_st& cmd = ssl_name.cmds[j];
    cmd.cmd = CRYPTO_strdup(name, source_path, 118);
    cmd.arg = CRYPTO_strdup(cmd_conf->value, source_path, 119);
    if (cmd.cmd == nullptr || cmd.arg == nullptr) return false;
  }
  return true;
}

bool store_lists(CONF_IMODULE* md, const CONF* cnf) {
  const char* ssl_conf_section = CONF_imodule_get_value(md);
  STACK_OF(CONF_VALUE)* cmd_lists = NCONF_get_section(cnf, ssl_conf_section);
  if (sk_CONF_VALUE_num(cmd_lists) <= 0) {
    if (cmd_lists == nullptr) {
      raise(CONF_R_SSL_SECTION_NOT_FOUND, 72);
    } else {
      raise(CONF_R_SSL_SECTION_EMPTY, 74);
    }
    ERR_add_error_data(2, "section=", ssl_conf_section);
    return false;
  }
  auto cnt = static_cast<std::size_t>(sk_CONF_VALUE_num(cmd_lists));
  // Lists of an earlier load are released before the pointer is overwritten, or they would leak.
  ssl_module_free(md);
  *ssl_names = static_cast<ssl_conf_name*>(CRYPTO_zalloc(cnt * sizeof(ssl_conf_name), source_path, 80));
  if (*ssl_names == nullptr) return false;
  *ssl_names_count = cnt;
  for (std::size_t i = 0; i < cnt; ++i) {
    auto* sect = sk_CONF_VALUE_value(cmd_lists, static_cast<int>(i));
    if (!store_list((*ssl_names)[i], sect, cnf)) return false;
  }
  return true;
}

int ssl_module_init(CONF_IMODULE* md, const CONF* cnf) {
  if (store_lists(md, cnf)) return 1;
  // A failed load leaves no lists at all, not even earlier ones that were still in place when the
  // section lookup failed.
  ssl_module_free(md);
  return 0;
}

}  // namespace

void conf_add_ssl_module() { CONF_module_add("ssl_conf", ssl_module_init, ssl_module_free); }

// The match is exact and case-sensitive, and the first of several equal names wins. *idx is
// written only on a match.
int conf_ssl_name_find(const char* name, std::size_t* idx) {
  if (name == nullptr) return 0;
  for (std::size_t i = 0; i < *ssl_names_count; ++i) {
    if (std::strcmp((*ssl_names)[i].name, name) == 0) {
      *idx = i;
      return 1;
    }
  }
  return 0;
}

// There is no range check: the index must come from a successful find, with no reload or unload
// since. The name and commands stay owned by the module.
const ssl_conf_cmd_st* conf_ssl_get(std::size_t idx, const char** name, std::size_t* cnt) {
  const ssl_conf_name& tname = (*ssl_names)[idx];
  *name = tname.name;
  *cnt = tname.cmd_count;
  return tname.cmds;
}

void conf_ssl_get_cmd(const ssl_conf_cmd_st* cmd, std::size_t idx, const char** cmdstr, const char** arg) {
  *cmdstr = cmd[idx].cmd;
  *arg = cmd[idx].arg;
}
