// A toy cipher record for the cipher context tests: the block function XORs
// the key into the block, and the CBC form chains through the context's IV.
// Its slots count their calls, so that the tests see what the generic layer
// hands to a record.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "support/vector_files.h"
#include "tolvane/evp.h"

namespace evp_test {

// Supplies a cipher record whose output can be worked out by hand, and a driver that pushes a
// message through a context. toy_cipher registers its static init and do_cipher on a new record;
// the library then calls them with a context, whose cipher data holds the key. The call counts and
// lengths are static, shared by all toy_cipher objects and reset by the constructor, so they have
// to be read before another one is built.
struct cipher_ctx_free {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using cipher_ctx_ptr = std::unique_ptr<EVP_CIPHER_CTX, cipher_ctx_free>;

inline cipher_ctx_ptr new_cipher_ctx() { return cipher_ctx_ptr(EVP_CIPHER_CTX_new()); }

class toy_cipher {
 public:
  struct state {
    unsigned char key[EVP_MAX_KEY_LENGTH];
    int key_len;
  };

  static inline int inits = 0, cipher_calls = 0;
  static inline std::vector<std::size_t> lengths;  // of every data call

  explicit toy_cipher(int block_size = 16, unsigned long flags = EVP_CIPH_CBC_MODE, int iv_len = 16,
                      int nid = 5001) {
    inits = cipher_calls = 0;
    lengths.clear();
    record_ = EVP_CIPHER_meth_new(nid, block_size, 16);
    EVP_CIPHER_meth_set_iv_length(record_, iv_len);
    EVP_CIPHER_meth_set_flags(record_, flags);
    EVP_CIPHER_meth_set_impl_ctx_size(record_, sizeof(state));
    EVP_CIPHER_meth_set_init(record_, init);
    EVP_CIPHER_meth_set_do_cipher(record_, do_cipher);
  }
  // A context set up with get() refers to this record, so declare the toy first and the context
  // after it; the context then goes first.
  ~toy_cipher() { EVP_CIPHER_meth_free(record_); }
  toy_cipher(const toy_cipher&) = delete;
  toy_cipher& operator=(const toy_cipher&) = delete;

  EVP_CIPHER* get() const { return record_; }

  static int init(EVP_CIPHER_CTX* ctx, const unsigned char* key, const unsigned char*, int) {
    ++inits;
    auto* s = static_cast<state*>(EVP_CIPHER_CTX_get_cipher_data(ctx));
    // A call with a null key, such as one that only changes the IV, keeps the key already stored.
    if (key != nullptr) {
      s->key_len = EVP_CIPHER_CTX_key_length(ctx);
      std::memcpy(s->key, key, static_cast<std::size_t>(s->key_len));
    }
    return 1;
  }

  // Whole blocks only, in place allowed.
  static int do_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in,
                       size_t inl) {
    ++cipher_calls;
    // Noted before the length check, so a refused call shows up in the counts too.
    lengths.push_back(inl);
    const auto* s = static_cast<const state*>(EVP_CIPHER_CTX_get_cipher_data(ctx));
    const auto bl = static_cast<std::size_t>(EVP_CIPHER_CTX_block_size(ctx));
    if (inl % bl != 0) return 0;
    const bool cbc = EVP_CIPHER_CTX_mode(ctx) == EVP_CIPH_CBC_MODE;
    const bool enc = EVP_CIPHER_CTX_encrypting(ctx) != 0;
    unsigned char* iv = EVP_CIPHER_CTX_iv_noconst(ctx);
    for (std::size_t at = 0; at < inl; at += bl) {
      for (std::size_t i = 0; i < bl; ++i) {
        const unsigned char c = in[at + i];
        // A key shorter than the block repeats; with key_len 0 the key step changes nothing.
        const unsigned char k =
            s->key_len != 0 ? s->key[i % static_cast<std::size_t>(s->key_len)] : 0;
        if (!cbc) {
          out[at + i] = c ^ k;
        } else if (enc) {
          out[at + i] = static_cast<unsigned char>(c ^ iv[i] ^ k);
          iv[i] = out[at + i];
        } else {
          out[at + i] = static_cast<unsigned char>(c ^ k ^ iv[i]);
          // c was read before out was written, so it is still the ciphertext byte when both share
          // a buffer. Byte 0 with toy_key and toy_iv: 0x00 encrypts to 0x00 ^ 0xa0 ^ 0x01 = 0xa1,
          // and 0xa1 ^ 0x01 ^ 0xa0 gives 0x00 back.
          iv[i] = c;
        }
      }
    }
    return 1;
  }

 private:
  EVP_CIPHER* record_;
};

inline const unsigned char toy_key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
inline const unsigned char toy_iv[16] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
                                         0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad, 0xae, 0xaf};

// The whole of msg through update calls of the given sizes (cycled) and the
// final; EXPECTs success.
inline qz_test::bytes run_cipher(EVP_CIPHER_CTX* ctx, const qz_test::bytes& msg,
                                 const std::vector<int>& pieces) {
  qz_test::bytes out(msg.size() + 2 * EVP_MAX_BLOCK_LENGTH);
  int total = 0;
  std::size_t at = 0;
  for (std::size_t p = 0; at < msg.size(); ++p) {
    // pieces needs at least one positive entry, or the loop cannot advance. 37 bytes with {10, 6,
    // 1, 9} go in as 10, 6, 1, 9, 10, 1.
    const int n = std::min<int>(pieces[p % pieces.size()], static_cast<int>(msg.size() - at));
    int written = -1;
    EXPECT_EQ(EVP_CipherUpdate(ctx, out.data() + total, &written, msg.data() + at, n), 1);
    total += written;
    at += static_cast<std::size_t>(n);
  }
  int written = -1;
  EXPECT_EQ(EVP_CipherFinal_ex(ctx, out.data() + total, &written), 1);
  out.resize(static_cast<std::size_t>(total + written));
  return out;
}

}  // namespace evp_test
