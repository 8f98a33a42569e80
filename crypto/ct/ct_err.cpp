// Error texts of the CT library (50).
#include "crypto/err/err_local.h"
#include "tolvane/ct.h"

namespace {

// Supplies the readable names for error codes of the CT library, so that errors raised through
// ct_raise can be shown as words. Function codes and reason codes sit in two constant tables, each
// closed by a zero entry, and ERR_load_CT_strings gives both to the shared loader. The two packing
// helpers keep the unused half of each code at 0.
constexpr unsigned long ct_function(int func) { return ERR_PACK(ERR_LIB_CT, func, 0); }
// A reason is packed without a function because several functions share it:
// CT_R_BASE64_DECODE_ERROR is raised under both CT_F_CT_BASE64_DECODE and
// CT_F_SCT_NEW_FROM_BASE64, and one row covers both.
constexpr unsigned long ct_reason(int reason) { return ERR_PACK(ERR_LIB_CT, 0, reason); }

// The first function tells whether the texts are loaded already.
constexpr ERR_STRING_DATA function_texts[] = {
    {ct_function(CT_F_CTLOG_NEW), "CTLOG_new"},
    {ct_function(CT_F_CTLOG_NEW_FROM_BASE64), "CTLOG_new_from_base64"},
    {ct_function(CT_F_CTLOG_NEW_FROM_CONF), "ctlog_new_from_conf"},
    {ct_function(CT_F_CTLOG_STORE_LOAD_CTX_NEW), "ctlog_store_load_ctx_new"},
    {ct_function(CT_F_CTLOG_STORE_LOAD_FILE), "CTLOG_STORE_load_file"},
    {ct_function(CT_F_CTLOG_STORE_LOAD_LOG), "ctlog_store_load_log"},
    {ct_function(CT_F_CTLOG_STORE_NEW), "CTLOG_STORE_new"},
    {ct_function(CT_F_CT_BASE64_DECODE), "ct_base64_decode"},
    {ct_function(CT_F_CT_POLICY_EVAL_CTX_NEW), "CT_POLICY_EVAL_CTX_new"},
    {ct_function(CT_F_CT_V1_LOG_ID_FROM_PKEY), "ct_v1_log_id_from_pkey"},
    {ct_function(CT_F_I2O_SCT), "i2o_SCT"},
    {ct_function(CT_F_I2O_SCT_LIST), "i2o_SCT_LIST"},
    {ct_function(CT_F_I2O_SCT_SIGNATURE), "i2o_SCT_signature"},
    {ct_function(CT_F_O2I_SCT), "o2i_SCT"},
    {ct_function(CT_F_O2I_SCT_LIST), "o2i_SCT_LIST"},
    {ct_function(CT_F_O2I_SCT_SIGNATURE), "o2i_SCT_signature"},
    {ct_function(CT_F_SCT_CTX_NEW), "SCT_CTX_new"},
    {ct_function(CT_F_SCT_CTX_VERIFY), "SCT_CTX_verify"},
    {ct_function(CT_F_SCT_NEW), "SCT_new"},
    {ct_function(CT_F_SCT_NEW_FROM_BASE64), "SCT_new_from_base64"},
    {ct_function(CT_F_SCT_SET0_LOG_ID), "SCT_set0_log_id"},
    {ct_function(CT_F_SCT_SET1_EXTENSIONS), "SCT_set1_extensions"},
    {ct_function(CT_F_SCT_SET1_LOG_ID), "SCT_set1_log_id"},
    {ct_function(CT_F_SCT_SET1_SIGNATURE), "SCT_set1_signature"},
    {ct_function(CT_F_SCT_SET_LOG_ENTRY_TYPE), "SCT_set_log_entry_type"},
    {ct_function(CT_F_SCT_SET_SIGNATURE_NID), "SCT_set_signature_nid"},
    {ct_function(CT_F_SCT_SET_VERSION), "SCT_set_version"},
    {0, nullptr},
};

// Keep the zero entry last, since the table is passed on without a length. A failed base64 key
// shows how rows combine: ct_base64_decode reports "base64 decode error", then
// CTLOG_new_from_base64 adds "log conf invalid key".
constexpr ERR_STRING_DATA reason_texts[] = {
    {ct_reason(CT_R_BASE64_DECODE_ERROR), "base64 decode error"},
    {ct_reason(CT_R_INVALID_LOG_ID_LENGTH), "invalid log id length"},
    {ct_reason(CT_R_LOG_CONF_INVALID), "log conf invalid"},
    {ct_reason(CT_R_LOG_CONF_INVALID_KEY), "log conf invalid key"},
    {ct_reason(CT_R_LOG_CONF_MISSING_DESCRIPTION), "log conf missing description"},
    {ct_reason(CT_R_LOG_CONF_MISSING_KEY), "log conf missing key"},
    {ct_reason(CT_R_LOG_KEY_INVALID), "log key invalid"},
    {ct_reason(CT_R_SCT_FUTURE_TIMESTAMP), "sct future timestamp"},
    {ct_reason(CT_R_SCT_INVALID), "sct invalid"},
    {ct_reason(CT_R_SCT_INVALID_SIGNATURE), "sct invalid signature"},
    {ct_reason(CT_R_SCT_LIST_INVALID), "sct list invalid"},
    {ct_reason(CT_R_SCT_LOG_ID_MISMATCH), "sct log id mismatch"},
    {ct_reason(CT_R_SCT_NOT_SET), "sct not set"},
    {ct_reason(CT_R_SCT_UNSUPPORTED_VERSION), "sct unsupported version"},
    {ct_reason(CT_R_UNRECOGNIZED_SIGNATURE_NID), "unrecognized signature nid"},
    {ct_reason(CT_R_UNSUPPORTED_ENTRY_TYPE), "unsupported entry type"},
    {ct_reason(CT_R_UNSUPPORTED_VERSION), "unsupported version"},
    {0, nullptr},
};

}  // namespace

// The order of the arguments matters: the function table comes first, and its first row serves as
// the mark for texts already loaded. The result is the shared loader's own.
extern "C" int ERR_load_CT_strings(void) {
  return err_load_library_strings(function_texts, reason_texts);
}
