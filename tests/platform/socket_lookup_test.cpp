#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "socket_fixture.h"

namespace {

using SocketLookups = SocketTest;

std::vector<std::string> dotted_addresses(SocketIFace* sockets, const HostEnt* host) {
  std::vector<std::string> dotted;
  for (char** address = host->h_addr_list; *address != nullptr; ++address) {
    uint32 word;
    std::memcpy(&word, *address, sizeof word);
    dotted.emplace_back(sockets->Inet_NtoA(sockets, word));
  }
  return dotted;
}

TEST_F(SocketLookups, HostNamesResolveToIPv4Records) {
  standin_set_host("three.test", {"10.0.0.3", "10.0.0.1", "10.0.0.2"});
  standin_set_host("empty.test", {});
  struct Case {
    const char* name;
    std::vector<std::string> addresses;
  };
  for (const Case& c : {Case{"localhost", {"127.0.0.1"}}, Case{"LocalHost", {"127.0.0.1"}},
                        Case{"192.168.1.5", {"192.168.1.5"}},
                        Case{"three.test", {"10.0.0.3", "10.0.0.1", "10.0.0.2"}}, Case{"empty.test", {}}}) {
    SCOPED_TRACE(c.name);
    HostEnt* host = sockets->gethostbyname(sockets, c.name);
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(host->h_name, c.name);
    EXPECT_EQ(host->h_aliases[0], nullptr);
    EXPECT_EQ(host->h_addrtype, AF_INET_PLATFORM);
    EXPECT_EQ(host->h_length, 4);
    EXPECT_EQ(dotted_addresses(sockets, host), c.addresses);
  }
  EXPECT_EQ(sockets->gethostbyname(sockets, "no.such.host"), nullptr);
  EXPECT_EQ(sockets->gethostbyname(sockets, "1.2.3"), nullptr);
}

TEST_F(SocketLookups, InetNtoAReadsTheWordInNetworkOrder) {
  const unsigned char bytes[4] = {192, 0, 2, 255};
  uint32 word;
  std::memcpy(&word, bytes, sizeof word);
  EXPECT_STREQ(sockets->Inet_NtoA(sockets, word), "192.0.2.255");
  EXPECT_STREQ(sockets->Inet_NtoA(sockets, 0), "0.0.0.0");
}

TEST_F(SocketLookups, EachTaskAnswersInItsOwnRecord) {
  HostEnt* mine = sockets->gethostbyname(sockets, "localhost");
  char* my_text = sockets->Inet_NtoA(sockets, htonl(INADDR_LOOPBACK));
  std::thread([&] {
    EXPECT_NE(sockets->gethostbyname(sockets, "10.9.8.7"), mine);
    EXPECT_NE(sockets->Inet_NtoA(sockets, 0), my_text);
  }).join();
  EXPECT_STREQ(mine->h_name, "localhost");
  EXPECT_STREQ(my_text, "127.0.0.1");
}

TEST_F(SocketLookups, ServicesComeWithPortsInNetworkOrder) {
  ServEnt* https = sockets->getservbyname(sockets, "https", "tcp");
  ASSERT_NE(https, nullptr);
  EXPECT_STREQ(https->s_name, "https");
  EXPECT_STREQ(https->s_proto, "tcp");
  EXPECT_EQ(https->s_port, htons(443));
  ServEnt* domain = sockets->getservbyname(sockets, "domain", nullptr);
  ASSERT_NE(domain, nullptr);
  EXPECT_EQ(domain->s_port, htons(53));
  EXPECT_EQ(sockets->getservbyname(sockets, "no-such-service", "tcp"), nullptr);
}

}  // namespace
