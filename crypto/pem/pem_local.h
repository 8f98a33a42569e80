// Internals shared by the PEM files.
#pragma once

#include <source_location>

#include "crypto/err/err_raise.h"
#include "tolvane/pem.h"

// Each file raises through its own source path:
//   PEM_RAISER("crypto/pem/pem_read") defines raise(func, reason).
#define PEM_RAISER(path)                                                                  \
  constexpr const char* source_path = path;                                               \
  inline void raise(int func, int reason,                                                 \
                    int line = static_cast<int>(std::source_location::current().line())) { \
    err_raise_at(ERR_LIB_PEM, func, reason, source_path, line);                           \
  }

// The length of the algorithm part of "<algorithm> <suffix>", or 0 when the
// name does not have that form.
int pem_name_suffix_length(const char* name, const char* suffix);

// Whether a block of that name satisfies a request for the wanted name.
bool pem_name_matches(const char* name, const char* wanted);

// The pass phrase from the caller's callback, else the default prompt, into
// buf (PEM_BUFSIZE bytes): its length, or -1 when none was had or the
// callback claims more than the buffer holds (the buffer is wiped then).
int pem_pass_phrase(pem_password_cb* cb, void* u, char* buf, int rwflag);

// The entries raised on the calling thread's queue from its construction
// on, so that a reader judges only what its own read raised and not a
// stale entry left by someone before.
class pem_error_mark {
 public:
  pem_error_mark();
  ~pem_error_mark();
  pem_error_mark(const pem_error_mark&) = delete;
  pem_error_mark& operator=(const pem_error_mark&) = delete;

  // Whether the oldest or the newest of those entries says that the stream
  // held no further block.
  bool oldest_is_no_start_line() const { return no_start_line(entry(true)); }
  bool newest_is_no_start_line() const { return no_start_line(entry(false)); }

 private:
  static bool no_start_line(unsigned long e) {
    return ERR_GET_LIB(e) == ERR_LIB_PEM && ERR_GET_REASON(e) == PEM_R_NO_START_LINE;
  }
  // The packed code of that entry, 0 when there is none.
  unsigned long entry(bool oldest) const;
  int marked_;
};
