// exec.library itself and the exec interface that applications start with.
#include "platform/exec_calls.h"
#include "platform/system_interfaces.h"
#include "platform/standin.h"
#include "platform/system_libraries.h"

namespace standin {
namespace {

// The initializers must keep the declaration order of ExecIFace, and an entry left out would be a
// null pointer that shows only when it is called. Expunge and Clone are null, so callers must not
// use them. Only the address of exec_library is taken here, as that object is defined further
// down.
ExecIFace exec_main{
    .Data = main_interface_data(&exec_library.library),
    .Obtain = interface_obtain<ExecIFace>,
    .Release = interface_release<ExecIFace>,
    .Expunge = nullptr,
    .Clone = nullptr,
    .OpenLibrary = exec_open_library,
    .CloseLibrary = exec_close_library,
    .RemLibrary = exec_rem_library,
    .GetInterface = exec_get_interface,
    .DropInterface = exec_drop_interface,
    .CreateLibrary = exec_create_library,
    .DeleteLibrary = exec_delete_library,
    .InitSemaphore = exec_init_semaphore,
    .ObtainSemaphore = exec_obtain_semaphore,
    .ObtainSemaphoreShared = exec_obtain_semaphore_shared,
    .AttemptSemaphore = exec_attempt_semaphore,
    .ReleaseSemaphore = exec_release_semaphore,
    .AllocSysObjectTags = exec_alloc_sys_object_tags,
    .FreeSysObject = exec_free_sys_object,
    .AllocPooled = exec_alloc_pooled,
    .FreePooled = exec_free_pooled,
    .AllocVecTags = exec_alloc_vec_tags,
    .FreeVec = exec_free_vec,
    .FindTask = exec_find_task,
    .Remove = exec_remove,
    .AtomicAdd = exec_atomic_add,
    .GetCPUInfoTags = exec_get_cpu_info_tags,
    .IsNative = exec_is_native,
    .EmulateTags = exec_emulate_tags,
    .Wait = exec_wait,
    .OpenDevice = exec_open_device,
    .CloseDevice = exec_close_device,
    .DoIO = exec_do_io,
};

}  // namespace

// Library and interface refer to each other by address: this record points at exec_main.Data,
// whose initializer was given the library's address.
SystemLibrary exec_library{system_library_header("exec.library", system_library_version, 20),
                           &exec_main.Data};

}  // namespace standin

// Hands out the static record without calling Obtain, so getting this pointer does not raise the
// reference count.
ExecIFace* standin_exec() { return &standin::exec_main; }
