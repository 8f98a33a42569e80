// Error texts of the Diffie-Hellman library (5).
#include "crypto/err/err_local.h"
#include "tolvane/dh.h"

namespace {

// Supplies the readable texts for DH error codes. Two constant tables map packed codes to strings,
// one by function and one by reason, and ERR_load_DH_strings hands both to the error library. A
// function code is packed with reason 0 and a reason code with function 0, so a raised error that
// carries both is described by one lookup in each table. A new DH_F_ or DH_R_ code needs its own
// entry here to get a text.
constexpr unsigned long dh_function(int func) { return ERR_PACK(ERR_LIB_DH, func, 0); }
// The function part stays 0 because several functions share a reason: DH_R_NO_PARAMETERS_SET is
// raised by generate_key and by compute_key, and one entry serves both.
constexpr unsigned long dh_reason(int reason) { return ERR_PACK(ERR_LIB_DH, 0, reason); }

// The first function (compute_key) tells whether the texts are loaded
// already.
constexpr ERR_STRING_DATA function_texts[] = {
    {dh_function(DH_F_COMPUTE_KEY), "compute_key"},
    {dh_function(DH_F_DO_DH_PRINT), "do_dh_print"},
    {dh_function(DH_F_DHPARAMS_PRINT_FP), "DHparams_print_fp"},
    {dh_function(DH_F_GENERATE_KEY), "generate_key"},
    {dh_function(DH_F_DH_NEW_BY_NID), "DH_new_by_nid"},
    {dh_function(DH_F_DH_NEW_METHOD), "DH_new_method"},
    {dh_function(DH_F_DH_BUILTIN_GENPARAMS), "dh_builtin_genparams"},
    {dh_function(DH_F_DH_PARAM_DECODE), "dh_param_decode"},
    {dh_function(DH_F_DH_PUB_DECODE), "dh_pub_decode"},
    {dh_function(DH_F_DH_PUB_ENCODE), "dh_pub_encode"},
    {dh_function(DH_F_DH_PRIV_DECODE), "dh_priv_decode"},
    {dh_function(DH_F_DH_PRIV_ENCODE), "dh_priv_encode"},
    {dh_function(DH_F_PKEY_DH_DERIVE), "pkey_dh_derive"},
    {dh_function(DH_F_PKEY_DH_KEYGEN), "pkey_dh_keygen"},
    {dh_function(DH_F_DH_CMS_DECRYPT), "dh_cms_decrypt"},
    {dh_function(DH_F_DH_CMS_SET_PEERKEY), "dh_cms_set_peerkey"},
    {dh_function(DH_F_DH_CMS_SET_SHARED_INFO), "dh_cms_set_shared_info"},
    {dh_function(DH_F_DH_METH_DUP), "DH_meth_dup"},
    {dh_function(DH_F_DH_METH_NEW), "DH_meth_new"},
    {dh_function(DH_F_DH_METH_SET1_NAME), "DH_meth_set1_name"},
    {dh_function(DH_F_PKEY_DH_CTRL_STR), "pkey_dh_ctrl_str"},
    {dh_function(DH_F_DH_CHECK_EX), "DH_check_ex"},
    {dh_function(DH_F_DH_CHECK_PARAMS_EX), "DH_check_params_ex"},
    {dh_function(DH_F_DH_CHECK_PUB_KEY_EX), "DH_check_pub_key_ex"},
    {dh_function(DH_F_DH_PKEY_PUBLIC_CHECK), "dh_pkey_public_check"},
    {dh_function(DH_F_PKEY_DH_INIT), "pkey_dh_init"},
    {0, nullptr},
};

// Only the DH library's own reasons belong here. General ones that DH code also raises, such as
// ERR_R_BN_LIB or ERR_R_MALLOC_FAILURE, have no entry. The zero entry closes the table, so
// additions go before it.
constexpr ERR_STRING_DATA reason_texts[] = {
    {dh_reason(DH_R_NO_PRIVATE_VALUE), "no private value"},
    {dh_reason(DH_R_BAD_GENERATOR), "bad generator"},
    {dh_reason(DH_R_INVALID_PUBKEY), "invalid public key"},
    {dh_reason(DH_R_MODULUS_TOO_LARGE), "modulus too large"},
    {dh_reason(DH_R_DECODE_ERROR), "decode error"},
    {dh_reason(DH_R_PARAMETER_ENCODING_ERROR), "parameter encoding error"},
    {dh_reason(DH_R_BN_ERROR), "bn error"},
    {dh_reason(DH_R_NO_PARAMETERS_SET), "no parameters set"},
    {dh_reason(DH_R_KEYS_NOT_SET), "keys not set"},
    {dh_reason(DH_R_BN_DECODE_ERROR), "bn decode error"},
    {dh_reason(DH_R_INVALID_PARAMETER_NAME), "invalid parameter name"},
    {dh_reason(DH_R_PEER_KEY_ERROR), "peer key error"},
    {dh_reason(DH_R_KDF_PARAMETER_ERROR), "kdf parameter error"},
    {dh_reason(DH_R_SHARED_INFO_ERROR), "shared info error"},
    {dh_reason(DH_R_INVALID_PARAMETER_NID), "invalid parameter nid"},
    {dh_reason(DH_R_CHECK_INVALID_J_VALUE), "check invalid j value"},
    {dh_reason(DH_R_CHECK_INVALID_Q_VALUE), "check invalid q value"},
    {dh_reason(DH_R_CHECK_P_NOT_PRIME), "check p not prime"},
    {dh_reason(DH_R_CHECK_P_NOT_SAFE_PRIME), "check p not safe prime"},
    {dh_reason(DH_R_CHECK_Q_NOT_PRIME), "check q not prime"},
    {dh_reason(DH_R_NOT_SUITABLE_GENERATOR), "not suitable generator"},
    {dh_reason(DH_R_UNABLE_TO_CHECK_GENERATOR), "unable to check generator"},
    {dh_reason(DH_R_CHECK_PUBKEY_INVALID), "check pubkey invalid"},
    {dh_reason(DH_R_CHECK_PUBKEY_TOO_LARGE), "check pubkey too large"},
    {dh_reason(DH_R_CHECK_PUBKEY_TOO_SMALL), "check pubkey too small"},
    {dh_reason(DH_R_MISSING_PUBKEY), "missing pubkey"},
    {0, nullptr},
};

}  // namespace

// The function table goes first because its leading entry is the one looked up to see whether
// loading has been done. That single entry stands for both tables, so they have to be loaded
// together, and another entry must not be moved in front of it.
extern "C" int ERR_load_DH_strings(void) { return err_load_library_strings(function_texts, reason_texts); }
