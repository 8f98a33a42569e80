// The task table of the master base, shared by all openers and tasks under
// the master's table_sem.
#pragma once

#include "frame/lib_base.h"

bool task_table_create(LibBase* master);
void task_table_delete(LibBase* master);
