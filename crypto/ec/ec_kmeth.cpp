// The EC key method record: the built-in one, the per-opener default,
// records made by applications, and the ECDH front.
#include <cstring>

#include "crypto/ec/ec_engine.h"
#include "crypto/ec/ec_local.h"
#include "frame/opener_data.h"

namespace {

// Supplies the table of functions a key dispatches to, with means to build, read and replace such
// tables. A new key starts with the default record unless an engine supplies one, and
// EC_KEY_set_method can swap it later. Applications copy a record with EC_KEY_METHOD_new, change
// slots through the setters and install the result. Keys hold only a pointer to their record, so
// it must outlive them, and changing a slot affects every key using it. ECDH_compute_key shows the
// pattern: it checks the slot, calls it and finishes the result.
constexpr const char* source_path = "crypto/ec/ec_kmeth";

// The values are positional and must follow the field order of EC_KEY_METHOD. The six null slots
// are the life-cycle and setter hooks, which the key functions skip when null. The flags are 0, so
// EC_KEY_METHOD_free leaves this record alone.
constexpr EC_KEY_METHOD builtin_method = {
    "Tolvane EC_KEY method",
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    tolv_ec_key_generate,
    tolv_ecdh_compute_key,
    tolv_ecdsa_sign,
    tolv_ecdsa_sign_setup,
    tolv_ecdsa_sign_sig,
    tolv_ecdsa_verify,
    tolv_ecdsa_verify_sig,
};

OPENER_GLOBAL(const EC_KEY_METHOD*, default_method, &builtin_method);

}  // namespace

extern "C" {

const EC_KEY_METHOD* EC_KEY_builtin_method(void) { return &builtin_method; }
const EC_KEY_METHOD* EC_KEY_get_default_method(void) { return *default_method; }

// Null restores the built-in record. Existing keys are unaffected, because EC_KEY_new_method reads
// the default once, at creation.
void EC_KEY_set_default_method(const EC_KEY_METHOD* meth) {
  *default_method = meth != nullptr ? meth : &builtin_method;
}

const EC_KEY_METHOD* EC_KEY_get_method(const EC_KEY* key) { return key->method; }

// The old method cleans up while its engine is still held, and only then is the engine released.
// The new record is in place before its init runs, and it stays there even if init returns 0.
int EC_KEY_set_method(EC_KEY* key, const EC_KEY_METHOD* meth) {
  if (key->method->finish != nullptr) ec_call(key->method->finish, key);
  ec_engine_finish(key->engine);
  key->engine = nullptr;
  key->method = meth;
  if (meth->init != nullptr) return ec_call(meth->init, key);
  return 1;
}

// Starts from a copy of meth, or from all-null slots when meth is null. The copy is shallow, so
// pointers inside the record are shared with the original.
EC_KEY_METHOD* EC_KEY_METHOD_new(const EC_KEY_METHOD* meth) {
  auto* ret =
      static_cast<EC_KEY_METHOD*>(CRYPTO_zalloc(sizeof(EC_KEY_METHOD), source_path, __LINE__));
  if (ret == nullptr) return nullptr;
  if (meth != nullptr) *ret = *meth;
  // Marks the record as heap memory. The flag is set after the copy, which would otherwise
  // overwrite it with the flags of meth.
  ret->flags |= EC_KEY_METHOD_DYNAMIC;
  return ret;
}

// Acts only on records made by EC_KEY_METHOD_new; the constant built-in record can be passed and
// nothing happens.
void EC_KEY_METHOD_free(EC_KEY_METHOD* meth) {
  if (meth != nullptr && (meth->flags & EC_KEY_METHOD_DYNAMIC)) {
    CRYPTO_free(meth, source_path, __LINE__);
  }
}

// All six slots are replaced at once, so to change one of them, read the others first with
// EC_KEY_METHOD_get_init and pass them back.
void EC_KEY_METHOD_set_init(EC_KEY_METHOD* meth, int (*init)(EC_KEY*), void (*finish)(EC_KEY*),
                            int (*copy)(EC_KEY*, const EC_KEY*),
                            int (*set_group)(EC_KEY*, const EC_GROUP*),
                            int (*set_private)(EC_KEY*, const BIGNUM*),
                            int (*set_public)(EC_KEY*, const EC_POINT*)) {
  meth->init = init;
  meth->finish = finish;
  meth->copy = copy;
  meth->set_group = set_group;
  meth->set_private = set_private;
  meth->set_public = set_public;
}

// A null slot switches generation off: EC_KEY_generate_key then raises
// EC_R_OPERATION_NOT_SUPPORTED.
void EC_KEY_METHOD_set_keygen(EC_KEY_METHOD* meth, int (*keygen)(EC_KEY*)) {
  meth->keygen = keygen;
}

// The slot returns the secret in a buffer it allocates; ECDH_compute_key frees that with
// CRYPTO_clear_free, so it must come from the matching allocator.
void EC_KEY_METHOD_set_compute_key(EC_KEY_METHOD* meth,
                                   int (*ckey)(unsigned char**, size_t*, const EC_POINT*,
                                               const EC_KEY*)) {
  meth->compute_key = ckey;
}

void EC_KEY_METHOD_set_sign(EC_KEY_METHOD* meth,
                            int (*sign)(int, const unsigned char*, int, unsigned char*,
                                        unsigned int*, const BIGNUM*, const BIGNUM*, EC_KEY*),
                            int (*sign_setup)(EC_KEY*, BN_CTX*, BIGNUM**, BIGNUM**),
                            ECDSA_SIG* (*sign_sig)(const unsigned char*, int, const BIGNUM*,
                                                   const BIGNUM*, EC_KEY*)) {
  meth->sign = sign;
  meth->sign_setup = sign_setup;
  meth->sign_sig = sign_sig;
}

void EC_KEY_METHOD_set_verify(EC_KEY_METHOD* meth,
                              int (*verify)(int, const unsigned char*, int, const unsigned char*,
                                            int, EC_KEY*),
                              int (*verify_sig)(const unsigned char*, int, const ECDSA_SIG*,
                                                EC_KEY*)) {
  meth->verify = verify;
  meth->verify_sig = verify_sig;
}

// Null output pointers are skipped, so a caller can ask for just the slots it needs.
void EC_KEY_METHOD_get_init(const EC_KEY_METHOD* meth, int (**pinit)(EC_KEY*),
                            void (**pfinish)(EC_KEY*), int (**pcopy)(EC_KEY*, const EC_KEY*),
                            int (**pset_group)(EC_KEY*, const EC_GROUP*),
                            int (**pset_private)(EC_KEY*, const BIGNUM*),
                            int (**pset_public)(EC_KEY*, const EC_POINT*)) {
  if (pinit != nullptr) *pinit = meth->init;
  if (pfinish != nullptr) *pfinish = meth->finish;
  if (pcopy != nullptr) *pcopy = meth->copy;
  if (pset_group != nullptr) *pset_group = meth->set_group;
  if (pset_private != nullptr) *pset_private = meth->set_private;
  if (pset_public != nullptr) *pset_public = meth->set_public;
}

void EC_KEY_METHOD_get_keygen(const EC_KEY_METHOD* meth, int (**pkeygen)(EC_KEY*)) {
  if (pkeygen != nullptr) *pkeygen = meth->keygen;
}

void EC_KEY_METHOD_get_compute_key(const EC_KEY_METHOD* meth,
                                   int (**pck)(unsigned char**, size_t*, const EC_POINT*,
                                               const EC_KEY*)) {
  if (pck != nullptr) *pck = meth->compute_key;
}

void EC_KEY_METHOD_get_sign(const EC_KEY_METHOD* meth,
                            int (**psign)(int, const unsigned char*, int, unsigned char*,
                                          unsigned int*, const BIGNUM*, const BIGNUM*, EC_KEY*),
                            int (**psign_setup)(EC_KEY*, BN_CTX*, BIGNUM**, BIGNUM**),
                            ECDSA_SIG* (**psign_sig)(const unsigned char*, int, const BIGNUM*,
                                                     const BIGNUM*, EC_KEY*)) {
  if (psign != nullptr) *psign = meth->sign;
  if (psign_setup != nullptr) *psign_setup = meth->sign_setup;
  if (psign_sig != nullptr) *psign_sig = meth->sign_sig;
}

void EC_KEY_METHOD_get_verify(const EC_KEY_METHOD* meth,
                              int (**pverify)(int, const unsigned char*, int,
                                              const unsigned char*, int, EC_KEY*),
                              int (**pverify_sig)(const unsigned char*, int, const ECDSA_SIG*,
                                                  EC_KEY*)) {
  if (pverify != nullptr) *pverify = meth->verify;
  if (pverify_sig != nullptr) *pverify_sig = meth->verify_sig;
}

// Returns the number of bytes written to out, or 0 on failure. The raw secret stays inside this
// function and reaches the caller directly only when no kdf is given.
int ECDH_compute_key(void* out, size_t outlen, const EC_POINT* pub_key, const EC_KEY* eckey,
                     void* (*kdf)(const void* in, size_t inlen, void* out, size_t* outlen)) {
  if (eckey->method->compute_key == nullptr) {
    ec_raise(EC_F_ECDH_COMPUTE_KEY, EC_R_OPERATION_NOT_SUPPORTED, source_path);
    return 0;
  }
  // The length is returned as an int, so larger requests are refused before any work is done.
  if (outlen > 0x7FFFFFFF) {
    ec_raise(EC_F_ECDH_COMPUTE_KEY, EC_R_INVALID_OUTPUT_LENGTH, source_path);
    return 0;
  }
  unsigned char* secret = nullptr;
  size_t secret_len = 0;
  if (!ec_call(eckey->method->compute_key, &secret, &secret_len, pub_key, eckey)) return 0;
  int ret = 0;
  if (kdf != nullptr) {
    // A derivation that fails fails the agreement: nothing was written.
    if (ec_call(kdf, secret, secret_len, out, &outlen) != nullptr) {
      ret = static_cast<int>(outlen);
    } else {
      ec_raise(EC_F_ECDH_COMPUTE_KEY, EC_R_KDF_PARAMETER_ERROR, source_path);
    }
  } else {
    // Without a kdf the secret is cut or returned whole, never padded: for a 32-byte secret, an
    // outlen of 16 yields the first 16 bytes and an outlen of 66 yields 32.
    if (outlen > secret_len) outlen = secret_len;
    std::memcpy(out, secret, outlen);
    ret = static_cast<int>(outlen);
  }
  // Reached with and without a kdf, and also after a failed one, so the secret is wiped in each
  // case.
  CRYPTO_clear_free(secret, secret_len, source_path, __LINE__);
  return ret;
}

}  // extern "C"
