// Error texts of the job library (51).
#include "crypto/err/err_local.h"
#include "tolvane/async.h"

namespace {

constexpr unsigned long async_function(int func) { return ERR_PACK(ERR_LIB_ASYNC, func, 0); }
constexpr unsigned long async_reason(int reason) { return ERR_PACK(ERR_LIB_ASYNC, 0, reason); }

constexpr ERR_STRING_DATA function_texts[] = {
    {async_function(ASYNC_F_ASYNC_CTX_NEW), "async_ctx_new"},
    {async_function(ASYNC_F_ASYNC_INIT_THREAD), "ASYNC_init_thread"},
    {async_function(ASYNC_F_ASYNC_JOB_NEW), "async_job_new"},
    {async_function(ASYNC_F_ASYNC_PAUSE_JOB), "ASYNC_pause_job"},
    {async_function(ASYNC_F_ASYNC_START_FUNC), "async_start_func"},
    {async_function(ASYNC_F_ASYNC_START_JOB), "ASYNC_start_job"},
    {async_function(ASYNC_F_ASYNC_WAIT_CTX_SET_WAIT_FD), "ASYNC_WAIT_CTX_set_wait_fd"},
    {0, nullptr},
};

constexpr ERR_STRING_DATA reason_texts[] = {
    {async_reason(ASYNC_R_FAILED_TO_SET_POOL), "failed to set pool"},
    {async_reason(ASYNC_R_FAILED_TO_SWAP_CONTEXT), "failed to swap context"},
    {async_reason(ASYNC_R_INVALID_POOL_SIZE), "invalid pool size"},
    {async_reason(ASYNC_R_INIT_FAILED), "init failed"},
    {0, nullptr},
};

}  // namespace

extern "C" int ERR_load_ASYNC_strings(void) {
  return err_load_library_strings(function_texts, reason_texts);
}
