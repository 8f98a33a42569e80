/*
 * Builds and takes down the master library base, and fills in the header of every opener's copy.
 * library_init stops after the header when seglist is 0; for the master it goes on to open
 * dos.library and elf.library, reopen the file's ELF handle and create the task table. A failed
 * init and the final expunge both give these back through release_master_resources.
 */
#include "frame/globals.h"
#include "frame/library_manager.h"
#include "frame/platform_libraries.h"
#include "frame/task_table.h"
#include "platform/elf.h"

namespace {

void fill_header(LibBase* base, BPTR seglist) {
  Library& header = base->library;
  header.lib_Node.ln_Type = NT_LIBRARY;
  header.lib_Node.ln_Pri = 0;
  header.lib_Node.ln_Name = library_name;
  header.lib_Flags = LIBF_SUMUSED | LIBF_CHANGED;
  header.lib_Version = library_version;
  header.lib_Revision = library_revision;
  header.lib_IdString = library_id_string;
  base->seglist = seglist;
  base->exec_base = *frame::SysBase;
}

// The file's own ELF handle, reopened for the library's use.
ElfHandle* reopen_own_elf_handle(LibBase* master) {
  DOSIFace* dos = *frame::IDOS;
  ElfHandle* file_handle = nullptr;
  const TagItem question[] = {{GSLI_ElfHandle, reinterpret_cast<std::uintptr_t>(&file_handle)},
                              {TAG_DONE, 0}};
  dos->GetSegListInfoTags(dos, master->seglist, question);
  if (file_handle == nullptr) return nullptr;
  auto* elf = reinterpret_cast<ElfIFace*>(master->elf_iface);
  const TagItem reopen[] = {{OET_ElfHandle, reinterpret_cast<std::uintptr_t>(file_handle)},
                            {TAG_DONE, 0}};
  return elf->OpenElfTags(elf, reopen);
}

void release_master_resources(LibBase* master) {
  // The handle is closed through elf.library's interface, so it has to go before that interface is
  // dropped below. CET_ReClose matches a handle that was reopened, not opened afresh.
  if (master->elf_handle != nullptr) {
    auto* elf = reinterpret_cast<ElfIFace*>(master->elf_iface);
    const TagItem reclose[] = {{CET_ReClose, 1}, {TAG_DONE, 0}};
    elf->CloseElfTags(elf, master->elf_handle, reclose);
    master->elf_handle = nullptr;
  }
  frame::close_platform_library(master->elf_base, master->elf_iface);
  frame::close_platform_library(*frame::DOSBase, *frame::IDOS);
  task_table_delete(master);
}

}  // namespace

// Runs for the master when the file is loaded (seglist not 0) and for every
// opener's copy (seglist 0), always on the master's data.
Library* library_init(Library* library, BPTR seglist, ExecIFace* exec) {
  frame::opener_data_scope master_data(frame::master_data_base());
  auto* base = reinterpret_cast<LibBase*>(library);
  *frame::IExec = exec;
  *frame::SysBase = exec->Data.LibBase;
  fill_header(base, seglist);
  // A copy needs no more than the header and the exec pointers here; make_copy fills in the rest.
  if (seglist == 0) return library;

  exec->InitSemaphore(exec, &base->open_sem);
  // The order counts: reopening the handle uses both IDOS and elf_iface, and && stops at the first
  // step that fails.
  bool ready = frame::open_platform_library("dos.library", 52, *frame::DOSBase, *frame::IDOS) &&
               frame::open_platform_library("elf.library", 52, base->elf_base, base->elf_iface) &&
               (base->elf_handle = reopen_own_elf_handle(base)) != nullptr;
  if (ready) {
    // The master points to itself, so the manager methods can take base->master from either kind
    // of base.
    base->master = base;
    ready = task_table_create(base);
  }
  if (!ready) {
    release_master_resources(base);
    exec->DeleteLibrary(exec, library);
    return nullptr;
  }
  return library;
}

// The final expunge: everything init obtained goes, and the segment list
// goes back to the system for unloading.
BPTR library_final_expunge(LibBase* master) {
  ExecIFace* exec = *frame::IExec;
  release_master_resources(master);
  exec->Remove(exec, &master->library.lib_Node);
  // Read before DeleteLibrary, which frees the base that holds it.
  BPTR seglist = master->seglist;
  exec->DeleteLibrary(exec, &master->library);
  return seglist;
}
