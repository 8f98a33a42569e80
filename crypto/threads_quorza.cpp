#include "crypto/threads_quorza.h"

#include "frame/globals.h"

namespace {

OPENER_GLOBAL(SignalSemaphore*, once_mutex, nullptr);

}  // namespace

int threads_once_mutex_create() {
  ExecIFace* exec = *frame::IExec;
  const TagItem tags[] = {{ASOSEM_Size, sizeof(SignalSemaphore)}, {TAG_DONE, 0}};
  *once_mutex = static_cast<SignalSemaphore*>(exec->AllocSysObjectTags(exec, ASOT_SEMAPHORE, tags));
  return *once_mutex != nullptr;
}

int threads_once_mutex_free() {
  if (*once_mutex != nullptr) {
    ExecIFace* exec = *frame::IExec;
    exec->FreeSysObject(exec, ASOT_SEMAPHORE, *once_mutex);
    *once_mutex = nullptr;
  }
  return 1;
}
