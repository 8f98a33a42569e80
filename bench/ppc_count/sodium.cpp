// libsodium's forms of the primitives the ppc view counts, on the same
// input, key and nonce as ours.
#include <sodium.h>

#include <cstdlib>

#include "bench/ppc_count/workload.h"

namespace ppc_count {
namespace {

// Runs libsodium's one-shot and streaming calls as workloads for count_main, in the same shape as
// the other programs: a byte count or a number of rounds comes in, shared buffers supply the data.
// Public-key functions prepare keys and peer values before their loop, so a round is one
// agreement, signature or check. main must initialise the library before any of them runs.
void chacha20(std::size_t bytes) {
  // The 1 is the starting block counter, the same first block as in ours.cpp.
  crypto_stream_chacha20_ietf_xor_ic(output().data(), input().data(), bytes, nonce().data(), 1,
                                     key().data());
}

void poly1305(std::size_t bytes) {
  crypto_onetimeauth_poly1305_state state;
  unsigned char mac[crypto_onetimeauth_poly1305_BYTES];
  crypto_onetimeauth_poly1305_init(&state, key().data());
  crypto_onetimeauth_poly1305_update(&state, input().data(), bytes);
  crypto_onetimeauth_poly1305_final(&state, mac);
}

// The largest output size, 64 bytes, makes this BLAKE2b-512 as the row says; the null key of
// length 0 selects the unkeyed hash.
void blake2b(std::size_t bytes) {
  unsigned char md[crypto_generichash_blake2b_BYTES_MAX];
  crypto_generichash_blake2b(md, sizeof md, input().data(), bytes, nullptr, 0);
}

void sha256(std::size_t bytes) {
  unsigned char md[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(md, input().data(), bytes);
}

void sha512(std::size_t bytes) {
  unsigned char md[crypto_hash_sha512_BYTES];
  crypto_hash_sha512(md, input().data(), bytes);
}

// crypto_scalarmult reports failure when the shared result is all zeros, as a low-order peer point
// gives, so the peer value is derived from a real scalar.
void x25519(std::size_t operations) {
  unsigned char peer[crypto_scalarmult_BYTES];
  crypto_scalarmult_base(peer, peer_scalar(32).data());
  for (std::size_t i = 0; i < operations; ++i)

    if (crypto_scalarmult(output().data(), private_scalar(32).data(), peer) != 0) std::abort();
}

// The secret key is the 32-byte seed followed by the public key, so signing needs sk alone.
struct ed25519_keys {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  ed25519_keys() { crypto_sign_seed_keypair(pk, sk, private_scalar(32).data()); }
};

void ed25519_sign(std::size_t operations) {
  ed25519_keys k;
  unsigned char sig[crypto_sign_BYTES];
  for (std::size_t i = 0; i < operations; ++i)
    crypto_sign_detached(sig, nullptr, message(64).data(), 64, k.sk);
}

// libsodium returns 0 for a valid signature, the reverse of the 1 that the other two libraries
// give.
void ed25519_verify(std::size_t operations) {
  ed25519_keys k;
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, message(64).data(), 64, k.sk);
  for (std::size_t i = 0; i < operations; ++i)
    if (crypto_sign_verify_detached(sig, message(64).data(), 64, k.pk) != 0) std::abort();
}

constexpr workload workloads[] = {
    {"ChaCha20", "libsodium", unit::byte, chacha20},
    {"Poly1305", "libsodium", unit::byte, poly1305},
    {"BLAKE2b-512", "libsodium", unit::byte, blake2b},
    {"SHA-256", "libsodium", unit::byte, sha256},
    {"SHA-512", "libsodium", unit::byte, sha512},
    {"X25519", "libsodium", unit::operation, x25519},
    {"Ed25519 sign", "libsodium", unit::operation, ed25519_sign},
    {"Ed25519 verify", "libsodium", unit::operation, ed25519_verify},
};

}  // namespace
}  // namespace ppc_count

int main(int argc, char** argv) {
  // Chooses libsodium's implementations, as any program of it does first.
  if (sodium_init() < 0) return 1;
  return ppc_count::count_main(argc, argv, ppc_count::workloads);
}
