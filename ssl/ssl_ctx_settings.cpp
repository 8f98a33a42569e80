// The settings operations of a context: plain fields, the verification
// parameters and the trust store.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/ssl_local.h"

namespace {

// Reads and writes the configuration of an SSL_CTX, either by plain field access or by forwarding
// to the verification parameters, the certificate store, the extra data or the callback control
// function. Only the session-id generator setter takes the context lock itself, so configuration
// should be finished before other threads use the context. Callbacks and their arguments are kept
// as raw pointers and must stay valid for as long as they may be used. Setters that cannot refuse
// their input return a fixed 1 or nothing.
constexpr const char* source_path = "ssl/ssl_ctx_settings";

}  // namespace

extern "C" {

const SSL_METHOD* SSL_CTX_get_ssl_method(const SSL_CTX* ctx) { return ctx->method; }

// Alone among these functions in accepting a null context, for which it answers null. The stack
// stays owned by the context and must not be freed by the caller.
STACK_OF(SSL_CIPHER) * SSL_CTX_get_ciphers(const SSL_CTX* ctx) {
  return ctx != nullptr ? ctx->cipher_list : nullptr;
}

// The bytes are copied, so the caller's buffer need not outlive the call. An oversized length is
// refused before any write, which leaves the previous value in force.
int SSL_CTX_set_session_id_context(SSL_CTX* ctx, const unsigned char* sid_ctx,
                                   unsigned int sid_ctx_len) {
  if (sid_ctx_len > SSL_MAX_SID_CTX_LENGTH) {
    err_raise(ERR_LIB_SSL, SSL_F_SSL_CTX_SET_SESSION_ID_CONTEXT,
              SSL_R_SSL_SESSION_ID_CONTEXT_TOO_LONG, source_path);
    return 0;
  }
  ctx->sid_ctx_length = sid_ctx_len;
  // Length 0 empties the value through the length field alone, so sid_ctx may then be null; memcpy
  // must not be given a null pointer even for zero bytes.
  if (sid_ctx_len > 0) std::memcpy(ctx->sid_ctx, sid_ctx, sid_ctx_len);
  return 1;
}

// Written under the context lock, so code that reads the callback under the same lock never races
// with the change.
int SSL_CTX_set_generate_session_id(SSL_CTX* ctx, GEN_SESSION_CB cb) {
  CRYPTO_THREAD_write_lock(ctx->lock);
  ctx->generate_session_id = cb;
  CRYPTO_THREAD_unlock(ctx->lock);
  return 1;
}

int SSL_CTX_set_purpose(SSL_CTX* ctx, int purpose) {
  return X509_VERIFY_PARAM_set_purpose(ctx->param, purpose);
}
int SSL_CTX_set_trust(SSL_CTX* ctx, int trust) {
  return X509_VERIFY_PARAM_set_trust(ctx->param, trust);
}
// Copies settings into the context's own parameter object; vpm remains the caller's.
int SSL_CTX_set1_param(SSL_CTX* ctx, X509_VERIFY_PARAM* vpm) {
  return X509_VERIFY_PARAM_set1(ctx->param, vpm);
}
// Hands out the context's own object without a reference: edits made through it change the
// context, and the caller must not free it.
X509_VERIFY_PARAM* SSL_CTX_get0_param(SSL_CTX* ctx) { return ctx->param; }

int SSL_CTX_get_verify_mode(const SSL_CTX* ctx) { return ctx->verify_mode; }
// The depth lives in the parameter object, not in a context field, so a depth set through
// SSL_CTX_get0_param shows up here too.
int SSL_CTX_get_verify_depth(const SSL_CTX* ctx) { return X509_VERIFY_PARAM_get_depth(ctx->param); }
SSL_verify_cb SSL_CTX_get_verify_callback(const SSL_CTX* ctx) {
  return ctx->default_verify_callback;
}
// Both values are replaced on each call, so passing a null callback removes the earlier one
// instead of keeping it.
void SSL_CTX_set_verify(SSL_CTX* ctx, int mode, SSL_verify_cb callback) {
  ctx->verify_mode = mode;
  ctx->default_verify_callback = callback;
}
void SSL_CTX_set_verify_depth(SSL_CTX* ctx, int depth) {
  X509_VERIFY_PARAM_set_depth(ctx->param, depth);
}
void SSL_CTX_set_cert_verify_callback(SSL_CTX* ctx, SSL_app_verify_cb cb, void* arg) {
  ctx->app_verify_callback = cb;
  ctx->app_verify_arg = arg;
}

// The callback and its user data have separate setters and may be set in either order; changing
// one leaves the other in place.
void SSL_CTX_set_default_passwd_cb(SSL_CTX* ctx, SSL_pem_password_cb cb) {
  ctx->default_passwd_callback = cb;
}
void SSL_CTX_set_default_passwd_cb_userdata(SSL_CTX* ctx, void* u) {
  ctx->default_passwd_callback_userdata = u;
}
SSL_pem_password_cb SSL_CTX_get_default_passwd_cb(SSL_CTX* ctx) {
  return ctx->default_passwd_callback;
}
void* SSL_CTX_get_default_passwd_cb_userdata(SSL_CTX* ctx) {
  return ctx->default_passwd_callback_userdata;
}

// The index should be one registered for CRYPTO_EX_INDEX_SSL_CTX, the class under which
// SSL_CTX_new created ex_data.
int SSL_CTX_set_ex_data(SSL_CTX* ctx, int idx, void* data) {
  return CRYPTO_set_ex_data(&ctx->ex_data, idx, data);
}
void* SSL_CTX_get_ex_data(const SSL_CTX* ctx, int idx) {
  return CRYPTO_get_ex_data(&ctx->ex_data, idx);
}

// Returns a borrowed pointer; a caller that keeps the store beyond the context's life needs a
// reference of its own.
X509_STORE* SSL_CTX_get_cert_store(const SSL_CTX* ctx) { return ctx->cert_store; }
// Takes over the caller's reference and drops the one on the old store. The old store is released
// first, so passing the store already installed requires an extra reference.
void SSL_CTX_set_cert_store(SSL_CTX* ctx, X509_STORE* store) {
  X509_STORE_free(ctx->cert_store);
  ctx->cert_store = store;
}
// The caller keeps its own reference. Counting up before the swap lets the current store be
// installed again: its count goes from 1 to 2 and back to 1.
void SSL_CTX_set1_cert_store(SSL_CTX* ctx, X509_STORE* store) {
  if (store != nullptr) X509_STORE_up_ref(store);
  SSL_CTX_set_cert_store(ctx, store);
}

int SSL_CTX_set_default_verify_paths(SSL_CTX* ctx) {
  return X509_STORE_set_default_paths(ctx->cert_store);
}

// The store's default directory and file; a lookup that cannot be added
// fails, a default location that cannot be read does not.
int SSL_CTX_set_default_verify_dir(SSL_CTX* ctx) {
  X509_LOOKUP* lookup = X509_STORE_add_lookup(ctx->cert_store, X509_LOOKUP_hash_dir());
  if (lookup == nullptr) return 0;
  X509_LOOKUP_ctrl(lookup, X509_L_ADD_DIR, nullptr, X509_FILETYPE_DEFAULT, nullptr);
  // This empties the thread's whole error queue, so errors that were waiting before the call are
  // lost along with those of the load.
  ERR_clear_error();
  return 1;
}
int SSL_CTX_set_default_verify_file(SSL_CTX* ctx) {
  X509_LOOKUP* lookup = X509_STORE_add_lookup(ctx->cert_store, X509_LOOKUP_file());
  if (lookup == nullptr) return 0;
  X509_LOOKUP_ctrl(lookup, X509_L_FILE_LOAD, nullptr, X509_FILETYPE_DEFAULT, nullptr);
  ERR_clear_error();
  return 1;
}
int SSL_CTX_load_verify_locations(SSL_CTX* ctx, const char* CAfile, const char* CApath) {
  return X509_STORE_load_locations(ctx->cert_store, CAfile, CApath);
}

// This is the live table, not a snapshot, and the context frees it.
TOLVANE_LHASH* SSL_CTX_sessions(SSL_CTX* ctx) { return ctx->sessions; }

void SSL_CTX_set_quiet_shutdown(SSL_CTX* ctx, int mode) { ctx->quiet_shutdown = mode; }
int SSL_CTX_get_quiet_shutdown(const SSL_CTX* ctx) { return ctx->quiet_shutdown; }

unsigned long SSL_CTX_get_options(const SSL_CTX* ctx) { return ctx->options; }
// Adds bits and returns the resulting set, not the previous one: with 0x1 set, adding 0x4 returns
// 0x5. The cast keeps the low 32 bits of op.
unsigned long SSL_CTX_set_options(SSL_CTX* ctx, unsigned long op) {
  return ctx->options |= static_cast<std::uint32_t>(op);
}
// Returns what is left: clearing 0x4 from 0x5 gives 0x1.
unsigned long SSL_CTX_clear_options(SSL_CTX* ctx, unsigned long op) {
  return ctx->options &= ~static_cast<std::uint32_t>(op);
}

void SSL_CTX_set_msg_callback(SSL_CTX* ctx, SSL_msg_cb cb) { ctx->msg_callback = cb; }
// The control function takes one generic function pointer type, so the callback is cast here and
// has to be cast back to its true type before it is called.
void SSL_CTX_set_tmp_dh_callback(SSL_CTX* ctx, SSL_tmp_dh_cb dh) {
  SSL_CTX_callback_ctrl(ctx, SSL_CTRL_SET_TMP_DH_CB, reinterpret_cast<void (*)(void)>(dh));
}
void SSL_CTX_set_not_resumable_session_callback(SSL_CTX* ctx, SSL_not_resumable_cb cb) {
  SSL_CTX_callback_ctrl(ctx, SSL_CTRL_SET_NOT_RESUMABLE_SESS_CB,
                        reinterpret_cast<void (*)(void)>(cb));
}

void SSL_CTX_set_psk_client_callback(SSL_CTX* ctx, SSL_psk_client_cb_func cb) {
  ctx->psk_client_callback = cb;
}
void SSL_CTX_set_psk_server_callback(SSL_CTX* ctx, SSL_psk_server_cb_func cb) {
  ctx->psk_server_callback = cb;
}
void SSL_CTX_set_psk_find_session_callback(SSL_CTX* ctx, SSL_psk_find_session_cb_func cb) {
  ctx->psk_find_session_cb = cb;
}
void SSL_CTX_set_psk_use_session_callback(SSL_CTX* ctx, SSL_psk_use_session_cb_func cb) {
  ctx->psk_use_session_cb = cb;
}

void SSL_CTX_set_record_padding_callback(SSL_CTX* ctx, SSL_record_padding_cb cb) {
  ctx->record_padding_cb = cb;
}
void SSL_CTX_set_record_padding_callback_arg(SSL_CTX* ctx, void* arg) {
  ctx->record_padding_arg = arg;
}
void* SSL_CTX_get_record_padding_callback_arg(const SSL_CTX* ctx) {
  return ctx->record_padding_arg;
}
// A block size of 1 would pad nothing, so it is stored as 0; an input of 0 reaches the next branch
// and is stored as 0 as well. A size such as 512 is kept as given, and one above
// SSL3_RT_MAX_PLAIN_LENGTH returns 0 with the old setting untouched.
int SSL_CTX_set_block_padding(SSL_CTX* ctx, size_t block_size) {
  if (block_size == 1) {
    ctx->block_padding = 0;
  } else if (block_size <= SSL3_RT_MAX_PLAIN_LENGTH) {
    ctx->block_padding = static_cast<std::uint32_t>(block_size);
  } else {
    return 0;
  }
  return 1;
}

int SSL_CTX_set_num_tickets(SSL_CTX* ctx, size_t num_tickets) {
  ctx->num_tickets = static_cast<std::uint32_t>(num_tickets);
  return 1;
}
size_t SSL_CTX_get_num_tickets(const SSL_CTX* ctx) { return ctx->num_tickets; }
int SSL_CTX_set_max_early_data(SSL_CTX* ctx, uint32_t max_early_data) {
  ctx->max_early_data = max_early_data;
  return 1;
}
uint32_t SSL_CTX_get_max_early_data(const SSL_CTX* ctx) { return ctx->max_early_data; }
// Kept apart from max_early_data and not compared with it, so changing one limit does not move the
// other.
int SSL_CTX_set_recv_max_early_data(SSL_CTX* ctx, uint32_t recv_max_early_data) {
  ctx->recv_max_early_data = recv_max_early_data;
  return 1;
}
uint32_t SSL_CTX_get_recv_max_early_data(const SSL_CTX* ctx) { return ctx->recv_max_early_data; }
void SSL_CTX_set_post_handshake_auth(SSL_CTX* ctx, int val) { ctx->pha_enabled = val; }

// Both callbacks share one data pointer and all three fields are overwritten, so replacing one
// callback means passing the other and the pointer again.
int SSL_CTX_set_session_ticket_cb(SSL_CTX* ctx, SSL_CTX_generate_session_ticket_fn gen_cb,
                                  SSL_CTX_decrypt_session_ticket_fn dec_cb, void* arg) {
  ctx->generate_ticket_cb = gen_cb;
  ctx->decrypt_ticket_cb = dec_cb;
  ctx->ticket_cb_data = arg;
  return 1;
}
void SSL_CTX_set_allow_early_data_cb(SSL_CTX* ctx, SSL_allow_early_data_cb_fn cb, void* arg) {
  ctx->allow_early_data_cb = cb;
  ctx->allow_early_data_cb_data = arg;
}
void SSL_CTX_set_next_protos_advertised_cb(SSL_CTX* ctx, SSL_npn_advertised_cb_fn cb, void* arg) {
  ctx->npn_advertised_cb = cb;
  ctx->npn_advertised_cb_arg = arg;
}
void SSL_CTX_set_next_proto_select_cb(SSL_CTX* ctx, SSL_npn_select_cb_fn cb, void* arg) {
  ctx->npn_select_cb = cb;
  ctx->npn_select_cb_arg = arg;
}
// ALPN has its own callback and argument fields, so setting them does not displace the NPN
// callbacks above.
void SSL_CTX_set_alpn_select_cb(SSL_CTX* ctx, SSL_alpn_select_cb_fn cb, void* arg) {
  ctx->alpn_select_cb = cb;
  ctx->alpn_select_cb_arg = arg;
}
void SSL_CTX_set_client_hello_cb(SSL_CTX* ctx, SSL_client_hello_cb_fn cb, void* arg) {
  ctx->client_hello_cb = cb;
  ctx->client_hello_cb_arg = arg;
}
// There is no argument pointer for this callback; it has to reach its state another way, for
// instance through the extra data.
void SSL_CTX_set_keylog_callback(SSL_CTX* ctx, SSL_CTX_keylog_cb_func cb) {
  ctx->keylog_callback = cb;
}
SSL_CTX_keylog_cb_func SSL_CTX_get_keylog_callback(const SSL_CTX* ctx) {
  return ctx->keylog_callback;
}

}  // extern "C"
