// The records behind jobs, pools and wait contexts, and the execution
// contexts of this platform.
#pragma once

#include <cstddef>

#include "tolvane/async.h"
#include "tolvane/stack.h"

// An execution context: this platform has none to make or switch to.
struct async_fibre {};

inline bool async_fibre_makecontext(async_fibre*) { return false; }
inline bool async_fibre_swapcontext(async_fibre*, async_fibre*) { return false; }

enum async_job_status : int {
  ASYNC_JOB_RUNNING = 0,
  ASYNC_JOB_PAUSING = 1,
  ASYNC_JOB_PAUSED = 2,
  ASYNC_JOB_STOPPING = 3,
};

struct async_job_st {
  async_fibre fibrectx;
  int (*func)(void*);
  void* funcargs;  // owned copy of the caller's argument
  int ret;
  int status;
  ASYNC_WAIT_CTX* waitctx;  // not owned
};

struct async_ctx {
  async_fibre dispatcher;
  ASYNC_JOB* currjob;
  unsigned int blocked;  // pauses refused while above 0
};

struct async_pool {
  TOLVANE_STACK* jobs;  // idle jobs
  size_t curr_size;     // jobs created
  size_t max_size;      // 0: no limit
};

struct async_fd_entry {
  const void* key;
  int fd;
  void* custom_data;
  ASYNC_WAIT_CTX_CLEANUP cleanup;
  int add;
  int del;
  async_fd_entry* next;
};

struct async_wait_ctx_st {
  async_fd_entry* fds;  // newest first
  size_t numadd;
  size_t numdel;
};

// The calling thread's context and pool, or NULL.
async_ctx* async_get_ctx();
async_pool* async_get_pool();
// After a pause: the counts start again, deleted entries go, the others
// are no longer new.
void async_wait_ctx_reset_counts(ASYNC_WAIT_CTX* ctx);
