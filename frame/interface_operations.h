// The frame's own operations of the interface "main": the per-task
// initialisation and clean-up (slots 1 to 4). They receive the interface
// they were called through.
#pragma once

#include "platform/types.h"

// 0 on success, 1 on failure.
uint32 task_context_init_taglist(struct Interface* self, const struct TagItem* tags);
// Always 0; the tag list is not read.
uint32 task_context_cleanup_taglist(struct Interface* self, const struct TagItem* tags);
