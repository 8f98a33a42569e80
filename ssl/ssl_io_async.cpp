// The async wrapper of the connection entry points and the queries of a
// paused job.
#include "ssl/ssl_io_async.h"

#include "crypto/err/err_raise.h"
#include "tolvane/async.h"

namespace {

// Runs a connection operation as a pausable job and turns the job service's outcome into a return
// value and rwstate. A caller first asks whether a job is wanted, fills an ssl_async_args and
// starts ssl_io_intern through it. The job pointer on the connection carries a paused job to the
// next call, which resumes it.
constexpr const char* source_path = "ssl/ssl_io_async";

}  // namespace

bool ssl_wants_async_job(const SSL* s) {
  // Inside a job the answer is false, so nested calls run directly instead of starting a second
  // job.
  return (s->mode & SSL_MODE_ASYNC) && ASYNC_get_current_job() == nullptr;
}

int ssl_start_async_job(SSL* s, ssl_async_args* args, int (*func)(void*)) {
  if (s->waitctx == nullptr) {
    s->waitctx = ASYNC_WAIT_CTX_new();
    if (s->waitctx == nullptr) return -1;
  }
  // Holds the body's result only after ASYNC_FINISH.
  int ret = 0;
  switch (ASYNC_start_job(&s->job, s->waitctx, &ret, func, args, sizeof(ssl_async_args))) {
    case ASYNC_ERR:
      s->rwstate = SSL_NOTHING;
      err_raise(ERR_LIB_SSL, SSL_F_SSL_START_ASYNC_JOB, SSL_R_FAILED_TO_INIT_ASYNC, source_path);
      return -1;
    case ASYNC_PAUSE:
      s->rwstate = SSL_ASYNC_PAUSED;
      return -1;
    case ASYNC_NO_JOBS:
      s->rwstate = SSL_ASYNC_NO_JOBS;
      return -1;
    case ASYNC_FINISH:
      // Clearing the pointer makes the next call start a new job and SSL_waiting_for_async answer
      // 0.
      s->job = nullptr;
      return ret;
    default:
      s->rwstate = SSL_NOTHING;
      err_raise(ERR_LIB_SSL, SSL_F_SSL_START_ASYNC_JOB, ERR_R_INTERNAL_ERROR, source_path);
      return -1;
  }
}

int ssl_io_intern(void* vargs) {
  auto* args = static_cast<ssl_async_args*>(vargs);
  SSL* s = args->s;
  switch (args->type) {
    case ssl_async_args::READFUNC:
      // The byte count goes to the connection, which outlives a paused call's stack frame.
      return args->f.func_read(s, args->buf, args->num, &s->asyncrw);
    case ssl_async_args::WRITEFUNC:
      return args->f.func_write(s, args->buf, args->num, &s->asyncrw);
    case ssl_async_args::OTHERFUNC:
      return args->f.func_other(s);
  }
  return -1;
}

extern "C" int SSL_waiting_for_async(SSL* s) { return s->job != nullptr ? 1 : 0; }

extern "C" int SSL_get_all_async_fds(SSL* s, int* fds, std::size_t* numfds) {
  if (s->waitctx == nullptr) return 0;
  return ASYNC_WAIT_CTX_get_all_fds(s->waitctx, fds, numfds);
}

extern "C" int SSL_get_changed_async_fds(SSL* s, int* addfd, std::size_t* numaddfds, int* delfd,
                                         std::size_t* numdelfds) {
  if (s->waitctx == nullptr) return 0;
  return ASYNC_WAIT_CTX_get_changed_fds(s->waitctx, addfd, numaddfds, delfd, numdelfds);
}
