// Fuzz target of the text that reaches the engine layer from outside. The
// input's first line is an engine identifier for ENGINE_by_id; the second a
// command line "NAME argument" for ENGINE_ctrl_cmd_string on that engine
// (or on the dynamic engine), looked up by name and with its description
// queried as well; the third a list of algorithm families for
// ENGINE_set_default_string on the software engine and a key-type name for
// ENGINE_pkey_asn1_find_str; the rest a configuration read by the engines
// module. Each input leaves the engine layer as it found it: the
// configuration unloaded and the software engine in no table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/opener_fixture.h"
#include "tolvane/bio.h"
#include "tolvane/conf.h"
#include "tolvane/crypto.h"
#include "tolvane/engine.h"
#include "tolvane/err.h"

namespace {

struct input_lines {
  std::string id, command, families;
  const char* rest;
  size_t rest_size;
};

input_lines split(const uint8_t* data, size_t size) {
  const auto* text = reinterpret_cast<const char*>(data);
  const char* end = std::find(text, text + size, '\0');
  input_lines lines{};
  const char* p = text;
  for (std::string* line : {&lines.id, &lines.command, &lines.families}) {
    const char* eol = std::find(p, end, '\n');
    line->assign(p, eol);
    p = eol == end ? end : eol + 1;
  }
  lines.rest = p;
  lines.rest_size = static_cast<size_t>(end - p);
  return lines;
}

// The command's number by name, its flags and description, then the
// command itself (optional when the argument starts with '?').
void command(ENGINE* e, const std::string& line) {
  const size_t space = line.find(' ');
  const std::string name = line.substr(0, space);
  const bool has_arg = space != std::string::npos;
  std::string arg = has_arg ? line.substr(space + 1) : std::string();
  const bool optional = has_arg && !arg.empty() && arg[0] == '?';
  if (optional) arg.erase(0, 1);
  const int num = ENGINE_ctrl(e, ENGINE_CTRL_GET_CMD_FROM_NAME, 0, const_cast<char*>(name.c_str()), nullptr);
  if (num > 0) {
    ENGINE_ctrl(e, ENGINE_CTRL_GET_CMD_FLAGS, num, nullptr, nullptr);
    const int desc_len = ENGINE_ctrl(e, ENGINE_CTRL_GET_DESC_LEN_FROM_CMD, num, nullptr, nullptr);
    if (desc_len >= 0) {
      std::vector<char> desc(static_cast<size_t>(desc_len) + 1);
      if (ENGINE_ctrl(e, ENGINE_CTRL_GET_DESC_FROM_CMD, num, desc.data(), nullptr) > desc_len) std::abort();
    }
    ENGINE_cmd_is_executable(e, num);
  }
  ENGINE_ctrl_cmd_string(e, name.c_str(), has_arg ? arg.c_str() : nullptr, optional ? 1 : 0);
}

void unregister(ENGINE* e) {
  ENGINE_unregister_RSA(e);
  ENGINE_unregister_DSA(e);
  ENGINE_unregister_DH(e);
  ENGINE_unregister_EC(e);
  ENGINE_unregister_RAND(e);
  ENGINE_unregister_ciphers(e);
  ENGINE_unregister_digests(e);
  ENGINE_unregister_pkey_meths(e);
  ENGINE_unregister_pkey_asn1_meths(e);
}

void defaults(ENGINE* sw, const std::string& families) {
  ENGINE_set_default_string(sw, families.c_str());
  ENGINE* found = nullptr;
  ENGINE_pkey_asn1_find_str(&found, families.c_str(), static_cast<int>(families.size()));
  if (found != nullptr) ENGINE_free(found);
}

void configuration(const char* text, size_t size) {
  if (size == 0) return;
  CONF* conf = NCONF_new(nullptr);
  BIO* in = BIO_new_mem_buf(text, static_cast<int>(size));
  long eline = 0;
  if (NCONF_load_bio(conf, in, &eline) == 1) CONF_modules_load(conf, "fuzz", 0);
  BIO_free(in);
  NCONF_free(conf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  ENGINE_load_builtin_engines();
  ENGINE_add_conf_module();
  // The software engine is not listed by the built-in loader.
  TOLVANE_init_crypto(TOLVANE_INIT_ENGINE_TOLVANE, nullptr);
  const input_lines lines = split(data, size);
  ENGINE* e = ENGINE_by_id(lines.id.c_str());
  if (e == nullptr) e = ENGINE_by_id("dynamic");
  if (e != nullptr) {
    command(e, lines.command);
    ENGINE_free(e);
  }
  ENGINE* sw = ENGINE_by_id("tolvane");
  if (sw == nullptr) std::abort();
  defaults(sw, lines.families);
  configuration(lines.rest, lines.rest_size);
  CONF_modules_unload(1);
  unregister(sw);
  ENGINE_free(sw);
  ERR_clear_error();
  return 0;
}
