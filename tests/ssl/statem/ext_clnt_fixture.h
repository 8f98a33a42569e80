// A client connection with a session, and one extension handler run on it:
// a construct handler into a fresh writer, a parse handler over a body.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

#include "ssl/packet_local.h"
#include "ssl/s3_local.h"
#include "ssl/session_local.h"
#include "ssl/statem/extensions_clnt.h"
#include "ssl/wpacket.h"
#include "tests/ssl/connection_fixture.h"
#include "tolvane/err.h"

namespace ext_clnt_test {

using bytes = std::vector<unsigned char>;
using construct_fn = EXT_RETURN (*)(SSL*, WPACKET*, unsigned int, X509*, std::size_t);
using parse_fn = int (*)(SSL*, PACKET*, unsigned int, X509*, std::size_t);

inline constexpr int not_sent = 2;

struct built {
  int result;
  bytes out;
};

class ExtClntTest : public ssl_test::ConnectionTest {
 protected:
  void SetUp() override {
    ConnectionTest::SetUp();
    s = s_.get();
    SSL_set_connect_state(s);
    s->session = SSL_SESSION_new();
    ASSERT_NE(s->session, nullptr);
  }

  // prefix: bytes of the message already written in front.
  built construct(construct_fn fn, unsigned int context = SSL_EXT_CLIENT_HELLO,
                  std::size_t prefix = 0) {
    ERR_clear_error();
    BUF_MEM* buf = BUF_MEM_new();
    WPACKET pkt;
    EXPECT_TRUE(WPACKET_init(&pkt, buf));
    EXPECT_TRUE(WPACKET_memset(&pkt, 0x11, prefix));
    built b{fn(s, &pkt, context, nullptr, 0), {}};
    std::size_t written = 0;
    EXPECT_TRUE(WPACKET_get_total_written(&pkt, &written));
    const auto* data = reinterpret_cast<const unsigned char*>(buf->data);
    b.out.assign(data + prefix, data + written);
    WPACKET_cleanup(&pkt);
    BUF_MEM_free(buf);
    return b;
  }

  int parse(parse_fn fn, const bytes& body, unsigned int context = SSL_EXT_TLS1_2_SERVER_HELLO,
            std::size_t chainidx = 0) {
    ERR_clear_error();
    PACKET pkt;
    PACKET_buf_init(&pkt, body.data(), body.size());
    return fn(s, &pkt, context, nullptr, chainidx);
  }

  // The alert of the fatal path, -1 when it was not taken.
  int alert() const { return s->statem.state == FLOW_ERROR ? s->s3->send_alert[1] : -1; }
  // The first TLS error queued (the callees' own may come before it).
  static int reason() {
    for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error()) {
      if (ERR_GET_LIB(e) == ERR_LIB_SSL) return ERR_GET_REASON(e);
    }
    return 0;
  }

  // A resumable TLS 1.3 session with a ticket, made `age` seconds ago.
  void ticket_session(std::size_t ticklen, std::int32_t age, std::uint32_t age_add) {
    static const unsigned char aes128gcm[] = {0x13, 0x01};
    SSL_SESSION* sess = s->session;
    sess->ssl_version = 0x304;
    sess->cipher = SSL_find_cipher_by_bytes(s, aes128gcm);
    sess->ext.tick = static_cast<unsigned char*>(CRYPTO_malloc(ticklen, "test", __LINE__));
    std::fill(sess->ext.tick, sess->ext.tick + ticklen, 0x7C);
    sess->ext.ticklen = static_cast<std::uint32_t>(ticklen);
    sess->time = static_cast<std::int32_t>(std::time(nullptr)) - age;
    sess->ext.tick_lifetime_hint = 7200;
    sess->ext.tick_age_add = age_add;
    std::fill(sess->master_key, sess->master_key + 32, 0x33);
    sess->master_key_length = 32;
  }

  SSL* s = nullptr;
};

}  // namespace ext_clnt_test
