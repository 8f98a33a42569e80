// What contexts, connections and their method records use of the TLS
// families that are not part of the library yet: weak references that stay
// null until each lands. Callers test the address and fail with an error
// when it is null.
#pragma once

#include "crypto/err/err_raise.h"
#include "ssl/ssl_local.h"

#define QZ_SSL_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// The extension framework: whether an extension belongs in a message.
int should_add_extension(SSL* s, unsigned int extctx, unsigned int thisctx,
                         int max_version) QZ_SSL_LATER;
int extension_is_relevant(SSL* s, unsigned int extctx, unsigned int thisctx) QZ_SSL_LATER;

// The system-wide TLS configuration.
void ssl_ctx_apply_system_config(SSL_CTX* ctx) QZ_SSL_LATER;

// DANE state of a duplicated connection.
int ssl_dane_dup(SSL* to, SSL* from) QZ_SSL_LATER;

// State machine.
void tolv_statem_clear(SSL* s) QZ_SSL_LATER;
// Parsing one collected extension (the TLS 1.3 PSK extensions early, a
// ServerHello's supported_versions).
int tls_parse_extension(SSL* s, std::size_t idx, int context, struct raw_extension_st* exts,
                        X509* x, std::size_t chainidx) QZ_SSL_LATER;
// The one fatal path of handshakes.
void statem_fatal_error(SSL* s, int al, int func, int reason, const char* file,
                        int line) QZ_SSL_LATER;

// Protocol state of the DTLS method records.
int dtls1_new(SSL* s) QZ_SSL_LATER;
int dtls1_clear(SSL* s) QZ_SSL_LATER;
void dtls1_free(SSL* s) QZ_SSL_LATER;
long dtls1_default_timeout(void) QZ_SSL_LATER;
int dtls1_shutdown(SSL* s) QZ_SSL_LATER;
long dtls1_ctrl(SSL* s, int cmd, long larg, void* parg) QZ_SSL_LATER;

// Handshake driver, application data and records.
int tolv_statem_accept(SSL* s) QZ_SSL_LATER;
int tolv_statem_connect(SSL* s) QZ_SSL_LATER;
int dtls1_read_bytes(SSL* s, int type, int* recvd_type, unsigned char* buf, std::size_t len,
                     int peek, std::size_t* readbytes) QZ_SSL_LATER;
int dtls1_write_app_data_bytes(SSL* s, int type, const void* buf, std::size_t len,
                               std::size_t* written) QZ_SSL_LATER;
int dtls1_dispatch_alert(SSL* s) QZ_SSL_LATER;

int tls_close_construct_packet(SSL* s, WPACKET* pkt, int htype) QZ_SSL_LATER;
int dtls1_set_handshake_header(SSL* s, WPACKET* pkt, int htype) QZ_SSL_LATER;
int dtls1_close_construct_packet(SSL* s, WPACKET* pkt, int htype) QZ_SSL_LATER;
int dtls1_handshake_write(SSL* s) QZ_SSL_LATER;

// What the TLS state, suite choice and key agreement use of the families
// not linked yet: key block and transcript release, the state machine's
// marks, record-layer queries, alerts, handshake writes.
void tolv_statem_set_in_handshake(SSL* s, int inhand) QZ_SSL_LATER;
void tolv_statem_set_renegotiate(SSL* s) QZ_SSL_LATER;
int ssl3_do_write(SSL* s, int type) QZ_SSL_LATER;

// Building the chain a holder sends for its current key.
int ssl_build_cert_chain(SSL* s, SSL_CTX* ctx, int flags) QZ_SSL_LATER;

// keysched: the driver's answer whether keying material may be exported
// yet.
int tolv_statem_export_allowed(SSL* s) QZ_SSL_LATER;
int tolv_statem_export_early_allowed(SSL* s) QZ_SSL_LATER;

// rec-write:
// What the record writer and the connection entry points use of the
// handshake driver and the server role.
void tolv_statem_set_in_init(SSL* s, int init) QZ_SSL_LATER;
void tolv_statem_check_finish_init(SSL* s, int sending) QZ_SSL_LATER;
int statem_flush(SSL* s) QZ_SSL_LATER;
int send_certificate_request(SSL* s) QZ_SSL_LATER;

// rec-read:
// What the record reader asks of the state machine, the compression policy
// and the DTLS record layer.
int tolv_statem_skip_early_data(SSL* s) QZ_SSL_LATER;
int tolv_statem_app_data_allowed(SSL* s) QZ_SSL_LATER;
int ssl_allow_compression(SSL* s) QZ_SSL_LATER;
void DTLS_RECORD_LAYER_clear(RECORD_LAYER* rl) QZ_SSL_LATER;
}

#undef QZ_SSL_LATER

// The error of a call whose family is not linked.
inline void ssl_raise_absent(int func, const char* path) {
  err_raise(ERR_LIB_SSL, func, ERR_R_DISABLED, path);
}

// The handshake fatal path. Until the state machine is linked the reason is
// raised plainly and the connection is marked failed; no alert is sent.
inline void ssl_fatal(SSL* s, int alert, int func, int reason, const char* path,
                      int line = __builtin_LINE()) {
  if (statem_fatal_error != nullptr) {
    statem_fatal_error(s, alert, func, reason, path, line);
  } else {
    err_raise_at(ERR_LIB_SSL, func, reason, path, line);
    s->statem.in_init = 1;
    s->statem.state = FLOW_ERROR;
  }
}
