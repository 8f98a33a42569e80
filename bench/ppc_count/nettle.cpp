// nettle's forms of the primitives the ppc view counts (built for ppc
// without its assembly), on the same input, key and nonce as ours.
#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/chacha.h>
#include <nettle/gcm.h>
#include <nettle/md5.h>
#include <nettle/poly1305.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <nettle/sha3.h>

#include <algorithm>

#include "bench/ppc_count/workload.h"

namespace ppc_count {
namespace {

void chacha20(std::size_t bytes) {
  chacha_ctx ctx;
  chacha_set_key(&ctx, key().data());
  chacha_set_nonce96(&ctx, nonce().data());
  chacha_crypt32(&ctx, bytes, output().data(), input().data());
}

void poly1305(std::size_t bytes) {
  poly1305_aes_ctx ctx;
  unsigned char mac[POLY1305_AES_DIGEST_SIZE];
  poly1305_aes_set_key(&ctx, key().data());
  poly1305_aes_set_nonce(&ctx, nonce().data());
  poly1305_aes_update(&ctx, bytes, input().data());
  poly1305_aes_digest(&ctx, sizeof mac, mac);
}

void aes128_cbc(std::size_t bytes) {
  aes128_ctx ctx;
  unsigned char iv[AES_BLOCK_SIZE];
  aes128_set_encrypt_key(&ctx, key().data());
  std::copy(nonce().begin(), nonce().end(), iv);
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
  if (AadOnly) {
    gcm_aes128_update(&ctx, bytes, input().data());
  } else {
    gcm_aes128_encrypt(&ctx, bytes, output().data(), input().data());
  }
  gcm_aes128_digest(&ctx, sizeof tag, tag);
}

template <class Ctx, void (*Init)(Ctx*), void (*Update)(Ctx*, size_t, const uint8_t*),
          void (*Digest)(Ctx*, size_t, uint8_t*), std::size_t DigestSize>
void hash(std::size_t bytes) {
  Ctx ctx;
  unsigned char md[DigestSize];
  Init(&ctx);
  Update(&ctx, bytes, input().data());
  Digest(&ctx, sizeof md, md);
}

constexpr workload workloads[] = {
    {"ChaCha20", "nettle", unit::byte, chacha20},
    {"Poly1305", "nettle", unit::byte, poly1305},
    {"AES-128-CBC encrypt", "nettle", unit::byte, aes128_cbc},
    {"AES-128-GCM encrypt", "nettle", unit::byte, aes128_gcm<false>},
    {"GHASH", "nettle", unit::byte, aes128_gcm<true>},
    {"SHA-256", "nettle", unit::byte,
     hash<sha256_ctx, sha256_init, sha256_update, sha256_digest, SHA256_DIGEST_SIZE>},
    {"SHA-512", "nettle", unit::byte,
     hash<sha512_ctx, sha512_init, sha512_update, sha512_digest, SHA512_DIGEST_SIZE>},
    {"SHA3-256", "nettle", unit::byte,
     hash<sha3_256_ctx, sha3_256_init, sha3_256_update, sha3_256_digest, SHA3_256_DIGEST_SIZE>},
    {"SHA-1", "nettle", unit::byte,
     hash<sha1_ctx, sha1_init, sha1_update, sha1_digest, SHA1_DIGEST_SIZE>},
    {"MD5", "nettle", unit::byte, hash<md5_ctx, md5_init, md5_update, md5_digest, MD5_DIGEST_SIZE>},
};

}  // namespace
}  // namespace ppc_count

int main(int argc, char** argv) { return ppc_count::count_main(argc, argv, ppc_count::workloads); }
