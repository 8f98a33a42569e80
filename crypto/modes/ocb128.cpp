// OCB (RFC 7253) over any 16-byte block cipher. The table of L values
// starts with L_0 to L_4 (messages of up to 31 blocks) and grows in steps
// of four entries when a longer message needs more.
#include <bit>

#include "crypto/err/err_raise.h"
#include "crypto/modes/modes_local.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

using modes::encrypt_block;

namespace {

// Encrypts, decrypts and authenticates messages in OCB mode, keeping the key-dependent L values in
// the context and the state of one message in its sess member. Initialisation derives the L
// values, and setting the nonce then clears sess and computes the first offset. Associated data
// and text advance separate offsets and block counts, so the two kinds of call may interleave.
// Either kind may be split over several calls, but only its last call may have a length that is
// not a multiple of 16. The tag joins both results, so it is taken after all the input.
constexpr const char* source_path = "crypto/modes/ocb128";
constexpr std::uint32_t initial_l_entries = 5;

void xor16(OCB_BLOCK& out, const OCB_BLOCK& a, const OCB_BLOCK& b) {
  for (int i = 0; i < 16; ++i) out.c[i] = a.c[i] ^ b.c[i];
}

// Folds b into a running value in place; used for the checksum, which takes its bytes from a raw
// block.
void xor16(OCB_BLOCK& inout, const unsigned char* b) {
  for (int i = 0; i < 16; ++i) inout.c[i] ^= b[i];
}

// Shift left by one bit as one big-endian number, reduced by x^128 + x^7
// + x^2 + x + 1; the carry is folded in without a branch.
OCB_BLOCK double_block(const OCB_BLOCK& in) {
  OCB_BLOCK out;
  // The top bit is 0 or 1, so subtracting it from 0 gives a byte of 0x00 or 0xFF, which masks
  // 0x87. A block of 0x80 followed by zeros doubles to fifteen zero bytes and 0x87.
  const unsigned char carry = static_cast<unsigned char>(0 - (in.c[0] >> 7)) & 0x87;
  for (int i = 0; i < 15; ++i)
    out.c[i] = static_cast<unsigned char>(in.c[i] << 1 | in.c[i + 1] >> 7);
  out.c[15] = static_cast<unsigned char>(in.c[15] << 1) ^ carry;
  return out;
}

// L_i, computed and stored when the table does not reach it yet; null when
// the table cannot grow, with the table as it was.
const OCB_BLOCK* lookup_l(OCB128_CONTEXT* ctx, std::uint32_t i) {
  if (i <= ctx->l_index) return &ctx->l[i];
  if (i >= ctx->max_l_index) {
    // Rounds the shortfall up to a multiple of four: with 5 entries, i = 5 to 8 gives 9 and i = 9
    // gives 13, so i is below the new capacity.
    const std::uint32_t capacity = ctx->max_l_index + ((i - ctx->max_l_index + 4) & ~3u);
    auto* table = static_cast<OCB_BLOCK*>(
        CRYPTO_realloc(ctx->l, capacity * sizeof(OCB_BLOCK), source_path, __LINE__));
    if (table == nullptr) return nullptr;
    ctx->l = table;
    ctx->max_l_index = capacity;
  }
  // Each entry is the double of the one before, so the gap is filled in order from the last known
  // entry.
  for (; ctx->l_index < i; ++ctx->l_index)
    ctx->l[ctx->l_index + 1] = double_block(ctx->l[ctx->l_index]);
  return &ctx->l[i];
}

// Picks the L index for a block number: block 12 is binary 1100 and uses L_2, and odd blocks use
// L_0. Numbers start at 1, since zero would give 64.
std::uint32_t ntz(std::uint64_t n) { return static_cast<std::uint32_t>(std::countr_zero(n)); }

// The encryption and decryption of whole and final blocks differ only in
// the cipher direction and in which text enters the checksum.
int ocb_crypt(OCB128_CONTEXT* ctx, const unsigned char* in, unsigned char* out, size_t len,
              bool encrypting) {
  auto& s = ctx->sess;
  const size_t blocks = len / 16;
  // Block numbers continue across calls, because the L index depends on the position in the whole
  // message.
  const std::uint64_t total = s.blocks_processed + blocks;
  block128_f cipher = encrypting ? ctx->encrypt : ctx->decrypt;
  void* key = encrypting ? ctx->keyenc : ctx->keydec;

  // The start number is handed over as 32 bits, so runs ending beyond that range take the loop
  // below. A nonzero block count also keeps total at 1 or more, so bit_width(total) - 1 cannot
  // wrap.
  if (blocks != 0 && total <= 0xffffffffu && ctx->stream != nullptr) {
    // The stream function must not allocate: the table is extended first
    // to the highest index a block number of this run can need.
    if (lookup_l(ctx, static_cast<std::uint32_t>(std::bit_width(total) - 1)) == nullptr) return 0;
    // The stream gets the session's offset and checksum by address, and nothing here updates them
    // for the run, so it must leave both advanced past these blocks.
    frame::invoke_callback(ctx->stream, in, out, blocks, static_cast<const void*>(key),
                           static_cast<size_t>(static_cast<std::uint32_t>(s.blocks_processed + 1)),
                           s.offset.c, reinterpret_cast<const unsigned char(*)[16]>(ctx->l),
                           s.checksum.c);
    in += 16 * blocks;
    out += 16 * blocks;
  } else {
    for (std::uint64_t i = s.blocks_processed + 1; i <= total; ++i, in += 16, out += 16) {
      const OCB_BLOCK* l = lookup_l(ctx, ntz(i));
      if (l == nullptr) return 0;
      xor16(s.offset, s.offset, *l);
      // Working in a local copy lets in and out be the same buffer. The checksum covers plaintext,
      // so it is taken before the cipher when encrypting and after it when decrypting.
      OCB_BLOCK tmp;
      std::memcpy(tmp.c, in, 16);
      if (encrypting) xor16(s.checksum, tmp.c);
      xor16(tmp, tmp, s.offset);
      encrypt_block(cipher, tmp.c, tmp.c, key);
      xor16(tmp, tmp, s.offset);
      if (!encrypting) xor16(s.checksum, tmp.c);
      std::memcpy(out, tmp.c, 16);
    }
  }

  const size_t rest = len % 16;
  if (rest != 0) {
    xor16(s.offset, s.offset, ctx->l_star);
    OCB_BLOCK pad;
    // The partial block is XORed with an encrypted offset, so both directions use the encrypt
    // function and its key, even when decrypting.
    encrypt_block(ctx->encrypt, s.offset.c, pad.c, ctx->keyenc);
    OCB_BLOCK padded{};
    // Input byte i is read for the checksum before out[i] is written, which keeps in-place
    // encryption correct.
    for (size_t i = 0; i < rest; ++i) {
      const unsigned char o = in[i] ^ pad.c[i];
      padded.c[i] = encrypting ? in[i] : o;
      out[i] = o;
    }
    // The marker after the data separates a short block from one with trailing zeros: 3 bytes are
    // followed by 0x80 and twelve zeros. Since rest is at most 15, it fits.
    padded.c[rest] = 0x80;
    xor16(s.checksum, s.checksum, padded);
  }
  s.blocks_processed = total;
  return 1;
}

// Tag = ENCIPHER(checksum XOR offset XOR L_$) XOR sum.
bool compute_tag(OCB128_CONTEXT* ctx, size_t len, OCB_BLOCK& tag) {
  if (len < 1 || len > 16) return false;
  xor16(tag, ctx->sess.checksum, ctx->sess.offset);
  xor16(tag, tag, ctx->l_dollar);
  encrypt_block(ctx->encrypt, tag.c, tag.c, ctx->keyenc);
  xor16(tag, tag, ctx->sess.sum);
  return true;
}

}  // namespace

extern "C" int CRYPTO_ocb128_init(OCB128_CONTEXT* ctx, void* keyenc, void* keydec,
                                  block128_f encrypt, block128_f decrypt, ocb128_f stream) {
  // Zeroing also sets l_index to 0, which matches the single entry l[0] stored below before the
  // table is extended.
  std::memset(ctx, 0, sizeof *ctx);
  ctx->max_l_index = initial_l_entries;
  ctx->l = static_cast<OCB_BLOCK*>(
      CRYPTO_malloc(initial_l_entries * sizeof(OCB_BLOCK), source_path, __LINE__));
  if (ctx->l == nullptr) {
    err_raise(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_OCB128_INIT, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  ctx->encrypt = encrypt;
  ctx->decrypt = decrypt;
  ctx->stream = stream;
  ctx->keyenc = keyenc;
  ctx->keydec = keydec;

  const OCB_BLOCK zero{};
  encrypt_block(encrypt, zero.c, ctx->l_star.c, keyenc);
  ctx->l_dollar = double_block(ctx->l_star);
  ctx->l[0] = double_block(ctx->l_dollar);
  // Index 4 lies within the five allocated entries, so this call does not grow the table and
  // cannot fail.
  lookup_l(ctx, initial_l_entries - 1);
  return 1;
}

extern "C" OCB128_CONTEXT* CRYPTO_ocb128_new(void* keyenc, void* keydec, block128_f encrypt,
                                             block128_f decrypt, ocb128_f stream) {
  auto* ctx =
      static_cast<OCB128_CONTEXT*>(CRYPTO_malloc(sizeof(OCB128_CONTEXT), source_path, __LINE__));
  if (ctx == nullptr) return nullptr;
  // Initialisation fails only when the table could not be allocated, so the structure is all there
  // is to release.
  if (!CRYPTO_ocb128_init(ctx, keyenc, keydec, encrypt, decrypt, stream)) {
    CRYPTO_free(ctx, source_path, __LINE__);
    return nullptr;
  }
  return ctx;
}

extern "C" int CRYPTO_ocb128_copy_ctx(OCB128_CONTEXT* dest, OCB128_CONTEXT* src, void* keyenc,
                                      void* keydec) {
  // The key pointers are copied, not the schedules behind them, so both contexts share the keys
  // unless replacements are passed. The session is copied too, so dest continues the message from
  // the same point.
  std::memcpy(dest, src, sizeof *dest);
  if (keyenc != nullptr) dest->keyenc = keyenc;
  if (keydec != nullptr) dest->keydec = keydec;
  if (src->l != nullptr) {
    // The copy needs a table of its own, because either context may later grow or free its table.
    // If allocation fails, dest->l is null and cleanup skips it.
    dest->l = static_cast<OCB_BLOCK*>(
        CRYPTO_malloc(src->max_l_index * sizeof(OCB_BLOCK), source_path, __LINE__));
    if (dest->l == nullptr) {
      err_raise(ERR_LIB_CRYPTO, CRYPTO_F_CRYPTO_OCB128_COPY_CTX, ERR_R_MALLOC_FAILURE, source_path);
      return 0;
    }
    std::memcpy(dest->l, src->l, (src->l_index + 1) * sizeof(OCB_BLOCK));
  }
  return 1;
}

extern "C" int CRYPTO_ocb128_setiv(OCB128_CONTEXT* ctx, const unsigned char* iv, size_t len,
                                   size_t taglen) {
  if (len < 1 || len > 15 || taglen < 1 || taglen > 16) return -1;
  // Drops the previous message's offsets, checksum, sum and block counts; the keys and L table
  // stay valid.
  std::memset(&ctx->sess, 0, sizeof ctx->sess);

  unsigned char nonce[16] = {};
  // The tag length in bits modulo 128 fills the top seven bits: 12 bytes give 0xC0 and 16 bytes
  // give 0. A 1 bit then goes just before the right-aligned nonce, at nonce[3] for 12 bytes.
  nonce[0] = static_cast<unsigned char>((taglen * 16) & 0xf0);
  std::memcpy(nonce + 16 - len, iv, len);
  nonce[15 - len] |= 1;

  // The low six bits are removed before encryption and select a bit shift of the result instead,
  // from 0 to 63.
  const unsigned bottom = nonce[15] & 0x3f;
  nonce[15] &= 0xc0;
  unsigned char stretch[24];
  encrypt_block(ctx->encrypt, nonce, stretch, ctx->keyenc);
  for (int i = 0; i < 8; ++i) stretch[16 + i] = stretch[i] ^ stretch[i + 1];

  // Offset_0 = Stretch[1 + bottom .. 128 + bottom], counted from bit 0.
  const unsigned bytes = bottom / 8, bits = bottom % 8;
  // For bottom = 63, bytes and bits are both 7, so the last step reads stretch[22] and
  // stretch[23], the end of the array.
  for (int i = 0; i < 16; ++i) {
    ctx->sess.offset.c[i] = bits == 0
                                ? stretch[bytes + i]
                                : static_cast<unsigned char>(stretch[bytes + i] << bits |
                                                             stretch[bytes + i + 1] >> (8 - bits));
  }
  return 1;
}

// Each masked block is encrypted and XORed into sum, which compute_tag adds last. A partial block
// is padded with 0x80 and masked with L_*, so no associated data may follow it.
extern "C" int CRYPTO_ocb128_aad(OCB128_CONTEXT* ctx, const unsigned char* aad, size_t len) {
  auto& s = ctx->sess;
  const size_t blocks = len / 16;
  const std::uint64_t total = s.blocks_hashed + blocks;
  for (std::uint64_t i = s.blocks_hashed + 1; i <= total; ++i, aad += 16) {
    const OCB_BLOCK* l = lookup_l(ctx, ntz(i));
    if (l == nullptr) return 0;
    xor16(s.offset_aad, s.offset_aad, *l);
    OCB_BLOCK tmp;
    std::memcpy(tmp.c, aad, 16);
    xor16(tmp, tmp, s.offset_aad);
    encrypt_block(ctx->encrypt, tmp.c, tmp.c, ctx->keyenc);
    xor16(s.sum, s.sum, tmp);
  }
  const size_t rest = len % 16;
  if (rest != 0) {
    xor16(s.offset_aad, s.offset_aad, ctx->l_star);
    OCB_BLOCK tmp{};
    std::memcpy(tmp.c, aad, rest);
    tmp.c[rest] = 0x80;
    xor16(tmp, tmp, s.offset_aad);
    encrypt_block(ctx->encrypt, tmp.c, tmp.c, ctx->keyenc);
    xor16(s.sum, s.sum, tmp);
  }
  s.blocks_hashed = total;
  return 1;
}

extern "C" int CRYPTO_ocb128_encrypt(OCB128_CONTEXT* ctx, const unsigned char* in,
                                     unsigned char* out, size_t len) {
  return ocb_crypt(ctx, in, out, len, true);
}

extern "C" int CRYPTO_ocb128_decrypt(OCB128_CONTEXT* ctx, const unsigned char* in,
                                     unsigned char* out, size_t len) {
  return ocb_crypt(ctx, in, out, len, false);
}

// Returns 0 when the tag matches, 1 when it differs and -1 for a bad length, so a nonzero result
// means failure.
extern "C" int CRYPTO_ocb128_finish(OCB128_CONTEXT* ctx, const unsigned char* tag, size_t len) {
  OCB_BLOCK computed;
  if (!compute_tag(ctx, len, computed)) return -1;
  const int differs = CRYPTO_memcmp(computed.c, tag, len) != 0 ? 1 : 0;
  TOLVANE_cleanse(&computed, sizeof computed);
  return differs;
}

extern "C" int CRYPTO_ocb128_tag(OCB128_CONTEXT* ctx, unsigned char* tag, size_t len) {
  OCB_BLOCK computed;
  if (!compute_tag(ctx, len, computed)) return -1;
  std::memcpy(tag, computed.c, len);
  return 1;
}

extern "C" void CRYPTO_ocb128_cleanup(OCB128_CONTEXT* ctx) {
  if (ctx == nullptr) return;
  // The table goes first, while its pointer and size are still readable, and is cleared over its
  // full capacity. The context structure itself is not freed.
  if (ctx->l != nullptr)
    CRYPTO_clear_free(ctx->l, ctx->max_l_index * sizeof(OCB_BLOCK), source_path, __LINE__);
  TOLVANE_cleanse(ctx, sizeof *ctx);
}
