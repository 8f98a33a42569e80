// Keys and client certificates loaded through an initialised engine.
#include "crypto/engine/eng_local.h"
#include "frame/callback.h"

namespace {

// Checks that an engine is initialised and supplies the wanted loader, then calls that loader and
// hands its result back. The two key loaders share load_key, which raises an error of its own when
// no key comes back; the certificate loader makes the same checks but passes the loader's return
// value on as it is. The caller has to hold a functional reference across the whole call, as the
// lock covers just the check of the count.
ENGINE_RAISER("crypto/engine/eng_pkey")

// The checks the three loaders share: an engine that is initialised and
// has the loader.
template <class Loader>
bool loader_ready(ENGINE* e, Loader loader_of(const ENGINE*), int func) {
  if (e == nullptr) {
    raise(func, ERR_R_PASSED_NULL_PARAMETER);
    return false;
  }
  CRYPTO_THREAD_write_lock(*global_engine_lock);
  const bool initialised = e->funct_ref > 0;
  CRYPTO_THREAD_unlock(*global_engine_lock);
  if (!initialised) {
    raise(func, ENGINE_R_NOT_INITIALISED);
    return false;
  }
  if (loader_of(e) == nullptr) {
    raise(func, ENGINE_R_NO_LOAD_FUNCTION);
    return false;
  }
  return true;
}

// func and failed are codes of the public entry point, so an error names the call the user made.
// The failure is raised after the loader returns and so lands on top of anything the engine raised
// itself.
EVP_PKEY* load_key(ENGINE* e, ENGINE_LOAD_KEY_PTR loader_of(const ENGINE*), int func, int failed,
                   const char* key_id, UI_METHOD* ui_method, void* callback_data) {
  if (!loader_ready(e, loader_of, func)) return nullptr;
  EVP_PKEY* pkey = frame::invoke_callback(loader_of(e), e, key_id, ui_method, callback_data);
  if (pkey == nullptr) raise(func, failed);
  return pkey;
}

}  // namespace

extern "C" EVP_PKEY* ENGINE_load_private_key(ENGINE* e, const char* key_id, UI_METHOD* ui_method,
                                             void* callback_data) {
  return load_key(e, ENGINE_get_load_privkey_function, ENGINE_F_ENGINE_LOAD_PRIVATE_KEY,
                  ENGINE_R_FAILED_LOADING_PRIVATE_KEY, key_id, ui_method, callback_data);
}

extern "C" EVP_PKEY* ENGINE_load_public_key(ENGINE* e, const char* key_id, UI_METHOD* ui_method,
                                            void* callback_data) {
  return load_key(e, ENGINE_get_load_pubkey_function, ENGINE_F_ENGINE_LOAD_PUBLIC_KEY,
                  ENGINE_R_FAILED_LOADING_PUBLIC_KEY, key_id, ui_method, callback_data);
}

extern "C" int ENGINE_load_ssl_client_cert(ENGINE* e, struct ssl_st* s, STACK_OF(X509_NAME)* ca_dn,
                                           struct x509_st** pcert, EVP_PKEY** ppkey,
                                           STACK_OF(X509)** pother, UI_METHOD* ui_method,
                                           void* callback_data) {
  // When a check fails, the output pointers stay as the caller set them.
  if (!loader_ready(e, ENGINE_get_ssl_client_cert_function, ENGINE_F_ENGINE_LOAD_SSL_CLIENT_CERT)) {
    return 0;
  }
  return frame::invoke_callback(e->load_ssl_client_cert, e, s, ca_dn, pcert, ppkey, pother, ui_method,
                                callback_data);
}
