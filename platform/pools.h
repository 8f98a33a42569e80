// Memory pools: every pooled block is a host allocation of its own, listed
// in its pool, so that freeing the pool frees every block still in it.
#pragma once

#include "platform/types.h"

namespace standin {

APTR create_pool();
// Frees the pool and every block still in it.
void delete_pool(APTR pool);

}  // namespace standin
