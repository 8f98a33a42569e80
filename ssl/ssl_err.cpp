// Error texts of the TLS library (20).
#include "crypto/err/err_local.h"
#include "tolvane/ssl.h"

namespace {

// Holds the readable names of the TLS library's functions and the texts of its error reasons, and
// hands both to the error library. Two constexpr helpers turn a plain code into the packed key a
// text is stored under, each leaving the other half at 0, so a name and a reason do not share a
// key. The tables are built from those keys at compile time and are not written afterwards. The
// one exported loader passes them on together; start-up reaches it through ssl_init_load_strings,
// inside a run-once step, unless the variant that loads no texts took that step first.
constexpr unsigned long ssl_function(int func) { return ERR_PACK(ERR_LIB_SSL, func, 0); }
// The function part stays 0 because a reason's text does not depend on which function raised it.
// SSL_read, SSL_peek and SSL_write, for example, raise SSL_R_BAD_LENGTH with their own function
// codes, and the single row "bad length" serves all three. The argument must be an SSL_R_ value:
// an SSL_F_ value would be accepted too, since the parameter is a plain int, but its text would be
// filed in the wrong half of the key. The library number in the key keeps equal reason numbers of
// other libraries apart.
constexpr unsigned long ssl_reason(int reason) { return ERR_PACK(ERR_LIB_SSL, 0, reason); }

// The first function tells whether the texts are loaded already.
constexpr ERR_STRING_DATA function_texts[] = {
    {ssl_function(SSL_F_SSL_CTX_NEW), "SSL_CTX_new"},
    {ssl_function(SSL_F_SSL3_CTRL), "ssl3_ctrl"},
    {ssl_function(SSL_F_SSL3_CTX_CTRL), "ssl3_ctx_ctrl"},
    {ssl_function(SSL_F_SSL_BAD_METHOD), "ssl_bad_method"},
    {ssl_function(SSL_F_SSL_CLEAR), "SSL_clear"},
    {ssl_function(SSL_F_SSL_CTX_SET_SSL_VERSION), "SSL_CTX_set_ssl_version"},
    {ssl_function(SSL_F_SSL_INIT_WBIO_BUFFER), "ssl_init_wbio_buffer"},
    {ssl_function(SSL_F_SSL_NEW), "SSL_new"},
    {ssl_function(SSL_F_SSL_SET_FD), "SSL_set_fd"},
    {ssl_function(SSL_F_SSL_SET_RFD), "SSL_set_rfd"},
    {ssl_function(SSL_F_SSL_SET_WFD), "SSL_set_wfd"},
    {ssl_function(SSL_F_SSL_UNDEFINED_FUNCTION), "ssl_undefined_function"},
    {ssl_function(SSL_F_SSL_SET_SESSION_ID_CONTEXT), "SSL_set_session_id_context"},
    {ssl_function(SSL_F_SSL_CTX_SET_SESSION_ID_CONTEXT), "SSL_CTX_set_session_id_context"},
    {ssl_function(SSL_F_SSL_UNDEFINED_VOID_FUNCTION), "ssl_undefined_void_function"},
    {ssl_function(SSL_F_SSL_CTX_USE_PSK_IDENTITY_HINT), "SSL_CTX_use_psk_identity_hint"},
    {ssl_function(SSL_F_SSL_USE_PSK_IDENTITY_HINT), "SSL_use_psk_identity_hint"},
    {ssl_function(SSL_F_TOLVANE_INIT_SSL), "TOLVANE_init_ssl"},
    {ssl_function(SSL_F_SSL_DANE_DUP), "ssl_dane_dup"},
    // Message writer and custom extensions.
    {ssl_function(SSL_F_WPACKET_INTERN_INIT_LEN), "wpacket_intern_init_len"},
    {ssl_function(SSL_F_WPACKET_START_SUB_PACKET_LEN__), "WPACKET_start_sub_packet_len__"},
    {ssl_function(SSL_F_CUSTOM_EXT_ADD), "custom_ext_add"},
    {ssl_function(SSL_F_CUSTOM_EXT_PARSE), "custom_ext_parse"},
    // Sessions and the session cache.
    {ssl_function(SSL_F_D2I_SSL_SESSION), "d2i_SSL_SESSION"},
    {ssl_function(SSL_F_SSL_CTX_SET_CLIENT_CERT_ENGINE), "SSL_CTX_set_client_cert_engine"},
    {ssl_function(SSL_F_SSL_GENERATE_SESSION_ID), "ssl_generate_session_id"},
    {ssl_function(SSL_F_SSL_GET_NEW_SESSION), "ssl_get_new_session"},
    {ssl_function(SSL_F_SSL_GET_PREV_SESSION), "ssl_get_prev_session"},
    {ssl_function(SSL_F_SSL_SESSION_DUP), "ssl_session_dup"},
    {ssl_function(SSL_F_SSL_SESSION_NEW), "SSL_SESSION_new"},
    {ssl_function(SSL_F_SSL_SESSION_SET1_ID), "SSL_SESSION_set1_id"},
    {ssl_function(SSL_F_SSL_SESSION_SET1_ID_CONTEXT), "SSL_SESSION_set1_id_context"},
    {ssl_function(SSL_F_SSL_SET_SESSION_TICKET_EXT), "SSL_set_session_ticket_ext"},
    // Groups and protocol versions.
    {ssl_function(SSL_F_SSL_CHOOSE_CLIENT_VERSION), "ssl_choose_client_version"},
    {ssl_function(SSL_F_TLS1_SET_GROUPS), "tls1_set_groups"},
    // Suite lists, the certificate holder and the cipher-list services.
    {ssl_function(SSL_F_BYTES_TO_CIPHER_LIST), "bytes_to_cipher_list"},
    {ssl_function(SSL_F_CHECK_SUITEB_CIPHER_LIST), "check_suiteb_cipher_list"},
    {ssl_function(SSL_F_CIPHERSUITE_CB), "ciphersuite_cb"},
    {ssl_function(SSL_F_SSL_CIPHER_DESCRIPTION), "SSL_CIPHER_description"},
    {ssl_function(SSL_F_SSL_CIPHER_PROCESS_RULESTR), "ssl_cipher_process_rulestr"},
    {ssl_function(SSL_F_SSL_CIPHER_STRENGTH_SORT), "ssl_cipher_strength_sort"},
    {ssl_function(SSL_F_SSL_COMP_ADD_COMPRESSION_METHOD), "SSL_COMP_add_compression_method"},
    {ssl_function(SSL_F_SSL_CREATE_CIPHER_LIST), "ssl_create_cipher_list"},
    {ssl_function(SSL_F_SSL_CERT_NEW), "ssl_cert_new"},
    {ssl_function(SSL_F_SSL_CERT_DUP), "ssl_cert_dup"},
    {ssl_function(SSL_F_SSL_CERT_SET0_CHAIN), "ssl_cert_set0_chain"},
    {ssl_function(SSL_F_SSL_CERT_ADD0_CHAIN_CERT), "ssl_cert_add0_chain_cert"},
    {ssl_function(SSL_F_SSL_CTX_SET_CIPHER_LIST), "SSL_CTX_set_cipher_list"},
    {ssl_function(SSL_F_SSL_SET_CIPHER_LIST), "SSL_set_cipher_list"},
    {ssl_function(SSL_F_SSL_CACHE_CIPHERLIST), "ssl_cache_cipherlist"},
    {ssl_function(SSL_F_SSL_CHECK_SRVR_ECC_CERT_AND_ALG), "ssl_check_srvr_ecc_cert_and_alg"},
    // Groups and protocol versions.
    // Sessions and the session cache.
    // TLS services.
    {ssl_function(SSL_F_SSL_CTX_SET_TLSEXT_MAX_FRAGMENT_LENGTH),
     "SSL_CTX_set_tlsext_max_fragment_length"},
    {ssl_function(SSL_F_SSL_SET_TLSEXT_MAX_FRAGMENT_LENGTH), "SSL_set_tlsext_max_fragment_length"},
    // Handshake state machine and message framing.
    {ssl_function(SSL_F_READ_STATE_MACHINE), "read_state_machine"},
    {ssl_function(SSL_F_STATE_MACHINE), "state_machine"},
    {ssl_function(SSL_F_TLS_CONSTRUCT_FINISHED), "tls_construct_finished"},
    {ssl_function(SSL_F_TLS_PROCESS_CHANGE_CIPHER_SPEC), "tls_process_change_cipher_spec"},
    {ssl_function(SSL_F_TLS_PROCESS_FINISHED), "tls_process_finished"},
    {ssl_function(SSL_F_TLS_GET_MESSAGE_HEADER), "tls_get_message_header"},
    {ssl_function(SSL_F_TLS_CONSTRUCT_CHANGE_CIPHER_SPEC), "tls_construct_change_cipher_spec"},
    {ssl_function(SSL_F_TLS_SETUP_HANDSHAKE), "tls_setup_handshake"},
    {ssl_function(SSL_F_WRITE_STATE_MACHINE), "write_state_machine"},
    {ssl_function(SSL_F_TLS_FINISH_HANDSHAKE), "tls_finish_handshake"},
    {ssl_function(SSL_F_TLS13_RESTORE_HANDSHAKE_DIGEST_FOR_PHA),
     "tls13_restore_handshake_digest_for_pha"},
    {ssl_function(SSL_F_TLS13_SAVE_HANDSHAKE_DIGEST_FOR_PHA),
     "tls13_save_handshake_digest_for_pha"},
    {0, nullptr},
};

// The texts are the constants' names in lower case without SSL_R_, except the Suite B one, which
// is written out with "(D)TLS 1.2". The groups only help the reader: a text is found by its code,
// so rows may move freely, unlike the first row of function_texts. A reason listed in two groups
// must carry the same text in both, as the Suite B and compression id rows do, so that it does not
// matter which one is used. New rows go above the closing {0, nullptr}; no real row can be
// mistaken for it, because library number 20 makes the key non-zero.
constexpr ERR_STRING_DATA reason_texts[] = {
    {ssl_reason(SSL_R_DATA_LENGTH_TOO_LONG), "data length too long"},
    {ssl_reason(SSL_R_LIBRARY_HAS_NO_CIPHERS), "library has no ciphers"},
    {ssl_reason(SSL_R_NO_CIPHER_MATCH), "no cipher match"},
    {ssl_reason(SSL_R_NO_METHOD_SPECIFIED), "no method specified"},
    {ssl_reason(SSL_R_NULL_SSL_CTX), "null ssl ctx"},
    {ssl_reason(SSL_R_NULL_SSL_METHOD_PASSED), "null ssl method passed"},
    {ssl_reason(SSL_R_SSL_CTX_HAS_NO_DEFAULT_SSL_VERSION), "ssl ctx has no default ssl version"},
    {ssl_reason(SSL_R_SSL_LIBRARY_HAS_NO_CIPHERS), "ssl library has no ciphers"},
    {ssl_reason(SSL_R_UNABLE_TO_LOAD_SSL3_MD5_ROUTINES), "unable to load ssl3 md5 routines"},
    {ssl_reason(SSL_R_UNABLE_TO_LOAD_SSL3_SHA1_ROUTINES), "unable to load ssl3 sha1 routines"},
    {ssl_reason(SSL_R_X509_VERIFICATION_SETUP_PROBLEMS), "x509 verification setup problems"},
    {ssl_reason(SSL_R_SSL_SESSION_ID_CONTEXT_TOO_LONG), "ssl session id context too long"},
    {ssl_reason(SSL_R_SSL3_EXT_INVALID_SERVERNAME), "ssl3 ext invalid servername"},
    {ssl_reason(SSL_R_SSL3_EXT_INVALID_SERVERNAME_TYPE), "ssl3 ext invalid servername type"},
    {ssl_reason(SSL_R_INVALID_TICKET_KEYS_LENGTH), "invalid ticket keys length"},
    {ssl_reason(SSL_R_INVALID_SRP_USERNAME), "invalid srp username"},
    {ssl_reason(SSL_R_DH_KEY_TOO_SMALL), "dh key too small"},
    // Custom extensions.
    {ssl_reason(SSL_R_BAD_EXTENSION), "bad extension"},
    {ssl_reason(SSL_R_CALLBACK_FAILED), "callback failed"},
    // Suite lists, the certificate holder and the cipher-list services.
    {ssl_reason(SSL_R_AT_LEAST_TLS_1_2_NEEDED_IN_SUITEB_MODE),
     "at least (D)TLS 1.2 needed in Suite B mode"},
    {ssl_reason(SSL_R_COMPRESSION_ID_NOT_WITHIN_PRIVATE_RANGE),
     "compression id not within private range"},
    {ssl_reason(SSL_R_DUPLICATE_COMPRESSION_ID), "duplicate compression id"},
    {ssl_reason(SSL_R_ERROR_IN_RECEIVED_CIPHER_LIST), "error in received cipher list"},
    {ssl_reason(SSL_R_INVALID_COMMAND), "invalid command"},
    {ssl_reason(SSL_R_NO_CIPHERS_SPECIFIED), "no ciphers specified"},
    {ssl_reason(SSL_R_BAD_PACKET), "bad packet"},
    {ssl_reason(SSL_R_ECC_CERT_NOT_FOR_SIGNING), "ecc cert not for signing"},
    // Sessions and the session cache.
    {ssl_reason(SSL_R_BAD_LENGTH), "bad length"},
    {ssl_reason(SSL_R_CIPHER_CODE_WRONG_LENGTH), "cipher code wrong length"},
    {ssl_reason(SSL_R_INCONSISTENT_EXTMS), "inconsistent extms"},
    {ssl_reason(SSL_R_NO_CLIENT_CERT_METHOD), "no client cert method"},
    {ssl_reason(SSL_R_SESSION_ID_CONTEXT_UNINITIALIZED), "session id context uninitialized"},
    {ssl_reason(SSL_R_SSL_SESSION_ID_CALLBACK_FAILED), "ssl session id callback failed"},
    {ssl_reason(SSL_R_SSL_SESSION_ID_CONFLICT), "ssl session id conflict"},
    {ssl_reason(SSL_R_SSL_SESSION_ID_HAS_BAD_LENGTH), "ssl session id has bad length"},
    {ssl_reason(SSL_R_SSL_SESSION_ID_TOO_LONG), "ssl session id too long"},
    {ssl_reason(SSL_R_UNKNOWN_SSL_VERSION), "unknown ssl version"},
    {ssl_reason(SSL_R_UNSUPPORTED_SSL_VERSION), "unsupported ssl version"},
    // Groups and protocol versions.
    {ssl_reason(SSL_R_BAD_LEGACY_VERSION), "bad legacy version"},
    {ssl_reason(SSL_R_INAPPROPRIATE_FALLBACK), "inappropriate fallback"},
    {ssl_reason(SSL_R_LENGTH_MISMATCH), "length mismatch"},
    {ssl_reason(SSL_R_NO_PROTOCOLS_AVAILABLE), "no protocols available"},
    {ssl_reason(SSL_R_UNSUPPORTED_PROTOCOL), "unsupported protocol"},
    {ssl_reason(SSL_R_VERSION_TOO_LOW), "version too low"},
    {ssl_reason(SSL_R_WRONG_SSL_VERSION), "wrong ssl version"},
    // Suite lists, the certificate holder and the cipher-list services.
    {ssl_reason(SSL_R_AT_LEAST_TLS_1_2_NEEDED_IN_SUITEB_MODE),
     "at least (D)TLS 1.2 needed in Suite B mode"},
    {ssl_reason(SSL_R_COMPRESSION_ID_NOT_WITHIN_PRIVATE_RANGE),
     "compression id not within private range"},
    // TLS services.
    {ssl_reason(SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH), "ssl3 ext invalid max fragment length"},
    {ssl_reason(SSL_R_CA_KEY_TOO_SMALL), "ca key too small"},
    {ssl_reason(SSL_R_CA_MD_TOO_WEAK), "ca md too weak"},
    {ssl_reason(SSL_R_EE_KEY_TOO_SMALL), "ee key too small"},
    // Handshake state machine and message framing.
    {ssl_reason(SSL_R_CALLED_A_FUNCTION_YOU_SHOULD_NOT_CALL),
     "called a function you should not call"},
    {ssl_reason(SSL_R_BAD_CHANGE_CIPHER_SPEC), "bad change cipher spec"},
    {ssl_reason(SSL_R_BAD_DIGEST_LENGTH), "bad digest length"},
    {ssl_reason(SSL_R_CCS_RECEIVED_EARLY), "ccs received early"},
    {ssl_reason(SSL_R_DIGEST_CHECK_FAILED), "digest check failed"},
    {ssl_reason(SSL_R_EXCESSIVE_MESSAGE_SIZE), "excessive message size"},
    {ssl_reason(SSL_R_GOT_A_FIN_BEFORE_A_CCS), "got a fin before a ccs"},
    {ssl_reason(SSL_R_NO_CIPHERS_AVAILABLE), "no ciphers available"},
    {ssl_reason(SSL_R_NOT_ON_RECORD_BOUNDARY), "not on record boundary"},
    {ssl_reason(SSL_R_MISSING_FATAL), "missing fatal"},
    {0, nullptr},
};

}  // namespace

// Start-up calls this through ssl_init_load_strings, which ignores the result and sets
// ssl_strings_inited; that mark is what makes ssl_library_stop free the error strings at exit. A
// direct call loads the texts without setting the mark. It also bypasses the run-once guard: if
// TOLVANE_init_ssl first ran with TOLVANE_INIT_NO_LOAD_SSL_STRINGS, a later call asking for the
// texts succeeds without coming here, and calling this function directly is then the way to get
// them. Repeated calls are covered by the loaded test on the first function row.
extern "C" int ERR_load_SSL_strings(void) {
  // Passing both tables in one call lets the first function row, SSL_CTX_new, answer for the pair:
  // once its name is known, the reasons count as loaded too. Keep a real row in that place, and do
  // not register that name on its own elsewhere, or the reasons could be left out. Both arrays
  // have static storage, so their rows and texts stay valid after the call returns. The caller
  // gets the error library's result unchanged.
  return err_load_library_strings(function_texts, reason_texts);
}
