// Error texts of the common crypto library (15).
#include "crypto/err/err_local.h"

namespace {

// Supplies the readable names for error codes of the common crypto library. Two constant tables
// pair packed codes with texts, one for functions and one for reasons, and ERR_load_CRYPTO_strings
// hands both to the shared loader. The codes are packed at compile time, so the tables need no
// setup before that call.
constexpr unsigned long crypto_function(int func) { return ERR_PACK(ERR_LIB_CRYPTO, func, 0); }
// The function part stays 0, so one reason text serves whichever function raised it.
constexpr unsigned long crypto_reason(int reason) { return ERR_PACK(ERR_LIB_CRYPTO, 0, reason); }

// The texts keep each function's own spelling, hence the lower-case "tolvane_fopen" beside
// upper-case names. The loader gets no length, so the zero entry must stay last.
constexpr ERR_STRING_DATA function_texts[] = {
    {crypto_function(CRYPTO_F_CMAC_CTX_NEW), "CMAC_CTX_new"},
    {crypto_function(CRYPTO_F_CRYPTO_DUP_EX_DATA), "CRYPTO_dup_ex_data"},
    {crypto_function(CRYPTO_F_CRYPTO_FREE_EX_DATA), "CRYPTO_free_ex_data"},
    {crypto_function(CRYPTO_F_CRYPTO_GET_EX_NEW_INDEX), "CRYPTO_get_ex_new_index"},
    {crypto_function(CRYPTO_F_CRYPTO_MEMDUP), "CRYPTO_memdup"},
    {crypto_function(CRYPTO_F_CRYPTO_NEW_EX_DATA), "CRYPTO_new_ex_data"},
    {crypto_function(CRYPTO_F_CRYPTO_OCB128_COPY_CTX), "CRYPTO_ocb128_copy_ctx"},
    {crypto_function(CRYPTO_F_CRYPTO_OCB128_INIT), "CRYPTO_ocb128_init"},
    {crypto_function(CRYPTO_F_CRYPTO_SET_EX_DATA), "CRYPTO_set_ex_data"},
    {crypto_function(CRYPTO_F_FIPS_MODE_SET), "FIPS_mode_set"},
    {crypto_function(CRYPTO_F_GET_AND_LOCK), "get_and_lock"},
    {crypto_function(CRYPTO_F_TOLVANE_ATEXIT), "TOLVANE_atexit"},
    {crypto_function(CRYPTO_F_TOLVANE_BUF2HEXSTR), "TOLVANE_buf2hexstr"},
    {crypto_function(CRYPTO_F_TOLVANE_FOPEN), "tolvane_fopen"},
    {crypto_function(CRYPTO_F_TOLVANE_HEXSTR2BUF), "TOLVANE_hexstr2buf"},
    {crypto_function(CRYPTO_F_TOLVANE_INIT_CRYPTO), "TOLVANE_init_crypto"},
    {crypto_function(CRYPTO_F_TOLVANE_LH_NEW), "TOLVANE_LH_new"},
    {crypto_function(CRYPTO_F_TOLVANE_SK_DEEP_COPY), "TOLVANE_sk_deep_copy"},
    {crypto_function(CRYPTO_F_TOLVANE_SK_DUP), "TOLVANE_sk_dup"},
    {crypto_function(CRYPTO_F_PKEY_HMAC_INIT), "pkey_hmac_init"},
    {crypto_function(CRYPTO_F_PKEY_POLY1305_INIT), "pkey_poly1305_init"},
    {crypto_function(CRYPTO_F_PKEY_SIPHASH_INIT), "pkey_siphash_init"},
    {crypto_function(CRYPTO_F_SK_RESERVE), "sk_reserve"},
    {0, nullptr},
};

// A new reason code needs a row here, placed before the closing zero entry.
constexpr ERR_STRING_DATA reason_texts[] = {
    {crypto_reason(CRYPTO_R_FIPS_MODE_NOT_SUPPORTED), "fips mode not supported"},
    {crypto_reason(CRYPTO_R_ILLEGAL_HEX_DIGIT), "illegal hex digit"},
    {crypto_reason(CRYPTO_R_ODD_NUMBER_OF_DIGITS), "odd number of digits"},
    {0, nullptr},
};

}  // namespace

// Passes the function table first and the reason table second; both have the same type, so the
// compiler would not notice a swap.
extern "C" int ERR_load_CRYPTO_strings(void) {
  return err_load_library_strings(function_texts, reason_texts);
}
