#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "crypto/async/async_local.h"
#include "support/counting_allocator.h"
#include "support/opener_fixture.h"
#include "tolvane/async.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"

namespace {

using AsyncTest = qz_test::OpenerTest;

int job_runs = 0;
int counting_job(void*) { return ++job_runs; }

TEST_F(AsyncTest, NoJobIsEverAvailable) {
  EXPECT_EQ(ASYNC_is_capable(), 0);
  job_runs = 0;
  int argument = 7;
  for (void* args : {static_cast<void*>(nullptr), static_cast<void*>(&argument)}) {
    ASYNC_JOB* job = nullptr;
    int ret = -1;
    EXPECT_EQ(ASYNC_start_job(&job, nullptr, &ret, counting_job, args, sizeof argument),
              ASYNC_NO_JOBS);
    EXPECT_EQ(job, nullptr);
    EXPECT_EQ(ret, -1);
    EXPECT_EQ(ERR_peek_error(), 0u);
    async_pool* pool = async_get_pool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(TOLVANE_sk_num(pool->jobs), 0);
    EXPECT_EQ(pool->curr_size, 0u);
  }
  EXPECT_EQ(job_runs, 0);
  EXPECT_EQ(ASYNC_get_current_job(), nullptr);
  EXPECT_EQ(ASYNC_pause_job(), 1);
  ASYNC_block_pause();
  ASYNC_unblock_pause();
  EXPECT_EQ(async_get_ctx()->blocked, 0u);
}

TEST_F(AsyncTest, PoolSizes) {
  EXPECT_EQ(ASYNC_init_thread(2, 5), 0);
  EXPECT_EQ(ERR_get_error(),
            ERR_PACK(ERR_LIB_ASYNC, ASYNC_F_ASYNC_INIT_THREAD, ASYNC_R_INVALID_POOL_SIZE));
  EXPECT_EQ(async_get_pool(), nullptr);
  ASSERT_EQ(ASYNC_init_thread(5, 2), 1);
  async_pool* pool = async_get_pool();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->max_size, 5u);
  EXPECT_EQ(pool->curr_size, 0u);
  EXPECT_EQ(TOLVANE_sk_num(pool->jobs), 0);
  ASYNC_cleanup_thread();
  EXPECT_EQ(async_get_pool(), nullptr);
  EXPECT_EQ(async_get_ctx(), nullptr);
}

// A job in the state that a working platform would hand back to the caller.
ASYNC_JOB* job_in_state(int status, int result) {
  auto* job = static_cast<ASYNC_JOB*>(CRYPTO_zalloc(sizeof(ASYNC_JOB), __FILE__, __LINE__));
  job->status = status;
  job->ret = result;
  return job;
}

TEST_F(AsyncTest, EveryAnswerLeavesTheJobWhereItBelongs) {
  ASSERT_EQ(ASYNC_init_thread(0, 0), 1);
  async_pool* pool = async_get_pool();
  struct Case {
    int status;
    int answer;
    unsigned long error;
    bool caller_keeps_job;
  };
  const unsigned long swap_failed =
      ERR_PACK(ERR_LIB_ASYNC, ASYNC_F_ASYNC_START_JOB, ASYNC_R_FAILED_TO_SWAP_CONTEXT);
  const std::vector<Case> cases = {
      {ASYNC_JOB_STOPPING, ASYNC_FINISH, 0, false},
      {ASYNC_JOB_PAUSING, ASYNC_PAUSE, 0, true},
      {ASYNC_JOB_PAUSED, ASYNC_ERR, swap_failed, false},
      {ASYNC_JOB_RUNNING, ASYNC_ERR,
       ERR_PACK(ERR_LIB_ASYNC, ASYNC_F_ASYNC_START_JOB, ERR_R_INTERNAL_ERROR), false},
  };
  for (const auto& c : cases) {
    ASYNC_JOB* given = job_in_state(c.status, 42);
    ASYNC_JOB* job = given;
    int ret = 0;
    int idle_before = TOLVANE_sk_num(pool->jobs);
    EXPECT_EQ(ASYNC_start_job(&job, nullptr, &ret, counting_job, nullptr, 0), c.answer) << c.status;
    EXPECT_EQ(ERR_get_error(), c.error) << c.status;
    EXPECT_EQ(ASYNC_get_current_job(), nullptr) << c.status;
    if (c.caller_keeps_job) {
      EXPECT_EQ(job, given);
      EXPECT_EQ(given->status, ASYNC_JOB_PAUSED);
      CRYPTO_free(given, __FILE__, __LINE__);
    } else {
      EXPECT_EQ(job, nullptr) << c.status;
      EXPECT_EQ(TOLVANE_sk_num(pool->jobs), idle_before + 1) << c.status;
    }
    if (c.status == ASYNC_JOB_STOPPING) EXPECT_EQ(ret, 42);
  }

  // An idle job is taken first; the failed switch gives it back, without
  // the copy of the argument.
  int idle = TOLVANE_sk_num(pool->jobs);
  ASYNC_JOB* job = nullptr;
  int argument = 1;
  EXPECT_EQ(ASYNC_start_job(&job, nullptr, nullptr, counting_job, &argument, sizeof argument),
            ASYNC_ERR);
  EXPECT_EQ(ERR_get_error(), swap_failed);
  EXPECT_EQ(job, nullptr);
  EXPECT_EQ(TOLVANE_sk_num(pool->jobs), idle);
  EXPECT_EQ(static_cast<ASYNC_JOB*>(TOLVANE_sk_value(pool->jobs, idle - 1))->funcargs, nullptr);
}

TEST_F(AsyncTest, ThreadStateGoesWithTheThread) {
  ASSERT_TRUE(qz_test::counting_allocator::install());
  auto task = [] {
    ASYNC_JOB* job = nullptr;
    int ret = 0;
    EXPECT_EQ(ASYNC_start_job(&job, nullptr, &ret, counting_job, nullptr, 0), ASYNC_NO_JOBS);
    EXPECT_NE(async_get_pool(), nullptr);
    EXPECT_NE(async_get_ctx(), nullptr);
  };
  opener().run_in_task(task);  // the library's own first set-up stays
  qz_test::counting_allocator::live_blocks = 0;
  opener().run_in_task(task);
  EXPECT_EQ(qz_test::counting_allocator::live_blocks, 0);
}

const char key_a = 'a', key_b = 'b', key_c = 'c';

TEST_F(AsyncTest, ClearingNewAndOlderDescriptors) {
  ASYNC_WAIT_CTX* ctx = ASYNC_WAIT_CTX_new();
  ASSERT_NE(ctx, nullptr);
  ASSERT_EQ(ASYNC_WAIT_CTX_set_wait_fd(ctx, &key_a, 10, nullptr, nullptr), 1);
  ASSERT_EQ(ASYNC_WAIT_CTX_set_wait_fd(ctx, &key_b, 11, nullptr, nullptr), 1);
  size_t added = 0, deleted = 0, count = 0;
  ASYNC_WAIT_CTX_get_changed_fds(ctx, nullptr, &added, nullptr, &deleted);
  EXPECT_EQ(added, 2u);

  EXPECT_EQ(ASYNC_WAIT_CTX_clear_fd(ctx, &key_a), 1);
  ASYNC_WAIT_CTX_get_changed_fds(ctx, nullptr, &added, nullptr, &deleted);
  EXPECT_EQ(added, 1u);
  EXPECT_EQ(ASYNC_WAIT_CTX_get_all_fds(ctx, nullptr, &count), 1);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(ASYNC_WAIT_CTX_clear_fd(ctx, &key_c), 0);

  // After a pause the entry is no longer new: clearing it marks it deleted.
  async_wait_ctx_reset_counts(ctx);
  EXPECT_EQ(ASYNC_WAIT_CTX_clear_fd(ctx, &key_b), 1);
  EXPECT_EQ(ctx->fds->del, 1);
  EXPECT_EQ(ASYNC_WAIT_CTX_get_all_fds(ctx, nullptr, &count), 1);
  EXPECT_EQ(count, 0u);
  int fd = -1;
  void* custom = nullptr;
  EXPECT_EQ(ASYNC_WAIT_CTX_get_fd(ctx, &key_b, &fd, &custom), 0);
  EXPECT_EQ(ASYNC_WAIT_CTX_clear_fd(ctx, &key_b), 0);
  int add_fds[1] = {-1}, del_fds[1] = {-1};
  ASYNC_WAIT_CTX_get_changed_fds(ctx, add_fds, &added, del_fds, &deleted);
  EXPECT_EQ(added, 0u);
  EXPECT_EQ(deleted, 1u);
  EXPECT_EQ(del_fds[0], 11);
  EXPECT_EQ(add_fds[0], -1);

  async_wait_ctx_reset_counts(ctx);
  EXPECT_EQ(ctx->fds, nullptr);
  ASYNC_WAIT_CTX_free(ctx);
}

std::vector<std::tuple<ASYNC_WAIT_CTX*, const void*, int, void*>> cleanups;
void record_cleanup(ASYNC_WAIT_CTX* ctx, const void* key, int fd, void* custom) {
  cleanups.emplace_back(ctx, key, fd, custom);
}

TEST_F(AsyncTest, FreeCleansUpLiveEntriesNewestFirst) {
  cleanups.clear();
  ASYNC_WAIT_CTX* ctx = ASYNC_WAIT_CTX_new();
  int data_a = 0, data_c = 0;
  ASYNC_WAIT_CTX_set_wait_fd(ctx, &key_a, 10, &data_a, record_cleanup);
  ASYNC_WAIT_CTX_set_wait_fd(ctx, &key_b, 11, nullptr, record_cleanup);
  ASYNC_WAIT_CTX_set_wait_fd(ctx, &key_c, 12, &data_c, record_cleanup);
  int fd = -1;
  void* custom = nullptr;
  ASSERT_EQ(ASYNC_WAIT_CTX_get_fd(ctx, &key_c, &fd, &custom), 1);
  EXPECT_EQ(fd, 12);
  EXPECT_EQ(custom, &data_c);
  int fds[3];
  size_t count = 0;
  ASYNC_WAIT_CTX_get_all_fds(ctx, fds, &count);
  EXPECT_EQ(std::vector<int>(fds, fds + count), (std::vector<int>{12, 11, 10}));

  async_wait_ctx_reset_counts(ctx);
  ASYNC_WAIT_CTX_clear_fd(ctx, &key_b);  // marked deleted, not cleaned up
  EXPECT_TRUE(cleanups.empty());
  ASYNC_WAIT_CTX_free(ctx);
  using Call = std::tuple<ASYNC_WAIT_CTX*, const void*, int, void*>;
  EXPECT_EQ(cleanups, (std::vector<Call>{{ctx, &key_c, 12, &data_c}, {ctx, &key_a, 10, &data_a}}));
  ASYNC_WAIT_CTX_free(nullptr);
}

TEST_F(AsyncTest, ErrorTexts) {
  ERR_load_ASYNC_strings();
  EXPECT_STREQ(ERR_reason_error_string(ERR_PACK(ERR_LIB_ASYNC, 0, ASYNC_R_INVALID_POOL_SIZE)),
               "invalid pool size");
  EXPECT_STREQ(ERR_func_error_string(ERR_PACK(ERR_LIB_ASYNC, ASYNC_F_ASYNC_START_JOB, 0)),
               "ASYNC_start_job");
}

}  // namespace
