/* Jobs that can pause and be resumed, and the wait contexts that list the
 * descriptors a job waits on. This build has no execution contexts for
 * jobs: no job is ever available, while the bookkeeping stays complete. */
#ifndef TOLVANE_ASYNC_H
#define TOLVANE_ASYNC_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct async_job_st ASYNC_JOB;
typedef struct async_wait_ctx_st ASYNC_WAIT_CTX;

typedef void (*ASYNC_WAIT_CTX_CLEANUP)(ASYNC_WAIT_CTX* ctx, const void* key, int fd,
                                       void* custom_data);

/* Answers of ASYNC_start_job. */
#define ASYNC_ERR 0
#define ASYNC_NO_JOBS 1
#define ASYNC_PAUSE 2
#define ASYNC_FINISH 3

int ASYNC_is_capable(void);
int ASYNC_init_thread(size_t max_size, size_t init_size);
void ASYNC_cleanup_thread(void);
int ASYNC_start_job(ASYNC_JOB** job, ASYNC_WAIT_CTX* ctx, int* ret, int (*func)(void*), void* args,
                    size_t size);
int ASYNC_pause_job(void);
ASYNC_JOB* ASYNC_get_current_job(void);
ASYNC_WAIT_CTX* ASYNC_get_wait_ctx(ASYNC_JOB* job);
void ASYNC_block_pause(void);
void ASYNC_unblock_pause(void);

ASYNC_WAIT_CTX* ASYNC_WAIT_CTX_new(void);
void ASYNC_WAIT_CTX_free(ASYNC_WAIT_CTX* ctx);
int ASYNC_WAIT_CTX_set_wait_fd(ASYNC_WAIT_CTX* ctx, const void* key, int fd, void* custom_data,
                               ASYNC_WAIT_CTX_CLEANUP cleanup);
int ASYNC_WAIT_CTX_get_fd(ASYNC_WAIT_CTX* ctx, const void* key, int* fd, void** custom_data);
/* With fd NULL only the count. */
int ASYNC_WAIT_CTX_get_all_fds(ASYNC_WAIT_CTX* ctx, int* fd, size_t* numfds);
/* The descriptors added and deleted since the last pause; the arrays must
 * hold the counts given back. */
int ASYNC_WAIT_CTX_get_changed_fds(ASYNC_WAIT_CTX* ctx, int* addfd, size_t* numaddfds, int* delfd,
                                   size_t* numdelfds);
int ASYNC_WAIT_CTX_clear_fd(ASYNC_WAIT_CTX* ctx, const void* key);

/* Function codes of library 51. */
#define ASYNC_F_ASYNC_CTX_NEW 100
#define ASYNC_F_ASYNC_INIT_THREAD 101
#define ASYNC_F_ASYNC_JOB_NEW 102
#define ASYNC_F_ASYNC_PAUSE_JOB 103
#define ASYNC_F_ASYNC_START_FUNC 104
#define ASYNC_F_ASYNC_START_JOB 105
#define ASYNC_F_ASYNC_WAIT_CTX_SET_WAIT_FD 106

/* Reason codes of library 51. */
#define ASYNC_R_FAILED_TO_SET_POOL 101
#define ASYNC_R_FAILED_TO_SWAP_CONTEXT 102
#define ASYNC_R_INVALID_POOL_SIZE 103
#define ASYNC_R_INIT_FAILED 105

#ifdef __cplusplus
}
#endif

#endif
