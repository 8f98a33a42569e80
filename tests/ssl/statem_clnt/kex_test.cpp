// The client's PSK identity and key, the SRP flight from the server's
// parameters to A, the master-secret step after ClientKeyExchange,
// NextProtocol and EndOfEarlyData.
#include <cstring>
#include <string>

#include "tests/ssl/statem_clnt/msg_fixture.h"
#include "tolvane/bn.h"
#include "tolvane/srp.h"

namespace clnt_test {
namespace {

// What the PSK callback answers: the key length it returns and the
// identity it writes.
struct psk_answer {
  unsigned int len;
  std::string identity;
};
// The PSK callback is a plain function with no argument for user data, so its script and what it
// saw live at namespace scope. Each test sets answer before it builds the message.
psk_answer answer;
std::string hint_seen;

unsigned int scripted_psk(SSL*, const char* hint, char* identity, unsigned int max_identity,
                          unsigned char* psk, unsigned int max_psk) {
  // A std::string cannot be built from a null pointer, so a missing hint is recorded as a visible
  // marker.
  hint_seen = hint == nullptr ? "(none)" : hint;
  EXPECT_EQ(max_identity, 128u);
  EXPECT_EQ(max_psk, 256u);
  // No terminator is copied: the identity ends where the caller's buffer already holds a zero
  // byte.
  std::memcpy(identity, answer.identity.data(), answer.identity.size());
  // The write is capped but the returned length is not. An answer of 257 fills 256 bytes and still
  // reports 257, so the client sees an oversized key without the buffer being overrun.
  std::memset(psk, 0x5C, answer.len > max_psk ? max_psk : answer.len);
  return answer.len;
}

class PskKexTest : public ClientMsgTest {
 protected:
  void SetUp() override {
    ClientMsgTest::SetUp();
    use_suite(0x00, 0x8C);  // PSK-AES128-CBC-SHA
    SSL_set_psk_client_callback(ssl(), scripted_psk);
  }
};

TEST_F(PskKexTest, WritesTheIdentityAndKeepsTheKey) {
  ssl()->session->psk_identity_hint = CRYPTO_strdup("from server", __FILE__, __LINE__);
  // Both answers sit exactly on the limits the callback is given: 128 identity characters and 256
  // key bytes. The message is then 00 80 followed by the 128 characters.
  const std::string longest(128, 'i');
  answer = {256, longest};
  int ok = 0;
  const bytes cke = construct(tls_construct_client_key_exchange, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(hint_seen, "from server");
  EXPECT_EQ(cke, vec16(text(longest)));
  EXPECT_STREQ(ssl()->session->psk_identity, longest.c_str());
  EXPECT_EQ(bytes(ssl()->s3->tmp.psk, ssl()->s3->tmp.psk + ssl()->s3->tmp.psklen),
            bytes(256, 0x5C));
  // With plain PSK the construct step leaves only the key behind; the premaster is still null
  // until the post-work step.
  EXPECT_EQ(ssl()->s3->tmp.pms, nullptr);
}

TEST_F(PskKexTest, RefusedAnswersEndTheHandshakeAndKeepNoKey) {
  const struct {
    psk_answer a;
    int alert;
    int reason;
  } cases[] = {
      {{257, "alice"}, SSL_AD_HANDSHAKE_FAILURE, ERR_R_INTERNAL_ERROR},
      {{0, "alice"}, SSL_AD_HANDSHAKE_FAILURE, SSL_R_PSK_IDENTITY_NOT_FOUND},
      // No terminator within the buffer's 128 characters.
      {{16, std::string(129, 'i')}, SSL_AD_INTERNAL_ERROR, ERR_R_INTERNAL_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.len);
    // A refused answer ends the handshake, so each row gets a fresh connection. The calls name
    // ClientMsgTest, which bypasses PskKexTest::SetUp, so suite and callback must be set again
    // here.
    ClientMsgTest::TearDown();
    ClientMsgTest::SetUp();
    use_suite(0x00, 0x8C);
    SSL_set_psk_client_callback(ssl(), scripted_psk);
    answer = c.a;
    // Starts at the opposite of the expected result, so that the check below proves the builder
    // ran and returned 0.
    int ok = 1;
    EXPECT_TRUE(construct(tls_construct_client_key_exchange, &ok).empty());
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(alert_sent(), c.alert);
    EXPECT_EQ(first_reason(), c.reason);
    EXPECT_EQ(ssl()->s3->tmp.psk, nullptr);
    EXPECT_EQ(ssl()->s3->tmp.psklen, 0u);
  }
}

TEST_F(PskKexTest, WithoutCallback) {
  // Takes back the callback that SetUp installed; the suite still calls for a PSK.
  SSL_set_psk_client_callback(ssl(), nullptr);
  int ok = 1;
  construct(tls_construct_client_key_exchange, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(alert_sent(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(first_reason(), SSL_R_PSK_NO_CLIENT_CB);
}

TEST_F(PskKexTest, PostWorkMakesTheMasterSecretFromThePskAlone) {
  answer = {16, "alice"};
  int ok = 0;
  construct(tls_construct_client_key_exchange, &ok);
  ASSERT_EQ(ok, 1);
  // Needs the key that the construct call stored. The step turns it into the 48-byte master secret
  // and leaves no key pointer behind.
  ASSERT_EQ(tls_client_key_exchange_post_work(ssl()), 1);
  EXPECT_EQ(ssl()->session->master_key_length, 48u);
  EXPECT_EQ(ssl()->s3->tmp.psk, nullptr);
}

TEST_F(ClientMsgTest, PostWorkWithoutPremasterIsRefused) {
  // No ClientKeyExchange is built first, so there is no premaster for the step to work on.
  use_suite(0xC0, 0x18);  // AECDH-AES128-SHA
  EXPECT_EQ(tls_client_key_exchange_post_work(ssl()), 0);
  EXPECT_EQ(alert_sent(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(first_reason(), ERR_R_MALLOC_FAILURE);
}

TEST_F(ClientMsgTest, UnknownKeyExchangeIsRefused) {
  use_suite(0x00, 0x8C);
  // Works on a copy so that the shared suite table stays as it is. The connection points at this
  // local, which therefore has to stay in scope during the construct call.
  SSL_CIPHER odd = *ssl()->s3->tmp.new_cipher;
  odd.kx_mask = 0;
  ssl()->s3->tmp.new_cipher = &odd;
  int ok = 1;
  construct(tls_construct_client_key_exchange, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(first_reason(), ERR_R_INTERNAL_ERROR);
}

// The 1024-bit group of RFC 5054: the server's parameters pass the client's
// check, ServerHelloDone computes A, and ClientKeyExchange sends it.
TEST_F(ClientMsgTest, SrpFlightFromParametersToA) {
  use_suite(0xC0, 0x1D);  // SRP-AES-128-CBC-SHA
  const SRP_gN* group = SRP_get_default_gN("1024");
  ASSERT_NE(group, nullptr);
  auto bin = [](const BIGNUM* bn) {
    // Rounds the bit count up to whole bytes: 1024 bits give 128 bytes, and 2 bits give (2 + 7) /
    // 8 = 1.
    bytes out(static_cast<std::size_t>((BN_num_bits(bn) + 7) / 8));
    BN_bn2bin(bn, out.data());
    return out;
  };
  // Any B below N and not zero.
  BIGNUM* b = BN_new();
  // Half of N is certain to lie in the permitted range.
  BN_rshift1(b, group->N);
  // The order is N, g, salt, B. The salt has a one-byte length, the three numbers a two-byte
  // length each.
  const bytes ske = concat(
      {vec16(bin(group->N)), vec16(bin(group->g)), vec8({0xBE, 0xB2, 0x53, 0x79}), vec16(bin(b))});
  BN_free(b);
  ssl()->srp_ctx.login = CRYPTO_strdup("alice", __FILE__, __LINE__);
  // The order matters: the parameters have to be stored before ServerHelloDone can compute A from
  // N and g, and A has to exist before ClientKeyExchange sends it.
  ASSERT_EQ(process(tls_process_key_exchange, ske), MSG_PROCESS_CONTINUE_READING);
  EXPECT_EQ(BN_cmp(ssl()->srp_ctx.N, group->N), 0);
  ASSERT_EQ(process(tls_process_server_done, {}), MSG_PROCESS_FINISHED_READING);
  ASSERT_NE(ssl()->srp_ctx.A, nullptr);
  int ok = 0;
  const bytes cke = construct(tls_construct_client_key_exchange, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(cke, vec16(bin(ssl()->srp_ctx.A)));
  EXPECT_STREQ(ssl()->session->srp_username, "alice");
}

TEST_F(ClientMsgTest, NextProtocolPadsToAMultipleOf32) {
  for (std::size_t name_len : {6u, 30u, 0u}) {
    SCOPED_TRACE(name_len);
    const std::string name(name_len, 'p');
    CRYPTO_free(ssl()->ext.npn, __FILE__, __LINE__);
    // The extra byte keeps the request above zero for the empty name, so memcpy still gets a real
    // buffer. The earlier buffer is freed first, since the pointer is overwritten.
    ssl()->ext.npn = static_cast<unsigned char*>(CRYPTO_malloc(name_len + 1, __FILE__, __LINE__));
    std::memcpy(ssl()->ext.npn, name.data(), name_len);
    ssl()->ext.npn_len = name_len;
    int ok = 0;
    const bytes msg = construct(tls_construct_next_proto, &ok);
    ASSERT_EQ(ok, 1);
    // Name and padding each have a length byte. 6 gives 1 + 6 + 1 + 24 = 32. With 30 the two
    // lengths and the name already fill 32, and a whole further 32 is added, making 64. The empty
    // name gives 2 + 30 = 32.
    const std::size_t padding = name_len == 6 ? 24 : name_len == 30 ? 32 : 30;
    EXPECT_EQ(msg, concat({vec8(text(name)), vec8(bytes(padding, 0))}));
    EXPECT_EQ(msg.size() % 32, 0u);
  }
}

TEST_F(ClientMsgTest, EndOfEarlyDataOnlyOnceEarlyDataIsWritten) {
  for (int state : {SSL_EARLY_DATA_WRITE_RETRY, SSL_EARLY_DATA_FINISHED_WRITING}) {
    ssl()->early_data_state = state;
    int ok = 0;
    // construct also returns nothing after a failure, so the empty body proves little without the
    // check of ok.
    EXPECT_TRUE(construct(tls_construct_end_of_early_data, &ok).empty());
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(ssl()->early_data_state, SSL_EARLY_DATA_FINISHED_WRITING);
  }
  // Here early data is still being written. The builder must refuse and leave the state alone,
  // where the two accepted states both end in SSL_EARLY_DATA_FINISHED_WRITING.
  ssl()->early_data_state = SSL_EARLY_DATA_WRITING;
  int ok = 1;
  construct(tls_construct_end_of_early_data, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(alert_sent(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(first_reason(), ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
  EXPECT_EQ(ssl()->early_data_state, SSL_EARLY_DATA_WRITING);
}

}  // namespace
}  // namespace clnt_test
