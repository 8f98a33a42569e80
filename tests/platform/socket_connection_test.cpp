#include <cstring>
#include <string>

#include "socket_fixture.h"

namespace {

using SocketConnections = SocketTest;

TEST_F(SocketConnections, LibraryOpensFromVersion4WithItsMainInterface) {
  Library* base = exec->OpenLibrary(exec, "bsdsocket.library", 4);
  ASSERT_NE(base, nullptr);
  EXPECT_GE(base->lib_Version, 4);
  // One version more than the library has must be refused; as nothing was opened, there is nothing
  // to close for this call.
  EXPECT_EQ(exec->OpenLibrary(exec, "bsdsocket.library", base->lib_Version + 1), nullptr);
  exec->CloseLibrary(exec, base);
}

TEST_F(SocketConnections, AddressesCarryTheLengthByteAndNetworkOrder) {
  int32 s = bound_socket();
  unsigned char bytes[sizeof(SockAddrIn)];
  int32 length = sizeof bytes;
  ASSERT_EQ(sockets->getsockname(sockets, s, reinterpret_cast<SockAddr*>(bytes), &length), 0);
  EXPECT_EQ(length, 16);
  EXPECT_EQ(bytes[0], 16) << "length byte";
  EXPECT_EQ(bytes[1], 2) << "family";
  // The port lies in bytes 2 and 3 with the high byte first: 0x1F and 0x90, for example, would be
  // 0x1F90 = 8080. Which port was given does not matter, only that it is not 0.
  EXPECT_NE(bytes[2] << 8 | bytes[3], 0) << "a port was given";
  const unsigned char loopback_bytes[] = {127, 0, 0, 1};
  EXPECT_EQ(std::memcmp(bytes + 4, loopback_bytes, 4), 0);

  unsigned char cut[6] = {};
  // Passes less room than an address needs. The buffer has two bytes more than it admits to, and
  // cut[4] would turn from 0 to 127, the first byte of the address, if the call wrote past the
  // four.
  length = 4;
  ASSERT_EQ(sockets->getsockname(sockets, s, reinterpret_cast<SockAddr*>(cut), &length), 0);
  EXPECT_EQ(length, 16) << "the full size, though only 4 bytes fitted";
  EXPECT_EQ(std::memcmp(cut, bytes, 4), 0);
  EXPECT_EQ(cut[4], 0);
  sockets->CloseSocket(sockets, s);
}

TEST_F(SocketConnections, AcceptedPeerTalksBothWaysUntilAnOrderlyClose) {
  int32 listener = listening_socket();
  SockAddrIn address = name_of(listener);
  int32 client = new_socket();
  // This returns before accept is called, because the finished connection waits in the listener's
  // queue; otherwise a single thread could not play both sides.
  ASSERT_EQ(sockets->connect(sockets, client, as_address(address), sizeof address), 0);
  SockAddrIn peer{};
  int32 peer_length = sizeof peer;
  int32 server = sockets->accept(sockets, listener, reinterpret_cast<SockAddr*>(&peer), &peer_length);
  ASSERT_GE(server, 0);
  EXPECT_EQ(peer_length, 16);
  SockAddrIn client_name = name_of(client);
  EXPECT_EQ(std::memcmp(&peer, &client_name, sizeof peer), 0) << "accept names the client";

  std::string message(3000, 'x');
  EXPECT_EQ(sockets->send(sockets, client, message.data(), static_cast<int32>(message.size()), 0), 3000);
  std::string received;
  char buffer[512];
  // A stream keeps no message boundaries, so one receive may bring any part of what was sent. With
  // a buffer of 512 bytes, 3000 bytes take at least six rounds.
  while (received.size() < message.size()) {
    int32 n = sockets->recv(sockets, server, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    received.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(received, message);
  EXPECT_EQ(sockets->send(sockets, server, "ok", 2, 0), 2);
  EXPECT_EQ(sockets->recv(sockets, client, buffer, sizeof buffer, 0), 2);

  // Cleared so that the check after the receive shows that an orderly end, with a result of 0,
  // sets no error.
  error = 0;
  EXPECT_EQ(sockets->CloseSocket(sockets, client), 0);
  EXPECT_EQ(sockets->recv(sockets, server, buffer, sizeof buffer, 0), 0) << "end of stream";
  EXPECT_EQ(error, 0);
  sockets->CloseSocket(sockets, server);
  sockets->CloseSocket(sockets, listener);
}

TEST_F(SocketConnections, DescriptorsAreSmallNumbersGivenOutAgainOnceClosed) {
  int32 first = new_socket();
  int32 second = new_socket();
  EXPECT_LT(first, 16);
  EXPECT_NE(first, second);
  sockets->CloseSocket(sockets, first);
  // The number just freed is handed out again while the second one is still in use. The new socket
  // therefore has the number first and is closed under it below.
  EXPECT_EQ(new_socket(), first);
  sockets->CloseSocket(sockets, first);
  sockets->CloseSocket(sockets, second);
  EXPECT_EQ(sockets->CloseSocket(sockets, second), -1);
  EXPECT_EQ(error, EBADF_PLATFORM);
}

TEST_F(SocketConnections, NonBlockingConnectIsInProgressThenCompletes) {
  int32 listener = listening_socket();
  SockAddrIn address = name_of(listener);
  int32 client = new_socket();
  set_non_blocking(client, 1);
  EXPECT_EQ(sockets->connect(sockets, client, as_address(address), sizeof address), -1);
  EXPECT_EQ(error, EINPROGRESS_PLATFORM);

  // The listener still blocks, so this waits until the connection begun above has arrived.
  int32 server = sockets->accept(sockets, listener, nullptr, nullptr);
  ASSERT_GE(server, 0);
  int32 pending = -1;
  int32 length = sizeof pending;
  // This is how a program learns how a connect in progress ended: 0 means that it succeeded,
  // another value would be the error.
  ASSERT_EQ(sockets->getsockopt(sockets, client, SOL_SOCKET_PLATFORM, SO_ERROR_PLATFORM, &pending, &length),
            0);
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(sockets->send(sockets, client, "hi", 2, 0), 2);
  char buffer[2];
  EXPECT_EQ(sockets->recv(sockets, server, buffer, sizeof buffer, 0), 2);
  for (int32 s : {client, server, listener}) sockets->CloseSocket(sockets, s);
}

TEST_F(SocketConnections, NonBlockingReceiveWithoutDataWouldBlock) {
  Pair pair = connected_pair();
  set_non_blocking(pair.server, 1);
  char byte;
  EXPECT_EQ(sockets->recv(sockets, pair.server, &byte, 1, 0), -1);
  EXPECT_EQ(error, EWOULDBLOCK_PLATFORM);
  // A connected socket does not listen, so it cannot accept.
  EXPECT_EQ(sockets->accept(sockets, pair.server, nullptr, nullptr), -1);
  sockets->send(sockets, pair.client, "z", 1, 0);
  // Blocking again, so that the receive waits for the byte should it not have arrived yet.
  set_non_blocking(pair.server, 0);
  EXPECT_EQ(sockets->recv(sockets, pair.server, &byte, 1, 0), 1);
  EXPECT_EQ(byte, 'z');
  close_pair(pair);
}

TEST_F(SocketConnections, ConnectionToAClosedPortIsRefused) {
  // Binding and closing at once gives a port number that was free a moment ago and that nobody
  // listens on.
  int32 unused = bound_socket();
  SockAddrIn address = name_of(unused);
  sockets->CloseSocket(sockets, unused);
  for (int32 non_blocking : {0, 1}) {
    SCOPED_TRACE(non_blocking);
    int32 client = new_socket();
    set_non_blocking(client, non_blocking);
    int32 result = sockets->connect(sockets, client, as_address(address), sizeof address);
    // A non-blocking connect may report the refusal at once or only say that it is in progress. In
    // the second case the socket is made blocking and a receive fetches the outcome, so both ways
    // end in the same two checks.
    if (non_blocking != 0 && result == -1 && error == EINPROGRESS_PLATFORM) {
      set_non_blocking(client, 0);
      char byte;
      result = sockets->recv(sockets, client, &byte, 1, 0);  // waits for the refusal
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(error, ECONNREFUSED_PLATFORM);
    sockets->CloseSocket(sockets, client);
  }
}

TEST_F(SocketConnections, DatagramsCarryTheirSendersAddress) {
  int32 receiver = bound_socket(SOCK_DGRAM_PLATFORM);
  // The sender is bound as well, so that it has an address of its own to compare with the one the
  // receiver is told.
  int32 sender = bound_socket(SOCK_DGRAM_PLATFORM);
  SockAddrIn to = name_of(receiver);
  EXPECT_EQ(sockets->sendto(sockets, sender, "datagram", 8, 0, as_address(to), sizeof to), 8);
  char buffer[16];
  SockAddrIn from{};
  int32 from_length = sizeof from;
  EXPECT_EQ(sockets->recvfrom(sockets, receiver, buffer, sizeof buffer, 0, reinterpret_cast<SockAddr*>(&from),
                              &from_length),
            8);
  SockAddrIn sender_name = name_of(sender);
  EXPECT_EQ(from_length, 16);
  // Compares the whole structure, including the length byte and the bytes behind the address, so
  // both calls must fill it in alike.
  EXPECT_EQ(std::memcmp(&from, &sender_name, sizeof from), 0);
  sockets->CloseSocket(sockets, receiver);
  sockets->CloseSocket(sockets, sender);
}

}  // namespace
