// Socket library tests: the library opened as an application opens it,
// the calling task's error numbers registered, and helpers for loopback
// sockets. Every socket a test makes must be closed again.
#pragma once

#include <arpa/inet.h>

#include "platform/socket.h"
#include "platform_test.h"

class SocketTest : public PlatformTest {
 protected:
  struct Pair {
    int32 client;
    int32 server;
  };

  void SetUp() override {
    PlatformTest::SetUp();
    base_ = exec->OpenLibrary(exec, "bsdsocket.library", 4);
    ASSERT_NE(base_, nullptr);
    sockets = reinterpret_cast<SocketIFace*>(exec->GetInterface(exec, base_, "main", 1, nullptr));
    ASSERT_NE(sockets, nullptr);
    register_errors(&error);
  }

  void TearDown() override {
    if (sockets != nullptr) {
      register_errors(nullptr);  // error is about to go
      exec->DropInterface(exec, reinterpret_cast<Interface*>(sockets));
    }
    exec->CloseLibrary(exec, base_);
    PlatformTest::TearDown();
  }

  // Where the library writes the calling task's error numbers, and its break mask.
  void register_errors(int32* address, uint32 break_mask = SIGBREAKF_CTRL_C) {
    const TagItem tags[] = {{SBTM_SETVAL_ERRNOLONGPTR, reinterpret_cast<std::uintptr_t>(address)},
                            {SBTM_SETVAL_BREAKMASK, break_mask},
                            {TAG_DONE, 0}};
    EXPECT_EQ(sockets->SocketBaseTagList(sockets, tags), 0u);
  }

  // 127.0.0.1 with the port (host order), the length byte left 0 as callers leave it.
  static SockAddrIn loopback(uint16 port) {
    return {0, AF_INET_PLATFORM, htons(port), htonl(INADDR_LOOPBACK), {}};
  }
  static const SockAddr* as_address(const SockAddrIn& address) {
    return reinterpret_cast<const SockAddr*>(&address);
  }

  int32 new_socket(int32 type = SOCK_STREAM_PLATFORM) {
    int32 s = sockets->socket(sockets, PF_INET_PLATFORM, type, 0);
    EXPECT_GE(s, 0) << "error " << error;
    return s;
  }

  SockAddrIn name_of(int32 s) {
    SockAddrIn name{};
    int32 length = sizeof name;
    EXPECT_EQ(sockets->getsockname(sockets, s, reinterpret_cast<SockAddr*>(&name), &length), 0);
    return name;
  }

  // A socket bound to 127.0.0.1 on a free port.
  int32 bound_socket(int32 type = SOCK_STREAM_PLATFORM) {
    int32 s = new_socket(type);
    SockAddrIn any_port = loopback(0);
    EXPECT_EQ(sockets->bind(sockets, s, as_address(any_port), sizeof any_port), 0) << "error " << error;
    return s;
  }

  int32 listening_socket() {
    int32 s = bound_socket();
    EXPECT_EQ(sockets->listen(sockets, s, 5), 0);
    return s;
  }

  Pair connected_pair() {
    int32 listener = listening_socket();
    SockAddrIn address = name_of(listener);
    int32 client = new_socket();
    EXPECT_EQ(sockets->connect(sockets, client, as_address(address), sizeof address), 0) << "error " << error;
    int32 server = sockets->accept(sockets, listener, nullptr, nullptr);
    EXPECT_GE(server, 0) << "error " << error;
    sockets->CloseSocket(sockets, listener);
    return {client, server};
  }

  void close_pair(const Pair& pair) {
    sockets->CloseSocket(sockets, pair.client);
    sockets->CloseSocket(sockets, pair.server);
  }

  void set_receive_timeout(int32 s, TimeVal timeout) {
    EXPECT_EQ(
        sockets->setsockopt(sockets, s, SOL_SOCKET_PLATFORM, SO_RCVTIMEO_PLATFORM, &timeout, sizeof timeout),
        0);
  }

  void set_non_blocking(int32 s, int32 on) {
    EXPECT_EQ(sockets->IoctlSocket(sockets, s, FIONBIO_PLATFORM, reinterpret_cast<char*>(&on)), 0);
  }

  SocketIFace* sockets = nullptr;
  int32 error = 0;

 private:
  Library* base_ = nullptr;
};
