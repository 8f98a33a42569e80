// The TLS state record of a connection (`s3`) with its per-handshake
// sub-record, and the protocol operations every TLS and DTLS method record
// shares: state set-up and release, application read and write, shutdown,
// renegotiation, handshake framing, suite choice, hello random, master
// secret, ephemeral keys and key agreement.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ssl/cert_local.h"
#include "ssl/ssl_local.h"

inline constexpr std::size_t SSL3_RANDOM_SIZE = 32;

// The pseudo message type of ChangeCipherSpec in the handshake writer.
inline constexpr int SSL3_MT_CHANGE_CIPHER_SPEC = 0x0101;

// The state of the handshake in progress.
struct ssl3_handshake_tmp {
  unsigned char finish_md[EVP_MAX_MD_SIZE * 2];
  std::size_t finish_md_len;
  unsigned char peer_finish_md[EVP_MAX_MD_SIZE * 2];
  std::size_t peer_finish_md_len;
  std::size_t message_size;
  std::int32_t message_type;
  const SSL_CIPHER* new_cipher;
  EVP_PKEY* pkey;  // own ephemeral key
  std::int32_t cert_req;
  std::uint8_t* ctype;
  std::size_t ctype_len;
  STACK_OF(X509_NAME) * peer_ca_names;
  std::size_t key_block_length;
  unsigned char* key_block;
  const EVP_CIPHER* new_sym_enc;
  const EVP_MD* new_hash;
  std::int32_t new_mac_pkey_type;
  std::size_t new_mac_secret_size;
  const SSL_COMP* new_compression;
  std::int32_t cert_request;
  unsigned char* ciphers_raw;
  std::size_t ciphers_rawlen;
  unsigned char* pms;
  std::size_t pmslen;
  unsigned char* psk;
  std::size_t psklen;
  const SIGALG_LOOKUP* sigalg;
  CERT_PKEY* cert;
  std::uint16_t* peer_sigalgs;
  std::uint16_t* peer_cert_sigalgs;
  std::size_t peer_sigalgslen;
  std::size_t peer_cert_sigalgslen;
  const SIGALG_LOOKUP* peer_sigalg;
  std::uint32_t valid_flags[SSL_PKEY_NUM];
  std::uint32_t mask_k;
  std::uint32_t mask_a;
  std::int32_t min_ver;
  std::int32_t max_ver;
};

struct ssl3_state_st {
  std::int32_t flags;
  std::size_t read_mac_secret_size;
  unsigned char read_mac_secret[EVP_MAX_MD_SIZE];
  std::size_t write_mac_secret_size;
  unsigned char write_mac_secret[EVP_MAX_MD_SIZE];
  unsigned char server_random[SSL3_RANDOM_SIZE];
  unsigned char client_random[SSL3_RANDOM_SIZE];
  std::int32_t need_empty_fragments;
  std::int32_t empty_fragment_done;
  BIO* handshake_buffer;
  EVP_MD_CTX* handshake_dgst;
  std::int32_t change_cipher_spec;
  std::int32_t warn_alert;
  std::int32_t fatal_alert;
  std::int32_t alert_dispatch;
  unsigned char send_alert[2];  // level, description
  std::int32_t renegotiate;
  std::int32_t total_renegotiations;
  std::int32_t num_renegotiations;
  std::int32_t in_read_app_data;
  ssl3_handshake_tmp tmp;
  unsigned char previous_client_finished[EVP_MAX_MD_SIZE];
  std::size_t previous_client_finished_len;
  unsigned char previous_server_finished[EVP_MAX_MD_SIZE];
  std::size_t previous_server_finished_len;
  std::int32_t send_connection_binding;
  std::int32_t npn_seen;
  unsigned char* alpn_selected;
  std::size_t alpn_selected_len;
  unsigned char* alpn_proposed;
  std::size_t alpn_proposed_len;
  std::int32_t alpn_sent;
  std::uint8_t is_fingerprinted_client;
  std::uint16_t group_id;
  EVP_PKEY* peer_tmp;
};
typedef struct ssl3_state_st SSL3_STATE;

static_assert(sizeof(void*) != 4 || sizeof(SSL3_STATE) == 860,
              "the TLS state record keeps the platform's layout");

extern "C" {
// State record lifecycle, for the method records' new, clear and free.
int ssl3_new_state(SSL* s);
int ssl3_clear_state(SSL* s);
void ssl3_free_state(SSL* s);

// Method-record slots: application data, shutdown, renegotiation.
int ssl3_read_app(SSL* s, void* buf, std::size_t len, std::size_t* readbytes);
int ssl3_peek_app(SSL* s, void* buf, std::size_t len, std::size_t* readbytes);
int ssl3_write_app(SSL* s, const void* buf, std::size_t len, std::size_t* written);
int ssl3_shutdown_tls(SSL* s);
int ssl3_renegotiate_request(SSL* s);
int ssl3_run_pending_renegotiation(SSL* s, int initok);

// Encryption-record slots of the stream protocols: handshake framing.
int ssl3_open_handshake_message(SSL* s, WPACKET* pkt, int htype);
int ssl3_write_handshake_message(SSL* s);

// The suite's digest flags as the negotiated version reads them (-1 before
// a suite is chosen), and the digest records they name.
long ssl_effective_digest_flags(const SSL* s);
const EVP_MD* ssl_transcript_digest(const SSL* s);
const EVP_MD* ssl_prf_digest(const SSL* s);
const EVP_MD* ssl_digest_by_index(int idx);

// The server's suite from the client's list; null when none is shared.
const SSL_CIPHER* ssl3_pick_suite(SSL* s, STACK_OF(SSL_CIPHER) * clnt,
                                  STACK_OF(SSL_CIPHER) * srvr);
// The certificate types of a CertificateRequest.
int ssl3_put_requested_cert_types(SSL* s, WPACKET* pkt);

// A client or server random; downgrade 1 or 2 writes the TLS 1.3
// downgrade sentinel into the last 8 bytes.
int ssl_make_hello_random(SSL* s, int server, unsigned char* result, std::size_t len,
                          int downgrade);

// Secrets and ephemeral keys.
int ssl_make_master_secret(SSL* s, unsigned char* pms, std::size_t pmslen, int free_pms);
EVP_PKEY* ssl_keygen_from_params(EVP_PKEY* pm);
EVP_PKEY* ssl_generate_pkey_group(SSL* s, std::uint16_t id);
EVP_PKEY* ssl_group_param_key(std::uint16_t id);
int ssl_derive(SSL* s, EVP_PKEY* privkey, EVP_PKEY* pubkey, int gensecret);
EVP_PKEY* ssl_wrap_dh_key(DH* dh);

// Handshake hash and record sizes.
int ssl_handshake_hash(SSL* s, unsigned char* out, std::size_t outlen, std::size_t* hashlen);
EVP_MD_CTX* ssl_replace_hash(EVP_MD_CTX** hash, const EVP_MD* md);
void ssl_clear_hash_ctx(EVP_MD_CTX** hash);
unsigned int ssl_get_max_send_fragment(const SSL* s);
unsigned int ssl_get_split_send_fragment(const SSL* s);
}
