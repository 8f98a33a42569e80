// Jobs: the per-thread context and pool, starting, resuming and pausing.
#include <climits>
#include <cstring>
#include <source_location>

#include "crypto/async/async_local.h"
#include "crypto/err/err_raise.h"
#include "crypto/init_steps.h"
#include "frame/opener_data.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char* source_path = "crypto/async/async";

OPENER_GLOBAL(CRYPTO_THREAD_LOCAL, ctxkey, 0);
OPENER_GLOBAL(CRYPTO_THREAD_LOCAL, poolkey, 0);

void async_raise(int func, int reason,
                 int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_ASYNC, func, reason, source_path, line);
}

bool init_async_step() { return TOLVANE_init_crypto(TOLVANE_INIT_ASYNC, nullptr) != 0; }

async_ctx* async_ctx_new() {
  if (!tolv_init_thread_start(TOLVANE_INIT_THREAD_ASYNC)) return nullptr;
  auto* ctx = static_cast<async_ctx*>(CRYPTO_zalloc(sizeof(async_ctx), source_path, __LINE__));
  if (ctx == nullptr) {
    async_raise(ASYNC_F_ASYNC_CTX_NEW, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  if (!CRYPTO_THREAD_set_local(&*ctxkey, ctx)) {
    CRYPTO_free(ctx, source_path, __LINE__);
    return nullptr;
  }
  return ctx;
}

ASYNC_JOB* async_job_new() {
  auto* job = static_cast<ASYNC_JOB*>(CRYPTO_zalloc(sizeof(ASYNC_JOB), source_path, __LINE__));
  if (job == nullptr) {
    async_raise(ASYNC_F_ASYNC_JOB_NEW, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  job->status = ASYNC_JOB_RUNNING;
  return job;
}

void async_job_free(ASYNC_JOB* job) {
  if (job == nullptr) return;
  CRYPTO_free(job->funcargs, source_path, __LINE__);
  CRYPTO_free(job, source_path, __LINE__);
}

// A job with an execution context, or NULL; on this platform making the
// context fails.
ASYNC_JOB* async_job_with_context() {
  ASYNC_JOB* job = async_job_new();
  if (job == nullptr) return nullptr;
  if (!async_fibre_makecontext(&job->fibrectx)) {
    async_job_free(job);
    return nullptr;
  }
  return job;
}

void async_empty_pool(async_pool* pool) {
  while (TOLVANE_sk_num(pool->jobs) > 0) async_job_free(static_cast<ASYNC_JOB*>(TOLVANE_sk_pop(pool->jobs)));
}

void async_pool_free(async_pool* pool) {
  async_empty_pool(pool);
  TOLVANE_sk_free(pool->jobs);
  CRYPTO_free(pool, source_path, __LINE__);
}

ASYNC_JOB* async_get_pool_job() {
  async_pool* pool = async_get_pool();
  if (pool == nullptr) {
    if (!ASYNC_init_thread(0, 0)) return nullptr;
    pool = async_get_pool();
    if (pool == nullptr) return nullptr;
  }
  auto* job = static_cast<ASYNC_JOB*>(TOLVANE_sk_pop(pool->jobs));
  if (job != nullptr) return job;
  if (pool->max_size != 0 && pool->curr_size >= pool->max_size) return nullptr;
  job = async_job_with_context();
  if (job != nullptr) ++pool->curr_size;
  return job;
}

// Back to the thread's idle jobs, without its argument copy. A job that
// cannot be kept there is freed, so that nothing is lost.
void async_release_job(ASYNC_JOB* job) {
  CRYPTO_free(job->funcargs, source_path, __LINE__);
  job->funcargs = nullptr;
  async_pool* pool = async_get_pool();
  if (pool != nullptr && TOLVANE_sk_push(pool->jobs, job) != 0) return;
  if (pool != nullptr && pool->curr_size > 0) --pool->curr_size;
  async_job_free(job);
}

// Ends a start without a current job and without a job for the caller.
int async_start_fails(async_ctx* ctx, ASYNC_JOB** job, int answer) {
  async_release_job(ctx->currjob);
  ctx->currjob = nullptr;
  *job = nullptr;
  return answer;
}

// Nothing of the platform's is kept per thread.
void async_local_cleanup() {}

}  // namespace

async_ctx* async_get_ctx() { return static_cast<async_ctx*>(CRYPTO_THREAD_get_local(&*ctxkey)); }

async_pool* async_get_pool() { return static_cast<async_pool*>(CRYPTO_THREAD_get_local(&*poolkey)); }

int async_init() {
  if (!CRYPTO_THREAD_init_local(&*ctxkey, nullptr)) return 0;
  if (!CRYPTO_THREAD_init_local(&*poolkey, nullptr)) {
    CRYPTO_THREAD_cleanup_local(&*ctxkey);
    return 0;
  }
  return 1;
}

void async_deinit() {
  CRYPTO_THREAD_cleanup_local(&*ctxkey);
  CRYPTO_THREAD_cleanup_local(&*poolkey);
}

void async_delete_thread_state() {
  async_pool* pool = async_get_pool();
  if (pool != nullptr) {
    async_pool_free(pool);
    CRYPTO_THREAD_set_local(&*poolkey, nullptr);
  }
  async_local_cleanup();
  async_ctx* ctx = async_get_ctx();
  if (CRYPTO_THREAD_set_local(&*ctxkey, nullptr)) CRYPTO_free(ctx, source_path, __LINE__);
}

extern "C" int ASYNC_is_capable(void) { return 0; }

extern "C" int ASYNC_init_thread(size_t max_size, size_t init_size) {
  if (init_size > max_size) {
    async_raise(ASYNC_F_ASYNC_INIT_THREAD, ASYNC_R_INVALID_POOL_SIZE);
    return 0;
  }
  if (!init_async_step() || !tolv_init_thread_start(TOLVANE_INIT_THREAD_ASYNC)) return 0;
  auto* pool = static_cast<async_pool*>(CRYPTO_zalloc(sizeof(async_pool), source_path, __LINE__));
  if (pool == nullptr) {
    async_raise(ASYNC_F_ASYNC_INIT_THREAD, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  // Room for the initial jobs; more than a stack can count is as good as
  // an allocation that fails.
  if (init_size <= INT_MAX) pool->jobs = TOLVANE_sk_new_reserve(nullptr, static_cast<int>(init_size));
  if (pool->jobs == nullptr) {
    async_raise(ASYNC_F_ASYNC_INIT_THREAD, ERR_R_MALLOC_FAILURE);
    CRYPTO_free(pool, source_path, __LINE__);
    return 0;
  }
  pool->max_size = max_size;
  for (size_t made = 0; made < init_size; ++made) {
    ASYNC_JOB* job = async_job_with_context();
    if (job == nullptr || TOLVANE_sk_push(pool->jobs, job) == 0) {
      async_job_free(job);
      break;
    }
    ++pool->curr_size;
  }
  if (!CRYPTO_THREAD_set_local(&*poolkey, pool)) {
    async_raise(ASYNC_F_ASYNC_INIT_THREAD, ASYNC_R_FAILED_TO_SET_POOL);
    async_pool_free(pool);
    return 0;
  }
  return 1;
}

extern "C" void ASYNC_cleanup_thread(void) {
  if (!init_async_step()) return;
  async_delete_thread_state();
}

extern "C" int ASYNC_start_job(ASYNC_JOB** job, ASYNC_WAIT_CTX* wctx, int* ret, int (*func)(void*),
                               void* args, size_t size) {
  if (!init_async_step()) return ASYNC_ERR;
  async_ctx* ctx = async_get_ctx();
  if (ctx == nullptr) ctx = async_ctx_new();
  if (ctx == nullptr) return ASYNC_ERR;
  if (*job != nullptr) ctx->currjob = *job;
  for (;;) {
    if (ctx->currjob == nullptr) {
      ctx->currjob = async_get_pool_job();
      if (ctx->currjob == nullptr) return ASYNC_NO_JOBS;
      if (args != nullptr) {
        ctx->currjob->funcargs = CRYPTO_malloc(size, source_path, __LINE__);
        if (ctx->currjob->funcargs == nullptr) {
          async_raise(ASYNC_F_ASYNC_START_JOB, ERR_R_MALLOC_FAILURE);
          return async_start_fails(ctx, job, ASYNC_ERR);
        }
        std::memcpy(ctx->currjob->funcargs, args, size);
      }
      ctx->currjob->func = func;
      ctx->currjob->waitctx = wctx;
      if (!async_fibre_swapcontext(&ctx->dispatcher, &ctx->currjob->fibrectx)) {
        async_raise(ASYNC_F_ASYNC_START_JOB, ASYNC_R_FAILED_TO_SWAP_CONTEXT);
        return async_start_fails(ctx, job, ASYNC_ERR);
      }
      continue;
    }
    switch (ctx->currjob->status) {
      case ASYNC_JOB_STOPPING:
        *ret = ctx->currjob->ret;
        ctx->currjob->waitctx = nullptr;
        return async_start_fails(ctx, job, ASYNC_FINISH);
      case ASYNC_JOB_PAUSING:
        *job = ctx->currjob;
        ctx->currjob->status = ASYNC_JOB_PAUSED;
        ctx->currjob = nullptr;
        return ASYNC_PAUSE;
      case ASYNC_JOB_PAUSED:
        if (!async_fibre_swapcontext(&ctx->dispatcher, &ctx->currjob->fibrectx)) {
          async_raise(ASYNC_F_ASYNC_START_JOB, ASYNC_R_FAILED_TO_SWAP_CONTEXT);
          return async_start_fails(ctx, job, ASYNC_ERR);
        }
        continue;
      default:
        async_raise(ASYNC_F_ASYNC_START_JOB, ERR_R_INTERNAL_ERROR);
        return async_start_fails(ctx, job, ASYNC_ERR);
    }
  }
}

extern "C" int ASYNC_pause_job(void) {
  async_ctx* ctx = async_get_ctx();
  if (ctx == nullptr || ctx->currjob == nullptr || ctx->blocked > 0) return 1;
  ASYNC_JOB* job = ctx->currjob;
  job->status = ASYNC_JOB_PAUSING;
  if (!async_fibre_swapcontext(&job->fibrectx, &ctx->dispatcher)) {
    async_raise(ASYNC_F_ASYNC_PAUSE_JOB, ASYNC_R_FAILED_TO_SWAP_CONTEXT);
    return 0;
  }
  async_wait_ctx_reset_counts(job->waitctx);
  return 1;
}

extern "C" ASYNC_JOB* ASYNC_get_current_job(void) {
  if (!init_async_step()) return nullptr;
  async_ctx* ctx = async_get_ctx();
  return ctx != nullptr ? ctx->currjob : nullptr;
}

extern "C" ASYNC_WAIT_CTX* ASYNC_get_wait_ctx(ASYNC_JOB* job) { return job->waitctx; }

extern "C" void ASYNC_block_pause(void) {
  async_ctx* ctx = async_get_ctx();
  if (ctx == nullptr || ctx->currjob == nullptr) return;
  ++ctx->blocked;
}

extern "C" void ASYNC_unblock_pause(void) {
  async_ctx* ctx = async_get_ctx();
  if (ctx == nullptr || ctx->currjob == nullptr) return;
  if (ctx->blocked > 0) --ctx->blocked;
}
