/* TLS and DTLS: method records, contexts and connections, cipher suites and
 * cipher strings, sessions and the controls over them. */
#ifndef TOLVANE_SSL_H
#define TOLVANE_SSL_H

#include "tolvane/types.h"
#include "tolvane/crypto.h"
#include "tolvane/bio.h"
#include "tolvane/comp.h"
#include "tolvane/lhash.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"
#include "tolvane/ct.h"
#include "tolvane/sslerr.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_method_st SSL_METHOD;
typedef struct ssl_cipher_st SSL_CIPHER;
typedef struct ssl_session_st SSL_SESSION;
typedef struct ssl_comp_st SSL_COMP;
DEFINE_STACK_OF(SSL_CIPHER);
DEFINE_STACK_OF(SSL_COMP);

/* ---- Start-up, method records, contexts and connections ---- */

#define TOLVANE_INIT_NO_LOAD_SSL_STRINGS 0x00100000L
#define TOLVANE_INIT_LOAD_SSL_STRINGS 0x00200000L

/* Option bits of contexts and connections. */
#define SSL_OP_LEGACY_SERVER_CONNECT 0x00000004U
#define SSL_OP_TLSEXT_PADDING 0x00000010U
#define SSL_OP_SAFARI_ECDHE_ECDSA_BUG 0x00000040U
#define SSL_OP_ALLOW_NO_DHE_KEX 0x00000400U
#define SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS 0x00000800U
#define SSL_OP_NO_QUERY_MTU 0x00001000U
#define SSL_OP_COOKIE_EXCHANGE 0x00002000U
#define SSL_OP_NO_TICKET 0x00004000U
#define SSL_OP_CISCO_ANYCONNECT 0x00008000U
#define SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION 0x00010000U
#define SSL_OP_NO_COMPRESSION 0x00020000U
#define SSL_OP_ALLOW_UNSAFE_LEGACY_RENEGOTIATION 0x00040000U
#define SSL_OP_NO_ENCRYPT_THEN_MAC 0x00080000U
#define SSL_OP_ENABLE_MIDDLEBOX_COMPAT 0x00100000U
#define SSL_OP_PRIORITIZE_CHACHA 0x00200000U
#define SSL_OP_CIPHER_SERVER_PREFERENCE 0x00400000U
#define SSL_OP_TLS_ROLLBACK_BUG 0x00800000U
#define SSL_OP_NO_ANTI_REPLAY 0x01000000U
#define SSL_OP_NO_SSLv3 0x02000000U
#define SSL_OP_NO_TLSv1 0x04000000U
#define SSL_OP_NO_TLSv1_2 0x08000000U
#define SSL_OP_NO_TLSv1_1 0x10000000U
#define SSL_OP_NO_TLSv1_3 0x20000000U
#define SSL_OP_NO_DTLSv1 0x04000000U
#define SSL_OP_NO_DTLSv1_2 0x08000000U
#define SSL_OP_NO_RENEGOTIATION 0x40000000U
#define SSL_OP_CRYPTOPRO_TLSEXT_BUG 0x80000000U

/* Mode bits. */
#define SSL_MODE_ENABLE_PARTIAL_WRITE 0x1U
#define SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER 0x2U
#define SSL_MODE_AUTO_RETRY 0x4U
#define SSL_MODE_NO_AUTO_CHAIN 0x8U
#define SSL_MODE_RELEASE_BUFFERS 0x10U
#define SSL_MODE_SEND_FALLBACK_SCSV 0x80U
#define SSL_MODE_ASYNC 0x100U

/* Shutdown bits and what the last call waits for. */
#define SSL_SENT_SHUTDOWN 1
#define SSL_RECEIVED_SHUTDOWN 2
#define SSL_NOTHING 1
#define SSL_WRITING 2
#define SSL_READING 3
#define SSL_X509_LOOKUP 4
#define SSL_ASYNC_PAUSED 5
#define SSL_ASYNC_NO_JOBS 6
#define SSL_CLIENT_HELLO_CB 7

/* Session cache modes and peer verification modes. */
#define SSL_SESS_CACHE_OFF 0x0
#define SSL_SESS_CACHE_CLIENT 0x1
#define SSL_SESS_CACHE_SERVER 0x2
#define SSL_SESS_CACHE_BOTH 0x3
#define SSL_VERIFY_NONE 0x0
#define SSL_VERIFY_PEER 0x1
#define SSL_VERIFY_FAIL_IF_NO_PEER_CERT 0x2
#define SSL_VERIFY_CLIENT_ONCE 0x4
#define SSL_VERIFY_POST_HANDSHAKE 0x8

/* Control commands of contexts and connections. */
#define SSL_CTRL_SET_TMP_DH 3
#define SSL_CTRL_SET_TMP_ECDH 4
#define SSL_CTRL_SET_TMP_DH_CB 6
#define SSL_CTRL_GET_CLIENT_CERT_REQUEST 9
#define SSL_CTRL_GET_NUM_RENEGOTIATIONS 10
#define SSL_CTRL_CLEAR_NUM_RENEGOTIATIONS 11
#define SSL_CTRL_GET_TOTAL_RENEGOTIATIONS 12
#define SSL_CTRL_GET_FLAGS 13
#define SSL_CTRL_EXTRA_CHAIN_CERT 14
#define SSL_CTRL_SET_MSG_CALLBACK 15
#define SSL_CTRL_SET_MSG_CALLBACK_ARG 16
#define SSL_CTRL_SESS_NUMBER 20
#define SSL_CTRL_SESS_CONNECT 21
#define SSL_CTRL_SESS_CONNECT_GOOD 22
#define SSL_CTRL_SESS_CONNECT_RENEGOTIATE 23
#define SSL_CTRL_SESS_ACCEPT 24
#define SSL_CTRL_SESS_ACCEPT_GOOD 25
#define SSL_CTRL_SESS_ACCEPT_RENEGOTIATE 26
#define SSL_CTRL_SESS_HIT 27
#define SSL_CTRL_SESS_CB_HIT 28
#define SSL_CTRL_SESS_MISSES 29
#define SSL_CTRL_SESS_TIMEOUTS 30
#define SSL_CTRL_SESS_CACHE_FULL 31
#define SSL_CTRL_MODE 33
#define SSL_CTRL_GET_READ_AHEAD 40
#define SSL_CTRL_SET_READ_AHEAD 41
#define SSL_CTRL_SET_SESS_CACHE_SIZE 42
#define SSL_CTRL_GET_SESS_CACHE_SIZE 43
#define SSL_CTRL_SET_SESS_CACHE_MODE 44
#define SSL_CTRL_GET_SESS_CACHE_MODE 45
#define SSL_CTRL_GET_MAX_CERT_LIST 50
#define SSL_CTRL_SET_MAX_CERT_LIST 51
#define SSL_CTRL_SET_MAX_SEND_FRAGMENT 52
#define SSL_CTRL_SET_TLSEXT_SERVERNAME_CB 53
#define SSL_CTRL_SET_TLSEXT_SERVERNAME_ARG 54
#define SSL_CTRL_SET_TLSEXT_HOSTNAME 55
#define SSL_CTRL_SET_TLSEXT_DEBUG_CB 56
#define SSL_CTRL_SET_TLSEXT_DEBUG_ARG 57
#define SSL_CTRL_GET_TLSEXT_TICKET_KEYS 58
#define SSL_CTRL_SET_TLSEXT_TICKET_KEYS 59
#define SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB 63
#define SSL_CTRL_SET_TLSEXT_STATUS_REQ_CB_ARG 64
#define SSL_CTRL_SET_TLSEXT_STATUS_REQ_TYPE 65
#define SSL_CTRL_GET_TLSEXT_STATUS_REQ_EXTS 66
#define SSL_CTRL_SET_TLSEXT_STATUS_REQ_EXTS 67
#define SSL_CTRL_GET_TLSEXT_STATUS_REQ_IDS 68
#define SSL_CTRL_SET_TLSEXT_STATUS_REQ_IDS 69
#define SSL_CTRL_GET_TLSEXT_STATUS_REQ_OCSP_RESP 70
#define SSL_CTRL_SET_TLSEXT_STATUS_REQ_OCSP_RESP 71
#define SSL_CTRL_SET_TLSEXT_TICKET_KEY_CB 72
#define SSL_CTRL_SET_SRP_VERIFY_PARAM_CB 76
#define SSL_CTRL_GET_RI_SUPPORT 76
#define SSL_CTRL_SET_SRP_GIVE_CLIENT_PWD_CB 77
#define SSL_CTRL_SET_TLS_EXT_SRP_USERNAME_CB 75
#define SSL_CTRL_CLEAR_MODE 78
#define SSL_CTRL_SET_SRP_ARG 78
#define SSL_CTRL_SET_NOT_RESUMABLE_SESS_CB 79
#define SSL_CTRL_SET_TLS_EXT_SRP_USERNAME 79
#define SSL_CTRL_SET_TLS_EXT_SRP_STRENGTH 80
#define SSL_CTRL_SET_TLS_EXT_SRP_PASSWORD 81
#define SSL_CTRL_GET_EXTRA_CHAIN_CERTS 82
#define SSL_CTRL_CLEAR_EXTRA_CHAIN_CERTS 83
#define SSL_CTRL_CHAIN 88
#define SSL_CTRL_CHAIN_CERT 89
#define SSL_CTRL_GET_GROUPS 90
#define SSL_CTRL_SET_GROUPS 91
#define SSL_CTRL_SET_GROUPS_LIST 92
#define SSL_CTRL_GET_SHARED_GROUP 93
#define SSL_CTRL_SET_SIGALGS 97
#define SSL_CTRL_SET_SIGALGS_LIST 98
#define SSL_CTRL_CERT_FLAGS 99
#define SSL_CTRL_CLEAR_CERT_FLAGS 100
#define SSL_CTRL_SET_CLIENT_SIGALGS 101
#define SSL_CTRL_SET_CLIENT_SIGALGS_LIST 102
#define SSL_CTRL_GET_CLIENT_CERT_TYPES 103
#define SSL_CTRL_SET_CLIENT_CERT_TYPES 104
#define SSL_CTRL_BUILD_CERT_CHAIN 105
#define SSL_CTRL_SET_VERIFY_CERT_STORE 106
#define SSL_CTRL_SET_CHAIN_CERT_STORE 107
#define SSL_CTRL_GET_PEER_SIGNATURE_NID 108
#define SSL_CTRL_GET_PEER_TMP_KEY 109
#define SSL_CTRL_GET_RAW_CIPHERLIST 110
#define SSL_CTRL_GET_EC_POINT_FORMATS 111
#define SSL_CTRL_GET_CHAIN_CERTS 115
#define SSL_CTRL_SELECT_CURRENT_CERT 116
#define SSL_CTRL_SET_CURRENT_CERT 117
#define SSL_CTRL_SET_DH_AUTO 118
#define SSL_CTRL_GET_EXTMS_SUPPORT 122
#define SSL_CTRL_SET_MIN_PROTO_VERSION 123
#define SSL_CTRL_SET_MAX_PROTO_VERSION 124
#define SSL_CTRL_SET_SPLIT_SEND_FRAGMENT 125
#define SSL_CTRL_SET_MAX_PIPELINES 126
#define SSL_CTRL_GET_TLSEXT_STATUS_REQ_TYPE 127
#define SSL_CTRL_GET_TLSEXT_STATUS_REQ_CB 128
#define SSL_CTRL_GET_TLSEXT_STATUS_REQ_CB_ARG 129
#define SSL_CTRL_GET_MIN_PROTO_VERSION 130
#define SSL_CTRL_GET_MAX_PROTO_VERSION 131
#define SSL_CTRL_GET_SIGNATURE_NID 132
#define SSL_CTRL_GET_TMP_KEY 133

int TOLVANE_init_ssl(uint64_t opts, const TOLVANE_INIT_SETTINGS* settings);
int ERR_load_SSL_strings(void);
void SSL_add_ssl_module(void);

/* ---- Configuration commands ---- */

typedef struct ssl_conf_ctx_st SSL_CONF_CTX;

/* Where the commands come from, the role of the bound object and what they
 * may do. */
#define SSL_CONF_FROM_CMDLINE 0x1U
#define SSL_CONF_FROM_FILE 0x2U
#define SSL_CONF_ROLE_CLIENT 0x4U
#define SSL_CONF_ROLE_SERVER 0x8U
#define SSL_CONF_SHOW_ERRORS 0x10U
#define SSL_CONF_ALLOW_CERTIFICATE 0x20U
#define SSL_CONF_REQUIRE_KEY 0x40U

/* Value kinds of a command. */
#define SSL_CONF_TYPE_UNKNOWN 0
#define SSL_CONF_TYPE_STRING 1
#define SSL_CONF_TYPE_FILE 2
#define SSL_CONF_TYPE_DIR 3
#define SSL_CONF_TYPE_NONE 4

SSL_CONF_CTX* SSL_CONF_CTX_new(void);
void SSL_CONF_CTX_free(SSL_CONF_CTX* cctx);
unsigned int SSL_CONF_CTX_set_flags(SSL_CONF_CTX* cctx, unsigned int flags);
unsigned int SSL_CONF_CTX_clear_flags(SSL_CONF_CTX* cctx, unsigned int flags);
int SSL_CONF_CTX_set1_prefix(SSL_CONF_CTX* cctx, const char* pre);
void SSL_CONF_CTX_set_ssl(SSL_CONF_CTX* cctx, SSL* ssl);
void SSL_CONF_CTX_set_ssl_ctx(SSL_CONF_CTX* cctx, SSL_CTX* ctx);
/* 2 applied with its value, 1 switch applied, 0 bad value, -2 not
 * recognised, -3 value missing. */
int SSL_CONF_cmd(SSL_CONF_CTX* cctx, const char* cmd, const char* value);
/* The arguments used (1 or 2), 0 none of ours, -1 failure, -3 value
 * missing; moves the vector and count past what it used. */
int SSL_CONF_cmd_argv(SSL_CONF_CTX* cctx, int* pargc, char*** pargv);
int SSL_CONF_cmd_value_type(SSL_CONF_CTX* cctx, const char* cmd);
int SSL_CONF_CTX_finish(SSL_CONF_CTX* cctx);

/* The commands of a section of the "ssl_conf" module. */
int SSL_config(SSL* s, const char* name);
int SSL_CTX_config(SSL_CTX* ctx, const char* name);

const SSL_METHOD* TLS_method(void);
const SSL_METHOD* TLS_server_method(void);
const SSL_METHOD* TLS_client_method(void);
/* The TLS 1.0 records: SSL 3.0 has none. */
const SSL_METHOD* SSLv3_method(void);
const SSL_METHOD* SSLv3_server_method(void);
const SSL_METHOD* SSLv3_client_method(void);
const SSL_METHOD* DTLS_method(void);
const SSL_METHOD* DTLS_server_method(void);
const SSL_METHOD* DTLS_client_method(void);

typedef int (*SSL_verify_cb)(int preverify_ok, X509_STORE_CTX* x509_ctx);
typedef int (*GEN_SESSION_CB)(SSL* ssl, unsigned char* id, unsigned int* id_len);
typedef int (*SSL_pem_password_cb)(char* buf, int size, int rwflag, void* userdata);
typedef void (*SSL_msg_cb)(int write_p, int version, int content_type, const void* buf,
                           size_t len, SSL* ssl, void* arg);
typedef void (*SSL_info_cb)(const SSL* ssl, int type, int val);
typedef int (*SSL_app_verify_cb)(X509_STORE_CTX* ctx, void* arg);
typedef int (*SSL_not_resumable_cb)(SSL* ssl, int is_forward_secure);
typedef size_t (*SSL_record_padding_cb)(SSL* s, int type, size_t len, void* arg);
typedef int (*SSL_allow_early_data_cb_fn)(SSL* s, void* arg);
typedef int (*SSL_client_hello_cb_fn)(SSL* s, int* al, void* arg);
typedef void (*SSL_CTX_keylog_cb_func)(const SSL* ssl, const char* line);
typedef unsigned int (*SSL_psk_client_cb_func)(SSL* ssl, const char* hint, char* identity,
                                               unsigned int max_identity_len, unsigned char* psk,
                                               unsigned int max_psk_len);
typedef unsigned int (*SSL_psk_server_cb_func)(SSL* ssl, const char* identity, unsigned char* psk,
                                               unsigned int max_psk_len);
typedef int (*SSL_psk_find_session_cb_func)(SSL* ssl, const unsigned char* identity,
                                            size_t identity_len, SSL_SESSION** sess);
typedef int (*SSL_psk_use_session_cb_func)(SSL* ssl, const EVP_MD* md, const unsigned char** id,
                                           size_t* idlen, SSL_SESSION** sess);
typedef int (*SSL_CTX_generate_session_ticket_fn)(SSL* s, void* arg);
typedef int (*SSL_CTX_decrypt_session_ticket_fn)(SSL* s, SSL_SESSION* ss,
                                                 const unsigned char* keyname, size_t keyname_length,
                                                 int status, void* arg);
typedef int (*SSL_alpn_select_cb_fn)(SSL* s, const unsigned char** out, unsigned char* outlen,
                                     const unsigned char* in, unsigned int inlen, void* arg);
typedef int (*SSL_npn_advertised_cb_fn)(SSL* s, const unsigned char** out, unsigned int* outlen,
                                        void* arg);
typedef int (*SSL_npn_select_cb_fn)(SSL* s, unsigned char** out, unsigned char* outlen,
                                    const unsigned char* in, unsigned int inlen, void* arg);
typedef DH* (*SSL_tmp_dh_cb)(SSL* ssl, int is_export, int keylength);

/* Contexts. */
SSL_CTX* SSL_CTX_new(const SSL_METHOD* meth);
int SSL_CTX_up_ref(SSL_CTX* ctx);
void SSL_CTX_free(SSL_CTX* ctx);
long SSL_CTX_ctrl(SSL_CTX* ctx, int cmd, long larg, void* parg);
long SSL_CTX_callback_ctrl(SSL_CTX* ctx, int cmd, void (*fp)(void));
const SSL_METHOD* SSL_CTX_get_ssl_method(const SSL_CTX* ctx);
STACK_OF(SSL_CIPHER)* SSL_CTX_get_ciphers(const SSL_CTX* ctx);
int SSL_CTX_set_session_id_context(SSL_CTX* ctx, const unsigned char* sid_ctx,
                                   unsigned int sid_ctx_len);
int SSL_CTX_set_generate_session_id(SSL_CTX* ctx, GEN_SESSION_CB cb);
int SSL_CTX_set_purpose(SSL_CTX* ctx, int purpose);
int SSL_CTX_set_trust(SSL_CTX* ctx, int trust);
int SSL_CTX_set1_param(SSL_CTX* ctx, X509_VERIFY_PARAM* vpm);
X509_VERIFY_PARAM* SSL_CTX_get0_param(SSL_CTX* ctx);
int SSL_CTX_get_verify_mode(const SSL_CTX* ctx);
int SSL_CTX_get_verify_depth(const SSL_CTX* ctx);
SSL_verify_cb SSL_CTX_get_verify_callback(const SSL_CTX* ctx);
void SSL_CTX_set_verify(SSL_CTX* ctx, int mode, SSL_verify_cb callback);
void SSL_CTX_set_verify_depth(SSL_CTX* ctx, int depth);
void SSL_CTX_set_cert_verify_callback(SSL_CTX* ctx, SSL_app_verify_cb cb, void* arg);
void SSL_CTX_set_default_passwd_cb(SSL_CTX* ctx, SSL_pem_password_cb cb);
void SSL_CTX_set_default_passwd_cb_userdata(SSL_CTX* ctx, void* u);
SSL_pem_password_cb SSL_CTX_get_default_passwd_cb(SSL_CTX* ctx);
void* SSL_CTX_get_default_passwd_cb_userdata(SSL_CTX* ctx);
int SSL_CTX_set_ex_data(SSL_CTX* ctx, int idx, void* data);
void* SSL_CTX_get_ex_data(const SSL_CTX* ctx, int idx);
X509_STORE* SSL_CTX_get_cert_store(const SSL_CTX* ctx);
int SSL_CTX_set_default_verify_paths(SSL_CTX* ctx);
int SSL_CTX_set_default_verify_dir(SSL_CTX* ctx);
int SSL_CTX_set_default_verify_file(SSL_CTX* ctx);
int SSL_CTX_load_verify_locations(SSL_CTX* ctx, const char* CAfile, const char* CApath);
TOLVANE_LHASH* SSL_CTX_sessions(SSL_CTX* ctx);
void SSL_CTX_set_cert_store(SSL_CTX* ctx, X509_STORE* store);
void SSL_CTX_set1_cert_store(SSL_CTX* ctx, X509_STORE* store);
void SSL_CTX_set_quiet_shutdown(SSL_CTX* ctx, int mode);
int SSL_CTX_get_quiet_shutdown(const SSL_CTX* ctx);
unsigned long SSL_CTX_get_options(const SSL_CTX* ctx);
unsigned long SSL_CTX_set_options(SSL_CTX* ctx, unsigned long op);
unsigned long SSL_CTX_clear_options(SSL_CTX* ctx, unsigned long op);
void SSL_CTX_set_msg_callback(SSL_CTX* ctx, SSL_msg_cb cb);
void SSL_CTX_set_tmp_dh_callback(SSL_CTX* ctx, SSL_tmp_dh_cb dh);
void SSL_CTX_set_not_resumable_session_callback(SSL_CTX* ctx, SSL_not_resumable_cb cb);
void SSL_CTX_set_psk_client_callback(SSL_CTX* ctx, SSL_psk_client_cb_func cb);
void SSL_CTX_set_psk_server_callback(SSL_CTX* ctx, SSL_psk_server_cb_func cb);
void SSL_CTX_set_psk_find_session_callback(SSL_CTX* ctx, SSL_psk_find_session_cb_func cb);
void SSL_CTX_set_psk_use_session_callback(SSL_CTX* ctx, SSL_psk_use_session_cb_func cb);
void SSL_CTX_set_record_padding_callback(SSL_CTX* ctx, SSL_record_padding_cb cb);
void SSL_CTX_set_record_padding_callback_arg(SSL_CTX* ctx, void* arg);
void* SSL_CTX_get_record_padding_callback_arg(const SSL_CTX* ctx);
int SSL_CTX_set_block_padding(SSL_CTX* ctx, size_t block_size);
int SSL_CTX_set_num_tickets(SSL_CTX* ctx, size_t num_tickets);
size_t SSL_CTX_get_num_tickets(const SSL_CTX* ctx);
int SSL_CTX_set_max_early_data(SSL_CTX* ctx, uint32_t max_early_data);
uint32_t SSL_CTX_get_max_early_data(const SSL_CTX* ctx);
int SSL_CTX_set_recv_max_early_data(SSL_CTX* ctx, uint32_t recv_max_early_data);
uint32_t SSL_CTX_get_recv_max_early_data(const SSL_CTX* ctx);
void SSL_CTX_set_post_handshake_auth(SSL_CTX* ctx, int val);
int SSL_CTX_set_session_ticket_cb(SSL_CTX* ctx, SSL_CTX_generate_session_ticket_fn gen_cb,
                                  SSL_CTX_decrypt_session_ticket_fn dec_cb, void* arg);
void SSL_CTX_set_allow_early_data_cb(SSL_CTX* ctx, SSL_allow_early_data_cb_fn cb, void* arg);
void SSL_CTX_set_next_protos_advertised_cb(SSL_CTX* ctx, SSL_npn_advertised_cb_fn cb, void* arg);
void SSL_CTX_set_next_proto_select_cb(SSL_CTX* ctx, SSL_npn_select_cb_fn cb, void* arg);
void SSL_CTX_set_alpn_select_cb(SSL_CTX* ctx, SSL_alpn_select_cb_fn cb, void* arg);
void SSL_CTX_set_client_hello_cb(SSL_CTX* ctx, SSL_client_hello_cb_fn cb, void* arg);
void SSL_CTX_set_keylog_callback(SSL_CTX* ctx, SSL_CTX_keylog_cb_func cb);
SSL_CTX_keylog_cb_func SSL_CTX_get_keylog_callback(const SSL_CTX* ctx);

/* Connections. */
SSL* SSL_new(SSL_CTX* ctx);
int SSL_up_ref(SSL* s);
void SSL_free(SSL* s);
int SSL_clear(SSL* s);
SSL* SSL_duplicate(SSL* s);
int SSL_copy_session_state(SSL* to, const SSL* from);
SSL_CTX* SSL_set_SSL_CTX(SSL* ssl, SSL_CTX* ctx);
SSL_CTX* SSL_get_SSL_CTX(const SSL* ssl);
int SSL_set_ssl_method(SSL* s, const SSL_METHOD* meth);
const SSL_METHOD* SSL_get_ssl_method(const SSL* s);
void SSL_set_connect_state(SSL* s);
void SSL_set_accept_state(SSL* s);
long SSL_ctrl(SSL* s, int cmd, long larg, void* parg);
long SSL_callback_ctrl(SSL* s, int cmd, void (*fp)(void));
void SSL_set_bio(SSL* s, BIO* rbio, BIO* wbio);
void SSL_set0_rbio(SSL* s, BIO* rbio);
void SSL_set0_wbio(SSL* s, BIO* wbio);
BIO* SSL_get_read_bio(const SSL* s);
BIO* SSL_get_write_bio(const SSL* s);
int SSL_set_fd(SSL* s, int fd);
int SSL_set_rfd(SSL* s, int fd);
int SSL_set_wfd(SSL* s, int fd);
int SSL_get_fd(const SSL* s);
int SSL_get_rfd(const SSL* s);
int SSL_get_wfd(const SSL* s);
int SSL_set_session_id_context(SSL* ssl, const unsigned char* sid_ctx, unsigned int sid_ctx_len);
int SSL_set_generate_session_id(SSL* s, GEN_SESSION_CB cb);
int SSL_set_purpose(SSL* s, int purpose);
int SSL_set_trust(SSL* s, int trust);
int SSL_set1_param(SSL* ssl, X509_VERIFY_PARAM* vpm);
X509_VERIFY_PARAM* SSL_get0_param(SSL* ssl);
int SSL_set1_host(SSL* s, const char* hostname);
int SSL_add1_host(SSL* s, const char* hostname);
void SSL_set_hostflags(SSL* s, unsigned int flags);
const char* SSL_get0_peername(SSL* s);
int SSL_get_verify_mode(const SSL* s);
int SSL_get_verify_depth(const SSL* s);
SSL_verify_cb SSL_get_verify_callback(const SSL* s);
void SSL_set_verify(SSL* s, int mode, SSL_verify_cb callback);
void SSL_set_verify_depth(SSL* s, int depth);
void SSL_set_read_ahead(SSL* s, int yes);
int SSL_get_read_ahead(const SSL* s);
long SSL_get_default_timeout(const SSL* s);
int SSL_want(const SSL* s);
STACK_OF(SSL_CIPHER)* SSL_get_cipher_stack(const SSL* s);
STACK_OF(SSL_CIPHER)* SSL_get_client_ciphers(const SSL* s);
int SSL_version(const SSL* s);
int SSL_get_client_version(const SSL* s);
int SSL_session_reused(const SSL* s);
int SSL_is_server(const SSL* s);
int SSL_is_dtls(const SSL* s);
void SSL_set_info_callback(SSL* ssl, SSL_info_cb cb);
SSL_info_cb SSL_get_info_callback(const SSL* ssl);
const COMP_METHOD* SSL_get_current_compression(const SSL* s);
const COMP_METHOD* SSL_get_current_expansion(const SSL* s);
void SSL_set_quiet_shutdown(SSL* ssl, int mode);
int SSL_get_quiet_shutdown(const SSL* ssl);
void SSL_set_shutdown(SSL* ssl, int mode);
int SSL_get_shutdown(const SSL* ssl);
void SSL_set_verify_result(SSL* ssl, long v);
long SSL_get_verify_result(const SSL* ssl);
const SSL_CIPHER* SSL_get_current_cipher(const SSL* s);
const SSL_CIPHER* SSL_get_pending_cipher(const SSL* s);
size_t SSL_get_client_random(const SSL* s, unsigned char* out, size_t outlen);
size_t SSL_get_server_random(const SSL* s, unsigned char* out, size_t outlen);
size_t SSL_get_finished(const SSL* s, void* buf, size_t count);
size_t SSL_get_peer_finished(const SSL* s, void* buf, size_t count);
const char* SSL_get_psk_identity_hint(const SSL* s);
const char* SSL_get_psk_identity(const SSL* s);
int SSL_set_ex_data(SSL* ssl, int idx, void* data);
void* SSL_get_ex_data(const SSL* ssl, int idx);
void SSL_set_psk_client_callback(SSL* ssl, SSL_psk_client_cb_func cb);
void SSL_set_psk_server_callback(SSL* ssl, SSL_psk_server_cb_func cb);
void SSL_set_psk_find_session_callback(SSL* s, SSL_psk_find_session_cb_func cb);
void SSL_set_psk_use_session_callback(SSL* s, SSL_psk_use_session_cb_func cb);
void SSL_set_record_padding_callback(SSL* ssl, SSL_record_padding_cb cb);
void SSL_set_record_padding_callback_arg(SSL* ssl, void* arg);
void* SSL_get_record_padding_callback_arg(const SSL* ssl);
int SSL_set_block_padding(SSL* ssl, size_t block_size);
int SSL_set_num_tickets(SSL* s, size_t num_tickets);
size_t SSL_get_num_tickets(const SSL* s);
int SSL_set_max_early_data(SSL* s, uint32_t max_early_data);
uint32_t SSL_get_max_early_data(const SSL* s);
int SSL_set_recv_max_early_data(SSL* s, uint32_t recv_max_early_data);
uint32_t SSL_get_recv_max_early_data(const SSL* s);
unsigned long SSL_get_option_bits(const SSL* s);
unsigned long SSL_set_options(SSL* s, unsigned long op);
unsigned long SSL_clear_options(SSL* s, unsigned long op);
STACK_OF(X509)* SSL_get0_verified_chain(const SSL* s);
void SSL_set_msg_callback(SSL* ssl, SSL_msg_cb cb);
void SSL_set_tmp_dh_callback(SSL* ssl, SSL_tmp_dh_cb dh);
void SSL_set_not_resumable_session_callback(SSL* ssl, SSL_not_resumable_cb cb);
void SSL_set_default_passwd_cb(SSL* s, SSL_pem_password_cb cb);
void SSL_set_default_passwd_cb_userdata(SSL* s, void* u);
SSL_pem_password_cb SSL_get_default_passwd_cb(SSL* s);
void* SSL_get_default_passwd_cb_userdata(SSL* s);
void SSL_set_post_handshake_auth(SSL* s, int val);
void SSL_set_allow_early_data_cb(SSL* s, SSL_allow_early_data_cb_fn cb, void* arg);
void SSL_set_ignored_value(SSL* s, int b);

/* ---- Cipher suites, cipher strings and compression ---- */

/* Accessors of a suite record; the text ones answer "(NONE)" for null. */
const char* SSL_CIPHER_get_name(const SSL_CIPHER* c);
/* The registry name; null for suites without one. */
const char* SSL_CIPHER_standard_name(const SSL_CIPHER* c);
/* Security bits; the cipher's key bits through alg_bits when not null. */
int SSL_CIPHER_get_bits(const SSL_CIPHER* c, int* alg_bits);
/* Protocol name of the lowest TLS version the suite works with. */
const char* SSL_CIPHER_get_version(const SSL_CIPHER* c);
/* 0x03000000 | the two-byte wire value. */
uint32_t SSL_CIPHER_get_id_value(const SSL_CIPHER* c);
uint16_t SSL_CIPHER_get_protocol_id(const SSL_CIPHER* c);
/* Object identifiers of the suite's algorithms; 0 for none. */
int SSL_CIPHER_get_cipher_nid(const SSL_CIPHER* c);
int SSL_CIPHER_get_digest_nid(const SSL_CIPHER* c);
int SSL_CIPHER_get_kx_nid(const SSL_CIPHER* c);
int SSL_CIPHER_get_auth_nid(const SSL_CIPHER* c);
int SSL_CIPHER_is_aead(const SSL_CIPHER* c);
const EVP_MD* SSL_CIPHER_get_handshake_digest(const SSL_CIPHER* c);
/* The algorithm texts of SSL_CIPHER_description; c must not be null. */
const char* SSL_CIPHER_get_kx_name(const SSL_CIPHER* c);
const char* SSL_CIPHER_get_auth_name(const SSL_CIPHER* c);
const char* SSL_CIPHER_get_enc_name(const SSL_CIPHER* c);
const char* SSL_CIPHER_get_mac_name(const SSL_CIPHER* c);
/* One text line; into buf (at least 128 bytes) or, for a null buf, into a
 * new 128-byte buffer the caller frees. Null on failure. */
char* SSL_CIPHER_description(const SSL_CIPHER* c, char* buf, int size);
/* The short name of the suite with this registry name, or "(NONE)". */
const char* TOLVANE_cipher_name(const char* stdname);

/* The compression list; it starts empty. Adding returns 0 on success. */
int SSL_COMP_add_compression_method(int id, COMP_METHOD* cm);
STACK_OF(SSL_COMP)* SSL_COMP_get_compression_methods(void);
/* Installs a list and hands the previous one to the caller. */
STACK_OF(SSL_COMP)* SSL_COMP_set0_compression_methods(STACK_OF(SSL_COMP)* meths);
const char* SSL_COMP_get_name(const COMP_METHOD* comp);
const char* SSL_COMP_get0_name(const SSL_COMP* comp);
int SSL_COMP_get_id(const SSL_COMP* comp);

/* Function codes of library 20. */
#define SSL_F_BYTES_TO_CIPHER_LIST 519
#define SSL_F_CHECK_SUITEB_CIPHER_LIST 331
#define SSL_F_CIPHERSUITE_CB 622
#define SSL_F_SSL_CIPHER_DESCRIPTION 626
#define SSL_F_SSL_CIPHER_PROCESS_RULESTR 230
#define SSL_F_SSL_CIPHER_STRENGTH_SORT 231
#define SSL_F_SSL_COMP_ADD_COMPRESSION_METHOD 165
#define SSL_F_SSL_CREATE_CIPHER_LIST 166

/* Reason codes of library 20. */
#define SSL_R_AT_LEAST_TLS_1_2_NEEDED_IN_SUITEB_MODE 158
#define SSL_R_BAD_LENGTH 271
#define SSL_R_COMPRESSION_ID_NOT_WITHIN_PRIVATE_RANGE 307
#define SSL_R_DUPLICATE_COMPRESSION_ID 309
#define SSL_R_ERROR_IN_RECEIVED_CIPHER_LIST 151
#define SSL_R_INVALID_COMMAND 280
#define SSL_R_NO_CIPHER_MATCH 185
#define SSL_R_NO_CIPHERS_SPECIFIED 183

/* Signature algorithms. The peer's signature_algorithms entries and the
 * shared list: for entry idx the key type, digest and combined NIDs (0 when
 * unknown) and the code point's low and high bytes; the count, or 0. A
 * negative idx gives the peer list's count without outputs. */
int SSL_get_sigalgs(SSL* s, int idx, int* psign, int* phash, int* psignhash, unsigned char* rsig,
                    unsigned char* rhash);
int SSL_get_shared_sigalgs(SSL* s, int idx, int* psign, int* phash, int* psignhash,
                           unsigned char* rsig, unsigned char* rhash);
/* The key type of the scheme the peer signed with, or of the own one: 1, or
 * 0 when none is known. */
int SSL_get_peer_signature_type_nid(const SSL* s, int* pnid);
int SSL_get_signature_type_nid(const SSL* s, int* pnid);

#define SSL_F_TLS12_CHECK_PEER_SIGALG 333
#define SSL_F_TLS12_COPY_SIGALGS 533
#define SSL_F_TLS1_SAVE_U16 628
#define SSL_F_TLS1_SET_RAW_SIGALGS 630
#define SSL_F_TLS1_SET_SERVER_SIGALGS 335
#define SSL_F_TLS1_SET_SHARED_SIGALGS 631
#define SSL_F_TLS1_SET_SIGALGS 632
#define SSL_F_TLS_CHOOSE_SIGALG 513

#define SSL_R_ILLEGAL_POINT_COMPRESSION 162
#define SSL_R_NO_SHARED_SIGNATURE_ALGORITHMS 376
#define SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM 118
#define SSL_R_UNKNOWN_DIGEST 368
#define SSL_R_WRONG_CURVE 378
#define SSL_R_WRONG_SIGNATURE_TYPE 370

/* ---- Message writer and custom extensions ---- */

#define SSL_F_WPACKET_INTERN_INIT_LEN 633
#define SSL_F_WPACKET_START_SUB_PACKET_LEN__ 634
#define SSL_F_CUSTOM_EXT_ADD 554
#define SSL_F_CUSTOM_EXT_PARSE 555

#define SSL_R_BAD_EXTENSION 110
#define SSL_R_CALLBACK_FAILED 234

/* Where an extension may appear: the protocol family and versions ... */
#define SSL_EXT_TLS_ONLY 0x0001
#define SSL_EXT_DTLS_ONLY 0x0002
#define SSL_EXT_TLS_IMPLEMENTATION_ONLY 0x0004
#define SSL_EXT_SSL3_ALLOWED 0x0008
#define SSL_EXT_TLS1_2_AND_BELOW_ONLY 0x0010
#define SSL_EXT_TLS1_3_ONLY 0x0020
#define SSL_EXT_IGNORE_ON_RESUMPTION 0x0040
/* ... and the messages. */
#define SSL_EXT_CLIENT_HELLO 0x0080
#define SSL_EXT_TLS1_2_SERVER_HELLO 0x0100
#define SSL_EXT_TLS1_3_SERVER_HELLO 0x0200
#define SSL_EXT_TLS1_3_ENCRYPTED_EXTENSIONS 0x0400
#define SSL_EXT_TLS1_3_HELLO_RETRY_REQUEST 0x0800
#define SSL_EXT_TLS1_3_CERTIFICATE 0x1000
#define SSL_EXT_TLS1_3_NEW_SESSION_TICKET 0x2000
#define SSL_EXT_TLS1_3_CERTIFICATE_REQUEST 0x4000

/* Old-style callbacks (client or server registrations). add: negative
 * error (with *al set), 0 do not send, positive send *out. */
typedef int (*custom_ext_add_cb)(SSL* s, unsigned int ext_type, const unsigned char** out,
                                 size_t* outlen, int* al, void* add_arg);
typedef void (*custom_ext_free_cb)(SSL* s, unsigned int ext_type, const unsigned char* out,
                                   void* add_arg);
/* Positive accepts; 0 or negative aborts the handshake with *al. */
typedef int (*custom_ext_parse_cb)(SSL* s, unsigned int ext_type, const unsigned char* in,
                                   size_t inlen, int* al, void* parse_arg);
/* With the message's context bits and, in Certificate messages, the
 * certificate and its index in the chain. */
typedef int (*SSL_custom_ext_add_cb_ex)(SSL* s, unsigned int ext_type, unsigned int context,
                                        const unsigned char** out, size_t* outlen, X509* x,
                                        size_t chainidx, int* al, void* add_arg);
typedef void (*SSL_custom_ext_free_cb_ex)(SSL* s, unsigned int ext_type, unsigned int context,
                                          const unsigned char* out, void* add_arg);
typedef int (*SSL_custom_ext_parse_cb_ex)(SSL* s, unsigned int ext_type, unsigned int context,
                                          const unsigned char* in, size_t inlen, X509* x,
                                          size_t chainidx, int* al, void* parse_arg);

/* Registrations: 1, or 0 when refused (no error is raised). */
int SSL_CTX_add_client_custom_ext(SSL_CTX* ctx, unsigned int ext_type, custom_ext_add_cb add_cb,
                                  custom_ext_free_cb free_cb, void* add_arg,
                                  custom_ext_parse_cb parse_cb, void* parse_arg);
int SSL_CTX_add_server_custom_ext(SSL_CTX* ctx, unsigned int ext_type, custom_ext_add_cb add_cb,
                                  custom_ext_free_cb free_cb, void* add_arg,
                                  custom_ext_parse_cb parse_cb, void* parse_arg);
int SSL_CTX_add_custom_ext(SSL_CTX* ctx, unsigned int ext_type, unsigned int context,
                           SSL_custom_ext_add_cb_ex add_cb, SSL_custom_ext_free_cb_ex free_cb,
                           void* add_arg, SSL_custom_ext_parse_cb_ex parse_cb, void* parse_arg);
int SSL_CTX_has_client_custom_extension(const SSL_CTX* ctx, unsigned int ext_type);
/* 1 for the types the library handles itself. */
int SSL_extension_supported(unsigned int ext_type);

/* ---- Certificate holder, security levels and the suite lists of contexts
 * and connections ---- */

/* The security callback: connection or context (the other one null), the
 * operation, security bits, an identifier, the object asked about and the
 * holder's extra argument; 1 allows, 0 refuses. */
typedef int (*SSL_security_callback)(const SSL* s, const SSL_CTX* ctx, int op, int bits, int nid,
                                     void* other, void* ex);

/* ---- Sessions and the session cache ---- */

#define SSL_AD_ILLEGAL_PARAMETER 47
#define SSL_AD_INTERNAL_ERROR 80

typedef int (*SSL_new_session_cb)(SSL* ssl, SSL_SESSION* sess);
typedef void (*SSL_remove_session_cb)(SSL_CTX* ctx, SSL_SESSION* sess);
typedef SSL_SESSION* (*SSL_get_session_cb)(SSL* ssl, const unsigned char* data, int len, int* copy);
typedef int (*SSL_client_cert_cb)(SSL* ssl, X509** x509, EVP_PKEY** pkey);
typedef int (*SSL_cookie_generate_cb)(SSL* ssl, unsigned char* cookie, unsigned int* cookie_len);
typedef int (*SSL_cookie_verify_cb)(SSL* ssl, const unsigned char* cookie, unsigned int cookie_len);
typedef int (*SSL_stateless_cookie_generate_cb)(SSL* ssl, unsigned char* cookie, size_t* cookie_len);
typedef int (*SSL_stateless_cookie_verify_cb)(SSL* ssl, const unsigned char* cookie, size_t cookie_len);
typedef int (*tls_session_ticket_ext_cb_fn)(SSL* s, const unsigned char* data, int len, void* arg);
typedef int (*tls_session_secret_cb_fn)(SSL* s, void* secret, int* secret_len,
                                        STACK_OF(SSL_CIPHER)* peer_ciphers, const SSL_CIPHER** cipher,
                                        void* arg);

/* A new session: lifetime 304 seconds, verify result 1, the time now. */
SSL_SESSION* SSL_SESSION_new(void);
/* 1 when the count went above 1. */
int SSL_SESSION_up_ref(SSL_SESSION* ses);
void SSL_SESSION_free(SSL_SESSION* ses);
/* A deep copy with the ticket. */
SSL_SESSION* SSL_SESSION_dup(SSL_SESSION* src);
int SSL_SESSION_get_protocol_version(const SSL_SESSION* s);
int SSL_SESSION_set_protocol_version(SSL_SESSION* s, int version);
const SSL_CIPHER* SSL_SESSION_get0_cipher(const SSL_SESSION* s);
int SSL_SESSION_set_cipher_record(SSL_SESSION* s, const SSL_CIPHER* cipher);
const unsigned char* SSL_SESSION_get_id(const SSL_SESSION* s, unsigned int* len);
/* At most 32 bytes. */
int SSL_SESSION_set1_id(SSL_SESSION* s, const unsigned char* sid, unsigned int sid_len);
const unsigned char* SSL_SESSION_get0_id_context(const SSL_SESSION* s, unsigned int* len);
int SSL_SESSION_set1_id_context(SSL_SESSION* s, const unsigned char* sid_ctx, unsigned int sid_ctx_len);
unsigned int SSL_SESSION_get_compress_id(const SSL_SESSION* s);
/* Null sessions: 0. set_time returns the time given, set_timeout 1. */
long SSL_SESSION_get_time(const SSL_SESSION* s);
long SSL_SESSION_set_time(SSL_SESSION* s, long t);
long SSL_SESSION_get_timeout(const SSL_SESSION* s);
long SSL_SESSION_set_timeout(SSL_SESSION* s, long t);
X509* SSL_SESSION_get0_peer(SSL_SESSION* s);
const char* SSL_SESSION_get0_hostname(const SSL_SESSION* s);
/* Null clears it. */
int SSL_SESSION_set1_hostname(SSL_SESSION* s, const char* hostname);
int SSL_SESSION_has_ticket(const SSL_SESSION* s);
unsigned long SSL_SESSION_get_ticket_lifetime_hint(const SSL_SESSION* s);
void SSL_SESSION_get0_ticket(const SSL_SESSION* s, const unsigned char** tick, size_t* len);
uint32_t SSL_SESSION_get_max_early_data(const SSL_SESSION* s);
int SSL_SESSION_set_max_early_data(SSL_SESSION* s, uint32_t max_early_data);
void SSL_SESSION_get0_alpn_selected(const SSL_SESSION* s, const unsigned char** alpn, size_t* len);
/* Null or empty clears the value. */
int SSL_SESSION_set1_alpn_selected(SSL_SESSION* s, const unsigned char* alpn, size_t len);
int SSL_SESSION_get0_ticket_appdata(SSL_SESSION* s, void** data, size_t* len);
int SSL_SESSION_set1_ticket_appdata(SSL_SESSION* s, const void* data, size_t len);
/* 1 when not removed from a cache and it has an id or a ticket. */
int SSL_SESSION_is_resumable(const SSL_SESSION* s);
int SSL_SESSION_set_ex_data(SSL_SESSION* s, int idx, void* arg);
void* SSL_SESSION_get_ex_data(const SSL_SESSION* s, int idx);

/* The DER form; encoding a session without any suite gives 0. */
int i2d_SSL_SESSION(const SSL_SESSION* in, unsigned char** pp);
SSL_SESSION* d2i_SSL_SESSION(SSL_SESSION** a, const unsigned char** pp, long length);
/* The PEM form "SSL SESSION PARAMETERS", never encrypted. */
SSL_SESSION* PEM_read_bio_SSL_SESSION(BIO* bp, SSL_SESSION** x, SSL_pem_password_cb cb, void* u);
int PEM_write_bio_SSL_SESSION(BIO* bp, SSL_SESSION* x);
int SSL_SESSION_print(BIO* bp, const SSL_SESSION* x);
/* "RSA Session-ID:... Master-Key:..." for key-log files. */
int SSL_SESSION_print_keylog(BIO* bp, const SSL_SESSION* x);

/* A connection's current session: get shares it, get1 adds a reference. */
int SSL_set_session(SSL* s, SSL_SESSION* session);
SSL_SESSION* SSL_get_session(const SSL* ssl);
SSL_SESSION* SSL_get1_session(SSL* ssl);
/* 1 when the session context caches a session of this id and version. */
int SSL_has_matching_session_id(const SSL* ssl, const unsigned char* id, unsigned int id_len);

/* The cache: add gives 0 when the session is cached already; flush
 * removes what has expired at time t (every session for 0). */
int SSL_CTX_add_session(SSL_CTX* ctx, SSL_SESSION* session);
int SSL_CTX_drop_session(SSL_CTX* ctx, SSL_SESSION* session);
void SSL_CTX_flush_sessions(SSL_CTX* ctx, long t);
/* The lifetime of new sessions; set returns the old one. */
long SSL_CTX_set_timeout(SSL_CTX* ctx, long t);
long SSL_CTX_get_timeout(const SSL_CTX* ctx);
void SSL_CTX_sess_set_new_cb(SSL_CTX* ctx, SSL_new_session_cb new_session_cb);
SSL_new_session_cb SSL_CTX_sess_get_new_cb(SSL_CTX* ctx);
void SSL_CTX_sess_set_remove_cb(SSL_CTX* ctx, SSL_remove_session_cb remove_session_cb);
SSL_remove_session_cb SSL_CTX_sess_get_remove_cb(SSL_CTX* ctx);
void SSL_CTX_sess_set_get_cb(SSL_CTX* ctx, SSL_get_session_cb get_session_cb);
SSL_get_session_cb SSL_CTX_sess_get_get_cb(SSL_CTX* ctx);
void SSL_CTX_set_info_callback(SSL_CTX* ctx, SSL_info_cb cb);
SSL_info_cb SSL_CTX_get_info_callback(SSL_CTX* ctx);
void SSL_CTX_set_client_cert_cb(SSL_CTX* ctx, SSL_client_cert_cb client_cert_cb);
SSL_client_cert_cb SSL_CTX_get_client_cert_cb(SSL_CTX* ctx);
/* The engine must supply a client-certificate function. */
int SSL_CTX_set_client_cert_engine(SSL_CTX* ctx, ENGINE* e);
void SSL_CTX_set_cookie_generate_cb(SSL_CTX* ctx, SSL_cookie_generate_cb app_gen_cookie_cb);
void SSL_CTX_set_cookie_verify_cb(SSL_CTX* ctx, SSL_cookie_verify_cb app_verify_cookie_cb);
void SSL_CTX_set_stateless_cookie_generate_cb(SSL_CTX* ctx,
                                              SSL_stateless_cookie_generate_cb gen_stateless_cookie_cb);
void SSL_CTX_set_stateless_cookie_verify_cb(SSL_CTX* ctx,
                                            SSL_stateless_cookie_verify_cb verify_stateless_cookie_cb);
int SSL_set_session_secret_cb(SSL* s, tls_session_secret_cb_fn session_secret_cb, void* arg);
int SSL_set_session_ticket_ext_cb(SSL* s, tls_session_ticket_ext_cb_fn cb, void* arg);
/* TLS 1.0 and above; null data gives an empty extension. */
int SSL_set_session_ticket_ext(SSL* s, void* ext_data, int ext_len);

#define SSL_F_D2I_SSL_SESSION 103
#define SSL_F_SSL_CTX_SET_CLIENT_CERT_ENGINE 290
#define SSL_F_SSL_GENERATE_SESSION_ID 547
#define SSL_F_SSL_GET_NEW_SESSION 181
#define SSL_F_SSL_GET_PREV_SESSION 217
#define SSL_F_SSL_SESSION_DUP 348
#define SSL_F_SSL_SESSION_NEW 189
#define SSL_F_SSL_SESSION_SET1_ID 423
#define SSL_F_SSL_SESSION_SET1_ID_CONTEXT 312
#define SSL_F_SSL_SET_SESSION_TICKET_EXT 294

#define SSL_R_CIPHER_CODE_WRONG_LENGTH 137
#define SSL_R_INCONSISTENT_EXTMS 104
#define SSL_R_NO_CLIENT_CERT_METHOD 331
#define SSL_R_SESSION_ID_CONTEXT_UNINITIALIZED 277
#define SSL_R_SSL_SESSION_ID_CALLBACK_FAILED 301
#define SSL_R_SSL_SESSION_ID_CONFLICT 302
#define SSL_R_SSL_SESSION_ID_HAS_BAD_LENGTH 303
#define SSL_R_SSL_SESSION_ID_TOO_LONG 408
#define SSL_R_UNKNOWN_SSL_VERSION 254
#define SSL_R_UNSUPPORTED_SSL_VERSION 259
int SSL_CTX_set_cipher_list(SSL_CTX* ctx, const char* str);
int SSL_set_cipher_list(SSL* s, const char* str);
/* The TLS 1.3 suite list from registry names joined by ":". */
int SSL_CTX_set_ciphersuites(SSL_CTX* ctx, const char* str);
int SSL_set_ciphersuites(SSL* s, const char* str);
/* Another method for the context; its suite lists go back to the defaults. */
int SSL_CTX_set_ssl_version(SSL_CTX* ctx, const SSL_METHOD* meth);
/* The name of the n-th suite of the connection's list, or null. */
const char* SSL_get_cipher_list(const SSL* s, int n);
/* The client's suites that the server has too, as "A:B:C" in buf. */
char* SSL_get_shared_ciphers(const SSL* s, char* buf, int size);
/* The suites a client may offer; the caller frees the stack only. */
STACK_OF(SSL_CIPHER)* SSL_get1_usable_ciphers(SSL* s);
/* A received suite vector (3-byte elements when isv2format) split into
 * known suites and signalling values. */
int SSL_bytes_to_cipher_list(SSL* s, const unsigned char* bytes, size_t len, int isv2format,
                             STACK_OF(SSL_CIPHER)** sk, STACK_OF(SSL_CIPHER)** scsvs);
const SSL_CIPHER* SSL_find_cipher_by_bytes(SSL* s, const unsigned char* ptr);

/* The extra-data index of verification contexts that leads to the
 * connection; -1 when it cannot be registered. */
int SSL_get_ex_data_X509_STORE_CTX_idx(void);

/* The certificate and key of the holder's current slot. */
X509* SSL_CTX_get0_certificate(const SSL_CTX* ctx);
EVP_PKEY* SSL_CTX_get0_privatekey(const SSL_CTX* ctx);
X509* SSL_get_certificate(const SSL* s);
EVP_PKEY* SSL_get_privatekey(const SSL* s);
/* Empties every key slot of the connection's holder. */
void SSL_certs_clear(SSL* s);
void SSL_CTX_set_cert_cb(SSL_CTX* ctx, int (*cb)(SSL* ssl, void* arg), void* arg);
void SSL_set_cert_cb(SSL* s, int (*cb)(SSL* ssl, void* arg), void* arg);
/* At most 128 characters; null removes the hint. */
int SSL_CTX_use_psk_identity_hint(SSL_CTX* ctx, const char* identity_hint);
int SSL_use_psk_identity_hint(SSL* s, const char* identity_hint);

void SSL_CTX_set_security_level(SSL_CTX* ctx, int level);
int SSL_CTX_get_security_level(const SSL_CTX* ctx);
void SSL_set_security_level(SSL* s, int level);
int SSL_get_security_level(const SSL* s);
void SSL_CTX_set_security_callback(SSL_CTX* ctx, SSL_security_callback cb);
SSL_security_callback SSL_CTX_get_security_callback(const SSL_CTX* ctx);
void SSL_set_security_callback(SSL* s, SSL_security_callback cb);
SSL_security_callback SSL_get_security_callback(const SSL* s);
void SSL_CTX_set0_security_ex_data(SSL_CTX* ctx, void* ex);
void* SSL_CTX_get0_security_ex_data(const SSL_CTX* ctx);
void SSL_set0_security_ex_data(SSL* s, void* ex);
void* SSL_get0_security_ex_data(const SSL* s);

#define SSL_F_SSL_CERT_NEW 162
#define SSL_F_SSL_CERT_DUP 221
#define SSL_F_SSL_CERT_SET0_CHAIN 340
#define SSL_F_SSL_CERT_ADD0_CHAIN_CERT 346
#define SSL_F_SSL_CTX_SET_CIPHER_LIST 269
#define SSL_F_SSL_SET_CIPHER_LIST 271
#define SSL_F_SSL_CACHE_CIPHERLIST 520
#define SSL_F_SSL_CHECK_SRVR_ECC_CERT_AND_ALG 279

#define SSL_R_BAD_PACKET 240
#define SSL_R_ECC_CERT_NOT_FOR_SIGNING 318

/* ---- Peer verification, chain building and CA-name lists ---- */

/* Flags of SSL_CTRL_BUILD_CERT_CHAIN. */
#define SSL_BUILD_CHAIN_FLAG_UNTRUSTED 0x1    /* the current chain as untrusted helpers */
#define SSL_BUILD_CHAIN_FLAG_NO_ROOT 0x2      /* a self-signed last certificate is left out */
#define SSL_BUILD_CHAIN_FLAG_CHECK 0x4        /* only from the certificates already there */
#define SSL_BUILD_CHAIN_FLAG_IGNORE_ERROR 0x8 /* a failed verification still builds: 2 */
#define SSL_BUILD_CHAIN_FLAG_CLEAR_ERROR 0x10 /* with IGNORE_ERROR: the queue is emptied */

/* The names of the certificate_authorities extension; a connection's own
 * list when set, else its context's. */
const STACK_OF(X509_NAME)* SSL_CTX_get0_CA_list(const SSL_CTX* ctx);
const STACK_OF(X509_NAME)* SSL_get0_CA_list(const SSL* s);
/* The names the peer sent; null before the TLS state exists. */
const STACK_OF(X509_NAME)* SSL_get0_peer_CA_list(const SSL* s);
/* The names a server asks client certificates for; on a client the names
 * the server sent. */
STACK_OF(X509_NAME)* SSL_CTX_get_client_CA_list(const SSL_CTX* ctx);
STACK_OF(X509_NAME)* SSL_get_client_ca_names(const SSL* s);
/* The list and its names are taken over; the old list is freed. */
void SSL_CTX_set0_CA_list(SSL_CTX* ctx, STACK_OF(X509_NAME)* name_list);
void SSL_set0_CA_list(SSL* s, STACK_OF(X509_NAME)* name_list);
void SSL_CTX_set_client_CA_list(SSL_CTX* ctx, STACK_OF(X509_NAME)* name_list);
void SSL_set_client_CA_list(SSL* s, STACK_OF(X509_NAME)* name_list);
/* A copy of the certificate's subject is appended; 1, or 0. */
int SSL_CTX_add1_to_CA_list(SSL_CTX* ctx, const X509* x);
int SSL_add1_to_CA_list(SSL* s, const X509* x);
int SSL_CTX_add_client_CA(SSL_CTX* ctx, X509* x);
int SSL_add_client_CA(SSL* s, X509* x);
/* A list of copies of every name. */
STACK_OF(X509_NAME)* SSL_dup_CA_list(const STACK_OF(X509_NAME)* sk);
/* The subjects of the certificates of a PEM file, each once; null for a
 * file without certificates or a damaged one. */
STACK_OF(X509_NAME)* SSL_load_client_CA_file(const char* file);
/* Adds the subjects the list lacks; 1, or 0 with the list as it was. */
int SSL_add_file_cert_subjects_to_stack(STACK_OF(X509_NAME)* stack, const char* file);
/* The same for every file of a directory; this platform cannot list one. */
int SSL_add_dir_cert_subjects_to_stack(STACK_OF(X509_NAME)* stack, const char* dir);

#define SSL_F_SSL_VERIFY_CERT_CHAIN 207
#define SSL_F_SSL_LOAD_CLIENT_CA_FILE 185
#define SSL_F_SSL_ADD_DIR_CERT_SUBJECTS_TO_STACK 215
#define SSL_F_SSL_ADD_FILE_CERT_SUBJECTS_TO_STACK 216
#define SSL_F_SSL_BUILD_CERT_CHAIN 332
#define SSL_F_SSL_DUP_CA_LIST 408

#define SSL_R_NO_CERTIFICATE_SET 179
#define SSL_R_PATH_TOO_LONG 270

/* ---- TLS services: tickets, chain checks, maximum fragment length ---- */

/* Results of reading a session ticket (the status argument of the ticket
   decryption callback). */
typedef int SSL_TICKET_STATUS;
#define SSL_TICKET_FATAL_ERR_MALLOC 0
#define SSL_TICKET_FATAL_ERR_OTHER 1
#define SSL_TICKET_NONE 2
#define SSL_TICKET_EMPTY 3
#define SSL_TICKET_NO_DECRYPT 4
#define SSL_TICKET_SUCCESS 5
#define SSL_TICKET_SUCCESS_RENEW 6

/* Answers of the ticket decryption callback. */
typedef int SSL_TICKET_RETURN;
#define SSL_TICKET_RETURN_ABORT 0
#define SSL_TICKET_RETURN_IGNORE 1
#define SSL_TICKET_RETURN_IGNORE_RENEW 2
#define SSL_TICKET_RETURN_USE 3
#define SSL_TICKET_RETURN_USE_RENEW 4

/* Flags of a chain check (SSL_check_chain). */
#define CERT_PKEY_VALID 0x1
#define CERT_PKEY_SIGN 0x2
#define CERT_PKEY_EE_SIGNATURE 0x10
#define CERT_PKEY_CA_SIGNATURE 0x20
#define CERT_PKEY_EE_PARAM 0x40
#define CERT_PKEY_CA_PARAM 0x80
#define CERT_PKEY_EXPLICIT_SIGN 0x100
#define CERT_PKEY_ISSUER_NAME 0x200
#define CERT_PKEY_CERT_TYPE 0x400
#define CERT_PKEY_SUITEB 0x800

/* Maximum fragment length modes (RFC 6066). */
#define TLSEXT_max_fragment_length_DISABLED 0
#define TLSEXT_max_fragment_length_512 1
#define TLSEXT_max_fragment_length_1024 2
#define TLSEXT_max_fragment_length_2048 3
#define TLSEXT_max_fragment_length_4096 4

/* The chain x with key pk and extra certificates chain, checked against the
   connection's negotiated parameters: CERT_PKEY_* flags. */
int SSL_check_chain(SSL* s, X509* x, EVP_PKEY* pk, STACK_OF(X509)* chain);
/* Mode 0-4; a larger mode fails. */
int SSL_CTX_set_tlsext_max_fragment_length(SSL_CTX* ctx, uint8_t mode);
int SSL_set_tlsext_max_fragment_length(SSL* ssl, uint8_t mode);
uint8_t SSL_SESSION_get_max_fragment_length(const SSL_SESSION* session);

#define SSL_F_SSL_SET_TLSEXT_MAX_FRAGMENT_LENGTH 550
#define SSL_F_SSL_CTX_SET_TLSEXT_MAX_FRAGMENT_LENGTH 551

#define SSL_R_SSL3_EXT_INVALID_MAX_FRAGMENT_LENGTH 232
#define SSL_R_CA_KEY_TOO_SMALL 397
#define SSL_R_CA_MD_TOO_WEAK 398
#define SSL_R_EE_KEY_TOO_SMALL 399

/* TLS state, suite choice and key agreement. The protocol name of the
 * connection's version ("TLSv1.2", ..., "unknown"). */
const char* SSL_get_version(const SSL* s);

#define SSL_F_SSL_GENERATE_PKEY_GROUP 559
#define SSL_F_SSL_HANDSHAKE_HASH 560
#define SSL_F_SSL_DERIVE 590

/* Groups and protocol versions. */
#define SSL_F_SSL_CHOOSE_CLIENT_VERSION 607
#define SSL_F_TLS1_SET_GROUPS 629

#define SSL_R_BAD_LEGACY_VERSION 292
#define SSL_R_INAPPROPRIATE_FALLBACK 373
#define SSL_R_LENGTH_MISMATCH 159
#define SSL_R_NO_PROTOCOLS_AVAILABLE 191
#define SSL_R_UNSUPPORTED_PROTOCOL 258
#define SSL_R_VERSION_TOO_LOW 396
#define SSL_R_WRONG_SSL_VERSION 266

/* ---- SRP (RFC 5054): the SRP record of contexts and connections ---- */

/* Alerts the SRP code sends and the user-name callback may choose. */
#define SSL_AD_INSUFFICIENT_SECURITY 71
#define SSL_AD_UNKNOWN_PSK_IDENTITY 115

/* Server: looks up the user and sets N, g, salt and verifier; 0 is success. */
typedef int (*SSL_srp_username_cb)(SSL* s, int* ad, void* arg);
/* Client: judges the server's N and g; above 0 accepts. */
typedef int (*SSL_srp_verify_param_cb)(SSL* s, void* arg);
/* Client: a newly allocated password, or null. */
typedef char* (*SSL_srp_client_pwd_cb)(SSL* s, void* arg);

/* 1; 0 for a null object. The frees wipe the secrets. */
int SSL_CTX_SRP_CTX_init(SSL_CTX* ctx);
int SSL_CTX_SRP_CTX_free(SSL_CTX* ctx);
/* The connection's record as a copy of its context's; 1, or 0 with an
 * empty record. */
int SSL_SRP_CTX_init(SSL* s);
int SSL_SRP_CTX_free(SSL* s);
/* Server: the user-name callback's answer, or 0 when b and B are made, or
 * 2 (fatal) with the alert in *ad. */
int SSL_srp_server_param_with_username(SSL* s, int* ad);
/* N and g of the known group grp, a new salt and the verifier; 1 or -1. */
int SSL_set_srp_server_param_pw(SSL* s, const char* user, const char* pass, const char* grp);
/* Copies of the given values; 1 when N, g, salt and verifier are all set,
 * else -1. */
int SSL_set_srp_server_param(SSL* s, const BIGNUM* N, const BIGNUM* g, BIGNUM* sa, BIGNUM* v,
                             char* info);
/* Client: a fresh secret a and the value A; 1 or 0. */
int SSL_srp_calc_a_param(SSL* s);
/* The connection's value when set, else its context's. */
BIGNUM* SSL_get_srp_g(SSL* s);
BIGNUM* SSL_get_srp_N(SSL* s);
char* SSL_get_srp_username(SSL* s);
char* SSL_get_srp_userinfo(SSL* s);
/* Through the context's control commands; their result. */
int SSL_CTX_set_srp_username(SSL_CTX* ctx, char* name);
int SSL_CTX_set_srp_password(SSL_CTX* ctx, char* password);
int SSL_CTX_set_srp_strength(SSL_CTX* ctx, int strength);
int SSL_CTX_set_srp_cb_arg(SSL_CTX* ctx, void* arg);
int SSL_CTX_set_srp_username_callback(SSL_CTX* ctx, SSL_srp_username_cb cb);
int SSL_CTX_set_srp_verify_param_callback(SSL_CTX* ctx, SSL_srp_verify_param_cb cb);
int SSL_CTX_set_srp_client_pwd_callback(SSL_CTX* ctx, SSL_srp_client_pwd_cb cb);

#define SSL_F_SSL_SRP_CTX_INIT 313
#define SSL_F_SRP_GENERATE_CLIENT_MASTER_SECRET 636
#define SSL_F_SRP_GENERATE_SERVER_MASTER_SECRET 525
#define SSL_F_SRP_VERIFY_SERVER_PARAM 637
#define SSL_R_INSUFFICIENT_SECURITY 241
#define SSL_R_BAD_DATA 390

/* ---- Handshake state machine and message framing ---- */

/* The handshake state (0 before the first message, 1 when finished). */
int SSL_get_handshake_state(const SSL* s);
/* Non-zero while a handshake is in progress or pending. */
int SSL_in_init_flag(const SSL* s);
int SSL_is_handshake_finished(const SSL* s);
int SSL_is_before_handshake(const SSL* s);

/* Events of the information callback. */
#define SSL_CB_LOOP 0x01
#define SSL_CB_EXIT 0x02
#define SSL_CB_HANDSHAKE_START 0x10
#define SSL_CB_HANDSHAKE_DONE 0x20
#define SSL_CB_CONNECT_LOOP 0x1001
#define SSL_CB_CONNECT_EXIT 0x1002
#define SSL_CB_ACCEPT_LOOP 0x2001
#define SSL_CB_ACCEPT_EXIT 0x2002

#define SSL_AD_UNEXPECTED_MESSAGE 10
#define SSL_AD_HANDSHAKE_FAILURE 40
#define SSL_AD_DECODE_ERROR 50
#define SSL_AD_DECRYPT_ERROR 51

#define SSL_F_READ_STATE_MACHINE 352
#define SSL_F_STATE_MACHINE 353
#define SSL_F_TLS_CONSTRUCT_FINISHED 359
#define SSL_F_TLS_PROCESS_CHANGE_CIPHER_SPEC 363
#define SSL_F_TLS_PROCESS_FINISHED 364
#define SSL_F_TLS_GET_MESSAGE_HEADER 387
#define SSL_F_TLS_CONSTRUCT_CHANGE_CIPHER_SPEC 427
#define SSL_F_TLS_SETUP_HANDSHAKE 508
#define SSL_F_WRITE_STATE_MACHINE 586
#define SSL_F_TLS_FINISH_HANDSHAKE 597
#define SSL_F_TLS13_RESTORE_HANDSHAKE_DIGEST_FOR_PHA 615
#define SSL_F_TLS13_SAVE_HANDSHAKE_DIGEST_FOR_PHA 617

#define SSL_R_CALLED_A_FUNCTION_YOU_SHOULD_NOT_CALL 66
#define SSL_R_BAD_CHANGE_CIPHER_SPEC 103
#define SSL_R_BAD_DIGEST_LENGTH 111
#define SSL_R_CCS_RECEIVED_EARLY 133
#define SSL_R_DIGEST_CHECK_FAILED 149
#define SSL_R_EXCESSIVE_MESSAGE_SIZE 152
#define SSL_R_GOT_A_FIN_BEFORE_A_CCS 154
#define SSL_R_NO_CIPHERS_AVAILABLE 181
#define SSL_R_NOT_ON_RECORD_BOUNDARY 182
#define SSL_R_MISSING_FATAL 256

/* Key schedules, exporters, the key log and key queries. */
/* Keying material for `label` and the optional context; 1, 0 on failure,
   -1 without a session or below TLS 1.0. */
int SSL_export_keying_material(SSL* s, unsigned char* out, size_t olen, const char* label,
                               size_t llen, const unsigned char* context, size_t contextlen,
                               int use_context);
/* TLS 1.3 early exporter; 0 on other versions. */
int SSL_export_keying_material_early(SSL* s, unsigned char* out, size_t olen, const char* label,
                                     size_t llen, const unsigned char* context, size_t contextlen);
/* outlen 0: the key's length; else the count copied. */
size_t SSL_SESSION_get_master_key(const SSL_SESSION* sess, unsigned char* out, size_t outlen);
/* Above 256 bytes: 0, nothing changed. */
int SSL_SESSION_set_master_key_bytes(SSL_SESSION* sess, const unsigned char* in, size_t len);
/* Inside the ClientHello callback only; 0 or null elsewhere. */
int SSL_client_hello_isv2(SSL* s);
unsigned int SSL_client_hello_get0_legacy_version(SSL* s);
size_t SSL_client_hello_get0_random(SSL* s, const unsigned char** out);
size_t SSL_client_hello_get0_session_id(SSL* s, const unsigned char** out);
size_t SSL_client_hello_get0_ciphers(SSL* s, const unsigned char** out);
size_t SSL_client_hello_get0_compression_methods(SSL* s, const unsigned char** out);
int SSL_client_hello_get1_extensions_present(SSL* s, int** out, size_t* outlen);
int SSL_client_hello_get0_ext(SSL* s, unsigned int type, const unsigned char** out, size_t* outlen);
/* The peer's certificate with a reference for the caller, and its chain
   (borrowed). */
X509* SSL_get_peer_certificate(const SSL* s);
STACK_OF(X509) * SSL_get_peer_cert_chain(const SSL* s);
/* 1 when the current certificate and key match. */
int SSL_CTX_check_private_key(const SSL_CTX* ctx);
int SSL_check_private_key(const SSL* s);

#define SSL_F_SSL_CHECK_PRIVATE_KEY 163
#define SSL_F_SSL_CTX_CHECK_PRIVATE_KEY 168
#define SSL_F_TLS1_CHANGE_CIPHER_STATE 209
#define SSL_F_TLS1_SETUP_KEY_BLOCK 211
#define SSL_F_TLS1_PRF 284
#define SSL_F_SSL3_DIGEST_CACHED_RECORDS 293
#define SSL_F_TLS1_EXPORT_KEYING_MATERIAL 314
#define SSL_F_SSL3_INIT_FINISHED_MAC 397
#define SSL_F_TLS13_CHANGE_CIPHER_STATE 440
#define SSL_F_TLS13_SETUP_KEY_BLOCK 441
#define SSL_F_SSL_LOG_RSA_CLIENT_KEY_EXCHANGE 499
#define SSL_F_NSS_KEYLOG_INT 500
#define SSL_F_DERIVE_SECRET_KEY_AND_IV 514
#define SSL_F_TLS13_HKDF_EXPAND 638
#define SSL_F_SSL3_FINISH_MAC 587
#define SSL_F_TLS13_GENERATE_SECRET 591
#define SSL_F_TLS13_FINAL_FINISH_MAC 605
#define SSL_F_SSL_CLIENT_HELLO_GET1_EXTENSIONS_PRESENT 627

#define SSL_R_CIPHER_OR_HASH_UNAVAILABLE 138
#define SSL_R_COMPRESSION_LIBRARY_ERROR 142
#define SSL_R_NO_CERTIFICATE_ASSIGNED 177
#define SSL_R_NO_PRIVATE_KEY_ASSIGNED 190
#define SSL_R_BAD_PSK 219
#define SSL_R_OVERFLOW_ERROR 237
#define SSL_R_BAD_HANDSHAKE_LENGTH 332
#define SSL_R_TLS_ILLEGAL_EXPORTER_LABEL 367
/* ---- Connection I/O: handshake entry points, reads and writes, early
 * data, shutdown, renegotiation and key updates, and why a call stopped ---- */

/* What SSL_get_error answers. */
#define SSL_ERROR_NONE 0
#define SSL_ERROR_SSL 1
#define SSL_ERROR_WANT_READ 2
#define SSL_ERROR_WANT_WRITE 3
#define SSL_ERROR_WANT_X509_LOOKUP 4
#define SSL_ERROR_SYSCALL 5
#define SSL_ERROR_ZERO_RETURN 6
#define SSL_ERROR_WANT_CONNECT 7
#define SSL_ERROR_WANT_ACCEPT 8
#define SSL_ERROR_WANT_ASYNC 9
#define SSL_ERROR_WANT_ASYNC_JOB 10
#define SSL_ERROR_WANT_CLIENT_HELLO_CB 11

/* Early-data states of a connection. */
#define SSL_EARLY_DATA_NONE 0
#define SSL_EARLY_DATA_CONNECT_RETRY 1
#define SSL_EARLY_DATA_CONNECTING 2
#define SSL_EARLY_DATA_WRITE_RETRY 3
#define SSL_EARLY_DATA_WRITING 4
#define SSL_EARLY_DATA_WRITE_FLUSH 5
#define SSL_EARLY_DATA_UNAUTH_WRITING 6
#define SSL_EARLY_DATA_FINISHED_WRITING 7
#define SSL_EARLY_DATA_ACCEPT_RETRY 8
#define SSL_EARLY_DATA_ACCEPTING 9
#define SSL_EARLY_DATA_READ_RETRY 10
#define SSL_EARLY_DATA_READING 11
#define SSL_EARLY_DATA_FINISHED_READING 12
/* What became of the early data, and the answers of SSL_read_early_data. */
#define SSL_EARLY_DATA_NOT_SENT 0
#define SSL_EARLY_DATA_REJECTED 1
#define SSL_EARLY_DATA_ACCEPTED 2
#define SSL_READ_EARLY_DATA_ERROR 0
#define SSL_READ_EARLY_DATA_SUCCESS 1
#define SSL_READ_EARLY_DATA_FINISH 2

/* Key update types; none pending is -1. */
#define SSL_KEY_UPDATE_NONE -1
#define SSL_KEY_UPDATE_NOT_REQUESTED 0
#define SSL_KEY_UPDATE_REQUESTED 1

/* 1 when the handshake is done (or nothing is to do), <= 0 otherwise. */
int SSL_do_handshake(SSL* s);
/* Sets the client or server role when none is set, then as
 * SSL_do_handshake. */
int SSL_connect(SSL* s);
int SSL_accept(SSL* s);
/* A server answering a first ClientHello without keeping state: 1 when the
 * client's cookie was accepted, 0 when a HelloRetryRequest with a cookie
 * went out, -1 on failure. */
int SSL_accept_stateless(SSL* s);
/* The bytes read, peeked or written (> 0), or <= 0. */
int SSL_read(SSL* s, void* buf, int num);
int SSL_peek(SSL* s, void* buf, int num);
int SSL_write(SSL* s, const void* buf, int num);
/* 1 with the count in *readbytes or *written, or 0. */
int SSL_read_ex(SSL* s, void* buf, size_t num, size_t* readbytes);
int SSL_peek_ex(SSL* s, void* buf, size_t num, size_t* readbytes);
int SSL_write_ex(SSL* s, const void* buf, size_t num, size_t* written);
/* Server: SSL_READ_EARLY_DATA_*; client: 1 or 0. */
int SSL_read_early_data(SSL* s, void* buf, size_t num, size_t* readbytes);
int SSL_write_early_data(SSL* s, const void* buf, size_t num, size_t* written);
int SSL_get_early_data_status(const SSL* s);
/* The method's shutdown: 1 both close_notify alerts exchanged, 0 sent
 * only, -1 refused or failed. */
int SSL_shutdown(SSL* s);
int SSL_renegotiate(SSL* s);
int SSL_renegotiate_abbreviated(SSL* s);
int SSL_renegotiate_pending(const SSL* s);
int SSL_key_update(SSL* s, int updatetype);
int SSL_get_key_update_type(const SSL* s);
int SSL_verify_client_post_handshake(SSL* s);
/* SSL_ERROR_* for the result of the last call on s. */
int SSL_get_error(const SSL* s, int ret_code);
/* Application bytes decoded and not yet read; whether any read data,
 * decoded or not, waits in the record layer. */
int SSL_pending(const SSL* s);
int SSL_has_pending(const SSL* s);
int SSL_waiting_for_async(SSL* s);
int SSL_get_all_async_fds(SSL* s, int* fds, size_t* numfds);
int SSL_get_changed_async_fds(SSL* s, int* addfd, size_t* numaddfds, int* delfd, size_t* numdelfds);
/* 0 while read or write data waits in the record layer, else 1 with the
 * buffers released; SSL_alloc_buffers sets them up again. */
int SSL_free_buffers(SSL* ssl);
int SSL_alloc_buffers(SSL* ssl);

#define SSL_F_DO_SSL3_WRITE 104
#define SSL_F_SSL3_WRITE_BYTES 158
#define SSL_F_SSL3_WRITE_PENDING 159
#define SSL_F_SSL_DO_HANDSHAKE 180
#define SSL_F_SSL_WRITE 208
#define SSL_F_SSL_READ 223
#define SSL_F_SSL_SHUTDOWN 224
#define SSL_F_SSL_PEEK 270
#define SSL_F_SSL_START_ASYNC_JOB 389
#define SSL_F_SSL_KEY_UPDATE 515
#define SSL_F_SSL_RENEGOTIATE 516
#define SSL_F_SSL_PEEK_INTERNAL 522
#define SSL_F_SSL_READ_INTERNAL 523
#define SSL_F_SSL_WRITE_INTERNAL 524
#define SSL_F_SSL_WRITE_EARLY_DATA 526
#define SSL_F_SSL_READ_EARLY_DATA 529
#define SSL_F_SSL_RENEGOTIATE_ABBREVIATED 546
#define SSL_F_SSL_VERIFY_CLIENT_POST_HANDSHAKE 616

#define SSL_R_INVALID_KEY_UPDATE_TYPE 120
#define SSL_R_STILL_IN_INIT 121
#define SSL_R_BAD_WRITE_RETRY 127
#define SSL_R_BIO_NOT_SET 128
#define SSL_R_COMPRESSION_FAILURE 141
#define SSL_R_CONNECTION_TYPE_NOT_SET 144
#define SSL_R_PROTOCOL_IS_SHUTDOWN 207
#define SSL_R_UNINITIALIZED 276
#define SSL_R_EXTENSION_NOT_RECEIVED 279
#define SSL_R_INVALID_CONFIG 283
#define SSL_R_NOT_SERVER 284
#define SSL_R_REQUEST_PENDING 285
#define SSL_R_REQUEST_SENT 286
#define SSL_R_NO_RENEGOTIATION 339
#define SSL_R_FAILED_TO_INIT_ASYNC 405
#define SSL_R_SHUTDOWN_WHILE_IN_INIT 407


/* Record layer: reader state texts and the read buffer's minimum size. */
const char* SSL_rstate_string(const SSL* s);
const char* SSL_rstate_string_long(const SSL* s);
void SSL_CTX_set_default_read_buffer_len(SSL_CTX* ctx, size_t len);
void SSL_set_default_read_buffer_len(SSL* s, size_t len);

#define SSL3_AL_WARNING 1
#define SSL3_AL_FATAL 2
#define SSL_AD_REASON_OFFSET 1000
#define SSL_AD_CLOSE_NOTIFY 0
#define SSL_AD_BAD_RECORD_MAC 20
#define SSL_AD_RECORD_OVERFLOW 22
#define SSL_AD_DECOMPRESSION_FAILURE 30
#define SSL_AD_PROTOCOL_VERSION 70
#define SSL_AD_USER_CANCELLED 90
#define SSL_AD_NO_RENEGOTIATION 100
#define SSL_CB_READ_ALERT 0x4004

#define SSL_F_SSL3_GET_RECORD 143
#define SSL_F_SSL3_READ_BYTES 148
#define SSL_F_SSL3_READ_N 149
#define SSL_F_SSL3_SETUP_READ_BUFFER 156
#define SSL_F_SSL3_SETUP_WRITE_BUFFER 291
#define SSL_F_EARLY_DATA_COUNT_OK 532
#define SSL_R_APP_DATA_IN_HANDSHAKE 100
#define SSL_R_BAD_DECOMPRESSION 107
#define SSL_R_BLOCK_CIPHER_PAD_IS_WRONG 129
#define SSL_R_COMPRESSED_LENGTH_TOO_LONG 140
#define SSL_R_DATA_BETWEEN_CCS_AND_FINISHED 145
#define SSL_R_ENCRYPTED_LENGTH_TOO_LONG 150
#define SSL_R_HTTPS_PROXY_REQUEST 155
#define SSL_R_HTTP_REQUEST 156
#define SSL_R_LENGTH_TOO_SHORT 160
#define SSL_R_TOO_MUCH_EARLY_DATA 164
#define SSL_R_PACKET_LENGTH_TOO_LONG 198
#define SSL_R_INVALID_ALERT 205
#define SSL_R_READ_BIO_NOT_SET 211
#define SSL_R_UNEXPECTED_MESSAGE 244
#define SSL_R_UNEXPECTED_RECORD 245
#define SSL_R_UNKNOWN_ALERT_TYPE 246
#define SSL_R_INVALID_CCS_MESSAGE 260
#define SSL_R_UNEXPECTED_CCS_MESSAGE 262
#define SSL_R_WRONG_VERSION_NUMBER 267
#define SSL_R_DECRYPTION_FAILED_OR_BAD_RECORD_MAC 281
#define SSL_R_APPLICATION_DATA_AFTER_CLOSE_NOTIFY 291
#define SSL_R_MIXED_HANDSHAKE_AND_NON_HANDSHAKE_DATA 293
#define SSL_R_RECORD_TOO_SMALL 298
#define SSL_R_TOO_MANY_WARN_ALERTS 409
#define SSL_R_BAD_RECORD_TYPE 443

/* ---- Record protection, alerts and the state and alert texts ---- */

/* The handshake state of a connection as text ("error" / "SSLERR" once it
 * failed). */
const char* SSL_state_string_long(const SSL* s);
const char* SSL_state_string(const SSL* s);
/* The level and the description of an alert value (level << 8 |
 * description); "unknown" / "U" / "UK" for what has no text. */
const char* SSL_alert_type_string_long(int value);
const char* SSL_alert_type_string(int value);
const char* SSL_alert_desc_string_long(int value);
const char* SSL_alert_desc_string(int value);

#define SSL_F_SSL3_DO_CHANGE_CIPHER_SPEC 292
#define SSL_F_TLS13_ENC 609
#define SSL_F_TLS1_ENC 401

#define SSL_R_PIPELINE_FAILURE 406

/* Server extension handlers and the stateless cookie. */
#define SSL_F_TLS_CONSTRUCT_STOC_ALPN 683
#define SSL_F_TLS_CONSTRUCT_STOC_COOKIE 613
#define SSL_F_TLS_CONSTRUCT_STOC_CRYPTOPRO_BUG 684
#define SSL_F_TLS_CONSTRUCT_STOC_EARLY_DATA 531
#define SSL_F_TLS_CONSTRUCT_STOC_EC_PT_FORMATS 685
#define SSL_F_TLS_CONSTRUCT_STOC_EMS 686
#define SSL_F_TLS_CONSTRUCT_STOC_ETM 687
#define SSL_F_TLS_CONSTRUCT_STOC_KEY_SHARE 688
#define SSL_F_TLS_CONSTRUCT_STOC_MAXFRAGMENTLEN 548
#define SSL_F_TLS_CONSTRUCT_STOC_NEXT_PROTO_NEG 689
#define SSL_F_TLS_CONSTRUCT_STOC_PSK 504
#define SSL_F_TLS_CONSTRUCT_STOC_RENEGOTIATE 690
#define SSL_F_TLS_CONSTRUCT_STOC_SERVER_NAME 691
#define SSL_F_TLS_CONSTRUCT_STOC_SESSION_TICKET 692
#define SSL_F_TLS_CONSTRUCT_STOC_STATUS_REQUEST 693
#define SSL_F_TLS_CONSTRUCT_STOC_SUPPORTED_GROUPS 544
#define SSL_F_TLS_CONSTRUCT_STOC_SUPPORTED_VERSIONS 611
#define SSL_F_TLS_CONSTRUCT_STOC_USE_SRTP 462
#define SSL_F_TLS_PARSE_CTOS_ALPN 567
#define SSL_F_TLS_PARSE_CTOS_COOKIE 614
#define SSL_F_TLS_PARSE_CTOS_EARLY_DATA 568
#define SSL_F_TLS_PARSE_CTOS_EC_PT_FORMATS 569
#define SSL_F_TLS_PARSE_CTOS_EMS 570
#define SSL_F_TLS_PARSE_CTOS_KEY_SHARE 463
#define SSL_F_TLS_PARSE_CTOS_MAXFRAGMENTLEN 571
#define SSL_F_TLS_PARSE_CTOS_POST_HANDSHAKE_AUTH 620
#define SSL_F_TLS_PARSE_CTOS_PSK 681
#define SSL_F_TLS_PARSE_CTOS_PSK_KEX_MODES 572
#define SSL_F_TLS_PARSE_CTOS_RENEGOTIATE 464
#define SSL_F_TLS_PARSE_CTOS_SERVER_NAME 682
#define SSL_F_TLS_PARSE_CTOS_SESSION_TICKET 574
#define SSL_F_TLS_PARSE_CTOS_SIG_ALGS 575
#define SSL_F_TLS_PARSE_CTOS_SIG_ALGS_CERT 612
#define SSL_F_TLS_PARSE_CTOS_SRP 576
#define SSL_F_TLS_PARSE_CTOS_STATUS_REQUEST 577
#define SSL_F_TLS_PARSE_CTOS_SUPPORTED_GROUPS 578
#define SSL_F_TLS_PARSE_CTOS_USE_SRTP 465

#define SSL_R_BAD_CIPHER 186
#define SSL_R_COOKIE_GEN_CALLBACK_FAILURE 400
#define SSL_R_COOKIE_MISMATCH 308
#define SSL_R_MISSING_SUPPORTED_GROUPS_EXTENSION 209
#define SSL_R_NO_COOKIE_CALLBACK_SET 287
#define SSL_R_POST_HANDSHAKE_AUTH_ENCODING_ERR 278
#define SSL_R_UNABLE_TO_FIND_ECDH_PARAMETERS 450
/* ---- Certificate transparency, ALPN, NPN and the server name ---- */

/* Called after the server chain verified: 1 accepts the SCTs, 0 or below
 * rejects the connection. */
typedef int (*ssl_ct_validation_cb)(const CT_POLICY_EVAL_CTX* ctx, const STACK_OF(SCT) * scts,
                                    void* arg);
#define SSL_CT_VALIDATION_PERMISSIVE 0
#define SSL_CT_VALIDATION_STRICT 1
/* 1, or 0 when a client extension of type 18 is registered already. */
int SSL_CTX_set_ct_validation_callback(SSL_CTX* ctx, ssl_ct_validation_cb callback, void* arg);
int SSL_set_ct_validation_callback(SSL* s, ssl_ct_validation_cb callback, void* arg);
int SSL_CTX_enable_ct(SSL_CTX* ctx, int validation_mode);
int SSL_enable_ct(SSL* s, int validation_mode);
int SSL_CTX_ct_is_enabled(const SSL_CTX* ctx);
int SSL_ct_is_enabled(const SSL* s);
int SSL_CTX_set_default_ctlog_list_file(SSL_CTX* ctx);
int SSL_CTX_set_ctlog_list_file(SSL_CTX* ctx, const char* path);
void SSL_CTX_set0_ctlog_store(SSL_CTX* ctx, CTLOG_STORE* logs);
const CTLOG_STORE* SSL_CTX_get0_ctlog_store(const SSL_CTX* ctx);
/* The server's SCTs from the extension, the stapled OCSP response and the
 * certificate, collected once; null on failure. */
const STACK_OF(SCT) * SSL_get0_peer_scts(SSL* s);

/* Wire-format lists (1-byte lengths). 0 on success, 1 on failure. */
int SSL_CTX_set_alpn_protos(SSL_CTX* ctx, const unsigned char* protos, unsigned int protos_len);
int SSL_set_alpn_protos(SSL* s, const unsigned char* protos, unsigned int protos_len);
void SSL_get0_alpn_selected(const SSL* s, const unsigned char** data, unsigned int* len);
#define OPENSSL_NPN_UNSUPPORTED 0
#define OPENSSL_NPN_NEGOTIATED 1
#define OPENSSL_NPN_NO_OVERLAP 2
/* The first server protocol the client lists too (1); else the client's
 * first (2), or no output (2) when the client list is empty or malformed. */
int SSL_select_next_proto(unsigned char** out, unsigned char* outlen, const unsigned char* server,
                          unsigned int server_len, const unsigned char* client,
                          unsigned int client_len);
void SSL_get0_next_proto_negotiated(const SSL* s, const unsigned char** data, unsigned* len);

/* A DTLS-SRTP protection profile (RFC 5764). */
typedef struct srtp_protection_profile_st {
  const char* name;
  unsigned long id;
} SRTP_PROTECTION_PROFILE;
DEFINE_STACK_OF(SRTP_PROTECTION_PROFILE);

#define TLSEXT_NAMETYPE_host_name 0
#define SSL_AD_UNSUPPORTED_EXTENSION 110
const char* SSL_get_servername(const SSL* s, const int type);
int SSL_get_servername_type(const SSL* s);

#define SSL_F_CT_MOVE_SCTS 345
#define SSL_F_CT_STRICT 349
#define SSL_F_SSL_CTX_ENABLE_CT 398
#define SSL_F_SSL_CTX_SET_ALPN_PROTOS 343
#define SSL_F_SSL_CTX_SET_CT_VALIDATION_CALLBACK 396
#define SSL_F_SSL_ENABLE_CT 402
#define SSL_F_SSL_SET_ALPN_PROTOS 344
#define SSL_F_SSL_SET_CT_VALIDATION_CALLBACK 399
#define SSL_F_SSL_VALIDATE_CT 400
/* The client extension handlers. */
#define SSL_F_ADD_KEY_SHARE 801
#define SSL_F_TLS_CONSTRUCT_CTOS_ALPN 802
#define SSL_F_TLS_CONSTRUCT_CTOS_COOKIE 803
#define SSL_F_TLS_CONSTRUCT_CTOS_EARLY_DATA 804
#define SSL_F_TLS_CONSTRUCT_CTOS_EC_PT_FORMATS 805
#define SSL_F_TLS_CONSTRUCT_CTOS_EMS 806
#define SSL_F_TLS_CONSTRUCT_CTOS_ETM 807
#define SSL_F_TLS_CONSTRUCT_CTOS_KEY_SHARE 808
#define SSL_F_TLS_CONSTRUCT_CTOS_MAXFRAGMENTLEN 809
#define SSL_F_TLS_CONSTRUCT_CTOS_NPN 810
#define SSL_F_TLS_CONSTRUCT_CTOS_PADDING 811
#define SSL_F_TLS_CONSTRUCT_CTOS_POST_HANDSHAKE_AUTH 812
#define SSL_F_TLS_CONSTRUCT_CTOS_PSK 813
#define SSL_F_TLS_CONSTRUCT_CTOS_PSK_KEX_MODES 814
#define SSL_F_TLS_CONSTRUCT_CTOS_RENEGOTIATE 815
#define SSL_F_TLS_CONSTRUCT_CTOS_SCT 816
#define SSL_F_TLS_CONSTRUCT_CTOS_SERVER_NAME 817
#define SSL_F_TLS_CONSTRUCT_CTOS_SESSION_TICKET 818
#define SSL_F_TLS_CONSTRUCT_CTOS_SIG_ALGS 819
#define SSL_F_TLS_CONSTRUCT_CTOS_SRP 820
#define SSL_F_TLS_CONSTRUCT_CTOS_STATUS_REQUEST 821
#define SSL_F_TLS_CONSTRUCT_CTOS_SUPPORTED_GROUPS 822
#define SSL_F_TLS_CONSTRUCT_CTOS_SUPPORTED_VERSIONS 823
#define SSL_F_TLS_CONSTRUCT_CTOS_USE_SRTP 824
#define SSL_F_TLS_PARSE_STOC_ALPN 825
#define SSL_F_TLS_PARSE_STOC_COOKIE 826
#define SSL_F_TLS_PARSE_STOC_EARLY_DATA 827
#define SSL_F_TLS_PARSE_STOC_EC_PT_FORMATS 828
#define SSL_F_TLS_PARSE_STOC_EMS 829
#define SSL_F_TLS_PARSE_STOC_ETM 830
#define SSL_F_TLS_PARSE_STOC_KEY_SHARE 831
#define SSL_F_TLS_PARSE_STOC_MAXFRAGMENTLEN 832
#define SSL_F_TLS_PARSE_STOC_NPN 833
#define SSL_F_TLS_PARSE_STOC_PSK 834
#define SSL_F_TLS_PARSE_STOC_RENEGOTIATE 835
#define SSL_F_TLS_PARSE_STOC_SCT 836
#define SSL_F_TLS_PARSE_STOC_SERVER_NAME 837
#define SSL_F_TLS_PARSE_STOC_SESSION_TICKET 838
#define SSL_F_TLS_PARSE_STOC_STATUS_REQUEST 839
#define SSL_F_TLS_PARSE_STOC_SUPPORTED_VERSIONS 840
#define SSL_F_TLS_PARSE_STOC_USE_SRTP 841
#define SSL_F_SSL_NEXT_PROTO_VALIDATE 842

#define SSL_R_CUSTOM_EXT_HANDLER_ALREADY_INSTALLED 206
#define SSL_R_INVALID_CT_VALIDATION_TYPE 212
#define SSL_R_NO_VALID_SCTS 216
#define SSL_R_SCT_VERIFICATION_FAILED 208
#define SSL_R_BAD_ECPOINT 306
#define SSL_R_BAD_KEY_SHARE 108
#define SSL_R_BAD_PROTOCOL_VERSION_NUMBER 116
#define SSL_R_BAD_PSK_IDENTITY 114
#define SSL_R_BAD_SRTP_MKI_VALUE 352
#define SSL_R_BAD_SRTP_PROTECTION_PROFILE_LIST 353
#define SSL_R_INCONSISTENT_EARLY_DATA_ALPN 222
#define SSL_R_INCONSISTENT_EARLY_DATA_SNI 231
#define SSL_R_INVALID_MAX_EARLY_DATA 174
#define SSL_R_NO_SRTP_PROFILES 359
#define SSL_R_RENEGOTIATION_ENCODING_ERR 336
#define SSL_R_RENEGOTIATION_MISMATCH 337
/* The extension framework and the certificate, CertificateVerify, KeyUpdate
 * and CA-name messages. */
#define SSL_F_TLS_COLLECT_EXTENSIONS 435
#define SSL_F_TLS_CONSTRUCT_EXTENSIONS 447
#define SSL_F_TLS_PSK_DO_BINDER 506
#define SSL_F_FINAL_RENEGOTIATE 483
#define SSL_F_FINAL_SERVER_NAME 558
#define SSL_F_FINAL_MAXFRAGMENTLEN 557
#define SSL_F_FINAL_EC_PT_FORMATS 485
#define SSL_F_FINAL_ALPN 700
#define SSL_F_FINAL_EMS 486
#define SSL_F_FINAL_SIG_ALGS 497
#define SSL_F_FINAL_KEY_SHARE 503
#define SSL_F_FINAL_EARLY_DATA 556
#define SSL_F_FINAL_PSK 505
#define SSL_F_TLS_CONSTRUCT_CERTIFICATE_AUTHORITIES 542
#define SSL_F_TLS_PARSE_CERTIFICATE_AUTHORITIES 573
#define SSL_F_SSL3_OUTPUT_CERT_CHAIN 147
#define SSL_F_SSL_ADD_CERT_CHAIN 316
#define SSL_F_SSL_ADD_CERT_TO_WPACKET 493
#define SSL_F_GET_CERT_VERIFY_TBS_DATA 588
#define SSL_F_TLS_CONSTRUCT_CERT_VERIFY 496
#define SSL_F_TLS_PROCESS_CERT_VERIFY 379
#define SSL_F_TLS_CONSTRUCT_KEY_UPDATE 517
#define SSL_F_TLS_PROCESS_KEY_UPDATE 518
#define SSL_F_CONSTRUCT_CA_NAMES 552
#define SSL_F_PARSE_CA_NAMES 541
#define SSL_F_CONSTRUCT_KEY_EXCHANGE_TBS 553

#define SSL_R_UNSOLICITED_EXTENSION 217
#define SSL_R_UNSAFE_LEGACY_RENEGOTIATION_DISABLED 338
#define SSL_R_TLS_INVALID_ECPOINTFORMAT_LIST 157
#define SSL_R_MISSING_SIGALGS_EXTENSION 112
#define SSL_R_NO_SUITABLE_KEY_SHARE 101
#define SSL_R_BAD_EARLY_DATA 233
#define SSL_R_MISSING_PSK_KEX_MODES_EXTENSION 310
#define SSL_R_BINDER_DOES_NOT_VERIFY 253
#define SSL_R_WRONG_SIGNATURE_SIZE 265
#define SSL_R_BAD_SIGNATURE 123
#define SSL_R_CA_DN_LENGTH_MISMATCH 131
#define SSL_R_SIGNATURE_FOR_NON_SIGNING_CERTIFICATE 220
#define SSL_R_BAD_KEY_UPDATE 122
/* ---- Client hooks, ClientHello and ServerHello ---- */

#define SSL_F_TOLV_STATEM_CLIENT_READ_TRANSITION 417
#define SSL_F_TOLV_STATEM_CLIENT_WRITE_TRANSITION 599
#define SSL_F_TOLV_STATEM_CLIENT13_WRITE_TRANSITION 434
#define SSL_F_TOLV_STATEM_CLIENT_POST_WORK 642
#define SSL_F_TOLV_STATEM_CLIENT_CONSTRUCT_MESSAGE 430
#define SSL_F_TOLV_STATEM_CLIENT_PROCESS_MESSAGE 594
#define SSL_F_TOLV_STATEM_CLIENT_POST_PROCESS_MESSAGE 593
#define SSL_F_TLS_PROCESS_HELLO_REQ 643
#define SSL_F_TLS_CONSTRUCT_CLIENT_HELLO 487
#define SSL_F_SSL_CIPHER_LIST_TO_BYTES 425
#define SSL_F_DTLS_PROCESS_HELLO_VERIFY 386
#define SSL_F_TLS_PROCESS_SERVER_HELLO 369
#define SSL_F_TLS_PROCESS_AS_HELLO_RETRY_REQUEST 610
#define SSL_F_SET_CLIENT_CIPHERSUITE 540

#define SSL_R_SSL3_SESSION_ID_TOO_LONG 300
#define SSL_R_INVALID_COMPRESSION_ALGORITHM 341
#define SSL_R_INVALID_SESSION_ID 999
#define SSL_R_ATTEMPT_TO_REUSE_SESSION_IN_DIFFERENT_CONTEXT 272
#define SSL_R_SSL_SESSION_VERSION_MISMATCH 210
#define SSL_R_OLD_SESSION_COMPRESSION_ALGORITHM_NOT_RETURNED 344
#define SSL_R_COMPRESSION_DISABLED 343
#define SSL_R_UNSUPPORTED_COMPRESSION_ALGORITHM 257
#define SSL_R_NO_CHANGE_FOLLOWING_HRR 214
#define SSL_R_UNKNOWN_CIPHER_RETURNED 248
#define SSL_R_WRONG_CIPHER_RETURNED 261
#define SSL_R_CIPHERSUITE_DIGEST_HAS_CHANGED 218
#define SSL_R_OLD_SESSION_CIPHER_NOT_RETURNED 197
#define SSL_R_BAD_HANDSHAKE_STATE 236
/* ---- The client's processing of the server's flight, its key exchange and
 * certificate ---- */

#define SSL_F_TLS_PROCESS_ENCRYPTED_EXTENSIONS 444
#define SSL_F_TLS_PROCESS_SERVER_CERTIFICATE 367
#define SSL_F_TLS_PROCESS_CERT_STATUS_BODY 495
#define SSL_F_TLS_PROCESS_SKE_PSK_PREAMBLE 420
#define SSL_F_TLS_PROCESS_SKE_SRP 421
#define SSL_F_TLS_PROCESS_SKE_DHE 419
#define SSL_F_TLS_PROCESS_SKE_ECDHE 701
#define SSL_F_TLS_PROCESS_KEY_EXCHANGE 365
#define SSL_F_TLS_PROCESS_CERTIFICATE_REQUEST 360
#define SSL_F_TLS_PROCESS_SERVER_DONE 368
#define SSL_F_TLS_PROCESS_INITIAL_SERVER_FLIGHT 416
#define SSL_F_SSL3_CHECK_CERT_AND_ALGORITHM 130
#define SSL_F_TLS_PROCESS_NEW_SESSION_TICKET 366
#define SSL_F_TLS_CONSTRUCT_CKE_PSK_PREAMBLE 702
#define SSL_F_TLS_CONSTRUCT_CKE_RSA 703
#define SSL_F_TLS_CONSTRUCT_CKE_DHE 404
#define SSL_F_TLS_CONSTRUCT_CKE_ECDHE 405
#define SSL_F_TLS_CONSTRUCT_CKE_GOST 406
#define SSL_F_TLS_CONSTRUCT_CKE_SRP 410
#define SSL_F_TLS_CONSTRUCT_CLIENT_KEY_EXCHANGE 488
#define SSL_F_TLS_CLIENT_KEY_EXCHANGE_POST_WORK 484
#define SSL_F_TLS_PREPARE_CLIENT_CERTIFICATE 704
#define SSL_F_TLS_CONSTRUCT_CLIENT_CERTIFICATE 705
#define SSL_F_TLS_CONSTRUCT_NEXT_PROTO 706
#define SSL_F_TLS_CONSTRUCT_END_OF_EARLY_DATA 536

#define SSL_R_CERT_LENGTH_MISMATCH 135
#define SSL_R_CERTIFICATE_VERIFY_FAILED 134
#define SSL_R_UNABLE_TO_FIND_PUBLIC_KEY_PARAMETERS 239
#define SSL_R_UNKNOWN_CERTIFICATE_TYPE 247
#define SSL_R_WRONG_CERTIFICATE_TYPE 383
#define SSL_R_UNSUPPORTED_STATUS_TYPE 329
#define SSL_R_BAD_DH_VALUE 102
#define SSL_R_WRONG_SIGNATURE_LENGTH 264
#define SSL_R_EXTRA_DATA_IN_MESSAGE 153
#define SSL_R_SIGNATURE_ALGORITHMS_ERROR 360
#define SSL_R_ERROR_WITH_THE_SRP_PARAMS 361
#define SSL_R_INVALID_STATUS_RESPONSE 328
#define SSL_R_OCSP_CALLBACK_FAILURE 305
#define SSL_R_MISSING_SIGNING_CERT 221
#define SSL_R_BAD_ECC_CERT 304
#define SSL_R_MISSING_RSA_ENCRYPTING_CERT 169
#define SSL_R_PSK_NO_CLIENT_CB 224
#define SSL_R_PSK_IDENTITY_NOT_FOUND 223
#define SSL_R_BAD_RSA_ENCRYPT 119
#define SSL_R_NO_GOST_CERTIFICATE_SENT_BY_PEER 330
#define SSL_R_LIBRARY_BUG 274
#define SSL_R_BAD_DATA_RETURNED_BY_CALLBACK 106
#define SSL_R_CANNOT_CHANGE_CIPHER 109

#define SSL_AD_BAD_CERTIFICATE 42
#define SSL_AD_BAD_CERTIFICATE_STATUS_RESPONSE 113
/* ---- The server's messages and its processing of the client's flight ---- */

/* The alert of a client that must send a certificate and sent none. */
#define SSL_AD_CERTIFICATE_REQUIRED 116

#define SSL_F_TLS_CONSTRUCT_SERVER_HELLO 491
#define SSL_F_TLS_CONSTRUCT_ENCRYPTED_EXTENSIONS 482
#define SSL_F_TLS_CONSTRUCT_SERVER_CERTIFICATE 490
#define SSL_F_TLS_CONSTRUCT_SERVER_KEY_EXCHANGE 492
#define SSL_F_TLS_CONSTRUCT_CERTIFICATE_REQUEST 372
#define SSL_F_TLS_CONSTRUCT_CERT_STATUS_BODY 494
#define SSL_F_TLS_CONSTRUCT_NEW_SESSION_TICKET 428
#define SSL_F_CREATE_TICKET_PREQUEL 760
#define SSL_F_CONSTRUCT_STATELESS_TICKET 761
#define SSL_F_CONSTRUCT_STATEFUL_TICKET 762
#define SSL_F_TLS_PROCESS_CLIENT_KEY_EXCHANGE 382
#define SSL_F_TLS_PROCESS_CKE_PSK_PREAMBLE 407
#define SSL_F_TLS_PROCESS_CKE_RSA 409
#define SSL_F_TLS_PROCESS_CKE_DHE 411
#define SSL_F_TLS_PROCESS_CKE_ECDHE 412
#define SSL_F_TLS_PROCESS_CKE_SRP 414
#define SSL_F_TLS_PROCESS_CKE_GOST 641
#define SSL_F_TLS_POST_PROCESS_CLIENT_KEY_EXCHANGE 384
#define SSL_F_TLS_PROCESS_CLIENT_CERTIFICATE 380
#define SSL_F_TLS_PROCESS_NEXT_PROTO 383
#define SSL_F_TLS_PROCESS_END_OF_EARLY_DATA 537

#define SSL_R_PSK_NO_SERVER_CB 225
#define SSL_R_MISSING_RSA_CERTIFICATE 168
#define SSL_R_KEY_SIZE_TOO_SMALL 780
#define SSL_R_DECRYPTION_FAILED 147
#define SSL_R_DH_PUBLIC_VALUE_LENGTH_IS_WRONG 451
#define SSL_R_MISSING_TMP_DH_KEY 171
#define SSL_R_MISSING_TMP_ECDH_KEY 311
#define SSL_R_BAD_SRP_A_LENGTH 347
#define SSL_R_BAD_SRP_PARAMETERS 371
#define SSL_R_UNKNOWN_CIPHER_TYPE 249
#define SSL_R_INVALID_CONTEXT 282
#define SSL_R_PEER_DID_NOT_RETURN_A_CERTIFICATE 199
#define SSL_R_UNSUPPORTED_ELLIPTIC_CURVE 315
#define SSL_R_MISSING_SRP_PARAM 358
#define SSL_R_UNKNOWN_KEY_EXCHANGE_TYPE 250
/* ---- The server role: its state-machine hooks and ClientHello ---- */

#define SSL_AD_INAPPROPRIATE_FALLBACK 86
#define SSL_AD_MISSING_EXTENSION 109
#define SSL_AD_UNRECOGNIZED_NAME 112
#define SSL_AD_NO_APPLICATION_PROTOCOL 120

#define SSL_F_TLS_POST_PROCESS_CLIENT_HELLO 378
#define SSL_F_TLS_PROCESS_CLIENT_HELLO 381
#define SSL_F_DTLS_CONSTRUCT_HELLO_VERIFY_REQUEST 385
#define SSL_F_TOLV_STATEM_SERVER_READ_TRANSITION 418
#define SSL_F_TOLV_STATEM_SERVER_CONSTRUCT_MESSAGE 431
#define SSL_F_TOLV_STATEM_SERVER13_WRITE_TRANSITION 639
#define SSL_F_TLS_EARLY_POST_PROCESS_CLIENT_HELLO 521
#define SSL_F_TLS_HANDLE_ALPN 562
#define SSL_F_TLS_HANDLE_STATUS_REQUEST 563
#define SSL_F_TOLV_STATEM_SERVER_POST_PROCESS_MESSAGE 601
#define SSL_F_TOLV_STATEM_SERVER_POST_WORK 602
#define SSL_F_TOLV_STATEM_SERVER_PROCESS_MESSAGE 603
#define SSL_F_TOLV_STATEM_SERVER_WRITE_TRANSITION 604
#define SSL_F_TOLV_STATEM_SERVER_PRE_WORK 640
#define SSL_F_SSL_CHECK_SRP_EXT_CLIENTHELLO 644

#define SSL_R_NO_COMPRESSION_SPECIFIED 187
#define SSL_R_NO_SHARED_CIPHER 193
#define SSL_R_RECORD_LENGTH_MISMATCH 213
#define SSL_R_REQUIRED_CIPHER_MISSING 215
#define SSL_R_CLIENTHELLO_TLSEXT 226
#define SSL_R_NO_APPLICATION_PROTOCOL 235
#define SSL_R_UNKNOWN_PROTOCOL 252
#define SSL_R_INCONSISTENT_COMPRESSION 340
#define SSL_R_REQUIRED_COMPRESSION_ALGORITHM_MISSING 342
#define SSL_R_SCSV_RECEIVED_WHEN_RENEGOTIATING 345
#define SSL_R_CERT_CB_ERROR 377
/* Configuration commands and sections. */
#define SSL_F_SSL_CONF_CMD 334
#define SSL_F_SSL_DO_CONFIG 391
#define SSL_R_INVALID_CONFIGURATION_NAME 113
#define SSL_R_UNKNOWN_COMMAND 139
#define SSL_R_BAD_VALUE 384
#define SSL_R_INVALID_NULL_CMD_NAME 385
#define SSL_R_UNKNOWN_CMD_NAME 386

/* ---- Loading certificates, keys and server info ---- */

#define SSL_FILETYPE_PEM 1
#define SSL_FILETYPE_ASN1 2

#define SSL_SERVERINFOV1 1
#define SSL_SERVERINFOV2 2

/* 1 installed (the slot of the key type becomes current), 0 failed. */
int SSL_use_certificate(SSL* ssl, X509* x);
int SSL_use_certificate_ASN1(SSL* ssl, const unsigned char* d, int len);
int SSL_use_certificate_file(SSL* ssl, const char* file, int type);
int SSL_use_PrivateKey(SSL* ssl, EVP_PKEY* pkey);
int SSL_use_PrivateKey_ASN1(int pk, SSL* ssl, const unsigned char* d, long len);
int SSL_use_PrivateKey_file(SSL* ssl, const char* file, int type);
int SSL_use_RSAPrivateKey(SSL* ssl, RSA* rsa);
int SSL_use_RSAPrivateKey_ASN1(SSL* ssl, const unsigned char* d, long len);
int SSL_use_RSAPrivateKey_file(SSL* ssl, const char* file, int type);
int SSL_use_certificate_chain_file(SSL* ssl, const char* file);
int SSL_use_cert_and_key(SSL* ssl, X509* x509, EVP_PKEY* privatekey, STACK_OF(X509) * chain,
                         int override);

int SSL_CTX_use_certificate(SSL_CTX* ctx, X509* x);
int SSL_CTX_use_certificate_ASN1(SSL_CTX* ctx, int len, const unsigned char* d);
int SSL_CTX_use_certificate_file(SSL_CTX* ctx, const char* file, int type);
int SSL_CTX_use_PrivateKey(SSL_CTX* ctx, EVP_PKEY* pkey);
int SSL_CTX_use_PrivateKey_ASN1(int pk, SSL_CTX* ctx, const unsigned char* d, long len);
int SSL_CTX_use_PrivateKey_file(SSL_CTX* ctx, const char* file, int type);
int SSL_CTX_use_RSAPrivateKey(SSL_CTX* ctx, RSA* rsa);
int SSL_CTX_use_RSAPrivateKey_ASN1(SSL_CTX* ctx, const unsigned char* d, long len);
int SSL_CTX_use_RSAPrivateKey_file(SSL_CTX* ctx, const char* file, int type);
int SSL_CTX_use_certificate_chain_file(SSL_CTX* ctx, const char* file);
int SSL_CTX_use_cert_and_key(SSL_CTX* ctx, X509* x509, EVP_PKEY* privatekey,
                             STACK_OF(X509) * chain, int override);

/* Serverinfo of the current slot: whole extensions (SSL_SERVERINFOV1:
 * type, length, data; SSL_SERVERINFOV2: a 4-byte context first), sent by
 * the server as they are. */
int SSL_CTX_use_serverinfo(SSL_CTX* ctx, const unsigned char* serverinfo, size_t serverinfo_length);
int SSL_CTX_use_serverinfo_ex(SSL_CTX* ctx, unsigned int version, const unsigned char* serverinfo,
                              size_t serverinfo_length);
int SSL_CTX_use_serverinfo_file(SSL_CTX* ctx, const char* file);

#define SSL_F_SSL_CTX_USE_CERTIFICATE 171
#define SSL_F_SSL_CTX_USE_CERTIFICATE_ASN1 172
#define SSL_F_SSL_CTX_USE_CERTIFICATE_FILE 173
#define SSL_F_SSL_CTX_USE_PRIVATEKEY 174
#define SSL_F_SSL_CTX_USE_PRIVATEKEY_ASN1 175
#define SSL_F_SSL_CTX_USE_PRIVATEKEY_FILE 176
#define SSL_F_SSL_CTX_USE_RSAPRIVATEKEY 177
#define SSL_F_SSL_CTX_USE_RSAPRIVATEKEY_ASN1 178
#define SSL_F_SSL_CTX_USE_RSAPRIVATEKEY_FILE 179
#define SSL_F_SSL_SET_CERT 191
#define SSL_F_SSL_SET_PKEY 193
#define SSL_F_SSL_USE_CERTIFICATE 198
#define SSL_F_SSL_USE_CERTIFICATE_ASN1 199
#define SSL_F_SSL_USE_CERTIFICATE_FILE 200
#define SSL_F_SSL_USE_PRIVATEKEY 201
#define SSL_F_SSL_USE_PRIVATEKEY_ASN1 202
#define SSL_F_SSL_USE_PRIVATEKEY_FILE 203
#define SSL_F_SSL_USE_RSAPRIVATEKEY 204
#define SSL_F_SSL_USE_RSAPRIVATEKEY_ASN1 205
#define SSL_F_SSL_USE_RSAPRIVATEKEY_FILE 206
#define SSL_F_USE_CERTIFICATE_CHAIN_FILE 220
#define SSL_F_SSL_CTX_USE_SERVERINFO 336
#define SSL_F_SSL_CTX_USE_SERVERINFO_FILE 337
#define SSL_F_SSL_CTX_USE_SERVERINFO_EX 543
#define SSL_F_SSL_SET_CERT_AND_KEY 621

#define SSL_R_BAD_SSL_FILETYPE 124
#define SSL_R_X509_LIB 268
#define SSL_R_PRIVATE_KEY_MISMATCH 288
#define SSL_R_NOT_REPLACING_CERTIFICATE 289
#define SSL_R_MISSING_PARAMETERS 290
#define SSL_R_INVALID_SERVERINFO_DATA 388
#define SSL_R_NO_PEM_EXTENSIONS 389
#define SSL_R_PEM_NAME_BAD_PREFIX 391
#define SSL_R_PEM_NAME_TOO_SHORT 392

/* ---- DANE (TLSA records) and the TLS filter BIO ---- */
typedef struct ssl_dane_st SSL_DANE;

/* No host-name check after a DANE-EE match. */
#define DANE_FLAG_NO_DANE_EE_NAMECHECKS 0x1UL

int SSL_CTX_dane_enable(SSL_CTX* ctx);
int SSL_CTX_dane_mtype_set(SSL_CTX* ctx, const EVP_MD* md, uint8_t mtype, uint8_t ord);
unsigned long SSL_CTX_dane_set_flags(SSL_CTX* ctx, unsigned long flags);
unsigned long SSL_CTX_dane_clear_flags(SSL_CTX* ctx, unsigned long flags);
int SSL_dane_enable(SSL* s, const char* basedomain);
unsigned long SSL_dane_set_flags(SSL* s, unsigned long flags);
unsigned long SSL_dane_clear_flags(SSL* s, unsigned long flags);
/* 1 added, 0 a malformed or refused record, -1 DANE off or no memory. */
int SSL_dane_tlsa_add(SSL* s, uint8_t usage, uint8_t selector, uint8_t mtype,
                      const unsigned char* data, size_t dlen);
SSL_DANE* SSL_get0_dane(SSL* s);
/* The depth of the match after a successful verification, else -1. */
int SSL_get0_dane_authority(SSL* s, X509** mcert, EVP_PKEY** mspki);
int SSL_get0_dane_tlsa(SSL* s, uint8_t* usage, uint8_t* selector, uint8_t* mtype,
                       const unsigned char** data, size_t* dlen);

#define BIO_C_SET_SSL 109
#define BIO_C_GET_SSL 110
#define BIO_C_SSL_MODE 119
#define BIO_C_SET_SSL_RENEGOTIATE_BYTES 125
#define BIO_C_GET_SSL_NUM_RENEGOTIATES 126
#define BIO_C_SET_SSL_RENEGOTIATE_TIMEOUT 127
#define BIO_set_ssl(b, ssl, c) BIO_ctrl(b, BIO_C_SET_SSL, c, (char*)(ssl))
#define BIO_get_ssl(b, sslp) BIO_ctrl(b, BIO_C_GET_SSL, 0, (char*)(sslp))
#define BIO_set_ssl_mode(b, client) BIO_ctrl(b, BIO_C_SSL_MODE, client, NULL)
#define BIO_set_ssl_renegotiate_bytes(b, num) \
  BIO_ctrl(b, BIO_C_SET_SSL_RENEGOTIATE_BYTES, num, NULL)
#define BIO_get_num_renegotiates(b) BIO_ctrl(b, BIO_C_GET_SSL_NUM_RENEGOTIATES, 0, NULL)
#define BIO_set_ssl_renegotiate_timeout(b, seconds) \
  BIO_ctrl(b, BIO_C_SET_SSL_RENEGOTIATE_TIMEOUT, seconds, NULL)
#define BIO_f_ssl BIO_ssl_filter_method

const BIO_METHOD* BIO_ssl_filter_method(void);
/* A filter owning a new connection, client role when client is non-zero. */
BIO* BIO_new_ssl(SSL_CTX* ctx, int client);
BIO* BIO_new_ssl_connect(SSL_CTX* ctx);
BIO* BIO_new_buffer_ssl_connect(SSL_CTX* ctx);
int BIO_ssl_copy_session_id(BIO* to, BIO* from);
void BIO_ssl_shutdown(BIO* ssl_bio);

#define SSL_F_DANE_CTX_ENABLE 347
#define SSL_F_DANE_MTYPE_SET 393
#define SSL_F_DANE_TLSA_ADD 394
#define SSL_F_SSL_DANE_ENABLE 395

#define SSL_R_CONTEXT_NOT_DANE_ENABLED 167
#define SSL_R_DANE_ALREADY_ENABLED 172
#define SSL_R_DANE_CANNOT_OVERRIDE_MTYPE_FULL 173
#define SSL_R_DANE_NOT_ENABLED 175
#define SSL_R_DANE_TLSA_BAD_CERTIFICATE 180
#define SSL_R_DANE_TLSA_BAD_CERTIFICATE_USAGE 184
#define SSL_R_DANE_TLSA_BAD_DATA_LENGTH 189
#define SSL_R_DANE_TLSA_BAD_DIGEST_LENGTH 192
#define SSL_R_DANE_TLSA_BAD_MATCHING_TYPE 200
#define SSL_R_DANE_TLSA_BAD_PUBLIC_KEY 201
#define SSL_R_DANE_TLSA_BAD_SELECTOR 202
#define SSL_R_DANE_TLSA_NULL_DATA 203
#define SSL_R_ERROR_SETTING_TLSA_BASE_DOMAIN 204

/* DTLS: the stateless cookie exchange, the retransmission timer policy, the
 * record payload under the current suite, and the SRTP profiles. */
typedef unsigned int (*DTLS_timer_cb)(SSL* s, unsigned int timer_us);
#define DTLS_CTRL_GET_TIMEOUT 73
#define DTLS_CTRL_HANDLE_TIMEOUT 74
#define DTLS_CTRL_SET_LINK_MTU 120
#define DTLS_CTRL_GET_LINK_MIN_MTU 121
#define SSL_CTRL_SET_MTU 17
#define DTLSv1_get_timeout(s, arg) SSL_ctrl(s, DTLS_CTRL_GET_TIMEOUT, 0, (void*)(arg))
#define DTLSv1_handle_timeout(s) SSL_ctrl(s, DTLS_CTRL_HANDLE_TIMEOUT, 0, NULL)
#define DTLS_set_link_mtu(s, mtu) SSL_ctrl(s, DTLS_CTRL_SET_LINK_MTU, (mtu), NULL)
#define DTLS_get_link_min_mtu(s) SSL_ctrl(s, DTLS_CTRL_GET_LINK_MIN_MTU, 0, NULL)
#define SSL_set_mtu(s, mtu) SSL_ctrl(s, SSL_CTRL_SET_MTU, (mtu), NULL)
#define SRTP_AES128_CM_SHA1_80 0x0001
#define SRTP_AES128_CM_SHA1_32 0x0002
#define SRTP_AEAD_AES_128_GCM 0x0007
#define SRTP_AEAD_AES_256_GCM 0x0008
int DTLSv1_listen(SSL* s, BIO_ADDR* client);
size_t DTLS_get_data_mtu(const SSL* s);
void DTLS_set_timer_cb(SSL* s, DTLS_timer_cb cb);
/* 0 on success, 1 on failure. */
int SSL_CTX_set_tlsext_use_srtp(SSL_CTX* ctx, const char* profiles);
int SSL_set_tlsext_use_srtp(SSL* s, const char* profiles);
STACK_OF(SRTP_PROTECTION_PROFILE) * SSL_get_srtp_profiles(SSL* s);
SRTP_PROTECTION_PROFILE* SSL_get_selected_srtp_profile(SSL* s);
#define SSL_F_DTLSV1_LISTEN 951
#define SSL_F_DTLS1_CHECK_TIMEOUT_NUM 952
#define SSL_F_SSL_CTX_MAKE_PROFILES 953
#define SSL_R_READ_TIMEOUT_EXPIRED 312
#define SSL_R_SRTP_COULD_NOT_ALLOCATE_PROFILES 362
#define SSL_R_SRTP_UNKNOWN_PROTECTION_PROFILE 364
#define SSL_R_FRAGMENTED_CLIENT_HELLO 401
#define SSL_R_INVALID_SEQUENCE_NUMBER 402
#define SSL_R_NO_VERIFY_COOKIE_CALLBACK 403

/* The datagram record layer and its priority queue. */
#define SSL_F_DO_DTLS1_WRITE 245
#define SSL_F_DTLS1_BUFFER_RECORD 247
#define SSL_F_DTLS1_PROCESS_RECORD 257
#define SSL_F_DTLS1_READ_BYTES 258
#define SSL_F_DTLS1_WRITE_APP_DATA_BYTES 268
#define SSL_F_DTLS1_PROCESS_BUFFERED_RECORDS 424
#define SSL_F_DTLS1_WRITE_BYTES 545
#define SSL_F_PITEM_NEW 624
#define SSL_F_PQUEUE_NEW 625
#define SSL_F_DTLS_RECORD_LAYER_NEW 635
#define SSL_R_EXCEEDS_MAX_FRAGMENT_SIZE 194
#define SSL_R_SSL_HANDSHAKE_FAILURE 229
#define SSL_R_DTLS_MESSAGE_TOO_BIG 334

/* DTLS handshake fragments, reassembly and retransmission. */
#define SSL_F_DTLS1_HM_FRAGMENT_NEW 960
#define SSL_F_DTLS_CONSTRUCT_CHANGE_CIPHER_SPEC 961
#define SSL_F_DTLS1_RETRANSMIT_MESSAGE 962
#define SSL_F_DTLS1_READ_FAILED 963
#define SSL_F_DTLS_GET_REASSEMBLED_MESSAGE 964
#define SSL_F_DTLS1_PREPROCESS_FRAGMENT 965

#ifdef __cplusplus
}
#endif

#endif
