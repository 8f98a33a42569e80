// The C run-time's text for a system error number.
#pragma once

#include <cstddef>

// 1 with at most size - 1 characters of the text in buf; 0 when size is
// below 2 or the run-time has no text.
int tolvane_strerror_r(int number, char* buf, std::size_t size);
