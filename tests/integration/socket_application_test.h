// An application test whose task has handed the library its socket
// interface and error variable, as an application that uses socket BIOs
// does: the stand-in's bsdsocket.library, opened for the test.
#pragma once

#include "frame/task_context.h"
#include "integration/application_test.h"
#include "platform/socket.h"

namespace qz_test {

class SocketApplicationTest : public ApplicationTest {
 protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    socket_base_ = exec_->OpenLibrary(exec_, "bsdsocket.library", 4);
    ASSERT_NE(socket_base_, nullptr);
    sockets_ = reinterpret_cast<SocketIFace*>(
        exec_->GetInterface(exec_, socket_base_, "main", 1, nullptr));
    const TagItem tags[] = {{CTX_TAG_SOCKET_IFACE, reinterpret_cast<std::uintptr_t>(sockets_)},
                            {CTX_TAG_ERRNO_PTR, reinterpret_cast<std::uintptr_t>(&errno_)},
                            {TAG_DONE, 0}};
    ASSERT_EQ(call_slot<uint32>(IQuorza, 1, static_cast<const TagItem*>(tags)), 0u);
  }
  void TearDown() override {
    call_slot<uint32>(IQuorza, 3, static_cast<const TagItem*>(nullptr));
    exec_->DropInterface(exec_, reinterpret_cast<Interface*>(sockets_));
    exec_->CloseLibrary(exec_, socket_base_);
    ApplicationTest::TearDown();
  }

  Library* socket_base_ = nullptr;
  SocketIFace* sockets_ = nullptr;
  int32 errno_ = 0;
};

}  // namespace qz_test
