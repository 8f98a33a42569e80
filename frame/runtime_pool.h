// The opener's memory pool and the semaphore that guards it.
#pragma once

namespace frame {

void runtime_pool_create();
void runtime_pool_delete();  // also releases every block still in the pool
bool runtime_pool_exists();

}  // namespace frame
