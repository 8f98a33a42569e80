// Building an X25519, X448, Ed25519 or Ed448 key from raw bytes or by
// generation. The public half is always derived here from the private one,
// so the signing code can trust the pair.
#include "crypto/ec/ecx_key.h"

#include "crypto/ec/curve25519.h"
#include "crypto/ec/curve448/curve448.h"
#include "crypto/ec/ec_local.h"
#include "tolvane/rand.h"

namespace {

// Turns raw bytes or random output into an ECX_KEY and hands it to an EVP_PKEY. ecx_key_op checks
// the input, allocates a zeroed key, then fills either the public half alone or a private half
// from which derive_public computes the other. Attaching to the EVP_PKEY comes last; until it
// succeeds the key belongs to ecx_key_op, so a failure after the allocation has to go through
// free_key.
constexpr const char source_path[] = "crypto/ec/ecx_key";

// Sets the scalar bits RFC 7748 asks for: 32 bytes of 0xFF become 0xF8 at the front and 0x7F at
// the back for X25519. Ed25519 and Ed448 bytes pass unchanged, since they are a seed that is
// hashed before use.
void clamp_generated(int id, unsigned char* priv) {
  if (id == EVP_PKEY_X25519) {
    priv[0] &= 0xF8;
    priv[31] = static_cast<unsigned char>((priv[31] & 0x7F) | 0x40);
  } else if (id == EVP_PKEY_X448) {
    priv[0] &= 0xFC;
    priv[55] |= 0x80;
  }
}

bool derive_public(int id, unsigned char* pub, const unsigned char* priv) {
  switch (id) {
    case EVP_PKEY_X25519:
      X25519_public_from_private(pub, priv);
      return true;
    case EVP_PKEY_ED25519:
      ED25519_public_from_private(pub, priv);
      return true;
    case EVP_PKEY_X448:
      X448_public_from_private(pub, priv);
      return true;
    case EVP_PKEY_ED448:
      return ED448_public_from_private(pub, priv) == 1;
    default:
      return false;
  }
}

// The length is needed to wipe the private part before its release. privkey is null for a public
// key and after a failed secure allocation.
void free_key(ECX_KEY* key, std::size_t len) {
  if (key->privkey != nullptr) CRYPTO_secure_clear_free(key->privkey, len, source_path, __LINE__);
  CRYPTO_free(key, source_path, __LINE__);
}

}  // namespace

int ecx_key_op(EVP_PKEY* pkey, int id, const X509_ALGOR* palg, const unsigned char* p, std::size_t plen,
               ecx_key_op_t op) {
  const std::size_t len = ecx_key_length(id);
  if (op != ecx_key_op_t::key_gen) {
    // The parameter must be absent altogether, so an explicit ASN.1 NULL is refused as well.
    if (palg != nullptr) {
      int ptype = 0;
      X509_ALGOR_get0(nullptr, &ptype, nullptr, palg);
      if (ptype != V_ASN1_UNDEF) {
        ec_raise(EC_F_ECX_KEY_OP, EC_R_INVALID_ENCODING, source_path, __LINE__);
        return 0;
      }
    }
    // The zero test refuses an unknown id even when plen is 0 too.
    if (p == nullptr || len == 0 || plen != len) {
      ec_raise(EC_F_ECX_KEY_OP, EC_R_INVALID_ENCODING, source_path, __LINE__);
      return 0;
    }
  }
  auto* key = static_cast<ECX_KEY*>(CRYPTO_zalloc(sizeof(ECX_KEY), source_path, __LINE__));
  if (key == nullptr) {
    ec_raise(EC_F_ECX_KEY_OP, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
    return 0;
  }
  // privkey stays null from the zeroed allocation, which is how the signing and derivation code
  // recognises a public-only key.
  if (op == ecx_key_op_t::public_key) {
    for (std::size_t i = 0; i < len; ++i) key->pubkey[i] = p[i];
  } else {
    key->privkey = static_cast<unsigned char*>(CRYPTO_secure_malloc(len, source_path, __LINE__));
    if (key->privkey == nullptr) {
      ec_raise(EC_F_ECX_KEY_OP, ERR_R_MALLOC_FAILURE, source_path, __LINE__);
      free_key(key, len);
      return 0;
    }
    if (op == ecx_key_op_t::private_key) {
      for (std::size_t i = 0; i < len; ++i) key->privkey[i] = p[i];
    } else {
      if (RAND_priv_bytes(key->privkey, static_cast<int>(len)) <= 0) {
        free_key(key, len);
        return 0;
      }
      // Only generated keys are clamped here; imported private bytes are stored exactly as given.
      clamp_generated(id, key->privkey);
    }
    // A key whose public half could not be derived would sign with a
    // wrong public key, which leaks the private one.
    if (!derive_public(id, key->pubkey, key->privkey)) {
      ec_raise(EC_F_ECX_KEY_OP, ERR_R_INTERNAL_ERROR, source_path, __LINE__);
      free_key(key, len);
      return 0;
    }
  }
  // From a successful assignment on, pkey owns the key, so it must not be freed here any more.
  if (EVP_PKEY_assign(pkey, id, key) != 1) {
    free_key(key, len);
    return 0;
  }
  return 1;
}
