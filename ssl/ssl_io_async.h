// Running a connection's handshake, read, write or shutdown inside a job of
// the async service, so that an engine can pause it (mode bit 0x100).
#pragma once

#include <cstddef>

#include "ssl/ssl_local.h"

// What the job runs; copied into the job, so a resumed job keeps it.
struct ssl_async_args {
  SSL* s;
  void* buf;
  std::size_t num;
  enum { READFUNC, WRITEFUNC, OTHERFUNC } type;
  union {
    int (*func_read)(SSL*, void*, std::size_t, std::size_t*);
    int (*func_write)(SSL*, const void*, std::size_t, std::size_t*);
    int (*func_other)(SSL*);
  } f;
};

// Whether a call should run as a job: async mode and not inside one.
bool ssl_wants_async_job(const SSL* s);
// Starts or resumes the job; the job's result, or -1 with rwstate telling
// why it did not finish.
int ssl_start_async_job(SSL* s, ssl_async_args* args, int (*func)(void*));
// The job body of read, write and other operations.
int ssl_io_intern(void* vargs);
