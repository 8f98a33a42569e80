/*
 * Sets up and tears down the master's task table, whose memory comes from the shared allocator
 * pair given to the pointer table.
 */
#include "frame/task_table.h"

#include "frame/globals.h"
#include "frame/ptr_table.h"

namespace {

// Every task and opener reads the table, so it lives in shared memory.
void* shared_alloc(std::uint32_t size) {
  ExecIFace* exec = *frame::IExec;
  const TagItem tags[] = {{AVT_Type, MEMF_SHARED}, {TAG_DONE, 0}};
  return exec->AllocVecTags(exec, size, tags);
}

void shared_free(void* memory) {
  ExecIFace* exec = *frame::IExec;
  // Memory from AllocVecTags has to be returned through FreeVec.
  exec->FreeVec(exec, memory);
}

}  // namespace

bool task_table_create(LibBase* master) {
  ExecIFace* exec = *frame::IExec;
  exec->InitSemaphore(exec, &master->table_sem);
  master->task_table = ptr_table_new(7, shared_alloc, shared_free);
  master->opener_counter = 0;
  return master->task_table != nullptr;
}

void task_table_delete(LibBase* master) {
  // A failed create leaves null here, as does an earlier delete, so either case is a no-op.
  if (master->task_table == nullptr) return;
  ptr_table_free(master->task_table);
  master->task_table = nullptr;
}
