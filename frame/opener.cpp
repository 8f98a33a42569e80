/*
 * Sets up and clears away what one opener owns. Both functions expect that opener's data copy to
 * be current, so the globals they touch are its own.
 */
#include "frame/opener.h"

#include "crypto/threads_quorza.h"
#include "frame/globals.h"
#include "frame/platform_libraries.h"
#include "frame/runtime.h"
#include "frame/task_context.h"
#include "tolvane/crypto.h"

namespace {

// The copy starts as a copy of the master's data: what the master opened
// for itself is not the opener's to use or close.
void forget_master_libraries() {
  using namespace frame;
  *DOSBase = nullptr;
  *IDOS = nullptr;
  *IntuitionBase = nullptr;
  *IIntuition = nullptr;
  *UtilityBase = nullptr;
  *IUtility = nullptr;
  *LocaleBase = nullptr;
  *ILocale = nullptr;
}

uint32 number_opener(LibBase* master) {
  ExecIFace* exec = *frame::IExec;
  exec->ObtainSemaphore(exec, &master->table_sem);
  // The new value is taken under the lock, so no two openers share a number. A set-up that fails
  // later still uses its number up.
  uint32 number = ++master->opener_counter;
  exec->ReleaseSemaphore(exec, &master->table_sem);
  return number;
}

}  // namespace

bool opener_setup(LibBase* copy) {
  using namespace frame;
  *own_base = copy;
  *master_base = copy->master;
  // Comes before any step that can fail: opener_cleanup closes whatever these globals hold, and
  // would otherwise close the master's libraries.
  forget_master_libraries();

  runtime_setup();
  copy->opener_number = number_opener(copy->master);
  bool once_mutex_made = threads_once_mutex_create() != 0;
  open_platform_library("intuition.library", 50, *IntuitionBase, *IIntuition);
  open_platform_library("utility.library", 50, *UtilityBase, *IUtility);

  bool ready = runtime_pool_ready() && *IDOS != nullptr && once_mutex_made &&
               *IIntuition != nullptr && *IUtility != nullptr;
  if (!ready) opener_cleanup(copy);
  return ready;
}

void opener_cleanup(LibBase* copy) {
  using namespace frame;
  TOLVANE_cleanup();
  threads_once_mutex_free();
  purge_opener_contexts(copy);
  // Libraries that were not opened are null and skipped, so this also serves a set-up that got
  // only part of the way.
  close_platform_library(*UtilityBase, *IUtility);
  close_platform_library(*IntuitionBase, *IIntuition);
  close_platform_library(*DOSBase, *IDOS);
  runtime_cleanup();
}
