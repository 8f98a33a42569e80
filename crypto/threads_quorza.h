// Locks and run-once guards over exec semaphores.
#pragma once

#include "tolvane/crypto.h"

// The opener's run-once mutex, made by the per-opener set-up and freed by
// its clean-up.
int threads_once_mutex_create();
int threads_once_mutex_free();

// Fork handlers cannot be installed here, and no fork is ever seen.
int tolvane_init_fork_handlers();
int tolvane_get_fork_id();

// Holds a lock exclusively for the scope.
class write_lock_guard {
 public:
  explicit write_lock_guard(CRYPTO_RWLOCK* lock) : lock_(lock) { CRYPTO_THREAD_write_lock(lock_); }
  ~write_lock_guard() { CRYPTO_THREAD_unlock(lock_); }
  write_lock_guard(const write_lock_guard&) = delete;
  write_lock_guard& operator=(const write_lock_guard&) = delete;

 private:
  CRYPTO_RWLOCK* lock_;
};

// Holds a lock shared for the scope.
class read_lock_guard {
 public:
  explicit read_lock_guard(CRYPTO_RWLOCK* lock) : lock_(lock) { CRYPTO_THREAD_read_lock(lock_); }
  ~read_lock_guard() { CRYPTO_THREAD_unlock(lock_); }
  read_lock_guard(const read_lock_guard&) = delete;
  read_lock_guard& operator=(const read_lock_guard&) = delete;

 private:
  CRYPTO_RWLOCK* lock_;
};
