// Password-based key derivation side by side with nettle, Botan and
// libsodium in one run: PBKDF2-HMAC-SHA256 with 10000 iterations and scrypt
// with N = 16384, r = 8, p = 1, each deriving 16 bytes from a 16-byte pass
// phrase and a 16-byte salt. The summary gives vs_<peer> (above 1: ours is
// faster). nettle has no scrypt.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "opener.h"
#include "side_by_side.h"
#include "tolvane/evp.h"

#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/pbkdf2.h>
#endif
#ifdef QZ_HAVE_PEER_BOTAN
#include <botan/pwdhash.h>
#endif
#ifdef QZ_HAVE_PEER_SODIUM
#include <sodium.h>
#endif

namespace {

const std::vector<size_t> pass_sizes = {16};
const unsigned char salt[16] = {0x73, 0x61, 0x6c, 0x74, 0x20, 0x6f, 0x66, 0x20,
                                0x73, 0x69, 0x78, 0x74, 0x65, 0x65, 0x6e, 0x21};
constexpr int pbkdf2_iterations = 10000;
constexpr uint64_t scrypt_n = 16384;
constexpr uint64_t scrypt_r = 8;
constexpr uint64_t scrypt_p = 1;

// A message function derives 16 bytes from the pass phrase data[0, size)
// into data[size, size + 16).
void register_ours() {
  side_by_side::add(pass_sizes, "PBKDF2-SHA256", "ours", [] {
    return [](unsigned char* data, size_t size) {
      PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(data), static_cast<int>(size), salt, sizeof salt,
                        pbkdf2_iterations, EVP_sha256(), 16, data + size);
    };
  });
  side_by_side::add(pass_sizes, "scrypt", "ours", [] {
    return [](unsigned char* data, size_t size) {
      EVP_PBE_scrypt(reinterpret_cast<const char*>(data), size, salt, sizeof salt, scrypt_n, scrypt_r, scrypt_p,
                     uint64_t{64} << 20, data + size, 16);
    };
  });
}

#ifdef QZ_HAVE_PEER_NETTLE
void register_nettle() {
  side_by_side::add(pass_sizes, "PBKDF2-SHA256", "nettle", [] {
    return [](unsigned char* data, size_t size) {
      pbkdf2_hmac_sha256(size, data, pbkdf2_iterations, sizeof salt, salt, 16, data + size);
    };
  });
}
#endif

#ifdef QZ_HAVE_PEER_BOTAN
void register_botan() {
  // Botan's own code, never the system TLS library's provider.
  side_by_side::add(pass_sizes, "PBKDF2-SHA256", "botan", [] {
    std::shared_ptr<Botan::PasswordHash> kdf(
        Botan::PasswordHashFamily::create_or_throw("PBKDF2(SHA-256)", "base")->from_iterations(pbkdf2_iterations));
    return [kdf](unsigned char* data, size_t size) {
      kdf->derive_key(data + size, 16, reinterpret_cast<const char*>(data), size, salt, sizeof salt);
    };
  });
  side_by_side::add(pass_sizes, "scrypt", "botan", [] {
    std::shared_ptr<Botan::PasswordHash> kdf(
        Botan::PasswordHashFamily::create_or_throw("Scrypt", "base")->from_params(scrypt_n, scrypt_r, scrypt_p));
    return [kdf](unsigned char* data, size_t size) {
      kdf->derive_key(data + size, 16, reinterpret_cast<const char*>(data), size, salt, sizeof salt);
    };
  });
}
#endif

#ifdef QZ_HAVE_PEER_SODIUM
void register_sodium() {
  if (sodium_init() < 0) std::exit(1);
  side_by_side::add(pass_sizes, "scrypt", "sodium", [] {
    return [](unsigned char* data, size_t size) {
      benchmark::DoNotOptimize(crypto_pwhash_scryptsalsa208sha256_ll(data, size, salt, sizeof salt, scrypt_n,
                                                                     scrypt_r, scrypt_p, data + size, 16));
    };
  });
}
#endif

}  // namespace

int main(int argc, char** argv) {
  const opener_for_benchmark opener;
  side_by_side::initialize(argc, argv);
  register_ours();
#ifdef QZ_HAVE_PEER_NETTLE
  register_nettle();
#endif
#ifdef QZ_HAVE_PEER_BOTAN
  register_botan();
#endif
#ifdef QZ_HAVE_PEER_SODIUM
  register_sodium();
#endif
  return side_by_side::run_and_report();
}
