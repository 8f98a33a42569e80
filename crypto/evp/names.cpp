// Cipher and digest records registered under the names of their NIDs, and
// the EVP step of library clean-up.
#include "crypto/evp/evp_local.h"
#include "crypto/evp/pkey_local.h"
#include "crypto/init_steps.h"
#include "tolvane/objects.h"

extern "C" int EVP_add_cipher(const EVP_CIPHER* c) {
  if (c == nullptr) return 0;
  const char* data = reinterpret_cast<const char*>(c);
  if (!OBJ_NAME_add(OBJ_nid2sn(c->nid), OBJ_NAME_TYPE_CIPHER_METH, data)) return 0;
  return OBJ_NAME_add(OBJ_nid2ln(c->nid), OBJ_NAME_TYPE_CIPHER_METH, data);
}

extern "C" int EVP_add_digest(const EVP_MD* md) {
  if (md == nullptr) return 0;
  const char* name = OBJ_nid2sn(md->type);
  const char* data = reinterpret_cast<const char*>(md);
  if (!OBJ_NAME_add(name, OBJ_NAME_TYPE_MD_METH, data)) return 0;
  if (!OBJ_NAME_add(OBJ_nid2ln(md->type), OBJ_NAME_TYPE_MD_METH, data)) return 0;
  if (md->pkey_type == 0 || md->pkey_type == md->type) return 1;
  if (!OBJ_NAME_add(OBJ_nid2sn(md->pkey_type), OBJ_NAME_TYPE_MD_METH | OBJ_NAME_ALIAS, name))
    return 0;
  return OBJ_NAME_add(OBJ_nid2ln(md->pkey_type), OBJ_NAME_TYPE_MD_METH | OBJ_NAME_ALIAS, name);
}

void evp_cleanup_int() {
  evp_app_cleanup_int();
  OBJ_NAME_cleanup(OBJ_NAME_TYPE_CIPHER_METH);
  OBJ_NAME_cleanup(OBJ_NAME_TYPE_MD_METH);
  OBJ_NAME_cleanup(-1);
  OBJ_sigid_free();
}
