// The TLS context: creation with its defaults, references and release.
#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"
#include "ssl/session_local.h"
#include "ssl/ssl_ciph_ctx.h"
#include "ssl/ssl_mcnf.h"
#include "tolvane/ct.h"
#include "tolvane/engine.h"
#include "tolvane/rand.h"

namespace {

// Builds an SSL_CTX from a method table, counts its holders and tears it down when the last one
// lets go. SSL_CTX_new starts from zeroed memory, sets one reference and a lock, then adds the
// owned parts in turn. A step that fails once the lock exists hands the half-built context to
// SSL_CTX_free, so the release code has to cope with parts that are still null. A new owned field
// therefore needs a step in both functions. The lock guards the reference count and is freed just
// before the memory itself.
constexpr const char* source_path = "ssl/ssl_ctx";

void raise(int reason) { err_raise(ERR_LIB_SSL, SSL_F_SSL_CTX_NEW, reason, source_path); }

// The hash table passes untyped pointers, so this pair casts them back. The two must agree:
// sessions that compare equal have to hash alike, or lookups miss them.
unsigned long session_hash(const void* item) {
  return ssl_session_hash(static_cast<const SSL_SESSION*>(item));
}
int session_cmp(const void* stored, const void* key) {
  return ssl_session_cmp(static_cast<const SSL_SESSION*>(stored),
                         static_cast<const SSL_SESSION*>(key));
}

// The parts that come from families of their own; false with the error
// raised when one of them cannot be made.
bool create_parts(SSL_CTX* ret) {
  // Each part goes straight into its field, so a later failure leaves the earlier ones where
  // SSL_CTX_free finds them; nothing is undone here.
  if ((ret->cert = ssl_cert_new()) == nullptr) return false;
  if ((ret->sessions = TOLVANE_LH_new(session_hash, session_cmp)) == nullptr) return false;
  if ((ret->cert_store = X509_STORE_new()) == nullptr) return false;
  if ((ret->ctlog_store = CTLOG_STORE_new()) == nullptr) return false;
  return true;
}

}  // namespace

// The caller receives the single reference, or null on failure. The method table is kept by
// pointer, so it must outlive the context.
extern "C" SSL_CTX* SSL_CTX_new(const SSL_METHOD* meth) {
  if (meth == nullptr) {
    raise(SSL_R_NULL_SSL_METHOD_PASSED);
    return nullptr;
  }
  if (!TOLVANE_init_ssl(TOLVANE_INIT_LOAD_SSL_STRINGS, nullptr)) return nullptr;
  // Declared ahead of the first goto, because C++ forbids jumping past an initialisation. It is
  // still null if the index check below fails, which SSL_CTX_free accepts.
  SSL_CTX* ret = nullptr;
  if (SSL_get_ex_data_X509_STORE_CTX_idx() < 0) {
    raise(SSL_R_X509_VERIFICATION_SETUP_PROBLEMS);
    goto err;
  }
  ret = static_cast<SSL_CTX*>(CRYPTO_zalloc(sizeof(SSL_CTX), source_path, __LINE__));
  if (ret == nullptr) goto err;
  ret->method = meth;
  ret->min_proto_version = 0;
  ret->max_proto_version = 0;
  ret->mode = SSL_MODE_AUTO_RETRY;
  ret->session_cache_mode = SSL_SESS_CACHE_SERVER;
  ret->session_cache_size = SSL_SESSION_CACHE_MAX_SIZE_DEFAULT;
  ret->references = 1;
  ret->lock = CRYPTO_THREAD_lock_new();
  // SSL_CTX_free drops the count through this lock, so without one the bare structure is freed
  // directly; it owns nothing else yet.
  if (ret->lock == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    CRYPTO_free(ret, source_path, __LINE__);
    return nullptr;
  }
  ret->verify_mode = SSL_VERIFY_NONE;
  ret->max_cert_list = SSL_MAX_CERT_LIST_DEFAULT;
  ret->session_timeout = static_cast<std::int32_t>(meth->get_timeout());
  if (!create_parts(ret)) goto err;
  // Jumps to err2 to skip the out-of-memory reason that err would add.
  if (!ssl_ctx_set_default_suites(ret)) goto err2;
  if ((ret->param = X509_VERIFY_PARAM_new()) == nullptr) goto err;
  if ((ret->md5 = EVP_get_digestbyname("ssl3-md5")) == nullptr) {
    raise(SSL_R_UNABLE_TO_LOAD_SSL3_MD5_ROUTINES);
    goto err2;
  }
  if ((ret->sha1 = EVP_get_digestbyname("ssl3-sha1")) == nullptr) {
    raise(SSL_R_UNABLE_TO_LOAD_SSL3_SHA1_ROUTINES);
    goto err2;
  }
  if ((ret->ca_names = sk_X509_NAME_new_null()) == nullptr) goto err;
  if ((ret->client_ca_names = sk_X509_NAME_new_null()) == nullptr) goto err;
  if (!CRYPTO_new_ex_data(CRYPTO_EX_INDEX_SSL_CTX, ret, &ret->ex_data)) goto err;
  ret->ticket_keys = static_cast<SSL_CTX_EXT_SECURE*>(
      CRYPTO_secure_zalloc(sizeof(SSL_CTX_EXT_SECURE), source_path, __LINE__));
  if (ret->ticket_keys == nullptr) goto err;
  // DTLS methods keep a null compression list. For the others the list is borrowed, which is why
  // SSL_CTX_free only clears the pointer.
  if ((meth->ssl3_enc->enc_flags & SSL_ENC_FLAG_DTLS) == 0) {
    ret->comp_methods = SSL_COMP_get_compression_methods();
  }
  ret->max_send_fragment = SSL3_RT_MAX_PLAIN_LENGTH;
  ret->split_send_fragment = SSL3_RT_MAX_PLAIN_LENGTH;
  // Tickets are optional: the first call that fails ends the chain, turns tickets off and lets
  // creation go on. The cookie key below has no such fallback and fails the whole context.
  if (RAND_bytes(ret->tick_key_name, sizeof(ret->tick_key_name)) <= 0 ||
      RAND_priv_bytes(ret->ticket_keys->tick_hmac_key,
                      sizeof(ret->ticket_keys->tick_hmac_key)) <= 0 ||
      RAND_priv_bytes(ret->ticket_keys->tick_aes_key,
                      sizeof(ret->ticket_keys->tick_aes_key)) <= 0) {
    ret->options |= SSL_OP_NO_TICKET;
  }
  if (RAND_priv_bytes(ret->cookie_hmac_key, sizeof(ret->cookie_hmac_key)) <= 0) goto err;
  if (!SSL_CTX_SRP_CTX_init(ret)) goto err;
  ret->status_type = -1;
  ret->recv_max_early_data = SSL3_RT_MAX_PLAIN_LENGTH;
  // Or-ed in, not assigned, so that an SSL_OP_NO_TICKET set above survives.
  ret->options |= SSL_OP_NO_COMPRESSION | SSL_OP_ENABLE_MIDDLEBOX_COMPAT |
                  SSL_OP_LEGACY_SERVER_CONNECT;
  ret->max_early_data = 0;
  ret->num_tickets = 2;
  // A system section that is missing or fails leaves the defaults.
  ssl_ctx_apply_system_config(ret);
  return ret;

err:
  raise(ERR_R_MALLOC_FAILURE);
err2:
  SSL_CTX_free(ret);
  return nullptr;
}

extern "C" int SSL_CTX_up_ref(SSL_CTX* ctx) {
  int i = 0;
  if (CRYPTO_atomic_add(&ctx->references, 1, &i, ctx->lock) <= 0) return 0;
  // The caller must already hold a reference, so a valid call ends above 1: a count of 1 becomes 2
  // and gives success, while a count of 0 becomes 1 and is reported as failure.
  return i > 1 ? 1 : 0;
}

// With two holders the first call takes the count from 2 to 1 and returns; the second reaches 0
// and destroys the context.
extern "C" void SSL_CTX_free(SSL_CTX* a) {
  if (a == nullptr) return;
  int i = 0;
  CRYPTO_atomic_add(&a->references, -1, &i, a->lock);
  if (i > 0) return;
  X509_VERIFY_PARAM_free(a->param);
  CRYPTO_free(a->dane.mdevp, source_path, __LINE__);
  a->dane.mdevp = nullptr;
  CRYPTO_free(a->dane.mdord, source_path, __LINE__);
  a->dane.mdord = nullptr;
  a->dane.mdmax = 0;
  // Removal callbacks may use the extra data, so the cache goes first.
  if (a->sessions != nullptr) SSL_CTX_flush_sessions(a, 0);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_SSL_CTX, a, &a->ex_data);
  TOLVANE_LH_free(a->sessions);
  X509_STORE_free(a->cert_store);
  if (a->ctlog_store != nullptr) CTLOG_STORE_free(a->ctlog_store);
  // For the cipher lists only the stacks are freed; the name and certificate stacks further down
  // release their elements too.
  sk_SSL_CIPHER_free(a->cipher_list);
  sk_SSL_CIPHER_free(a->cipher_list_by_id);
  sk_SSL_CIPHER_free(a->tls13_ciphersuites);
  ssl_cert_free(a->cert);
  sk_X509_NAME_pop_free(a->ca_names, X509_NAME_free);
  sk_X509_NAME_pop_free(a->client_ca_names, X509_NAME_free);
  sk_X509_pop_free(a->extra_certs, X509_free);
  a->comp_methods = nullptr;
  TOLVANE_sk_free(a->srtp_profiles);
  SSL_CTX_SRP_CTX_free(a);
  ENGINE_finish(a->client_cert_engine);
  CRYPTO_free(a->ecpointformats, source_path, __LINE__);
  CRYPTO_free(a->supportedgroups, source_path, __LINE__);
  CRYPTO_free(a->alpn, source_path, __LINE__);
  // Pairs with CRYPTO_secure_zalloc and wipes the ticket keys before the memory is given back.
  CRYPTO_secure_clear_free(a->ticket_keys, sizeof(*a->ticket_keys), source_path, __LINE__);
  CRYPTO_THREAD_lock_free(a->lock);
  CRYPTO_free(a, source_path, __LINE__);
}
