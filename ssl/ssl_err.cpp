// Error texts of the TLS library (20).
#include "crypto/err/err_local.h"
#include "tolvane/ssl.h"

namespace {

constexpr unsigned long ssl_function(int func) { return ERR_PACK(ERR_LIB_SSL, func, 0); }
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
    // Message writer.
    {ssl_function(SSL_F_WPACKET_INTERN_INIT_LEN), "wpacket_intern_init_len"},
    {ssl_function(SSL_F_WPACKET_START_SUB_PACKET_LEN__), "WPACKET_start_sub_packet_len__"},
    // Groups and protocol versions.
    {ssl_function(SSL_F_SSL_CHOOSE_CLIENT_VERSION), "ssl_choose_client_version"},
    {ssl_function(SSL_F_TLS1_SET_GROUPS), "tls1_set_groups"},
    {0, nullptr},
};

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
    // Groups and protocol versions.
    {ssl_reason(SSL_R_BAD_LEGACY_VERSION), "bad legacy version"},
    {ssl_reason(SSL_R_BAD_LENGTH), "bad length"},
    {ssl_reason(SSL_R_INAPPROPRIATE_FALLBACK), "inappropriate fallback"},
    {ssl_reason(SSL_R_LENGTH_MISMATCH), "length mismatch"},
    {ssl_reason(SSL_R_NO_PROTOCOLS_AVAILABLE), "no protocols available"},
    {ssl_reason(SSL_R_UNSUPPORTED_PROTOCOL), "unsupported protocol"},
    {ssl_reason(SSL_R_VERSION_TOO_LOW), "version too low"},
    {ssl_reason(SSL_R_WRONG_SSL_VERSION), "wrong ssl version"},
    {0, nullptr},
};

}  // namespace

extern "C" int ERR_load_SSL_strings(void) {
  return err_load_library_strings(function_texts, reason_texts);
}
