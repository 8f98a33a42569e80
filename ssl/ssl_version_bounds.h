// The minimum and maximum protocol version of a context or connection.
#pragma once

#include "ssl/ssl_local.h"

// Sets *bound to version by the rules of the control commands; 1, or 0
// when refused.
int ssl_set_proto_bound(const SSL_METHOD* method, std::int32_t* bound, int version,
                        std::int32_t other, bool is_min);
