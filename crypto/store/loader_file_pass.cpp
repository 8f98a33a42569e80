// Pass phrases for the file loader, asked through the store's UI method.
#include <cstring>

#include "crypto/store/loader_file_local.h"
#include "tolvane/ui.h"

namespace {

STORE_RAISER("crypto/store/loader_file_pass")

}  // namespace

char* file_get_pass(const UI_METHOD* ui_method, char* pass, size_t maxsize, const char* prompt_info,
                    void* data) {
  UI* ui = UI_new();
  if (ui == nullptr) {
    raise(TOLV_STORE_F_FILE_GET_PASS, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  if (ui_method != nullptr) UI_set_method(ui, ui_method);
  UI_add_user_data(ui, data);
  char* prompt = UI_construct_prompt(ui, "pass phrase", prompt_info);
  char* answer = nullptr;
  if (prompt == nullptr) {
    raise(TOLV_STORE_F_FILE_GET_PASS, ERR_R_MALLOC_FAILURE);
  } else if (UI_add_input_string(ui, prompt, UI_INPUT_FLAG_DEFAULT_PWD, pass, 0, static_cast<int>(maxsize) - 1) < 0) {
    raise(TOLV_STORE_F_FILE_GET_PASS, ERR_R_UI_LIB);
  } else {
    switch (UI_process(ui)) {
      case -2:
        raise(TOLV_STORE_F_FILE_GET_PASS, TOLV_STORE_R_UI_PROCESS_INTERRUPTED_OR_CANCELLED);
        break;
      case -1:
        raise(TOLV_STORE_F_FILE_GET_PASS, ERR_R_UI_LIB);
        break;
      default:
        answer = pass;
        break;
    }
  }
  // Nothing of a refused or cancelled entry stays in the caller's buffer.
  if (answer == nullptr) TOLVANE_cleanse(pass, maxsize);
  CRYPTO_free(prompt, source_path, __LINE__);
  UI_free(ui);
  return answer;
}

int file_get_pem_pass(char* buf, int num, int, void* data) {
  const auto* pass_data = static_cast<const pem_pass_data*>(data);
  const char* pass = file_get_pass(pass_data->ui_method, buf, static_cast<size_t>(num), pass_data->prompt_info,
                                   pass_data->data);
  return pass == nullptr ? 0 : static_cast<int>(std::strlen(pass));
}
