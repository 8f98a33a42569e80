// Failure injection set through standin.h.
#pragma once

#include "platform/types.h"

namespace standin {

bool library_fails(const char* library_name);
bool interface_fails(const char* library_name, const char* interface_name);
// Counts one allocation towards the one set to fail; true for that one.
bool allocation_fails();
// Part of standin_clear_failures (timer_device.cpp).
void clear_timer_failures();
// A datagram send of this length fails with EMSGSIZE; and its part of
// standin_clear_failures (socket_transfers.cpp).
bool datagram_too_large(int host_fd, int32 len);
void clear_datagram_failures();

}  // namespace standin
