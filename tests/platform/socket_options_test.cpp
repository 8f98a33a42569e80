#include <cstring>

#include "socket_fixture.h"

namespace {

using SocketOptions = SocketTest;

TEST_F(SocketOptions, TimeoutsRoundTripAsTimeValues) {
  int32 s = new_socket();
  for (int32 option : {SO_SNDTIMEO_PLATFORM, SO_RCVTIMEO_PLATFORM}) {
    SCOPED_TRACE(option);
    TimeVal unset{9, 9};
    int32 length = sizeof unset;
    ASSERT_EQ(sockets->getsockopt(sockets, s, SOL_SOCKET_PLATFORM, option, &unset, &length), 0);
    EXPECT_EQ(unset.tv_sec, 0u);
    EXPECT_EQ(unset.tv_usec, 0u);
    EXPECT_EQ(length, 8);

    TimeVal set{3, 1};
    ASSERT_EQ(sockets->setsockopt(sockets, s, SOL_SOCKET_PLATFORM, option, &set, sizeof set), 0);
    TimeVal got{};
    length = sizeof got;
    ASSERT_EQ(sockets->getsockopt(sockets, s, SOL_SOCKET_PLATFORM, option, &got, &length), 0);
    EXPECT_EQ(got.tv_sec, 3u);
    EXPECT_EQ(got.tv_usec, 1u) << "kept to the microsecond";

    TimeVal too_many_microseconds{0, 1'000'000};
    EXPECT_EQ(sockets->setsockopt(sockets, s, SOL_SOCKET_PLATFORM, option, &too_many_microseconds, 8), -1);
    EXPECT_EQ(error, 33);
    EXPECT_EQ(sockets->setsockopt(sockets, s, SOL_SOCKET_PLATFORM, option, &set, 4), -1);
    EXPECT_EQ(error, EINVAL_PLATFORM);
  }
  sockets->CloseSocket(sockets, s);
}

TEST_F(SocketOptions, SocketTypeAndFlagOptions) {
  int32 stream = new_socket(SOCK_STREAM_PLATFORM);
  int32 datagram = new_socket(SOCK_DGRAM_PLATFORM);
  for (auto [s, type] : {std::pair{stream, SOCK_STREAM_PLATFORM}, std::pair{datagram, SOCK_DGRAM_PLATFORM}}) {
    int32 value = -1;
    int32 length = sizeof value;
    ASSERT_EQ(sockets->getsockopt(sockets, s, SOL_SOCKET_PLATFORM, SO_TYPE_PLATFORM, &value, &length), 0);
    EXPECT_EQ(value, type);
    EXPECT_EQ(length, 4);
  }
  struct Flag {
    int32 level;
    int32 option;
  };
  for (Flag flag :
       {Flag{SOL_SOCKET_PLATFORM, SO_REUSEADDR_PLATFORM}, Flag{SOL_SOCKET_PLATFORM, SO_KEEPALIVE_PLATFORM},
        Flag{IPPROTO_TCP_PLATFORM, TCP_NODELAY_PLATFORM}}) {
    SCOPED_TRACE(flag.option);
    for (int32 on : {1, 0}) {
      ASSERT_EQ(sockets->setsockopt(sockets, stream, flag.level, flag.option, &on, sizeof on), 0);
      int32 value = -1;
      int32 length = sizeof value;
      ASSERT_EQ(sockets->getsockopt(sockets, stream, flag.level, flag.option, &value, &length), 0);
      EXPECT_EQ(value != 0, on != 0);
    }
  }
  int32 one = 1;
  EXPECT_EQ(sockets->setsockopt(sockets, stream, SOL_SOCKET_PLATFORM, SO_TYPE_PLATFORM, &one, sizeof one),
            -1);
  EXPECT_EQ(error, 42) << "the socket type is only read";
  EXPECT_EQ(sockets->setsockopt(sockets, stream, SOL_SOCKET_PLATFORM, 0x1001, &one, sizeof one), -1);
  EXPECT_EQ(error, 42) << "an option the library does not have";
  int32 length = 2;
  EXPECT_EQ(sockets->getsockopt(sockets, stream, SOL_SOCKET_PLATFORM, SO_TYPE_PLATFORM, &one, &length), -1);
  EXPECT_EQ(error, EINVAL_PLATFORM);
  EXPECT_EQ(sockets->IoctlSocket(sockets, stream, 0x4004667F, reinterpret_cast<char*>(&one)), -1);
  EXPECT_EQ(error, 25) << "a request the library does not have";
  sockets->CloseSocket(sockets, stream);
  sockets->CloseSocket(sockets, datagram);
}

TEST_F(SocketOptions, PeekLeavesTheDataQueued) {
  Pair pair = connected_pair();
  ASSERT_EQ(sockets->send(sockets, pair.client, "peek", 4, 0), 4);
  char first[4] = {};
  char second[4] = {};
  EXPECT_EQ(sockets->recv(sockets, pair.server, first, sizeof first, MSG_PEEK_PLATFORM), 4);
  EXPECT_EQ(sockets->recv(sockets, pair.server, second, sizeof second, 0), 4);
  EXPECT_EQ(std::memcmp(first, "peek", 4), 0);
  EXPECT_EQ(std::memcmp(second, "peek", 4), 0);
  EXPECT_EQ(sockets->recv(sockets, pair.server, first, sizeof first, 0x40), -1)
      << "a flag the library does not have";
  EXPECT_EQ(error, EINVAL_PLATFORM);
  close_pair(pair);
}

TEST_F(SocketOptions, PeekedDatagramIsReadAgainWithItsSender) {
  int32 receiver = bound_socket(SOCK_DGRAM_PLATFORM);
  int32 sender = bound_socket(SOCK_DGRAM_PLATFORM);
  SockAddrIn to = name_of(receiver);
  ASSERT_EQ(sockets->sendto(sockets, sender, "one", 3, 0, as_address(to), sizeof to), 3);
  SockAddrIn sender_name = name_of(sender);
  for (int32 flags : {MSG_PEEK_PLATFORM, 0}) {
    char buffer[8] = {};
    SockAddrIn from{};
    int32 from_length = sizeof from;
    EXPECT_EQ(sockets->recvfrom(sockets, receiver, buffer, sizeof buffer, flags,
                                reinterpret_cast<SockAddr*>(&from), &from_length),
              3);
    EXPECT_STREQ(buffer, "one");
    EXPECT_EQ(std::memcmp(&from, &sender_name, sizeof from), 0);
  }
  sockets->CloseSocket(sockets, receiver);
  sockets->CloseSocket(sockets, sender);
}

}  // namespace
