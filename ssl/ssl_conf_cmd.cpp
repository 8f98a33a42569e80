// Running one configuration command: the prefix and name tests, the lookup
// by role and permission, switches and the actions of valued commands.
#include <cstring>
#include <string_view>

#include "crypto/ctype.h"
#include "crypto/err/err_raise.h"
#include "ssl/ssl_conf_local.h"

namespace {

// Runs one configuration command against the object bound to the command state. The name is
// stripped of its prefix, looked up among the rows that the state's role and permission flags
// allow, and then either flips option bits or calls the row's action with the value. The result
// tells how many arguments were used, and the argv wrapper relies on this to advance. The value
// type query shares the same stripping and lookup, so it sees exactly the commands that can be
// run.
constexpr const char* source_path = "ssl/ssl_conf_cmd";

void raise(int reason, int line = __builtin_LINE()) {
  err_raise_at(ERR_LIB_SSL, SSL_F_SSL_CONF_CMD, reason, source_path, line);
}

// The command after its prefix or leading "-"; null when it fails the tests.
const char* strip_prefix(const SSL_CONF_CTX* cctx, const char* cmd) {
  if (cctx->prefix != nullptr) {
    // Requires at least one character after the prefix, so the name handed on is not empty.
    if (std::strlen(cmd) <= cctx->prefix_len) return nullptr;
    const std::string_view head(cmd, cctx->prefix_len);
    // Command-line prefixes must match exactly, file prefixes regardless of case: with prefix
    // "Tls", "tlsX" passes from a file only and leaves "X". No dash is removed on this path, so a
    // command-line prefix has to contain its own.
    if ((cctx->flags & SSL_CONF_FROM_CMDLINE) != 0 && head != cctx->prefix) return nullptr;
    if ((cctx->flags & SSL_CONF_FROM_FILE) != 0 && !tolv_equal_ignoring_case(head, cctx->prefix)) {
      return nullptr;
    }
    return cmd + cctx->prefix_len;
  }
  if ((cctx->flags & SSL_CONF_FROM_CMDLINE) != 0) {
    if (cmd[0] != '-' || cmd[1] == '\0') return nullptr;
    return cmd + 1;
  }
  return cmd;
}

// A row may carry several needs and each must be met; a row without any is open to every state.
bool row_allowed(const SSL_CONF_CTX* cctx, const ssl_conf_cmd_tbl& row) {
  const std::uint32_t needs = row.flags;
  if ((needs & SSL_CONF_ROW_SERVER) != 0 && (cctx->flags & SSL_CONF_ROLE_SERVER) == 0) return false;
  if ((needs & SSL_CONF_ROW_CLIENT) != 0 && (cctx->flags & SSL_CONF_ROLE_CLIENT) == 0) return false;
  if ((needs & SSL_CONF_ROW_CERTIFICATE) != 0 && (cctx->flags & SSL_CONF_ALLOW_CERTIFICATE) == 0) {
    return false;
  }
  return true;
}

const ssl_conf_cmd_tbl* find_row(const SSL_CONF_CTX* cctx, const char* name) {
  std::size_t count = 0;
  const ssl_conf_cmd_tbl* rows = ssl_conf_cmd_table(&count);
  for (std::size_t i = 0; i < count; ++i) {
    const ssl_conf_cmd_tbl& row = rows[i];
    if (!row_allowed(cctx, row)) continue;
    // The source flags choose the spelling to compare. With neither flag set no row matches, and a
    // row with a null spelling is unavailable from that source.
    if ((cctx->flags & SSL_CONF_FROM_CMDLINE) != 0 && row.str_cmdline != nullptr &&
        std::strcmp(row.str_cmdline, name) == 0) {
      return &row;
    }
    if ((cctx->flags & SSL_CONF_FROM_FILE) != 0 && row.str_file != nullptr &&
        tolv_equal_ignoring_case(row.str_file, name)) {
      return &row;
    }
  }
  return nullptr;
}

void apply_switch(SSL_CONF_CTX* cctx, const ssl_conf_cmd_tbl* row) {
  std::size_t count = 0;
  const ssl_conf_cmd_tbl* rows = ssl_conf_cmd_table(&count);
  // The switch table runs parallel to the command table, so row 3 takes its bits from entry 3. The
  // row must therefore point into the table itself, not to a copy, and both tables must keep the
  // same order.
  const ssl_switch_tbl& sw = ssl_conf_switch_table(&count)[row - rows];
  // Nothing is bound while the options pointer is null.
  if (cctx->poptions == nullptr) return;
  std::uint32_t* word = sw.cert ? cctx->pcert_flags : cctx->poptions;
  // An inverted switch turns something on by clearing its bits.
  if (sw.inverted) {
    *word &= ~sw.bits;
  } else {
    *word |= sw.bits;
  }
}

}  // namespace

// Returns 1 when the name alone was used, 2 when the value was used too, 0 for a rejected value,
// -2 for an unknown command and -3 for a missing value.
extern "C" int SSL_CONF_cmd(SSL_CONF_CTX* cctx, const char* cmd, const char* value) {
  if (cmd == nullptr) {
    raise(SSL_R_INVALID_NULL_CMD_NAME);
    return 0;
  }
  const char* name = strip_prefix(cctx, cmd);
  if (name == nullptr) return -2;
  const ssl_conf_cmd_tbl* row = find_row(cctx, name);
  if (row == nullptr) {
    // Only an unknown name or a bad value is reported, and only on request; a failed prefix test
    // returns quietly.
    if ((cctx->flags & SSL_CONF_SHOW_ERRORS) != 0) {
      raise(SSL_R_UNKNOWN_CMD_NAME);
      ERR_add_error_data(2, "cmd=", name);
    }
    return -2;
  }
  if (row->value_type == SSL_CONF_TYPE_NONE) {
    apply_switch(cctx, row);
    return 1;
  }
  if (value == nullptr) return -3;
  const int rv = row->action(cctx, value);
  if (rv > 0) return 2;
  if (rv == -2) return -2;
  if ((cctx->flags & SSL_CONF_SHOW_ERRORS) != 0) {
    raise(SSL_R_BAD_VALUE);
    ERR_add_error_data(4, "cmd=", name, ", value=", value);
  }
  return 0;
}

// Consumes one command from the front of an argument vector. Unknown commands give 0 with the
// vector unmoved, so the caller can try the argument elsewhere; a bad value gives -1 and a missing
// one -3.
extern "C" int SSL_CONF_cmd_argv(SSL_CONF_CTX* cctx, int* pargc, char*** pargv) {
  if (pargc != nullptr && *pargc <= 0) return 0;
  const char* arg = (*pargv)[0];
  if (arg == nullptr) return 0;
  const char* value = nullptr;
  // Without a count the vector has to end in a null pointer, which then serves as the missing
  // value.
  if (pargc == nullptr || *pargc > 1) value = (*pargv)[1];
  // This change of source stays in the state after the call.
  cctx->flags &= ~SSL_CONF_FROM_FILE;
  cctx->flags |= SSL_CONF_FROM_CMDLINE;
  const int rv = SSL_CONF_cmd(cctx, arg, value);
  if (rv > 0) {
    *pargv += rv;
    if (pargc != nullptr) *pargc -= rv;
    return rv;
  }
  if (rv == -2) return 0;
  if (rv == 0) return -1;
  return rv;
}

extern "C" int SSL_CONF_cmd_value_type(SSL_CONF_CTX* cctx, const char* cmd) {
  if (cmd == nullptr) return SSL_CONF_TYPE_UNKNOWN;
  const char* name = strip_prefix(cctx, cmd);
  if (name == nullptr) return SSL_CONF_TYPE_UNKNOWN;
  const ssl_conf_cmd_tbl* row = find_row(cctx, name);
  return row != nullptr ? row->value_type : SSL_CONF_TYPE_UNKNOWN;
}
