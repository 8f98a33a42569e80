// Failure injection set through standin.h.
#pragma once

namespace standin {

bool library_fails(const char* library_name);
bool interface_fails(const char* library_name, const char* interface_name);
// Counts one allocation towards the one set to fail; true for that one.
bool allocation_fails();
// Part of standin_clear_failures (timer_device.cpp).
void clear_timer_failures();

}  // namespace standin
