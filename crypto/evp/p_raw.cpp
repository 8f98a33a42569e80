// Keys made from raw key bytes, the raw bytes read back, and CMAC keys.
#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "frame/callback.h"
#include "tolvane/cmac.h"
#include "tolvane/err.h"

namespace {

// Builds key objects straight from bytes and reads such bytes back through the method's raw-key
// slots. The public and private variants share one helper for each direction, told apart by a
// flag, and pass in their own function code so that errors name the call the user made. A CMAC key
// takes another path: its material is a keyed CMAC context instead of bytes handled by a slot.
constexpr const char source_path[] = "crypto/evp/p_raw";

using set_raw_slot = int (*)(EVP_PKEY*, const unsigned char*, size_t);
using get_raw_slot = int (*)(const EVP_PKEY*, unsigned char*, size_t*);

// Returns a key the caller owns, or null. Every failure after creation frees the half-built key
// first.
EVP_PKEY* new_raw_key(int type, ENGINE* e, const unsigned char* bytes, size_t len, bool priv, int func) {
  EVP_PKEY* ret = EVP_PKEY_new();
  if (ret == nullptr) return nullptr;
  // No error is raised here, because pkey_set_type has already raised one when it fails.
  if (!pkey_set_type(ret, e, type, nullptr, -1)) {
    EVP_PKEY_free(ret);
    return nullptr;
  }
  // ameth can be read without a check, since a successful pkey_set_type has set it.
  set_raw_slot slot = priv ? ret->ameth->set_priv_key : ret->ameth->set_pub_key;
  if (slot == nullptr) {
    err_raise(ERR_LIB_EVP, func, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, source_path);
    EVP_PKEY_free(ret);
    return nullptr;
  }
  if (!frame::invoke_callback(slot, ret, bytes, len)) {
    err_raise(ERR_LIB_EVP, func, EVP_R_KEY_SETUP_FAILED, source_path);
    EVP_PKEY_free(ret);
    return nullptr;
  }
  return ret;
}

// Only len is checked here; out goes to the slot as given, null included.
int get_raw_key(const EVP_PKEY* pkey, unsigned char* out, size_t* len, bool priv, int func) {
  if (len == nullptr) {
    err_raise(ERR_LIB_EVP, func, ERR_R_PASSED_NULL_PARAMETER, source_path);
    return 0;
  }
  get_raw_slot slot = nullptr;
  // An unbound key has no method, and its slot stays null, so it ends in the same "not supported"
  // error as a type lacking the slot.
  if (pkey->ameth != nullptr) slot = priv ? pkey->ameth->get_priv_key : pkey->ameth->get_pub_key;
  if (slot == nullptr) {
    err_raise(ERR_LIB_EVP, func, EVP_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE, source_path);
    return 0;
  }
  if (!frame::invoke_callback(slot, pkey, out, len)) {
    err_raise(ERR_LIB_EVP, func, EVP_R_GET_RAW_KEY_FAILED, source_path);
    return 0;
  }
  return 1;
}

}  // namespace

extern "C" EVP_PKEY* EVP_PKEY_new_raw_private_key(int type, ENGINE* e, const unsigned char* priv,
                                                  size_t len) {
  return new_raw_key(type, e, priv, len, true, EVP_F_EVP_PKEY_NEW_RAW_PRIVATE_KEY);
}

extern "C" EVP_PKEY* EVP_PKEY_new_raw_public_key(int type, ENGINE* e, const unsigned char* pub, size_t len) {
  return new_raw_key(type, e, pub, len, false, EVP_F_EVP_PKEY_NEW_RAW_PUBLIC_KEY);
}

extern "C" int EVP_PKEY_get_raw_private_key(const EVP_PKEY* pkey, unsigned char* priv, size_t* len) {
  return get_raw_key(pkey, priv, len, true, EVP_F_EVP_PKEY_GET_RAW_PRIVATE_KEY);
}

extern "C" int EVP_PKEY_get_raw_public_key(const EVP_PKEY* pkey, unsigned char* pub, size_t* len) {
  return get_raw_key(pkey, pub, len, false, EVP_F_EVP_PKEY_GET_RAW_PUBLIC_KEY);
}

extern "C" EVP_PKEY* EVP_PKEY_new_CMAC_key(ENGINE* e, const unsigned char* priv, size_t len,
                                           const EVP_CIPHER* cipher) {
  // Both objects are made before the first jump, so the err label can release either one, and no
  // goto skips an initialisation, which C++ forbids.
  EVP_PKEY* ret = EVP_PKEY_new();
  CMAC_CTX* cmctx = CMAC_CTX_new();
  if (ret == nullptr || cmctx == nullptr || !pkey_set_type(ret, e, EVP_PKEY_CMAC, nullptr, -1)) goto err;
  if (!CMAC_Init(cmctx, priv, len, cipher, e)) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_NEW_CMAC_KEY, EVP_R_KEY_SETUP_FAILED, source_path);
    goto err;
  }
  // From here the key owns the context. Storing it must stay the last step: on an earlier store,
  // the err path would free the context through the key and then once more directly.
  ret->pkey = cmctx;
  return ret;
err:
  EVP_PKEY_free(ret);
  CMAC_CTX_free(cmctx);
  return nullptr;
}
