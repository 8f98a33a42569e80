// Error texts of the bignum library (3).
#include "crypto/err/err_local.h"
#include "tolvane/bn.h"

namespace {

// The reason field stays 0, so a packed code from here identifies the library and the function
// alone. An entry built with the other helper would carry its number in the wrong field, although
// it would still compile. Being constexpr, the packing is done at compile time and the tables
// below need no start-up code.
constexpr unsigned long bn_function(int func) { return ERR_PACK(ERR_LIB_BN, func, 0); }
// The counterpart of bn_function, with the function field at 0: a reason has one text, whichever
// function raises it. BN_R_CALLED_WITH_EVEN_MODULUS, for example, is raised by several
// exponentiation functions and still needs a single entry.
constexpr unsigned long bn_reason(int reason) { return ERR_PACK(ERR_LIB_BN, 0, reason); }

// The array takes its length from its entries, so a new function code needs one more line and no
// count to update. The line must go before the closing entry, whose zero code and null text mark
// the end of the table. The table is read-only and has static storage, so its entries stay valid
// for the whole run of the program.
constexpr ERR_STRING_DATA function_texts[] = {
    {bn_function(BN_F_BNRAND), "bnrand"},
    {bn_function(BN_F_BNRAND_RANGE), "bnrand_range"},
    {bn_function(BN_F_BN_BLINDING_CONVERT_EX), "BN_BLINDING_convert_ex"},
    {bn_function(BN_F_BN_BLINDING_CREATE_PARAM), "BN_BLINDING_create_param"},
    {bn_function(BN_F_BN_BLINDING_INVERT_EX), "BN_BLINDING_invert_ex"},
    {bn_function(BN_F_BN_BLINDING_NEW), "BN_BLINDING_new"},
    {bn_function(BN_F_BN_BLINDING_UPDATE), "BN_BLINDING_update"},
    {bn_function(BN_F_BN_BN2DEC), "BN_bn2dec"},
    {bn_function(BN_F_BN_BN2HEX), "BN_bn2hex"},
    {bn_function(BN_F_BN_COMPUTE_WNAF), "bn_compute_wNAF"},
    {bn_function(BN_F_BN_CTX_GET), "BN_CTX_get"},
    {bn_function(BN_F_BN_CTX_NEW), "BN_CTX_new"},
    {bn_function(BN_F_BN_CTX_START), "BN_CTX_start"},
    {bn_function(BN_F_BN_DIV), "BN_div"},
    {bn_function(BN_F_BN_DIV_RECP), "BN_div_recp"},
    {bn_function(BN_F_BN_EXP), "BN_exp"},
    {bn_function(BN_F_BN_EXPAND_INTERNAL), "bn_expand_internal"},
    {bn_function(BN_F_BN_GENCB_NEW), "BN_GENCB_new"},
    {bn_function(BN_F_BN_GENERATE_DSA_NONCE), "BN_generate_dsa_nonce"},
    {bn_function(BN_F_BN_GENERATE_PRIME_EX), "BN_generate_prime_ex"},
    {bn_function(BN_F_BN_GF2M_MOD), "BN_GF2m_mod"},
    {bn_function(BN_F_BN_GF2M_MOD_EXP), "BN_GF2m_mod_exp"},
    {bn_function(BN_F_BN_GF2M_MOD_MUL), "BN_GF2m_mod_mul"},
    {bn_function(BN_F_BN_GF2M_MOD_SOLVE_QUAD), "BN_GF2m_mod_solve_quad"},
    {bn_function(BN_F_BN_GF2M_MOD_SOLVE_QUAD_ARR), "BN_GF2m_mod_solve_quad_arr"},
    {bn_function(BN_F_BN_GF2M_MOD_SQR), "BN_GF2m_mod_sqr"},
    {bn_function(BN_F_BN_GF2M_MOD_SQRT), "BN_GF2m_mod_sqrt"},
    {bn_function(BN_F_BN_LSHIFT), "BN_lshift"},
    {bn_function(BN_F_BN_MOD_EXP2_MONT), "BN_mod_exp2_mont"},
    {bn_function(BN_F_BN_MOD_EXP_MONT), "BN_mod_exp_mont"},
    {bn_function(BN_F_BN_MOD_EXP_MONT_CONSTTIME), "BN_mod_exp_mont_consttime"},
    {bn_function(BN_F_BN_MOD_EXP_MONT_WORD), "BN_mod_exp_mont_word"},
    {bn_function(BN_F_BN_MOD_EXP_RECP), "BN_mod_exp_recp"},
    {bn_function(BN_F_BN_MOD_EXP_SIMPLE), "BN_mod_exp_simple"},
    {bn_function(BN_F_BN_MOD_INVERSE), "BN_mod_inverse"},
    {bn_function(BN_F_BN_MOD_LSHIFT_QUICK), "BN_mod_lshift_quick"},
    {bn_function(BN_F_BN_MOD_SQRT), "BN_mod_sqrt"},
    {bn_function(BN_F_BN_MONT_CTX_NEW), "BN_MONT_CTX_new"},
    {bn_function(BN_F_BN_MPI2BN), "BN_mpi2bn"},
    {bn_function(BN_F_BN_NEW), "BN_new"},
    {bn_function(BN_F_BN_POOL_GET), "BN_POOL_get"},
    {bn_function(BN_F_BN_RECP_CTX_NEW), "BN_RECP_CTX_new"},
    {bn_function(BN_F_BN_RSHIFT), "BN_rshift"},
    {bn_function(BN_F_BN_SET_WORDS), "bn_set_words"},
    {bn_function(BN_F_BN_STACK_PUSH), "BN_STACK_push"},
    {bn_function(BN_F_BN_USUB), "BN_usub"},
    {bn_function(BN_F_BN_GF2M_MOD_INV), "BN_GF2m_mod_inv"},
    {0, nullptr},
};

// Keyed by reason codes, with the function field at 0, and closed by the same zero entry as the
// function table. A new BN_R_ code needs its text here, again ahead of the closing entry; the
// texts are plain lower-case phrases without punctuation.
constexpr ERR_STRING_DATA reason_texts[] = {
    {bn_reason(BN_R_ARG2_LT_ARG3), "arg2 lt arg3"},
    {bn_reason(BN_R_BAD_RECIPROCAL), "bad reciprocal"},
    {bn_reason(BN_R_BIGNUM_TOO_LONG), "bignum too long"},
    {bn_reason(BN_R_BITS_TOO_SMALL), "bits too small"},
    {bn_reason(BN_R_CALLED_WITH_EVEN_MODULUS), "called with even modulus"},
    {bn_reason(BN_R_DIV_BY_ZERO), "div by zero"},
    {bn_reason(BN_R_ENCODING_ERROR), "encoding error"},
    {bn_reason(BN_R_EXPAND_ON_STATIC_BIGNUM_DATA), "expand on static bignum data"},
    {bn_reason(BN_R_INPUT_NOT_REDUCED), "input not reduced"},
    {bn_reason(BN_R_INVALID_LENGTH), "invalid length"},
    {bn_reason(BN_R_INVALID_RANGE), "invalid range"},
    {bn_reason(BN_R_INVALID_SHIFT), "invalid shift"},
    {bn_reason(BN_R_NOT_A_SQUARE), "not a square"},
    {bn_reason(BN_R_NOT_INITIALIZED), "not initialized"},
    {bn_reason(BN_R_NO_INVERSE), "no inverse"},
    {bn_reason(BN_R_NO_SOLUTION), "no solution"},
    {bn_reason(BN_R_PRIVATE_KEY_TOO_LARGE), "private key too large"},
    {bn_reason(BN_R_P_IS_NOT_PRIME), "p is not prime"},
    {bn_reason(BN_R_TOO_MANY_ITERATIONS), "too many iterations"},
    {bn_reason(BN_R_TOO_MANY_TEMPORARY_VARIABLES), "too many temporary variables"},
    {bn_reason(BN_R_INVALID_POLYNOMIAL), "invalid polynomial"},
    {0, nullptr},
};

}  // namespace

// Hands over both tables in one call, functions first and reasons second. Both have the same
// element type, so swapped arguments might go unnoticed by the compiler. The result of the
// registration is passed on unchanged, so a caller sees a failure exactly as the err code reports
// it.
extern "C" int ERR_load_BN_strings(void) {
  return err_load_library_strings(function_texts, reason_texts);
}
