// A small exec for the unit tests of the core services, until the platform
// stand-in is on this branch: semaphores, system objects, memory pools,
// tasks and CPU information, nothing else (no libraries).
#pragma once

#include "platform/exec.h"

namespace qz_test {

ExecIFace* minimal_exec();
// What GetCPUInfoTags answers.
void minimal_exec_set_cpu(uint32 family, uint32 vector_unit);
// System objects and pooled blocks still held.
std::size_t minimal_exec_objects_held();

}  // namespace qz_test
