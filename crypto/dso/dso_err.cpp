// Error texts of the shared-object library (37).
#include "crypto/err/err_local.h"
#include "crypto/dso/dso.h"

namespace {

// Supplies the readable texts for errors raised by the shared-object calls. Two tables pair packed
// codes with text, one for function names and one for reasons, and the loader at the end registers
// both. Each code carries the library number and either a function or a reason, with the other
// part zero, so the two kinds can be looked up separately.
constexpr unsigned long dso_function(int func) { return ERR_PACK(ERR_LIB_DSO, func, 0); }
constexpr unsigned long dso_reason(int reason) { return ERR_PACK(ERR_LIB_DSO, 0, reason); }

// The zero entry marks the end of the table, so new functions go above it.
constexpr ERR_STRING_DATA function_texts[] = {
    {dso_function(DSO_F_DSO_BIND_FUNC), "DSO_bind_func"},
    {dso_function(DSO_F_DSO_CONVERT_FILENAME), "DSO_convert_filename"},
    {dso_function(DSO_F_DSO_CTRL), "DSO_ctrl"},
    {dso_function(DSO_F_DSO_FREE), "DSO_free"},
    {dso_function(DSO_F_DSO_GET_FILENAME), "DSO_get_filename"},
    {dso_function(DSO_F_DSO_GLOBAL_LOOKUP), "DSO_global_lookup"},
    {dso_function(DSO_F_DSO_LOAD), "DSO_load"},
    {dso_function(DSO_F_DSO_MERGE), "DSO_merge"},
    {dso_function(DSO_F_DSO_NEW_METHOD), "DSO_new_method"},
    {dso_function(DSO_F_DSO_PATHBYADDR), "DSO_pathbyaddr"},
    {dso_function(DSO_F_DSO_SET_FILENAME), "DSO_set_filename"},
    {dso_function(DSO_F_DSO_UP_REF), "DSO_up_ref"},
    {0, nullptr},
};

// Ends with a zero entry like the function table; a reason without a line here has no text of its
// own.
constexpr ERR_STRING_DATA reason_texts[] = {
    {dso_reason(DSO_R_CTRL_FAILED), "control command failed"},
    {dso_reason(DSO_R_CLEANUP_FAILED), "cleanup method function failed"},
    {dso_reason(DSO_R_LOAD_FAILED), "could not load the shared library"},
    {dso_reason(DSO_R_SYM_FAILURE), "could not bind to the requested symbol name"},
    {dso_reason(DSO_R_UNLOAD_FAILED), "could not unload the shared library"},
    {dso_reason(DSO_R_UNSUPPORTED), "functionality not supported"},
    {dso_reason(DSO_R_DSO_ALREADY_LOADED), "dso already loaded"},
    {dso_reason(DSO_R_NO_FILENAME), "no filename"},
    {dso_reason(DSO_R_SET_FILENAME_FAILED), "set filename failed"},
    {0, nullptr},
};

}  // namespace

// Passes on the result of the shared registration routine.
extern "C" int ERR_load_DSO_strings(void) {
  return err_load_library_strings(function_texts, reason_texts);
}
