// What the record reader's files share: removing the protection from the
// records gathered by one ssl3_get_record call and checking their contents.
#pragma once

#include <cstddef>

#include "ssl/ssl_local.h"

// Protection removed, contents checked, numrpipes set: 1; -1 after the
// fatal path ran.
int ssl3_open_read_records(SSL* s, std::size_t num_recs);

// TLS 1.3 proper, or a connection answering a pending HelloRetryRequest.
bool ssl3_record_is_first_handshake(const SSL* s);
