// The TLS connection: creation from a context, references, reset, role,
// method and context changes, duplication and release.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/record/record_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_dane_local.h"
#include "ssl/statem/statem_local.h"
#include "ssl/statem/statem_srvr_local.h"
#include "tolvane/ct.h"

namespace {

// Builds a connection from a context, lets it be reused or switched to another method or context,
// and tears it down with its last reference. SSL_new copies the settings, runs the method's
// ssl_new and finishes with SSL_clear, the same reset an application uses between connections. The
// connection holds two context references: ctx, which SSL_set_SSL_CTX can replace, and
// session_ctx, which stays and owns the session cache used. Whenever a change of method needs new
// per-method state, the old method's ssl_free runs before the pointer changes.
constexpr const char* source_path = "ssl/ssl_conn";

void raise(int func, int reason) { err_raise(ERR_LIB_SSL, func, reason, source_path); }

// Neither in init nor before its first message.
bool handshake_done(const SSL* s) {
  return s->statem.in_init == 0 && s->statem.hand_state != TLS_ST_BEFORE;
}

void* copy_bytes(const void* data, std::size_t len) {
  return CRYPTO_memdup(data, len, source_path, __LINE__);
}

// Copies of the context's settings; false when one cannot be made.
bool copy_from_context(SSL* s, SSL_CTX* ctx) {
  s->options = ctx->options;
  s->dane.flags = ctx->dane.flags;
  s->min_proto_version = ctx->min_proto_version;
  s->max_proto_version = ctx->max_proto_version;
  s->mode = ctx->mode;
  s->max_cert_list = ctx->max_cert_list;
  s->max_early_data = ctx->max_early_data;
  s->recv_max_early_data = ctx->recv_max_early_data;
  s->num_tickets = ctx->num_tickets;
  s->pha_enabled = ctx->pha_enabled;
  if (ctx->tls13_ciphersuites != nullptr &&
      (s->tls13_ciphersuites = sk_SSL_CIPHER_dup(ctx->tls13_ciphersuites)) == nullptr) {
    return false;
  }
  // The connection gets its own CERT, and SSL_set_SSL_CTX later replaces it as a whole.
  if (ctx->cert != nullptr && (s->cert = ssl_cert_dup(ctx->cert)) == nullptr) return false;
  s->rlayer.read_ahead = ctx->read_ahead;
  s->msg_callback = ctx->msg_callback;
  s->msg_callback_arg = ctx->msg_callback_arg;
  s->verify_mode = static_cast<std::uint32_t>(ctx->verify_mode);
  s->not_resumable_session_cb = ctx->not_resumable_session_cb;
  s->record_padding_cb = ctx->record_padding_cb;
  s->record_padding_arg = ctx->record_padding_arg;
  s->block_padding = ctx->block_padding;
  // The length is checked before it is taken over, because SSL_set_SSL_CTX later uses it to bound
  // a comparison of the array.
  if (ctx->sid_ctx_length > SSL_MAX_SID_CTX_LENGTH) return false;
  s->sid_ctx_length = ctx->sid_ctx_length;
  std::memcpy(s->sid_ctx, ctx->sid_ctx, sizeof(s->sid_ctx));
  s->verify_callback = ctx->default_verify_callback;
  s->generate_session_id = ctx->generate_session_id;
  if ((s->param = X509_VERIFY_PARAM_new()) == nullptr) return false;
  X509_VERIFY_PARAM_inherit(s->param, ctx->param);
  s->quiet_shutdown = ctx->quiet_shutdown;
  s->ext.max_fragment_len_mode = ctx->max_fragment_len_mode;
  s->max_send_fragment = ctx->max_send_fragment;
  s->split_send_fragment = ctx->split_send_fragment;
  s->max_pipelines = ctx->max_pipelines;
  // Must follow the copy of read_ahead above, which would otherwise overwrite it. More than one
  // pipeline turns reading ahead on whatever the context says.
  if (s->max_pipelines > 1) s->rlayer.read_ahead = 1;
  // Zero in the context means no preference, so the record layer's own value stays.
  if (ctx->default_read_buf_len > 0) s->rlayer.rbuf.default_len = ctx->default_read_buf_len;
  SSL_CTX_up_ref(ctx);
  s->ctx = ctx;
  s->ext.debug_cb = nullptr;
  s->ext.debug_arg = nullptr;
  s->ext.ticket_expected = 0;
  s->ext.status_type = ctx->status_type;
  s->ext.status_expected = 0;
  s->ext.ocsp = {};
  // A second reference, since SSL_free releases ctx and session_ctx separately even when they are
  // the same context.
  SSL_CTX_up_ref(ctx);
  s->session_ctx = ctx;
  if (ctx->ecpointformats != nullptr) {
    s->ext.ecpointformats =
        static_cast<unsigned char*>(copy_bytes(ctx->ecpointformats, ctx->ecpointformats_len));
    if (s->ext.ecpointformats == nullptr) return false;
    // The length is stored only once the copy exists, so it does not describe a null buffer.
    s->ext.ecpointformats_len = ctx->ecpointformats_len;
  }
  if (ctx->supportedgroups != nullptr) {
    // The stored length counts 16-bit group ids, not bytes: 4 groups copy 8 bytes.
    s->ext.supportedgroups = static_cast<std::uint16_t*>(
        copy_bytes(ctx->supportedgroups, ctx->supportedgroups_len * sizeof(std::uint16_t)));
    if (s->ext.supportedgroups == nullptr) return false;
    s->ext.supportedgroups_len = ctx->supportedgroups_len;
  }
  s->ext.npn = nullptr;
  if (ctx->alpn != nullptr) {
    s->ext.alpn = static_cast<unsigned char*>(copy_bytes(ctx->alpn, ctx->alpn_len));
    if (s->ext.alpn == nullptr) return false;
    s->ext.alpn_len = ctx->alpn_len;
  }
  s->verified_chain = nullptr;
  s->verify_result = 0;
  s->default_passwd_callback = ctx->default_passwd_callback;
  s->default_passwd_callback_userdata = ctx->default_passwd_callback_userdata;
  // Until here the method is null from the zeroed allocation. A copy that fails earlier therefore
  // makes run_method_free skip a method whose ssl_new has not run.
  s->method = ctx->method;
  // -1 means no key update is pending; 0 would be a real request type.
  s->key_update = -1;
  s->allow_early_data_cb = ctx->allow_early_data_cb;
  s->allow_early_data_cb_data = ctx->allow_early_data_cb_data;
  return true;
}

bool run_method_new(SSL* s) { return s->method->ssl_new(s) != 0; }

void run_method_free(SSL* s) {
  if (s->method != nullptr) s->method->ssl_free(s);
}

// Drops a session that was established and not closed cleanly from the
// session cache.
void drop_unclosed_session(SSL* s) {
  // A sent close_notify or an unfinished handshake leaves the cache alone; only an established
  // connection that ends without closing loses its entry.
  if (s->session == nullptr || (s->shutdown & SSL_SENT_SHUTDOWN) != 0 || !handshake_done(s)) {
    return;
  }
  // The session is looked for in session_ctx, not ctx, because ctx may have been replaced since
  // creation.
  remove_session_lock(s->session_ctx, s->session, 1);
}

}  // namespace

// Pointers are nulled after freeing, so the function can run repeatedly on one connection, as it
// does across SSL_clear, the role setters and SSL_free.
void ssl_clear_cipher_ctx(SSL* s) {
  EVP_CIPHER_CTX_free(s->enc_read_ctx);
  s->enc_read_ctx = nullptr;
  EVP_CIPHER_CTX_free(s->enc_write_ctx);
  s->enc_write_ctx = nullptr;
  EVP_MD_CTX_free(s->read_hash);
  s->read_hash = nullptr;
  EVP_MD_CTX_free(s->write_hash);
  s->write_hash = nullptr;
  COMP_CTX_free(s->compress);
  s->compress = nullptr;
  COMP_CTX_free(s->expand);
  s->expand = nullptr;
}

extern "C" SSL* SSL_new(SSL_CTX* ctx) {
  if (ctx == nullptr) {
    raise(SSL_F_SSL_NEW, SSL_R_NULL_SSL_CTX);
    return nullptr;
  }
  if (ctx->method == nullptr) {
    raise(SSL_F_SSL_NEW, SSL_R_SSL_CTX_HAS_NO_DEFAULT_SSL_VERSION);
    return nullptr;
  }
  auto* s = static_cast<SSL*>(CRYPTO_zalloc(sizeof(SSL), source_path, __LINE__));
  if (s == nullptr) goto err;
  s->references = 1;
  s->lock = CRYPTO_THREAD_lock_new();
  if (s->lock == nullptr) {
    // SSL_free cannot be used here, because it counts down through the missing lock. The memory is
    // freed directly, and the null pointer makes SSL_free at the label return at once.
    CRYPTO_free(s, source_path, __LINE__);
    s = nullptr;
    goto err;
  }
  RECORD_LAYER_init(&s->rlayer, s);
  s->dane.mdpth = -1;
  s->dane.pdpth = -1;
  if (!copy_from_context(s, ctx)) goto err;
  // Needs s->method, which copy_from_context sets near its end.
  if (!run_method_new(s)) goto err;
  // A method without a real accept function can only be a client. A method that can do both starts
  // as a server until SSL_set_connect_state says otherwise.
  s->server = ctx->method->ssl_accept == ssl_undefined_function ? 0 : 1;
  if (!SSL_clear(s)) goto err;
  if (!CRYPTO_new_ex_data(CRYPTO_EX_INDEX_SSL, s, &s->ex_data)) goto err;
  s->psk_client_callback = ctx->psk_client_callback;
  s->psk_server_callback = ctx->psk_server_callback;
  s->psk_find_session_cb = ctx->psk_find_session_cb;
  s->psk_use_session_cb = ctx->psk_use_session_cb;
  s->job = nullptr;
  s->ct_validation_callback = ctx->ct_validation_callback;
  s->ct_validation_callback_arg = ctx->ct_validation_callback_arg;
  return s;

// Reached with s null or with a reference count of 1, so SSL_free releases whatever has been
// built. Any failure on this path is reported as an allocation failure.
err:
  SSL_free(s);
  raise(SSL_F_SSL_NEW, ERR_R_MALLOC_FAILURE);
  return nullptr;
}

extern "C" int SSL_up_ref(SSL* s) {
  int i = 0;
  if (CRYPTO_atomic_add(&s->references, 1, &i, s->lock) <= 0) return 0;
  // The new count must exceed 1, since a caller has to hold a reference already in order to take
  // another.
  return i > 1 ? 1 : 0;
}

extern "C" void SSL_free(SSL* s) {
  if (s == nullptr) return;
  int i = 0;
  // Gives the count after the decrement; only the caller that brings it to 0 goes on to the
  // release.
  CRYPTO_atomic_add(&s->references, -1, &i, s->lock);
  if (i > 0) return;
  X509_VERIFY_PARAM_free(s->param);
  dane_final(&s->dane);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_SSL, s, &s->ex_data);
  // Comes before wbio is freed, because the write buffer sits on that BIO chain.
  ssl_free_wbio_buffer(s);
  BIO_free_all(s->wbio);
  s->wbio = nullptr;
  BIO_free_all(s->rbio);
  s->rbio = nullptr;
  BUF_MEM_free(s->init_buf);
  sk_SSL_CIPHER_free(s->cipher_list);
  sk_SSL_CIPHER_free(s->cipher_list_by_id);
  sk_SSL_CIPHER_free(s->tls13_ciphersuites);
  sk_SSL_CIPHER_free(s->peer_ciphers);
  // A connection freed while the ClientHello callback holds it waiting.
  clienthello_free(s->clienthello);
  if (s->session != nullptr) {
    // Must come before the session is freed and before session_ctx is released further down, as
    // the cache removal uses both.
    drop_unclosed_session(s);
    SSL_SESSION_free(s->session);
  }
  if (s->psksession != nullptr) SSL_SESSION_free(s->psksession);
  CRYPTO_free(s->psksession_id, source_path, __LINE__);
  ssl_clear_cipher_ctx(s);
  ssl_cert_free(s->cert);
  CRYPTO_free(s->shared_sigalgs, source_path, __LINE__);
  CRYPTO_free(s->ext.hostname, source_path, __LINE__);
  SSL_CTX_free(s->session_ctx);
  CRYPTO_free(s->ext.ecpointformats, source_path, __LINE__);
  CRYPTO_free(s->ext.peer_ecpointformats, source_path, __LINE__);
  CRYPTO_free(s->ext.supportedgroups, source_path, __LINE__);
  CRYPTO_free(s->ext.peer_supportedgroups, source_path, __LINE__);
  sk_X509_EXTENSION_pop_free(s->ext.ocsp.exts, X509_EXTENSION_free);
  sk_OCSP_RESPID_pop_free(s->ext.ocsp.ids, OCSP_RESPID_free);
  // The SCTs collected from the server belong to the connection.
  SCT_LIST_free(reinterpret_cast<STACK_OF(SCT)*>(s->scts));
  CRYPTO_free(s->ext.scts, source_path, __LINE__);
  CRYPTO_free(s->ext.ocsp.resp, source_path, __LINE__);
  CRYPTO_free(s->ext.alpn, source_path, __LINE__);
  CRYPTO_free(s->ext.tls13_cookie, source_path, __LINE__);
  CRYPTO_free(s->pha_context, source_path, __LINE__);
  EVP_MD_CTX_free(s->pha_dgst);
  sk_X509_NAME_pop_free(s->ca_names, X509_NAME_free);
  sk_X509_NAME_pop_free(s->client_ca_names, X509_NAME_free);
  sk_X509_pop_free(s->verified_chain, X509_free);
  // The method's own state goes while the connection's method pointer and context are still in
  // place.
  run_method_free(s);
  RECORD_LAYER_release(&s->rlayer);
  SSL_CTX_free(s->ctx);
  CRYPTO_free(s->ext.npn, source_path, __LINE__);
  TOLVANE_sk_free(s->srtp_profiles);
  // Released only at the end, together with the structure whose count it protects.
  CRYPTO_THREAD_lock_free(s->lock);
  CRYPTO_free(s, source_path, __LINE__);
}

extern "C" int SSL_clear(SSL* s) {
  if (s->method == nullptr) {
    raise(SSL_F_SSL_CLEAR, SSL_R_NO_METHOD_SPECIFIED);
    return 0;
  }
  // Tested before shutdown and the handshake state are reset below, since the test reads both. A
  // session that was closed properly stays attached and can be resumed by the next connection.
  if (s->session != nullptr && (s->shutdown & SSL_SENT_SHUTDOWN) == 0 && handshake_done(s)) {
    drop_unclosed_session(s);
    SSL_SESSION_free(s->session);
    s->session = nullptr;
  }
  if (s->psksession != nullptr) SSL_SESSION_free(s->psksession);
  s->psksession = nullptr;
  CRYPTO_free(s->psksession_id, source_path, __LINE__);
  s->psksession_id = nullptr;
  s->psksession_id_len = 0;
  s->hello_retry_request = 0;
  s->sent_tickets = 0;
  s->error = 0;
  s->hit = 0;
  s->shutdown = 0;
  // A renegotiation under way cannot be reset. The fields above have been cleared by then, so a
  // failed call does not leave the connection as it was.
  if (s->renegotiate) {
    raise(SSL_F_SSL_CLEAR, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  tolv_statem_clear(s);
  // Discards the version negotiated last time and goes back to the one the method starts from.
  s->version = s->method->version;
  s->client_version = s->version;
  s->rwstate = SSL_NOTHING;
  BUF_MEM_free(s->init_buf);
  s->init_buf = nullptr;
  ssl_clear_cipher_ctx(s);
  s->first_packet = 0;
  s->key_update = -1;
  EVP_MD_CTX_free(s->pha_dgst);
  s->pha_dgst = nullptr;
  dane_reset_match(&s->dane);
  // Moving from null drops the peer name kept from the previous verification.
  X509_VERIFY_PARAM_move_peername(s->param, nullptr);
  CRYPTO_free(s->shared_sigalgs, source_path, __LINE__);
  s->shared_sigalgs = nullptr;
  s->shared_sigalgslen = 0;
  // A method chosen for one connection does not outlive the reset: the context's method returns,
  // and its ssl_new takes the place of ssl_clear.
  if (s->method != s->ctx->method) {
    run_method_free(s);
    s->method = s->ctx->method;
    if (!run_method_new(s)) return 0;
  } else {
    if (!s->method->ssl_clear(s)) return 0;
  }
  RECORD_LAYER_clear(&s->rlayer);
  return 1;
}

extern "C" void SSL_set_connect_state(SSL* s) {
  s->server = 0;
  s->shutdown = 0;
  // Restarts the handshake state, so a role is to be chosen before the handshake and not during
  // it.
  tolv_statem_clear(s);
  s->handshake_func = s->method->ssl_connect;
  // Ciphers, digests and compression of an earlier connection must not carry over into the new
  // handshake.
  ssl_clear_cipher_ctx(s);
}

extern "C" void SSL_set_accept_state(SSL* s) {
  s->server = 1;
  s->shutdown = 0;
  tolv_statem_clear(s);
  s->handshake_func = s->method->ssl_accept;
  ssl_clear_cipher_ctx(s);
}

extern "C" int SSL_set_ssl_method(SSL* s, const SSL_METHOD* meth) {
  if (s->method == meth) return 1;
  const SSL_METHOD* old = s->method;
  int (*const hf)(SSL*) = s->handshake_func;
  int ret = 1;
  // Methods of the same version share the per-connection state, so swapping the pointer is enough.
  if (old->version == meth->version) {
    s->method = meth;
  } else {
    // Calls through s->method, so it has to run before the new method is stored.
    run_method_free(s);
    s->method = meth;
    ret = run_method_new(s) ? 1 : 0;
  }
  // The role carries over: a connection set to connect gets the new method's connect function, and
  // likewise for accept. A handshake function that matches neither, such as one not set yet, is
  // left alone.
  if (hf == old->ssl_connect) {
    s->handshake_func = meth->ssl_connect;
  } else if (hf == old->ssl_accept) {
    s->handshake_func = meth->ssl_accept;
  }
  // On failure the new method and handshake function are already in place.
  return ret;
}

extern "C" const SSL_METHOD* SSL_get_ssl_method(const SSL* s) { return s->method; }
extern "C" SSL_CTX* SSL_get_SSL_CTX(const SSL* ssl) { return ssl->ctx; }

extern "C" SSL_CTX* SSL_set_SSL_CTX(SSL* ssl, SSL_CTX* ctx) {
  if (ssl->ctx == ctx) return ssl->ctx;
  // Null asks for the context the connection was created from.
  if (ctx == nullptr) ctx = ssl->session_ctx;
  // The new CERT is completed before anything in the connection changes, so both failure returns
  // leave it as it was.
  CERT* new_cert = ssl_cert_dup(ctx->cert);
  if (new_cert == nullptr) return nullptr;
  // The extensions of the running handshake stay marked as they were.
  if (!custom_exts_copy_flags(&new_cert->custext, &ssl->cert->custext)) {
    ssl_cert_free(new_cert);
    return nullptr;
  }
  ssl_cert_free(ssl->cert);
  ssl->cert = new_cert;
  // The session id context follows the new context only while it still equals the old context's.
  // One that the application set to something different on the connection is kept.
  if (ssl->ctx != nullptr && ssl->sid_ctx_length == ssl->ctx->sid_ctx_length &&
      std::memcmp(ssl->sid_ctx, ssl->ctx->sid_ctx, ssl->sid_ctx_length) == 0) {
    ssl->sid_ctx_length = ctx->sid_ctx_length;
    std::memcpy(ssl->sid_ctx, ctx->sid_ctx, sizeof(ssl->sid_ctx));
  }
  // Taken before the old reference is dropped, because both can be the same context when null
  // falls back to session_ctx.
  SSL_CTX_up_ref(ctx);
  SSL_CTX_free(ssl->ctx);
  ssl->ctx = ctx;
  return ssl->ctx;
}

extern "C" int SSL_copy_session_state(SSL* to, const SSL* from) {
  if (!SSL_set_session(to, from->session)) return 0;
  if (to->method != from->method) {
    run_method_free(to);
    to->method = from->method;
    if (!run_method_new(to)) return 0;
  }
  int refs = 0;
  // The CERT is shared here, not duplicated, so a later change through one connection shows in the
  // other. The reference is taken before the old CERT is freed, in case both connections already
  // share it.
  CRYPTO_atomic_add(&from->cert->references, 1, &refs, from->cert->lock);
  ssl_cert_free(to->cert);
  to->cert = from->cert;
  return SSL_set_session_id_context(to, from->sid_ctx,
                                    static_cast<unsigned int>(from->sid_ctx_length));
}
