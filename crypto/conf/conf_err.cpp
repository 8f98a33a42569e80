// Error texts of the configuration library (14).
#include "crypto/err/err_local.h"
#include "tolvane/conf.h"

namespace {

constexpr unsigned long conf_function(int func) { return ERR_PACK(ERR_LIB_CONF, func, 0); }
constexpr unsigned long conf_reason(int reason) { return ERR_PACK(ERR_LIB_CONF, 0, reason); }

// The first function tells whether the texts are loaded already.
constexpr ERR_STRING_DATA function_texts[] = {
    {conf_function(CONF_F_CONF_DUMP_FP), "CONF_dump_fp"},
    {conf_function(CONF_F_CONF_LOAD), "CONF_load"},
    {conf_function(CONF_F_STR_COPY), "str_copy"},
    {conf_function(CONF_F_CONF_LOAD_FP), "CONF_load_fp"},
    {conf_function(CONF_F_NCONF_DUMP_BIO), "NCONF_dump_bio"},
    {conf_function(CONF_F_NCONF_DUMP_FP), "NCONF_dump_fp"},
    {conf_function(CONF_F_GET_NEXT_FILE), "get_next_file"},
    {conf_function(CONF_F_NCONF_GET_SECTION), "NCONF_get_section"},
    {conf_function(CONF_F_NCONF_GET_STRING), "NCONF_get_string"},
    {conf_function(CONF_F_NCONF_LOAD_BIO), "NCONF_load_bio"},
    {conf_function(CONF_F_NCONF_NEW), "NCONF_new"},
    {conf_function(CONF_F_NCONF_GET_NUMBER_E), "NCONF_get_number_e"},
    {conf_function(CONF_F_NCONF_LOAD), "NCONF_load"},
    {conf_function(CONF_F_NCONF_LOAD_FP), "NCONF_load_fp"},
    {conf_function(CONF_F_MODULE_INIT), "module_init"},
    {conf_function(CONF_F_PROCESS_INCLUDE), "process_include"},
    {conf_function(CONF_F_MODULE_LOAD_DSO), "module_load_dso"},
    {conf_function(CONF_F_MODULE_RUN), "module_run"},
    {conf_function(CONF_F_CONF_PARSE_LIST), "CONF_parse_list"},
    {conf_function(CONF_F_DEF_LOAD), "def_load"},
    {conf_function(CONF_F_DEF_LOAD_BIO), "def_load_bio"},
    {conf_function(CONF_F_MODULE_ADD), "module_add"},
    {conf_function(CONF_F_SSL_MODULE_INIT), "ssl_module_init"},
    {0, nullptr},
};

constexpr ERR_STRING_DATA reason_texts[] = {
    {conf_reason(CONF_R_MISSING_CLOSE_SQUARE_BRACKET), "missing close square bracket"},
    {conf_reason(CONF_R_MISSING_EQUAL_SIGN), "missing equal sign"},
    {conf_reason(CONF_R_NO_CLOSE_BRACE), "no close brace"},
    {conf_reason(CONF_R_UNABLE_TO_CREATE_NEW_SECTION), "unable to create new section"},
    {conf_reason(CONF_R_VARIABLE_HAS_NO_VALUE), "variable has no value"},
    {conf_reason(CONF_R_NO_CONF), "no conf"},
    {conf_reason(CONF_R_NO_CONF_OR_ENVIRONMENT_VARIABLE), "no conf or environment variable"},
    {conf_reason(CONF_R_NO_SECTION), "no section"},
    {conf_reason(CONF_R_NO_VALUE), "no value"},
    {conf_reason(CONF_R_MODULE_INITIALIZATION_ERROR), "module initialization error"},
    {conf_reason(CONF_R_ERROR_LOADING_DSO), "error loading dso"},
    {conf_reason(CONF_R_RECURSIVE_DIRECTORY_INCLUDE), "recursive directory include"},
    {conf_reason(CONF_R_MISSING_INIT_FUNCTION), "missing init function"},
    {conf_reason(CONF_R_UNKNOWN_MODULE_NAME), "unknown module name"},
    {conf_reason(CONF_R_NO_SUCH_FILE), "no such file"},
    {conf_reason(CONF_R_LIST_CANNOT_BE_NULL), "list cannot be null"},
    {conf_reason(CONF_R_VARIABLE_EXPANSION_TOO_LONG), "variable expansion too long"},
    {conf_reason(CONF_R_SSL_COMMAND_SECTION_EMPTY), "ssl command section empty"},
    {conf_reason(CONF_R_SSL_COMMAND_SECTION_NOT_FOUND), "ssl command section not found"},
    {conf_reason(CONF_R_SSL_SECTION_EMPTY), "ssl section empty"},
    {conf_reason(CONF_R_SSL_SECTION_NOT_FOUND), "ssl section not found"},
    {conf_reason(CONF_R_NUMBER_TOO_LARGE), "number too large"},
    {conf_reason(CONF_R_RECURSIVE_INCLUDE), "recursive include"},
    {conf_reason(CONF_R_INCLUDE_NESTING_TOO_DEEP), "include nesting too deep"},
    {0, nullptr},
};

}  // namespace

extern "C" int ERR_load_CONF_strings(void) { return err_load_library_strings(function_texts, reason_texts); }
