// A benchmark's task with the stand-in's socket library handed to ours, as
// an application that uses socket BIOs does: bsdsocket.library opened and
// given to the task for as long as the object lives.
#pragma once

#include <cstdint>

#include "bench/opener.h"
#include "bench/tls_pair_ours.h"
#include "frame/interface_operations.h"
#include "frame/task_context.h"
#include "platform/standin.h"

namespace tls_bench {

class task_sockets {
 public:
  explicit task_sockets(opener_for_benchmark& opener) : opener_(opener) {
    sockets_ = exec_->OpenLibrary(exec_, "bsdsocket.library", 4);
    require(sockets_ != nullptr, "bsdsocket.library");
    const TagItem tags[] = {{CTX_TAG_SOCKET_BASE, reinterpret_cast<std::uintptr_t>(sockets_)},
                            {CTX_TAG_ERRNO_PTR, reinterpret_cast<std::uintptr_t>(&errno_)},
                            {TAG_DONE, 0}};
    require(task_context_init_taglist(opener_.copy.interface(), tags) == 0, "the task's sockets");
  }
  ~task_sockets() {
    task_context_cleanup_taglist(opener_.copy.interface(), nullptr);
    exec_->CloseLibrary(exec_, sockets_);
  }
  task_sockets(const task_sockets&) = delete;
  task_sockets& operator=(const task_sockets&) = delete;

 private:
  opener_for_benchmark& opener_;
  ExecIFace* exec_ = standin_exec();
  Library* sockets_ = nullptr;
  int32 errno_ = 0;
};

}  // namespace tls_bench
