// Pass phrases of the PEM family: the default callback, which prompts the
// user (or takes a default pass phrase), and the one way the readers and
// writers obtain a pass phrase.
#include <cstring>

#include "crypto/pem/pem_local.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/evp.h"

namespace {

PEM_RAISER("crypto/pem/pem_pass")

constexpr int encrypting_minimum = 4;

}  // namespace

extern "C" int PEM_def_callback(char* buf, int num, int rwflag, void* userdata) {
  if (userdata != nullptr) {
    const auto* pass = static_cast<const char*>(userdata);
    const size_t n = strnlen(pass, num > 0 ? static_cast<size_t>(num) : 0);
    std::memcpy(buf, pass, n);
    return static_cast<int>(n);
  }
  const char* prompt = EVP_get_pw_prompt();
  if (prompt == nullptr) prompt = "Enter PEM pass phrase:";
  // The answer is stored with its terminator, so it may hold num - 1
  // characters.
  if (num <= 0 ||
      EVP_read_pw_string_min(buf, rwflag ? encrypting_minimum : 0, num - 1, prompt, rwflag) != 0) {
    raise(PEM_F_PEM_DEF_CALLBACK, PEM_R_PROBLEMS_GETTING_PASSWORD);
    if (num > 0) std::memset(buf, 0, static_cast<size_t>(num));
    return -1;
  }
  return static_cast<int>(std::strlen(buf));
}

int pem_pass_phrase(pem_password_cb* cb, void* u, char* buf, int rwflag) {
  const int n = cb != nullptr ? frame::invoke_callback(cb, buf, PEM_BUFSIZE, rwflag, u)
                              : PEM_def_callback(buf, PEM_BUFSIZE, rwflag, u);
  if (n < 0 || n > PEM_BUFSIZE) {
    TOLVANE_cleanse(buf, PEM_BUFSIZE);
    return -1;
  }
  return n;
}
