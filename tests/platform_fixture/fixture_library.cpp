// fixture.library: the smallest library file that lives as the system
// expects. Its resident tag is not exported: the system finds it by its
// match word.
#include "platform_fixture/fixture_library.h"

#include <cstdint>

namespace {

// Read only through the copies, which the compiler cannot see.
[[gnu::used]] __attribute__((section("amiga_data"))) FixtureData file_data{fixture_initial_marker};

// Valid because the Library is the first member of FixtureBase and creation_tags ask for a record
// of the full size.
FixtureBase* fixture_of(Library* library) { return reinterpret_cast<FixtureBase*>(library); }

// Gives the master or a copy, depending on which library the interface belongs to.
template <class Iface>
FixtureBase* fixture_of_interface(Iface* self) {
  return fixture_of(self->Data.LibBase);
}

// Counts atomically, since several tasks may obtain or release one interface at once, and returns
// the new count.
template <class Iface>
uint32 obtain(Iface* self) {
  ExecIFace* exec = fixture_of_interface(self)->exec;
  return exec->AtomicAdd(exec, &self->Data.RefCount, 1);
}

template <class Iface>
uint32 release(Iface* self) {
  ExecIFace* exec = fixture_of_interface(self)->exec;
  return exec->AtomicAdd(exec, &self->Data.RefCount, -1);
}

// Undoes set_up_master, also when that stopped part way, so fields may still be null here. The
// file handle is closed first, as that needs the elf interface, and each interface is dropped
// before its library is closed. The record itself is left to the caller.
void release_master(FixtureBase* master) {
  ExecIFace* exec = master->exec;
  if (master->elf_handle != nullptr) {
    // The handle came from opening an existing one again, so it is closed as a reopened handle,
    // which leaves the file's own handle to the system.
    const TagItem reclose[] = {{CET_ReClose, 1}, {TAG_DONE, 0}};
    master->elf->CloseElfTags(master->elf, master->elf_handle, reclose);
  }
  exec->DropInterface(exec, reinterpret_cast<Interface*>(master->elf));
  exec->CloseLibrary(exec, master->elf_base);
  exec->DropInterface(exec, reinterpret_cast<Interface*>(master->dos));
  exec->CloseLibrary(exec, master->dos_base);
  exec->FreeVec(exec, master->master_block);
}

// On false, whatever was gained stays in the fields; the caller must hand the master to
// release_master.
bool set_up_master(FixtureBase* master) {
  ExecIFace* exec = master->exec;
  master->master = master;
  master->dos_base = exec->OpenLibrary(exec, "dos.library", 52);
  master->dos = reinterpret_cast<DOSIFace*>(exec->GetInterface(exec, master->dos_base, "main", 1, nullptr));
  master->elf_base = exec->OpenLibrary(exec, "elf.library", 52);
  master->elf = reinterpret_cast<ElfIFace*>(exec->GetInterface(exec, master->elf_base, "main", 1, nullptr));
  if (master->dos == nullptr || master->elf == nullptr) {
    return false;
  }
  // Filled by the call below through its address; it stays null if the segment list gives no
  // handle.
  ElfHandle* file_handle = nullptr;
  const TagItem info[] = {{GSLI_ElfHandle, reinterpret_cast<std::uintptr_t>(&file_handle)}, {TAG_DONE, 0}};
  master->dos->GetSegListInfoTags(master->dos, master->seglist, info);
  const TagItem reopen[] = {{OET_ElfHandle, reinterpret_cast<std::uintptr_t>(file_handle)}, {TAG_DONE, 0}};
  master->elf_handle = master->elf->OpenElfTags(master->elf, reopen);
  const TagItem shared[] = {{AVT_Type, MEMF_SHARED}, {TAG_DONE, 0}};
  master->master_block = exec->AllocVecTags(exec, 64, shared);
  return master->elf_handle != nullptr && master->master_block != nullptr;
}

// Runs for the master and for every copy, as manager_open creates copies from the same
// creation_tags. A segment list marks the master; a zero one marks a copy, which skips the set-up
// and gets its remaining fields from manager_open.
Library* fixture_init(Library* base, BPTR seglist, ExecIFace* exec) {
  FixtureBase* fixture = fixture_of(base);
  base->lib_Node.ln_Type = NT_LIBRARY;
  base->lib_Node.ln_Name = fixture_library_name;
  base->lib_Version = fixture_library_version;
  fixture->seglist = seglist;
  fixture->exec = exec;
  if (seglist == 0) {
    return base;
  }
  if (!set_up_master(fixture)) {
    // Must come before DeleteLibrary, as it reads the interfaces and handles out of the record.
    release_master(fixture);
    exec->DeleteLibrary(exec, base);
    return nullptr;
  }
  return base;
}

// While any opener is left, only notes that the expunge is wanted and returns 0. Otherwise takes
// the master apart and returns the segment list, which tells the caller to unload the file.
BPTR expunge_master(FixtureBase* master) {
  if (master->library.lib_OpenCnt != 0) {
    master->library.lib_Flags |= LIBF_DELEXP;
    return 0;
  }
  // Exec and the segment list are taken out first, because both are still needed once the record
  // is deleted.
  ExecIFace* exec = master->exec;
  BPTR seglist = master->seglist;
  release_master(master);
  exec->Remove(exec, &master->library.lib_Node);
  exec->DeleteLibrary(exec, &master->library);
  return seglist;
}

// Declared ahead because manager_vector holds its address, while its body uses creation_tags,
// which lead back to that table.
Library* manager_open(LibraryManagerInterface* self, uint32 version);

// Called through an opener's copy, not the master. Frees the data copy, then the copy itself, and
// last gives up the master's open count.
BPTR manager_close(LibraryManagerInterface* self) {
  FixtureBase* copy = fixture_of_interface(self);
  // Master and exec are read now, since the copy that holds them is deleted below.
  FixtureBase* master = copy->master;
  ExecIFace* exec = copy->exec;
  master->elf->FreeDataSegment(master->elf, master->elf_handle, copy->data_copy);
  exec->DeleteLibrary(exec, &copy->library);
  // Lowered before the flag is looked at: expunge_master refuses while the count is not 0. With
  // one opener left and an expunge waiting, 1 becomes 0 and this close returns the segment list.
  --master->library.lib_OpenCnt;
  bool delayed = (master->library.lib_Flags & LIBF_DELEXP) != 0;
  return delayed ? expunge_master(master) : 0;
}

BPTR manager_expunge(LibraryManagerInterface* self) { return expunge_master(fixture_of_interface(self)); }

// Takes the offset off the base value to get back to the start of the data copy: a copy at 0x1000
// with offset 0x8000 has the base 0x9000, and 0x9000 less 0x8000 is 0x1000 again.
uint32 marker(FixtureIFace* self) {
  const FixtureBase* copy = fixture_of_interface(self);
  auto* data = static_cast<char*>(self->Data.EnvironmentVector) - copy->data_offset;
  return reinterpret_cast<FixtureData*>(data)->marker;
}

void set_file_marker(FixtureIFace*, uint32 value) { file_data.marker = value; }

// Callers find a method by its position, so the order is fixed and the null entries hold the
// places of methods that are not provided.
const APTR manager_vector[] = {
    reinterpret_cast<APTR>(&obtain<LibraryManagerInterface>),
    reinterpret_cast<APTR>(&release<LibraryManagerInterface>),
    nullptr,
    nullptr,
    reinterpret_cast<APTR>(&manager_open),
    reinterpret_cast<APTR>(&manager_close),
    reinterpret_cast<APTR>(&manager_expunge),
    nullptr,
    VECTOR_END,
};

// Must match the order of the function pointers in FixtureIFace; the two nulls stand at Expunge
// and Clone.
const APTR main_vector[] = {
    reinterpret_cast<APTR>(&obtain<FixtureIFace>),
    reinterpret_cast<APTR>(&release<FixtureIFace>),
    nullptr,
    nullptr,
    reinterpret_cast<APTR>(&marker),
    reinterpret_cast<APTR>(&set_file_marker),
    VECTOR_END,
};

const TagItem manager_description[] = {
    {MIT_Name, reinterpret_cast<std::uintptr_t>("__library")},
    {MIT_VectorTable, reinterpret_cast<std::uintptr_t>(manager_vector)},
    {MIT_Version, 1},
    {TAG_DONE, 0},
};

const TagItem main_description[] = {
    {MIT_Name, reinterpret_cast<std::uintptr_t>("main")},
    {MIT_VectorTable, reinterpret_cast<std::uintptr_t>(main_vector)},
    {MIT_Version, 1},
    {TAG_DONE, 0},
};

const TagItem* const interface_descriptions[] = {manager_description, main_description, nullptr};

const TagItem creation_tags[] = {
    {CLT_DataSize, sizeof(FixtureBase)},
    {CLT_InitFunc, reinterpret_cast<std::uintptr_t>(&fixture_init)},
    {CLT_Interfaces, reinterpret_cast<std::uintptr_t>(interface_descriptions)},
    {TAG_DONE, 0},
};

Library* manager_open(LibraryManagerInterface* self, uint32) {
  FixtureBase* master = fixture_of_interface(self);
  ExecIFace* exec = master->exec;
  // A new open calls off an expunge that was put off, or the next last close would unload the
  // file.
  master->library.lib_Flags &= static_cast<uint8>(~LIBF_DELEXP);
  FixtureBase* copy = fixture_of(exec->CreateLibrary(exec, creation_tags));
  if (copy == nullptr) {
    return nullptr;
  }
  copy->master = master;
  uint32 offset = 0;
  copy->data_copy = master->elf->CopyDataSegment(master->elf, master->elf_handle, &offset);
  if (copy->data_copy == nullptr) {
    exec->DeleteLibrary(exec, &copy->library);
    return nullptr;
  }
  // Fetched only to reach the record; the interface is dropped again below, and the base value set
  // in it stays for the opener.
  Interface* main = exec->GetInterface(exec, &copy->library, "main", 1, nullptr);
  if (main == nullptr) {
    master->elf->FreeDataSegment(master->elf, master->elf_handle, copy->data_copy);
    exec->DeleteLibrary(exec, &copy->library);
    return nullptr;
  }
  copy->data_offset = offset;
  main->Data.EnvironmentVector = static_cast<char*>(copy->data_copy) + offset;
  exec->DropInterface(exec, main);
  copy->library.lib_OpenCnt = 1;
  // Raised only when nothing can fail any more, so the error paths above need not lower it. Each
  // opener's copy counts once here, and manager_close takes it off.
  ++master->library.lib_OpenCnt;
  return &copy->library;
}

// The tag is recognised by its match word followed by its own address. With RTF_AUTOINIT, rt_Init
// points to the creation tags and not to a function.
[[gnu::used]] constinit const Resident fixture_resident{
    .rt_MatchWord = RTC_MATCHWORD,
    .rt_MatchTag = &fixture_resident,
    .rt_EndSkip = const_cast<Resident*>(&fixture_resident + 1),
    .rt_Flags = RTF_AUTOINIT | RTF_NATIVE,
    .rt_Version = fixture_library_version,
    .rt_Type = NT_LIBRARY,
    .rt_Pri = 0,
    .rt_Name = fixture_library_name,
    .rt_IdString = "fixture.library 1.0",
    .rt_Init = const_cast<TagItem*>(creation_tags),
};

}  // namespace
