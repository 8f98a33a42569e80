// libsodium's forms of the primitives the ppc view counts, on the same
// input, key and nonce as ours.
#include <sodium.h>

#include "bench/ppc_count/workload.h"

namespace ppc_count {
namespace {

void chacha20(std::size_t bytes) {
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

constexpr workload workloads[] = {
    {"ChaCha20", "libsodium", unit::byte, chacha20},
    {"Poly1305", "libsodium", unit::byte, poly1305},
    {"BLAKE2b-512", "libsodium", unit::byte, blake2b},
    {"SHA-256", "libsodium", unit::byte, sha256},
    {"SHA-512", "libsodium", unit::byte, sha512},
};

}  // namespace
}  // namespace ppc_count

int main(int argc, char** argv) {
  // Chooses libsodium's implementations, as any program of it does first.
  if (sodium_init() < 0) return 1;
  return ppc_count::count_main(argc, argv, ppc_count::workloads);
}
