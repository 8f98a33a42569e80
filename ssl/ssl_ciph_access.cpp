// The public accessors of a suite record.
#include "ssl/ssl_ciph_nids.h"
#include "ssl/ssl_cipher_local.h"

namespace {
// Reads single properties out of a suite record, either directly or by translating one of its
// masks to a NID or digest. Some accessors accept null and answer with a placeholder, 0 or
// NID_undef; the others need a real record.
constexpr const char* none_text = "(NONE)";
}

extern "C" {

const char* SSL_CIPHER_get_name(const SSL_CIPHER* c) {
  return c != nullptr ? c->name : none_text;
}

const char* SSL_CIPHER_standard_name(const SSL_CIPHER* c) {
  return c != nullptr ? c->standard_name : none_text;
}

// Returns the effective strength and stores the key length of the algorithm through alg_bits, when
// given; the two can differ.
int SSL_CIPHER_get_bits(const SSL_CIPHER* c, int* alg_bits) {
  if (c == nullptr) return 0;
  if (alg_bits != nullptr) *alg_bits = c->key_bits;
  return c->secure_bits;
}

const char* SSL_CIPHER_get_version(const SSL_CIPHER* c) {
  if (c == nullptr) return none_text;
  // The first TLS version has its long name here, unlike in descriptions.
  if (c->tls_min == 0x301) return "TLSv1.0";
  return ssl_protocol_to_string(c->tls_min);
}

uint32_t SSL_CIPHER_get_id_value(const SSL_CIPHER* c) { return c->id; }

// Keeps the low two bytes, the suite's number on the wire: an id of 0x03001301 gives 0x1301.
uint16_t SSL_CIPHER_get_protocol_id(const SSL_CIPHER* c) {
  return static_cast<uint16_t>(c->id & 0xFFFF);
}

int SSL_CIPHER_get_cipher_nid(const SSL_CIPHER* c) {
  if (c == nullptr) return NID_undef;
  return ssl_mask_to_nid(ssl_cipher_table, c->enc_mask);
}

int SSL_CIPHER_get_digest_nid(const SSL_CIPHER* c) {
  return ssl_mask_to_nid(ssl_digest_table, c->mac_mask);
}

int SSL_CIPHER_get_kx_nid(const SSL_CIPHER* c) { return ssl_mask_to_nid(ssl_kx_table, c->kx_mask); }

int SSL_CIPHER_get_auth_nid(const SSL_CIPHER* c) {
  return ssl_mask_to_nid(ssl_auth_table, c->auth_mask);
}

int SSL_CIPHER_is_aead(const SSL_CIPHER* c) { return (c->mac_mask & SSL_AEAD) != 0 ? 1 : 0; }

// Only the handshake part of digest_flags is passed on, as the lookup takes a single digest index.
const EVP_MD* SSL_CIPHER_get_handshake_digest(const SSL_CIPHER* c) {
  return ssl_md(static_cast<int>(c->digest_flags & SSL_HANDSHAKE_MAC_MASK));
}

}  // extern "C"
