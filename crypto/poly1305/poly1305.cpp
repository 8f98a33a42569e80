// The Poly1305 state: input reaches the block function in the longest run
// of whole blocks at hand; at most one partial block is held.
#include "crypto/poly1305/poly1305.h"

#include <cstring>

#include "crypto/poly1305/poly1305_local.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"

// Computes a Poly1305 tag in the order init, any number of updates, final, calling block and emit
// functions through pointers chosen at init.
extern "C" size_t Poly1305_ctx_size(void) { return sizeof(POLY1305); }

extern "C" void Poly1305_Init(POLY1305* ctx, const unsigned char key[32]) {
  for (int i = 0; i < 4; ++i) ctx->nonce[i] = poly1305::load_le32(key + 16 + 4 * i);
  // A return of 0 means no pair was chosen, so the integer functions are filled in.
  if (poly1305_init(ctx->opaque, key, &ctx->func) == 0) {
    ctx->func.blocks = poly1305_blocks_int;
    ctx->func.emit = poly1305_emit_int;
  }
  ctx->num = 0;
}

extern "C" void Poly1305_Update(POLY1305* ctx, const unsigned char* inp, size_t len) {
  // With 5 bytes held and 20 arriving, 11 complete the block and the other 9 are held, so num
  // becomes 9.
  if (ctx->num > 0) {
    const size_t rem = 16 - ctx->num;
    if (len < rem) {
      std::memcpy(ctx->data + ctx->num, inp, len);
      ctx->num += len;
      return;
    }
    std::memcpy(ctx->data + ctx->num, inp, rem);
    frame::invoke_callback(ctx->func.blocks, static_cast<void*>(ctx->opaque), ctx->data, size_t{16}, 1u);
    inp += rem;
    len -= rem;
  }
  const size_t rem = len % 16;
  if (len >= 16) frame::invoke_callback(ctx->func.blocks, static_cast<void*>(ctx->opaque), inp, len - rem, 1u);
  if (rem > 0) std::memcpy(ctx->data, inp + len - rem, rem);
  ctx->num = rem;
}

extern "C" void Poly1305_Final(POLY1305* ctx, unsigned char mac[16]) {
  if (ctx->num > 0) {
    // The 1 byte right after the data marks the message's end inside the block, which is why
    // padbit is 0 here and 1 for whole blocks.
    ctx->data[ctx->num] = 1;
    std::memset(ctx->data + ctx->num + 1, 0, 16 - ctx->num - 1);
    frame::invoke_callback(ctx->func.blocks, static_cast<void*>(ctx->opaque), ctx->data, size_t{16}, 0u);
  }
  frame::invoke_callback(ctx->func.emit, static_cast<void*>(ctx->opaque), mac,
                         static_cast<const std::uint32_t*>(ctx->nonce));
  TOLVANE_cleanse(ctx, sizeof *ctx);
}
