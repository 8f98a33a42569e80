// Control commands: the generic queries answered from the engine's command
// table, the rest handed to its control callback, and the forms that run a
// command by name with a number or a text.
#include <cstdlib>
#include <cstring>

#include "crypto/engine/eng_local.h"
#include "frame/callback.h"

namespace {

// Runs engine control commands and answers questions about them. ENGINE_ctrl is the gate: it
// checks that the engine is referenced, then sends generic queries to int_ctrl_helper, which reads
// the command table, and everything else to the engine's own callback. ENGINE_ctrl_cmd and
// ENGINE_ctrl_cmd_string first turn a name into a number with command_number and then come back
// through ENGINE_ctrl; the string form also uses the command's flags to decide how its argument is
// passed.
ENGINE_RAISER("crypto/engine/eng_ctrl")

bool is_end(const ENGINE_CMD_DEFN* defn) { return defn->cmd_num == 0 || defn->cmd_name == nullptr; }

// The entry of the number in a table sorted by number, or none.
const ENGINE_CMD_DEFN* find_by_num(const ENGINE_CMD_DEFN* defn, unsigned int num) {
  while (!is_end(defn) && defn->cmd_num < num) ++defn;
  // The loop stops at the first number not below the wanted one. With entries 200, 201 and 203, a
  // search for 202 stops at 203 and gives null, which is why the table must be sorted.
  return defn->cmd_num == num ? defn : nullptr;
}

const ENGINE_CMD_DEFN* find_by_name(const ENGINE_CMD_DEFN* defn, const char* name) {
  for (; !is_end(defn); ++defn) {
    if (std::strcmp(defn->cmd_name, name) == 0) return defn;
  }
  return nullptr;
}

// Copies a text with its terminating zero; the caller sized the buffer
// with the length query, and the copy is that length and no more.
int copy_text(void* p, const char* text) {
  const size_t length = std::strlen(text);
  std::memcpy(p, text, length + 1);
  return static_cast<int>(length);
}

int int_ctrl_helper(ENGINE* e, int cmd, long i, void* p) {
  // Answered before the other checks because it needs neither a pointer nor a command number; 0
  // means there are no commands.
  if (cmd == ENGINE_CTRL_GET_FIRST_CMD_TYPE) {
    if (e->cmd_defns == nullptr || is_end(e->cmd_defns)) return 0;
    return static_cast<int>(e->cmd_defns->cmd_num);
  }
  // These three read or write through p, so null is refused before any of them runs.
  if ((cmd == ENGINE_CTRL_GET_CMD_FROM_NAME || cmd == ENGINE_CTRL_GET_NAME_FROM_CMD ||
       cmd == ENGINE_CTRL_GET_DESC_FROM_CMD) &&
      p == nullptr) {
    raise(ENGINE_F_INT_CTRL_HELPER, ERR_R_PASSED_NULL_PARAMETER);
    return -1;
  }
  if (cmd == ENGINE_CTRL_GET_CMD_FROM_NAME) {
    const ENGINE_CMD_DEFN* defn =
        e->cmd_defns != nullptr ? find_by_name(e->cmd_defns, static_cast<const char*>(p)) : nullptr;
    if (defn == nullptr) {
      raise(ENGINE_F_INT_CTRL_HELPER, ENGINE_R_INVALID_CMD_NAME);
      return -1;
    }
    return static_cast<int>(defn->cmd_num);
  }
  // Every query left from here on names its command by the number in i.
  const ENGINE_CMD_DEFN* defn =
      e->cmd_defns != nullptr ? find_by_num(e->cmd_defns, static_cast<unsigned int>(i)) : nullptr;
  if (defn == nullptr) {
    raise(ENGINE_F_INT_CTRL_HELPER, ENGINE_R_INVALID_CMD_NUMBER);
    return -1;
  }
  switch (cmd) {
    // Starting from the first command and repeating this until it gives 0 visits the whole table.
    case ENGINE_CTRL_GET_NEXT_CMD_TYPE:
      ++defn;
      return is_end(defn) ? 0 : static_cast<int>(defn->cmd_num);
    case ENGINE_CTRL_GET_NAME_LEN_FROM_CMD:
      return static_cast<int>(std::strlen(defn->cmd_name));
    case ENGINE_CTRL_GET_NAME_FROM_CMD:
      return copy_text(p, defn->cmd_name);
    case ENGINE_CTRL_GET_DESC_LEN_FROM_CMD:
      // A missing description has length 0, which agrees with the empty text that the copying
      // query writes.
      return defn->cmd_desc != nullptr ? static_cast<int>(std::strlen(defn->cmd_desc)) : 0;
    case ENGINE_CTRL_GET_DESC_FROM_CMD:
      return copy_text(p, defn->cmd_desc != nullptr ? defn->cmd_desc : "");
    case ENGINE_CTRL_GET_CMD_FLAGS:
      return static_cast<int>(defn->cmd_flags);
    default:
      raise(ENGINE_F_INT_CTRL_HELPER, ENGINE_R_INTERNAL_LIST_ERROR);
      return -1;
  }
}

// The number of the named command: above 0, or 0 or less when the engine
// has no such command (or no control callback).
int command_number(ENGINE* e, const char* name) {
  // Tested here so that an engine without a callback does not raise an error for a mere lookup.
  if (e->ctrl == nullptr) return 0;
  return ENGINE_ctrl(e, ENGINE_CTRL_GET_CMD_FROM_NAME, 0, const_cast<char*>(name), nullptr);
}

}  // namespace

extern "C" int ENGINE_ctrl(ENGINE* e, int cmd, long i, void* p, void (*f)(void)) {
  if (e == nullptr) {
    raise(ENGINE_F_ENGINE_CTRL, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  // The count is read under the lock, but the lock is released before any callback runs, so a
  // callback can take it itself.
  const int ref_exists = e->struct_ref > 0;
  CRYPTO_THREAD_unlock(*global_engine_lock);
  if (!ref_exists) {
    raise(ENGINE_F_ENGINE_CTRL, ENGINE_R_NO_REFERENCE);
    return 0;
  }
  // Comes before the null test below, as a missing callback is a valid answer to this question.
  if (cmd == ENGINE_CTRL_HAS_CTRL_FUNCTION) return e->ctrl != nullptr ? 1 : 0;
  const bool generic = cmd >= ENGINE_CTRL_GET_FIRST_CMD_TYPE && cmd <= ENGINE_CTRL_GET_CMD_FLAGS;
  if (e->ctrl == nullptr) {
    raise(ENGINE_F_ENGINE_CTRL, ENGINE_R_NO_CONTROL_FUNCTION);
    // Generic queries fail with -1 because 0 is a real answer for them, such as no further command
    // or no flags.
    return generic ? -1 : 0;
  }
  // An engine with the manual flag receives the generic queries in its own callback instead.
  if (generic && !(e->flags & ENGINE_FLAGS_MANUAL_CMD_CTRL)) return int_ctrl_helper(e, cmd, i, p);
  return frame::invoke_callback(e->ctrl, e, cmd, i, p, f);
}

extern "C" int ENGINE_cmd_is_executable(ENGINE* e, int cmd) {
  const int flags = ENGINE_ctrl(e, ENGINE_CTRL_GET_CMD_FLAGS, cmd, nullptr, nullptr);
  if (flags < 0) {
    raise(ENGINE_F_ENGINE_CMD_IS_EXECUTABLE, ENGINE_R_INVALID_CMD_NUMBER);
    return 0;
  }
  // A command with none of the three input flags is not meant to be run by name and text, so the
  // string form refuses it.
  return (flags & (ENGINE_CMD_FLAG_NO_INPUT | ENGINE_CMD_FLAG_NUMERIC | ENGINE_CMD_FLAG_STRING)) ? 1 : 0;
}

extern "C" int ENGINE_ctrl_cmd(ENGINE* e, const char* cmd_name, long i, void* p, void (*f)(void),
                               int cmd_optional) {
  if (e == nullptr || cmd_name == nullptr) {
    raise(ENGINE_F_ENGINE_CTRL_CMD, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  const int num = command_number(e, cmd_name);
  if (num <= 0) {
    // Being optional forgives only an unknown command; one that exists and fails still gives 0.
    if (cmd_optional) {
      ERR_clear_error();
      return 1;
    }
    raise(ENGINE_F_ENGINE_CTRL_CMD, ENGINE_R_INVALID_CMD_NAME);
    return 0;
  }
  // Callback results are reduced to 1 for anything above 0 and 0 for the rest, so a command's
  // negative result is not passed on.
  return ENGINE_ctrl(e, num, i, p, f) > 0 ? 1 : 0;
}

extern "C" int ENGINE_ctrl_cmd_string(ENGINE* e, const char* cmd_name, const char* arg, int cmd_optional) {
  if (e == nullptr || cmd_name == nullptr) {
    raise(ENGINE_F_ENGINE_CTRL_CMD_STRING, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  const int num = command_number(e, cmd_name);
  if (num <= 0) {
    if (cmd_optional) {
      ERR_clear_error();
      return 1;
    }
    raise(ENGINE_F_ENGINE_CTRL_CMD_STRING, ENGINE_R_INVALID_CMD_NAME);
    return 0;
  }
  // Also protects the flag handling below, which expects at least one input flag to be set.
  if (!ENGINE_cmd_is_executable(e, num)) {
    raise(ENGINE_F_ENGINE_CTRL_CMD_STRING, ENGINE_R_CMD_NOT_EXECUTABLE);
    return 0;
  }
  const int flags = ENGINE_ctrl(e, ENGINE_CTRL_GET_CMD_FLAGS, num, nullptr, nullptr);
  if (flags < 0) {
    raise(ENGINE_F_ENGINE_CTRL_CMD_STRING, ENGINE_R_INTERNAL_LIST_ERROR);
    return 0;
  }
  // Tested first, so this flag wins when combined with others, and an argument is then an error
  // rather than ignored.
  if (flags & ENGINE_CMD_FLAG_NO_INPUT) {
    if (arg != nullptr) {
      raise(ENGINE_F_ENGINE_CTRL_CMD_STRING, ENGINE_R_COMMAND_TAKES_NO_INPUT);
      return 0;
    }
    return ENGINE_ctrl(e, num, 0, nullptr, nullptr) > 0 ? 1 : 0;
  }
  if (arg == nullptr) {
    raise(ENGINE_F_ENGINE_CTRL_CMD_STRING, ENGINE_R_COMMAND_TAKES_INPUT);
    return 0;
  }
  // A command marked both string and numeric gets the text unconverted.
  if (flags & ENGINE_CMD_FLAG_STRING) {
    return ENGINE_ctrl(e, num, 0, const_cast<char*>(arg), nullptr) > 0 ? 1 : 0;
  }
  if (!(flags & ENGINE_CMD_FLAG_NUMERIC)) {
    raise(ENGINE_F_ENGINE_CTRL_CMD_STRING, ENGINE_R_INTERNAL_LIST_ERROR);
    return 0;
  }
  char* end = nullptr;
  const long value = std::strtol(arg, &end, 10);
  // The first test catches text with no digits, such as "abc" or an empty string; the second
  // catches trailing characters, as in "12x". Leading spaces pass, because strtol skips them.
  if (end == arg || *end != '\0') {
    raise(ENGINE_F_ENGINE_CTRL_CMD_STRING, ENGINE_R_ARGUMENT_IS_NOT_A_NUMBER);
    return 0;
  }
  return ENGINE_ctrl(e, num, value, nullptr, nullptr) > 0 ? 1 : 0;
}
