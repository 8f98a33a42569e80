// ALPN protocol lists and their choice, and the server name a connection
// reports.
#include <gtest/gtest.h>

#include <string>

#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "tests/ssl/connection_fixture.h"

namespace {

using bytes = std::vector<unsigned char>;
using AlpnTest = ssl_test::ConnectionTest;

// Puts each name behind one byte with its length, so "h2" becomes 2, 'h', '2'. A name must stay
// within 255 bytes to fit that byte. The two names in the test below give 3 + 9 = 12 bytes.
bytes wire(std::initializer_list<std::string> names) {
  bytes b;
  for (const std::string& n : names) {
    b.push_back(static_cast<unsigned char>(n.size()));
    b.insert(b.end(), n.begin(), n.end());
  }
  return b;
}

TEST_F(AlpnTest, ListsAreCheckedBeforeTheyReplaceTheOldOne) {
  const bytes good = wire({"h2", "http/1.1"});
  ASSERT_EQ(good.size(), 12u);
  struct row {
    const char* name;
    bytes list;
    std::size_t len;
    // These two setters return 0 for success and 1 for a refusal, the reverse of most SSL calls.
    int result;
  };
  // In the list cut to 11 bytes, "h2" takes 3 and the next length byte promises 8, but only 7 are
  // left.
  const row rows[] = {
      {"two elements", good, 12, 0},
      {"cut short", good, 11, 1},
      {"one byte", {1}, 1, 1},
      {"an empty element", {2, 'h', '2', 0}, 4, 1},
      {"an element beyond the end", {3, 'h', '2'}, 3, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Both lists are set afresh for each row, so that a refusal is always judged against the same
    // old list.
    ASSERT_EQ(SSL_set_alpn_protos(s_.get(), good.data(), 12), 0);
    ASSERT_EQ(SSL_CTX_set_alpn_protos(ctx_.get(), good.data(), 12), 0);
    EXPECT_EQ(SSL_set_alpn_protos(s_.get(), r.list.data(), static_cast<unsigned>(r.len)), r.result);
    EXPECT_EQ(SSL_CTX_set_alpn_protos(ctx_.get(), r.list.data(), static_cast<unsigned>(r.len)),
              r.result);
    // A refused list leaves the old one.
    const bytes kept = r.result == 0 ? bytes(r.list.begin(), r.list.begin() + r.len) : good;
    EXPECT_EQ(bytes(s_->ext.alpn, s_->ext.alpn + s_->ext.alpn_len), kept);
    EXPECT_EQ(bytes(ctx_->alpn, ctx_->alpn + ctx_->alpn_len), kept);
  }
  EXPECT_EQ(SSL_set_alpn_protos(s_.get(), nullptr, 0), 0);
  EXPECT_EQ(s_->ext.alpn, nullptr);
  EXPECT_EQ(s_->ext.alpn_len, 0u);
  // A length of 0 clears the list even when the pointer is not null.
  EXPECT_EQ(SSL_CTX_set_alpn_protos(ctx_.get(), good.data(), 0), 0);
  EXPECT_EQ(ctx_->alpn, nullptr);
}

TEST_F(AlpnTest, ChoiceOfTheNextProtocol) {
  struct row {
    const char* name;
    bytes server;
    bytes client;
    int status;
    const char* chosen;  // null: no output
  };
  // Status 1 means a common protocol was found, 2 that the client's first was taken instead. A
  // broken server list is used up to the break: "h2" is read, then 9 promises more than the one
  // byte left, so "x" is no candidate although the client prefers it. A client list must be sound
  // as a whole: the good 'A' before the broken element is not chosen, and there is no output.
  const row rows[] = {
      {"the server's order", wire({"A", "B"}), wire({"B", "A"}), 1, "A"},
      {"no overlap: the client's first", wire({"A", "B"}), wire({"C", "D"}), 2, "C"},
      {"lengths differ", wire({"ab"}), wire({"a", "abc"}), 2, "a"},
      {"no server list", {}, wire({"C"}), 2, "C"},
      {"a server element beyond its list", {2, 'h', '2', 9, 'x'}, wire({"x", "h2"}), 1, "h2"},
      {"only a broken server element", {9, 'x'}, wire({"x"}), 2, "x"},
      {"an empty client list", wire({"A"}), {}, 2, nullptr},
      {"a client element beyond its list", wire({"A"}), {1, 'A', 5, 'B'}, 2, nullptr},
      {"an empty client element", wire({"A"}), {0, 1, 'A'}, 2, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Neither start value is a possible result, so a null pointer and a length of 0 must have been
    // written by the call.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    unsigned char outlen = 99;
    // An empty vector may or may not give a null data pointer, so null is passed explicitly.
    EXPECT_EQ(SSL_select_next_proto(&out, &outlen, r.server.empty() ? nullptr : r.server.data(),
                                    static_cast<unsigned>(r.server.size()),
                                    r.client.empty() ? nullptr : r.client.data(),
                                    static_cast<unsigned>(r.client.size())),
              r.status);
    if (r.chosen == nullptr) {
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(outlen, 0);
    } else {
      // The chosen name has no terminator, so the string is built from pointer and length.
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), outlen), r.chosen);
    }
  }
}

TEST_F(AlpnTest, SelectedProtocolsWhenNone) {
  // Starts as neither null nor zero, so the results show that the call writes both even when
  // nothing was selected.
  const unsigned char* data = reinterpret_cast<const unsigned char*>(1);
  unsigned int len = 5;
  SSL_get0_alpn_selected(s_.get(), &data, &len);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(len, 0u);
  data = reinterpret_cast<const unsigned char*>(1);
  SSL_get0_next_proto_negotiated(s_.get(), &data, &len);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(len, 0u);
}

TEST_F(AlpnTest, ServerName) {
  SSL* s = s_.get();
  EXPECT_EQ(SSL_get_servername(s, TLSEXT_NAMETYPE_host_name), nullptr);
  EXPECT_EQ(SSL_get_servername_type(s), -1);

  // A client that has not started offers its session's name.
  SSL_set_connect_state(s);
  s->session = SSL_SESSION_new();
  s->session->ssl_version = 0x303;
  // Duplicated with the library's own allocator, because the session frees the name together with
  // itself.
  s->session->ext.hostname = CRYPTO_strdup("old.example", "test", 0);
  EXPECT_STREQ(SSL_get_servername(s, TLSEXT_NAMETYPE_host_name), "old.example");
  EXPECT_EQ(SSL_get_servername_type(s), 0);
  // Host names are the only type reported; any other type gives null even though a name is there.
  EXPECT_EQ(SSL_get_servername(s, 1), nullptr);
  // Not for TLS 1.3, whose resumption asks for the name anew.
  s->session->ssl_version = 0x304;
  EXPECT_EQ(SSL_get_servername(s, TLSEXT_NAMETYPE_host_name), nullptr);
  s->ext.hostname = CRYPTO_strdup("new.example", "test", 0);
  EXPECT_STREQ(SSL_get_servername(s, TLSEXT_NAMETYPE_host_name), "new.example");

  // A server that resumed below TLS 1.3 reports the session's name.
  SSL_set_accept_state(s);
  EXPECT_STREQ(SSL_get_servername(s, TLSEXT_NAMETYPE_host_name), "new.example");
  // The session still carries 0x304 from above, so on the server it is the connection's version
  // that decides, not the session's. Without the hit, the line before reported the connection's
  // own name.
  s->hit = 1;
  EXPECT_STREQ(SSL_get_servername(s, TLSEXT_NAMETYPE_host_name), "old.example");
}

}  // namespace
