// Keeps the C run-time's error number across an error-queue access: the
// queue's own allocations and releases (and the application's hooks) must
// not change the number that a later reason is read from.
#pragma once

#include <cerrno>

class errno_preserver {
 public:
  errno_preserver() : saved_(errno) {}
  ~errno_preserver() { errno = saved_; }
  errno_preserver(const errno_preserver&) = delete;
  errno_preserver& operator=(const errno_preserver&) = delete;

 private:
  int saved_;
};
