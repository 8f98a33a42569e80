// Cipher contexts: binding a record (or an engine's record for its
// identifier), keys and IVs, whole blocks to the record's data function with
// a carried partial block, padding and its removal with one block held back
// while decrypting, the overlap checks, controls and copies.
#include <climits>
#include <cstring>
#include <source_location>

#include "crypto/err/err_raise.h"
#include "crypto/evp/evp_engine.h"
#include "crypto/evp/evp_local.h"
#include "crypto/evp/evp_padding.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/fatal.h"
#include "tolvane/rand.h"

namespace {

constexpr const char source_path[] = "crypto/evp/evp_enc";

// The line is the caller's.
void raise(int func, int reason, int line = std::source_location::current().line()) {
  err_raise_at(ERR_LIB_EVP, func, reason, source_path, line);
}

[[noreturn]] void die(const char* assertion, int line = std::source_location::current().line()) {
  TOLVANE_die(assertion, source_path, line);
}

std::uint32_t mode_of(const EVP_CIPHER* cipher) { return cipher->flags & EVP_CIPH_MODE; }

bool has_flag(const EVP_CIPHER* cipher, std::uint32_t flag) { return (cipher->flags & flag) != 0; }

bool ctx_has_flag(const EVP_CIPHER_CTX* ctx, std::uint32_t flag) {
  return (ctx->flags & flag) != 0;
}

// Data calls on a context that was never bound to a record fail instead of
// reaching for the record.
bool is_bound(const EVP_CIPHER_CTX* ctx, int func) {
  if (ctx->cipher != nullptr) return true;
  raise(func, EVP_R_NO_CIPHER_SET);
  return false;
}

int do_cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t inl) {
  return frame::invoke_callback(ctx->cipher->do_cipher, ctx, out, in, inl);
}

// The length the overlap tests cover: bits for CFB1 with lengths in bits.
int compared_length(const EVP_CIPHER_CTX* ctx, int inl) {
  if (!ctx_has_flag(ctx, EVP_CIPH_FLAG_LENGTH_BITS)) return inl;
  // Rounds bits up to bytes, so 9 bits count as 2. The sum is made in long long because inl + 7
  // could overflow an int.
  return static_cast<int>((static_cast<long long>(inl) + 7) / 8);
}

// A zero length reaches only CCM records, which take the message length
// from it; a negative length fails without an error.
bool nothing_to_do(const EVP_CIPHER_CTX* ctx, int inl) {
  return inl < 0 || (inl == 0 && mode_of(ctx->cipher) != EVP_CIPH_CCM_MODE);
}

// The length the record's IV handling copies; a record that cannot say or
// asks for more than the context holds is a broken record.
int checked_iv_length(const EVP_CIPHER_CTX* ctx) {
  const int n = EVP_CIPHER_CTX_iv_length(ctx);
  if (n < 0 || n > EVP_MAX_IV_LENGTH)
    die("assertion failed: EVP_CIPHER_CTX_iv_length(ctx) <= (int)sizeof(ctx->iv)");
  return n;
}

// Steps 4 to 7 of the init: a fresh context for the given record, or the
// engine's record for its identifier.
int bind_cipher(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl) {
  // Also what a failed init left behind (state, engine), which would leak.
  if (ctx->cipher != nullptr || ctx->cipher_data != nullptr || ctx->engine != nullptr) {
    // The reset wipes the whole context, but the direction was stored just before this call and
    // the caller's flags are still needed, so both are saved around it.
    const std::uint32_t flags = ctx->flags;
    const int encrypt = ctx->encrypt;
    if (!EVP_CIPHER_CTX_reset(ctx)) return 0;
    ctx->encrypt = encrypt;
    ctx->flags = flags;
  }
  // The call gets the address of cipher and may put the engine's record there. The code below must
  // therefore use cipher as it stands after the call.
  const auto choice =
      evp_choose_engine(impl, cipher->nid, &cipher, ENGINE_get_cipher_engine, ENGINE_get_cipher);
  if (!choice.ok) {
    raise(EVP_F_EVP_CIPHERINIT_EX, EVP_R_INITIALIZATION_ERROR);
    return 0;
  }
  // Stored before the steps that can fail, so that a later reset still finds the engine and
  // releases it.
  ctx->engine = choice.engine;
  ctx->cipher = cipher;
  ctx->cipher_data = nullptr;
  if (cipher->ctx_size > 0) {
    ctx->cipher_data = CRYPTO_zalloc(static_cast<size_t>(cipher->ctx_size), source_path, __LINE__);
    if (ctx->cipher_data == nullptr) {
      // A context without a record counts as unbound, so later data calls fail cleanly. The engine
      // stays recorded for the next reset.
      ctx->cipher = nullptr;
      raise(EVP_F_EVP_CIPHERINIT_EX, ERR_R_MALLOC_FAILURE);
      return 0;
    }
  }
  ctx->key_len = cipher->key_len;
  // Of the caller's flags, just the permission for wrap mode survives a bind. Padding switched off
  // earlier is on again, so call EVP_CIPHER_CTX_set_padding after the init that binds the record.
  ctx->flags &= EVP_CIPHER_CTX_FLAG_WRAP_ALLOW;
  // Runs once the state is allocated and the key length is set, since the record's control
  // function may work on both.
  if (has_flag(cipher, EVP_CIPH_CTRL_INIT) &&
      !EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_INIT, 0, nullptr)) {
    ctx->cipher = nullptr;
    raise(EVP_F_EVP_CIPHERINIT_EX, EVP_R_INITIALIZATION_ERROR);
    return 0;
  }
  return 1;
}

// Step 10 of the init: the generic IV handling by mode; 0 for a mode that
// must handle its IV itself.
int set_up_iv(EVP_CIPHER_CTX* ctx, const unsigned char* iv) {
  switch (mode_of(ctx->cipher)) {
    case EVP_CIPH_STREAM_CIPHER:
    case EVP_CIPH_ECB_MODE:
      return 1;
    case EVP_CIPH_CFB_MODE:
    case EVP_CIPH_OFB_MODE:
      // num is the position inside the current keystream block, so a new start must return it to
      // 0.
      ctx->num = 0;
      [[fallthrough]];
    case EVP_CIPH_CBC_MODE: {
      const auto n = static_cast<size_t>(checked_iv_length(ctx));
      // oiv keeps the starting IV, while ctx->iv moves on with the data. That lets a later init
      // without an IV start over from the same value.
      if (iv != nullptr) std::memcpy(ctx->oiv, iv, n);
      // Without an IV the chain restarts from the starting IV.
      std::memcpy(ctx->iv, ctx->oiv, n);
      return 1;
    }
    case EVP_CIPH_CTR_MODE:
      ctx->num = 0;
      // CTR does not save a starting IV. Without a new one the counter block stays as the last
      // data call left it, and just the position in the block is cleared.
      if (iv != nullptr) std::memcpy(ctx->iv, iv, static_cast<size_t>(checked_iv_length(ctx)));
      return 1;
    default:
      return 0;
  }
}

// A record that buffers by itself gets the data as it comes and answers
// with the byte count; only its own output may run into its input, which a
// stream-like record is checked for.
int custom_cipher_update(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl,
                         const unsigned char* in, int inl, int cmpl, int func) {
  if (ctx->cipher->block_size == 1 && is_partially_overlapping(out, in, cmpl)) {
    raise(func, EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
    return 0;
  }
  // Here the result is a byte count and 0 is a valid answer, unlike with ordinary records, where 0
  // means failure.
  const int written = do_cipher(ctx, out, in, static_cast<size_t>(inl));
  if (written < 0) return 0;
  *outl = written;
  return 1;
}

// The update core shared by both directions.
int encrypt_decrypt_update(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl,
                           const unsigned char* in, int inl) {
  // The init admits block sizes 1, 8 and 16. As powers of two they allow bl - 1 to serve as a mask
  // for the remainder.
  const int bl = ctx->cipher->block_size;
  const int cmpl = compared_length(ctx, inl);
  if (nothing_to_do(ctx, inl)) {
    *outl = 0;
    return inl == 0;
  }
  if (has_flag(ctx->cipher, EVP_CIPH_FLAG_CUSTOM_CIPHER))
    return custom_cipher_update(ctx, out, outl, in, inl, cmpl, EVP_F_EVP_ENCRYPTDECRYPTUPDATE);
  // With bytes carried over, the input's first byte belongs at out + buf_len in the output.
  // Working in place is therefore fine when that address equals in, and a smaller shift between
  // the two is an error.
  if (is_partially_overlapping(out + ctx->buf_len, in, cmpl)) {
    raise(EVP_F_EVP_ENCRYPTDECRYPTUPDATE, EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
    return 0;
  }
  // Whole blocks with nothing carried go directly to the record. For block size 1 the mask is 0,
  // so such records finish here.
  if (ctx->buf_len == 0 && (inl & (bl - 1)) == 0) {
    if (do_cipher(ctx, out, in, static_cast<size_t>(inl))) {
      *outl = inl;
      return 1;
    }
    *outl = 0;
    return 0;
  }
  if (bl > EVP_MAX_BLOCK_LENGTH) die("assertion failed: bl <= (int)sizeof(ctx->buf)");
  const int waiting = ctx->buf_len;
  if (waiting != 0) {
    const int fill = bl - waiting;
    // With 10 of 16 bytes waiting, fill is 6: 4 new bytes are just stored, while 6 complete the
    // block and it is processed now.
    if (fill > inl) {
      std::memcpy(ctx->buf + waiting, in, static_cast<size_t>(inl));
      ctx->buf_len += inl;
      *outl = 0;
      return 1;
    }
    // The output will be one completed block plus the whole blocks after it, and that sum must fit
    // the int in *outl.
    if (((inl - fill) & ~(bl - 1)) > INT_MAX - bl) {
      raise(EVP_F_EVP_ENCRYPTDECRYPTUPDATE, EVP_R_OUTPUT_WOULD_OVERFLOW);
      return 0;
    }
    std::memcpy(ctx->buf + waiting, in, static_cast<size_t>(fill));
    inl -= fill;
    in += fill;
    // The carried block must go out before the rest of the input, or the chain and the output
    // order would break.
    if (!do_cipher(ctx, out, ctx->buf, static_cast<size_t>(bl))) return 0;
    out += bl;
    *outl = bl;
  } else {
    *outl = 0;
  }
  // For 37 bytes and 16-byte blocks rest is 5, so 32 are processed now and 5 are kept.
  const int rest = inl & (bl - 1);
  inl -= rest;
  if (inl > 0) {
    if (!do_cipher(ctx, out, in, static_cast<size_t>(inl))) return 0;
    *outl += inl;
  }
  if (rest != 0) std::memcpy(ctx->buf, in + inl, static_cast<size_t>(rest));
  // 0 here means that the data ended on a block boundary, which EVP_DecryptUpdate uses to decide
  // whether to hold a block back.
  ctx->buf_len = rest;
  return 1;
}

}  // namespace

// Equal pointers do not count, as working in place is allowed. With len 16, an output 4 bytes
// above the input gives diff 4, and one 4 bytes below wraps to just under zero; both overlap. A
// distance of exactly 16 does not.
bool is_partially_overlapping(const void* ptr1, const void* ptr2, int len) {
  // The difference wraps at the pointer width, so that an output just below
  // the input counts as well as one just above it.
  const std::uintptr_t diff =
      reinterpret_cast<std::uintptr_t>(ptr1) - reinterpret_cast<std::uintptr_t>(ptr2);
  const auto n = static_cast<std::uintptr_t>(len);
  return len > 0 && diff != 0 && (diff < n || diff > std::uintptr_t{0} - n);
}

// A zeroed context is an unbound one, the same state that a successful reset leaves.
extern "C" EVP_CIPHER_CTX* EVP_CIPHER_CTX_new(void) {
  return static_cast<EVP_CIPHER_CTX*>(CRYPTO_zalloc(sizeof(EVP_CIPHER_CTX), source_path, __LINE__));
}

// The record's cleanup runs first, while its state still exists. If it refuses, 0 is returned and
// the context is left unfreed. Otherwise the state is wiped and freed, the engine released and the
// context zeroed for reuse.
extern "C" int EVP_CIPHER_CTX_reset(EVP_CIPHER_CTX* ctx) {
  if (ctx == nullptr) return 1;
  if (ctx->cipher != nullptr) {
    if (ctx->cipher->cleanup != nullptr && !frame::invoke_callback(ctx->cipher->cleanup, ctx))
      return 0;
    if (ctx->cipher_data != nullptr && ctx->cipher->ctx_size > 0)
      TOLVANE_cleanse(ctx->cipher_data, static_cast<size_t>(ctx->cipher->ctx_size));
  }
  CRYPTO_free(ctx->cipher_data, source_path, __LINE__);
  if (ctx->engine != nullptr) ENGINE_finish(ctx->engine);
  // The IVs and the buffered blocks are secrets too.
  TOLVANE_cleanse(ctx, sizeof *ctx);
  return 1;
}

extern "C" void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX* ctx) {
  if (ctx == nullptr) return;
  // The result is ignored: the context itself is freed even if the record's cleanup refuses.
  EVP_CIPHER_CTX_reset(ctx);
  CRYPTO_free(ctx, source_path, __LINE__);
}

// Can be called in stages, for example with the cipher first and the key and IV later, since null
// arguments leave out their step. An enc of -1 keeps the stored direction; other values are
// reduced to 0 or 1.
extern "C" int EVP_CipherInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl,
                                 const unsigned char* key, const unsigned char* iv, int enc) {
  if (enc == -1) {
    enc = ctx->encrypt;
  } else {
    enc = enc != 0 ? 1 : 0;
    ctx->encrypt = enc;
  }
  // An engine's record stays bound for any record of the same identifier.
  const bool keep_bound = ctx->engine != nullptr && ctx->cipher != nullptr &&
                          (cipher == nullptr || cipher->nid == ctx->cipher->nid);
  // Without an engine, passing a record binds afresh even if it is the one already bound, which
  // discards the old key schedule. Pass a null cipher to change just the key or IV.
  if (!keep_bound) {
    if (cipher == nullptr) {
      if (ctx->cipher == nullptr) {
        raise(EVP_F_EVP_CIPHERINIT_EX, EVP_R_NO_CIPHER_SET);
        return 0;
      }
    } else if (!bind_cipher(ctx, cipher, impl)) {
      return 0;
    }
  }
  const int bl = ctx->cipher->block_size;
  if (bl != 1 && bl != 8 && bl != 16)
    die("assertion failed: ctx->cipher->block_size == 1 || ctx->cipher->block_size == 8 || "
        "ctx->cipher->block_size == 16");
  if (!ctx_has_flag(ctx, EVP_CIPHER_CTX_FLAG_WRAP_ALLOW) &&
      mode_of(ctx->cipher) == EVP_CIPH_WRAP_MODE) {
    raise(EVP_F_EVP_CIPHERINIT_EX, EVP_R_WRAP_MODE_NOT_ALLOWED);
    return 0;
  }
  // The IV is placed before the record's init runs, so init functions can leave it alone. Records
  // with a custom IV skip this and handle the argument in their own init.
  if (!has_flag(ctx->cipher, EVP_CIPH_CUSTOM_IV) && !set_up_iv(ctx, iv)) return 0;
  // Without a key the old schedule stays in use, which allows a new IV under the same key.
  if (key != nullptr || has_flag(ctx->cipher, EVP_CIPH_ALWAYS_CALL_INIT)) {
    if (!frame::invoke_callback(ctx->cipher->init, ctx, key, iv, enc)) return 0;
  }
  // Each successful init starts a new message: a carried partial block or a held-back block from
  // the previous one is dropped.
  ctx->buf_len = 0;
  ctx->final_used = 0;
  ctx->block_mask = bl - 1;
  return 1;
}

extern "C" int EVP_EncryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl,
                                  const unsigned char* key, const unsigned char* iv) {
  return EVP_CipherInit_ex(ctx, cipher, impl, key, iv, 1);
}

extern "C" int EVP_DecryptInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, ENGINE* impl,
                                  const unsigned char* key, const unsigned char* iv) {
  return EVP_CipherInit_ex(ctx, cipher, impl, key, iv, 0);
}

extern "C" int EVP_CipherInit(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher,
                              const unsigned char* key, const unsigned char* iv, int enc) {
  // This form clears the whole context, flags included, before it binds a record, where
  // EVP_CipherInit_ex keeps the wrap permission. The context must already be initialised, because
  // the reset reads its pointers.
  if (cipher != nullptr) EVP_CIPHER_CTX_reset(ctx);
  return EVP_CipherInit_ex(ctx, cipher, nullptr, key, iv, enc);
}

extern "C" int EVP_EncryptInit(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher,
                               const unsigned char* key, const unsigned char* iv) {
  return EVP_CipherInit(ctx, cipher, key, iv, 1);
}

extern "C" int EVP_DecryptInit(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher,
                               const unsigned char* key, const unsigned char* iv) {
  return EVP_CipherInit(ctx, cipher, key, iv, 0);
}

extern "C" int EVP_EncryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl,
                                 const unsigned char* in, int inl) {
  if (!ctx->encrypt) {
    raise(EVP_F_EVP_ENCRYPTUPDATE, EVP_R_INVALID_OPERATION);
    return 0;
  }
  if (!is_bound(ctx, EVP_F_EVP_ENCRYPTUPDATE)) return 0;
  return encrypt_decrypt_update(ctx, out, outl, in, inl);
}

// With padding on, the last whole block is kept for the final call. Decrypting 32 bytes in 16-byte
// blocks yields 16 and holds 16; another 16 then yields the held block and holds the new one. The
// buffer needs room for inl plus one block, since the block to be held is written to out first.
extern "C" int EVP_DecryptUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl,
                                 const unsigned char* in, int inl) {
  if (ctx->encrypt) {
    raise(EVP_F_EVP_DECRYPTUPDATE, EVP_R_INVALID_OPERATION);
    return 0;
  }
  if (!is_bound(ctx, EVP_F_EVP_DECRYPTUPDATE)) return 0;
  const int b = ctx->cipher->block_size;
  const int cmpl = compared_length(ctx, inl);
  if (nothing_to_do(ctx, inl)) {
    *outl = 0;
    return inl == 0;
  }
  if (has_flag(ctx->cipher, EVP_CIPH_FLAG_CUSTOM_CIPHER)) {
    const int ret = custom_cipher_update(ctx, out, outl, in, inl, cmpl, EVP_F_EVP_DECRYPTUPDATE);
    if (!ret) *outl = 0;
    return ret;
  }
  // Without padding there is nothing to strip at the end, so no block is held back.
  if (ctx_has_flag(ctx, EVP_CIPH_NO_PADDING))
    return encrypt_decrypt_update(ctx, out, outl, in, inl);
  if (b > EVP_MAX_BLOCK_LENGTH) die("assertion failed: b <= sizeof(ctx->final)");
  bool emitted_held_block = false;
  if (ctx->final_used) {
    // The held block goes out first, so the output must not run into the
    // input, in place included.
    if (out == in || is_partially_overlapping(out, in, b)) {
      raise(EVP_F_EVP_DECRYPTUPDATE, EVP_R_PARTIALLY_OVERLAPPING_BUFFERS);
      return 0;
    }
    // The held block adds b bytes to the output, so the whole blocks of the input may come to at
    // most INT_MAX - b.
    if (static_cast<unsigned>(inl & ~(b - 1)) > static_cast<unsigned>(INT_MAX - b)) {
      raise(EVP_F_EVP_DECRYPTUPDATE, EVP_R_OUTPUT_WOULD_OVERFLOW);
      return 0;
    }
    std::memcpy(out, ctx->final, static_cast<size_t>(b));
    out += b;
    emitted_held_block = true;
  }
  if (!encrypt_decrypt_update(ctx, out, outl, in, inl)) return 0;
  // Hold the last whole block back: it may end in the padding.
  if (b > 1 && ctx->buf_len == 0) {
    *outl -= b;
    // inl is above 0 here, so an empty buffer means that at least one block was just written and
    // *outl - b cannot fall below 0.
    ctx->final_used = 1;
    std::memcpy(ctx->final, out + *outl, static_cast<size_t>(b));
  } else {
    // A partial block is waiting, so more ciphertext must follow and the blocks already written
    // cannot be the last.
    ctx->final_used = 0;
  }
  // Added last, because the update above set *outl without knowing of the held block.
  if (emitted_held_block) *outl += b;
  return 1;
}

extern "C" int EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl,
                                const unsigned char* in, int inl) {
  if (!ctx->encrypt) return EVP_DecryptUpdate(ctx, out, outl, in, inl);
  if (!is_bound(ctx, EVP_F_EVP_ENCRYPTUPDATE)) return 0;
  return encrypt_decrypt_update(ctx, out, outl, in, inl);
}

extern "C" int EVP_EncryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl) {
  if (!ctx->encrypt) {
    raise(EVP_F_EVP_ENCRYPTFINAL_EX, EVP_R_INVALID_OPERATION);
    return 0;
  }
  if (!is_bound(ctx, EVP_F_EVP_ENCRYPTFINAL_EX)) return 0;
  if (has_flag(ctx->cipher, EVP_CIPH_FLAG_CUSTOM_CIPHER)) {
    // A null input with length 0 tells a record that buffers by itself to finish the message.
    const int written = do_cipher(ctx, out, nullptr, 0);
    if (written < 0) return 0;
    *outl = written;
    return 1;
  }
  const int b = ctx->cipher->block_size;
  if (b > EVP_MAX_BLOCK_LENGTH) die("assertion failed: b <= sizeof(ctx->buf)");
  if (b == 1) {
    *outl = 0;
    return 1;
  }
  const int waiting = ctx->buf_len;
  if (ctx_has_flag(ctx, EVP_CIPH_NO_PADDING)) {
    if (waiting != 0) {
      // Without padding, leftover bytes cannot be completed to a block, so they are an error and
      // are not dropped silently.
      raise(EVP_F_EVP_ENCRYPTFINAL_EX, EVP_R_DATA_NOT_MULTIPLE_OF_BLOCK_LENGTH);
      return 0;
    }
    *outl = 0;
    return 1;
  }
  // The padding is n bytes of value n. With 11 of 16 bytes waiting, five bytes of 5 are added;
  // with none waiting, a full block of sixteen 16s, so that decryption finds padding in either
  // case.
  const int n = b - waiting;
  std::memset(ctx->buf + waiting, n, static_cast<size_t>(n));
  const int ret = do_cipher(ctx, out, ctx->buf, static_cast<size_t>(b));
  if (ret) *outl = b;
  return ret;
}

extern "C" int EVP_EncryptFinal(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl) {
  return EVP_EncryptFinal_ex(ctx, out, outl);
}

extern "C" int EVP_DecryptFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl) {
  if (ctx->encrypt) {
    raise(EVP_F_EVP_DECRYPTFINAL_EX, EVP_R_INVALID_OPERATION);
    return 0;
  }
  *outl = 0;
  if (!is_bound(ctx, EVP_F_EVP_DECRYPTFINAL_EX)) return 0;
  if (has_flag(ctx->cipher, EVP_CIPH_FLAG_CUSTOM_CIPHER)) {
    const int written = do_cipher(ctx, out, nullptr, 0);
    if (written < 0) return 0;
    *outl = written;
    return 1;
  }
  if (ctx_has_flag(ctx, EVP_CIPH_NO_PADDING)) {
    if (ctx->buf_len != 0) {
      raise(EVP_F_EVP_DECRYPTFINAL_EX, EVP_R_DATA_NOT_MULTIPLE_OF_BLOCK_LENGTH);
      return 0;
    }
    return 1;
  }
  const int b = ctx->cipher->block_size;
  if (b <= 1) return 1;
  // Padded data ends with a complete held block. A leftover partial block fails here, and so does
  // a message with no ciphertext at all.
  if (ctx->buf_len != 0 || !ctx->final_used) {
    raise(EVP_F_EVP_DECRYPTFINAL_EX, EVP_R_WRONG_FINAL_BLOCK_LENGTH);
    return 0;
  }
  if (b > EVP_MAX_BLOCK_LENGTH) die("assertion failed: b <= sizeof(ctx->final)");
  // One answer for every way the padding can be wrong, found by looking at
  // every byte of the block.
  if (!evp_padding_good(ctx->final, static_cast<unsigned>(b))) {
    raise(EVP_F_EVP_DECRYPTFINAL_EX, EVP_R_BAD_DECRYPT);
    return 0;
  }
  // The last byte is the padding length, already checked above. In a 16-byte block ending in 5, 11
  // bytes are kept; a block that is all padding keeps none and still succeeds.
  const int kept = b - ctx->final[b - 1];
  std::memcpy(out, ctx->final, static_cast<size_t>(kept));
  *outl = kept;
  return 1;
}

extern "C" int EVP_DecryptFinal(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl) {
  return EVP_DecryptFinal_ex(ctx, out, outl);
}

extern "C" int EVP_CipherFinal_ex(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl) {
  return ctx->encrypt ? EVP_EncryptFinal_ex(ctx, out, outl) : EVP_DecryptFinal_ex(ctx, out, outl);
}

extern "C" int EVP_CipherFinal(EVP_CIPHER_CTX* ctx, unsigned char* out, int* outl) {
  return EVP_CipherFinal_ex(ctx, out, outl);
}

// Goes straight to the record, without buffering, padding, overlap checks or a test that a record
// is bound. The caller must supply what the record expects, and the record's own result comes back
// unchanged.
extern "C" int EVP_Cipher(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in,
                          unsigned int inl) {
  return do_cipher(ctx, out, in, inl);
}

extern "C" int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr) {
  if (ctx->cipher == nullptr) {
    raise(EVP_F_EVP_CIPHER_CTX_CTRL, EVP_R_NO_CIPHER_SET);
    return 0;
  }
  if (ctx->cipher->ctrl == nullptr) {
    raise(EVP_F_EVP_CIPHER_CTX_CTRL, EVP_R_CTRL_NOT_IMPLEMENTED);
    return 0;
  }
  const int ret = frame::invoke_callback(ctx->cipher->ctrl, ctx, type, arg, ptr);
  // -1 is the record's way of saying that it does not know the control. It becomes an error and 0;
  // other results pass through to the caller.
  if (ret == -1) {
    raise(EVP_F_EVP_CIPHER_CTX_CTRL, EVP_R_CTRL_OPERATION_NOT_IMPLEMENTED);
    return 0;
  }
  return ret;
}

// Needs a bound record. For ordinary records just key_len changes and no schedule is rebuilt, so
// set the length before the key.
extern "C" int EVP_CIPHER_CTX_set_key_length(EVP_CIPHER_CTX* ctx, int keylen) {
  if (has_flag(ctx->cipher, EVP_CIPH_CUSTOM_KEY_LENGTH))
    return EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_SET_KEY_LENGTH, keylen, nullptr);
  // The current length is accepted even for records whose key length is fixed.
  if (ctx->key_len == keylen) return 1;
  if (keylen > 0 && has_flag(ctx->cipher, EVP_CIPH_VARIABLE_LENGTH)) {
    ctx->key_len = keylen;
    return 1;
  }
  raise(EVP_F_EVP_CIPHER_CTX_SET_KEY_LENGTH, EVP_R_INVALID_KEY_LENGTH);
  return 0;
}

// Acts on the context's flags, which a new bind clears, so the choice lasts until the next record
// is bound.
extern "C" int EVP_CIPHER_CTX_set_padding(EVP_CIPHER_CTX* ctx, int pad) {
  if (pad) {
    ctx->flags &= ~static_cast<std::uint32_t>(EVP_CIPH_NO_PADDING);
  } else {
    ctx->flags |= EVP_CIPH_NO_PADDING;
  }
  return 1;
}

// Writes ctx->key_len bytes, so a length set earlier counts and key must have room for it.
extern "C" int EVP_CIPHER_CTX_rand_key(EVP_CIPHER_CTX* ctx, unsigned char* key) {
  if (has_flag(ctx->cipher, EVP_CIPH_RAND_KEY))
    return EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_RAND_KEY, 0, key);
  return RAND_priv_bytes(key, ctx->key_len) > 0 ? 1 : 0;
}

extern "C" int EVP_CIPHER_CTX_copy(EVP_CIPHER_CTX* out, const EVP_CIPHER_CTX* in) {
  if (in == nullptr || in->cipher == nullptr) {
    raise(EVP_F_EVP_CIPHER_CTX_COPY, EVP_R_INPUT_NOT_INITIALIZED);
    return 0;
  }
  // The copy needs an engine reference of its own, since both contexts will release one. Taking it
  // before out is reset keeps the engine alive even if out held the same one.
  if (in->engine != nullptr && !ENGINE_init(in->engine)) {
    raise(EVP_F_EVP_CIPHER_CTX_COPY, ERR_R_ENGINE_LIB);
    return 0;
  }
  if (!EVP_CIPHER_CTX_reset(out)) {
    // out keeps what its record refused to let go.
    if (in->engine != nullptr) ENGINE_finish(in->engine);
    return 0;
  }
  // Carries over the IVs, buffered bytes, flags and the engine pointer, so a copy made in the
  // middle of a message can go on by itself.
  std::memcpy(out, in, sizeof *out);
  // out never shares in's state, even when the copy below fails.
  out->cipher_data = nullptr;
  const int state_size = in->cipher->ctx_size;
  if (in->cipher_data != nullptr && state_size > 0) {
    out->cipher_data = CRYPTO_malloc(static_cast<size_t>(state_size), source_path, __LINE__);
    if (out->cipher_data == nullptr) {
      // Leaves out unbound, so data calls on it fail; a later reset still releases the engine
      // reference.
      out->cipher = nullptr;
      raise(EVP_F_EVP_CIPHER_CTX_COPY, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    std::memcpy(out->cipher_data, in->cipher_data, static_cast<size_t>(state_size));
  }
  // A byte copy is not enough for a state that holds pointers of its own. Such records get a
  // control call on the source context, with out as the argument, to put the copy right.
  if (has_flag(in->cipher, EVP_CIPH_CUSTOM_COPY) &&
      !frame::invoke_callback(in->cipher->ctrl, const_cast<EVP_CIPHER_CTX*>(in), EVP_CTRL_COPY, 0,
                              static_cast<void*>(out))) {
    out->cipher = nullptr;
    raise(EVP_F_EVP_CIPHER_CTX_COPY, EVP_R_INITIALIZATION_ERROR);
    return 0;
  }
  return 1;
}

extern "C" int EVP_CIPHER_CTX_iv_length(const EVP_CIPHER_CTX* ctx) {
  if (!has_flag(ctx->cipher, EVP_CIPH_CUSTOM_IV_LENGTH)) return ctx->cipher->iv_len;
  int len = 0;
  // Any result but 1 becomes -1, which checked_iv_length treats as fatal, like a length above
  // EVP_MAX_IV_LENGTH.
  if (EVP_CIPHER_CTX_ctrl(const_cast<EVP_CIPHER_CTX*>(ctx), EVP_CTRL_GET_IVLEN, 0, &len) != 1)
    return -1;
  return len;
}
