// What the system finds in the library file: the resident tag, the version
// string and the creation tags that describe the library base, its two
// interfaces and its 68k jump table.
#include "frame/interface_vector.h"
#include "frame/lib_base.h"
#include "frame/library_manager.h"
#include "m68k/trap_record.h"

const char library_id_string[] = "quorza_v111e.library 4.10 (25.08.2021) os4 version\r\n";

namespace {

[[gnu::used]] constexpr char version_string[] =
    "$VER: quorza_v111e.library 4.10 (25.08.2021) os4 version\r\n";

// Every base, master or copy, has this size; on the 32-bit platform it is
// the system's 180 bytes.
constexpr uint32 base_size = sizeof(void*) == 4 ? 180 : sizeof(LibBase);
static_assert(sizeof(LibBase) <= base_size);

const APTR manager_vector[] = {
    reinterpret_cast<APTR>(&manager_obtain),
    reinterpret_cast<APTR>(&manager_release),
    nullptr,
    nullptr,
    reinterpret_cast<APTR>(&manager_open),
    reinterpret_cast<APTR>(&manager_close),
    reinterpret_cast<APTR>(&manager_expunge),
    nullptr,
    VECTOR_END,
};

const TagItem manager_interface_tags[] = {
    {MIT_Name, reinterpret_cast<std::uintptr_t>("__library")},
    {MIT_VectorTable, reinterpret_cast<std::uintptr_t>(manager_vector)},
    {MIT_Version, 1},
    {TAG_DONE, 0},
};

const TagItem main_interface_tags[] = {
    {MIT_Name, reinterpret_cast<std::uintptr_t>("main")},
    {MIT_VectorTable, reinterpret_cast<std::uintptr_t>(main_vector)},
    {MIT_Version, 1},
    {TAG_DONE, 0},
};

const TagItem* const interface_list[] = {manager_interface_tags, main_interface_tags, nullptr};

}  // namespace

const TagItem library_creation_tags[] = {
    {CLT_DataSize, base_size},
    {CLT_InitFunc, reinterpret_cast<std::uintptr_t>(&library_init)},
    {CLT_Interfaces, reinterpret_cast<std::uintptr_t>(interface_list)},
    {CLT_Vector68K, reinterpret_cast<std::uintptr_t>(m68k::m68k_vector_table)},
    {TAG_DONE, 0},
};

extern "C" __attribute__((visibility("default"))) const Resident quorza_resident = {
    RTC_MATCHWORD,
    &quorza_resident,
    const_cast<Resident*>(&quorza_resident + 1),
    RTF_AUTOINIT | RTF_NATIVE,
    library_version,
    NT_LIBRARY,
    0,
    library_name,
    library_id_string,
    const_cast<TagItem*>(library_creation_tags),
};
