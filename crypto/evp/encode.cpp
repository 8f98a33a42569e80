// The base64 codec: streaming encoder in 64-character lines, a streaming
// decoder that skips line breaks and blanks and stops at padding or at the
// "-" of a PEM end line, and the block forms of both.
#include <array>
#include <climits>
#include <cstring>
#include <string_view>

#include "crypto/evp/encode_local.h"
#include "tolvane/crypto.h"
#include "tolvane/fatal.h"

namespace {

constexpr const char source_path[] = "crypto/evp/encode";

// A character's position is its 6-bit value, so 'A' is 0 and '/' is 63. The order is part of the
// format.
constexpr std::string_view standard_alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view alternative_alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz./";

// Character classes of the decode tables besides the 6-bit digit values.
constexpr unsigned char class_blank = 0xE0;
// The class values have bit 7 set while digit values stop at 63, so one test of bit 7 tells them
// apart.
constexpr unsigned char class_line_feed = 0xF0;
constexpr unsigned char class_carriage_return = 0xF1;
constexpr unsigned char class_end = 0xF2;
constexpr unsigned char class_invalid = 0xFF;

using DecodeTable = std::array<unsigned char, 128>;

constexpr DecodeTable make_decode_table(std::string_view alphabet) {
  DecodeTable table{};
  for (auto& entry : table) entry = class_invalid;
  for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
  // Padding counts as a digit of value 0, so a padded group decodes to three bytes like a full
  // one. The streaming decoder takes the surplus bytes off afterwards.
  table['='] = 0;
  table['\t'] = class_blank;
  table[' '] = class_blank;
  table['\n'] = class_line_feed;
  table['\r'] = class_carriage_return;
  table['-'] = class_end;
  return table;
}

constexpr DecodeTable standard_table = make_decode_table(standard_alphabet);
constexpr DecodeTable alternative_table = make_decode_table(alternative_alphabet);

bool uses_alternative(const EVP_ENCODE_CTX* ctx) {
  return ctx != nullptr && (ctx->flags & EVP_ENCODE_CTX_ALT_ALPHABET) != 0;
}

// The table has 128 entries, so bytes from 0x80 up must be caught before the lookup.
unsigned char classify(const DecodeTable& table, unsigned char c) {
  return c >= 0x80 ? class_invalid : table[c];
}

// Blanks, line ends and "-": the four classes that are neither digits nor invalid.
bool not_base64(unsigned char cls) { return (cls | 0x13) == 0xF3; }

bool is_digit(unsigned char cls) { return cls < 0x80; }

// Turns each 3 input bytes into 4 characters and ends with a NUL that the result does not count.
// The single byte 0x4D gives the digits 19 and 16, so "TQ==" and a result of 4. With n 0 it writes
// just the NUL.
int encode_block(std::string_view alphabet, unsigned char* out, const unsigned char* in, int n) {
  int written = 0;
  for (; n > 0; n -= 3, in += 3) {
    const unsigned long b0 = in[0];
    const unsigned long b1 = n > 1 ? in[1] : 0;
    const unsigned long b2 = n > 2 ? in[2] : 0;
    const unsigned long group = (b0 << 16) | (b1 << 8) | b2;
    *out++ = static_cast<unsigned char>(alphabet[(group >> 18) & 0x3f]);
    *out++ = static_cast<unsigned char>(alphabet[(group >> 12) & 0x3f]);
    *out++ = n > 1 ? static_cast<unsigned char>(alphabet[(group >> 6) & 0x3f]) : '=';
    *out++ = n > 2 ? static_cast<unsigned char>(alphabet[group & 0x3f]) : '=';
    written += 4;
  }
  *out = '\0';
  return written;
}

std::string_view alphabet_of(const EVP_ENCODE_CTX* ctx) {
  return uses_alternative(ctx) ? alternative_alphabet : standard_alphabet;
}

// Decodes the pending characters as one block; the padding counted in eof
// does not count as output. -1 when the block is bad.
int decode_pending(EVP_ENCODE_CTX* ctx, unsigned char* out, int eof) {
  // The block decoder counts padding as output, hence the subtraction below: "TQ==" decodes to 3
  // bytes, eof is 2, and 1 byte is reported. The pending count is cleared even when decoding
  // fails.
  const int decoded = evp_decodeblock_int(ctx, out, ctx->enc_data, ctx->num);
  ctx->num = 0;
  if (decoded < 0 || eof > decoded) return -1;
  return decoded - eof;
}

}  // namespace

// The zeroed context has a line length of 0, so EVP_EncodeInit must run before encoding.
extern "C" EVP_ENCODE_CTX* EVP_ENCODE_CTX_new(void) {
  return static_cast<EVP_ENCODE_CTX*>(CRYPTO_zalloc(sizeof(EVP_ENCODE_CTX), source_path, __LINE__));
}

// The pending bytes may be part of a key being written out.
extern "C" void EVP_ENCODE_CTX_free(EVP_ENCODE_CTX* ctx) {
  CRYPTO_clear_free(ctx, sizeof(EVP_ENCODE_CTX), source_path, __LINE__);
}

// The context is flat, without pointers, so a byte copy gives an independent one with the same
// pending data and flags.
extern "C" int EVP_ENCODE_CTX_copy(EVP_ENCODE_CTX* dctx, EVP_ENCODE_CTX* sctx) {
  std::memcpy(dctx, sctx, sizeof(EVP_ENCODE_CTX));
  return 1;
}

extern "C" int EVP_ENCODE_CTX_num(EVP_ENCODE_CTX* ctx) { return ctx->num; }

void evp_encode_ctx_set_flags(EVP_ENCODE_CTX* ctx, unsigned int flags) { ctx->flags = static_cast<int>(flags); }

extern "C" void EVP_EncodeInit(EVP_ENCODE_CTX* ctx) {
  // 48 raw bytes make one line of 48 / 3 * 4 = 64 characters. A multiple of 3 keeps padding out of
  // full lines.
  ctx->length = 48;
  ctx->num = 0;
  ctx->flags = 0;
}

// Completes the pending line first, then encodes whole lines straight from in and saves the
// remainder. From a fresh context 100 bytes give two lines of 65 characters with their newlines,
// 130 in all, and leave 4 bytes pending.
extern "C" int EVP_EncodeUpdate(EVP_ENCODE_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in,
                                int inl) {
  *outl = 0;
  if (inl <= 0) return 0;
  if (ctx->length > static_cast<int>(sizeof(ctx->enc_data)))
    TOLVANE_die("assertion failed: ctx->length <= (int)sizeof(ctx->enc_data)", source_path, __LINE__);
  // Too little for a line is stored and reported as success with no output. With 40 bytes pending,
  // 7 more are stored, while 8 complete the line.
  if (inl < ctx->length - ctx->num) {
    std::memcpy(ctx->enc_data + ctx->num, in, static_cast<std::size_t>(inl));
    ctx->num += inl;
    return 1;
  }
  const std::string_view alphabet = alphabet_of(ctx);
  const bool newlines = (ctx->flags & EVP_ENCODE_CTX_NO_NEWLINES) == 0;
  // Wider than int on 64-bit platforms, so that passing INT_MAX can be seen before the count is
  // stored in *outl.
  std::size_t total = 0;
  // The NUL after a line is not counted and the next line overwrites it, so out needs one byte
  // more than the reported length.
  auto emit_line = [&](const unsigned char* line) {
    const int written = encode_block(alphabet, out, line, ctx->length);
    out += written;
    total += static_cast<std::size_t>(written);
    if (newlines) {
      *out++ = '\n';
      ++total;
    }
    *out = '\0';
  };
  if (ctx->num != 0) {
    // The early return above guarantees that inl is at least fill.
    const int fill = ctx->length - ctx->num;
    std::memcpy(ctx->enc_data + ctx->num, in, static_cast<std::size_t>(fill));
    in += fill;
    inl -= fill;
    emit_line(ctx->enc_data);
    ctx->num = 0;
  }
  while (inl >= ctx->length && total <= INT_MAX) {
    emit_line(in);
    in += ctx->length;
    inl -= ctx->length;
  }
  if (total > INT_MAX) return 0;
  // Fewer than ctx->length bytes are left here, so they fit, and in already points at them.
  if (inl != 0) std::memcpy(ctx->enc_data, in, static_cast<std::size_t>(inl));
  ctx->num = inl;
  *outl = static_cast<int>(total);
  return 1;
}

// Encodes the last short line, with padding if its length is not a multiple of 3. The pending
// count is then 0, so a second call yields no output.
extern "C" void EVP_EncodeFinal(EVP_ENCODE_CTX* ctx, unsigned char* out, int* outl) {
  int written = 0;
  if (ctx->num != 0) {
    written = encode_block(alphabet_of(ctx), out, ctx->enc_data, ctx->num);
    if ((ctx->flags & EVP_ENCODE_CTX_NO_NEWLINES) == 0) out[written++] = '\n';
    out[written] = '\0';
    ctx->num = 0;
  }
  *outl = written;
}

extern "C" int EVP_EncodeBlock(unsigned char* t, const unsigned char* f, int n) {
  return encode_block(standard_alphabet, t, f, n);
}

extern "C" void EVP_DecodeInit(EVP_ENCODE_CTX* ctx) {
  ctx->num = 0;
  ctx->length = 0;
  ctx->flags = 0;
}

// Returns 3 bytes for each 4 characters, with padding included: "TQ==" gives 3, the last two bytes
// being zero. Blanks are trimmed in front, and blanks, line ends and "-" behind; the same
// characters in the middle make the block fail.
int evp_decodeblock_int(EVP_ENCODE_CTX* ctx, unsigned char* out, const unsigned char* in, int n) {
  const DecodeTable& table = uses_alternative(ctx) ? alternative_table : standard_table;
  while (n > 0 && classify(table, *in) == class_blank) {
    ++in;
    --n;
  }
  while (n > 3 && not_base64(classify(table, in[n - 1]))) --n;
  if (n % 4 != 0) return -1;
  int written = 0;
  for (int i = 0; i < n; i += 4, in += 4) {
    const unsigned char a = classify(table, in[0]);
    const unsigned char b = classify(table, in[1]);
    const unsigned char c = classify(table, in[2]);
    const unsigned char d = classify(table, in[3]);
    // One OR checks four characters at once, as valid digits leave bit 7 clear. Groups before a
    // bad one have already been written to out.
    if (((a | b | c | d) & 0x80) != 0) return -1;
    // "TWFu" has the digits 19, 22, 5 and 46, which pack to 0x4D616E, the bytes of "Man".
    const unsigned long group = (static_cast<unsigned long>(a) << 18) | (static_cast<unsigned long>(b) << 12) |
                                (static_cast<unsigned long>(c) << 6) | d;
    *out++ = static_cast<unsigned char>(group >> 16);
    *out++ = static_cast<unsigned char>(group >> 8);
    *out++ = static_cast<unsigned char>(group);
    written += 3;
  }
  return written;
}

extern "C" int EVP_DecodeBlock(unsigned char* t, const unsigned char* f, int n) {
  return evp_decodeblock_int(nullptr, t, f, n);
}

// Returns 1 when more input may follow, 0 at the end of the data and -1 on bad input. Characters
// are collected in enc_data, so a group may be split over calls.
extern "C" int EVP_DecodeUpdate(EVP_ENCODE_CTX* ctx, unsigned char* out, int* outl, const unsigned char* in,
                                int inl) {
  const DecodeTable& table = uses_alternative(ctx) ? alternative_table : standard_table;
  const unsigned char* pending = ctx->enc_data;
  int eof = 0;
  // The padding count is local, so it is rebuilt from the pending characters. If one call ended
  // with "TQ=", the next starts at eof 1 and a further "=" makes it 2.
  if (ctx->num > 0 && pending[ctx->num - 1] == '=') {
    ++eof;
    if (ctx->num > 1 && pending[ctx->num - 2] == '=') ++eof;
  }
  *outl = 0;
  if (inl == 0) return 0;
  int produced = 0;
  bool seof = false;
  for (int i = 0; i < inl && !seof; ++i) {
    const unsigned char c = in[i];
    const unsigned char cls = classify(table, c);
    if (cls == class_invalid) return -1;
    if (c == '=') {
      ++eof;
    } else if (eof > 0 && is_digit(cls)) {
      // Once padding has begun, data characters are an error, but blanks and line ends may still
      // follow.
      return -1;
    }
    if (eof > 2) return -1;
    if (cls == class_end) {
      seof = true;
      break;
    }
    if (is_digit(cls)) {
      if (ctx->num >= 64) return -1;
      ctx->enc_data[ctx->num++] = c;
    }
    // A full buffer of 64 characters is decoded at once, giving up to 48 bytes, and the count
    // returns to 0.
    if (ctx->num == 64) {
      const int decoded = decode_pending(ctx, out, eof);
      if (decoded < 0) return -1;
      produced += decoded;
      out += decoded;
      *outl = produced;
    }
  }
  if (ctx->num > 0) {
    // Whole groups are decoded at the end of a call. Otherwise the pending characters stay for the
    // next call: with 6 pending, the 6 wait together.
    if (ctx->num % 4 == 0) {
      const int decoded = decode_pending(ctx, out, eof);
      if (decoded < 0) return -1;
      produced += decoded;
      *outl = produced;
    } else if (seof) {
      // The end marker came inside a group, so the missing characters cannot arrive any more.
      return -1;
    }
  }
  return seof || (ctx->num == 0 && eof > 0) ? 0 : 1;
}

// A successful update leaves either nothing or a number of characters that is not a multiple of 4.
// Such a leftover is a cut-off group, so the block decoder rejects it and this returns -1.
extern "C" int EVP_DecodeFinal(EVP_ENCODE_CTX* ctx, unsigned char* out, int* outl) {
  *outl = 0;
  if (ctx->num == 0) return 1;
  const int decoded = evp_decodeblock_int(ctx, out, ctx->enc_data, ctx->num);
  if (decoded < 0) return -1;
  ctx->num = 0;
  *outl = decoded;
  return 1;
}
