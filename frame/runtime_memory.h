// The opener's run-time allocator: blocks from the opener's memory pool,
// each with its size kept in front of it, aligned for any type. The pool,
// and every block still in it, goes at the opener's last close.
#pragma once

#include <cstddef>

namespace frame {

void* runtime_malloc(std::size_t size);
void* runtime_realloc(void* block, std::size_t size);
void runtime_free(void* block);

}  // namespace frame
