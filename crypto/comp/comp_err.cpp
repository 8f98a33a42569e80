// Error texts of the compression library (41); its reasons are the
// generic ones.
#include "crypto/err/err_local.h"
#include "tolvane/comp.h"

namespace {

constexpr unsigned long comp_function(int func) { return ERR_PACK(ERR_LIB_COMP, func, 0); }

constexpr ERR_STRING_DATA function_texts[] = {
    {comp_function(COMP_F_COMP_CTX_NEW), "COMP_CTX_new"},
    {0, nullptr},
};

constexpr ERR_STRING_DATA reason_texts[] = {
    {0, nullptr},
};

}  // namespace

extern "C" int ERR_load_COMP_strings(void) {
  return err_load_library_strings(function_texts, reason_texts);
}
