// The settings operations of a connection.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/ssl_local.h"

namespace {

// Reads and writes the per-connection settings, mostly as plain fields of the connection that
// other code consults later. Settings about checking the peer's certificate, such as purpose,
// trust, host names and depth, live in the X509_VERIFY_PARAM at s->param and are forwarded there.
// Two callback setters go through SSL_callback_ctrl instead, so that the protocol method can store
// them. Setters that can refuse a value return 0 and leave the old one in place.
constexpr const char* source_path = "ssl/ssl_conn_settings";

}  // namespace

extern "C" {

int SSL_set_session_id_context(SSL* ssl, const unsigned char* sid_ctx, unsigned int sid_ctx_len) {
  if (sid_ctx_len > SSL_MAX_SID_CTX_LENGTH) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_SET_SESSION_ID_CONTEXT,
              SSL_R_SSL_SESSION_ID_CONTEXT_TOO_LONG, source_path);
    return 0;
  }
  // The length decides how much of sid_ctx counts, so a length of 0 clears the context although
  // the old bytes stay in the array.
  ssl->sid_ctx_length = sid_ctx_len;
  // With a zero length sid_ctx may be null, so memcpy is skipped.
  if (sid_ctx_len > 0) std::memcpy(ssl->sid_ctx, sid_ctx, sid_ctx_len);
  return 1;
}

int SSL_set_generate_session_id(SSL* s, GEN_SESSION_CB cb) {
  // The callback is replaced under the connection's lock, so a reader that takes the same lock
  // does not race with the change.
  CRYPTO_THREAD_write_lock(s->lock);
  s->generate_session_id = cb;
  CRYPTO_THREAD_unlock(s->lock);
  return 1;
}

int SSL_set_purpose(SSL* s, int purpose) { return X509_VERIFY_PARAM_set_purpose(s->param, purpose); }
int SSL_set_trust(SSL* s, int trust) { return X509_VERIFY_PARAM_set_trust(s->param, trust); }
int SSL_set1_param(SSL* ssl, X509_VERIFY_PARAM* vpm) { return X509_VERIFY_PARAM_set1(ssl->param, vpm); }
// Hands out the connection's own parameters: changes made through the pointer take effect on this
// connection, and the caller must not free it.
X509_VERIFY_PARAM* SSL_get0_param(SSL* ssl) { return ssl->param; }
int SSL_set1_host(SSL* s, const char* hostname) {
  // A length of 0 tells the verify code that hostname is null-terminated. The set1 form replaces
  // the names given before.
  return X509_VERIFY_PARAM_set1_host(s->param, hostname, 0);
}
int SSL_add1_host(SSL* s, const char* hostname) {
  // Adds to the accepted names instead of replacing them; a certificate that matches one of them
  // is enough.
  return X509_VERIFY_PARAM_add1_host(s->param, hostname, 0);
}
void SSL_set_hostflags(SSL* s, unsigned int flags) { X509_VERIFY_PARAM_set_hostflags(s->param, flags); }
const char* SSL_get0_peername(SSL* s) { return X509_VERIFY_PARAM_get0_peername(s->param); }

int SSL_get_verify_mode(const SSL* s) { return static_cast<int>(s->verify_mode); }
int SSL_get_verify_depth(const SSL* s) { return X509_VERIFY_PARAM_get_depth(s->param); }
SSL_verify_cb SSL_get_verify_callback(const SSL* s) { return s->verify_callback; }
void SSL_set_verify(SSL* s, int mode, SSL_verify_cb callback) {
  s->verify_mode = static_cast<std::uint32_t>(mode);
  // A null callback keeps the one already installed, so the mode can be changed alone. This call
  // cannot remove a callback.
  if (callback != nullptr) s->verify_callback = callback;
}
void SSL_set_verify_depth(SSL* s, int depth) { X509_VERIFY_PARAM_set_depth(s->param, depth); }

void SSL_set_read_ahead(SSL* s, int yes) { s->rlayer.read_ahead = yes; }
int SSL_get_read_ahead(const SSL* s) { return s->rlayer.read_ahead; }
long SSL_get_default_timeout(const SSL* s) { return s->method->get_timeout(); }
int SSL_want(const SSL* s) { return s->rwstate; }

// The connection's own list wins, and the context's list stands in when there is none. The stack
// stays the property of whichever object holds it.
STACK_OF(SSL_CIPHER) * SSL_get_cipher_stack(const SSL* s) {
  if (s == nullptr) return nullptr;
  if (s->cipher_list != nullptr) return s->cipher_list;
  return s->ctx != nullptr ? s->ctx->cipher_list : nullptr;
}
STACK_OF(SSL_CIPHER) * SSL_get_client_ciphers(const SSL* s) {
  // Only a server has a list received from its peer, so a client gets null.
  if (s == nullptr || !s->server) return nullptr;
  return s->peer_ciphers;
}

int SSL_version(const SSL* s) { return s->version; }
int SSL_get_client_version(const SSL* s) { return s->client_version; }
int SSL_session_reused(const SSL* s) { return s->hit; }
int SSL_is_server(const SSL* s) { return s->server; }
int SSL_is_dtls(const SSL* s) { return SSL_IS_DTLS(s) ? 1 : 0; }

void SSL_set_info_callback(SSL* ssl, SSL_info_cb cb) { ssl->info_callback = cb; }
SSL_info_cb SSL_get_info_callback(const SSL* ssl) { return ssl->info_callback; }
const COMP_METHOD* SSL_get_current_compression(const SSL* s) {
  // Null means that no compression is active for outgoing data.
  return s->compress != nullptr ? COMP_CTX_get_method(s->compress) : nullptr;
}
const COMP_METHOD* SSL_get_current_expansion(const SSL* s) {
  return s->expand != nullptr ? COMP_CTX_get_method(s->expand) : nullptr;
}

void SSL_set_quiet_shutdown(SSL* ssl, int mode) { ssl->quiet_shutdown = mode; }
int SSL_get_quiet_shutdown(const SSL* ssl) { return ssl->quiet_shutdown; }
// Replaces the whole mask and does not add to it: a flag missing from mode is cleared.
void SSL_set_shutdown(SSL* ssl, int mode) { ssl->shutdown = mode; }
int SSL_get_shutdown(const SSL* ssl) { return ssl->shutdown; }
// The result is kept in 32 bits, so higher bits of a wider long are dropped.
void SSL_set_verify_result(SSL* ssl, long v) { ssl->verify_result = static_cast<std::int32_t>(v); }
long SSL_get_verify_result(const SSL* ssl) { return ssl->verify_result; }

int SSL_set_ex_data(SSL* ssl, int idx, void* data) {
  return CRYPTO_set_ex_data(&ssl->ex_data, idx, data);
}
void* SSL_get_ex_data(const SSL* ssl, int idx) { return CRYPTO_get_ex_data(&ssl->ex_data, idx); }

void SSL_set_psk_client_callback(SSL* ssl, SSL_psk_client_cb_func cb) {
  ssl->psk_client_callback = cb;
}
void SSL_set_psk_server_callback(SSL* ssl, SSL_psk_server_cb_func cb) {
  ssl->psk_server_callback = cb;
}
void SSL_set_psk_find_session_callback(SSL* s, SSL_psk_find_session_cb_func cb) {
  s->psk_find_session_cb = cb;
}
void SSL_set_psk_use_session_callback(SSL* s, SSL_psk_use_session_cb_func cb) {
  s->psk_use_session_cb = cb;
}

void SSL_set_record_padding_callback(SSL* ssl, SSL_record_padding_cb cb) {
  ssl->record_padding_cb = cb;
}
void SSL_set_record_padding_callback_arg(SSL* ssl, void* arg) { ssl->record_padding_arg = arg; }
void* SSL_get_record_padding_callback_arg(const SSL* ssl) { return ssl->record_padding_arg; }
int SSL_set_block_padding(SSL* ssl, size_t block_size) {
  // Padding to a multiple of 1 adds nothing, so 1 is stored as 0, which is also what a block_size
  // of 0 stores. Larger sizes are kept up to the plaintext limit of a record, and anything beyond
  // it returns 0 with the old setting unchanged.
  if (block_size == 1) {
    ssl->block_padding = 0;
  } else if (block_size <= SSL3_RT_MAX_PLAIN_LENGTH) {
    ssl->block_padding = block_size;
  } else {
    return 0;
  }
  return 1;
}

int SSL_set_num_tickets(SSL* s, size_t num_tickets) {
  s->num_tickets = num_tickets;
  return 1;
}
size_t SSL_get_num_tickets(const SSL* s) { return s->num_tickets; }
int SSL_set_max_early_data(SSL* s, uint32_t max_early_data) {
  s->max_early_data = max_early_data;
  return 1;
}
uint32_t SSL_get_max_early_data(const SSL* s) { return s->max_early_data; }
int SSL_set_recv_max_early_data(SSL* s, uint32_t recv_max_early_data) {
  s->recv_max_early_data = recv_max_early_data;
  return 1;
}
uint32_t SSL_get_recv_max_early_data(const SSL* s) { return s->recv_max_early_data; }

unsigned long SSL_get_option_bits(const SSL* s) { return s->options; }
unsigned long SSL_set_options(SSL* s, unsigned long op) {
  // Adds bits to those already set and returns the resulting mask, not the previous one. With
  // options 0x1 and op 0x4 the result is 0x5.
  return s->options |= static_cast<std::uint32_t>(op);
}
unsigned long SSL_clear_options(SSL* s, unsigned long op) {
  // Clears just the bits named in op: options 0x5 with op 0x4 leaves 0x1, which is returned.
  return s->options &= ~static_cast<std::uint32_t>(op);
}

// The chain still belongs to the connection, and no reference is added for the caller.
STACK_OF(X509) * SSL_get0_verified_chain(const SSL* s) { return s->verified_chain; }
void SSL_set_msg_callback(SSL* ssl, SSL_msg_cb cb) { ssl->msg_callback = cb; }
void SSL_set_tmp_dh_callback(SSL* ssl, SSL_tmp_dh_cb dh) {
  // The callback travels as a generic function pointer and must be cast back to SSL_tmp_dh_cb
  // before it is called.
  SSL_callback_ctrl(ssl, SSL_CTRL_SET_TMP_DH_CB, reinterpret_cast<void (*)(void)>(dh));
}
void SSL_set_not_resumable_session_callback(SSL* ssl, SSL_not_resumable_cb cb) {
  SSL_callback_ctrl(ssl, SSL_CTRL_SET_NOT_RESUMABLE_SESS_CB, reinterpret_cast<void (*)(void)>(cb));
}

void SSL_set_default_passwd_cb(SSL* s, SSL_pem_password_cb cb) { s->default_passwd_callback = cb; }
void SSL_set_default_passwd_cb_userdata(SSL* s, void* u) { s->default_passwd_callback_userdata = u; }
SSL_pem_password_cb SSL_get_default_passwd_cb(SSL* s) { return s->default_passwd_callback; }
void* SSL_get_default_passwd_cb_userdata(SSL* s) { return s->default_passwd_callback_userdata; }

void SSL_set_post_handshake_auth(SSL* s, int val) { s->pha_enabled = val; }
void SSL_set_allow_early_data_cb(SSL* s, SSL_allow_early_data_cb_fn cb, void* arg) {
  // The callback and its argument are stored together, so a new callback does not keep the
  // argument of an earlier one.
  s->allow_early_data_cb = cb;
  s->allow_early_data_cb_data = arg;
}

// Kept for applications that still call it: it has no effect.
void SSL_set_ignored_value(SSL*, int) {}

}  // extern "C"
