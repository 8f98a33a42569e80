// SRP against GnuTLS in TLS 1.2: our client logs in to gnutls-serv, whose
// verifier file srptool made, and gnutls-cli logs in to our server, which
// makes its verifier from the password; a wrong password fails.
#include "integration/gnutls_peer_test.h"

namespace {

using namespace qz_test;

constexpr char kUser[] = "carol";
constexpr char kPassword[] = "correct horse";
constexpr char kPriority[] =
    "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+SRP:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1";
constexpr char kCipher[] = "SRP-AES-128-CBC-SHA";

// Runs inside SSL_accept once the client's hello has given a user name. Returning 0 lets the
// handshake go on; 2 is the fatal alert level and ends it with the alert in *ad.
int srp_user(SSL* s, int* ad, void*) {
  const char* user = SSL_get_srp_username(s);
  if (user == nullptr || std::strcmp(user, kUser) != 0) {
    *ad = SSL_AD_UNKNOWN_PSK_IDENTITY;
    return 2;
  }
  // Derives salt and verifier from the password on the spot, so this side needs no verifier file.
  return SSL_set_srp_server_param_pw(s, kUser, kPassword, "2048") == 1 ? 0 : 2;
}

class Tls12GnutlsSrp : public GnutlsPeerTest {
 protected:
  // srptool's group file and the user's verifier in the 2048-bit group;
  // srptool reads the password from its input when it has no terminal.
  bool make_verifier_files() {
    PeerProcess conf;
    // The group file has to exist first, because the second srptool run reads it through -v.
    if (!conf.start({"srptool", "--create-conf", folder_ + "/tpasswd.conf"}) ||
        conf.wait(5s) != 0) {
      return false;
    }
    std::ofstream(folder_ + "/tpasswd").close();
    PeerProcess user;
    // setsid starts srptool in a session without a controlling terminal, so it cannot prompt there
    // and takes the password from the pipe.
    if (!user.start({"setsid", "srptool", "-p", folder_ + "/tpasswd", "-v",
                     folder_ + "/tpasswd.conf", "-u", kUser, "-i", "3"},
                    true) ||
        !user.write_input(std::string(kPassword) + "\n")) {
      return false;
    }
    user.close_input();
    return user.wait(5s) == 0;
  }
};

TEST_F(Tls12GnutlsSrp, OurClientAgainstGnutlsServ) {
  ASSERT_TRUE(make_verifier_files());
  for (const char* password : {kPassword, "wrong horse"}) {
    SCOPED_TRACE(password);
    const int port = free_loopback_port();
    PeerProcess server;
    ASSERT_TRUE(start_server(
        server, port, kPriority,
        {"--srppasswd", folder_ + "/tpasswd", "--srppasswdconf", folder_ + "/tpasswd.conf"}))
        << server.output();
    SSL_CTX* ctx = context(false, kTls12, kCipher, nullptr, 0);
    ASSERT_EQ(SSL_CTX_set_srp_username(ctx, const_cast<char*>(kUser)), 1);
    // User and password go on the context before SSL_new, which copies the SRP settings into the
    // connection.
    ASSERT_EQ(SSL_CTX_set_srp_password(ctx, const_cast<char*>(password)), 1);
    SSL* s = SSL_new(ctx);
    const int fd = connect_loopback(port);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    // Compares addresses, not text: the loop's first element is kPassword itself, so only that
    // pass takes the successful branch.
    if (password == kPassword) {
      ASSERT_EQ(SSL_connect(s), 1) << first_error() << "\n" << server.output();
      EXPECT_STREQ(SSL_CIPHER_get_name(SSL_get_current_cipher(s)), kCipher);
      echo_line(s, "srp\n");
      // 0 means our close_notify went out and the peer's has not been read yet.
      EXPECT_EQ(SSL_shutdown(s), 0);
    } else {
      EXPECT_EQ(SSL_connect(s), -1);
      // Empties the error queue so that the expected failure is not reported as the cause of a
      // later one.
      ERR_clear_error();
    }
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
  }
}

TEST_F(Tls12GnutlsSrp, GnutlsCliAgainstOurServer) {
  for (const char* password : {kPassword, "wrong horse"}) {
    SCOPED_TRACE(password);
    int port = 0;
    const int listener = listen_loopback(&port);
    PeerProcess client;
    start_client(client, port, kTls12, kPriority,
                 {"--srpusername", kUser, "--srppasswd", password});
    // Without a running client the blocking accept below would never return.
    if (!peer_running()) return;
    const int fd = BIO_accept_ex(listener, nullptr, 0);
    ASSERT_GE(fd, 0);
    SSL_CTX* ctx = context(true, kTls12, kCipher, nullptr, 0);
    ASSERT_EQ(SSL_CTX_set_srp_username_callback(ctx, srp_user), 1);
    SSL* s = SSL_new(ctx);
    ASSERT_EQ(SSL_set_fd(s, fd), 1);
    if (password == kPassword) {
      ASSERT_EQ(SSL_accept(s), 1) << first_error() << "\n" << client.output();
      EXPECT_STREQ(SSL_get_srp_username(s), kUser);
      talk_and_close(s, client);
    } else {
      // The user name is right, so the callback accepts it; the two sides derive different keys,
      // and the handshake fails when the client's encrypted Finished arrives.
      EXPECT_EQ(SSL_accept(s), -1);
      EXPECT_NE(client.wait(5s), 0);
      ERR_clear_error();
    }
    SSL_free(s);
    SSL_CTX_free(ctx);
    BIO_closesocket(fd);
    BIO_closesocket(listener);
  }
}

}  // namespace
