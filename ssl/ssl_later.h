// What contexts, connections and their method records use of the TLS
// families that are not part of the library yet: weak references that stay
// null until each lands. Callers test the address and fail with an error
// when it is null.
#pragma once

#include "crypto/err/err_raise.h"
#include "ssl/ssl_local.h"
#include "ssl/statem/extensions_local.h"
#include "ssl/statem/extensions_srvr.h"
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

// statem: the DTLS message I/O and timer, and the hooks of the client and
// server roles.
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
WRITE_TRAN tolv_statem_server_write_transition(SSL* s) QZ_SSL_LATER;
WORK_STATE tolv_statem_server_pre_work(SSL* s, WORK_STATE wst) QZ_SSL_LATER;
int tolv_statem_server_construct_message(SSL* s, WPACKET* pkt, confunc_f* confunc,
                                         int* mt) QZ_SSL_LATER;
WORK_STATE tolv_statem_server_post_work(SSL* s, WORK_STATE wst) QZ_SSL_LATER;
int tolv_statem_server_read_transition(SSL* s, int mt) QZ_SSL_LATER;
MSG_PROCESS_RETURN tolv_statem_server_process_message(SSL* s, PACKET* pkt) QZ_SSL_LATER;
std::size_t tolv_statem_server_max_message_size(SSL* s) QZ_SSL_LATER;
WORK_STATE tolv_statem_server_post_process_message(SSL* s, WORK_STATE wst) QZ_SSL_LATER;

// The DTLS record layer, for the record reader.
void DTLS_RECORD_LAYER_clear(RECORD_LAYER* rl) QZ_SSL_LATER;

// ext-clnt: the certificate status of a TLS 1.3 Certificate entry, and
// the SRTP profiles a DTLS client offers.
int tls_process_cert_status_body(SSL* s, PACKET* pkt) QZ_SSL_LATER;
STACK_OF(SRTP_PROTECTION_PROFILE) * SSL_get_srtp_profiles(SSL* s) QZ_SSL_LATER;

// ext-fw: the server's ALPN choice, made when TLS 1.3 extensions are final.
int tls_handle_alpn(SSL* s) QZ_SSL_LATER;

// ext-srvr: the status body of a TLS 1.3 Certificate entry.
int tls_construct_cert_status_body(SSL* s, WPACKET* pkt) QZ_SSL_LATER;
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
