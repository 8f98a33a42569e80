// Asking the user for a pass phrase through the UI library, with a default
// prompt that the application can set.
#include <algorithm>
#include <cstring>

#include "frame/opener_data.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"
#include "tolvane/ui.h"

namespace {

constexpr int prompt_size = 80;
constexpr int max_pass_phrase = 8191;

OPENER_GLOBAL(char[prompt_size], pw_prompt);

}  // namespace

extern "C" void EVP_set_pw_prompt(const char* prompt) {
  char* stored = *pw_prompt;
  if (prompt == nullptr) {
    stored[0] = '\0';
    return;
  }
  const std::size_t n = strnlen(prompt, prompt_size - 1);
  std::memcpy(stored, prompt, n);
  std::memset(stored + n, 0, prompt_size - n);
}

extern "C" char* EVP_get_pw_prompt(void) {
  char* stored = *pw_prompt;
  return stored[0] == '\0' ? nullptr : stored;
}

extern "C" int EVP_read_pw_string(char* buf, int length, const char* prompt, int verify) {
  return EVP_read_pw_string_min(buf, 0, length, prompt, verify);
}

// The second entry of a verified prompt lands in a scratch buffer; it and,
// when the dialogue fails, whatever reached buf are wiped.
extern "C" int EVP_read_pw_string_min(char* buf, int minlen, int maxlen, const char* prompt, int verify) {
  if (prompt == nullptr) prompt = EVP_get_pw_prompt();
  UI* ui = UI_new();
  if (ui == nullptr) return -1;
  maxlen = std::min(maxlen, max_pass_phrase);
  char scratch[max_pass_phrase + 1];
  int ret = -1;
  if (UI_add_input_string(ui, prompt, 0, buf, minlen, maxlen) >= 0 &&
      (!verify || UI_add_verify_string(ui, prompt, 0, scratch, minlen, maxlen, buf) >= 0)) {
    ret = UI_process(ui);
  }
  TOLVANE_cleanse(scratch, sizeof(scratch));
  if (ret != 0 && maxlen >= 0) TOLVANE_cleanse(buf, static_cast<size_t>(maxlen) + 1);
  UI_free(ui);
  return ret;
}
