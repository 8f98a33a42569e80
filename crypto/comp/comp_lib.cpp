// Compression contexts and the block calls through their method.
#include "crypto/comp/comp_local.h"
#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"

namespace {

// Creates and frees compression contexts and passes blocks to the functions of the method a
// context points to. COMP_compress_block and COMP_expand_block differ only in the member pointers
// they hand to run_block, which select the slot and the pair of totals. The method is borrowed: a
// context calls its init and finish but does not free it.
constexpr const char* source_path = "crypto/comp/comp_lib";

using block_slot = int (*)(COMP_CTX*, unsigned char*, unsigned int, unsigned char*, unsigned int);

// One block through the method's slot; a result above 0 is counted.
int run_block(COMP_CTX* ctx, block_slot COMP_METHOD::*slot, std::uint32_t COMP_CTX::*in_total,
              std::uint32_t COMP_CTX::*out_total, unsigned char* out, int olen, unsigned char* in,
              int ilen) {
  // A method with empty slots, like the one COMP_zlib returns, ends here with -1 and the totals
  // unchanged.
  if (ctx->meth == nullptr || ctx->meth->*slot == nullptr) return -1;
  int ret = frame::invoke_callback(ctx->meth->*slot, ctx, out, static_cast<unsigned int>(olen), in,
                                   static_cast<unsigned int>(ilen));
  // With ilen 100 and a result of 40 the totals grow by 100 and 40; a result of 0 or less changes
  // neither. The totals are 32 bits wide and wrap around.
  if (ret > 0) {
    ctx->*in_total += static_cast<std::uint32_t>(ilen);
    ctx->*out_total += static_cast<std::uint32_t>(ret);
  }
  return ret;
}

}  // namespace

extern "C" COMP_CTX* COMP_CTX_new(COMP_METHOD* meth) {
  auto* ret = static_cast<COMP_CTX*>(CRYPTO_zalloc(sizeof(COMP_CTX), source_path, __LINE__));
  if (ret == nullptr) {
    err_raise(ERR_LIB_COMP, COMP_F_COMP_CTX_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  // The record comes zeroed, so the totals and data start empty. meth is set before init runs
  // because init receives the context.
  ret->meth = meth;
  if (meth != nullptr && meth->init != nullptr && !frame::invoke_callback(meth->init, ret)) {
    // After a failed init, finish is not called; only the record is released.
    CRYPTO_free(ret, source_path, __LINE__);
    return nullptr;
  }
  return ret;
}

extern "C" void COMP_CTX_free(COMP_CTX* ctx) {
  if (ctx == nullptr) return;
  // finish receives the context, so it has to run before the record is freed.
  if (ctx->meth != nullptr && ctx->meth->finish != nullptr) {
    frame::invoke_callback(ctx->meth->finish, ctx);
  }
  CRYPTO_free(ctx, source_path, __LINE__);
}

extern "C" const COMP_METHOD* COMP_CTX_get_method(const COMP_CTX* ctx) { return ctx->meth; }

extern "C" int COMP_CTX_get_type(const COMP_CTX* ctx) {
  return ctx->meth != nullptr ? ctx->meth->type : 0;
}

extern "C" int COMP_get_type(const COMP_METHOD* meth) { return meth->type; }

extern "C" const char* COMP_get_name(const COMP_METHOD* meth) { return meth->name; }

extern "C" int COMP_compress_block(COMP_CTX* ctx, unsigned char* out, int olen, unsigned char* in,
                                   int ilen) {
  return run_block(ctx, &COMP_METHOD::compress, &COMP_CTX::compress_in, &COMP_CTX::compress_out,
                   out, olen, in, ilen);
}

extern "C" int COMP_expand_block(COMP_CTX* ctx, unsigned char* out, int olen, unsigned char* in,
                                 int ilen) {
  return run_block(ctx, &COMP_METHOD::expand, &COMP_CTX::expand_in, &COMP_CTX::expand_out, out,
                   olen, in, ilen);
}
