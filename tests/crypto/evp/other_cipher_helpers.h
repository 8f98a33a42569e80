// Driving the records of the other block and stream ciphers through a
// context: the key length set first when it differs from the record's
// (variable-length records), then one pass in the given direction.
#pragma once

#include <gtest/gtest.h>

#include "crypto/evp/aes_evp_helpers.h"
#include "support/vector_files.h"
#include "tolvane/evp.h"

namespace other_evp {

using aes_evp::ctx_guard;
using qz_test::bytes;

// Binds, sets the key length, then keys: false when any step fails.
inline bool key_context(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, const bytes& key,
                        const bytes& iv, bool encrypt) {
  if (EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, encrypt ? 1 : 0) != 1) return false;
  if (static_cast<int>(key.size()) != EVP_CIPHER_key_length(cipher) &&
      EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) != 1)
    return false;
  return EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), iv.empty() ? nullptr : iv.data(),
                           -1) == 1;
}

// The whole input without padding; empty with ok false on any failure.
inline aes_evp::crypt_result crypt(const EVP_CIPHER* cipher, const bytes& key, const bytes& iv,
                                   const bytes& in, bool encrypt) {
  ctx_guard g;
  aes_evp::crypt_result r{bytes(in.size() + 16), key_context(g.ctx, cipher, key, iv, encrypt)};
  if (!r.ok) return {{}, false};
  EVP_CIPHER_CTX_set_padding(g.ctx, 0);
  int n = 0, m = 0;
  r.ok = EVP_CipherUpdate(g.ctx, r.out.data(), &n, in.data(), static_cast<int>(in.size())) == 1 &&
         EVP_CipherFinal_ex(g.ctx, r.out.data() + n, &m) == 1;
  r.out.resize(static_cast<size_t>(n + m));
  return r;
}

}  // namespace other_evp
