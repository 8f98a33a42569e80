// The reliable filter: frames the stream into blocks of at most 4096 bytes,
// each with its length and digest, after a signature that shows both ends
// use the same digest. The reader delivers verified data only and stops the
// stream at the first block that does not verify.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "crypto/bio/bio_local.h"
#include "crypto/err/err_raise.h"
#include "crypto/evp/bio_filter.h"
#include "tolvane/rand.h"

namespace {

constexpr const char source_path[] = "crypto/evp/bio_ok";
constexpr std::size_t block_data = 4096;
constexpr std::size_t length_field = 4;
constexpr std::size_t io_buffer_size = 4292;
// Fed to the signature digest after the random IV; both ends use it.
constexpr std::string_view known_text = "Reliable stream signature: both ends use one digest.";
static_assert(known_text.size() == 52);

struct BIO_OK_CTX {
  std::size_t buf_len;
  std::size_t buf_off;
  std::size_t buf_len_save;
  std::size_t buf_off_save;
  int cont;
  EVP_MD_CTX* md;
  int blockout;
  int sigio;
  unsigned char buf[io_buffer_size];
};

BIO_OK_CTX* state(BIO* b) { return static_cast<BIO_OK_CTX*>(b->ptr); }

std::size_t md_size(const BIO_OK_CTX* ctx) { return static_cast<std::size_t>(EVP_MD_CTX_size(ctx->md)); }

// The IV stands in the state's leading chaining words, which are 64-bit for
// the digests of 128-byte blocks and 32-bit for the others; on the stream
// they are big-endian, so both byte orders read each other's streams.
std::size_t state_word(const BIO_OK_CTX* ctx) { return EVP_MD_CTX_block_size(ctx->md) > 64 ? 8 : 4; }

void words_to_stream(unsigned char* out, const unsigned char* state_bytes, std::size_t n, std::size_t word) {
  for (std::size_t i = 0; i < n; i += word) {
    uint64_t value = 0;
    if (word == 8) {
      std::memcpy(&value, state_bytes + i, 8);
    } else {
      uint32_t w;
      std::memcpy(&w, state_bytes + i, 4);
      value = w;
    }
    for (std::size_t k = 0; k < word; ++k) out[i + k] = static_cast<unsigned char>(value >> (8 * (word - 1 - k)));
  }
}

void stream_to_words(unsigned char* state_bytes, const unsigned char* in, std::size_t n, std::size_t word) {
  for (std::size_t i = 0; i < n; i += word) {
    uint64_t value = 0;
    for (std::size_t k = 0; k < word; ++k) value = (value << 8) | in[i + k];
    if (word == 8) {
      std::memcpy(state_bytes + i, &value, 8);
    } else {
      const auto w = static_cast<uint32_t>(value);
      std::memcpy(state_bytes + i, &w, 4);
    }
  }
}

uint32_t load_be32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

int ok_new(BIO* b) {
  auto* ctx = static_cast<BIO_OK_CTX*>(CRYPTO_zalloc(sizeof(BIO_OK_CTX), source_path, __LINE__));
  if (ctx == nullptr) {
    err_raise(ERR_LIB_EVP, EVP_F_OK_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  ctx->cont = 1;
  ctx->sigio = 1;
  ctx->md = EVP_MD_CTX_new();
  if (ctx->md == nullptr) {
    CRYPTO_free(ctx, source_path, __LINE__);
    return 0;
  }
  b->init = 0;
  b->ptr = ctx;
  return 1;
}

int ok_free(BIO* b) {
  if (b == nullptr) return 0;
  BIO_OK_CTX* ctx = state(b);
  if (ctx != nullptr) {
    EVP_MD_CTX_free(ctx->md);
    CRYPTO_clear_free(ctx, sizeof(BIO_OK_CTX), source_path, __LINE__);
  }
  b->ptr = nullptr;
  b->init = 0;
  return 1;
}

// Starts the signature digest with the IV in the state's leading words.
bool start_signature(BIO_OK_CTX* ctx) {
  return EVP_DigestInit_ex(ctx->md, EVP_MD_CTX_md(ctx->md), nullptr) > 0 && EVP_MD_CTX_md_data(ctx->md) != nullptr;
}

bool finish_signature(BIO_OK_CTX* ctx, unsigned char* tag) {
  return EVP_DigestUpdate(ctx->md, known_text.data(), known_text.size()) > 0 &&
         EVP_DigestFinal_ex(ctx->md, tag, nullptr) > 0;
}

bool sig_out(BIO_OK_CTX* ctx) {
  const std::size_t ms = md_size(ctx);
  if (ctx->buf_len + 2 * ms > block_data) return true;
  if (!start_signature(ctx)) return false;
  auto* md_state = static_cast<unsigned char*>(EVP_MD_CTX_md_data(ctx->md));
  if (RAND_bytes(md_state, static_cast<int>(ms)) <= 0) return false;
  words_to_stream(ctx->buf + ctx->buf_len, md_state, ms, state_word(ctx));
  ctx->buf_len += ms;
  if (!finish_signature(ctx, ctx->buf + ctx->buf_len)) return false;
  ctx->buf_len += ms;
  ctx->sigio = 0;
  ctx->blockout = 1;
  return true;
}

bool sig_in(BIO_OK_CTX* ctx) {
  const std::size_t ms = md_size(ctx);
  if (ctx->buf_len - ctx->buf_off < 2 * ms) return true;
  if (!start_signature(ctx)) return false;
  stream_to_words(static_cast<unsigned char*>(EVP_MD_CTX_md_data(ctx->md)), ctx->buf + ctx->buf_off, ms,
                  state_word(ctx));
  ctx->buf_off += ms;
  unsigned char tag[EVP_MAX_MD_SIZE];
  if (!finish_signature(ctx, tag)) return false;
  const bool same = CRYPTO_memcmp(tag, ctx->buf + ctx->buf_off, ms) == 0;
  ctx->buf_off += ms;
  if (!same) {
    ctx->cont = 0;
    return true;
  }
  ctx->sigio = 0;
  ctx->buf_len -= ctx->buf_off;
  std::memmove(ctx->buf, ctx->buf + ctx->buf_off, ctx->buf_len);
  ctx->buf_off = 0;
  return true;
}

// A block's digest runs on the state that the previous final left behind,
// which the final wiped to zero bytes. For the MD4, MD5, SHA-1 and
// RIPEMD-160 states that is still a working state, and streams of theirs
// are digested that way; the other digests' states also hold their output
// length or parameters, which the wipe destroys, so their block digests
// start from the digest's own initial value.
bool start_block_digest(BIO_OK_CTX* ctx) {
  const int type = EVP_MD_CTX_type(ctx->md);
  for (const EVP_MD* legacy : {EVP_md4(), EVP_md5(), EVP_sha1(), EVP_ripemd160()}) {
    if (legacy != nullptr && type == EVP_MD_type(legacy)) return true;
  }
  return EVP_DigestInit_ex(ctx->md, EVP_MD_CTX_md(ctx->md), nullptr) > 0;
}

// Closes the open block: its length in front, its digest behind.
bool block_out(BIO_OK_CTX* ctx) {
  const std::size_t length = ctx->buf_len - length_field;
  for (int k = 0; k < 4; ++k) ctx->buf[k] = static_cast<unsigned char>(length >> (8 * (3 - k)));
  if (!start_block_digest(ctx) || EVP_DigestUpdate(ctx->md, ctx->buf + length_field, length) <= 0 ||
      EVP_DigestFinal_ex(ctx->md, ctx->buf + ctx->buf_len, nullptr) <= 0)
    return false;
  ctx->buf_len += md_size(ctx);
  ctx->blockout = 1;
  return true;
}

// Verifies the block at the front of buf once it is all there. A length
// above the block size can never verify: it marks the stream bad.
bool block_in(BIO_OK_CTX* ctx) {
  const std::size_t ms = md_size(ctx);
  if (ctx->buf_len < length_field) return true;
  const std::size_t length = load_be32(ctx->buf);
  if (length > block_data) {
    ctx->cont = 0;
    return true;
  }
  if (ctx->buf_len < length_field + length + ms) return true;
  unsigned char digest[EVP_MAX_MD_SIZE];
  if (!start_block_digest(ctx) || EVP_DigestUpdate(ctx->md, ctx->buf + length_field, length) <= 0 ||
      EVP_DigestFinal_ex(ctx->md, digest, nullptr) <= 0)
    return false;
  if (CRYPTO_memcmp(digest, ctx->buf + length_field + length, ms) != 0) {
    ctx->cont = 0;
    return true;
  }
  ctx->buf_off_save = length_field + length + ms;
  ctx->buf_len_save = ctx->buf_len;
  ctx->buf_off = length_field;
  ctx->buf_len = length_field + length;
  ctx->blockout = 1;
  return true;
}

// Checks what has arrived: the signature first, then the next block.
bool verify_buffered(BIO_OK_CTX* ctx) {
  if (ctx->sigio && !sig_in(ctx)) return false;
  if (!ctx->sigio && ctx->cont > 0 && !ctx->blockout) return block_in(ctx);
  return true;
}

// A digest step that fails ends the stream; what this call already
// delivered stays counted.
int digest_failed(BIO* b, BIO_OK_CTX* ctx, int delivered) {
  ctx->cont = 0;
  BIO_clear_retry_flags(b);
  return delivered;
}

int ok_read(BIO* b, char* out, int outl) {
  BIO_OK_CTX* ctx = state(b);
  if (out == nullptr || ctx == nullptr || b->next_bio == nullptr || !b->init) return 0;
  int delivered = 0;
  while (outl > 0) {
    while (ctx->blockout) {
      const std::size_t n = std::min(ctx->buf_len - ctx->buf_off, static_cast<std::size_t>(outl));
      std::memcpy(out, ctx->buf + ctx->buf_off, n);
      delivered += static_cast<int>(n);
      out += n;
      outl -= static_cast<int>(n);
      ctx->buf_off += n;
      if (ctx->buf_off == ctx->buf_len) {
        ctx->buf_off = 0;
        if (ctx->buf_len_save > ctx->buf_off_save) {
          ctx->buf_len = ctx->buf_len_save - ctx->buf_off_save;
          std::memmove(ctx->buf, ctx->buf + ctx->buf_off_save, ctx->buf_len);
        } else {
          ctx->buf_len = 0;
        }
        ctx->blockout = 0;
        // The rest may already hold whole blocks: they need no more input.
        if (!verify_buffered(ctx)) return digest_failed(b, ctx, delivered);
      }
      if (outl == 0) break;
    }
    if (outl == 0 || ctx->cont <= 0) break;
    const int got = BIO_read(b->next_bio, ctx->buf + ctx->buf_len, static_cast<int>(io_buffer_size - ctx->buf_len));
    if (got <= 0) {
      // The end of the data inside the signature or a block: truncated.
      if (ctx->buf_len > 0 && !BIO_should_retry(b->next_bio)) ctx->cont = 0;
      break;
    }
    ctx->buf_len += static_cast<std::size_t>(got);
    if (!verify_buffered(ctx)) return digest_failed(b, ctx, delivered);
    if (ctx->cont <= 0) break;
  }
  BIO_clear_retry_flags(b);
  BIO_copy_next_retry(b);
  return delivered;
}

// Writes the closed block or signature waiting in buf. 1 when all went,
// else the next BIO's result; a failure without a retry request marks the
// stream bad.
int write_waiting(BIO* b, BIO_OK_CTX* ctx) {
  while (ctx->blockout && ctx->buf_off < ctx->buf_len) {
    const int written = BIO_write(b->next_bio, ctx->buf + ctx->buf_off, static_cast<int>(ctx->buf_len - ctx->buf_off));
    if (written <= 0) {
      BIO_copy_next_retry(b);
      if (!BIO_should_retry(b)) ctx->cont = 0;
      return written;
    }
    ctx->buf_off += static_cast<std::size_t>(written);
  }
  return 1;
}

int ok_write(BIO* b, const char* in, int inl) {
  if (inl <= 0) return inl;
  BIO_OK_CTX* ctx = state(b);
  if (ctx == nullptr || b->next_bio == nullptr || !b->init) return 0;
  if (ctx->sigio && !sig_out(ctx)) {
    BIO_clear_retry_flags(b);
    return 0;
  }
  const int total = inl;
  while (inl > 0) {
    BIO_clear_retry_flags(b);
    const int written = write_waiting(b, ctx);
    if (written <= 0) return written;
    ctx->blockout = 0;
    if (ctx->buf_off == ctx->buf_len) {
      ctx->buf_off = 0;
      ctx->buf_len = length_field;
    }
    const std::size_t n = std::min(static_cast<std::size_t>(inl), block_data + length_field - ctx->buf_len);
    std::memcpy(ctx->buf + ctx->buf_len, in, n);
    ctx->buf_len += n;
    in += n;
    inl -= static_cast<int>(n);
    if (ctx->buf_len >= block_data + length_field && !block_out(ctx)) {
      BIO_clear_retry_flags(b);
      return 0;
    }
  }
  BIO_clear_retry_flags(b);
  BIO_copy_next_retry(b);
  return total;
}

// Closes the open block and writes out what waits. A retry request keeps
// it waiting for the next flush; other failures end the stream.
long ok_flush(BIO* b, BIO_OK_CTX* ctx, int cmd, long num, void* ptr) {
  if (!ctx->blockout && ctx->buf_len >= length_field && !block_out(ctx)) return 0;
  BIO_clear_retry_flags(b);
  const int written = write_waiting(b, ctx);
  if (written <= 0 && BIO_should_retry(b)) return written;
  ctx->cont = written;
  ctx->blockout = 0;
  ctx->buf_off = ctx->buf_len = 0;
  return BIO_ctrl(b->next_bio, cmd, num, ptr);
}

long ok_ctrl(BIO* b, int cmd, long num, void* ptr) {
  BIO_OK_CTX* ctx = state(b);
  if (ctx == nullptr) return 0;
  switch (cmd) {
    case BIO_CTRL_RESET:
      ctx->buf_len = ctx->buf_off = ctx->buf_len_save = ctx->buf_off_save = 0;
      ctx->cont = 1;
      ctx->sigio = 1;
      ctx->blockout = 0;
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_EOF:
      return ctx->cont <= 0 ? 1 : BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_PENDING:
    case BIO_CTRL_WPENDING:
      if (ctx->blockout && ctx->buf_len > ctx->buf_off) return static_cast<long>(ctx->buf_len - ctx->buf_off);
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_FLUSH:
      return ok_flush(b, ctx, cmd, num, ptr);
    case BIO_C_DO_STATE_MACHINE:
      return evp_filter_drive_next(b, cmd, num, ptr);
    case BIO_CTRL_INFO:
      return ctx->cont;
    case BIO_C_SET_MD:
      if (EVP_DigestInit_ex(ctx->md, static_cast<const EVP_MD*>(ptr), nullptr) <= 0) return 0;
      b->init = 1;
      return 1;
    case BIO_C_GET_MD:
      if (!b->init) return 0;
      *static_cast<const EVP_MD**>(ptr) = EVP_MD_CTX_md(ctx->md);
      return 1;
    default:
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
  }
}

constexpr BIO_METHOD ok_method = {
    BIO_TYPE_CIPHER, "reliable", bio_write_adapter, ok_write, bio_read_adapter,
    ok_read,         nullptr,    nullptr,           ok_ctrl,  ok_new,
    ok_free,         evp_filter_callback_ctrl,
};

}  // namespace

extern "C" const BIO_METHOD* BIO_f_reliable(void) { return &ok_method; }
