// The stream record writer: cuts a write into records, builds them in the
// write buffers, protects them and writes them out, keeping what the write
// BIO did not take for the retry.
#pragma once

#include <cstddef>

#include "ssl/ssl_local.h"

extern "C" {
// The method records' record-write slot: 1 with `written` = the bytes
// accepted (all of len, or fewer in partial-write mode), else <= 0 with
// rwstate saying why.
int ssl3_write_bytes(SSL* s, int type, const void* buf, std::size_t len, std::size_t* written);
// Builds one record per pipeline (or the empty record before TLS 1.0 CBC
// data when create_empty_fragment is set) and writes them.
int do_ssl3_write(SSL* s, int type, const unsigned char* buf, std::size_t* pipelens,
                  std::size_t numpipes, int create_empty_fragment, std::size_t* written);
// Writes out what the write buffers still hold; 1 with `written` = the
// bytes of the write that built them.
int ssl3_write_pending(SSL* s, int type, const unsigned char* buf, std::size_t len,
                       std::size_t* written);
}
