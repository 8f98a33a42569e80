// Error numbers in the platform's numbering, written to the address each
// task registered, and the breaks and timeouts that end blocking calls.
#include <chrono>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

#include "socket_fixture.h"

namespace {

using namespace std::chrono_literals;
using SocketErrors = SocketTest;

TEST_F(SocketErrors, FailuresReportThePlatformsNumbers) {
  Pair pair = connected_pair();
  Pair reset_pair = connected_pair();
  int32 in_use = listening_socket();
  SockAddrIn taken = name_of(in_use);
  int32 unconnected = new_socket();
  int32 datagram = bound_socket(SOCK_DGRAM_PLATFORM);
  SockAddrIn datagram_name = name_of(datagram);
  static char big[70000];
  struct Case {
    const char* what;
    std::function<int32()> call;
    int32 error;
  };
  const std::vector<Case> cases = {
      {"unknown descriptor", [&] { return sockets->listen(sockets, 99, 1); }, EBADF_PLATFORM},
      {"short address", [&] { return sockets->bind(sockets, unconnected, as_address(taken), 8); },
       EINVAL_PLATFORM},
      {"other family", [&] { return sockets->socket(sockets, 28, SOCK_STREAM_PLATFORM, 0); }, 47},
      {"address in use", [&] { return sockets->bind(sockets, unconnected, as_address(taken), sizeof taken); },
       EADDRINUSE_PLATFORM},
      {"not connected",
       [&] {
         char byte;
         return sockets->recv(sockets, unconnected, &byte, 1, 0);
       },
       ENOTCONN_PLATFORM},
      {"sending after shutdown",
       [&] {
         sockets->shutdown(sockets, pair.client, 1);
         return sockets->send(sockets, pair.client, "x", 1, 0);
       },
       EPIPE_PLATFORM},
      {"datagram too long",
       [&] {
         return sockets->sendto(sockets, datagram, big, sizeof big, 0, as_address(datagram_name),
                                sizeof datagram_name);
       },
       EMSGSIZE_PLATFORM},
      {"reset by the peer",
       [&] {
         sockets->send(sockets, reset_pair.server, "unread", 6, 0);
         char byte;
         sockets->recv(sockets, reset_pair.client, &byte, 1, MSG_PEEK_PLATFORM);
         sockets->CloseSocket(sockets, reset_pair.client);  // with data unread: a reset
         return sockets->recv(sockets, reset_pair.server, &byte, 1, 0);
       },
       ECONNRESET_PLATFORM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    error = 0;
    EXPECT_EQ(c.call(), -1);
    EXPECT_EQ(error, c.error);
  }
  close_pair(pair);
  for (int32 s : {reset_pair.server, in_use, unconnected, datagram}) sockets->CloseSocket(sockets, s);
}

TEST_F(SocketErrors, DatagramsAboveTheSetSizeFailAsTooLong) {
  int32 datagram = bound_socket(SOCK_DGRAM_PLATFORM);
  SockAddrIn name = name_of(datagram);
  Pair pair = connected_pair();
  static char bytes[1500];
  standin_fail_datagrams_above(1000);
  auto send_of = [&](int32 s, int32 len) {
    return sockets->sendto(sockets, s, bytes, len, 0, as_address(name), sizeof name);
  };
  EXPECT_EQ(send_of(datagram, 1000), 1000);
  error = 0;
  EXPECT_EQ(send_of(datagram, 1001), -1);
  EXPECT_EQ(error, EMSGSIZE_PLATFORM);
  // Streams are not datagrams.
  EXPECT_EQ(sockets->send(sockets, pair.client, bytes, 1001, 0), 1001);
  standin_clear_failures();
  EXPECT_EQ(send_of(datagram, 1001), 1001);
  close_pair(pair);
  sockets->CloseSocket(sockets, datagram);
}

TEST_F(SocketErrors, EachTaskHasItsOwnErrorAddressLeftAloneOnSuccess) {
  Pair pair = connected_pair();
  set_non_blocking(pair.server, 1);
  int32 other_error = 0;
  std::latch other_failed(1);
  std::latch main_failed(1);
  std::thread other_task([&] {
    register_errors(&other_error);
    EXPECT_EQ(sockets->CloseSocket(sockets, 98), -1);
    other_failed.count_down();
    main_failed.wait();
    int32 s = new_socket();
    EXPECT_EQ(sockets->CloseSocket(sockets, s), 0);
    EXPECT_EQ(other_error, EBADF_PLATFORM) << "success writes nothing";
  });
  other_failed.wait();
  error = 0;
  char byte;
  EXPECT_EQ(sockets->recv(sockets, pair.server, &byte, 1, 0), -1);
  EXPECT_EQ(error, EWOULDBLOCK_PLATFORM);
  EXPECT_EQ(other_error, EBADF_PLATFORM) << "the other task's address is its own";
  main_failed.count_down();
  other_task.join();

  register_errors(nullptr);
  error = 5;
  EXPECT_EQ(sockets->recv(sockets, pair.server, &byte, 1, 0), -1);
  EXPECT_EQ(error, 5) << "no address registered: nothing written";
  close_pair(pair);
}

TEST_F(SocketErrors, ReceiveTimeoutEndsTheWaitAsWouldBlock) {
  Pair pair = connected_pair();
  set_receive_timeout(pair.server, {0, 200'000});
  char byte;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sockets->recv(sockets, pair.server, &byte, 1, 0), -1);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(error, EWOULDBLOCK_PLATFORM);
  EXPECT_GE(waited, 190ms);
  EXPECT_LT(waited, 5s);
  close_pair(pair);
}

TEST_F(SocketErrors, BreakInterruptsABlockingReceive) {
  Pair pair = connected_pair();
  set_receive_timeout(pair.server, {10, 0});  // a lost break fails, rather than hangs
  Task* task = exec->FindTask(exec, nullptr);
  std::thread breaker([task] {
    std::this_thread::sleep_for(100ms);
    standin_signal_break(task);
  });
  char byte;
  EXPECT_EQ(sockets->recv(sockets, pair.server, &byte, 1, 0), -1);
  EXPECT_EQ(error, EINTR_PLATFORM);
  breaker.join();

  set_receive_timeout(pair.server, {0, 50'000});
  EXPECT_EQ(sockets->recv(sockets, pair.server, &byte, 1, 0), -1);
  EXPECT_EQ(error, EWOULDBLOCK_PLATFORM) << "the break was taken";
  close_pair(pair);
}

TEST_F(SocketErrors, BreakWaitsForAMaskThatLetsItThrough) {
  Pair pair = connected_pair();
  set_receive_timeout(pair.server, {0, 50'000});
  char byte;
  register_errors(&error, 0);
  standin_signal_break(exec->FindTask(exec, nullptr));
  EXPECT_EQ(sockets->recv(sockets, pair.server, &byte, 1, 0), -1);
  EXPECT_EQ(error, EWOULDBLOCK_PLATFORM) << "masked out: the call times out";

  sockets->send(sockets, pair.client, "d", 1, 0);
  EXPECT_EQ(sockets->recv(sockets, pair.server, &byte, 1, MSG_PEEK_PLATFORM), 1)
      << "still masked: waits for the byte";
  register_errors(&error, SIGBREAKF_CTRL_C);
  EXPECT_EQ(sockets->recv(sockets, pair.server, &byte, 1, 0), 1) << "a call that need not wait is not broken";
  EXPECT_EQ(sockets->recv(sockets, pair.server, &byte, 1, 0), -1);
  EXPECT_EQ(error, EINTR_PLATFORM) << "the pending break ends the next wait";
  close_pair(pair);
}

TEST_F(SocketErrors, BreakSignalledBeforehandEndsTheNextBlockingAccept) {
  int32 listener = listening_socket();
  standin_signal_break(exec->FindTask(exec, nullptr));
  EXPECT_EQ(sockets->accept(sockets, listener, nullptr, nullptr), -1);
  EXPECT_EQ(error, EINTR_PLATFORM);
  sockets->CloseSocket(sockets, listener);
}

}  // namespace
