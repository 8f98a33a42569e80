// The key material of X25519, X448, Ed25519 and Ed448 key objects, shared
// by their key-encoding and key-method records.
#pragma once

#include <cstddef>

#include "crypto/evp/pkey_local.h"
#include "tolvane/x509.h"

constexpr std::size_t ecx_max_key_len = 57;

struct ECX_KEY {
  unsigned char pubkey[ecx_max_key_len];  // only the first key-length bytes are used
  unsigned char* privkey;                 // secure memory, or null for a public key
};

enum class ecx_key_op_t { public_key, private_key, key_gen };

// Public and private keys have the same length: 32, 56, 32 or 57 bytes by
// type (0 for any other type).
constexpr std::size_t ecx_key_length(int id) {
  switch (id) {
    case EVP_PKEY_X25519:
    case EVP_PKEY_ED25519:
      return 32;
    case EVP_PKEY_X448:
      return 56;
    case EVP_PKEY_ED448:
      return 57;
    default:
      return 0;
  }
}

inline const ECX_KEY* ecx_key_of(const EVP_PKEY* pkey) { return static_cast<const ECX_KEY*>(pkey->pkey); }
inline std::size_t ecx_key_length(const EVP_PKEY* pkey) { return ecx_key_length(pkey->ameth->pkey_id); }

// Builds the key of type id from bytes (or, for generation, from the
// private random generator) and assigns it to pkey; palg, when given, must
// carry no parameter.
int ecx_key_op(EVP_PKEY* pkey, int id, const X509_ALGOR* palg, const unsigned char* p, std::size_t plen,
               ecx_key_op_t op);
