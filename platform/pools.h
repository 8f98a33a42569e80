// Memory pools: freeing the pool frees every block still in it. How the
// blocks are kept is in pool_blocks.h.
#pragma once

#include "platform/types.h"

namespace standin {

// Reads the puddle size and the threshold from the tags.
APTR create_pool(const TagItem* tags);
// Frees the pool and every block still in it.
void delete_pool(APTR pool);

}  // namespace standin
