// An application test whose task has handed the library its socket
// interface and error variable, as an application that uses socket BIOs
// does: the stand-in's bsdsocket.library, opened for the test.
#pragma once

#include <arpa/inet.h>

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

  // Bounds every blocking call on the socket, so that a peer that went away
  // ends the test instead of hanging it; a listening socket passes the
  // bounds on to the sockets it accepts.
  void bound_in_time(int s, uint32 seconds = 10) {
    const TimeVal limit{seconds, 0};
    for (int32 option : {SO_RCVTIMEO_PLATFORM, SO_SNDTIMEO_PLATFORM}) {
      EXPECT_EQ(
          sockets_->setsockopt(sockets_, s, SOL_SOCKET_PLATFORM, option, &limit, sizeof limit), 0);
    }
  }

  static BIO_ADDR* loopback_address(int port) {
    const unsigned char address[4] = {127, 0, 0, 1};
    BIO_ADDR* where = BIO_ADDR_new();
    BIO_ADDR_rawmake(where, 2, address, 4, htons(static_cast<uint16_t>(port)));
    return where;
  }

  // A socket of ours connected to 127.0.0.1 at the port, bounded in time;
  // -1 when the connection fails.
  int connect_loopback(int port) {
    const int fd = BIO_socket(2, 1, 0, 0);
    BIO_ADDR* where = loopback_address(port);
    const int connected = fd >= 0 ? BIO_connect(fd, where, 0) : 0;
    BIO_ADDR_free(where);
    if (connected != 1) {
      if (fd >= 0) BIO_closesocket(fd);
      return -1;
    }
    bound_in_time(fd);
    return fd;
  }

  // Our listening socket on a free port of 127.0.0.1, bounded in time, and
  // so are the sockets it accepts; -1 on failure.
  int listen_loopback(int* port) {
    BIO_ADDR* where = loopback_address(0);
    const int listener = BIO_socket(2, 1, 0, 0);
    BIO_SOCK_INFO info{where};
    const bool ok = listener >= 0 && BIO_listen(listener, where, BIO_SOCK_REUSEADDR) == 1 &&
                    BIO_sock_info(listener, BIO_SOCK_INFO_ADDRESS, &info) == 1;
    *port = ntohs(BIO_ADDR_rawport(where));
    BIO_ADDR_free(where);
    if (!ok) {
      if (listener >= 0) BIO_closesocket(listener);
      return -1;
    }
    bound_in_time(listener);
    return listener;
  }

  Library* socket_base_ = nullptr;
  SocketIFace* sockets_ = nullptr;
  int32 errno_ = 0;
};

}  // namespace qz_test
