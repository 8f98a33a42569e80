// nettle's forms of the primitives the ppc view counts (built for ppc
// without its assembly, its public-key half over the default GMP), on the
// same input, key, nonce, scalars and messages as ours.
#include <gmp.h>
#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/ccm.h>
#include <nettle/chacha.h>
#include <nettle/curve25519.h>
#include <nettle/curve448.h>
#include <nettle/ecc-curve.h>
#include <nettle/ecc.h>
#include <nettle/ecdsa.h>
#include <nettle/eddsa.h>
#include <nettle/gcm.h>
#include <nettle/md5.h>
#include <nettle/poly1305.h>
#include <nettle/rsa.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <nettle/sha3.h>
#include <nettle/yarrow.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "bench/ppc_count/workload.h"

namespace ppc_count {
namespace {

// Runs nettle's ciphers, hashes, generator, key agreements and signatures as workloads, one
// function or template instance to a row of the table that main hands to count_main. A function
// takes one number: bytes to process where the row says unit::byte, rounds to run where it says
// unit::operation. Inputs come from shared accessors such as key() and input(), and bulk results
// land in the shared output(). Public-key rows make keys and peer values before their loop, so
// that cost is there once whatever the count, while the two set-up rows build the key state anew
// each round.
void chacha20(std::size_t bytes) {
  chacha_ctx ctx;
  chacha_set_key(&ctx, key().data());
  chacha_set_nonce96(&ctx, nonce().data());
  chacha_crypt32(&ctx, bytes, output().data(), input().data());
}

// This is Poly1305-AES: the 32-byte key is an AES-128 key followed by the 16-byte multiplier, and
// the digest step encrypts the 16-byte nonce with AES to mask the tag. One AES key schedule and
// one block are thus part of the count, a fixed cost that fades as bytes grows.
void poly1305(std::size_t bytes) {
  poly1305_aes_ctx ctx;
  unsigned char mac[POLY1305_AES_DIGEST_SIZE];
  poly1305_aes_set_key(&ctx, key().data());
  poly1305_aes_set_nonce(&ctx, nonce().data());
  poly1305_aes_update(&ctx, bytes, input().data());
  poly1305_aes_digest(&ctx, sizeof mac, mac);
}

// CBC here has no padding, so bytes must be a multiple of 16.
void aes128_cbc(std::size_t bytes) {
  aes128_ctx ctx;
  unsigned char iv[AES_BLOCK_SIZE];
  aes128_set_encrypt_key(&ctx, key().data());
  // The IV is a local copy because cbc_encrypt writes the last ciphertext block back into it. The
  // nonce has to fill the array exactly: a longer one would overrun it, a shorter one would leave
  // bytes unset.
  std::copy(nonce().begin(), nonce().end(), iv);
  // The cast is needed because nettle's generic cipher type takes the context as a void pointer,
  // while aes128_encrypt takes an aes128_ctx.
  cbc_encrypt(&ctx, reinterpret_cast<nettle_cipher_func*>(aes128_encrypt), AES_BLOCK_SIZE, iv,
              bytes, output().data(), input().data());
}

// With aad_only, the input goes in as additional data only: GHASH alone.
template <bool AadOnly>
void aes128_gcm(std::size_t bytes) {
  gcm_aes128_ctx ctx;
  unsigned char tag[GCM_DIGEST_SIZE];
  gcm_aes128_set_key(&ctx, key().data());
  gcm_aes128_set_iv(&ctx, GCM_IV_SIZE, nonce().data());
  // AadOnly is a template constant, so each instance keeps one path. Both end in the digest, which
  // hashes the length block and encrypts the tag mask, a small fixed cost in either row.
  if (AadOnly) {
    gcm_aes128_update(&ctx, bytes, input().data());
  } else {
    gcm_aes128_encrypt(&ctx, bytes, output().data(), input().data());
  }
  gcm_aes128_digest(&ctx, sizeof tag, tag);
}

// Key and nonce set, 13 bytes of additional data, 16 bytes and the tag.
void aes128_gcm_setup(std::size_t operations) {
  gcm_aes128_ctx ctx;
  unsigned char tag[GCM_DIGEST_SIZE];
  for (std::size_t i = 0; i < operations; ++i) {
    // Setting the key inside the loop repeats the AES key schedule and the building of the GHASH
    // table, which is what this row is there to show against the per-byte one.
    gcm_aes128_set_key(&ctx, key().data());
    gcm_aes128_set_iv(&ctx, GCM_IV_SIZE, nonce().data());
    gcm_aes128_update(&ctx, 13, message(13).data());
    gcm_aes128_encrypt(&ctx, 16, output().data(), input().data());
    gcm_aes128_digest(&ctx, sizeof tag, tag);
  }
}

void aes128_ccm_setup(std::size_t operations) {
  ccm_aes128_ctx ctx;
  unsigned char tag[16];
  for (std::size_t i = 0; i < operations; ++i) {
    ccm_aes128_set_key(&ctx, key().data());
    // CCM puts the lengths into its first authenticated block, so the 13 bytes of additional data,
    // the 16 of message and the tag size are declared here and must match the calls below. A
    // 12-byte nonce leaves 15 - 12 = 3 bytes for the message length, enough for messages below
    // 2^24 bytes.
    ccm_aes128_set_nonce(&ctx, 12, nonce().data(), 13, 16, sizeof tag);
    ccm_aes128_update(&ctx, 13, message(13).data());
    ccm_aes128_encrypt(&ctx, 16, output().data(), input().data());
    ccm_aes128_digest(&ctx, sizeof tag, tag);
  }
}

// The context type and its three functions are template arguments, so one body serves the five
// digests in the table. They must belong together, with DigestSize the full output size, since md
// is sized by it and the whole of md is asked for.
template <class Ctx, void (*Init)(Ctx*), void (*Update)(Ctx*, size_t, const uint8_t*),
          void (*Digest)(Ctx*, size_t, uint8_t*), std::size_t DigestSize>
void hash(std::size_t bytes) {
  Ctx ctx;
  unsigned char md[DigestSize];
  Init(&ctx);
  Update(&ctx, bytes, input().data());
  Digest(&ctx, sizeof md, md);
}

// The nonces and blinding values: any stream will do for counting.
void pattern_random(void*, size_t n, uint8_t* dst) {
  // The state is static, so the stream runs on from call to call and successive signatures draw
  // different values, yet a fresh process repeats the same stream and so the same count. It must
  // not start at zero, which the three shift and xor steps would map to zero for ever.
  static std::uint32_t x = 0x2545f491;
  for (size_t i = 0; i < n; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The top byte of the state is the output. From the starting value the three steps give
    // 0x9bd7d491, 0x9bd7997a and 0xe124b63a, so the first byte is 0xe1.
    dst[i] = static_cast<uint8_t>(x >> 24);
  }
}

// Owns a GMP integer for the length of a scope. The destructor frees the limbs, so an object is to
// be used in place and not copied.
struct mpz_value {
  mpz_t v;
  explicit mpz_value(std::span<const unsigned char> big_endian) {
    mpz_init(v);
    // The arguments say most significant word first, words of one byte, no unused bits: the bytes
    // 01 00 become 256.
    mpz_import(v, big_endian.size(), 1, 1, 1, 0, big_endian.data());
  }
  ~mpz_value() { mpz_clear(v); }
};

// The key of the shared private scalar and the point of the peer scalar.
struct ec_keys {
  // Points at nettle's own constant curve, so the destructor leaves it alone.
  const ecc_curve* curve;
  std::size_t bytes;
  ecc_scalar priv, peer;
  ecc_point pub, peer_point;

  // The scalars and points get their storage from the init calls, sized for the curve, so these
  // must come before any value is set. Both private values are then multiplied by the generator,
  // giving our public point and the peer's.
  ec_keys(const ecc_curve* c, std::size_t size) : curve(c), bytes(size) {
    ecc_scalar_init(&priv, c);
    ecc_scalar_init(&peer, c);
    ecc_point_init(&pub, c);
    ecc_point_init(&peer_point, c);
    const mpz_value d(private_scalar(size)), e(peer_scalar(size));
    // ecc_scalar_set accepts only values from 1 to the group order less one and does not reduce.
    // Shared scalars outside that range end the run here instead of being counted with a wrong
    // key.
    if (ecc_scalar_set(&priv, d.v) != 1 || ecc_scalar_set(&peer, e.v) != 1) std::abort();
    ecc_point_mul_g(&pub, &priv);
    ecc_point_mul_g(&peer_point, &peer);
  }
  ~ec_keys() {
    ecc_point_clear(&peer_point);
    ecc_point_clear(&pub);
    ecc_scalar_clear(&peer);
    ecc_scalar_clear(&priv);
  }
};

// The leading :: in the body picks nettle's function over this template of the same name. The
// Bytes of message stand in as the digest, 32 for P-256 and 48 for P-384. The random function's
// context is null because pattern_random ignores it.
template <const ecc_curve* (*Curve)(), std::size_t Bytes>
void ecdsa_sign(std::size_t operations) {
  ec_keys k(Curve(), Bytes);
  dsa_signature sig;
  dsa_signature_init(&sig);
  for (std::size_t i = 0; i < operations; ++i)
    ::ecdsa_sign(&k.priv, nullptr, pattern_random, Bytes, message(Bytes).data(), &sig);
  dsa_signature_clear(&sig);
}

// One signature is made before the loop and checked in each round, so its cost does not grow with
// the count. A failed check aborts, since a rejected signature may take a different path and would
// give a misleading number.
template <const ecc_curve* (*Curve)(), std::size_t Bytes>
void ecdsa_verify(std::size_t operations) {
  ec_keys k(Curve(), Bytes);
  dsa_signature sig;
  dsa_signature_init(&sig);
  ::ecdsa_sign(&k.priv, nullptr, pattern_random, Bytes, message(Bytes).data(), &sig);
  for (std::size_t i = 0; i < operations; ++i)
    if (::ecdsa_verify(&k.pub, Bytes, message(Bytes).data(), &sig) != 1) std::abort();
  dsa_signature_clear(&sig);
}

// Counts the bare multiplication of the peer's point by the private scalar; the result stays a
// point and is not turned into bytes. shared has to be initialised for the same curve as the
// operands.
template <const ecc_curve* (*Curve)(), std::size_t Bytes>
void ecdh(std::size_t operations) {
  ec_keys k(Curve(), Bytes);
  ecc_point shared;
  ecc_point_init(&shared, k.curve);
  for (std::size_t i = 0; i < operations; ++i) ecc_point_mul(&shared, &k.priv, &k.peer_point);
  ecc_point_clear(&shared);
}

// The peer's public value is derived once, outside the loop, so a round is a single variable-base
// multiplication.
void x25519(std::size_t operations) {
  uint8_t peer[CURVE25519_SIZE];
  curve25519_mul_g(peer, peer_scalar(32).data());
  for (std::size_t i = 0; i < operations; ++i)
    curve25519_mul(output().data(), private_scalar(32).data(), peer);
}

// The public key is an input to signing as well as to verifying, because Ed25519 hashes it with
// the message. It must therefore come from the same private key that the loop signs with.
void ed25519_sign(std::size_t operations) {
  uint8_t pub[ED25519_KEY_SIZE], sig[ED25519_SIGNATURE_SIZE];
  ed25519_sha512_public_key(pub, private_scalar(32).data());
  for (std::size_t i = 0; i < operations; ++i)
    ed25519_sha512_sign(pub, private_scalar(32).data(), 64, message(64).data(), sig);
}

void ed25519_verify(std::size_t operations) {
  uint8_t pub[ED25519_KEY_SIZE], sig[ED25519_SIGNATURE_SIZE];
  ed25519_sha512_public_key(pub, private_scalar(32).data());
  ed25519_sha512_sign(pub, private_scalar(32).data(), 64, message(64).data(), sig);
  for (std::size_t i = 0; i < operations; ++i)
    if (ed25519_sha512_verify(pub, 64, message(64).data(), sig) != 1) std::abort();
}

// X448 scalars have 56 bytes, whereas the Ed448 keys below have 57, hence the different lengths
// asked of private_scalar.
void x448(std::size_t operations) {
  uint8_t peer[CURVE448_SIZE];
  curve448_mul_g(peer, peer_scalar(56).data());
  for (std::size_t i = 0; i < operations; ++i)
    curve448_mul(output().data(), private_scalar(56).data(), peer);
}

void ed448_sign(std::size_t operations) {
  uint8_t pub[ED448_KEY_SIZE], sig[ED448_SIGNATURE_SIZE];
  ed448_shake256_public_key(pub, private_scalar(57).data());
  for (std::size_t i = 0; i < operations; ++i)
    ed448_shake256_sign(pub, private_scalar(57).data(), 64, message(64).data(), sig);
}

void ed448_verify(std::size_t operations) {
  uint8_t pub[ED448_KEY_SIZE], sig[ED448_SIGNATURE_SIZE];
  ed448_shake256_public_key(pub, private_scalar(57).data());
  ed448_shake256_sign(pub, private_scalar(57).data(), 64, message(64).data(), sig);
  for (std::size_t i = 0; i < operations; ++i)
    if (ed448_shake256_verify(pub, 64, message(64).data(), sig) != 1) std::abort();
}

// Yarrow-256 seeded once from the shared key, then 32 bytes per call.
void yarrow_32(std::size_t operations) {
  yarrow256_ctx yarrow;
  // Zero entropy sources are declared, so the generator depends on the explicit seed that follows.
  // The seeding must come before the first yarrow256_random, which requires a seeded generator.
  yarrow256_init(&yarrow, 0, nullptr);
  yarrow256_seed(&yarrow, key().size(), key().data());
  for (std::size_t i = 0; i < operations; ++i) yarrow256_random(&yarrow, 32, output().data());
}

// With blinding, as ours signs.
void rsa_sign(std::size_t operations) {
  rsa_public_key pub;
  rsa_private_key priv;
  rsa_public_key_init(&pub);
  rsa_private_key_init(&priv);
  const auto der = rsa_2048_der();
  // The 0 sets no upper limit on the modulus size. Both halves of the key are filled because the
  // signing call below uses the public one for its blinding.
  if (rsa_keypair_from_der(&pub, &priv, 0, der.size(), der.data()) != 1) std::abort();
  mpz_t s;
  mpz_init(s);
  for (std::size_t i = 0; i < operations; ++i)
    rsa_sha256_sign_digest_tr(&pub, &priv, nullptr, pattern_random, message(32).data(), s);
  mpz_clear(s);
  rsa_private_key_clear(&priv);
  rsa_public_key_clear(&pub);
}

// The first string names the primitive and is spelt as in the tables of the other programs, which
// lets rows of one primitive stand together; the second tells the implementations apart. The unit
// must fit how the function reads its argument, or the result is divided by the wrong thing.
constexpr workload workloads[] = {
    {"ChaCha20", "nettle", unit::byte, chacha20},
    {"Poly1305", "nettle", unit::byte, poly1305},
    {"AES-128-CBC encrypt", "nettle", unit::byte, aes128_cbc},
    {"AES-128-GCM encrypt", "nettle", unit::byte, aes128_gcm<false>},
    {"GHASH", "nettle", unit::byte, aes128_gcm<true>},
    {"AES-128-GCM set-up, 16 bytes", "nettle", unit::operation, aes128_gcm_setup},
    {"AES-128-CCM set-up, 16 bytes", "nettle", unit::operation, aes128_ccm_setup},
    {"RAND_bytes (32 bytes)", "nettle yarrow256", unit::operation, yarrow_32},
    {"SHA-256", "nettle", unit::byte,
     hash<sha256_ctx, sha256_init, sha256_update, sha256_digest, SHA256_DIGEST_SIZE>},
    {"SHA-512", "nettle", unit::byte,
     hash<sha512_ctx, sha512_init, sha512_update, sha512_digest, SHA512_DIGEST_SIZE>},
    {"SHA3-256", "nettle", unit::byte,
     hash<sha3_256_ctx, sha3_256_init, sha3_256_update, sha3_256_digest, SHA3_256_DIGEST_SIZE>},
    {"SHA-1", "nettle", unit::byte,
     hash<sha1_ctx, sha1_init, sha1_update, sha1_digest, SHA1_DIGEST_SIZE>},
    {"MD5", "nettle", unit::byte, hash<md5_ctx, md5_init, md5_update, md5_digest, MD5_DIGEST_SIZE>},
    {"ECDSA P-256 sign", "nettle", unit::operation, ecdsa_sign<nettle_get_secp_256r1, 32>},
    {"ECDSA P-256 verify", "nettle", unit::operation, ecdsa_verify<nettle_get_secp_256r1, 32>},
    {"ECDH P-256", "nettle", unit::operation, ecdh<nettle_get_secp_256r1, 32>},
    {"ECDSA P-384 sign", "nettle", unit::operation, ecdsa_sign<nettle_get_secp_384r1, 48>},
    {"ECDSA P-384 verify", "nettle", unit::operation, ecdsa_verify<nettle_get_secp_384r1, 48>},
    {"ECDH P-384", "nettle", unit::operation, ecdh<nettle_get_secp_384r1, 48>},
    {"X25519", "nettle", unit::operation, x25519},
    {"Ed25519 sign", "nettle", unit::operation, ed25519_sign},
    {"Ed25519 verify", "nettle", unit::operation, ed25519_verify},
    {"X448", "nettle", unit::operation, x448},
    {"Ed448 sign", "nettle", unit::operation, ed448_sign},
    {"Ed448 verify", "nettle", unit::operation, ed448_verify},
    {"RSA-2048 sign (SHA-256)", "nettle", unit::operation, rsa_sign},
};

}  // namespace
}  // namespace ppc_count

int main(int argc, char** argv) { return ppc_count::count_main(argc, argv, ppc_count::workloads); }
