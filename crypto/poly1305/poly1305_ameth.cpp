// The key-encoding record of Poly1305 keys: the 32 raw key bytes as an
// octet string.
#include "crypto/mac_octet_key.h"

namespace {

constexpr size_t key_size = 32;

int poly1305_size(const EVP_PKEY*) { return 16; }

int poly1305_pkey_ctrl(EVP_PKEY*, int, long, void*) { return -2; }

int poly1305_set_priv_key(EVP_PKEY* pkey, const unsigned char* priv, size_t len) {
  return mac_key::set_priv_key(pkey, priv, len, key_size);
}

int poly1305_get_priv_key(const EVP_PKEY* pkey, unsigned char* priv, size_t* len) {
  return mac_key::get_fixed_priv_key(pkey, priv, len, key_size);
}

}  // namespace

constexpr EVP_PKEY_ASN1_METHOD poly1305_asn1_meth = [] {
  EVP_PKEY_ASN1_METHOD r{};
  r.pkey_id = EVP_PKEY_POLY1305;
  r.pkey_base_id = EVP_PKEY_POLY1305;
  r.pem_str = "POLY1305";
  r.info = "Tolvane POLY1305 method";
  r.pub_cmp = mac_key::pub_cmp;
  r.pkey_size = poly1305_size;
  r.pkey_free = mac_key::free_key;
  r.pkey_ctrl = poly1305_pkey_ctrl;
  r.set_priv_key = poly1305_set_priv_key;
  r.get_priv_key = poly1305_get_priv_key;
  return r;
}();
