// The base64 filter: encodes what is written to the next BIO and decodes
// what is read from it. Reading skips the lines before the base64 data (a
// PEM begin line and its headers).
#include <algorithm>
#include <cstring>

#include "crypto/bio/bio_local.h"
#include "crypto/err/err_raise.h"
#include "crypto/evp/bio_filter.h"
#include "crypto/evp/encode_local.h"
#include "tolvane/fatal.h"

namespace {

// Converts between raw bytes and base64 on their way through a BIO chain, one direction at a time.
// Reading gathers input in tmp, finds where the base64 begins, decodes into buf and hands buf out;
// writing encodes into buf and passes that on before taking more. Changing direction drops what
// both buffers hold. With BIO_FLAGS_BASE64_NO_NL the text is one unbroken run, handled in whole
// groups with the remainder kept in tmp; otherwise the codec context tracks lines and partial
// groups. A writer has to flush at the end, or the last group stays behind.
constexpr const char source_path[] = "crypto/evp/bio_b64";
constexpr int tmp_size = 1024;
// Must hold the encoded form of a full tmp_size of input. Without line breaks 1023 bytes become
// 1364 characters and an end mark; line breaks and bytes kept from earlier writes come on top.
constexpr int buf_size = 1502;

// The value 0 is what a zeroed context starts with, so the first read or write sees a change of
// mode and sets the codec up.
enum Mode { mode_none = 0, mode_encode = 1, mode_decode = 2 };

struct BIO_B64_CTX {
  // The bytes from buf_off up to buf_len are still to be handed out or written; buf_off may not
  // pass buf_len.
  int buf_len;
  int buf_off;
  // Bytes waiting in tmp: undecoded text when reading, or one or two bytes short of a group in an
  // unbroken write.
  int tmp_len;
  // Set while the rest of an over-long line is being skipped; the next line feed clears it.
  int tmp_nl;
  int encode;
  // Non-zero until find_start() has met the first base64 line. Unbroken text doesn't go through
  // that search, so there it stays set.
  int start;
  // Result of the last decoding or of the end of the next BIO. Zero or less stops further reading
  // and answers the end-of-file query.
  int cont;
  EVP_ENCODE_CTX* base64;
  unsigned char buf[buf_size];
  unsigned char tmp[tmp_size];
};

BIO_B64_CTX* state(BIO* b) { return static_cast<BIO_B64_CTX*>(b->ptr); }

bool unbroken(BIO* b) { return BIO_test_flags(b, BIO_FLAGS_BASE64_NO_NL) != 0; }

// The line number passed on is the one in this function, the same for every caller, so the text
// has to tell which condition failed.
void check(bool holds, const char* text) {
  if (!holds) TOLVANE_die(text, source_path, __LINE__);
}

int b64_new(BIO* b) {
  auto* ctx = static_cast<BIO_B64_CTX*>(CRYPTO_zalloc(sizeof(BIO_B64_CTX), source_path, __LINE__));
  if (ctx == nullptr) {
    err_raise(ERR_LIB_EVP, EVP_F_B64_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  ctx->start = 1;
  ctx->cont = 1;
  ctx->base64 = EVP_ENCODE_CTX_new();
  if (ctx->base64 == nullptr) {
    // The BIO hasn't been given the context yet, so it has to be released here.
    CRYPTO_free(ctx, source_path, __LINE__);
    return 0;
  }
  b->ptr = ctx;
  b->init = 1;
  return 1;
}

int b64_free(BIO* b) {
  if (b == nullptr) return 0;
  BIO_B64_CTX* ctx = state(b);
  if (ctx == nullptr) return 0;
  EVP_ENCODE_CTX_free(ctx->base64);
  // Wiped before release, because buf and tmp may still hold the data that passed through.
  CRYPTO_clear_free(ctx, sizeof(BIO_B64_CTX), source_path, __LINE__);
  b->ptr = nullptr;
  b->init = 0;
  return 1;
}

// Hands out what buf holds, up to outl bytes.
int deliver(BIO_B64_CTX* ctx, char* out, int outl) {
  check(ctx->buf_len >= ctx->buf_off, "assertion failed: ctx->buf_len >= ctx->buf_off");
  check(ctx->buf_off + std::min(ctx->buf_len - ctx->buf_off, outl) < buf_size,
        "assertion failed: ctx->buf_off + i < (int)sizeof(ctx->buf)");
  return evp_filter_deliver(ctx, out, outl);
}

enum class Scan { found, read_more };

// Looks for the first line of line-structured input that the decoder takes
// as base64 (a blank line or data); the lines before it are skipped. On
// success that line is moved to the front of tmp and *n shrinks to match.
Scan find_start(BIO_B64_CTX* ctx, int* n) {
  unsigned char* line = ctx->tmp;
  unsigned char* end = ctx->tmp + *n;
  for (unsigned char* q = ctx->tmp; q < end; ++q) {
    if (*q != '\n') continue;
    unsigned char* next = q + 1;
    // This line feed ends the over-long line whose beginning was dropped, so the piece before it
    // is not tried as base64.
    if (ctx->tmp_nl) {
      ctx->tmp_nl = 0;
      line = next;
      continue;
    }
    int decoded = 0;
    // A trial run that uses buf as scratch space; b64_read() gets here only after buf has been
    // handed out.
    const int k = EVP_DecodeUpdate(ctx->base64, ctx->buf, &decoded, line, static_cast<int>(next - line));
    // Forgets the trial, so that the line, decoded again by decode_tmp(), isn't counted twice.
    EVP_DecodeInit(ctx->base64);
    // A line that ends the data with padding gives k = 0 but does decode bytes, hence the second
    // test.
    if (k > 0 || decoded != 0) {
      *n -= static_cast<int>(line - ctx->tmp);
      std::memmove(ctx->tmp, line, static_cast<std::size_t>(*n));
      ctx->start = 0;
      return Scan::found;
    }
    line = next;
  }
  if (line == ctx->tmp) {
    // One line without end so far: an over-long one is skipped to its end.
    if (*n == tmp_size) {
      ctx->tmp_nl = 1;
      ctx->tmp_len = 0;
    }
  } else {
    // The skipped lines are gone for good; only an unfinished one is kept,
    // so that many of them cannot fill tmp and stall the reader.
    ctx->tmp_len = static_cast<int>(end - line);
    // If a line of 65 bytes is skipped out of 70, the remaining 5 move to the front and the next
    // read appends behind them.
    std::memmove(ctx->tmp, line, static_cast<std::size_t>(ctx->tmp_len));
  }
  return Scan::read_more;
}

// Decodes the n characters of tmp into buf; the decoder's result.
int decode_tmp(BIO* b, BIO_B64_CTX* ctx, int n) {
  if (!unbroken(b)) {
    const int result = EVP_DecodeUpdate(ctx->base64, ctx->buf, &ctx->buf_len, ctx->tmp, n);
    ctx->tmp_len = 0;
    return result;
  }
  // Only whole groups of four can be decoded here: of 10 characters 8 are used, and 2 move to the
  // front of tmp for the next round.
  const int whole = n & ~3;
  int bytes = EVP_DecodeBlock(ctx->buf, ctx->tmp, whole);
  // The block decoder counts padding as data. "TQ==" comes back as 3 bytes, and the two '=' bring
  // that down to the 1 real one.
  if (whole > 2 && ctx->tmp[whole - 1] == '=') {
    --bytes;
    if (ctx->tmp[whole - 2] == '=') --bytes;
  }
  ctx->tmp_len = n - whole;
  std::memmove(ctx->tmp, ctx->tmp + whole, static_cast<std::size_t>(ctx->tmp_len));
  // A negative result must not reach buf_len, which counts bytes; the caller sees the failure in
  // the return value.
  ctx->buf_len = bytes > 0 ? bytes : 0;
  return bytes;
}

int b64_read(BIO* b, char* out, int outl) {
  BIO_B64_CTX* ctx = state(b);
  if (out == nullptr || ctx == nullptr || b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  if (ctx->encode != mode_decode) {
    ctx->encode = mode_decode;
    // Output of an earlier write that hasn't been sent is dropped here, so flush before turning to
    // reading.
    ctx->buf_len = ctx->buf_off = ctx->tmp_len = 0;
    EVP_DecodeInit(ctx->base64);
  }
  int delivered = 0;
  if (ctx->buf_len > 0) {
    const int n = deliver(ctx, out, outl);
    delivered += n;
    out += n;
    outl -= n;
  }
  int ret_code = 0;
  while (outl > 0 && ctx->cont > 0) {
    // There is room for at least one byte, because a full tmp is decoded or dropped before the
    // loop comes round again.
    int got = BIO_read(b->next_bio, ctx->tmp + ctx->tmp_len, tmp_size - ctx->tmp_len);
    if (got <= 0) {
      ret_code = got;
      // Nothing is lost on a retry: tmp and tmp_len stay as they are and the next call reads on
      // behind them.
      if (BIO_should_retry(b->next_bio)) break;
      ctx->cont = got;
      if (ctx->tmp_len == 0) break;
      // The next BIO has ended but tmp still holds text, so this round goes on with that text
      // alone.
      got = 0;
    }
    int n = ctx->tmp_len + got;
    ctx->tmp_len = n;
    if (ctx->start && unbroken(b)) {
      ctx->tmp_len = 0;
    } else if (ctx->start) {
      if (find_start(ctx, &n) == Scan::read_more) continue;
      ctx->tmp_len = 0;
    } else if (n < tmp_size && ctx->cont > 0) {
      continue;
    }
    const int result = decode_tmp(b, ctx, n);
    // May replace the end noted above with a positive value; the next round then reads again,
    // finds tmp empty and stops.
    ctx->cont = result;
    ctx->buf_off = 0;
    if (result < 0) {
      ret_code = 0;
      ctx->buf_len = 0;
      break;
    }
    const int taken = deliver(ctx, out, outl);
    delivered += taken;
    out += taken;
    outl -= taken;
  }
  BIO_copy_next_retry(b);
  // Bytes already delivered take precedence over an error or a retry, which then shows at the next
  // call.
  return delivered == 0 ? ret_code : delivered;
}

// Writes what buf holds to the next BIO: 1 when all went, else its result.
int write_pending(BIO* b, BIO_B64_CTX* ctx) {
  check(ctx->buf_off <= buf_size, "assertion failed: ctx->buf_off <= (int)sizeof(ctx->buf)");
  check(ctx->buf_len <= buf_size, "assertion failed: ctx->buf_len <= (int)sizeof(ctx->buf)");
  check(ctx->buf_len >= ctx->buf_off, "assertion failed: ctx->buf_len >= ctx->buf_off");
  const int result = evp_filter_write_out(b, ctx->buf, &ctx->buf_off, ctx->buf_len);
  // Both go back to 0 only when everything went; after a partial write they mark what is left for
  // the next attempt.
  if (result > 0) ctx->buf_len = ctx->buf_off = 0;
  return result;
}

int b64_write(BIO* b, const char* in, int inl) {
  BIO_B64_CTX* ctx = state(b);
  if (ctx == nullptr || b->next_bio == nullptr) return 0;
  BIO_clear_retry_flags(b);
  if (ctx->encode != mode_encode) {
    ctx->encode = mode_encode;
    ctx->buf_len = ctx->buf_off = ctx->tmp_len = 0;
    EVP_EncodeInit(ctx->base64);
  }
  // Older output goes first, both to keep the order and because the encoding below overwrites buf.
  const int pending = write_pending(b, ctx);
  if (pending <= 0) return pending;
  if (in == nullptr || inl <= 0) return 0;
  const auto* data = reinterpret_cast<const unsigned char*>(in);
  int taken = 0;
  while (inl > 0) {
    int n = std::min(inl, tmp_size);
    if (unbroken(b)) {
      if (ctx->tmp_len > 0) {
        check(ctx->tmp_len <= 3, "assertion failed: ctx->tmp_len <= 3");
        // Fills up the group left by the last write. After 2 bytes, a write of 4 takes 1 to
        // complete that group and then encodes the other 3 as a group of their own.
        n = std::min(3 - ctx->tmp_len, inl);
        std::memcpy(ctx->tmp + ctx->tmp_len, data, static_cast<std::size_t>(n));
        ctx->tmp_len += n;
        // Bytes only parked in tmp count as written; the next write or a flush brings them out.
        if (ctx->tmp_len < 3) return taken + n;
        ctx->buf_len = EVP_EncodeBlock(ctx->buf, ctx->tmp, ctx->tmp_len);
        ctx->tmp_len = 0;
      } else if (n < 3) {
        std::memcpy(ctx->tmp, data, static_cast<std::size_t>(n));
        ctx->tmp_len = n;
        return taken + n;
      } else {
        // Padding may appear only at the very end of the text, so just multiples of three are
        // encoded: 1024 becomes 1023.
        n -= n % 3;
        ctx->buf_len = EVP_EncodeBlock(ctx->buf, data, n);
      }
    } else if (!EVP_EncodeUpdate(ctx->base64, ctx->buf, &ctx->buf_len, data, n)) {
      return taken == 0 ? -1 : taken;
    }
    check(ctx->buf_len <= buf_size, "assertion failed: ctx->buf_len <= (int)sizeof(ctx->buf)");
    taken += n;
    data += n;
    inl -= n;
    ctx->buf_off = 0;
    const int written = write_pending(b, ctx);
    // The input of this round counts as taken even if its encoded form is stuck in buf, so the
    // caller must not send it again.
    if (written <= 0) return taken == 0 ? written : taken;
  }
  return taken;
}

int b64_puts(BIO* b, const char* text) { return b64_write(b, text, static_cast<int>(std::strlen(text))); }

// Writes out the encoded text and the codec's last group, then flushes the
// next BIO. A next BIO that takes nothing ends the flush with its result.
long b64_flush(BIO* b, BIO_B64_CTX* ctx, int cmd, long num, void* ptr) {
  // Goes round until nothing is left: one pass sends buf, then encodes the last group, and the
  // next pass sends that group. A filter that isn't encoding skips straight to the next BIO.
  while (ctx->encode == mode_encode) {
    if (ctx->buf_len != ctx->buf_off) {
      const int written = b64_write(b, nullptr, 0);
      // A write without data returns 0 even when it emptied buf, so the offsets decide whether it
      // stalled.
      if (written <= 0 && ctx->buf_len != ctx->buf_off) return written;
    }
    if (unbroken(b)) {
      if (ctx->tmp_len == 0) break;
      // The 1 or 2 remaining bytes become four characters with padding, which ends the unbroken
      // text.
      ctx->buf_len = EVP_EncodeBlock(ctx->buf, ctx->tmp, ctx->tmp_len);
      ctx->buf_off = 0;
      ctx->tmp_len = 0;
    } else {
      if (EVP_ENCODE_CTX_num(ctx->base64) == 0) break;
      ctx->buf_off = 0;
      EVP_EncodeFinal(ctx->base64, ctx->buf, &ctx->buf_len);
    }
  }
  return BIO_ctrl(b->next_bio, cmd, num, ptr);
}

long b64_ctrl(BIO* b, int cmd, long num, void* ptr) {
  BIO_B64_CTX* ctx = state(b);
  if (ctx == nullptr || b->next_bio == nullptr) return 0;
  switch (cmd) {
    case BIO_CTRL_RESET:
      ctx->cont = 1;
      ctx->start = 1;
      // Makes the next read or write start over, which also empties both buffers and sets the
      // codec up again.
      ctx->encode = mode_none;
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_EOF:
      return ctx->cont <= 0 ? 1 : BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_WPENDING:
      check(ctx->buf_len >= ctx->buf_off, "assertion failed: ctx->buf_len >= ctx->buf_off");
      if (ctx->buf_len != ctx->buf_off) return ctx->buf_len - ctx->buf_off;
      // Bytes held inside the codec have no encoded length yet, so 1 merely says that something is
      // waiting.
      if (ctx->encode != mode_none && EVP_ENCODE_CTX_num(ctx->base64) != 0) return 1;
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_PENDING:
      check(ctx->buf_len >= ctx->buf_off, "assertion failed: ctx->buf_len >= ctx->buf_off");
      if (ctx->buf_len - ctx->buf_off > 0) return ctx->buf_len - ctx->buf_off;
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
    case BIO_CTRL_FLUSH:
      return b64_flush(b, ctx, cmd, num, ptr);
    // Nothing is copied: the duplicate starts with the fresh context from its own b64_new().
    case BIO_CTRL_DUP:
      return 1;
    case BIO_C_DO_STATE_MACHINE:
      return evp_filter_drive_next(b, cmd, num, ptr);
    default:
      return BIO_ctrl(b->next_bio, cmd, num, ptr);
  }
}

constexpr BIO_METHOD b64_method = {
    BIO_TYPE_BASE64, "base64 encoding", bio_write_adapter, b64_write, bio_read_adapter,
    b64_read,        b64_puts,          nullptr,           b64_ctrl,  b64_new,
    b64_free,        evp_filter_callback_ctrl,
};

}  // namespace

extern "C" const BIO_METHOD* BIO_f_base64(void) { return &b64_method; }
