// MACs and the AEAD through the library's own interfaces, side by side
// with nettle, Botan and libsodium in one run: HMAC-SHA256 (one-shot HMAC)
// at 64 and 8192 bytes; Poly1305 (its state) and ChaCha20-Poly1305 (a
// cipher context: IV, additional data, data, final, tag) at 1350 and 16384
// bytes. The summary gives vs_<peer> per algorithm and size (above 1: ours
// is faster). nettle's Poly1305 is left out: its interface offers
// Poly1305-AES only.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "crypto/poly1305/poly1305.h"
#include "opener.h"
#include "side_by_side.h"
#include "tolvane/evp.h"
#include "tolvane/hmac.h"

#ifdef QZ_HAVE_PEER_NETTLE
#include <nettle/chacha-poly1305.h>
#include <nettle/hmac.h>
#endif
#ifdef QZ_HAVE_PEER_BOTAN
#include <botan/aead.h>
#include <botan/mac.h>
#endif
#ifdef QZ_HAVE_PEER_SODIUM
#include <sodium.h>
#endif

namespace {

// Registers the same three algorithms for several implementations and lets the harness time them
// against one another. An outer lambda does the setup that can be kept between messages (contexts,
// and for the AEADs that hold state also the key) and returns the message function that handles
// one buffer. What contenders share is the key, nonce and additional data below, so the work is
// the same whoever runs it. Registration has to come before run_and_report in main, which runs
// what was added.
const std::vector<size_t> hmac_sizes = {64, 8192};
const std::vector<size_t> aead_sizes = {1350, 16384};

// Serves as HMAC key, Poly1305 key and AEAD key. Poly1305 and ChaCha20 take exactly 32 bytes, so
// the length cannot change without breaking those calls.
const unsigned char key_bytes[32] = {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a,
                                     0x8b, 0x8c, 0x8d, 0x8e, 0x8f, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95,
                                     0x96, 0x97, 0x98, 0x99, 0x9a, 0x9b, 0x9c, 0x9d, 0x9e, 0x9f};
const unsigned char nonce_bytes[12] = {7, 0, 0, 0, 0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47};
const unsigned char aad_bytes[13] = {0, 0, 0, 0, 0, 0, 0, 1, 23, 3, 3, 0x40, 0};

// Message functions write the tag after data[0, size); the AEAD encrypts
// in place. HMAC-SHA256 has a 32-byte tag: the harness leaves 16 bytes,
// so its functions tag the first size - 16 bytes.
void register_ours() {
  side_by_side::add(hmac_sizes, "HMAC-SHA256", "ours", [] {
    return [](unsigned char* data, size_t size) {
      // With size 64 this authenticates 48 bytes and writes the tag to data[48, 80), which ends
      // exactly at the 16 spare bytes.
      HMAC(EVP_sha256(), key_bytes, 32, data, size - 16, data + size - 16, nullptr);
    };
  });
  side_by_side::add(aead_sizes, "Poly1305", "ours", [] {
    return [](unsigned char* data, size_t size) {
      POLY1305 ctx;
      // A Poly1305 state is used up by its final call, so it is set up again for each message and
      // that cost is part of the measurement.
      Poly1305_Init(&ctx, key_bytes);
      Poly1305_Update(&ctx, data, size);
      Poly1305_Final(&ctx, data + size);
    };
  });
  side_by_side::add(aead_sizes, "ChaCha20-Poly1305", "ours", [] {
    std::shared_ptr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // Fixes cipher and key once; the null IV leaves the nonce to the message function.
    EVP_EncryptInit_ex(ctx.get(), EVP_chacha20_poly1305(), nullptr, key_bytes, nullptr);
    return [ctx](unsigned char* data, size_t size) {
      int n = 0;
      // Null cipher and key keep those already in the context, so only the nonce is set and the
      // state restarted for a new message.
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, nullptr, nonce_bytes);
      // A null output pointer marks the input as additional data, which must go in before the
      // first byte of plaintext.
      EVP_EncryptUpdate(ctx.get(), nullptr, &n, aad_bytes, sizeof aad_bytes);
      EVP_EncryptUpdate(ctx.get(), data, &n, data, static_cast<int>(size));
      EVP_EncryptFinal_ex(ctx.get(), data + size, &n);
      // The tag exists only after the final call, which itself adds no ciphertext for this stream
      // cipher.
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_AEAD_GET_TAG, 16, data + size);
    };
  });
}

#ifdef QZ_HAVE_PEER_NETTLE
void register_nettle() {
  side_by_side::add(hmac_sizes, "HMAC-SHA256", "nettle", [] {
    return [](unsigned char* data, size_t size) {
      hmac_sha256_ctx ctx;
      hmac_sha256_set_key(&ctx, 32, key_bytes);
      hmac_sha256_update(&ctx, size - 16, data);
      hmac_sha256_digest(&ctx, 32, data + size - 16);
    };
  });
  // The context is shared with the returned function, which keeps it alive after this setup lambda
  // ends.
  side_by_side::add(aead_sizes, "ChaCha20-Poly1305", "nettle", [] {
    auto ctx = std::make_shared<chacha_poly1305_ctx>();
    chacha_poly1305_set_key(ctx.get(), key_bytes);
    return [ctx](unsigned char* data, size_t size) {
      chacha_poly1305_set_nonce(ctx.get(), nonce_bytes);
      chacha_poly1305_update(ctx.get(), sizeof aad_bytes, aad_bytes);
      // The whole message goes in one call because nettle accepts a partial block only at the end:
      // 1350 bytes are 21 blocks of 64 and 6 bytes over.
      chacha_poly1305_encrypt(ctx.get(), size, data, data);
      chacha_poly1305_digest(ctx.get(), 16, data + size);
    };
  });
}
#endif

#ifdef QZ_HAVE_PEER_BOTAN
// Naming the "base" provider keeps to Botan's own code, and create_or_throw raises an exception
// instead of returning null if an algorithm is not built in.
void register_botan() {
  side_by_side::add(hmac_sizes, "HMAC-SHA256", "botan", [] {
    std::shared_ptr<Botan::MessageAuthenticationCode> mac =
        Botan::MessageAuthenticationCode::create_or_throw("HMAC(SHA-256)", "base");
    return [mac](unsigned char* data, size_t size) {
      // Keyed per message, as the one-shot HMAC of ours is, so both include the key setup.
      mac->set_key(key_bytes, 32);
      mac->update(data, size - 16);
      mac->final(data + size - 16);
    };
  });
  side_by_side::add(aead_sizes, "Poly1305", "botan", [] {
    std::shared_ptr<Botan::MessageAuthenticationCode> poly =
        Botan::MessageAuthenticationCode::create_or_throw("Poly1305", "base");
    return [poly](unsigned char* data, size_t size) {
      // Botan drops a Poly1305 key at final(), so the next message needs it set again.
      poly->set_key(key_bytes, 32);
      poly->update(data, size);
      poly->final(data + size);
    };
  });
  side_by_side::add(aead_sizes, "ChaCha20-Poly1305", "botan", [] {
    std::shared_ptr<Botan::AEAD_Mode> aead =
        Botan::AEAD_Mode::create_or_throw("ChaCha20Poly1305", Botan::Cipher_Dir::ENCRYPTION, "base");
    aead->set_key(key_bytes, 32);
    return [aead](unsigned char* data, size_t size) {
      // Has to precede start(), which begins the message with the additional data already known.
      aead->set_associated_data(aad_bytes, sizeof aad_bytes);
      aead->start(nonce_bytes, sizeof nonce_bytes);
      // finish() appends the tag: the harness left room for it.
      Botan::secure_vector<uint8_t> buf(data, data + size);
      aead->finish(buf);
      // Copies ciphertext and tag back together: 1366 bytes for a message of 1350.
      std::copy(buf.begin(), buf.end(), data);
    };
  });
}
#endif

#ifdef QZ_HAVE_PEER_SODIUM
void register_sodium() {
  // sodium_init returns 1 when it has already run, so only a negative result is a failure.
  if (sodium_init() < 0) std::exit(1);
  side_by_side::add(hmac_sizes, "HMAC-SHA256", "sodium", [] {
    return [](unsigned char* data, size_t size) {
      crypto_auth_hmacsha256_state st;
      crypto_auth_hmacsha256_init(&st, key_bytes, 32);
      crypto_auth_hmacsha256_update(&st, data, size - 16);
      crypto_auth_hmacsha256_final(&st, data + size - 16);
    };
  });
  side_by_side::add(aead_sizes, "Poly1305", "sodium", [] {
    return [](unsigned char* data, size_t size) {
      crypto_onetimeauth_poly1305(data + size, data, size, key_bytes);
    };
  });
  side_by_side::add(aead_sizes, "ChaCha20-Poly1305", "sodium", [] {
    return [](unsigned char* data, size_t size) {
      // The detached form writes the tag to its own pointer; the null arguments are the unwanted
      // tag length and the secret nonce this construction does not use.
      crypto_aead_chacha20poly1305_ietf_encrypt_detached(data, data + size, nullptr, data, size, aad_bytes,
                                                          sizeof aad_bytes, nullptr, nonce_bytes, key_bytes);
    };
  });
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // A named object, so that it lives until main returns and covers both registration and the runs.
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
