// Loading logs from a log list file: "enabled_logs" in the default section
// names one section per log, each with "description" and "key".
#include "crypto/ct/ct_local.h"
#include "crypto/getenv.h"
#include "tolvane/conf.h"
#include "tolvane/crypto.h"

namespace {

// Reads a log list file into a CTLOG_STORE. The file is parsed into a CONF, the enabled_logs value
// is split at commas, and each name leads to a section from which one log is built and pushed onto
// the store's stack. A load_ctx carries the store, the parsed file and the count of bad entries
// through the list parser's void pointer. One bad entry makes the whole load return 0, yet the
// good logs pushed before or after it stay in the store.
constexpr const char source_path[] = "crypto/ct/ct_log_file";
constexpr const char default_log_list_file[] = "Quorza:ct_log_list.cnf";

// The default argument is evaluated at the call, so the error carries the caller's line and not
// this one.
void raise(int func, int reason,
           int line = static_cast<int>(std::source_location::current().line())) {
  ct_raise(func, reason, source_path, line);
}

struct load_ctx {
  CTLOG_STORE* store;
  CONF* conf;
  size_t invalid_log_entries;
};

// The log of one section, or NULL with the error raised.
CTLOG* log_from_conf(const CONF* conf, const char* section) {
  const char* description = NCONF_get_string(conf, section, "description");
  if (description == nullptr) {
    raise(CT_F_CTLOG_NEW_FROM_CONF, CT_R_LOG_CONF_MISSING_DESCRIPTION);
    return nullptr;
  }
  const char* pkey_base64 = NCONF_get_string(conf, section, "key");
  if (pkey_base64 == nullptr) {
    raise(CT_F_CTLOG_NEW_FROM_CONF, CT_R_LOG_CONF_MISSING_KEY);
    return nullptr;
  }
  CTLOG* log = nullptr;
  return CTLOG_new_from_base64(&log, pkey_base64, description) ? log : nullptr;
}

// One element of "enabled_logs": an invalid entry is counted and the parse
// goes on; only an allocation failure ends it (-1).
int load_log(const char* name, int name_len, void* arg) {
  auto* ctx = static_cast<load_ctx*>(arg);
  // An empty element, as in "a,,b", is skipped and not counted as invalid.
  if (name == nullptr || name_len <= 0) return 1;
  // The name points into the whole list value and has no terminator of its own, so the section
  // lookup needs a copy.
  char* section = CRYPTO_strndup(name, static_cast<size_t>(name_len), source_path, __LINE__);
  if (section == nullptr) {
    raise(CT_F_CTLOG_STORE_LOAD_LOG, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  CTLOG* log = log_from_conf(ctx->conf, section);
  CRYPTO_free(section, source_path, __LINE__);
  if (log == nullptr) {
    ++ctx->invalid_log_entries;
    return 1;
  }
  // The store owns the log once the push succeeds; until then it has to be freed here.
  if (!sk_CTLOG_push(ctx->store->logs, log)) {
    CTLOG_free(log);
    raise(CT_F_CTLOG_STORE_LOAD_LOG, ERR_R_MALLOC_FAILURE);
    return -1;
  }
  return 1;
}

bool load_logs(load_ctx* ctx, const char* file) {
  if (NCONF_load(ctx->conf, file, nullptr) <= 0) return false;
  const char* enabled_logs = NCONF_get_string(ctx->conf, nullptr, "enabled_logs");
  if (enabled_logs == nullptr) return false;
  // load_log returns 1 for a bad entry too, so the parse result alone would look like success.
  return CONF_parse_list(enabled_logs, ',', 1, load_log, ctx) > 0 && ctx->invalid_log_entries == 0;
}

}  // namespace

extern "C" {

int CTLOG_STORE_load_file(CTLOG_STORE* store, const char* file) {
  auto* ctx = static_cast<load_ctx*>(CRYPTO_zalloc(sizeof(load_ctx), source_path, __LINE__));
  if (ctx == nullptr) {
    raise(CT_F_CTLOG_STORE_LOAD_CTX_NEW, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  ctx->store = store;
  ctx->conf = NCONF_new(nullptr);
  if (ctx->conf == nullptr) {
    CRYPTO_free(ctx, source_path, __LINE__);
    return 0;
  }
  const bool ok = load_logs(ctx, file);
  if (!ok) raise(CT_F_CTLOG_STORE_LOAD_FILE, CT_R_LOG_CONF_INVALID);
  NCONF_free(ctx->conf);
  CRYPTO_free(ctx, source_path, __LINE__);
  return ok ? 1 : 0;
}

int CTLOG_STORE_load_default_file(CTLOG_STORE* store) {
  const char* file = tolv_safe_getenv("CTLOG_FILE");
  return CTLOG_STORE_load_file(store, file != nullptr ? file : default_log_list_file);
}

}  // extern "C"
