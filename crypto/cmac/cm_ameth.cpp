// The key-encoding record of CMAC keys, whose material is a keyed CMAC
// state.
#include "crypto/asn1/ameth_local.h"
#include "crypto/evp/pkey_local.h"
#include "tolvane/cmac.h"

namespace {

// The largest block size of any cipher.
int cmac_size(const EVP_PKEY*) { return EVP_MAX_BLOCK_LENGTH; }

void cmac_key_free(EVP_PKEY* pkey) { CMAC_CTX_free(static_cast<CMAC_CTX*>(pkey->pkey)); }

}  // namespace

constexpr EVP_PKEY_ASN1_METHOD cmac_asn1_meth = [] {
  EVP_PKEY_ASN1_METHOD r{};
  r.pkey_id = EVP_PKEY_CMAC;
  r.pkey_base_id = EVP_PKEY_CMAC;
  r.pem_str = "CMAC";
  r.info = "Tolvane CMAC method";
  r.pkey_size = cmac_size;
  r.pkey_free = cmac_key_free;
  return r;
}();
