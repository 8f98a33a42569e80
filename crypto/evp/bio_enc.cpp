// The cipher filter: encrypts what is written to the next BIO, or decrypts
// what is read from it, through a cipher context of its own.
#include <algorithm>
#include <cstring>

#include "crypto/bio/bio_local.h"
#include "crypto/err/err_raise.h"
#include "crypto/evp/bio_filter.h"

namespace {

// Passes data through a cipher between the caller and the next BIO, with one context holding the
// cipher state and a buffer for both directions. Reading fetches input into the back part of buf
// and decrypts it either straight into the caller's memory or, for small requests, through the
// front part. Writing sends older output first, then runs the input through the cipher piece by
// piece. The last block comes out at the end of input when reading, but only on a flush when
// writing. BIO_set_cipher() or the context control has to supply the cipher before data flows.
constexpr const char source_path[] = "crypto/evp/bio_enc";
constexpr int block_size = 4096;   // input taken per cipher update
constexpr int min_chunk = 256;     // decrypted through buf when the caller asks for little
constexpr int read_offset = 288;   // min_chunk plus room for one more cipher block

struct BIO_ENC_CTX {
  // The processed bytes from buf_off up to buf_len are still to be delivered or written.
  int buf_len;
  int buf_off;
  // Zero or less once the next BIO has ended without asking for a retry; it then stops reading and
  // answers the end-of-file query.
  int cont;
  // Set by the first flush that gets to the final block, so that a repeated flush doesn't finish
  // the cipher twice.
  int finished;
  // Outcome of the cipher, read through BIO_C_GET_CIPHER_STATUS. A reader has to ask for it,
  // because the count returned by a read doesn't tell whether the final block was good.
  int ok;
  EVP_CIPHER_CTX* cipher;
  // The input from read_start up to read_end has been fetched but not yet put through the cipher;
  // equal pointers mean there is none.
  unsigned char* read_start;
  unsigned char* read_end;
  // When reading, the first 288 bytes take output and the other 4096 take input, so 256 bytes plus
  // a held-back block of up to 32 don't run into input still waiting. When writing, the whole
  // buffer takes output.
  unsigned char buf[read_offset + block_size];
};

BIO_ENC_CTX* state(BIO* b) { return static_cast<BIO_ENC_CTX*>(b->ptr); }

int enc_new(BIO* b) {
  auto* ctx = static_cast<BIO_ENC_CTX*>(CRYPTO_zalloc(sizeof(BIO_ENC_CTX), source_path, __LINE__));
  if (ctx == nullptr) {
    err_raise(ERR_LIB_EVP, EVP_F_ENC_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  ctx->cipher = EVP_CIPHER_CTX_new();
  if (ctx->cipher == nullptr) {
    CRYPTO_free(ctx, source_path, __LINE__);
    return 0;
  }
  ctx->cont = 1;
  ctx->ok = 1;
  ctx->read_start = ctx->read_end = ctx->buf + read_offset;
  b->ptr = ctx;
  b->init = 1;
  return 1;
}

int enc_free(BIO* b) {
  if (b == nullptr) return 0;
  BIO_ENC_CTX* ctx = state(b);
  if (ctx == nullptr) return 0;
  EVP_CIPHER_CTX_free(ctx->cipher);
  // Wiped before release, because buf may still hold decrypted data.
  CRYPTO_clear_free(ctx, sizeof(BIO_ENC_CTX), source_path, __LINE__);
  b->ptr = nullptr;
  b->init = 0;
  return 1;
}

int enc_read(BIO* b, char* out, int outl) {
  BIO_ENC_CTX* ctx = state(b);
  if (out == nullptr || ctx == nullptr || b->next_bio == nullptr) return 0;
  int delivered = 0;
  if (ctx->buf_len > 0) {
    const int n = evp_filter_deliver(ctx, out, outl);
    delivered += n;
    out += n;
    outl -= n;
  }
  int bl = EVP_CIPHER_CTX_block_size(ctx->cipher);
  // A block size of 1 means a stream cipher, which holds nothing back and needs no spare room.
  if (bl == 1) bl = 0;
  auto* dest = reinterpret_cast<unsigned char*>(out);
  while (outl > 0 && ctx->cont > 0) {
    int available;
    // New input is fetched only when the old is used up, so a small read leaves the rest for later
    // calls.
    if (ctx->read_start == ctx->read_end) {
      ctx->read_start = ctx->read_end = ctx->buf + read_offset;
      available = BIO_read(b->next_bio, ctx->read_start, block_size);
      if (available > 0) ctx->read_end += available;
    } else {
      available = static_cast<int>(ctx->read_end - ctx->read_start);
    }
    if (available <= 0) {
      // On a retry cont stays positive and the cipher isn't finished, so a later call can go on
      // from here.
      if (BIO_should_retry(b->next_bio)) {
        if (delivered == 0) delivered = available;
        break;
      }
      ctx->cont = available;
      // The end of input releases the last block into buf; the common code below delivers it, and
      // cont then ends the loop.
      ctx->ok = EVP_CipherFinal_ex(ctx->cipher, ctx->buf, &ctx->buf_len);
      ctx->buf_off = 0;
    } else {
      if (outl > min_chunk) {
        // Straight into the caller's buffer, keeping room for the block the
        // cipher may still hold back.
        const int direct = outl - bl;
        int produced = 0;
        if (!EVP_CipherUpdate(ctx->cipher, dest, &produced, ctx->read_start, std::min(available, direct))) {
          BIO_clear_retry_flags(b);
          return 0;
        }
        delivered += produced;
        dest += produced;
        outl -= produced;
        if (available <= direct) {
          ctx->read_start = ctx->read_end;
          continue;
        }
        // The rest of the input goes through buf from here on, in pieces of at most 256 bytes.
        ctx->read_start += direct;
        available -= direct;
      }
      const int n = std::min(available, min_chunk);
      if (!EVP_CipherUpdate(ctx->cipher, ctx->buf, &ctx->buf_len, ctx->read_start, n)) {
        BIO_clear_retry_flags(b);
        ctx->ok = 0;
        return 0;
      }
      ctx->read_start += n;
      ctx->cont = 1;
      // The cipher may keep a short piece to itself; more input is needed before there is anything
      // to deliver.
      if (ctx->buf_len == 0) continue;
    }
    const int n = std::min(ctx->buf_len, outl);
    // The direct path may have filled the caller's buffer already; the piece just decrypted then
    // waits in buf for the next call.
    if (n <= 0) break;
    std::memcpy(dest, ctx->buf, static_cast<std::size_t>(n));
    ctx->buf_off = n;
    if (n == ctx->buf_len) ctx->buf_len = ctx->buf_off = 0;
    delivered += n;
    dest += n;
    outl -= n;
  }
  BIO_clear_retry_flags(b);
  BIO_copy_next_retry(b);
  return delivered == 0 ? ctx->cont : delivered;
}

int enc_write(BIO* b, const char* in, int inl) {
  BIO_ENC_CTX* ctx = state(b);
  if (ctx == nullptr || b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  // Output left from an earlier call goes first, since the cipher overwrites buf below.
  const int pending = evp_filter_write_out(b, ctx->buf, &ctx->buf_off, ctx->buf_len);
  if (pending <= 0) return pending;
  if (in == nullptr || inl <= 0) return 0;
  ctx->buf_off = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(in);
  int taken = 0;
  while (taken < inl) {
    // At most 4096 bytes per update, which leaves 288 bytes of buf for a block the cipher held
    // back. An input of 5000 bytes goes through as 4096 and 904.
    const int n = std::min(inl - taken, block_size);
    if (!EVP_CipherUpdate(ctx->cipher, ctx->buf, &ctx->buf_len, data + taken, n)) {
      BIO_clear_retry_flags(b);
      ctx->ok = 0;
      return 0;
    }
    taken += n;
    ctx->buf_off = 0;
    const int written = evp_filter_write_out(b, ctx->buf, &ctx->buf_off, ctx->buf_len);
    // The input counted here has been through the cipher, and its unsent output stays in buf.
    // Sending the same bytes again would encrypt them twice.
    if (written <= 0) return taken;
    ctx->buf_len = ctx->buf_off = 0;
  }
  BIO_copy_next_retry(b);
  return inl;
}

// Writes out what buf holds; 1 when all went, else the write's result.
int write_buffered(BIO* b, BIO_ENC_CTX* ctx) {
  while (ctx->buf_len != ctx->buf_off) {
    const int written = enc_write(b, nullptr, 0);
    // A write without data returns 0 even after sending everything, so the offsets show whether it
    // stalled.
    if (written <= 0 && ctx->buf_len != ctx->buf_off) return written;
  }
  return 1;
}

long enc_flush(BIO* b, BIO_ENC_CTX* ctx, int cmd, long num, void* ptr) {
  int written = write_buffered(b, ctx);
  if (written <= 0) return written;
  if (!ctx->finished) {
    // Set before the final block is sent: if the next BIO stalls, the repeated flush only sends
    // the rest of buf.
    ctx->finished = 1;
    ctx->buf_off = 0;
    ctx->ok = EVP_CipherFinal_ex(ctx->cipher, ctx->buf, &ctx->buf_len);
    // A cipher that can't be finished stops the flush here, and the next BIO isn't flushed.
    if (ctx->ok <= 0) return ctx->ok;
    written = write_buffered(b, ctx);
    if (written <= 0) return written;
  }
  return BIO_ctrl(b->next_bio, cmd, num, ptr);
}

// The duplicate's cipher context takes a copy of this one's state.
long enc_dup(BIO_ENC_CTX* ctx, BIO* dbio) {
  BIO_ENC_CTX* dctx = state(dbio);
  if (dctx == nullptr) return 0;
  // Bytes waiting in buf and the progress marks are not carried over; the duplicate keeps those
  // from its own enc_new().
  const int copied = EVP_CIPHER_CTX_copy(dctx->cipher, ctx->cipher);
  if (copied) dbio->init = 1;
  return copied;
}

long enc_ctrl(BIO* b, int cmd, long num, void* ptr) {
  BIO_ENC_CTX* ctx = state(b);
  if (ctx == nullptr) return 0;
  switch (cmd) {
    case BIO_CTRL_RESET:
      ctx->ok = 1;
      ctx->finished = 0;
      // Null arguments keep the cipher and key already set, and the direction is passed in again
      // unchanged, so this only restarts the cipher.
      if (!EVP_CipherInit_ex(ctx->cipher, nullptr, nullptr, nullptr, nullptr,
                             EVP_CIPHER_CTX_encrypting(ctx->cipher)))
        return 0;
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_EOF:
      return ctx->cont <= 0 ? 1 : BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_WPENDING:
    case BIO_CTRL_PENDING:
      if (ctx->buf_len - ctx->buf_off > 0) return ctx->buf_len - ctx->buf_off;
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_FLUSH:
      return enc_flush(b, ctx, cmd, num, ptr);
    case BIO_C_GET_CIPHER_STATUS:
      return ctx->ok;
    case BIO_C_DO_STATE_MACHINE:
      return evp_filter_drive_next(b, cmd, num, ptr);
    case BIO_C_GET_CIPHER_CTX:
      *static_cast<EVP_CIPHER_CTX**>(ptr) = ctx->cipher;
      // The caller can now set the cipher up directly on this context, so the BIO counts as ready.
      // The context still belongs to the filter and is released by enc_free().
      b->init = 1;
      return 1;
    case BIO_CTRL_DUP:
      return enc_dup(ctx, static_cast<BIO*>(ptr));
    default:
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
  }
}

constexpr BIO_METHOD enc_method = {
    BIO_TYPE_CIPHER, "cipher", bio_write_adapter, enc_write, bio_read_adapter,
    enc_read,        nullptr,  nullptr,           enc_ctrl,  enc_new,
    enc_free,        evp_filter_callback_ctrl,
};

}  // namespace

extern "C" const BIO_METHOD* BIO_f_cipher(void) { return &enc_method; }

extern "C" int BIO_set_cipher(BIO* b, const EVP_CIPHER* c, const unsigned char* k, const unsigned char* i, int enc) {
  BIO_ENC_CTX* ctx = state(b);
  if (ctx == nullptr) return 0;
  // A callback is asked before the cipher is touched, and a result of zero or less cancels the
  // call. After a successful setup it is called again with 1 as the result so far, and what it
  // returns becomes the result of this function.
  const bool announced = bio_has_callback(b);
  if (announced &&
      bio_call_callback(b, BIO_CB_CTRL, reinterpret_cast<const char*>(c), 0, BIO_CTRL_SET, enc, 0L, nullptr) <= 0)
    return 0;
  b->init = 1;
  if (!EVP_CipherInit_ex(ctx->cipher, c, nullptr, k, i, enc)) return 0;
  if (!announced) return 1;
  return static_cast<int>(bio_call_callback(b, BIO_CB_CTRL | BIO_CB_RETURN, reinterpret_cast<const char*>(c), 0,
                                            BIO_CTRL_SET, enc, 1L, nullptr));
}
