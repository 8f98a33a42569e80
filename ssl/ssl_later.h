// What contexts, connections and their method records use of the TLS
// families that are not part of the library yet: weak references that stay
// null until each lands. Callers test the address and fail with an error
// when it is null.
#pragma once

#include "crypto/err/err_raise.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_local.h"

#define QZ_SSL_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// The system-wide TLS configuration.
void ssl_ctx_apply_system_config(SSL_CTX* ctx) QZ_SSL_LATER;

// DANE state of a duplicated connection.
int ssl_dane_dup(SSL* to, SSL* from) QZ_SSL_LATER;

// Protocol state of the DTLS method records.
int dtls1_new(SSL* s) QZ_SSL_LATER;
int dtls1_clear(SSL* s) QZ_SSL_LATER;
void dtls1_free(SSL* s) QZ_SSL_LATER;
long dtls1_default_timeout(void) QZ_SSL_LATER;
int dtls1_shutdown(SSL* s) QZ_SSL_LATER;
long dtls1_ctrl(SSL* s, int cmd, long larg, void* parg) QZ_SSL_LATER;

// DTLS application data, records and alerts.
int dtls1_read_bytes(SSL* s, int type, int* recvd_type, unsigned char* buf, std::size_t len,
                     int peek, std::size_t* readbytes) QZ_SSL_LATER;
int dtls1_write_app_data_bytes(SSL* s, int type, const void* buf, std::size_t len,
                               std::size_t* written) QZ_SSL_LATER;
int dtls1_dispatch_alert(SSL* s) QZ_SSL_LATER;

// The DTLS encryption records' message framing.
int dtls1_set_handshake_header(SSL* s, WPACKET* pkt, int htype) QZ_SSL_LATER;
int dtls1_close_construct_packet(SSL* s, WPACKET* pkt, int htype) QZ_SSL_LATER;
int dtls1_handshake_write(SSL* s) QZ_SSL_LATER;

// Building the chain a holder sends for its current key.
int ssl_build_cert_chain(SSL* s, SSL_CTX* ctx, int flags) QZ_SSL_LATER;

// The server role's choice whether to ask for a client certificate.
int send_certificate_request(SSL* s) QZ_SSL_LATER;

// statem: the DTLS message I/O and timer, and the hooks of the server
// statem: the DTLS message I/O and timer, and the hooks of the client
// role.
int dtls_get_message(SSL* s, int* mt, std::size_t* len) QZ_SSL_LATER;
int dtls1_do_write(SSL* s, int type) QZ_SSL_LATER;
void dtls1_start_timer(SSL* s) QZ_SSL_LATER;
void dtls1_stop_timer(SSL* s) QZ_SSL_LATER;
void dtls1_reset_seq_numbers(SSL* s, int rw) QZ_SSL_LATER;
void dtls1_clear_received_buffer(SSL* s) QZ_SSL_LATER;
int tls_process_initial_server_flight(SSL* s) QZ_SSL_LATER;
WRITE_TRAN tolv_statem_client_write_transition(SSL* s) QZ_SSL_LATER;
WORK_STATE tolv_statem_client_pre_work(SSL* s, WORK_STATE wst) QZ_SSL_LATER;
int tolv_statem_client_construct_message(SSL* s, WPACKET* pkt, confunc_f* confunc,
                                         int* mt) QZ_SSL_LATER;
WORK_STATE tolv_statem_client_post_work(SSL* s, WORK_STATE wst) QZ_SSL_LATER;
int tolv_statem_client_read_transition(SSL* s, int mt) QZ_SSL_LATER;
MSG_PROCESS_RETURN tolv_statem_client_process_message(SSL* s, PACKET* pkt) QZ_SSL_LATER;
std::size_t tolv_statem_client_max_message_size(SSL* s) QZ_SSL_LATER;
WORK_STATE tolv_statem_client_post_process_message(SSL* s, WORK_STATE wst) QZ_SSL_LATER;

// The DTLS record layer, for the record reader.
void DTLS_RECORD_LAYER_clear(RECORD_LAYER* rl) QZ_SSL_LATER;

// ext-clnt: the certificate status of a TLS 1.3 Certificate entry, and
// the SRTP profiles a DTLS client offers.
int tls_process_cert_status_body(SSL* s, PACKET* pkt) QZ_SSL_LATER;
STACK_OF(SRTP_PROTECTION_PROFILE) * SSL_get_srtp_profiles(SSL* s) QZ_SSL_LATER;

// ext-fw: the server's ALPN choice, made when TLS 1.3 extensions are final.
int tls_handle_alpn(SSL* s) QZ_SSL_LATER;

// ext-fw: extension handlers
int tls_parse_ctos_renegotiate(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                               std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_renegotiate(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                          std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_server_name(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                               std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_server_name(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                          std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_maxfragmentlen(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_maxfragmentlen(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                             std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_srp(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                       std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_ec_pt_formats(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                 std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_ec_pt_formats(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                            std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_supported_groups(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                    std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_supported_groups(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                               std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_session_ticket(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_session_ticket(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                             std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_status_request(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_status_request(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                             std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_npn(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                       std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_next_proto_neg(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                             std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_alpn(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                        std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_alpn(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                   std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_use_srtp(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                            std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_use_srtp(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                       std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_etm(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                       std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_etm(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_ems(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                       std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_ems(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_sig_algs_cert(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                 std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_post_handshake_auth(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                       std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_sig_algs(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                            std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_supported_versions(SSL* s, WPACKET* pkt, unsigned int context,
                                                 X509* x, std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_psk_kex_modes(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                                 std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_key_share(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                             std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_key_share(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                        std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_cookie(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                          std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_cookie(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                     std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_cryptopro_bug(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                            std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_early_data(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                              std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_early_data(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                         std::size_t chainidx) QZ_SSL_LATER;
int tls_parse_ctos_psk(SSL* s, PACKET* pkt, unsigned int context, X509* x,
                       std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_stoc_psk(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx) QZ_SSL_LATER;
EXT_RETURN tls_construct_ctos_psk(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                                  std::size_t chainidx) QZ_SSL_LATER;
// clnt-a: the client's messages after ServerHello, the messages both roles
// share, the extension framework and the DTLS ChangeCipherSpec.
MSG_PROCESS_RETURN tls_process_encrypted_extensions(SSL* s, PACKET* pkt) QZ_SSL_LATER;
MSG_PROCESS_RETURN tls_process_server_certificate(SSL* s, PACKET* pkt) QZ_SSL_LATER;
MSG_PROCESS_RETURN tls_process_cert_status(SSL* s, PACKET* pkt) QZ_SSL_LATER;
MSG_PROCESS_RETURN tls_process_key_exchange(SSL* s, PACKET* pkt) QZ_SSL_LATER;
MSG_PROCESS_RETURN tls_process_certificate_request(SSL* s, PACKET* pkt) QZ_SSL_LATER;
MSG_PROCESS_RETURN tls_process_server_done(SSL* s, PACKET* pkt) QZ_SSL_LATER;
MSG_PROCESS_RETURN tls_process_new_session_ticket(SSL* s, PACKET* pkt) QZ_SSL_LATER;
int tls_construct_client_key_exchange(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
int tls_client_key_exchange_post_work(SSL* s) QZ_SSL_LATER;
WORK_STATE tls_prepare_client_certificate(SSL* s, WORK_STATE wst) QZ_SSL_LATER;
int tls_construct_client_certificate(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
int tls_construct_next_proto(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
int tls_construct_end_of_early_data(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
// srvr-a: the server messages, the messages both roles share, the
// extension framework and the DTLS pieces the server role calls.
int tls_construct_server_hello(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
int tls_construct_server_certificate(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
int tls_construct_server_key_exchange(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
int tls_construct_certificate_request(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
int tls_construct_server_done(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
int tls_construct_new_session_ticket(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
int tls_construct_cert_status(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
int tls_construct_encrypted_extensions(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
MSG_PROCESS_RETURN tls_process_client_certificate(SSL* s, PACKET* pkt) QZ_SSL_LATER;
MSG_PROCESS_RETURN tls_process_client_key_exchange(SSL* s, PACKET* pkt) QZ_SSL_LATER;
WORK_STATE tls_post_process_client_key_exchange(SSL* s, WORK_STATE wst) QZ_SSL_LATER;
MSG_PROCESS_RETURN tls_process_next_proto(SSL* s, PACKET* pkt) QZ_SSL_LATER;
MSG_PROCESS_RETURN tls_process_end_of_early_data(SSL* s, PACKET* pkt) QZ_SSL_LATER;
int tls_construct_cert_verify(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
MSG_PROCESS_RETURN tls_process_cert_verify(SSL* s, PACKET* pkt) QZ_SSL_LATER;
int tls_construct_key_update(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
MSG_PROCESS_RETURN tls_process_key_update(SSL* s, PACKET* pkt) QZ_SSL_LATER;
int tls_collect_extensions(SSL* s, PACKET* packet, unsigned int context,
                           struct raw_extension_st** res, std::size_t* len,
                           int init) QZ_SSL_LATER;
int tls_validate_all_contexts(SSL* s, unsigned int thisctx,
                              struct raw_extension_st* exts) QZ_SSL_LATER;
int tls_parse_all_extensions(SSL* s, int context, struct raw_extension_st* exts, X509* x,
                             std::size_t chainidx, int fin) QZ_SSL_LATER;
int tls_construct_extensions(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                             std::size_t chainidx) QZ_SSL_LATER;
int dtls_construct_change_cipher_spec(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
// clnt-b: the extension framework, the certificate messages, CT and chain
// verification that the client's processing of the server's flight uses,
// and installing the client certificate an application hands over.
// srvr-b: the extension framework, the certificate messages' shared steps
// and peer chain verification, for the server's messages.
int tls_construct_extensions(SSL* s, WPACKET* pkt, unsigned int context, X509* x,
                             std::size_t chainidx) QZ_SSL_LATER;
int tls_collect_extensions(SSL* s, PACKET* packet, unsigned int context,
                           struct raw_extension_st** res, std::size_t* len, int init) QZ_SSL_LATER;
int tls_parse_all_extensions(SSL* s, int context, struct raw_extension_st* exts, X509* x,
                             std::size_t chainidx, int fin) QZ_SSL_LATER;
std::size_t construct_key_exchange_tbs(SSL* s, unsigned char** ptbs, const void* param,
                                       std::size_t paramlen) QZ_SSL_LATER;
int parse_ca_names(SSL* s, PACKET* pkt) QZ_SSL_LATER;
int ssl3_output_cert_chain(SSL* s, WPACKET* pkt, struct cert_pkey_st* cpk) QZ_SSL_LATER;
int ssl_verify_error_to_alert(long verify_error) QZ_SSL_LATER;
int ssl_validate_ct(SSL* s) QZ_SSL_LATER;
int ssl_verify_cert_chain(SSL* s, STACK_OF(X509) * sk) QZ_SSL_LATER;
int SSL_use_certificate(SSL* s, X509* x) QZ_SSL_LATER;
int SSL_use_PrivateKey(SSL* s, EVP_PKEY* pkey) QZ_SSL_LATER;
int ssl3_output_cert_chain(SSL* s, WPACKET* pkt, struct cert_pkey_st* cpk) QZ_SSL_LATER;
const STACK_OF(X509_NAME) * get_ca_names(SSL* s) QZ_SSL_LATER;
int construct_ca_names(SSL* s, const STACK_OF(X509_NAME) * ca_sk, WPACKET* pkt) QZ_SSL_LATER;
std::size_t construct_key_exchange_tbs(SSL* s, unsigned char** ptbs, const void* param,
                                       std::size_t paramlen) QZ_SSL_LATER;
int ssl_verify_error_to_alert(long verify_error) QZ_SSL_LATER;
int ssl_verify_cert_chain(SSL* s, STACK_OF(X509) * sk) QZ_SSL_LATER;
                           struct raw_extension_st** res, std::size_t* len, int init) QZ_SSL_LATER;
int tls_parse_all_extensions(SSL* s, int context, struct raw_extension_st* exts, X509* x,
                             std::size_t chainidx, int fin) QZ_SSL_LATER;
int dtls_construct_change_cipher_spec(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
void dtls1_clear_sent_buffer(SSL* s) QZ_SSL_LATER;
}

#undef QZ_SSL_LATER

// The error of a call whose family is not linked.
inline void ssl_raise_absent(int func, const char* path) {
  err_raise(ERR_LIB_SSL, func, ERR_R_DISABLED, path);
}

// The handshake fatal path, with the caller's line.
inline void ssl_fatal(SSL* s, int alert, int func, int reason, const char* path,
                      int line = __builtin_LINE()) {
  statem_fatal_error(s, alert, func, reason, path, line);
}
