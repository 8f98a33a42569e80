/*
 * Gives every opener its own library base and data copy, and decides when the file may be
 * unloaded. manager_open has make_copy build a copy from the master; manager_close tears that copy
 * down at its last close. The master's open count is the number of live copies, guarded by its
 * open_sem together with the LIBF_DELEXP flag. An expunge that comes too early sets that flag, and
 * the close that brings the count to 0 then carries it out.
 */
#include "frame/library_manager.h"

#include "frame/globals.h"
#include "frame/opener.h"
#include "platform/elf.h"

namespace {

// The result may be the master or a copy, depending on whose manager was called.
LibBase* base_of(LibraryManagerInterface* self) {
  return reinterpret_cast<LibBase*>(self->Data.LibBase);
}

ElfIFace* elf_of(LibBase* master) { return reinterpret_cast<ElfIFace*>(master->elf_iface); }

// A new copy of the library with its own data, or NULL; leaves nothing
// behind on failure.
LibBase* make_copy(LibBase* master) {
  ExecIFace* exec = *frame::IExec;
  auto* copy = reinterpret_cast<LibBase*>(exec->CreateLibrary(exec, library_creation_tags));
  if (copy == nullptr) return nullptr;
  exec->InitSemaphore(exec, &copy->open_sem);
  copy->opener_number = 0;
  copy->master = master;

  uint32 offset = 0;
  ElfIFace* elf = elf_of(master);
  void* data = elf->CopyDataSegment(elf, master->elf_handle, &offset);
  Interface* main = data == nullptr ? nullptr
                                    : exec->GetInterface(exec, &copy->library, "main", 1, nullptr);
  if (main == nullptr) {
    if (data != nullptr) elf->FreeDataSegment(elf, master->elf_handle, data);
    exec->DeleteLibrary(exec, &copy->library);
    return nullptr;
  }
  copy->data_copy = data;
  // Stored before the scope below is built, because master_data_base() adds it to the segment's
  // address. With the segment at 0x1000, the copy at 0x5000 and an offset of 0x100, the scope
  // computes 0x5100 - 0x1100 = 0x4000, the true distance from segment to copy.
  frame::opener_data_base_offset.store(offset, std::memory_order_relaxed);
  // Every call through this interface works on this opener's data.
  main->Data.EnvironmentVector = static_cast<std::byte*>(data) + offset;
  exec->DropInterface(exec, main);
  // This open is the copy's first, so one manager_close brings the count to 0.
  copy->library.lib_OpenCnt = 1;

  bool ready;
  {
    frame::opener_data_scope opener_data(main->Data.EnvironmentVector);
    ready = opener_setup(copy);
  }
  // opener_setup has already run opener_cleanup when it fails, which leaves just the data copy and
  // the base to free.
  if (!ready) {
    elf->FreeDataSegment(elf, master->elf_handle, data);
    exec->DeleteLibrary(exec, &copy->library);
    return nullptr;
  }
  return copy;
}

}  // namespace

uint32 manager_obtain(LibraryManagerInterface* self) {
  ExecIFace* exec = *frame::IExec;
  return exec->AtomicAdd(exec, interface_reference_count(&self->Data), 1);
}

uint32 manager_release(LibraryManagerInterface* self) {
  ExecIFace* exec = *frame::IExec;
  return exec->AtomicAdd(exec, interface_reference_count(&self->Data), -1);
}

Library* manager_open(LibraryManagerInterface* self, uint32) {
  frame::opener_data_scope master_data(frame::master_data_base());
  // A copy's manager is called too, by 68k code through the copy's jump
  // table: every copy is made from the master.
  LibBase* master = base_of(self)->master;
  ExecIFace* exec = *frame::IExec;
  // The open count taken for the open keeps an expunge from unloading the
  // file meanwhile.
  exec->ObtainSemaphore(exec, &master->open_sem);
  // A new open cancels an expunge that was put off earlier.
  master->library.lib_Flags &= ~LIBF_DELEXP;
  ++master->library.lib_OpenCnt;
  LibBase* copy = make_copy(master);
  if (copy == nullptr) --master->library.lib_OpenCnt;
  exec->ReleaseSemaphore(exec, &master->open_sem);
  return copy == nullptr ? nullptr : &copy->library;
}

BPTR manager_close(LibraryManagerInterface* self) {
  frame::opener_data_scope master_data(frame::master_data_base());
  LibBase* copy = base_of(self);
  LibBase* master = copy->master;
  ExecIFace* exec = *frame::IExec;

  exec->ObtainSemaphore(exec, &copy->open_sem);
  bool last_close = --copy->library.lib_OpenCnt == 0;
  exec->ReleaseSemaphore(exec, &copy->open_sem);
  if (!last_close) return 0;

  exec->ObtainSemaphore(exec, &master->open_sem);
  bool expunge_delayed = (master->library.lib_Flags & LIBF_DELEXP) != 0;
  {
    // The inner scope ends before the data copy is freed, so the task is back on the master's data
    // by then.
    frame::opener_data_scope opener_data(static_cast<std::byte*>(copy->data_copy) +
                                         frame::opener_data_base_offset.load(std::memory_order_relaxed));
    opener_cleanup(copy);
  }
  ElfIFace* elf = elf_of(master);
  elf->FreeDataSegment(elf, master->elf_handle, copy->data_copy);
  copy->data_copy = nullptr;
  exec->DeleteLibrary(exec, &copy->library);
  // With one copy left and an expunge delayed, the count goes from 1 to 0 and unload is true; with
  // two copies it is false.
  bool unload = --master->library.lib_OpenCnt == 0 && expunge_delayed;
  exec->ReleaseSemaphore(exec, &master->open_sem);
  return unload ? library_final_expunge(master) : 0;
}

BPTR manager_expunge(LibraryManagerInterface* self) {
  frame::opener_data_scope master_data(frame::master_data_base());
  LibBase* base = base_of(self);
  LibBase* master = base->master;
  ExecIFace* exec = *frame::IExec;
  exec->ObtainSemaphore(exec, &master->open_sem);
  // A call through a copy's manager never unloads directly, it just leaves the request on the
  // master.
  bool in_use = master->library.lib_OpenCnt != 0 || base != master;
  if (in_use) master->library.lib_Flags |= LIBF_DELEXP;
  // Released before the final expunge, since the semaphore lies inside the master that it deletes.
  exec->ReleaseSemaphore(exec, &master->open_sem);
  return in_use ? 0 : library_final_expunge(master);
}
