// The certificate holder's life cycle: creation, the deep copy a connection
// gets of its context's holder, references and release, and the store and
// callback settings.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "ssl/cert_local.h"

namespace {

// Manages a reference-counted holder of certificates, keys and related settings. Creation and
// duplication both start from zeroed memory with one reference and a lock of their own, and
// ssl_cert_free tears everything down when the last reference goes. Duplication shares
// certificates, keys and stores by raising their counts, but copies plain byte and code arrays.
// Because untouched fields are null, a half-built duplicate can be handed to the same release
// function.
constexpr const char* source_path = "ssl/ssl_cert";

void raise(int func, int reason) { err_raise(ERR_LIB_SSL, func, reason, source_path); }

// Every pointer is nulled after its release, so the slot can be filled again or cleared a second
// time.
void free_slot(CERT_PKEY* cpk) {
  X509_free(cpk->x509);
  cpk->x509 = nullptr;
  EVP_PKEY_free(cpk->privatekey);
  cpk->privatekey = nullptr;
  sk_X509_pop_free(cpk->chain, X509_free);
  cpk->chain = nullptr;
  CRYPTO_free(cpk->serverinfo, source_path, __LINE__);
  cpk->serverinfo = nullptr;
  cpk->serverinfo_length = 0;
}

// A copy of a 16-bit code list; an absent list stays absent.
bool copy_codes(std::uint16_t** to, std::uint32_t* to_len, const std::uint16_t* from, std::uint32_t len) {
  // Succeeds without writing, relying on the target being zeroed already.
  if (from == nullptr) return true;
  *to = static_cast<std::uint16_t*>(
      CRYPTO_memdup(from, static_cast<std::size_t>(len) * sizeof(*from), source_path, __LINE__));
  // The length is set only once the copy exists. It counts codes, not bytes: 3 codes copy 6 bytes
  // and store 3.
  if (*to == nullptr) return false;
  *to_len = len;
  return true;
}

// Copies slot i of cert into ret; false with the error raised.
bool copy_slot(CERT_PKEY* rpk, const CERT_PKEY* cpk) {
  // Certificate and key are shared, so each needs its own reference for the later release of both
  // holders.
  if (cpk->x509 != nullptr) {
    rpk->x509 = cpk->x509;
    X509_up_ref(rpk->x509);
  }
  if (cpk->privatekey != nullptr) {
    rpk->privatekey = cpk->privatekey;
    EVP_PKEY_up_ref(rpk->privatekey);
  }
  // The chain gets a new stack whose certificates are shared by reference.
  if (cpk->chain != nullptr && (rpk->chain = X509_chain_up_ref(cpk->chain)) == nullptr) {
    raise(SSL_F_SSL_CERT_DUP, ERR_R_MALLOC_FAILURE);
    return false;
  }
  if (cpk->serverinfo != nullptr) {
    rpk->serverinfo =
        static_cast<unsigned char*>(CRYPTO_memdup(cpk->serverinfo, cpk->serverinfo_length, source_path, __LINE__));
    if (rpk->serverinfo == nullptr) {
      raise(SSL_F_SSL_CERT_DUP, ERR_R_MALLOC_FAILURE);
      return false;
    }
    rpk->serverinfo_length = cpk->serverinfo_length;
  }
  return true;
}

}  // namespace

extern "C" {

CERT* ssl_cert_new(void) {
  CERT* ret = static_cast<CERT*>(CRYPTO_zalloc(sizeof(CERT), source_path, __LINE__));
  if (ret == nullptr) {
    raise(SSL_F_SSL_CERT_NEW, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // The current slot must point somewhere valid from the start; RSA is the initial choice.
  ret->key = &ret->pkeys[SSL_PKEY_RSA];
  ret->references = 1;
  ret->sec_cb = ssl_security_default_callback;
  ret->sec_level = 1;
  ret->sec_ex = nullptr;
  ret->lock = CRYPTO_THREAD_lock_new();
  if (ret->lock == nullptr) {
    raise(SSL_F_SSL_CERT_NEW, ERR_R_MALLOC_FAILURE);
    // Freed directly, since ssl_cert_free needs the lock for its count.
    CRYPTO_free(ret, source_path, __LINE__);
    return nullptr;
  }
  return ret;
}

CERT* ssl_cert_dup(CERT* cert) {
  CERT* ret = static_cast<CERT*>(CRYPTO_zalloc(sizeof(CERT), source_path, __LINE__));
  if (ret == nullptr) {
    raise(SSL_F_SSL_CERT_DUP, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  ret->references = 1;
  // Carries over the slot's index, not the pointer: if cert->key is &cert->pkeys[2], the copy gets
  // &ret->pkeys[2]. The plain pointer would refer into the source holder and dangle once that is
  // freed.
  ret->key = &ret->pkeys[cert->key - cert->pkeys];
  ret->lock = CRYPTO_THREAD_lock_new();
  if (ret->lock == nullptr) {
    raise(SSL_F_SSL_CERT_DUP, ERR_R_MALLOC_FAILURE);
    CRYPTO_free(ret, source_path, __LINE__);
    return nullptr;
  }

  if (cert->dh_tmp != nullptr) {
    ret->dh_tmp = cert->dh_tmp;
    EVP_PKEY_up_ref(ret->dh_tmp);
  }
  ret->dh_tmp_cb = cert->dh_tmp_cb;
  ret->dh_tmp_auto = cert->dh_tmp_auto;

  // From here on the lock exists, so failures go through err and a full release.
  for (std::size_t i = 0; i < SSL_PKEY_NUM; ++i) {
    if (!copy_slot(&ret->pkeys[i], &cert->pkeys[i])) goto err;
  }

  if (!copy_codes(&ret->conf_sigalgs, &ret->conf_sigalgslen, cert->conf_sigalgs, cert->conf_sigalgslen) ||
      !copy_codes(&ret->client_sigalgs, &ret->client_sigalgslen, cert->client_sigalgs, cert->client_sigalgslen)) {
    goto err;
  }
  if (cert->ctype != nullptr) {
    ret->ctype = static_cast<unsigned char*>(CRYPTO_memdup(cert->ctype, cert->ctype_len, source_path, __LINE__));
    if (ret->ctype == nullptr) goto err;
    ret->ctype_len = cert->ctype_len;
  }

  ret->cert_flags = cert->cert_flags;
  // The callback's argument is copied as a bare pointer, so both holders hand the same object to
  // the callback.
  ret->cert_cb = cert->cert_cb;
  ret->cert_cb_arg = cert->cert_cb_arg;
  if (cert->verify_store != nullptr) {
    X509_STORE_up_ref(cert->verify_store);
    ret->verify_store = cert->verify_store;
  }
  if (cert->chain_store != nullptr) {
    X509_STORE_up_ref(cert->chain_store);
    ret->chain_store = cert->chain_store;
  }
  ret->sec_cb = cert->sec_cb;
  ret->sec_level = cert->sec_level;
  ret->sec_ex = cert->sec_ex;

  if (!custom_exts_copy(&ret->custext, &cert->custext)) goto err;
  if (cert->psk_identity_hint != nullptr) {
    ret->psk_identity_hint = CRYPTO_strdup(cert->psk_identity_hint, source_path, __LINE__);
    if (ret->psk_identity_hint == nullptr) goto err;
  }
  return ret;

err:
  // The count is still 1, so this call releases whatever had been copied so far.
  ssl_cert_free(ret);
  return nullptr;
}

void ssl_cert_clear_certs(CERT* c) {
  if (c == nullptr) return;
  // The key pointer needs no change, as it addresses a slot in the array and not the slot's
  // contents.
  for (CERT_PKEY& cpk : c->pkeys) free_slot(&cpk);
}

void ssl_cert_free(CERT* c) {
  if (c == nullptr) return;
  int i = 0;
  CRYPTO_atomic_add(&c->references, -1, &i, c->lock);
  // The new count is in i: with two holders it drops to 1 and nothing is freed; the last one
  // brings it to 0 and goes on.
  if (i > 0) return;
  EVP_PKEY_free(c->dh_tmp);
  ssl_cert_clear_certs(c);
  CRYPTO_free(c->conf_sigalgs, source_path, __LINE__);
  CRYPTO_free(c->client_sigalgs, source_path, __LINE__);
  CRYPTO_free(c->ctype, source_path, __LINE__);
  X509_STORE_free(c->verify_store);
  X509_STORE_free(c->chain_store);
  custom_exts_free(&c->custext);
  CRYPTO_free(c->psk_identity_hint, source_path, __LINE__);
  // The lock guards the count, so it outlives every use of it and goes just before the holder.
  CRYPTO_THREAD_lock_free(c->lock);
  CRYPTO_free(c, source_path, __LINE__);
}

void ssl_cert_set_cert_cb(CERT* c, int (*cb)(SSL* ssl, void* arg), void* arg) {
  c->cert_cb = cb;
  c->cert_cb_arg = arg;
}

// A nonzero chain selects the store for chain building, zero the one for verification. With ref
// set the caller keeps its own reference; without it the caller's reference passes to the holder.
// A null store clears the setting.
int ssl_cert_set_cert_store(CERT* c, X509_STORE* store, int chain, int ref) {
  X509_STORE** pstore = chain ? &c->chain_store : &c->verify_store;
  X509_STORE_free(*pstore);
  *pstore = store;
  if (ref && store != nullptr) X509_STORE_up_ref(store);
  return 1;
}

}  // extern "C"
