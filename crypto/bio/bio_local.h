// Internals shared by the BIO kinds and the generic layer.
#pragma once

#include <cstddef>

#include "tolvane/bio.h"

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
