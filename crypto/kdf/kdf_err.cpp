// Error texts of the key-derivation library (52).
#include "crypto/err/err_local.h"
#include "tolvane/kdf.h"

namespace {

// Leaves the reason field at zero, so the packed code stands for the function alone, whatever
// error it raised.
constexpr unsigned long kdf_function(int func) { return ERR_PACK(ERR_LIB_KDF, func, 0); }
// The counterpart with the function field at zero: one text serves a reason wherever it occurs.
// "missing message digest", for instance, is raised by both HKDF and the TLS PRF.
constexpr unsigned long kdf_reason(int reason) { return ERR_PACK(ERR_LIB_KDF, 0, reason); }

// The loader looks at the first entry to tell whether the tables are in.
constexpr ERR_STRING_DATA function_texts[] = {
    {kdf_function(KDF_F_PKEY_HKDF_CTRL_STR), "pkey_hkdf_ctrl_str"},
    {kdf_function(KDF_F_PKEY_HKDF_DERIVE), "pkey_hkdf_derive"},
    {kdf_function(KDF_F_PKEY_HKDF_INIT), "pkey_hkdf_init"},
    {kdf_function(KDF_F_PKEY_SCRYPT_CTRL_STR), "pkey_scrypt_ctrl_str"},
    {kdf_function(KDF_F_PKEY_SCRYPT_CTRL_UINT64), "pkey_scrypt_ctrl_uint64"},
    {kdf_function(KDF_F_PKEY_SCRYPT_DERIVE), "pkey_scrypt_derive"},
    {kdf_function(KDF_F_PKEY_SCRYPT_INIT), "pkey_scrypt_init"},
    {kdf_function(KDF_F_PKEY_SCRYPT_SET_MEMBUF), "pkey_scrypt_set_membuf"},
    {kdf_function(KDF_F_PKEY_TLS1_PRF_CTRL_STR), "pkey_tls1_prf_ctrl_str"},
    {kdf_function(KDF_F_PKEY_TLS1_PRF_DERIVE), "pkey_tls1_prf_derive"},
    {kdf_function(KDF_F_PKEY_TLS1_PRF_INIT), "pkey_tls1_prf_init"},
    {kdf_function(KDF_F_TLS1_PRF_ALG), "tls1_prf_alg"},
    {0, nullptr},
};

// Shared by the three methods of this library. The closing entry with a zero code and a null text
// marks the end, as in the function table, so new entries belong above it.
constexpr ERR_STRING_DATA reason_texts[] = {
    {kdf_reason(KDF_R_INVALID_DIGEST), "invalid digest"},
    {kdf_reason(KDF_R_MISSING_PARAMETER), "missing parameter"},
    {kdf_reason(KDF_R_VALUE_MISSING), "value missing"},
    {kdf_reason(KDF_R_UNKNOWN_PARAMETER_TYPE), "unknown parameter type"},
    {kdf_reason(KDF_R_MISSING_KEY), "missing key"},
    {kdf_reason(KDF_R_MISSING_MESSAGE_DIGEST), "missing message digest"},
    {kdf_reason(KDF_R_MISSING_SEED), "missing seed"},
    {kdf_reason(KDF_R_MISSING_SECRET), "missing secret"},
    {kdf_reason(KDF_R_VALUE_ERROR), "value error"},
    {kdf_reason(KDF_R_MISSING_ITERATION_COUNT), "missing iteration count"},
    {kdf_reason(KDF_R_MISSING_PASS), "missing pass"},
    {kdf_reason(KDF_R_MISSING_SALT), "missing salt"},
    {kdf_reason(KDF_R_BUFFER_TOO_SMALL), "buffer too small"},
    {0, nullptr},
};

}  // namespace

// Has C linkage, so callers find it under its plain name. Passes both tables on and returns the
// loader's result unchanged; the tables are constant and have static storage, so they outlive the
// call.
extern "C" int ERR_load_KDF_strings(void) {
  return err_load_library_strings(function_texts, reason_texts);
}
