// exec's Wait. Only the form without signals is emulated: the task sleeps
// for good, and tests can see that it did.
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "platform/exec_calls.h"
#include "platform/fatal.h"
#include "platform/standin.h"

namespace standin {
namespace {

std::mutex stopped_lock;
std::set<Task*> stopped_tasks;

}  // namespace

uint32 exec_wait(ExecIFace* self, uint32 signals) {
  if (signals != 0) fatal("Wait: only the wait without signals is emulated");
  Task* task = exec_find_task(self, nullptr);
  {
    std::lock_guard guard(stopped_lock);
    stopped_tasks.insert(task);
  }
  // Holds nothing that the program's exit would wait for.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

}  // namespace standin

bool standin_task_stopped(Task* task) {
  std::lock_guard guard(standin::stopped_lock);
  return standin::stopped_tasks.count(task) != 0;
}
