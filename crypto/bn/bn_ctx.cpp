// Scratch contexts: bignums lent in nested frames from a pool of 16-record
// chunks, kept with their word arrays for the next frame.
#include <cstring>

#include "crypto/bn/bn_local.h"

namespace {

// Lends temporary bignums to functions that need them briefly, so that repeated calls do not
// allocate anew. BN_CTX_start saves the count in use, BN_CTX_get lends the next record, and
// BN_CTX_end returns to the saved count, which takes back all records lent since. Lent bignums
// belong to the context: callers must not free them or use them after the end of their frame.
constexpr const char* source_path = "crypto/bn/bn_ctx";
constexpr unsigned pool_chunk = 16;
constexpr unsigned first_frames = 32;

struct BN_POOL_ITEM {
  BIGNUM vals[pool_chunk];
  BN_POOL_ITEM* prev;
  BN_POOL_ITEM* next;
};

struct BN_POOL {
  BN_POOL_ITEM* head;
  BN_POOL_ITEM* current;
  BN_POOL_ITEM* tail;
  unsigned used;
  unsigned size;
};

struct BN_STACK {
  unsigned* indexes;
  unsigned depth;
  unsigned size;
};

}  // namespace

struct bignum_ctx {
  BN_POOL pool;
  BN_STACK stack;
  // Moves in step with pool.used; the stack stores values of this count.
  unsigned used;
  // Counts starts that saved nothing, so that the same number of ends can be passed over.
  int err_stack;
  // Set once a get fails and cleared when that frame ends.
  int too_many;
  int flags;
};

namespace {

BN_CTX* ctx_new(int flags) {
  auto* ret = static_cast<BN_CTX*>(CRYPTO_zalloc(sizeof(BN_CTX), source_path, __LINE__));
  if (ret == nullptr) {
    bn_raise(BN_F_BN_CTX_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  ret->flags = flags;
  return ret;
}

int stack_push(BN_STACK* st, unsigned idx) {
  if (st->depth == st->size) {
    // Grows from 32 to 48, then 72 and so on.
    unsigned newsize = st->size != 0 ? st->size * 3 / 2 : first_frames;
    auto* fresh = static_cast<unsigned*>(
        CRYPTO_malloc(sizeof(unsigned) * newsize, source_path, __LINE__));
    // The old array is still in place, so a failed push loses no saved frame.
    if (fresh == nullptr) return 0;
    if (st->depth != 0) std::memcpy(fresh, st->indexes, sizeof(unsigned) * st->depth);
    CRYPTO_free(st->indexes, source_path, __LINE__);
    st->indexes = fresh;
    st->size = newsize;
  }
  st->indexes[st->depth++] = idx;
  return 1;
}

BIGNUM* pool_get(BN_POOL* p, int flags) {
  if (p->used == p->size) {
    auto* item = static_cast<BN_POOL_ITEM*>(CRYPTO_malloc(sizeof(BN_POOL_ITEM), source_path, __LINE__));
    if (item == nullptr) return nullptr;
    for (BIGNUM& bn : item->vals) {
      // The chunk comes from plain malloc, so each record must be set up before it is lent.
      bn_init(&bn);
      if (flags & BN_FLG_SECURE) BN_set_flags(&bn, BN_FLG_SECURE);
    }
    item->prev = p->tail;
    item->next = nullptr;
    if (p->head == nullptr)
      p->head = p->current = p->tail = item;
    else {
      p->tail->next = item;
      p->tail = item;
      p->current = item;
    }
    p->size += pool_chunk;
    p->used++;
    return item->vals;
  }
  // After a full release current has stepped back past the first chunk and is null, so it is set
  // again from head.
  if (p->used == 0)
    p->current = p->head;
  else if (p->used % pool_chunk == 0)
    p->current = p->current->next;
  return p->current->vals + (p->used++ % pool_chunk);
}

// Steps current back to the chunk of the last record still lent. With 18 in use and 3 returned, it
// crosses from the second chunk to the first and 15 remain. Needs num between 1 and used.
void pool_release(BN_POOL* p, unsigned num) {
  unsigned offset = (p->used - 1) % pool_chunk;
  p->used -= num;
  while (num-- > 0) {
    if (offset == 0) {
      offset = pool_chunk - 1;
      p->current = p->current->prev;
    } else {
      --offset;
    }
  }
}

}  // namespace

extern "C" {

BN_CTX* BN_CTX_new(void) { return ctx_new(0); }

BN_CTX* BN_CTX_secure_new(void) { return ctx_new(BN_FLG_SECURE); }

void BN_CTX_free(BN_CTX* ctx) {
  if (ctx == nullptr) return;
  CRYPTO_free(ctx->stack.indexes, source_path, __LINE__);
  BN_POOL_ITEM* item = ctx->pool.head;
  while (item != nullptr) {
    for (BIGNUM& bn : item->vals) {
      if (bn.d != nullptr) BN_clear_free(&bn);
    }
    // Read before the chunk that holds it is freed.
    BN_POOL_ITEM* next = item->next;
    CRYPTO_free(item, source_path, __LINE__);
    item = next;
  }
  CRYPTO_free(ctx, source_path, __LINE__);
}

void BN_CTX_start(BN_CTX* ctx) {
  // Also counts frames opened after a failed get, so their ends do not pop the frame in which it
  // failed.
  if (ctx->err_stack || ctx->too_many) {
    ctx->err_stack++;
  } else if (!stack_push(&ctx->stack, ctx->used)) {
    bn_raise(BN_F_BN_STACK_PUSH, ERR_R_MALLOC_FAILURE, source_path);
    bn_raise(BN_F_BN_CTX_START, BN_R_TOO_MANY_TEMPORARY_VARIABLES, source_path);
    ctx->err_stack++;
  }
}

void BN_CTX_end(BN_CTX* ctx) {
  if (ctx == nullptr) return;
  if (ctx->err_stack) {
    ctx->err_stack--;
    return;
  }
  // More ends than starts: nothing was saved to go back to.
  if (ctx->stack.depth == 0) return;
  unsigned fp = ctx->stack.indexes[--ctx->stack.depth];
  if (fp < ctx->used) pool_release(&ctx->pool, ctx->used - fp);
  ctx->used = fp;
  ctx->too_many = 0;
}

BIGNUM* BN_CTX_get(BN_CTX* ctx) {
  // Once one get fails, the rest in the frame fail too, so a caller may test only the last of a
  // series.
  if (ctx->err_stack || ctx->too_many) return nullptr;
  BIGNUM* ret = pool_get(&ctx->pool, ctx->flags);
  if (ret == nullptr) {
    bn_raise(BN_F_BN_POOL_GET, ERR_R_MALLOC_FAILURE, source_path);
    ctx->too_many = 1;
    bn_raise(BN_F_BN_CTX_GET, BN_R_TOO_MANY_TEMPORARY_VARIABLES, source_path);
    return nullptr;
  }
  BN_set_word(ret, 0);
  // The previous borrower may have set this flag, and it must not pass to the next.
  ret->flags &= ~BN_FLG_CONSTTIME;
  ctx->used++;
  return ret;
}

}  // extern "C"
