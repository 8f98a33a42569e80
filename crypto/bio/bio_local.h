// Internals shared by the BIO kinds and the generic layer.
#pragma once

#include <cstddef>

#include "tolvane/bio.h"

// The method record and the BIO itself: applications reach them only
// through BIO_meth_new and the accessors.
struct bio_method_st {
  int type;
  const char* name;
  BIO_write_fn* bwrite;
  BIO_write_old_fn* bwrite_old;
  BIO_read_fn* bread;
  BIO_read_old_fn* bread_old;
  BIO_puts_fn* bputs;
  BIO_gets_fn* bgets;
  BIO_ctrl_fn* ctrl;
  BIO_create_fn* create;
  BIO_destroy_fn* destroy;
  BIO_callback_ctrl_fn* callback_ctrl;
};

struct bio_st {
  const BIO_METHOD* method;
  BIO_callback_fn callback;
  BIO_callback_fn_ex callback_ex;
  char* cb_arg;
  int init;
  int shutdown;
  int flags;
  int retry_reason;
  int num;
  void* ptr;
  BIO* next_bio;
  BIO* prev_bio;
  int references;
  uint64_t num_read;
  uint64_t num_write;
  CRYPTO_EX_DATA ex_data;
  CRYPTO_RWLOCK* lock;
};

// The size-form slots of the built-in records: they call the int-form slot.
int bio_write_adapter(BIO* b, const char* data, std::size_t size, std::size_t* written);
int bio_read_adapter(BIO* b, char* buffer, std::size_t size, std::size_t* readbytes);

// The callback protocol: callback_ex when set, else the old-style callback
// with the lengths and counts it can carry.
long bio_call_callback(BIO* b, int oper, const char* argp, std::size_t len, int argi, long argl,
                       long inret, std::size_t* processed);

inline bool bio_has_callback(const BIO* b) {
  return b->callback != nullptr || b->callback_ex != nullptr;
}

// Frees the type-index lock (part of bio_cleanup).
void bio_type_index_cleanup();

// Socket clean-up of the library clean-up: the socket library belongs to
// the application, so there is nothing to release.
extern "C" void BIO_sock_cleanup(void);
