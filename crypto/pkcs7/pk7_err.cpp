// Error texts of the PKCS7 library (33).
#include "crypto/err/err_local.h"
#include "tolvane/pkcs7.h"

namespace {

// Turns the numeric function and reason codes of PKCS7 errors into readable text. Two constant
// tables pair a packed code with its text, one for functions and one for reasons, and the loading
// function at the end hands both over in a single call. Codes are packed at compile time, function
// entries with a zero reason and reason entries with a zero function, so the two kinds of key stay
// apart as long as the numbers themselves are not zero. Each table closes with a zero code and a
// null text, and new entries belong before that pair.
constexpr unsigned long pkcs7_function(int func) { return ERR_PACK(ERR_LIB_PKCS7, func, 0); }
// Leaves the function part zero, so a reason needs one entry however many functions raise it.
// PKCS7_R_UNSUPPORTED_CONTENT_TYPE, for instance, is raised by PKCS7_set_type, PKCS7_set_content
// and PKCS7_dataFinal, and its single row in reason_texts serves all three.
constexpr unsigned long pkcs7_reason(int reason) { return ERR_PACK(ERR_LIB_PKCS7, 0, reason); }

// The first function tells whether the texts are loaded already.
constexpr ERR_STRING_DATA function_texts[] = {
    {pkcs7_function(PKCS7_F_PKCS7_ADD_CERTIFICATE), "PKCS7_add_certificate"},
    {pkcs7_function(PKCS7_F_PKCS7_ADD_CRL), "PKCS7_add_crl"},
    {pkcs7_function(PKCS7_F_PKCS7_ADD_RECIPIENT_INFO), "PKCS7_add_recipient_info"},
    {pkcs7_function(PKCS7_F_PKCS7_ADD_SIGNER), "PKCS7_add_signer"},
    {pkcs7_function(PKCS7_F_PKCS7_CTRL), "PKCS7_ctrl"},
    {pkcs7_function(PKCS7_F_PKCS7_DATAINIT), "PKCS7_dataInit"},
    {pkcs7_function(PKCS7_F_PKCS7_DATAVERIFY), "PKCS7_dataVerify"},
    {pkcs7_function(PKCS7_F_PKCS7_SET_CIPHER), "PKCS7_set_cipher"},
    {pkcs7_function(PKCS7_F_PKCS7_SET_CONTENT), "PKCS7_set_content"},
    {pkcs7_function(PKCS7_F_PKCS7_SET_TYPE), "PKCS7_set_type"},
    {pkcs7_function(PKCS7_F_PKCS7_DATADECODE), "PKCS7_dataDecode"},
    {pkcs7_function(PKCS7_F_PKCS7_SIGNATUREVERIFY), "PKCS7_signatureVerify"},
    {pkcs7_function(PKCS7_F_PKCS7_DECRYPT), "PKCS7_decrypt"},
    {pkcs7_function(PKCS7_F_PKCS7_ENCRYPT), "PKCS7_encrypt"},
    {pkcs7_function(PKCS7_F_PKCS7_SIGN), "PKCS7_sign"},
    {pkcs7_function(PKCS7_F_PKCS7_VERIFY), "PKCS7_verify"},
    {pkcs7_function(PKCS7_F_PKCS7_ADD_ATTRIB_SMIMECAP), "PKCS7_add_attrib_smimecap"},
    {pkcs7_function(PKCS7_F_PKCS7_SIMPLE_SMIMECAP), "PKCS7_simple_smimecap"},
    {pkcs7_function(PKCS7_F_PKCS7_GET0_SIGNERS), "PKCS7_get0_signers"},
    {pkcs7_function(PKCS7_F_PKCS7_BIO_ADD_DIGEST), "PKCS7_bio_add_digest"},
    {pkcs7_function(PKCS7_F_PKCS7_SET_DIGEST), "PKCS7_set_digest"},
    {pkcs7_function(PKCS7_F_PKCS7_FIND_DIGEST), "PKCS7_find_digest"},
    {pkcs7_function(PKCS7_F_PKCS7_DATAFINAL), "PKCS7_dataFinal"},
    {pkcs7_function(PKCS7_F_PKCS7_SIGNER_INFO_SET), "PKCS7_SIGNER_INFO_set"},
    {pkcs7_function(PKCS7_F_PKCS7_RECIP_INFO_SET), "PKCS7_RECIP_INFO_set"},
    {pkcs7_function(PKCS7_F_PKCS7_ADD_SIGNATURE), "PKCS7_add_signature"},
    {pkcs7_function(PKCS7_F_PKCS7_ENCODE_RINFO), "pkcs7_encode_rinfo"},
    {pkcs7_function(PKCS7_F_PKCS7_DECRYPT_RINFO), "pkcs7_decrypt_rinfo"},
    {pkcs7_function(PKCS7_F_PKCS7_FINAL), "PKCS7_final"},
    {pkcs7_function(PKCS7_F_PKCS7_ADD0_ATTRIB_SIGNING_TIME), "PKCS7_add0_attrib_signing_time"},
    {pkcs7_function(PKCS7_F_DO_PKCS7_SIGNED_ATTRIB), "do_pkcs7_signed_attrib"},
    {pkcs7_function(PKCS7_F_PKCS7_SIGN_ADD_SIGNER), "PKCS7_sign_add_signer"},
    {pkcs7_function(PKCS7_F_PKCS7_COPY_EXISTING_DIGEST), "pkcs7_copy_existing_digest"},
    {pkcs7_function(PKCS7_F_PKCS7_SIGNER_INFO_SIGN), "PKCS7_SIGNER_INFO_sign"},
    {0, nullptr},
};

// An error raised by PKCS7_ctrl with PKCS7_R_UNKNOWN_OPERATION takes its words from two rows:
// "PKCS7_ctrl" from function_texts and "unknown operation" from here. General reasons such as
// ERR_R_MALLOC_FAILURE and ERR_R_EVP_LIB are also raised under this library's number but have no
// row here, so their wording has to come from elsewhere. A new reason constant needs its own row,
// since nothing ties the table to the constants and a gap does not stop the build.
constexpr ERR_STRING_DATA reason_texts[] = {
    {pkcs7_reason(PKCS7_R_DIGEST_FAILURE), "digest failure"},
    {pkcs7_reason(PKCS7_R_OPERATION_NOT_SUPPORTED_ON_THIS_TYPE), "operation not supported on this type"},
    {pkcs7_reason(PKCS7_R_SIGNATURE_FAILURE), "signature failure"},
    {pkcs7_reason(PKCS7_R_UNABLE_TO_FIND_CERTIFICATE), "unable to find certificate"},
    {pkcs7_reason(PKCS7_R_UNABLE_TO_FIND_MEM_BIO), "unable to find mem bio"},
    {pkcs7_reason(PKCS7_R_UNABLE_TO_FIND_MESSAGE_DIGEST), "unable to find message digest"},
    {pkcs7_reason(PKCS7_R_UNKNOWN_DIGEST_TYPE), "unknown digest type"},
    {pkcs7_reason(PKCS7_R_UNKNOWN_OPERATION), "unknown operation"},
    {pkcs7_reason(PKCS7_R_UNSUPPORTED_CIPHER_TYPE), "unsupported cipher type"},
    {pkcs7_reason(PKCS7_R_UNSUPPORTED_CONTENT_TYPE), "unsupported content type"},
    {pkcs7_reason(PKCS7_R_WRONG_CONTENT_TYPE), "wrong content type"},
    {pkcs7_reason(PKCS7_R_WRONG_PKCS7_TYPE), "wrong pkcs7 type"},
    {pkcs7_reason(PKCS7_R_NO_RECIPIENT_MATCHES_CERTIFICATE), "no recipient matches certificate"},
    {pkcs7_reason(PKCS7_R_CIPHER_NOT_INITIALIZED), "cipher not initialized"},
    {pkcs7_reason(PKCS7_R_CERTIFICATE_VERIFY_ERROR), "certificate verify error"},
    {pkcs7_reason(PKCS7_R_CONTENT_AND_DATA_PRESENT), "content and data present"},
    {pkcs7_reason(PKCS7_R_DECRYPT_ERROR), "decrypt error"},
    {pkcs7_reason(PKCS7_R_ERROR_ADDING_RECIPIENT), "error adding recipient"},
    {pkcs7_reason(PKCS7_R_ERROR_SETTING_CIPHER), "error setting cipher"},
    {pkcs7_reason(PKCS7_R_NO_CONTENT), "no content"},
    {pkcs7_reason(PKCS7_R_NO_SIGNATURES_ON_DATA), "no signatures on data"},
    {pkcs7_reason(PKCS7_R_PKCS7_ADD_SIGNATURE_ERROR), "pkcs7 add signature error"},
    {pkcs7_reason(PKCS7_R_PRIVATE_KEY_DOES_NOT_MATCH_CERTIFICATE), "private key does not match certificate"},
    {pkcs7_reason(PKCS7_R_SIGNER_CERTIFICATE_NOT_FOUND), "signer certificate not found"},
    {pkcs7_reason(PKCS7_R_SMIME_TEXT_ERROR), "smime text error"},
    {pkcs7_reason(PKCS7_R_NO_SIGNERS), "no signers"},
    {pkcs7_reason(PKCS7_R_INVALID_NULL_POINTER), "invalid null pointer"},
    {pkcs7_reason(PKCS7_R_CIPHER_HAS_NO_OBJECT_IDENTIFIER), "cipher has no object identifier"},
    {pkcs7_reason(PKCS7_R_PKCS7_DATASIGN), "pkcs7 datasign"},
    {pkcs7_reason(PKCS7_R_SIGNING_CTRL_FAILURE), "signing ctrl failure"},
    {pkcs7_reason(PKCS7_R_SIGNING_NOT_SUPPORTED_FOR_THIS_KEY_TYPE), "signing not supported for this key type"},
    {pkcs7_reason(PKCS7_R_ENCRYPTION_CTRL_FAILURE), "encryption ctrl failure"},
    {pkcs7_reason(PKCS7_R_ENCRYPTION_NOT_SUPPORTED_FOR_THIS_KEY_TYPE), "encryption not supported for this key type"},
    {pkcs7_reason(PKCS7_R_NO_DEFAULT_DIGEST), "no default digest"},
    {pkcs7_reason(PKCS7_R_CTRL_ERROR), "ctrl error"},
    {pkcs7_reason(PKCS7_R_PKCS7_ADD_SIGNER_ERROR), "pkcs7 add signer error"},
    {pkcs7_reason(PKCS7_R_NO_MATCHING_DIGEST_TYPE_FOUND), "no matching digest type found"},
    {pkcs7_reason(PKCS7_R_INVALID_SIGNED_DATA_TYPE), "invalid signed data type"},
    {0, nullptr},
};

}  // namespace

// Passes both tables to the shared loader and returns its result unchanged. The function table has
// to be the first argument and has to begin with a real entry, not the zero pair, because its
// first row is the one that shows an earlier load. Both tables are constants with static storage,
// so pointers to their rows and strings stay valid for the whole run.
extern "C" int ERR_load_PKCS7_strings(void) { return err_load_library_strings(function_texts, reason_texts); }
