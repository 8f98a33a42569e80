// Error texts of the DSA library (10).
#include "crypto/err/err_local.h"
#include "tolvane/dsa.h"

namespace {

// Pairs the DSA library's numeric function and reason codes with readable texts and registers both
// lists with the error library. Each key is packed with the other part set to 0, so a function
// name and a reason are looked up separately and any pair of them can be printed. Both lists end
// with a row of 0 and nullptr, which has to stay last because no length is passed along.
constexpr unsigned long dsa_function(int func) { return ERR_PACK(ERR_LIB_DSA, func, 0); }
// The mirror of dsa_function: the function part is 0, so one row serves a reason whichever
// function raised it.
constexpr unsigned long dsa_reason(int reason) { return ERR_PACK(ERR_LIB_DSA, 0, reason); }

// The first function (DSAparams_print) tells whether the texts are loaded
// already.
constexpr ERR_STRING_DATA function_texts[] = {
    {dsa_function(DSA_F_DSAPARAMS_PRINT), "DSAparams_print"},
    {dsa_function(DSA_F_DSAPARAMS_PRINT_FP), "DSAparams_print_fp"},
    {dsa_function(DSA_F_DSA_SIG_NEW), "DSA_SIG_new"},
    {dsa_function(DSA_F_DSA_NEW_METHOD), "DSA_new_method"},
    {dsa_function(DSA_F_PKEY_DSA_CTRL_STR), "pkey_dsa_ctrl_str"},
    {dsa_function(DSA_F_DSA_PRINT_FP), "DSA_print_fp"},
    {dsa_function(DSA_F_DSA_SIGN), "DSA_sign"},
    {dsa_function(DSA_F_DSA_SIGN_SETUP), "DSA_sign_setup"},
    {dsa_function(DSA_F_DSA_DO_SIGN), "DSA_do_sign"},
    {dsa_function(DSA_F_DSA_DO_VERIFY), "DSA_do_verify"},
    {dsa_function(DSA_F_DSA_PRIV_DECODE), "dsa_priv_decode"},
    {dsa_function(DSA_F_DSA_PRIV_ENCODE), "dsa_priv_encode"},
    {dsa_function(DSA_F_DSA_PUB_DECODE), "dsa_pub_decode"},
    {dsa_function(DSA_F_DSA_PUB_ENCODE), "dsa_pub_encode"},
    {dsa_function(DSA_F_DSA_PARAM_DECODE), "dsa_param_decode"},
    {dsa_function(DSA_F_PKEY_DSA_CTRL), "pkey_dsa_ctrl"},
    {dsa_function(DSA_F_PKEY_DSA_KEYGEN), "pkey_dsa_keygen"},
    {dsa_function(DSA_F_OLD_DSA_PRIV_DECODE), "old_dsa_priv_decode"},
    {dsa_function(DSA_F_DSA_BUILTIN_PARAMGEN), "dsa_builtin_paramgen"},
    {dsa_function(DSA_F_DSA_BUILTIN_PARAMGEN2), "dsa_builtin_paramgen2"},
    {dsa_function(DSA_F_DSA_METH_DUP), "DSA_meth_dup"},
    {dsa_function(DSA_F_DSA_METH_NEW), "DSA_meth_new"},
    {dsa_function(DSA_F_DSA_METH_SET1_NAME), "DSA_meth_set1_name"},
    {0, nullptr},
};

// Only DSA's own reasons belong here. General ones that this library also raises, such as
// ERR_R_MALLOC_FAILURE, are not DSA_R_ codes and have no row.
constexpr ERR_STRING_DATA reason_texts[] = {
    {dsa_reason(DSA_R_MISSING_PARAMETERS), "missing parameters"},
    {dsa_reason(DSA_R_BAD_Q_VALUE), "bad q value"},
    {dsa_reason(DSA_R_MODULUS_TOO_LARGE), "modulus too large"},
    {dsa_reason(DSA_R_DECODE_ERROR), "decode error"},
    {dsa_reason(DSA_R_PARAMETER_ENCODING_ERROR), "parameter encoding error"},
    {dsa_reason(DSA_R_INVALID_DIGEST_TYPE), "invalid digest type"},
    {dsa_reason(DSA_R_NO_PARAMETERS_SET), "no parameters set"},
    {dsa_reason(DSA_R_BN_DECODE_ERROR), "bn decode error"},
    {dsa_reason(DSA_R_BN_ERROR), "bn error"},
    {dsa_reason(DSA_R_SEED_LEN_SMALL), "seed_len is less than the length of q"},
    {dsa_reason(DSA_R_MISSING_PRIVATE_KEY), "missing private key"},
    {dsa_reason(DSA_R_INVALID_PARAMETERS), "invalid parameters"},
    {dsa_reason(DSA_R_Q_NOT_PRIME), "q not prime"},
    {0, nullptr},
};

}  // namespace

// Function texts go first and reasons second; the result is passed on from
// err_load_library_strings unchanged.
extern "C" int ERR_load_DSA_strings(void) { return err_load_library_strings(function_texts, reason_texts); }
