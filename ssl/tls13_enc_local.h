// The TLS 1.3 key schedule: HKDF-Expand-Label, the extract chain, traffic
// keys and their installation, key update, Finished and the exporters.
#pragma once

#include <cstddef>

#include "ssl/ssl_local.h"

extern "C" {
// HKDF-Expand-Label; with `fatal` a failure takes the handshake's fatal
// path, else it only raises.
int tls13_hkdf_expand(SSL* s, const EVP_MD* md, const unsigned char* secret,
                      const unsigned char* label, std::size_t labellen,
                      const unsigned char* data, std::size_t datalen, unsigned char* out,
                      std::size_t outlen, int fatal);
int tls13_derive_key(SSL* s, const EVP_MD* md, const unsigned char* secret, unsigned char* key,
                     std::size_t keylen);
int tls13_derive_iv(SSL* s, const EVP_MD* md, const unsigned char* secret, unsigned char* iv,
                    std::size_t ivlen);
int tls13_derive_finishedkey(SSL* s, const EVP_MD* md, const unsigned char* secret,
                             unsigned char* fin, std::size_t finlen);

// HKDF-Extract of `insecret` (zeros when null) with the salt derived from
// `prevsecret` (empty when null).
int tls13_generate_secret(SSL* s, const EVP_MD* md, const unsigned char* prevsecret,
                          const unsigned char* insecret, std::size_t insecretlen,
                          unsigned char* outsecret);
int tls13_generate_handshake_secret(SSL* s, const unsigned char* insecret,
                                    std::size_t insecretlen);
int tls13_generate_master_secret(SSL* s, unsigned char* out, unsigned char* prev,
                                 std::size_t prevlen, std::size_t* secret_size);

int tls13_setup_key_block(SSL* s);
int tls13_change_cipher_state(SSL* s, int which);
int tls13_update_key(SSL* s, int sending);
std::size_t tls13_final_finish_mac(SSL* s, const char* str, std::size_t slen,
                                   unsigned char* out);
int tls13_export_keying_material(SSL* s, unsigned char* out, std::size_t olen,
                                 const char* label, std::size_t llen,
                                 const unsigned char* context, std::size_t contextlen,
                                 int use_context);
int tls13_export_keying_material_early(SSL* s, unsigned char* out, std::size_t olen,
                                       const char* label, std::size_t llen,
                                       const unsigned char* context, std::size_t contextlen);
}

// A label literal as the bytes the expansion takes.
inline const unsigned char* label_bytes(const char* text) {
  return reinterpret_cast<const unsigned char*>(text);
}
