#include "frame/runtime.h"

#include <cstddef>

#include "frame/globals.h"
#include "frame/platform_libraries.h"
#include "frame/runtime_pool.h"
#include "platform/locale.h"

namespace frame {

OPENER_GLOBAL(int32, timezone_offset, 0);
OPENER_GLOBAL(List, open_files);
OPENER_GLOBAL(SignalSemaphore, open_files_sem);

namespace {

// The head and tail nodes overlap the list record from its head and its tail
// pointer; their addresses come from the record's, since on the platform
// the pointers may lie off their natural alignment.
void new_list(List& list) {
  auto* record = reinterpret_cast<std::byte*>(&list);
  list.lh_Head = reinterpret_cast<Node*>(record + offsetof(List, lh_Tail));
  list.lh_Tail = nullptr;
  list.lh_TailPred = reinterpret_cast<Node*>(record + offsetof(List, lh_Head));
}

// timezone.library first; without it, the default locale.
int32 read_timezone_offset() {
  ExecIFace* exec = *IExec;
  Library* tz_base = exec->OpenLibrary(exec, "timezone.library", 52);
  if (tz_base != nullptr) {
    auto* tz = reinterpret_cast<TimezoneIFace*>(exec->GetInterface(exec, tz_base, "main", 1, nullptr));
    if (tz != nullptr) {
      int32 offset = 0;
      const TagItem tags[] = {{TZA_UTCOffset, reinterpret_cast<std::uintptr_t>(&offset)}, {TAG_DONE, 0}};
      tz->GetTimezoneAttrs(tz, tags);
      exec->DropInterface(exec, reinterpret_cast<Interface*>(tz));
      exec->CloseLibrary(exec, tz_base);
      return offset;
    }
    exec->CloseLibrary(exec, tz_base);
  }
  LocaleIFace* locale = *ILocale;
  Locale* current = locale->OpenLocale(locale, nullptr);
  if (current == nullptr) return 0;
  int32 offset = current->loc_GMTOffset;
  locale->CloseLocale(locale, current);
  return offset;
}

}  // namespace

void runtime_setup() {
  runtime_pool_create();
  ExecIFace* exec = *IExec;
  new_list(*open_files);
  exec->InitSemaphore(exec, &*open_files_sem);
  *timezone_offset = 0;

  if (!open_platform_library("dos.library", 50, *DOSBase, *IDOS)) return;
  if (!open_platform_library("locale.library", 50, *LocaleBase, *ILocale)) return;
  *timezone_offset = read_timezone_offset();
}

void runtime_cleanup() {
  close_platform_library(*LocaleBase, *ILocale);
  runtime_pool_delete();
}

bool runtime_pool_ready() { return runtime_pool_exists(); }

}  // namespace frame
