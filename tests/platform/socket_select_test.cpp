// WaitSelect: readiness per set, the timeout forms, bad arguments, and the
// Ctrl-C break either reported as a signal or interrupting the call.
#include <chrono>
#include <thread>

#include "socket_fixture.h"

namespace {

using namespace std::chrono_literals;
using SocketSelect = SocketTest;

FdSet set_of(std::initializer_list<int32> descriptors) {
  FdSet set{};
  for (int32 d : descriptors) set.fds_bits[d / 32] |= 1u << (d % 32);
  return set;
}

bool has(const FdSet& set, int32 d) { return ((set.fds_bits[d / 32] >> (d % 32)) & 1u) != 0; }

TEST_F(SocketSelect, ReportsOnlyTheReadyDescriptorsOfEachSet) {
  Pair pair = connected_pair();
  int32 nfds = std::max(pair.client, pair.server) + 1;
  FdSet read = set_of({pair.client, pair.server});
  FdSet write = set_of({pair.client});
  TimeVal now{0, 0};
  EXPECT_EQ(sockets->WaitSelect(sockets, nfds, &read, &write, nullptr, &now, nullptr), 1);
  EXPECT_FALSE(has(read, pair.client));
  EXPECT_FALSE(has(read, pair.server)) << "nothing sent yet";
  EXPECT_TRUE(has(write, pair.client));

  ASSERT_EQ(sockets->send(sockets, pair.client, "x", 1, 0), 1);
  read = set_of({pair.client, pair.server});
  TimeVal wait{2, 0};
  EXPECT_EQ(sockets->WaitSelect(sockets, nfds, &read, nullptr, nullptr, &wait, nullptr), 1);
  EXPECT_TRUE(has(read, pair.server));
  EXPECT_FALSE(has(read, pair.client));

  sockets->CloseSocket(sockets, pair.client);
  read = set_of({pair.server});
  char byte;
  ASSERT_EQ(sockets->recv(sockets, pair.server, &byte, 1, 0), 1);
  EXPECT_EQ(sockets->WaitSelect(sockets, nfds, &read, nullptr, nullptr, &wait, nullptr), 1)
      << "the peer's close reads as readable";
  sockets->CloseSocket(sockets, pair.server);
}

TEST_F(SocketSelect, TimeoutEndsTheWaitWithNothingReady) {
  Pair pair = connected_pair();
  FdSet read = set_of({pair.server});
  TimeVal timeout{0, 100'000};
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(
      sockets->WaitSelect(sockets, pair.server + 1, &read, nullptr, nullptr, &timeout, nullptr), 0);
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 90ms);
  EXPECT_LT(waited, 5s);
  EXPECT_FALSE(has(read, pair.server));
  close_pair(pair);
}

TEST_F(SocketSelect, BadArgumentsFailWithTheirErrors) {
  Pair pair = connected_pair();
  TimeVal now{0, 0};
  FdSet unused = set_of({pair.server + 1});
  EXPECT_EQ(sockets->WaitSelect(sockets, pair.server + 2, &unused, nullptr, nullptr, &now, nullptr),
            -1);
  EXPECT_EQ(error, EBADF_PLATFORM);
  FdSet read = set_of({pair.server});
  EXPECT_EQ(
      sockets->WaitSelect(sockets, FD_SETSIZE_PLATFORM + 1, &read, nullptr, nullptr, &now, nullptr),
      -1);
  EXPECT_EQ(error, EINVAL_PLATFORM);
  TimeVal bad{0, 1'000'000};
  EXPECT_EQ(sockets->WaitSelect(sockets, pair.server + 1, &read, nullptr, nullptr, &bad, nullptr),
            -1);
  EXPECT_EQ(error, EINVAL_PLATFORM);
  close_pair(pair);
}

TEST_F(SocketSelect, BreakAskedForIsReportedAsTheSignal) {
  Pair pair = connected_pair();
  Task* task = exec->FindTask(exec, nullptr);
  std::thread breaker([task] {
    std::this_thread::sleep_for(50ms);
    standin_signal_break(task);
  });
  FdSet read = set_of({pair.server});
  TimeVal timeout{10, 0};
  uint32 signals = SIGBREAKF_CTRL_C | 0x100;
  EXPECT_EQ(
      sockets->WaitSelect(sockets, pair.server + 1, &read, nullptr, nullptr, &timeout, &signals),
      0);
  breaker.join();
  EXPECT_EQ(signals, SIGBREAKF_CTRL_C);
  EXPECT_FALSE(has(read, pair.server));

  signals = SIGBREAKF_CTRL_C;
  read = set_of({pair.server});
  TimeVal now{0, 0};
  EXPECT_EQ(sockets->WaitSelect(sockets, pair.server + 1, &read, nullptr, nullptr, &now, &signals),
            0);
  EXPECT_EQ(signals, 0u) << "the break was taken";
  close_pair(pair);
}

TEST_F(SocketSelect, BreakNotAskedForInterruptsThroughTheBreakMask) {
  Pair pair = connected_pair();
  FdSet read = set_of({pair.server});
  TimeVal timeout{10, 0};
  standin_signal_break(exec->FindTask(exec, nullptr));
  EXPECT_EQ(
      sockets->WaitSelect(sockets, pair.server + 1, &read, nullptr, nullptr, &timeout, nullptr),
      -1);
  EXPECT_EQ(error, EINTR_PLATFORM);

  register_errors(&error, 0);
  standin_signal_break(exec->FindTask(exec, nullptr));
  TimeVal short_wait{0, 50'000};
  read = set_of({pair.server});
  EXPECT_EQ(
      sockets->WaitSelect(sockets, pair.server + 1, &read, nullptr, nullptr, &short_wait, nullptr),
      0)
      << "masked out: the call times out";
  register_errors(&error, SIGBREAKF_CTRL_C);
  uint32 signals = SIGBREAKF_CTRL_C;
  EXPECT_EQ(
      sockets->WaitSelect(sockets, pair.server + 1, &read, nullptr, nullptr, &short_wait, &signals),
      0);
  EXPECT_EQ(signals, SIGBREAKF_CTRL_C) << "the break stayed pending";
  close_pair(pair);
}

}  // namespace
