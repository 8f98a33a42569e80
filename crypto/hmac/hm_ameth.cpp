// The key-encoding record of HMAC keys: the raw key as an octet string,
// of any length.
#include "crypto/mac_octet_key.h"

namespace {

int hmac_size(const EVP_PKEY*) { return EVP_MAX_MD_SIZE; }

int hmac_pkey_ctrl(EVP_PKEY*, int op, long, void* arg2) {
  if (op != ASN1_PKEY_CTRL_DEFAULT_MD_NID) return -2;
  *static_cast<int*>(arg2) = EVP_MD_type(EVP_sha256());
  return 1;
}

int hmac_set_priv_key(EVP_PKEY* pkey, const unsigned char* priv, size_t len) {
  return mac_key::set_priv_key(pkey, priv, len, 0);
}

int hmac_get_priv_key(const EVP_PKEY* pkey, unsigned char* priv, size_t* len) {
  const ASN1_OCTET_STRING* s = mac_key::octets(pkey);
  if (s == nullptr) return 0;
  const auto key_len = static_cast<size_t>(s->length);
  if (priv != nullptr) {
    if (*len < key_len) return 0;
    for (size_t i = 0; i < key_len; ++i) priv[i] = s->data[i];
  }
  *len = key_len;
  return 1;
}

}  // namespace

// Filled slot by slot: every slot not named stays empty.
constexpr EVP_PKEY_ASN1_METHOD hmac_asn1_meth = [] {
  EVP_PKEY_ASN1_METHOD r{};
  r.pkey_id = EVP_PKEY_HMAC;
  r.pkey_base_id = EVP_PKEY_HMAC;
  r.pkey_flags = 0;
  r.pem_str = "HMAC";
  r.info = "Tolvane HMAC method";
  r.pub_cmp = mac_key::pub_cmp;
  r.pkey_size = hmac_size;
  r.pkey_free = mac_key::free_key;
  r.pkey_ctrl = hmac_pkey_ctrl;
  r.set_priv_key = hmac_set_priv_key;
  r.get_priv_key = hmac_get_priv_key;
  return r;
}();
