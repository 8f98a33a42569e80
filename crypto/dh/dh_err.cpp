// Error texts of the Diffie-Hellman library (5).
#include "crypto/err/err_local.h"
#include "tolvane/dh.h"

namespace {

constexpr unsigned long dh_function(int func) { return ERR_PACK(ERR_LIB_DH, func, 0); }
constexpr unsigned long dh_reason(int reason) { return ERR_PACK(ERR_LIB_DH, 0, reason); }

// The first function (compute_key) tells whether the texts are loaded
// already.
constexpr ERR_STRING_DATA function_texts[] = {
    {dh_function(102), "compute_key"},
    {dh_function(100), "do_dh_print"},
    {dh_function(101), "DHparams_print_fp"},
    {dh_function(103), "generate_key"},
    {dh_function(104), "DH_new_by_nid"},
    {dh_function(105), "DH_new_method"},
    {dh_function(106), "dh_builtin_genparams"},
    {dh_function(107), "dh_param_decode"},
    {dh_function(108), "dh_pub_decode"},
    {dh_function(109), "dh_pub_encode"},
    {dh_function(110), "dh_priv_decode"},
    {dh_function(111), "dh_priv_encode"},
    {dh_function(112), "pkey_dh_derive"},
    {dh_function(113), "pkey_dh_keygen"},
    {dh_function(114), "dh_cms_decrypt"},
    {dh_function(115), "dh_cms_set_peerkey"},
    {dh_function(116), "dh_cms_set_shared_info"},
    {dh_function(117), "DH_meth_dup"},
    {dh_function(118), "DH_meth_new"},
    {dh_function(119), "DH_meth_set1_name"},
    {dh_function(120), "pkey_dh_ctrl_str"},
    {dh_function(121), "DH_check_ex"},
    {dh_function(122), "DH_check_params_ex"},
    {dh_function(123), "DH_check_pub_key_ex"},
    {dh_function(124), "dh_pkey_public_check"},
    {dh_function(125), "pkey_dh_init"},
    {0, nullptr},
};

constexpr ERR_STRING_DATA reason_texts[] = {
    {dh_reason(100), "no private value"},
    {dh_reason(101), "bad generator"},
    {dh_reason(102), "invalid public key"},
    {dh_reason(103), "modulus too large"},
    {dh_reason(104), "decode error"},
    {dh_reason(105), "parameter encoding error"},
    {dh_reason(106), "bn error"},
    {dh_reason(107), "no parameters set"},
    {dh_reason(108), "keys not set"},
    {dh_reason(109), "bn decode error"},
    {dh_reason(110), "invalid parameter name"},
    {dh_reason(111), "peer key error"},
    {dh_reason(112), "kdf parameter error"},
    {dh_reason(113), "shared info error"},
    {dh_reason(114), "invalid parameter nid"},
    {dh_reason(115), "check invalid j value"},
    {dh_reason(116), "check invalid q value"},
    {dh_reason(117), "check p not prime"},
    {dh_reason(118), "check p not safe prime"},
    {dh_reason(119), "check q not prime"},
    {dh_reason(120), "not suitable generator"},
    {dh_reason(121), "unable to check generator"},
    {dh_reason(122), "check pubkey invalid"},
    {dh_reason(123), "check pubkey too large"},
    {dh_reason(124), "check pubkey too small"},
    {dh_reason(125), "missing pubkey"},
    {0, nullptr},
};

}  // namespace

extern "C" int ERR_load_DH_strings(void) { return err_load_library_strings(function_texts, reason_texts); }
