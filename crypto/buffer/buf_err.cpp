// Error texts of the buffer library (7); its reasons are the generic ones.
#include "crypto/err/err_local.h"
#include "tolvane/buffer.h"

namespace {

constexpr unsigned long buf_function(int func) { return ERR_PACK(ERR_LIB_BUF, func, 0); }

constexpr ERR_STRING_DATA function_texts[] = {
    {buf_function(BUF_F_BUF_MEM_GROW), "BUF_MEM_grow"},
    {buf_function(BUF_F_BUF_MEM_GROW_CLEAN), "BUF_MEM_grow_clean"},
    {buf_function(BUF_F_BUF_MEM_NEW), "BUF_MEM_new"},
    {0, nullptr},
};

constexpr ERR_STRING_DATA reason_texts[] = {
    {0, nullptr},
};

}  // namespace

extern "C" int ERR_load_BUF_strings(void) {
  return err_load_library_strings(function_texts, reason_texts);
}
