// Error texts of the UI library (40).
#include "crypto/err/err_local.h"
#include "tolvane/ui.h"

namespace {

// Pairs the packed error codes of the UI library with their texts, in one table for functions and
// one for reasons, and hands both to the error library's loader. A function code leaves the reason
// part 0 and a reason code leaves the function part 0, so an error that carries both parts gets
// its two texts from separate entries. Both tables are constant data and end in a zero entry, as
// no count is passed along with them.
constexpr unsigned long ui_function(int func) { return ERR_PACK(ERR_LIB_UI, func, 0); }
constexpr unsigned long ui_reason(int reason) { return ERR_PACK(ERR_LIB_UI, 0, reason); }

// The first function (UI_process) tells whether the texts are loaded already.
constexpr ERR_STRING_DATA function_texts[] = {
    {ui_function(UI_F_UI_PROCESS), "UI_process"},
    {ui_function(UI_F_CLOSE_CONSOLE), "close_console"},
    {ui_function(UI_F_ECHO_CONSOLE), "echo_console"},
    {ui_function(UI_F_GENERAL_ALLOCATE_BOOLEAN), "general_allocate_boolean"},
    {ui_function(UI_F_GENERAL_ALLOCATE_PROMPT), "general_allocate_prompt"},
    {ui_function(UI_F_NOECHO_CONSOLE), "noecho_console"},
    {ui_function(UI_F_OPEN_CONSOLE), "open_console"},
    {ui_function(UI_F_UI_CONSTRUCT_PROMPT), "UI_construct_prompt"},
    {ui_function(UI_F_UI_CREATE_METHOD), "UI_create_method"},
    {ui_function(UI_F_UI_CTRL), "UI_ctrl"},
    {ui_function(UI_F_UI_DUP_ERROR_STRING), "UI_dup_error_string"},
    {ui_function(UI_F_UI_DUP_INFO_STRING), "UI_dup_info_string"},
    {ui_function(UI_F_UI_DUP_INPUT_BOOLEAN), "UI_dup_input_boolean"},
    {ui_function(UI_F_UI_DUP_INPUT_STRING), "UI_dup_input_string"},
    {ui_function(UI_F_UI_DUP_USER_DATA), "UI_dup_user_data"},
    {ui_function(UI_F_UI_DUP_VERIFY_STRING), "UI_dup_verify_string"},
    {ui_function(UI_F_UI_GET0_RESULT), "UI_get0_result"},
    {ui_function(UI_F_UI_GET_RESULT_LENGTH), "UI_get_result_length"},
    {ui_function(UI_F_UI_NEW_METHOD), "UI_new_method"},
    {ui_function(UI_F_UI_SET_RESULT), "UI_set_result"},
    {ui_function(UI_F_UI_SET_RESULT_EX), "UI_set_result_ex"},
    {0, nullptr},
};

// A text here goes with its UI_R_ code alone, whichever function raised it. Reasons shared between
// libraries, such as ERR_R_MALLOC_FAILURE, have no entry in this table.
constexpr ERR_STRING_DATA reason_texts[] = {
    {ui_reason(UI_R_COMMON_OK_AND_CANCEL_CHARACTERS), "common ok and cancel characters"},
    {ui_reason(UI_R_INDEX_TOO_LARGE), "index too large"},
    {ui_reason(UI_R_INDEX_TOO_SMALL), "index too small"},
    {ui_reason(UI_R_NO_RESULT_BUFFER), "no result buffer"},
    {ui_reason(UI_R_PROCESSING_ERROR), "processing error"},
    {ui_reason(UI_R_RESULT_TOO_LARGE), "result too large"},
    {ui_reason(UI_R_RESULT_TOO_SMALL), "result too small"},
    {ui_reason(UI_R_SYSASSIGN_ERROR), "sys$assign error"},
    {ui_reason(UI_R_SYSDASSGN_ERROR), "sys$dassgn error"},
    {ui_reason(UI_R_SYSQIOW_ERROR), "sys$qiow error"},
    {ui_reason(UI_R_UNKNOWN_CONTROL_COMMAND), "unknown control command"},
    {ui_reason(UI_R_UNKNOWN_TTYGET_ERRNO_VALUE), "unknown ttyget errno value"},
    {ui_reason(UI_R_USER_DATA_DUPLICATION_UNSUPPORTED), "user data duplication unsupported"},
    {0, nullptr},
};

}  // namespace

// Returns the loader's result unchanged. Functions go first and reasons second; both tables have
// the same element type, so the compiler may not notice a swap.
extern "C" int ERR_load_UI_strings(void) { return err_load_library_strings(function_texts, reason_texts); }
