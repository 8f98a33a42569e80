// Records protected by nettle, the independent implementation the record
// tests compare with: HMAC over every record digest, AES-CBC, AES-GCM,
// AES-CCM and ChaCha20-Poly1305.
#pragma once

#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/ccm.h>
#include <nettle/chacha-poly1305.h>
#include <nettle/gcm.h>
#include <nettle/hmac.h>
#include <nettle/nettle-meta.h>

#include <string>
#include <vector>

#include "support/vector_files.h"

namespace record_test {

using qz_test::bytes;

// Builds the expected bytes of protected records, so that a test can compare them with what the
// library seals or give them to it to open. The AEAD helpers return the ciphertext with the tag
// behind it, the CBC helper returns bare ciphertext, and cat joins nonces, headers, MACs and
// padding around them. The hash lookup serves the HMAC helper and falls back to SHA-512 for any
// name it does not list.
inline const nettle_hash* nettle_hash_named(const std::string& name) {
  if (name == "MD5") return &nettle_md5;
  if (name == "SHA1") return &nettle_sha1;
  if (name == "SHA224") return &nettle_sha224;
  if (name == "SHA256") return &nettle_sha256;
  if (name == "SHA384") return &nettle_sha384;
  return &nettle_sha512;
}

inline bytes nettle_hmac(const std::string& digest, const bytes& key, const bytes& msg) {
  const nettle_hash* h = nettle_hash_named(digest);
  // The contexts are held in 64-bit words for alignment, and the extra word covers a size that is
  // not a multiple of 8: 100 bytes give 12 + 1 words, or 104 bytes.
  std::vector<std::uint64_t> outer(h->context_size / 8 + 1), inner(outer.size()),
      state(outer.size());
  hmac_set_key(outer.data(), inner.data(), state.data(), h, key.size(), key.data());
  hmac_update(state.data(), h, msg.size(), msg.data());
  bytes out(h->digest_size);
  hmac_digest(outer.data(), inner.data(), state.data(), h, out.size(), out.data());
  return out;
}

// AES-128-CBC without padding of its own.
inline bytes nettle_aes128_cbc(const bytes& key, bytes iv, const bytes& plain) {
  aes128_ctx aes;
  aes128_set_encrypt_key(&aes, key.data());
  bytes out(plain.size());
  // The plaintext must already be a multiple of 16 bytes. Nettle writes the chaining value back
  // into iv, which is why the function takes its own copy.
  cbc_encrypt(&aes, reinterpret_cast<nettle_cipher_func*>(aes128_encrypt), AES_BLOCK_SIZE,
              iv.data(), plain.size(), out.data(), plain.data());
  return out;
}

// ciphertext ‖ tag.
inline bytes nettle_aes128_gcm(const bytes& key, const bytes& nonce, const bytes& aad,
                               const bytes& plain) {
  gcm_aes128_ctx ctx;
  gcm_aes128_set_key(&ctx, key.data());
  gcm_aes128_set_iv(&ctx, nonce.size(), nonce.data());
  // The associated data has to go in before any plaintext, and the tag is taken last.
  gcm_aes128_update(&ctx, aad.size(), aad.data());
  bytes out(plain.size() + GCM_DIGEST_SIZE);
  gcm_aes128_encrypt(&ctx, plain.size(), out.data(), plain.data());
  gcm_aes128_digest(&ctx, GCM_DIGEST_SIZE, out.data() + plain.size());
  return out;
}

inline bytes nettle_aes128_ccm(const bytes& key, const bytes& nonce, const bytes& aad,
                               const bytes& plain, std::size_t taglen) {
  aes128_ctx aes;
  aes128_set_encrypt_key(&aes, key.data());
  bytes out(plain.size() + taglen);
  // CCM needs all lengths before it starts, so this is one call. The length passed is that of the
  // output, tag included: 100 bytes with an 8-byte tag give 108.
  ccm_encrypt_message(&aes, reinterpret_cast<nettle_cipher_func*>(aes128_encrypt), nonce.size(),
                      nonce.data(), aad.size(), aad.data(), taglen, out.size(), out.data(),
                      plain.data());
  return out;
}

inline bytes nettle_chacha20_poly1305(const bytes& key, const bytes& nonce, const bytes& aad,
                                      const bytes& plain) {
  chacha_poly1305_ctx ctx;
  chacha_poly1305_set_key(&ctx, key.data());
  // No length is passed here: the nonce must be 12 bytes and the key above 32.
  chacha_poly1305_set_nonce(&ctx, nonce.data());
  chacha_poly1305_update(&ctx, aad.size(), aad.data());
  bytes out(plain.size() + CHACHA_POLY1305_DIGEST_SIZE);
  chacha_poly1305_encrypt(&ctx, plain.size(), out.data(), plain.data());
  chacha_poly1305_digest(&ctx, CHACHA_POLY1305_DIGEST_SIZE, out.data() + plain.size());
  return out;
}

inline bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace record_test
