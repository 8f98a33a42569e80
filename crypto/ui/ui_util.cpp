// Reading a password in one call, and a UI method driven by a PEM-style
// pass-phrase callback.
#include <cstddef>
#include <cstring>

#include "crypto/ui/ui_local.h"
#include "frame/callback.h"
#include "frame/opener_data.h"
#include "tolvane/pem.h"

namespace {

constexpr const char* source_path = "crypto/ui/ui_util";

constexpr int read_pw_buffer_size = 8192;
constexpr int callback_buffer_size = 1024;

using pem_callback = int (*)(char* buf, int size, int rwflag, void* u);

struct pem_password_cb_data {
  pem_callback cb;
  int rwflag;
};

OPENER_GLOBAL(CRYPTO_ONCE, wrapper_index_once, CRYPTO_ONCE_STATIC_INIT);
OPENER_GLOBAL(int, wrapper_index, -1);

void wrapper_data_new(void*, void*, CRYPTO_EX_DATA*, int, long, void*) {}

int wrapper_data_dup(CRYPTO_EX_DATA*, const CRYPTO_EX_DATA*, void** value, int, long, void*) {
  if (*value != nullptr) *value = CRYPTO_memdup(*value, sizeof(pem_password_cb_data), source_path, __LINE__);
  return 1;
}

void wrapper_data_free(void*, void* value, CRYPTO_EX_DATA*, int, long, void*) {
  CRYPTO_free(value, source_path, __LINE__);
}

void register_wrapper_index() {
  *wrapper_index = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_UI_METHOD, 0, nullptr, wrapper_data_new,
                                           wrapper_data_dup, wrapper_data_free);
}

int wrapper_open(UI*) { return 1; }
int wrapper_write(UI*, UI_STRING*) { return 1; }
int wrapper_close(UI*) { return 1; }

int wrapper_read(UI* ui, UI_STRING* uis) {
  if (UI_get_string_type(uis) != UIT_PROMPT) return 1;
  const auto* data =
      static_cast<const pem_password_cb_data*>(UI_method_get_ex_data(UI_get_method(ui), *wrapper_index));
  if (data == nullptr) return 0;
  char result[callback_buffer_size + 1];
  int maxsize = UI_get_result_maxsize(uis);
  int size = maxsize > callback_buffer_size ? callback_buffer_size : maxsize;
  int len = frame::invoke_callback(data->cb, static_cast<char*>(result), size, data->rwflag, UI_get0_user_data(ui));
  int outcome;
  if (len > size) {
    // The callback overran what it was given: no answer can be trusted.
    outcome = 0;
  } else if (len <= 0) {
    outcome = len;
  } else {
    result[len] = '\0';
    outcome = UI_set_result_ex(ui, uis, result, len) >= 0 ? 1 : 0;
  }
  TOLVANE_cleanse(result, sizeof(result));
  return outcome;
}

}  // namespace

extern "C" {

int UI_UTIL_read_pw(char* buf, char* buff, int size, const char* prompt, int verify) {
  if (size < 1) return -1;
  UI* ui = UI_new();
  if (ui == nullptr) return -1;
  int ok = UI_add_input_string(ui, prompt, 0, buf, 0, size - 1);
  if (ok >= 0 && verify) ok = UI_add_verify_string(ui, prompt, 0, buff, 0, size - 1, buf);
  if (ok >= 0) ok = UI_process(ui);
  UI_free(ui);
  if (ok < 0) {
    // A pass phrase that was not confirmed is not left behind.
    TOLVANE_cleanse(buf, static_cast<std::size_t>(size));
    if (verify) TOLVANE_cleanse(buff, static_cast<std::size_t>(size));
  }
  return ok > 0 ? 0 : ok;
}

int UI_UTIL_read_pw_string(char* buf, int length, const char* prompt, int verify) {
  char second[read_pw_buffer_size];
  if (length > read_pw_buffer_size) length = read_pw_buffer_size;
  int ok = UI_UTIL_read_pw(buf, second, length, prompt, verify);
  TOLVANE_cleanse(second, sizeof(second));
  return ok;
}

UI_METHOD* UI_UTIL_wrap_read_pem_callback(pem_callback cb, int rwflag) {
  auto* data = static_cast<pem_password_cb_data*>(
      CRYPTO_zalloc(sizeof(pem_password_cb_data), source_path, __LINE__));
  UI_METHOD* method = nullptr;
  if (data == nullptr || (method = UI_create_method("PEM password callback wrapper")) == nullptr ||
      UI_method_set_opener(method, wrapper_open) < 0 || UI_method_set_reader(method, wrapper_read) < 0 ||
      UI_method_set_writer(method, wrapper_write) < 0 || UI_method_set_closer(method, wrapper_close) < 0 ||
      !CRYPTO_THREAD_run_once(&*wrapper_index_once, register_wrapper_index) || *wrapper_index < 0 ||
      !UI_method_set_ex_data(method, *wrapper_index, data)) {
    UI_destroy_method(method);
    CRYPTO_free(data, source_path, __LINE__);
    return nullptr;
  }
  data->cb = cb != nullptr ? cb : PEM_def_callback;
  data->rwflag = rwflag;
  return method;
}

}  // extern "C"
