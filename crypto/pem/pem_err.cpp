// Error texts of the PEM library (9).
#include "crypto/err/err_local.h"
#include "tolvane/pem.h"

namespace {

// Supplies readable texts for the numeric codes that the PEM functions put on the error queue. Two
// helpers build the lookup codes at compile time: one packs a function number and leaves the
// reason 0, the other does the reverse. Function names and reasons can therefore be kept in two
// separate tables, which ERR_load_PEM_strings hands to the common loader in one call. The tables
// are constant and point at string literals, so nothing in them has to be freed. A new function or
// reason code needs its own row here to get a text.
constexpr unsigned long pem_function(int func) { return ERR_PACK(ERR_LIB_PEM, func, 0); }
// Leaving the function part 0 gives a reason one code, whichever function raised it. When
// PEM_do_header raises PEM_R_BAD_DECRYPT, "bad decrypt" comes from the reason table and
// "PEM_do_header" from the function table, so one row per reason is enough for all the functions
// that share it.
constexpr unsigned long pem_reason(int reason) { return ERR_PACK(ERR_LIB_PEM, 0, reason); }

// The first function tells whether the texts are loaded already.
constexpr ERR_STRING_DATA function_texts[] = {
    {pem_function(PEM_F_B2I_DSS), "b2i_dss"},
    {pem_function(PEM_F_PEM_DEF_CALLBACK), "PEM_def_callback"},
    {pem_function(PEM_F_LOAD_IV), "load_iv"},
    {pem_function(PEM_F_PEM_ASN1_READ), "PEM_ASN1_read"},
    {pem_function(PEM_F_PEM_ASN1_READ_BIO), "PEM_ASN1_read_bio"},
    {pem_function(PEM_F_PEM_ASN1_WRITE), "PEM_ASN1_write"},
    {pem_function(PEM_F_PEM_ASN1_WRITE_BIO), "PEM_ASN1_write_bio"},
    {pem_function(PEM_F_PEM_DO_HEADER), "PEM_do_header"},
    {pem_function(PEM_F_PEM_GET_EVP_CIPHER_INFO), "PEM_get_EVP_CIPHER_INFO"},
    {pem_function(PEM_F_PEM_READ), "PEM_read"},
    {pem_function(PEM_F_PEM_READ_BIO), "PEM_read_bio"},
    {pem_function(PEM_F_PEM_SIGNFINAL), "PEM_SignFinal"},
    {pem_function(PEM_F_PEM_WRITE), "PEM_write"},
    {pem_function(PEM_F_PEM_WRITE_BIO), "PEM_write_bio"},
    {pem_function(PEM_F_PEM_X509_INFO_READ), "PEM_X509_INFO_read"},
    {pem_function(PEM_F_PEM_X509_INFO_READ_BIO), "PEM_X509_INFO_read_bio"},
    {pem_function(PEM_F_PEM_X509_INFO_WRITE_BIO), "PEM_X509_INFO_write_bio"},
    {pem_function(PEM_F_D2I_PKCS8PRIVATEKEY_BIO), "d2i_PKCS8PrivateKey_bio"},
    {pem_function(PEM_F_D2I_PKCS8PRIVATEKEY_FP), "d2i_PKCS8PrivateKey_fp"},
    {pem_function(PEM_F_PEM_READ_BIO_PRIVATEKEY), "PEM_read_bio_PrivateKey"},
    {pem_function(PEM_F_PEM_READ_PRIVATEKEY), "PEM_read_PrivateKey"},
    {pem_function(PEM_F_DO_PK8PKEY_FP), "do_pk8pkey_fp"},
    {pem_function(PEM_F_DO_PK8PKEY), "do_pk8pkey"},
    {pem_function(PEM_F_B2I_PVK_BIO), "b2i_PVK_bio"},
    {pem_function(PEM_F_B2I_RSA), "b2i_rsa"},
    {pem_function(PEM_F_CHECK_BITLEN_DSA), "check_bitlen_dsa"},
    {pem_function(PEM_F_CHECK_BITLEN_RSA), "check_bitlen_rsa"},
    {pem_function(PEM_F_DO_B2I), "do_b2i"},
    {pem_function(PEM_F_DO_B2I_BIO), "do_b2i_bio"},
    {pem_function(PEM_F_DO_BLOB_HEADER), "do_blob_header"},
    {pem_function(PEM_F_DO_PVK_BODY), "do_PVK_body"},
    {pem_function(PEM_F_DO_PVK_HEADER), "do_PVK_header"},
    {pem_function(PEM_F_I2B_PVK), "i2b_PVK"},
    {pem_function(PEM_F_I2B_PVK_BIO), "i2b_PVK_bio"},
    {pem_function(PEM_F_PEM_WRITE_PRIVATEKEY), "PEM_write_PrivateKey"},
    {pem_function(PEM_F_PEM_READ_BIO_PARAMETERS), "PEM_read_bio_Parameters"},
    {pem_function(PEM_F_PEM_READ_BIO_DHPARAMS), "PEM_read_bio_DHparams"},
    {pem_function(PEM_F_PEM_READ_DHPARAMS), "PEM_read_DHparams"},
    {pem_function(PEM_F_GET_HEADER_AND_DATA), "get_header_and_data"},
    {pem_function(PEM_F_GET_NAME), "get_name"},
    {pem_function(PEM_F_PEM_READ_BIO_EX), "PEM_read_bio_ex"},
    {pem_function(PEM_F_DO_I2B), "do_i2b"},
    {pem_function(PEM_F_PEM_WRITE_BIO_PRIVATEKEY_TRADITIONAL), "PEM_write_bio_PrivateKey_traditional"},
    {0, nullptr},
};

// The row with code 0 and a null text closes the table, as it does in function_texts, so new rows
// go above it. A packed PEM code cannot be mistaken for it, because the library number in it is
// not 0.
constexpr ERR_STRING_DATA reason_texts[] = {
    {pem_reason(PEM_R_BAD_BASE64_DECODE), "bad base64 decode"},
    {pem_reason(PEM_R_BAD_DECRYPT), "bad decrypt"},
    {pem_reason(PEM_R_BAD_END_LINE), "bad end line"},
    {pem_reason(PEM_R_BAD_IV_CHARS), "bad iv chars"},
    {pem_reason(PEM_R_BAD_PASSWORD_READ), "bad password read"},
    {pem_reason(PEM_R_NOT_DEK_INFO), "not dek info"},
    {pem_reason(PEM_R_NOT_ENCRYPTED), "not encrypted"},
    {pem_reason(PEM_R_NOT_PROC_TYPE), "not proc type"},
    {pem_reason(PEM_R_NO_START_LINE), "no start line"},
    {pem_reason(PEM_R_PROBLEMS_GETTING_PASSWORD), "problems getting password"},
    {pem_reason(PEM_R_UNSUPPORTED_PUBLIC_KEY_TYPE), "unsupported public key type"},
    {pem_reason(PEM_R_READ_KEY), "read key"},
    {pem_reason(PEM_R_SHORT_HEADER), "short header"},
    {pem_reason(PEM_R_UNSUPPORTED_CIPHER), "unsupported cipher"},
    {pem_reason(PEM_R_UNSUPPORTED_ENCRYPTION), "unsupported encryption"},
    {pem_reason(PEM_R_ERROR_CONVERTING_PRIVATE_KEY), "error converting private key"},
    {pem_reason(PEM_R_BAD_MAGIC_NUMBER), "bad magic number"},
    {pem_reason(PEM_R_BAD_VERSION_NUMBER), "bad version number"},
    {pem_reason(PEM_R_BIO_WRITE_FAILURE), "bio write failure"},
    {pem_reason(PEM_R_EXPECTING_PRIVATE_KEY_BLOB), "expecting private key blob"},
    {pem_reason(PEM_R_EXPECTING_PUBLIC_KEY_BLOB), "expecting public key blob"},
    {pem_reason(PEM_R_INCONSISTENT_HEADER), "inconsistent header"},
    {pem_reason(PEM_R_KEYBLOB_HEADER_PARSE_ERROR), "keyblob header parse error"},
    {pem_reason(PEM_R_KEYBLOB_TOO_SHORT), "keyblob too short"},
    {pem_reason(PEM_R_PVK_DATA_TOO_SHORT), "pvk data too short"},
    {pem_reason(PEM_R_PVK_TOO_SHORT), "pvk too short"},
    {pem_reason(PEM_R_UNSUPPORTED_KEY_COMPONENTS), "unsupported key components"},
    {pem_reason(PEM_R_CIPHER_IS_NULL), "cipher is null"},
    {pem_reason(PEM_R_HEADER_TOO_LONG), "header too long"},
    {pem_reason(PEM_R_MISSING_DEK_IV), "missing dek iv"},
    {pem_reason(PEM_R_UNEXPECTED_DEK_IV), "unexpected dek iv"},
    {0, nullptr},
};

}  // namespace

// The function table goes first and the reason table second. Both have the same row type, so the
// compiler may not notice a swap, and the check for loaded texts depends on the first function
// row. The loader's result is returned unchanged.
extern "C" int ERR_load_PEM_strings(void) { return err_load_library_strings(function_texts, reason_texts); }
