// Entry points of the subsystems that are not built yet, each doing the
// least that library initialisation and clean-up rely on: with nothing
// registered there is nothing to set up or to free. Each one leaves this
// file when its subsystem lands (a duplicate symbol at link time says
// which).
#include "crypto/evp/evp_engine.h"
#include "crypto/init_steps.h"
#include "crypto/rand/rand_engine.h"
#include "crypto/rsa/rsa_engine.h"
#include "tolvane/dh.h"
#include "tolvane/dsa.h"
#include "tolvane/ec.h"

// Engines: the engine list stays empty.
void engine_load_tolvane_int() {}
void engine_load_dynamic_int() {}
int ENGINE_register_all_complete() { return 1; }
void engine_cleanup_int() {}
// No engine exists, so none can be initialised or supplies a record.
extern "C" int ENGINE_init(ENGINE*) { return 0; }
extern "C" int ENGINE_finish(ENGINE*) { return 1; }
extern "C" ENGINE* ENGINE_get_digest_engine(int) { return nullptr; }
extern "C" const EVP_MD* ENGINE_get_digest(ENGINE*, int) { return nullptr; }
extern "C" ENGINE* ENGINE_get_cipher_engine(int) { return nullptr; }
extern "C" const EVP_CIPHER* ENGINE_get_cipher(ENGINE*, int) { return nullptr; }
extern "C" int ENGINE_free(ENGINE*) { return 1; }
extern "C" ENGINE* ENGINE_get_pkey_asn1_meth_engine(int) { return nullptr; }
extern "C" const EVP_PKEY_ASN1_METHOD* ENGINE_get_pkey_asn1_meth(ENGINE*, int) { return nullptr; }
extern "C" const EVP_PKEY_ASN1_METHOD* ENGINE_pkey_asn1_find_str(ENGINE** pe, const char*, int) {
  *pe = nullptr;
  return nullptr;
}
extern "C" ENGINE* ENGINE_get_pkey_meth_engine(int) { return nullptr; }
extern "C" struct engine_st* ENGINE_get_default_RAND(void) { return nullptr; }
extern "C" const RAND_METHOD* ENGINE_get_RAND(const struct engine_st*) { return nullptr; }
extern "C" ENGINE* ENGINE_get_default_EC(void) { return nullptr; }
extern "C" const EC_KEY_METHOD* ENGINE_get_EC(const ENGINE*) { return nullptr; }
extern "C" const EVP_PKEY_METHOD* ENGINE_get_pkey_meth(ENGINE*, int) { return nullptr; }
extern "C" ENGINE* ENGINE_get_default_RSA(void) { return nullptr; }
extern "C" const RSA_METHOD* ENGINE_get_RSA(const ENGINE*) { return nullptr; }
extern "C" ENGINE* ENGINE_get_default_DH(void) { return nullptr; }
extern "C" const DH_METHOD* ENGINE_get_DH(const ENGINE*) { return nullptr; }
extern "C" ENGINE* ENGINE_get_default_DSA(void) { return nullptr; }
extern "C" const DSA_METHOD* ENGINE_get_DSA(const ENGINE*) { return nullptr; }

void tolv_store_cleanup_int() {}

