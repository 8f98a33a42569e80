// The socket call layer reaches the calling task's socket interface, the
// one its per-task context holds, over real loopback sockets.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/interface_operations.h"
#include "frame/socket_calls.h"
#include "frame/task_context.h"
#include "support/opener_fixture.h"

namespace {

using namespace frame;

class SocketCalls : public qz_test::OpenerTest {
 protected:
  void SetUp() override {
    OpenerTest::SetUp();
    exec_ = standin_exec();
    socket_base_ = exec_->OpenLibrary(exec_, "bsdsocket.library", 4);
    ASSERT_NE(socket_base_, nullptr);
  }
  void TearDown() override {
    // Some tests never create a context or have already released theirs, so this call must also
    // work when nothing is left to clean.
    task_context_cleanup_taglist(opener().interface(), nullptr);
    exec_->CloseLibrary(exec_, socket_base_);
    OpenerTest::TearDown();
  }
  // Appends the TAG_DONE terminator, so callers list just the tags they mean. The list is a local
  // that is gone on return; a result of 0 is success.
  uint32 init(std::initializer_list<TagItem> given) {
    std::vector<TagItem> tags(given);
    tags.push_back({TAG_DONE, 0});
    return task_context_init_taglist(opener().interface(), tags.data());
  }
  // A listening socket on 127.0.0.1 and its address.
  int32 listener(SockAddrIn& address) {
    int32 s = net::socket(AF_INET_PLATFORM, SOCK_STREAM_PLATFORM, 0);
    // The port stays zero, so bind picks a free one and getsockname below is what tells the caller
    // which.
    SockAddrIn any{};
    any.sin_len = sizeof any;
    any.sin_family = AF_INET_PLATFORM;
    any.sin_addr = htonl_platform(0x7F000001);
    EXPECT_EQ(net::bind(s, reinterpret_cast<SockAddr*>(&any), sizeof any), 0);
    EXPECT_EQ(net::listen(s, 4), 0);
    int32 length = sizeof address;
    EXPECT_EQ(net::getsockname(s, reinterpret_cast<SockAddr*>(&address), &length), 0);
    return s;
  }
  // Places the bytes in memory highest first, giving network order whatever the host's own order:
  // 0x7F000001 is stored as 7F 00 00 01.
  static uint32 htonl_platform(uint32 host) {
    const uint8 bytes[4] = {static_cast<uint8>(host >> 24), static_cast<uint8>(host >> 16),
                            static_cast<uint8>(host >> 8), static_cast<uint8>(host)};
    uint32 network;
    std::memcpy(&network, bytes, 4);
    return network;
  }

  ExecIFace* exec_ = nullptr;
  Library* socket_base_ = nullptr;
  int32 errno_variable_ = 1234;
};

TEST_F(SocketCalls, ATaskWithoutAContextGetsFailuresAndKeepsItsErrorVariable) {
  EXPECT_EQ(net::socket(AF_INET_PLATFORM, SOCK_STREAM_PLATFORM, 0), -1);
  EXPECT_EQ(net::recv(0, nullptr, 0, 0), -1);
  EXPECT_EQ(net::gethostbyname("localhost"), nullptr);
  EXPECT_EQ(net::Inet_NtoA(0), nullptr);
  EXPECT_EQ(task_errno_get(), 0);
  task_errno_set(35);
  // The variable was never registered through init, so it keeps its starting 1234.
  EXPECT_EQ(errno_variable_, 1234);
}

TEST_F(SocketCalls, DataFlowsOverLoopbackAndErrorsReachTheTasksVariable) {
  ASSERT_EQ(init({{CTX_TAG_SOCKET_BASE, reinterpret_cast<std::uintptr_t>(socket_base_)},
                  {CTX_TAG_ERRNO_PTR, reinterpret_cast<std::uintptr_t>(&errno_variable_)}}),
            0u);
  SockAddrIn address{};
  int32 server = listener(address);
  EXPECT_EQ(address.sin_len, 16);
  EXPECT_EQ(address.sin_family, AF_INET_PLATFORM);

  int32 client = net::socket(AF_INET_PLATFORM, SOCK_STREAM_PLATFORM, 0);
  int32 on = 1;
  // Non-blocking mode makes the connect below return at once with EINPROGRESS, and an early recv
  // fail instead of waiting.
  ASSERT_EQ(net::IoctlSocket(client, FIONBIO_PLATFORM, reinterpret_cast<char*>(&on)), 0);
  // Cleared first, so the code read afterwards can only come from connect.
  task_errno_set(0);
  EXPECT_EQ(net::connect(client, reinterpret_cast<SockAddr*>(&address), sizeof address), -1);
  EXPECT_EQ(task_errno_get(), EINPROGRESS_PLATFORM);
  EXPECT_EQ(errno_variable_, EINPROGRESS_PLATFORM);

  int32 accepted = net::accept(server, nullptr, nullptr);
  ASSERT_GE(accepted, 0);
  int32 pending = -1, length = sizeof pending;
  EXPECT_EQ(net::getsockopt(client, SOL_SOCKET_PLATFORM, SO_ERROR_PLATFORM, &pending, &length), 0);
  EXPECT_EQ(pending, 0);

  char buffer[16];
  EXPECT_EQ(net::recv(client, buffer, sizeof buffer, 0), -1);
  EXPECT_EQ(task_errno_get(), EWOULDBLOCK_PLATFORM);
  EXPECT_EQ(net::send(accepted, "ping", 4, 0), 4);
  int32 got = -1;
  // Loopback delivery may lag behind send, so -1 is retried up to 1000 times.
  for (int tries = 0; tries < 1000 && got < 0; ++tries) got = net::recv(client, buffer, sizeof buffer, 0);
  ASSERT_EQ(got, 4);
  EXPECT_EQ(std::memcmp(buffer, "ping", 4), 0);

  EXPECT_EQ(net::CloseSocket(accepted), 0);
  // Without this reset the 4 from the earlier read would skip the loop.
  got = -1;
  for (int tries = 0; tries < 1000 && got < 0; ++tries) got = net::recv(client, buffer, sizeof buffer, 0);
  EXPECT_EQ(got, 0) << "an orderly close reads as the end";
  net::CloseSocket(client);
  net::CloseSocket(server);
}

TEST_F(SocketCalls, AnInterfaceVariableIsReadAtEveryCall) {
  auto* socket = reinterpret_cast<SocketIFace*>(exec_->GetInterface(exec_, socket_base_, "main", 1, nullptr));
  SocketIFace* variable = socket;
  ASSERT_EQ(init({{CTX_TAG_SOCKET_IFACE_PTR, reinterpret_cast<std::uintptr_t>(&variable)}}), 0u);
  int32 s = net::socket(AF_INET_PLATFORM, SOCK_STREAM_PLATFORM, 0);
  EXPECT_GE(s, 0);
  // The context holds the variable's address, so this takes effect without another init. The
  // refused close leaves the socket open, which the successful close after restoring the pointer
  // confirms.
  variable = nullptr;
  EXPECT_EQ(net::CloseSocket(s), -1);
  variable = socket;
  EXPECT_EQ(net::CloseSocket(s), 0);
  // Must run before the local variable goes out of scope, since the context still points at it.
  task_context_cleanup_taglist(opener().interface(), nullptr);
  exec_->DropInterface(exec_, reinterpret_cast<Interface*>(socket));
}

// The socket library keeps a task's error address after the clean-up;
// it must not point into the released context.
TEST_F(SocketCalls, NoErrorIsWrittenIntoAReleasedContext) {
  auto* socket = reinterpret_cast<SocketIFace*>(exec_->GetInterface(exec_, socket_base_, "main", 1, nullptr));
  // The test's own reference keeps the interface alive, so its count can still be read after the
  // context drops its share.
  uint32 references = socket->Data.RefCount;
  ASSERT_EQ(init({{CTX_TAG_SOCKET_BASE, reinterpret_cast<std::uintptr_t>(socket_base_)}}), 0u);
  EXPECT_EQ(socket->Data.RefCount, references + 1) << "the context obtained the base's interface";
  EXPECT_EQ(net::recv(77, nullptr, 0, 0), -1);
  EXPECT_EQ(task_errno_get(), EBADF_PLATFORM);
  task_context_cleanup_taglist(opener().interface(), nullptr);
  EXPECT_EQ(socket->Data.RefCount, references) << "and dropped it again";
  EXPECT_EQ(task_errno_get(), 0);
  // Calls the interface directly, since the net:: layer fails without a context and would not
  // reach the library's error write.
  EXPECT_EQ(socket->recv(socket, 77, nullptr, 0, 0), -1);
  exec_->DropInterface(exec_, reinterpret_cast<Interface*>(socket));
}

}  // namespace
