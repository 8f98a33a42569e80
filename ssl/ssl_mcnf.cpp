// Running the commands of a configuration-file section against a context
// or connection.
#include "ssl/ssl_mcnf.h"

#include "crypto/conf/conf_ssl.h"
#include "crypto/err/err_raise.h"
#include "ssl/ssl_conf_local.h"

namespace {

constexpr const char* source_path = "ssl/ssl_mcnf";

// The default argument is evaluated at the call, so the reported line is that of the caller and
// not of this helper.
void raise(int reason, int line = __builtin_LINE()) {
  err_raise_at(ERR_LIB_SSL, SSL_F_SSL_DO_CONFIG, reason, source_path, line);
}

// The roles the object's method record can play.
unsigned int method_roles(const SSL_METHOD* meth) {
  unsigned int roles = 0;
  // Compares function addresses. A method with both operations gets both roles, while a
  // client-only one has ssl_undefined_function here and gets just the client role.
  if (meth->ssl_accept != ssl_undefined_function) roles |= SSL_CONF_ROLE_SERVER;
  if (meth->ssl_connect != ssl_undefined_function) roles |= SSL_CONF_ROLE_CLIENT;
  return roles;
}

}  // namespace

// Finds the section, binds a fresh command context to the target, runs the commands in order and
// then finishes. When both s and ctx are given, s is the target.
extern "C" int ssl_do_config(SSL* s, SSL_CTX* ctx, const char* name, int system) {
  if (s == nullptr && ctx == nullptr) {
    raise(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  if (name == nullptr && system) name = "system_default";
  std::size_t idx = 0;
  if (!conf_ssl_name_find(name, &idx)) {
    // A missing system section raises no error but still returns 0, so a caller with the system
    // flag cannot treat 0 as proof that an error was queued.
    if (!system) {
      raise(SSL_R_INVALID_CONFIGURATION_NAME);
      ERR_add_error_data(2, "name=", name);
    }
    return 0;
  }
  std::size_t cmd_count = 0;
  const char* section = nullptr;
  const ssl_conf_cmd_st* cmds = conf_ssl_get(idx, &section, &cmd_count);
  SSL_CONF_CTX* cctx = SSL_CONF_CTX_new();
  if (cctx == nullptr) return 0;
  unsigned int flags = SSL_CONF_FROM_FILE;
  if (!system) flags |= SSL_CONF_ALLOW_CERTIFICATE | SSL_CONF_REQUIRE_KEY;
  const SSL_METHOD* meth = nullptr;
  if (s != nullptr) {
    meth = s->method;
    SSL_CONF_CTX_set_ssl(cctx, s);
  } else {
    meth = ctx->method;
    SSL_CONF_CTX_set_ssl_ctx(cctx, ctx);
  }
  SSL_CONF_CTX_set_flags(cctx, flags | method_roles(meth));
  int rv = 1;
  for (std::size_t i = 0; i < cmd_count; ++i) {
    const char* cmdstr = nullptr;
    const char* arg = nullptr;
    conf_ssl_get_cmd(cmds, i, &cmdstr, &arg);
    const int result = SSL_CONF_cmd(cctx, cmdstr, arg);
    // Zero and negative results are failures, and -2 is singled out as an unknown command. The
    // loop stops at the first failure without undoing earlier commands: if the third of five
    // fails, the first two have already run against the target.
    if (result <= 0) {
      raise(result == -2 ? SSL_R_UNKNOWN_COMMAND : SSL_R_BAD_VALUE);
      ERR_add_error_data(6, "section=", section, ", cmd=", cmdstr, ", arg=", arg);
      rv = 0;
      break;
    }
  }
  // Finishing is skipped after a failed command, and otherwise its result becomes the return
  // value. The command context is freed on both paths.
  if (rv) rv = SSL_CONF_CTX_finish(cctx);
  SSL_CONF_CTX_free(cctx);
  return rv;
}

// Passes a zero system flag, so an unknown name is reported as an error.
extern "C" int SSL_config(SSL* s, const char* name) { return ssl_do_config(s, nullptr, name, 0); }

extern "C" int SSL_CTX_config(SSL_CTX* ctx, const char* name) {
  return ssl_do_config(nullptr, ctx, name, 0);
}

// The null name together with the system flag selects "system_default".
extern "C" int ssl_ctx_apply_system_config(SSL_CTX* ctx) {
  return ssl_do_config(nullptr, ctx, nullptr, 1);
}
