// The calls of exec's interface, implemented across the stand-in's files
// and gathered into the interface record in exec_interface.cpp.
#pragma once

#include "platform/exec.h"

namespace standin {

// The functions with an ExecIFace parameter are stored in the function pointers of ExecIFace, so a
// changed signature has to change there as well.
Library* exec_open_library(ExecIFace* self, CONST_STRPTR name, uint32 version);
void exec_close_library(ExecIFace* self, Library* library);
void exec_rem_library(ExecIFace* self, Library* library);
Interface* exec_get_interface(ExecIFace* self, Library* library, CONST_STRPTR name, uint32 version,
                              const TagItem* tags);
void exec_drop_interface(ExecIFace* self, Interface* iface);
Library* exec_create_library(ExecIFace* self, const TagItem* tags);
void exec_delete_library(ExecIFace* self, Library* library);

void exec_init_semaphore(ExecIFace* self, SignalSemaphore* sem);
void exec_obtain_semaphore(ExecIFace* self, SignalSemaphore* sem);
void exec_obtain_semaphore_shared(ExecIFace* self, SignalSemaphore* sem);
uint32 exec_attempt_semaphore(ExecIFace* self, SignalSemaphore* sem);
// Obtains nest, so each successful one, exclusive or shared, needs a release of its own.
void exec_release_semaphore(ExecIFace* self, SignalSemaphore* sem);

// Tag values mean something only together with type: ASOSEM_Size and ASOPOOL_MFlags are both
// 0x8000000A.
APTR exec_alloc_sys_object_tags(ExecIFace* self, uint32 type, const TagItem* tags);
void exec_free_sys_object(ExecIFace* self, uint32 type, APTR object);
APTR exec_alloc_pooled(ExecIFace* self, APTR pool, uint32 size);
// Takes the block's size again, which exec_free_vec does not, so the caller has to remember it.
void exec_free_pooled(ExecIFace* self, APTR pool, APTR memory, uint32 size);
APTR exec_alloc_vec_tags(ExecIFace* self, uint32 size, const TagItem* tags);
void exec_free_vec(ExecIFace* self, APTR memory);

Task* exec_find_task(ExecIFace* self, CONST_STRPTR name);
void exec_remove(ExecIFace* self, Node* node);
// Because the new value comes back, a caller that adds -1 to a count of 1 gets 0 and knows it
// dropped the last reference, with no second read that another task could disturb.
uint32 exec_atomic_add(ExecIFace* self, uint32* word, int32 amount);
void exec_get_cpu_info_tags(ExecIFace* self, const TagItem* tags);

int32 exec_is_native(ExecIFace* self, CONST_APTR code);
uint32 exec_wait(ExecIFace* self, uint32 signals);
uint32 exec_emulate_tags(ExecIFace* self, CONST_APTR code, const TagItem* tags);

// Devices, message ports and I/O requests (timer_device.cpp).
int8 exec_open_device(ExecIFace* self, CONST_STRPTR name, uint32 unit, IORequest* request,
                      uint32 flags);
void exec_close_device(ExecIFace* self, IORequest* request);
int8 exec_do_io(ExecIFace* self, IORequest* request);
// The calls from here on have no entry in ExecIFace and take no interface.
APTR allocate_port();
void free_port(APTR port);
APTR allocate_io_request(const TagItem* tags);
void free_io_request(APTR request);

}  // namespace standin
