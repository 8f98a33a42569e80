/*
 * Follows the peer's list from the wire to the certificate slots, and this side's list back to the
 * wire. Received bytes are saved as codes, the shared list is formed from them and from what this
 * side allows, and the slots that may sign are marked in valid_flags; the server step also deals
 * with a peer that sent no list. Other tests cover which list a role sends, how it is filtered
 * while written, and which authentication types and curves are left without a scheme. Connections
 * are built by hand, so options, cert_flags and version bounds must be set before the call that
 * reads them.
 */
#include <gtest/gtest.h>

#include "ssl/packet_local.h"
#include "ssl/t1_sigalgs_lists.h"
#include "ssl/wpacket.h"
#include "support/raised_error.h"
#include "tests/ssl/sigalgs_fixture.h"
#include "tolvane/buffer.h"

namespace {

using sigalgs_test::codes;
using sigalgs_test::SigalgsTest;
using sigalgs_test::test_conn;

// A slot gets both flags when a shared scheme names it. A slot marked through its default scheme
// gets CERT_PKEY_SIGN alone, so the two cases can be told apart.
constexpr std::uint32_t sign_flags = CERT_PKEY_EXPLICIT_SIGN | CERT_PKEY_SIGN;

TEST_F(SigalgsTest, ReceivedListsAreSavedWhole) {
  test_conn conn(tlsv1_2_method(), true);
  // Codes travel as two bytes with the high one first, so 04 03 08 04 reads as 0x0403 and 0x0804.
  const unsigned char two[] = {0x04, 0x03, 0x08, 0x04};
  PACKET pkt;
  ASSERT_EQ(PACKET_buf_init(&pkt, two, sizeof two), 1);
  ASSERT_EQ(tls1_save_sigalgs(conn.get(), &pkt, 0), 1);
  EXPECT_EQ(codes(conn.s3.tmp.peer_sigalgs, conn.s3.tmp.peer_sigalgs + conn.s3.tmp.peer_sigalgslen),
            (codes{0x0403, 0x0804}));
  EXPECT_EQ(PACKET_remaining(&pkt), 0u);
  ASSERT_EQ(PACKET_buf_init(&pkt, two, 2), 1);
  // The last argument selects the certificate-signature list. The list saved before stays as it
  // was, which the loop below relies on when it expects two codes.
  ASSERT_EQ(tls1_save_sigalgs(conn.get(), &pkt, 1), 1);
  ASSERT_EQ(conn.s3.tmp.peer_cert_sigalgslen, 1u);
  EXPECT_EQ(conn.s3.tmp.peer_cert_sigalgs[0], 0x0403);

  // Odd and empty lists are refused without an error and keep the old one.
  for (std::size_t len : {std::size_t{3}, std::size_t{1}, std::size_t{0}}) {
    // 3 bytes and 1 byte end in half a code, and 0 bytes hold none.
    ASSERT_EQ(PACKET_buf_init(&pkt, two, len), 1);
    EXPECT_EQ(tls1_save_sigalgs(conn.get(), &pkt, 0), 0) << len;
    EXPECT_EQ(conn.s3.tmp.peer_sigalgslen, 2u);
  }
  EXPECT_EQ(ERR_peek_error(), 0u);

  // Versions without schemes ignore the extension.
  test_conn old(TLS_method(), true);
  old.ssl.method = tlsv1_1_method();
  ASSERT_EQ(PACKET_buf_init(&pkt, two, sizeof two), 1);
  // Returns 1, so the handshake can go on, but stores nothing.
  EXPECT_EQ(tls1_save_sigalgs(old.get(), &pkt, 0), 1);
  EXPECT_EQ(old.s3.tmp.peer_sigalgs, nullptr);
}

TEST_F(SigalgsTest, SharedListOrderAndFilter) {
  struct shared_case {
    const char* what;
    const SSL_METHOD* method;
    bool server;
    std::uint32_t options;
    std::uint32_t cert_flags;
    codes conf;  // empty: the default list
    codes peer;
    codes shared;
  };
  // Normally the peer's order is kept, and the configured list just filters: 0x0403, 0x0201
  // against the peer's 0x0201, 0x0804, 0x0403 gives 0x0201, 0x0403. With the server-preference
  // option this side's order rules instead. Suite B replaces the configured list altogether:
  // 0x30000 allows P-256 and then P-384, 0x20000 P-384 alone.
  const shared_case cases[] = {
      {"peer order", tlsv1_2_method(), true, 0, 0, {}, {0x0201, 0x1234, 0x0804, 0x0403},
       {0x0201, 0x0804, 0x0403}},
      {"server preference", tlsv1_2_method(), true, SSL_OP_CIPHER_SERVER_PREFERENCE, 0, {},
       {0x0201, 0x0804, 0x0403}, {0x0403, 0x0804, 0x0201}},
      {"configured filter", tlsv1_2_method(), false, 0, 0, {0x0403, 0x0201},
       {0x0201, 0x0804, 0x0403}, {0x0201, 0x0403}},
      {"Suite B orders by its own list", tlsv1_2_method(), true, 0, 0x30000, {0x0201},
       {0x0503, 0x0201, 0x0403}, {0x0403, 0x0503}},
      {"Suite B 192", tlsv1_2_method(), true, 0, 0x20000, {}, {0x0403, 0x0503}, {0x0503}},
      {"TLS 1.3 drops DSA", tlsv1_3_method(), true, 0, 0, {}, {0x0402, 0x0807, 0x0202},
       {0x0807}},
      {"nothing shared", tlsv1_2_method(), true, 0, 0, {0x0807}, {0x0403}, {}},
  };
  for (const shared_case& c : cases) {
    SCOPED_TRACE(c.what);
    test_conn conn(c.method, c.server);
    conn.ssl.options = c.options;
    conn.ssl.cert->cert_flags = c.cert_flags;
    if (!c.conf.empty()) conn.set_conf(c.conf);
    conn.set_peer_sigalgs(c.peer);
    ASSERT_EQ(tls1_set_shared_sigalgs(conn.get()), 1);
    EXPECT_EQ(conn.shared(), c.shared);
    // Nothing in common still counts as success here, with a null list; turning that into a
    // handshake failure is left to tls1_set_server_sigalgs.
    if (c.shared.empty()) EXPECT_EQ(conn.ssl.shared_sigalgs, nullptr);
  }
}

TEST_F(SigalgsTest, ClientAuthenticationListGovernsTheClientSide) {
  test_conn client(tlsv1_2_method(), false);
  client.set_conf({0x0403, 0x0804});
  const codes client_list = {0x0804};
  ASSERT_EQ(tls1_set_raw_sigalgs(client.ssl.cert, client_list.data(), 1, 1), 1);
  client.set_peer_sigalgs({0x0403, 0x0804});
  ASSERT_EQ(tls1_set_shared_sigalgs(client.get()), 1);
  // 0x0403 is configured and also sent by the peer, yet it drops out, because on a client the
  // client list takes the place of the configured one.
  EXPECT_EQ(client.shared(), codes{0x0804});

  // What each side sends: a server sends the client list in its request, a
  // client its configured list.
  const std::uint16_t* sent = nullptr;
  // The second argument is 1 for the list to send and 0 for the list to match against the peer.
  // For a client these differ: two configured codes are sent, while the single client code is used
  // for matching.
  EXPECT_EQ(tls12_get_psigalgs(client.get(), 1, &sent), 2u);
  EXPECT_EQ(sent[0], 0x0403);
  EXPECT_EQ(tls12_get_psigalgs(client.get(), 0, &sent), 1u);
  EXPECT_EQ(sent[0], 0x0804);
  // Changing the role in place keeps both lists, so the different answer comes from the role
  // alone.
  client.ssl.server = 1;
  EXPECT_EQ(tls12_get_psigalgs(client.get(), 1, &sent), 1u);
  // This flag limits Suite B to its P-256 scheme. The count was 1 before as well, so the code
  // itself has to be checked to see the difference.
  client.ssl.cert->cert_flags = 0x10000;
  EXPECT_EQ(tls12_get_psigalgs(client.get(), 1, &sent), 1u);
  EXPECT_EQ(sent[0], 0x0403);
}

TEST_F(SigalgsTest, ProcessingMarksTheSlotsThatMaySign) {
  struct flags_case {
    const SSL_METHOD* method;
    codes peer;
    // Expected flags of slots 0, 2 and 3.
    std::uint32_t rsa, dsa, ecc;
  };
  // 0x0401 marks the RSA slot in TLS 1.2 but not in TLS 1.3, where PKCS#1 does not sign
  // handshakes; there it takes a PSS code such as 0x0804.
  const flags_case cases[] = {
      {tlsv1_2_method(), {0x0401, 0x0402}, sign_flags, sign_flags, 0},
      {tlsv1_3_method(), {0x0401, 0x0403}, 0, 0, sign_flags},
      {tlsv1_3_method(), {0x0401, 0x0804}, sign_flags, 0, 0},
  };
  for (const flags_case& c : cases) {
    test_conn conn(c.method, true);
    // Stale bits in a slot that none of these peer lists names, so they can vanish just by the
    // clearing.
    conn.s3.tmp.valid_flags[8] = 0xffff;
    conn.set_peer_sigalgs(c.peer);
    ASSERT_EQ(tls1_process_sigalgs(conn.get()), 1);
    EXPECT_EQ(conn.s3.tmp.valid_flags[0], c.rsa);
    EXPECT_EQ(conn.s3.tmp.valid_flags[2], c.dsa);
    EXPECT_EQ(conn.s3.tmp.valid_flags[3], c.ecc);
    EXPECT_EQ(conn.s3.tmp.valid_flags[8], 0u) << "every slot is cleared first";
  }
}

TEST_F(SigalgsTest, ServerStepWithAndWithoutPeerLists) {
  // No list from the peer: the slots whose default scheme this side sends.
  test_conn conn(tlsv1_2_method(), true);
  ASSERT_EQ(tls1_set_server_sigalgs(conn.get()), 1);
  // The SHA-1 defaults 0x0201, 0x0202 and 0x0203 are in the default list, so the RSA, DSA and EC
  // slots are marked. No key is installed: the flags say which slots may sign, not which hold a
  // key.
  EXPECT_EQ(conn.s3.tmp.valid_flags[0], static_cast<std::uint32_t>(CERT_PKEY_SIGN));
  EXPECT_EQ(conn.s3.tmp.valid_flags[2], static_cast<std::uint32_t>(CERT_PKEY_SIGN));
  EXPECT_EQ(conn.s3.tmp.valid_flags[3], static_cast<std::uint32_t>(CERT_PKEY_SIGN));
  for (int slot : {1, 4, 5, 6, 7, 8}) EXPECT_EQ(conn.s3.tmp.valid_flags[slot], 0u) << slot;
  conn.set_conf({0x0403});
  ASSERT_EQ(tls1_set_server_sigalgs(conn.get()), 1);
  EXPECT_EQ(conn.s3.tmp.valid_flags[3], 0u) << "ecdsa_sha1 is not offered";

  // A list with nothing in common ends the handshake.
  conn.set_peer_cert_sigalgs({0x0403});
  conn.set_peer_sigalgs({0x0807});
  // The peer's Ed25519 code meets a configured list of just 0x0403. Unlike a missing list, a list
  // without a match does not fall back to the defaults.
  EXPECT_EQ(tls1_set_server_sigalgs(conn.get()), 0);
  EXPECT_EQ(qz_test::first_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_TLS1_SET_SERVER_SIGALGS,
                                   SSL_R_NO_SHARED_SIGNATURE_ALGORITHMS, "ssl/t1_sigalgs_shared"}));
  ERR_clear_error();
  conn.set_peer_sigalgs({0x0403});
  // The same connection works again once the peer list has a match, now with both flags since a
  // peer list exists.
  ASSERT_EQ(tls1_set_server_sigalgs(conn.get()), 1);
  EXPECT_EQ(conn.s3.tmp.valid_flags[3], sign_flags);
}

// Writes the list into a new packet and reads the bytes back as codes. They are returned even when
// the write reports failure, since a failed call may have written some; its return value goes to
// result.
codes written(SSL* s, const codes& list, int* result) {
  BUF_MEM* buf = BUF_MEM_new();
  WPACKET pkt;
  EXPECT_EQ(WPACKET_init(&pkt, buf), 1);
  *result = tls12_copy_sigalgs(s, &pkt, list.data(), list.size());
  std::size_t len = 0;
  // The length is taken while the packet is still open; the bytes are then read from buf, which
  // has to live until the loop is done.
  EXPECT_EQ(WPACKET_get_total_written(&pkt, &len), 1);
  EXPECT_EQ(WPACKET_finish(&pkt), 1);
  codes out;
  const auto* p = reinterpret_cast<const unsigned char*>(buf->data);
  // Joins two bytes per code, so 08 04 gives 0x0804. The bound i + 1 < len keeps the loop from
  // reading past an odd end.
  for (std::size_t i = 0; i + 1 < len; i += 2) out.push_back(static_cast<std::uint16_t>(p[i] << 8 | p[i + 1]));
  BUF_MEM_free(buf);
  return out;
}

TEST_F(SigalgsTest, WritingTheOfferedList) {
  int result = 0;
  // A TLS 1.3 request that can only name PKCS#1 SHA-1 still writes it.
  test_conn server(tlsv1_3_method(), true);
  EXPECT_EQ(written(server.get(), {0x0201}, &result), codes{0x0201});
  // Writing and success are judged apart: the code goes out, but none in the list can sign a TLS
  // 1.3 handshake. Adding 0x0804 below is enough for success, and 0x0201 is still written.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(qz_test::last_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_TLS12_COPY_SIGALGS,
                                   SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM, "ssl/t1_sigalgs_allowed"}));
  ERR_clear_error();
  EXPECT_EQ(written(server.get(), {0x0201, 0x0804}, &result), (codes{0x0201, 0x0804}));
  EXPECT_EQ(result, 1);

  // A client that speaks only TLS 1.3 leaves out DSA, SHA-1 and SHA-224;
  // schemes without a loaded digest (GOST) go too.
  test_conn client(TLS_method(), false);
  // With the upper bound 0x304 from the constructor, this leaves TLS 1.3 alone.
  client.s3.tmp.min_ver = 0x304;
  const std::uint16_t* list = nullptr;
  const std::size_t n = tls12_get_psigalgs(client.get(), 1, &list);
  // The PKCS#1 codes with SHA-256 and longer digests stay in, as TLS 1.3 still allows them for
  // signatures on certificates.
  EXPECT_EQ(written(client.get(), codes(list, list + n), &result),
            (codes{0x0403, 0x0503, 0x0603, 0x0807, 0x0808, 0x0809, 0x080a, 0x080b, 0x0804, 0x0805,
                   0x0806, 0x0401, 0x0501, 0x0601}));
  EXPECT_EQ(result, 1);
  // With TLS 1.2 back in range, DSA and SHA-224 are written again; 0x1234 is still left out as
  // unknown.
  client.s3.tmp.min_ver = 0x303;
  EXPECT_EQ(written(client.get(), {0x0402, 0x0303, 0x1234}, &result), (codes{0x0402, 0x0303}));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

TEST_F(SigalgsTest, MaskOfUnservedAuthenticationAndCurves) {
  test_conn conn(tlsv1_2_method(), false);
  // A bit set beforehand shows that the function adds to the mask and does not overwrite it.
  std::uint32_t mask = 0x40;
  ssl_set_sig_mask(&mask, conn.get(), SSL_SECOP_SIGALG_MASK);
  EXPECT_EQ(mask, 0x40u) << "the default list serves RSA, DSS and ECDSA";
  conn.set_conf({0x0403, 0x0807});
  mask = 0;
  ssl_set_sig_mask(&mask, conn.get(), SSL_SECOP_SIGALG_MASK);
  // A set bit means that no offered scheme serves that authentication. 0x0403 serves ECDSA, and
  // Ed25519 helps neither RSA nor DSS.
  EXPECT_EQ(mask, static_cast<std::uint32_t>(SSL_aRSA | SSL_aDSS));
  conn.s3.tmp.min_ver = 0x304;
  conn.set_conf({0x0402, 0x0804});
  mask = 0;
  ssl_set_sig_mask(&mask, conn.get(), SSL_SECOP_SIGALG_MASK);
  // RSA is served by 0x0804, and no ECDSA code is configured. The DSA code 0x0402 is configured
  // but does not count with TLS 1.3 as the minimum.
  EXPECT_EQ(mask, static_cast<std::uint32_t>(SSL_aDSS | SSL_aECDSA)) << "DSA is refused in TLS 1.3";

  test_conn fresh(tlsv1_3_method(), true);
  EXPECT_EQ(tls_check_sigalg_curve(fresh.get(), NID_prime256v1), 1);
  EXPECT_EQ(tls_check_sigalg_curve(fresh.get(), NID_secp521r1), 1);
  // TLS 1.3 binds ECDSA schemes to P-256, P-384 and P-521, so no scheme in the default list names
  // P-224.
  EXPECT_EQ(tls_check_sigalg_curve(fresh.get(), NID_secp224r1), 0);
  fresh.set_conf({0x0804, 0x0503});
  // Of the configured codes just 0x0503 names a curve, P-384; the RSA code names none, so P-256 is
  // no longer served.
  EXPECT_EQ(tls_check_sigalg_curve(fresh.get(), NID_prime256v1), 0);
  EXPECT_EQ(tls_check_sigalg_curve(fresh.get(), NID_secp384r1), 1);
}

}  // namespace
