// Error texts of the PKCS#12 library (35).
#include "crypto/err/err_local.h"
#include "tolvane/pkcs12.h"

namespace {

// Supplies readable names for the functions and reasons that the PKCS#12 code puts on the error
// queue. Two small helpers pack each number with the library number into the code under which its
// text is listed, leaving the field that does not apply at zero. The two tables are built at
// compile time, and ERR_load_PKCS12_strings hands both over for registration. A function or reason
// number added to the library needs an entry here, or its errors have no text of their own from
// these tables.
constexpr unsigned long pkcs12_function(int func) { return ERR_PACK(ERR_LIB_PKCS12, func, 0); }
// The function field stays zero because a reason means the same wherever it is raised.
// PKCS12_R_MAC_VERIFY_FAILURE, for example, comes from both PKCS12_parse and PKCS12_newpass and
// still needs just one entry.
constexpr unsigned long pkcs12_reason(int reason) { return ERR_PACK(ERR_LIB_PKCS12, 0, reason); }

// The first function tells whether the texts are loaded already.
constexpr ERR_STRING_DATA function_texts[] = {
    {pkcs12_function(PKCS12_F_PKCS12_KEY_GEN_UTF8), "PKCS12_key_gen_utf8"},
    {pkcs12_function(PKCS12_F_PKCS12_CREATE), "PKCS12_create"},
    {pkcs12_function(PKCS12_F_PKCS12_ITEM_DECRYPT_D2I), "PKCS12_item_decrypt_d2i"},
    {pkcs12_function(PKCS12_F_PKCS12_GEN_MAC), "PKCS12_gen_mac"},
    {pkcs12_function(PKCS12_F_PKCS12_ITEM_I2D_ENCRYPT), "PKCS12_item_i2d_encrypt"},
    {pkcs12_function(PKCS12_F_PKCS12_INIT), "PKCS12_init"},
    {pkcs12_function(PKCS12_F_PKCS12_KEY_GEN_ASC), "PKCS12_key_gen_asc"},
    {pkcs12_function(PKCS12_F_PKCS12_KEY_GEN_UNI), "PKCS12_key_gen_uni"},
    {pkcs12_function(PKCS12_F_PKCS12_SAFEBAG_CREATE0_P8INF), "PKCS12_SAFEBAG_create0_p8inf"},
    {pkcs12_function(PKCS12_F_PKCS12_SAFEBAG_CREATE0_PKCS8), "PKCS12_SAFEBAG_create0_pkcs8"},
    {pkcs12_function(PKCS12_F_PKCS12_PACK_P7DATA), "PKCS12_pack_p7data"},
    {pkcs12_function(PKCS12_F_PKCS12_PACK_P7ENCDATA), "PKCS12_pack_p7encdata"},
    {pkcs12_function(PKCS12_F_PKCS12_ITEM_PACK_SAFEBAG), "PKCS12_item_pack_safebag"},
    {pkcs12_function(PKCS12_F_PKCS12_PARSE), "PKCS12_parse"},
    {pkcs12_function(PKCS12_F_PKCS12_PBE_CRYPT), "PKCS12_pbe_crypt"},
    {pkcs12_function(PKCS12_F_PKCS12_PBE_KEYIVGEN), "PKCS12_PBE_keyivgen"},
    {pkcs12_function(PKCS12_F_TOLVANE_ASC2UNI), "TOLVANE_asc2uni"},
    {pkcs12_function(PKCS12_F_PKCS12_SETUP_MAC), "PKCS12_setup_mac"},
    {pkcs12_function(PKCS12_F_PKCS12_SET_MAC), "PKCS12_set_mac"},
    {pkcs12_function(PKCS12_F_TOLVANE_UNI2ASC), "TOLVANE_uni2asc"},
    {pkcs12_function(PKCS12_F_PKCS8_ENCRYPT), "PKCS8_encrypt"},
    {pkcs12_function(PKCS12_F_PKCS12_VERIFY_MAC), "PKCS12_verify_mac"},
    {pkcs12_function(PKCS12_F_TOLVANE_UNI2UTF8), "TOLVANE_uni2utf8"},
    {pkcs12_function(PKCS12_F_PKCS12_NEWPASS), "PKCS12_newpass"},
    {pkcs12_function(PKCS12_F_TOLVANE_UTF82UNI), "TOLVANE_utf82uni"},
    {pkcs12_function(PKCS12_F_PKCS12_UNPACK_AUTHSAFES), "PKCS12_unpack_authsafes"},
    {pkcs12_function(PKCS12_F_PKCS12_UNPACK_P7DATA), "PKCS12_unpack_p7data"},
    {pkcs12_function(PKCS12_F_PKCS8_SET0_PBE), "PKCS8_set0_pbe"},
    {pkcs12_function(PKCS12_F_PKCS12_SAFEBAG_CREATE_PKCS8_ENCRYPT), "PKCS12_SAFEBAG_create_pkcs8_encrypt"},
    {0, nullptr},
};

// Only reasons that belong to this library are listed. General ones such as ERR_R_MALLOC_FAILURE
// and ERR_R_ASN1_LIB, which the PKCS#12 code raises too, have no entry here. As in the function
// table, the zero entry marks the end, so new texts must go in front of it.
constexpr ERR_STRING_DATA reason_texts[] = {
    {pkcs12_reason(PKCS12_R_CANT_PACK_STRUCTURE), "cant pack structure"},
    {pkcs12_reason(PKCS12_R_DECODE_ERROR), "decode error"},
    {pkcs12_reason(PKCS12_R_ENCODE_ERROR), "encode error"},
    {pkcs12_reason(PKCS12_R_ENCRYPT_ERROR), "encrypt error"},
    {pkcs12_reason(PKCS12_R_INVALID_NULL_ARGUMENT), "invalid null argument"},
    {pkcs12_reason(PKCS12_R_INVALID_NULL_PKCS12_POINTER), "invalid null pkcs12 pointer"},
    {pkcs12_reason(PKCS12_R_IV_GEN_ERROR), "iv gen error"},
    {pkcs12_reason(PKCS12_R_KEY_GEN_ERROR), "key gen error"},
    {pkcs12_reason(PKCS12_R_MAC_ABSENT), "mac absent"},
    {pkcs12_reason(PKCS12_R_MAC_GENERATION_ERROR), "mac generation error"},
    {pkcs12_reason(PKCS12_R_MAC_SETUP_ERROR), "mac setup error"},
    {pkcs12_reason(PKCS12_R_MAC_STRING_SET_ERROR), "mac string set error"},
    {pkcs12_reason(PKCS12_R_MAC_VERIFY_FAILURE), "mac verify failure"},
    {pkcs12_reason(PKCS12_R_PARSE_ERROR), "parse error"},
    {pkcs12_reason(PKCS12_R_PKCS12_ALGOR_CIPHERINIT_ERROR), "pkcs12 algor cipherinit error"},
    {pkcs12_reason(PKCS12_R_PKCS12_CIPHERFINAL_ERROR), "pkcs12 cipherfinal error"},
    {pkcs12_reason(PKCS12_R_PKCS12_PBE_CRYPT_ERROR), "pkcs12 pbe crypt error"},
    {pkcs12_reason(PKCS12_R_UNKNOWN_DIGEST_ALGORITHM), "unknown digest algorithm"},
    {pkcs12_reason(PKCS12_R_UNSUPPORTED_PKCS12_MODE), "unsupported pkcs12 mode"},
    {pkcs12_reason(PKCS12_R_ERROR_SETTING_ENCRYPTED_DATA_TYPE), "error setting encrypted data type"},
    {pkcs12_reason(PKCS12_R_CONTENT_TYPE_NOT_DATA), "content type not data"},
    {0, nullptr},
};

}  // namespace

// The function table has to come first, since its leading entry is the one used to tell whether
// the texts are already present. The result of the registration is returned unchanged. Both tables
// are constant and live as long as the program, so the texts in them stay valid after this call.
extern "C" int ERR_load_PKCS12_strings(void) { return err_load_library_strings(function_texts, reason_texts); }
