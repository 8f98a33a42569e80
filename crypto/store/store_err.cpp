// Error texts of the store library (44).
#include "crypto/err/err_local.h"
#include "tolvane/store.h"

namespace {

constexpr unsigned long store_function(int func) { return ERR_PACK(ERR_LIB_STORE, func, 0); }
constexpr unsigned long store_reason(int reason) { return ERR_PACK(ERR_LIB_STORE, 0, reason); }

// The first function (TOLV_STORE_open) tells whether the texts are loaded already.
constexpr ERR_STRING_DATA function_texts[] = {
    {store_function(114), "TOLV_STORE_open"},
    {store_function(100), "tolv_store_get0_loader_int"},
    {store_function(101), "TOLV_STORE_INFO_get1_CERT"},
    {store_function(102), "TOLV_STORE_INFO_get1_CRL"},
    {store_function(103), "TOLV_STORE_INFO_get1_NAME"},
    {store_function(104), "TOLV_STORE_INFO_get1_PARAMS"},
    {store_function(105), "TOLV_STORE_INFO_get1_PKEY"},
    {store_function(106), "TOLV_STORE_INFO_new_CERT"},
    {store_function(107), "TOLV_STORE_INFO_new_CRL"},
    {store_function(109), "TOLV_STORE_INFO_new_NAME"},
    {store_function(110), "TOLV_STORE_INFO_new_PARAMS"},
    {store_function(111), "TOLV_STORE_INFO_new_PKEY"},
    {store_function(112), "tolv_store_init_once"},
    {store_function(113), "TOLV_STORE_LOADER_new"},
    {store_function(115), ""},
    {store_function(116), "tolv_store_unregister_loader_int"},
    {store_function(117), "tolv_store_register_loader_int"},
    {store_function(118), "file_get_pass"},
    {store_function(119), "file_load"},
    {store_function(120), "file_open"},
    {store_function(121), "try_decode_params"},
    {store_function(122), "try_decode_PKCS12"},
    {store_function(123), "tolv_store_info_new_EMBEDDED"},
    {store_function(124), "file_load_try_decode"},
    {store_function(125), "try_decode_PKCS8Encrypted"},
    {store_function(126), "file_name_to_uri"},
    {store_function(127), "tolv_store_attach_pem_bio"},
    {store_function(128), "tolv_store_file_attach_pem_bio_int"},
    {store_function(129), "file_ctrl"},
    {store_function(130), "TOLV_STORE_expect"},
    {store_function(131), "TOLV_STORE_find"},
    {store_function(132), "TOLV_STORE_SEARCH_by_alias"},
    {store_function(133), "TOLV_STORE_SEARCH_by_issuer_serial"},
    {store_function(134), "TOLV_STORE_INFO_set0_NAME_description"},
    {store_function(135), "TOLV_STORE_INFO_get1_NAME_description"},
    {store_function(136), "TOLV_STORE_SEARCH_by_key_fingerprint"},
    {store_function(137), "TOLV_STORE_SEARCH_by_name"},
    {store_function(138), "file_find"},
    {0, nullptr},
};

constexpr ERR_STRING_DATA reason_texts[] = {
    {store_reason(100), "not a certificate"},
    {store_reason(101), "not a crl"},
    {store_reason(102), "not a key"},
    {store_reason(103), "not a name"},
    {store_reason(104), "not parameters"},
    {store_reason(105), "unregistered scheme"},
    {store_reason(106), "invalid scheme"},
    {store_reason(107), "ambiguous content type"},
    {store_reason(108), "path must be absolute"},
    {store_reason(109), "ui process interrupted or cancelled"},
    {store_reason(110), "unsupported content type"},
    {store_reason(111), "uri authority unsupported"},
    {store_reason(112), "is not a"},
    {store_reason(113), "error verifying pkcs12 mac"},
    {store_reason(114), "passphrase callback error"},
    {store_reason(115), "bad password read"},
    {store_reason(116), "loader incomplete"},
    {store_reason(117), "loading started"},
    {store_reason(118), "unsupported operation"},
    {store_reason(119), "search only supported for directories"},
    {store_reason(120), "unsupported search type"},
    {store_reason(121), "fingerprint size does not match digest"},
    {0, nullptr},
};

}  // namespace

extern "C" int ERR_load_STORE_strings(void) {
  return err_load_library_strings(function_texts, reason_texts);
}
