// The connection's read, peek and write below the public entry points: the
// state checks and the method's operation, inside an async job in async
// mode. The filter BIO and the early-data entry points use them as well.
#pragma once

#include <cstddef>

#include "ssl/ssl_local.h"

int ssl_read_internal(SSL* s, void* buf, std::size_t num, std::size_t* readbytes);
int ssl_peek_internal(SSL* s, void* buf, std::size_t num, std::size_t* readbytes);
int ssl_write_internal(SSL* s, const void* buf, std::size_t num, std::size_t* written);
