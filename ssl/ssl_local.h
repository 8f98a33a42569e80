// The records of the TLS side: the protocol method and encryption-method
// records, the context and the connection. Every field is here in its
// place; the Parts of the library that own a field's behaviour fill it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl/dane_state.h"
#include "ssl/ssl_enc_flags.h"
#include "ssl/record/record_layer.h"
#include "ssl/srp_ctx.h"
#include "ssl/statem/statem_record.h"
#include "tolvane/async.h"
#include "tolvane/buffer.h"
#include "tolvane/comp.h"
#include "tolvane/evp.h"
#include "tolvane/hmac.h"
#include "tolvane/lhash.h"
#include "tolvane/ocsp.h"
#include "tolvane/ssl.h"

// Records of the families that fill them (certificate holder, TLS and DTLS
// state, the parsed ClientHello, signature schemes, the message writer).
struct cert_st;
// Incomplete here, so this header can hold and pass CERT pointers but not reach their fields. Code
// that reads sec_level, pkeys or key has to include ssl/cert_local.h as well.
typedef struct cert_st CERT;
struct ssl3_state_st;
struct dtls1_state_st;
struct CLIENTHELLO_MSG;
struct sigalg_lookup_st;
typedef struct sigalg_lookup_st SIGALG_LOOKUP;
struct wpacket_st;
typedef struct wpacket_st WPACKET;

// ---- Method records ----

struct ssl3_enc_method {
  // Takes an array of n_recs records, so one call can cover several. The mac operation below
  // handles a single record and writes its digest through md.
  int (*enc)(SSL* s, SSL3_RECORD* recs, std::size_t n_recs, int sending);
  int (*mac)(SSL* s, SSL3_RECORD* rec, unsigned char* md, int sending);
  int (*setup_key_block)(SSL* s);
  int (*generate_master_secret)(SSL* s, unsigned char* out, unsigned char* p, std::size_t len,
                                std::size_t* secret_size);
  int (*change_cipher_state)(SSL* s, int which);
  std::size_t (*final_finish_mac)(SSL* s, const char* str, std::size_t slen,
                                  unsigned char* p);
  // The label travels with an explicit length that does not count a terminator. The label TLS 1.2
  // defines for the client, "client finished", would have length 15.
  const char* client_finished_label;
  std::size_t client_finished_label_len;
  const char* server_finished_label;
  std::size_t server_finished_label_len;
  int (*alert_value)(int code);
  // use_context tells an absent context from an empty one. Up to TLS 1.2 the two export different
  // keying material, so contextlen 0 alone cannot say which is meant.
  int (*export_keying_material)(SSL* s, unsigned char* out, std::size_t olen,
                                const char* label, std::size_t llen,
                                const unsigned char* context, std::size_t contextlen,
                                int use_context);
  // SSL_IS_DTLS and version_allowed in ssl/ssl_sec.cpp test SSL_ENC_FLAG_DTLS in this word. It,
  // and not the version number, decides whether a method is treated as DTLS.
  std::uint32_t enc_flags;
  int (*set_handshake_header)(SSL* s, WPACKET* pkt, int htype);
  int (*close_construct_packet)(SSL* s, WPACKET* pkt, int htype);
  int (*do_write)(SSL* s);
};
typedef struct ssl3_enc_method SSL3_ENC_METHOD;

// Table of operations for one protocol version and role. Connections and contexts reach it through
// a pointer to const, so it can be shared between them and must hold no state of a single
// connection.
struct ssl_method_st {
  // Either a protocol version or one of the any-version words below. SSL_IS_TLS13 compares it as a
  // plain number.
  int version;
  std::uint32_t flags;
  std::uint32_t mask;
  int (*ssl_new)(SSL* s);
  int (*ssl_clear)(SSL* s);
  void (*ssl_free)(SSL* s);
  // method_roles in ssl/ssl_mcnf.cpp compares this pointer with ssl_undefined_function to learn
  // whether the method can be a server. A method without that role must store exactly that
  // function; another refusing stub would be taken for a working server.
  int (*ssl_accept)(SSL* s);
  // Tested by address in the same way as ssl_accept, here for the client role.
  int (*ssl_connect)(SSL* s);
  // The byte count comes back through readbytes and the status through the return value, so a
  // length beyond the range of int can still be reported.
  int (*ssl_read)(SSL* s, void* buf, std::size_t len, std::size_t* readbytes);
  int (*ssl_peek)(SSL* s, void* buf, std::size_t len, std::size_t* readbytes);
  int (*ssl_write)(SSL* s, const void* buf, std::size_t len, std::size_t* written);
  int (*ssl_shutdown)(SSL* s);
  int (*ssl_renegotiate)(SSL* s);
  int (*ssl_renegotiate_check)(SSL* s, int initok);
  int (*ssl_read_bytes)(SSL* s, int type, int* recvd_type, unsigned char* buf, std::size_t len,
                        int peek, std::size_t* readbytes);
  int (*ssl_write_bytes)(SSL* s, int type, const void* buf, std::size_t len,
                         std::size_t* written);
  int (*ssl_dispatch_alert)(SSL* s);
  long (*ssl_ctrl)(SSL* s, int cmd, long larg, void* parg);
  long (*ssl_ctx_ctrl)(SSL_CTX* ctx, int cmd, long larg, void* parg);
  // No length is passed, so a complete suite code must be present at ptr. In TLS that is two
  // bytes, for example 0x13 0x01 for TLS_AES_128_GCM_SHA256.
  const SSL_CIPHER* (*get_cipher_by_char)(const unsigned char* ptr);
  int (*put_cipher_by_char)(const SSL_CIPHER* cipher, WPACKET* pkt, std::size_t* len);
  std::size_t (*ssl_pending)(const SSL* s);
  int (*num_ciphers)(void);
  const SSL_CIPHER* (*get_cipher)(unsigned ncipher);
  long (*get_timeout)(void);
  // Must be set in a method that connections use: SSL_IS_DTLS and version_allowed follow this
  // pointer without a null test.
  const SSL3_ENC_METHOD* ssl3_enc;
  int (*ssl_version)(void);
  // fp has a generic function type. It must be cast back to the callback's real type before it is
  // called, because calling through the wrong type is undefined behaviour.
  long (*ssl_callback_ctrl)(SSL* s, int cb_id, void (*fp)(void));
  long (*ssl_ctx_callback_ctrl)(SSL_CTX* s, int cb_id, void (*fp)(void));
};

inline constexpr std::uint32_t SSL_METHOD_NO_SUITEB = 0x2;
// One above the largest 16-bit value, so it cannot equal a version sent on the wire. It is also
// numerically above 0x303, which is why SSL_IS_TLS13 has to exclude it by name.
inline constexpr int TLS_ANY_VERSION = 0x10000;
// Also outside the 16-bit range. SSL_IS_TLS13 needs no separate test for it, since a method whose
// enc_flags mark DTLS is ruled out first.
inline constexpr int DTLS_ANY_VERSION = 0x1ffff;

// ---- Context ----

inline constexpr std::size_t SSL_MAX_SID_CTX_LENGTH = 32;
inline constexpr std::uint32_t SSL_SESSION_CACHE_MAX_SIZE_DEFAULT = 20480;
inline constexpr std::uint32_t SSL_MAX_CERT_LIST_DEFAULT = 102400;
// 2^14 bytes, the limit TLS sets on the plaintext of one record.
inline constexpr std::uint32_t SSL3_RT_MAX_PLAIN_LENGTH = 16384;
// Equal to the smallest length the TLS max_fragment_length extension can negotiate.
inline constexpr std::uint32_t SSL_MIN_SEND_FRAGMENT = 512;
inline constexpr std::uint32_t SSL_MAX_PIPELINES_ALLOWED = 32;
// Matches the 16-byte key_name at the head of the ticket layout recommended for TLS session
// tickets.
inline constexpr std::size_t TLSEXT_KEYNAME_LENGTH = 16;
// Sizes both secrets of the ticket key record: 32 bytes for the HMAC key and 32 for the AES key,
// which is the key length of AES-256.
inline constexpr std::size_t TLSEXT_TICK_KEY_LENGTH = 32;

// The ticket keys, held in the clearing heap.
struct ssl_ctx_ext_secure_st {
  unsigned char tick_hmac_key[TLSEXT_TICK_KEY_LENGTH];
  unsigned char tick_aes_key[TLSEXT_TICK_KEY_LENGTH];
};
typedef struct ssl_ctx_ext_secure_st SSL_CTX_EXT_SECURE;

// The statistics counters, in the order of the context record.
struct ssl_ctx_stats {
  std::int32_t sess_connect;
  std::int32_t sess_connect_renegotiate;
  std::int32_t sess_connect_good;
  std::int32_t sess_accept;
  std::int32_t sess_accept_renegotiate;
  std::int32_t sess_accept_good;
  std::int32_t sess_miss;
  std::int32_t sess_timeout;
  std::int32_t sess_cache_full;
  std::int32_t sess_hit;
  std::int32_t sess_cb_hit;
};

// Settings and shared state that connections refer to through ssl_st::ctx. Many fields, such as
// options, mode, cipher_list, cert and max_send_fragment, have a namesake in ssl_st with its own
// storage, so writing one of the two does not write the other. Check which of them a piece of code
// reads before changing a setting.
struct ssl_ctx_st {
  const SSL_METHOD* method;
  STACK_OF(SSL_CIPHER) * cipher_list;
  STACK_OF(SSL_CIPHER) * cipher_list_by_id;
  STACK_OF(SSL_CIPHER) * tls13_ciphersuites;
  X509_STORE* cert_store;
  TOLVANE_LHASH* sessions;
  std::uint32_t session_cache_size;
  SSL_SESSION* session_cache_head;
  SSL_SESSION* session_cache_tail;
  std::uint32_t session_cache_mode;
  std::int32_t session_timeout;
  int (*new_session_cb)(SSL* ssl, SSL_SESSION* sess);
  void (*remove_session_cb)(SSL_CTX* ctx, SSL_SESSION* sess);
  SSL_SESSION* (*get_session_cb)(SSL* ssl, const unsigned char* data, int len, int* copy);
  ssl_ctx_stats stats;
  std::int32_t references;
  // A plain function pointer carries no state, so the void pointer in the next field is there to
  // supply it. The same pairing recurs for servername_cb, status_cb, alpn_select_cb and others.
  int (*app_verify_callback)(X509_STORE_CTX* ctx, void* arg);
  void* app_verify_arg;
  SSL_pem_password_cb default_passwd_callback;
  void* default_passwd_callback_userdata;
  int (*client_cert_cb)(SSL* ssl, X509** x509, EVP_PKEY** pkey);
  int (*app_gen_cookie_cb)(SSL* ssl, unsigned char* cookie, unsigned int* cookie_len);
  int (*app_verify_cookie_cb)(SSL* ssl, const unsigned char* cookie, unsigned int cookie_len);
  // The stateless pair counts cookie bytes in size_t, while app_gen_cookie_cb and
  // app_verify_cookie_cb use unsigned int. A function written for one pair does not fit the other.
  int (*gen_stateless_cookie_cb)(SSL* ssl, unsigned char* cookie, std::size_t* cookie_len);
  int (*verify_stateless_cookie_cb)(SSL* ssl, const unsigned char* cookie,
                                    std::size_t cookie_len);
  CRYPTO_EX_DATA ex_data;
  const EVP_MD* md5;
  const EVP_MD* sha1;
  STACK_OF(X509) * extra_certs;
  STACK_OF(SSL_COMP) * comp_methods;
  SSL_info_cb info_callback;
  STACK_OF(X509_NAME) * ca_names;
  STACK_OF(X509_NAME) * client_ca_names;
  std::uint32_t options;
  std::uint32_t mode;
  // DTLS version numbers fall as the protocol gets newer: 1.0 is 0xfeff and 1.2 is 0xfefd. A
  // numeric "minimum not above maximum" test therefore works for TLS but gives the reverse answer
  // for DTLS.
  std::int32_t min_proto_version;
  std::int32_t max_proto_version;
  std::uint32_t max_cert_list;
  // Holds more than certificates: the security level, callback and extra argument live in it too.
  // ssl_ctx_security and the accessors in ssl/ssl_sec_access.cpp dereference it without a test, so
  // it must exist before they are called.
  CERT* cert;
  std::int32_t read_ahead;
  SSL_msg_cb msg_callback;
  void* msg_callback_arg;
  std::int32_t verify_mode;
  // Number of bytes in use in sid_ctx, which must stay within 0 to 32. The context is binary data,
  // so no terminator marks its end. The connection keeps its own copy of this count as a size_t.
  std::uint32_t sid_ctx_length;
  unsigned char sid_ctx[SSL_MAX_SID_CTX_LENGTH];
  SSL_verify_cb default_verify_callback;
  GEN_SESSION_CB generate_session_id;
  X509_VERIFY_PARAM* param;
  std::int32_t quiet_shutdown;
  CTLOG_STORE* ctlog_store;
  ssl_ct_validation_cb ct_validation_callback;
  void* ct_validation_callback_arg;
  std::uint32_t split_send_fragment;
  std::uint32_t max_send_fragment;
  std::uint32_t max_pipelines;
  std::uint32_t default_read_buf_len;
  ENGINE* client_cert_engine;
  SSL_client_hello_cb_fn client_hello_cb;
  void* client_hello_cb_arg;
  int (*servername_cb)(SSL* s, int* ad, void* arg);
  void* servername_arg;
  // Travels unencrypted at the front of a ticket in the recommended layout, so that the server can
  // tell which key sealed it. This is why it can sit in the context itself while the two secrets
  // are reached through ticket_keys.
  unsigned char tick_key_name[TLSEXT_KEYNAME_LENGTH];
  SSL_CTX_EXT_SECURE* ticket_keys;
  // One function serves both directions, told apart by enc. A new ticket needs name and iv filled
  // in, whereas a received one supplies them, so neither parameter is const.
  int (*ticket_key_cb)(SSL* ssl, unsigned char* name, unsigned char* iv,
                       EVP_CIPHER_CTX* ectx, HMAC_CTX* hctx, int enc);
  int (*status_cb)(SSL* ssl, void* arg);
  void* status_arg;
  std::int32_t status_type;
  // Has the width of the extension's one-byte code, which is not a length: TLS defines 1 as 512
  // bytes, 2 as 1024, 3 as 2048 and 4 as 4096.
  std::uint8_t max_fragment_len_mode;
  std::size_t ecpointformats_len;
  unsigned char* ecpointformats;
  std::size_t supportedgroups_len;
  // TLS names groups by 16-bit code points, such as 0x001d for x25519, whereas the point formats
  // above are single bytes. This explains the different element types.
  std::uint16_t* supportedgroups;
  // outlen is a single byte because an ALPN protocol name has at most 255 bytes. In the ALPN list
  // each name follows its own length byte: "h2" and "http/1.1" take 3 + 9 bytes, so inlen would be
  // 12.
  int (*alpn_select_cb)(SSL* s, const unsigned char** out, unsigned char* outlen,
                        const unsigned char* in, unsigned int inlen, void* arg);
  void* alpn_select_cb_arg;
  unsigned char* alpn;
  std::uint32_t alpn_len;
  int (*npn_advertised_cb)(SSL* s, const unsigned char** buf, unsigned int* len, void* arg);
  void* npn_advertised_cb_arg;
  // Unlike in alpn_select_cb, out points to a non-const pointer, so the two callbacks cannot be
  // exchanged without an adapter.
  int (*npn_select_cb)(SSL* s, unsigned char** out, unsigned char* outlen,
                       const unsigned char* in, unsigned int inlen, void* arg);
  void* npn_select_cb_arg;
  // Kept in the context and not in a connection, so a cookie made through one connection can be
  // checked through another that uses the same context.
  unsigned char cookie_hmac_key[32];
  SSL_psk_client_cb_func psk_client_callback;
  SSL_psk_server_cb_func psk_server_callback;
  SSL_psk_find_session_cb_func psk_find_session_cb;
  SSL_psk_use_session_cb_func psk_use_session_cb;
  SRP_CTX srp_ctx;
  dane_ctx_st dane;
  // An untyped stack: the compiler cannot check the element type, so code that pushes and code
  // that reads must agree on it.
  TOLVANE_STACK* srtp_profiles;
  SSL_not_resumable_cb not_resumable_session_cb;
  CRYPTO_RWLOCK* lock;
  SSL_CTX_keylog_cb_func keylog_callback;
  std::uint32_t max_early_data;
  std::uint32_t recv_max_early_data;
  SSL_record_padding_cb record_padding_cb;
  void* record_padding_arg;
  std::uint32_t block_padding;
  SSL_CTX_generate_session_ticket_fn generate_ticket_cb;
  SSL_CTX_decrypt_session_ticket_fn decrypt_ticket_cb;
  void* ticket_cb_data;
  std::uint32_t num_tickets;
  SSL_allow_early_data_cb_fn allow_early_data_cb;
  void* allow_early_data_cb_data;
  std::int32_t pha_enabled;
};

// ---- Connection ----

inline constexpr std::size_t EVP_MAX_MD_SIZE_TLS = 64;
// Sizes ssl_ext_st::extflags. Adding a built-in extension means raising this count, or the new
// index would fall past the end of that array.
inline constexpr std::size_t TLSEXT_IDX_NUM_BUILTINS = 26;

struct ssl_ext_ocsp_st {
  STACK_OF(OCSP_RESPID) * ids;
  X509_EXTENSIONS* exts;
  // Raw bytes measured by resp_len. An encoded OCSP response can contain zero bytes, so string
  // functions cannot find its end.
  unsigned char* resp;
  std::size_t resp_len;
};

// The extension state of a connection.
struct ssl_ext_st {
  // One word of flags for a built-in extension, indexed from 0 to 25.
  std::uint16_t extflags[TLSEXT_IDX_NUM_BUILTINS];
  void (*debug_cb)(SSL* s, int client_server, int type, const unsigned char* data, int len,
                   void* arg);
  void* debug_arg;
  char* hostname;
  std::int32_t status_type;
  unsigned char* scts;
  // Sixteen bits are enough, since TLS puts a two-byte length in front of the SCT list and it
  // cannot exceed 65535 bytes.
  std::uint16_t scts_len;
  std::int32_t status_expected;
  ssl_ext_ocsp_st ocsp;
  std::int32_t ticket_expected;
  std::size_t ecpointformats_len;
  unsigned char* ecpointformats;
  std::size_t peer_ecpointformats_len;
  // The peer's lists have their own fields, so storing what the peer offered does not overwrite
  // the local configuration.
  unsigned char* peer_ecpointformats;
  std::size_t supportedgroups_len;
  std::uint16_t* supportedgroups;
  std::size_t peer_supportedgroups_len;
  std::uint16_t* peer_supportedgroups;
  void* session_ticket;
  tls_session_ticket_ext_cb_fn session_ticket_cb;
  void* session_ticket_cb_arg;
  tls_session_secret_cb_fn session_secret_cb;
  void* session_secret_cb_arg;
  unsigned char* alpn;
  std::size_t alpn_len;
  unsigned char* npn;
  std::size_t npn_len;
  std::int32_t psk_kex_mode;
  std::int32_t use_etm;
  std::int32_t early_data;
  std::int32_t early_data_ok;
  // TLS 1.3 makes the client repeat the cookie of a HelloRetryRequest unchanged in its second
  // ClientHello, so the bytes must be kept between the two messages.
  unsigned char* tls13_cookie;
  std::size_t tls13_cookie_len;
  std::int32_t cookieok;
  std::uint8_t max_fragment_len_mode;
  std::int32_t tick_identity;
};

// State of one connection. The state machine, extensions, DANE state, SRP context and record layer
// are embedded by value and share the connection's lifetime. The version-specific handshake state
// hangs off s3 and d1.
struct ssl_st {
  // Separate from method->version: explicit_tls12_slot in ssl/ssl_masks.cpp reads this field,
  // while SSL_IS_TLS13 reads the method's. Code that settles the version must keep the two in
  // step, or such tests disagree.
  std::int32_t version;
  // The record is const but the pointer is not, so a connection can move to another method. With a
  // TLS_ANY_VERSION method SSL_IS_TLS13 answers false; it turns true once a 0x304 method is stored
  // here.
  const SSL_METHOD* method;
  BIO* rbio;
  BIO* wbio;
  BIO* bbio;
  std::int32_t rwstate;
  // Has the same signature as the method's ssl_accept and ssl_connect, so either can be stored
  // here.
  int (*handshake_func)(SSL* s);
  std::int32_t server;
  std::int32_t new_session;
  std::int32_t quiet_shutdown;
  std::int32_t shutdown;
  TOLV_STATEM statem;
  std::int32_t early_data_state;
  BUF_MEM* init_buf;
  void* init_msg;
  std::size_t init_num;
  std::size_t init_off;
  // ssl_set_masks, ssl_check_srvr_ecc_cert_and_alg and ssl_get_server_cert_serverinfo go through
  // s3->tmp without a null test, so this must be allocated before they run.
  ssl3_state_st* s3;
  dtls1_state_st* d1;
  SSL_msg_cb msg_callback;
  void* msg_callback_arg;
  std::int32_t hit;
  X509_VERIFY_PARAM* param;
  ssl_dane_st dane;
  STACK_OF(SSL_CIPHER) * peer_ciphers;
  STACK_OF(SSL_CIPHER) * cipher_list;
  STACK_OF(SSL_CIPHER) * cipher_list_by_id;
  STACK_OF(SSL_CIPHER) * tls13_ciphersuites;
  std::int32_t mac_flags;
  // The TLS 1.3 key schedule runs from the early secret through the handshake secret to the master
  // secret, each step feeding the next. The arrays have room for a 64-byte digest, but a SHA-256
  // suite fills just 32 bytes. No length is stored beside them, so it must come from the suite's
  // hash.
  unsigned char early_secret[EVP_MAX_MD_SIZE_TLS];
  unsigned char handshake_secret[EVP_MAX_MD_SIZE_TLS];
  // Up to TLS 1.2 a master secret is 48 bytes, again less than the array holds.
  unsigned char master_secret[EVP_MAX_MD_SIZE_TLS];
  unsigned char resumption_master_secret[EVP_MAX_MD_SIZE_TLS];
  unsigned char client_finished_secret[EVP_MAX_MD_SIZE_TLS];
  unsigned char server_finished_secret[EVP_MAX_MD_SIZE_TLS];
  unsigned char server_finished_hash[EVP_MAX_MD_SIZE_TLS];
  unsigned char handshake_traffic_hash[EVP_MAX_MD_SIZE_TLS];
  // A TLS 1.3 KeyUpdate derives the next traffic secret from the current one. The step is one-way,
  // so a secret that has been overwritten cannot be recovered from its successor.
  unsigned char client_app_traffic_secret[EVP_MAX_MD_SIZE_TLS];
  unsigned char server_app_traffic_secret[EVP_MAX_MD_SIZE_TLS];
  unsigned char exporter_master_secret[EVP_MAX_MD_SIZE_TLS];
  unsigned char early_exporter_master_secret[EVP_MAX_MD_SIZE_TLS];
  EVP_CIPHER_CTX* enc_read_ctx;
  unsigned char read_iv[16];
  EVP_MD_CTX* read_hash;
  COMP_CTX* compress;
  COMP_CTX* expand;
  EVP_CIPHER_CTX* enc_write_ctx;
  unsigned char write_iv[16];
  EVP_MD_CTX* write_hash;
  // This holder supplies the connection's security level and callback as well as its certificates.
  // ssl_set_masks and SSL_check_private_key tolerate null here; ssl_security does not.
  CERT* cert;
  unsigned char cert_verify_hash[EVP_MAX_MD_SIZE_TLS];
  std::size_t cert_verify_hash_len;
  // TLS 1.3 permits at most one HelloRetryRequest in a handshake, so the connection has to
  // remember that one took place.
  std::int32_t hello_retry_request;
  std::size_t sid_ctx_length;
  unsigned char sid_ctx[SSL_MAX_SID_CTX_LENGTH];
  // May be null, as the accessors in ssl/ssl_peer.cpp allow for. The peer certificate and chain
  // hang off the session, so replacing it changes what those accessors return.
  SSL_SESSION* session;
  SSL_SESSION* psksession;
  unsigned char* psksession_id;
  std::size_t psksession_id_len;
  GEN_SESSION_CB generate_session_id;
  // Borrows the session-context constant for its size; 32 bytes is also the longest session ID TLS
  // allows.
  unsigned char tmp_session_id[SSL_MAX_SID_CTX_LENGTH];
  std::size_t tmp_session_id_len;
  std::uint32_t verify_mode;
  SSL_verify_cb verify_callback;
  SSL_info_cb info_callback;
  std::int32_t error;
  std::int32_t error_code;
  SSL_psk_client_cb_func psk_client_callback;
  SSL_psk_server_cb_func psk_server_callback;
  SSL_psk_find_session_cb_func psk_find_session_cb;
  SSL_psk_use_session_cb_func psk_use_session_cb;
  SSL_CTX* ctx;
  STACK_OF(X509) * verified_chain;
  std::int32_t verify_result;
  CRYPTO_EX_DATA ex_data;
  STACK_OF(X509_NAME) * ca_names;
  STACK_OF(X509_NAME) * client_ca_names;
  std::int32_t references;
  std::uint32_t options;
  std::uint32_t mode;
  std::int32_t min_proto_version;
  std::int32_t max_proto_version;
  std::uint32_t max_cert_list;
  std::int32_t first_packet;
  std::int32_t client_version;
  std::uint32_t split_send_fragment;
  std::uint32_t max_send_fragment;
  std::uint32_t max_pipelines;
  ssl_ext_st ext;
  CLIENTHELLO_MSG* clienthello;
  std::int32_t servername_done;
  ssl_ct_validation_cb ct_validation_callback;
  void* ct_validation_callback_arg;
  TOLVANE_STACK* scts;  // of SCT
  std::int32_t scts_parsed;
  SSL_CTX* session_ctx;
  TOLVANE_STACK* srtp_profiles;
  void* srtp_profile;
  std::int32_t renegotiate;
  std::int32_t key_update;
  std::int32_t post_handshake_auth;
  std::int32_t pha_enabled;
  // A TLS 1.3 client returns the context of a CertificateRequest in its Certificate message, so
  // the bytes must be kept until the answer has been handled. The protocol limits them to 255.
  std::uint8_t* pha_context;
  std::size_t pha_context_len;
  std::int32_t certreqs_sent;
  // The signature in post-handshake authentication covers the main handshake's transcript as well
  // as the new messages, so a digest state has to outlast the handshake.
  EVP_MD_CTX* pha_dgst;
  SRP_CTX srp_ctx;
  SSL_not_resumable_cb not_resumable_session_cb;
  RECORD_LAYER rlayer;
  SSL_pem_password_cb default_passwd_callback;
  void* default_passwd_callback_userdata;
  ASYNC_JOB* job;
  ASYNC_WAIT_CTX* waitctx;
  std::size_t asyncrw;
  std::uint32_t max_early_data;
  std::uint32_t recv_max_early_data;
  std::uint32_t early_data_count;
  SSL_record_padding_cb record_padding_cb;
  void* record_padding_arg;
  std::size_t block_padding;
  CRYPTO_RWLOCK* lock;
  std::size_t num_tickets;
  std::size_t sent_tickets;
  // In TLS 1.3 a ticket's PSK is derived from the resumption master secret and the ticket's nonce.
  // The nonce must differ between tickets of one connection, or two tickets would carry the same
  // PSK.
  std::uint64_t next_ticket_nonce;
  SSL_allow_early_data_cb_fn allow_early_data_cb;
  void* allow_early_data_cb_data;
  const SIGALG_LOOKUP** shared_sigalgs;
  std::size_t shared_sigalgslen;
};

// A connection is DTLS when its encryption record says so, and TLS 1.3 when
// it is not DTLS and its method's version is above TLS 1.2 and not the
// any-version word.
inline bool SSL_IS_DTLS(const SSL* s) {
  // Needs both s->method and its ssl3_enc to be set.
  return (s->method->ssl3_enc->enc_flags & SSL_ENC_FLAG_DTLS) != 0;
}
inline bool SSL_IS_TLS13(const SSL* s) {
  // The DTLS test has to take part because DTLS numbers such as 0xfefd are above 0x303 too. For
  // TLS methods, 0x303 gives false, 0x304 gives true, and 0x10000 is turned away by the last
  // comparison.
  return !SSL_IS_DTLS(s) && s->method->version > 0x303 &&
         s->method->version != TLS_ANY_VERSION;
}

// The refusing operations of the method records.
int ssl_undefined_function(SSL* s);
// Takes no argument, which makes it fit slots such as num_ciphers and ssl_version;
// ssl_undefined_function fits those that take an SSL pointer.
int ssl_undefined_void_function(void);
int ssl_undefined_const_function(const SSL* s);
int ssl_bad_method(int ver);

// The method records that are not exported by name.
const SSL_METHOD* tlsv1_3_method(void);
const SSL_METHOD* tlsv1_2_method(void);
const SSL_METHOD* tlsv1_1_method(void);
const SSL_METHOD* tlsv1_3_server_method(void);
const SSL_METHOD* tlsv1_2_server_method(void);
const SSL_METHOD* tlsv1_1_server_method(void);
const SSL_METHOD* tlsv1_3_client_method(void);
const SSL_METHOD* tlsv1_2_client_method(void);
const SSL_METHOD* tlsv1_1_client_method(void);
const SSL_METHOD* dtlsv1_method(void);
const SSL_METHOD* dtlsv1_2_method(void);
const SSL_METHOD* dtlsv1_server_method(void);
const SSL_METHOD* dtlsv1_2_server_method(void);
const SSL_METHOD* dtlsv1_client_method(void);
// Declared for the client role alone. The version it is named after appears as 0x100 in
// ssl/ssl_sec.cpp, outside the falling order of the other DTLS numbers.
const SSL_METHOD* dtls_bad_ver_client_method(void);
const SSL_METHOD* dtlsv1_2_client_method(void);

// The generic control operations of contexts and connections, and the
// method's control operations every record uses.
long ssl3_ctrl(SSL* s, int cmd, long larg, void* parg);
long ssl3_ctx_ctrl(SSL_CTX* ctx, int cmd, long larg, void* parg);
long ssl3_callback_ctrl(SSL* s, int cmd, void (*fp)(void));
long ssl3_ctx_callback_ctrl(SSL_CTX* ctx, int cmd, void (*fp)(void));

// Write buffering during handshakes.
int ssl_init_wbio_buffer(SSL* s);
int ssl_free_wbio_buffer(SSL* s);

// Clears the record protection of a connection (ciphers, compression, MACs).
void ssl_clear_cipher_ctx(SSL* s);
