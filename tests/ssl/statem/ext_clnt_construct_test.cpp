// What the client writes into ClientHello, byte for byte.
#include <cstring>

#include "ssl/statem/extensions_local.h"
#include "ssl/statem/statem_version_local.h"
#include "tests/ssl/statem/ext_clnt_fixture.h"
#include "tolvane/evp.h"
#include "tolvane/ocsp.h"

namespace ext_clnt_test {
namespace {

using ConstructTest = ExtClntTest;

bytes text(const char* t) { return bytes(t, t + std::strlen(t)); }

bytes cat(bytes a, const bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Whether the binder at `at` of a ClientHello that ends with the extension
// signs the message up to `offset` for the session.
bool binder_verifies(SSL* s, const bytes& hello, std::size_t offset, std::size_t at,
                     SSL_SESSION* sess, int external) {
  unsigned char computed[EVP_MAX_MD_SIZE];
  return tls_psk_do_binder(s, EVP_sha256(), hello.data(), offset, hello.data() + at, computed, sess,
                           0, external) == 1;
}

TEST_F(ConstructTest, EmptyExtensionsAndTheirConditions) {
  struct row {
    const char* name;
    construct_fn fn;
    void (*prepare)(SSL*);
    int result;
    bytes out;
  };
  const row rows[] = {
      {"ems always", tls_construct_ctos_ems, [](SSL*) {}, 1, {0, 23, 0, 0}},
      {"etm", tls_construct_ctos_etm, [](SSL*) {}, 1, {0, 22, 0, 0}},
      {"etm switched off",
       tls_construct_ctos_etm,
       [](SSL* c) { c->options |= SSL_OP_NO_ENCRYPT_THEN_MAC; },
       not_sent,
       {}},
      {"pha only when enabled", tls_construct_ctos_post_handshake_auth, [](SSL*) {}, not_sent, {}},
      {"pha",
       tls_construct_ctos_post_handshake_auth,
       [](SSL* c) { c->pha_enabled = 1; },
       1,
       {0, 49, 0, 0}},
      {"sct without CT", tls_construct_ctos_sct, [](SSL*) {}, not_sent, {}},
      {"sct",
       tls_construct_ctos_sct,
       [](SSL* c) { SSL_enable_ct(c, SSL_CT_VALIDATION_PERMISSIVE); },
       1,
       {0, 18, 0, 0}},
      {"npn without callback", tls_construct_ctos_npn, [](SSL*) {}, not_sent, {}},
      {"npn",
       tls_construct_ctos_npn,
       [](SSL* c) {
         c->ctx->npn_select_cb = [](SSL*, unsigned char**, unsigned char*, const unsigned char*,
                                    unsigned int, void*) { return 0; };
       },
       1,
       {0x33, 0x74, 0, 0}},
      {"no renegotiation_info in a first handshake",
       tls_construct_ctos_renegotiate,
       [](SSL*) {},
       not_sent,
       {}},
      {"renegotiation_info", tls_construct_ctos_renegotiate,
       [](SSL* c) {
         c->renegotiate = 1;
         std::memset(c->s3->previous_client_finished, 0xCF, 12);
         c->s3->previous_client_finished_len = 12;
       },
       1, cat({0xff, 0x01, 0, 13, 12}, bytes(12, 0xCF))},
      {"no max_fragment_length", tls_construct_ctos_maxfragmentlen, [](SSL*) {}, not_sent, {}},
      {"max_fragment_length",
       tls_construct_ctos_maxfragmentlen,
       [](SSL* c) { c->ext.max_fragment_len_mode = 3; },
       1,
       {0, 1, 0, 1, 3}},
      {"no server_name", tls_construct_ctos_server_name, [](SSL*) {}, not_sent, {}},
      {"server_name", tls_construct_ctos_server_name,
       [](SSL* c) { c->ext.hostname = CRYPTO_strdup("a.example", "test", 0); }, 1,
       cat({0, 0, 0, 14, 0, 12, 0, 0, 9}, text("a.example"))},
      {"srp user", tls_construct_ctos_srp,
       [](SSL* c) { c->srp_ctx.login = CRYPTO_strdup("bob", "test", 0); }, 1,
       cat({0, 12, 0, 4, 3}, text("bob"))},
      {"psk modes", tls_construct_ctos_psk_kex_modes, [](SSL*) {}, 1, {0, 45, 0, 2, 1, 1}},
      {"psk modes without (EC)DHE too",
       tls_construct_ctos_psk_kex_modes,
       [](SSL* c) { c->options |= SSL_OP_ALLOW_NO_DHE_KEX; },
       1,
       {0, 45, 0, 3, 2, 1, 0}},
      {"versions down to TLS 1.0",
       tls_construct_ctos_supported_versions,
       [](SSL* c) { c->min_proto_version = 0x301; },
       1,
       {0, 43, 0, 9, 8, 3, 4, 3, 3, 3, 2, 3, 1}},
      {"no versions below TLS 1.3",
       tls_construct_ctos_supported_versions,
       [](SSL* c) { c->max_proto_version = 0x303; },
       not_sent,
       {}},
      {"alpn",
       tls_construct_ctos_alpn,
       [](SSL* c) { ASSERT_EQ(SSL_set_alpn_protos(c, (const unsigned char*)"\x02h2", 3), 0); },
       1,
       {0, 16, 0, 5, 0, 3, 2, 'h', '2'}},
      {"no alpn in a renegotiation",
       tls_construct_ctos_alpn,
       [](SSL* c) {
         ASSERT_EQ(SSL_set_alpn_protos(c, (const unsigned char*)"\x02h2", 3), 0);
         c->s3->tmp.finish_md_len = 12;
         c->s3->tmp.peer_finish_md_len = 12;
       },
       not_sent,
       {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ssl_test::ssl_ptr fresh(SSL_new(ctx_.get()));
    s = fresh.get();
    r.prepare(s);
    const built b = construct(r.fn);
    EXPECT_EQ(b.result, r.result);
    EXPECT_EQ(b.out, r.out);
    if (r.fn == tls_construct_ctos_alpn) EXPECT_EQ(s->s3->alpn_sent, r.result == 1);
    if (r.fn == tls_construct_ctos_post_handshake_auth) {
      EXPECT_EQ(s->post_handshake_auth, r.result == 1 ? 1 : 0);
    }
  }
}

TEST_F(ConstructTest, AnEmptySrpUserIsAnInternalError) {
  s->srp_ctx.login = CRYPTO_strdup("", "test", 0);
  EXPECT_EQ(construct(tls_construct_ctos_srp).result, 0);
  EXPECT_EQ(alert(), SSL_AD_INTERNAL_ERROR);
}

TEST_F(ConstructTest, PointFormatsAndGroupsOnlyWithEllipticCurves) {
  const built formats = construct(tls_construct_ctos_ec_pt_formats);
  EXPECT_EQ(formats.result, 1);
  EXPECT_EQ(formats.out, (bytes{0, 11, 0, 4, 3, 0, 1, 2}));
  const built groups = construct(tls_construct_ctos_supported_groups);
  ASSERT_EQ(groups.result, 1);
  ASSERT_GE(groups.out.size(), 6u);
  EXPECT_EQ(groups.out[4] * 256u + groups.out[5] + 6, groups.out.size());
  EXPECT_EQ(groups.out[6] * 256 + groups.out[7], 29);  // x25519 first

  // A TLS 1.2 client of plain PSK suites has no use for them.
  s->max_proto_version = 0x303;
  s->psk_client_callback = [](SSL*, const char*, char*, unsigned int, unsigned char*,
                              unsigned int) -> unsigned int { return 0; };
  ASSERT_EQ(SSL_set_cipher_list(s, "PSK-AES128-CBC-SHA:DHE-PSK-AES128-GCM-SHA256"), 1);
  EXPECT_EQ(construct(tls_construct_ctos_ec_pt_formats).result, not_sent);
  EXPECT_EQ(construct(tls_construct_ctos_supported_groups).result, not_sent);
  ASSERT_EQ(SSL_set_cipher_list(s, "ECDHE-PSK-AES128-CBC-SHA"), 1);
  EXPECT_EQ(construct(tls_construct_ctos_ec_pt_formats).result, 1);
}

TEST_F(ConstructTest, SignatureAlgorithmsFromTls12On) {
  s->client_version = 0x303;
  const built b = construct(tls_construct_ctos_sig_algs);
  ASSERT_EQ(b.result, 1);
  ASSERT_GE(b.out.size(), 8u);
  EXPECT_EQ(b.out[0] * 256 + b.out[1], 13);
  EXPECT_EQ(b.out[4] * 256u + b.out[5] + 6, b.out.size());
  s->client_version = 0x302;
  EXPECT_EQ(construct(tls_construct_ctos_sig_algs).result, not_sent);
}

TEST_F(ConstructTest, TheCookieIsSentOnce) {
  s->ext.tls13_cookie = static_cast<unsigned char*>(CRYPTO_memdup("\xC0\xC1\xC2", 3, "test", 0));
  s->ext.tls13_cookie_len = 3;
  const built b = construct(tls_construct_ctos_cookie);
  EXPECT_EQ(b.result, 1);
  EXPECT_EQ(b.out, (bytes{0, 44, 0, 5, 0, 3, 0xC0, 0xC1, 0xC2}));
  EXPECT_EQ(s->ext.tls13_cookie, nullptr);
  EXPECT_EQ(construct(tls_construct_ctos_cookie).result, not_sent);
}

TEST_F(ConstructTest, SessionTicketOffers) {
  // A fresh session asks for a ticket with an empty one.
  EXPECT_EQ(construct(tls_construct_ctos_session_ticket).out, (bytes{0, 35, 0, 0}));

  // A TLS 1.2 session offers its own.
  s->session->ssl_version = 0x303;
  s->session->ext.tick = static_cast<unsigned char*>(CRYPTO_memdup("TKT", 3, "test", 0));
  s->session->ext.ticklen = 3;
  EXPECT_EQ(construct(tls_construct_ctos_session_ticket).out, (bytes{0, 35, 0, 3, 'T', 'K', 'T'}));

  // The application's data goes into the session of a new handshake.
  s->new_session = 1;
  ASSERT_TRUE(SSL_set_session_ticket_ext(s, const_cast<char*>("AB"), 2));
  EXPECT_EQ(construct(tls_construct_ctos_session_ticket).out, (bytes{0, 35, 0, 2, 'A', 'B'}));
  EXPECT_EQ(s->session->ext.ticklen, 2u);

  // A record without data asks for no extension.
  ASSERT_TRUE(SSL_set_session_ticket_ext(s, nullptr, 0));
  EXPECT_EQ(construct(tls_construct_ctos_session_ticket).result, not_sent);

  s->options |= SSL_OP_NO_TICKET;
  EXPECT_EQ(construct(tls_construct_ctos_session_ticket).result, not_sent);
}

TEST_F(ConstructTest, PaddingFillsTheMessageTo512Bytes) {
  s->options |= SSL_OP_TLSEXT_PADDING;
  struct row {
    std::size_t written;
    std::size_t padding;  // body bytes; 0: no extension
  };
  for (const row& r : {row{300, 208}, row{509, 1}, row{508, 1}, row{507, 1}, row{506, 2},
                       row{256, 252}, row{255, 0}, row{512, 0}}) {
    SCOPED_TRACE(r.written);
    const built b = construct(tls_construct_ctos_padding, SSL_EXT_CLIENT_HELLO, r.written);
    EXPECT_EQ(b.result, 1);
    if (r.padding == 0) {
      EXPECT_TRUE(b.out.empty());
    } else {
      EXPECT_EQ(b.out, cat({0, 21, static_cast<unsigned char>(r.padding >> 8),
                            static_cast<unsigned char>(r.padding)},
                           bytes(r.padding, 0)));
    }
  }
  // A TLS 1.3 ticket of 200 bytes with SHA-256 will follow: 15 + 200 + 32
  // more, so 10 bytes written so far leave 255 to fill.
  ticket_session(200, 0, 0);
  const built b = construct(tls_construct_ctos_padding, SSL_EXT_CLIENT_HELLO, 10);
  EXPECT_EQ(b.out.size(), 4u + 512 - 257 - 4);

  s->options &= ~SSL_OP_TLSEXT_PADDING;
  EXPECT_EQ(construct(tls_construct_ctos_padding, SSL_EXT_CLIENT_HELLO, 300).result, not_sent);
}

TEST_F(ConstructTest, KeyShareOfTheFirstGroup) {
  const built b = construct(tls_construct_ctos_key_share);
  ASSERT_EQ(b.result, 1);
  // list, x25519, its 32 bytes
  ASSERT_EQ(b.out.size(), 4u + 2 + 4 + 32);
  EXPECT_EQ(bytes(b.out.begin(), b.out.begin() + 10), (bytes{0, 51, 0, 38, 0, 36, 0, 29, 0, 32}));
  EXPECT_EQ(s->s3->group_id, 29);
  EXPECT_NE(s->s3->tmp.pkey, nullptr);

  // A second ClientHello keeps the key only after a HelloRetryRequest
  // that kept the group.
  EXPECT_EQ(construct(tls_construct_ctos_key_share).result, 0);
  EXPECT_EQ(alert(), SSL_AD_INTERNAL_ERROR);
}

TEST_F(ConstructTest, KeyShareForTheGroupAskedFor) {
  s->s3->group_id = 23;
  const built b = construct(tls_construct_ctos_key_share);
  ASSERT_EQ(b.result, 1);
  ASSERT_EQ(b.out.size(), 4u + 2 + 4 + 65);
  EXPECT_EQ(b.out[6] * 256 + b.out[7], 23);
  EXPECT_EQ(b.out[10], 4);  // uncompressed point
}

TEST_F(ConstructTest, TicketAgeIsObfuscatedAndUnderestimated) {
  struct row {
    std::int32_t age;
    std::uint32_t age_add;
    std::uint32_t sent;
  };
  for (const row& r : {row{10, 5, 9005}, row{0, 77, 77}, row{1, 0xFFFFFFFF, 0xFFFFFFFF}}) {
    SCOPED_TRACE(r.age);
    ssl_test::ssl_ptr fresh(SSL_new(ctx_.get()));
    s = fresh.get();
    s->session = SSL_SESSION_new();
    ticket_session(5, r.age, r.age_add);
    const built b = construct(tls_construct_ctos_psk);
    ASSERT_EQ(b.result, 1);
    const bytes head = cat(
        cat({0, 41, 0, 48, 0, 11, 0, 5}, bytes(5, 0x7C)),
        {static_cast<unsigned char>(r.sent >> 24), static_cast<unsigned char>(r.sent >> 16),
         static_cast<unsigned char>(r.sent >> 8), static_cast<unsigned char>(r.sent), 0, 33, 32});
    ASSERT_EQ(b.out.size(), head.size() + 32);
    EXPECT_EQ(bytes(b.out.begin(), b.out.begin() + head.size()), head);
    EXPECT_EQ(s->ext.tick_identity, 1);
    // The binder signs everything before the binder list.
    EXPECT_TRUE(binder_verifies(s, b.out, 17, 20, s->session, 0));
    EXPECT_FALSE(binder_verifies(s, b.out, 16, 20, s->session, 0));
  }
}

TEST_F(ConstructTest, TicketAndExternalPskTogether) {
  ticket_session(4, 0, 0);
  s->psksession = SSL_SESSION_new();
  s->psksession->ssl_version = 0x304;
  s->psksession->cipher = s->session->cipher;
  std::memset(s->psksession->master_key, 0x44, 32);
  s->psksession->master_key_length = 32;
  s->psksession_id = static_cast<unsigned char*>(CRYPTO_memdup("id", 2, "test", 0));
  s->psksession_id_len = 2;
  const built b = construct(tls_construct_ctos_psk);
  ASSERT_EQ(b.result, 1);
  const bytes head = cat(cat({0, 41, 0, 2 + 18 + 2 + 66, 0, 18, 0, 4}, bytes(4, 0x7C)),
                         {0, 0, 0, 0, 0, 2, 'i', 'd', 0, 0, 0, 0, 0, 66, 32});
  ASSERT_EQ(b.out.size(), head.size() + 32 + 1 + 32);
  EXPECT_EQ(bytes(b.out.begin(), b.out.begin() + head.size()), head);
  EXPECT_EQ(b.out[head.size() + 32], 32);
  EXPECT_EQ(s->ext.tick_identity, 2);
  EXPECT_TRUE(binder_verifies(s, b.out, 24, 27, s->session, 0));
  EXPECT_TRUE(binder_verifies(s, b.out, 24, 60, s->psksession, 1));
}

TEST_F(ConstructTest, NoPreSharedKeyWithoutAUsableTicket) {
  // Older than its lifetime.
  ticket_session(5, 100, 0);
  s->session->ext.tick_lifetime_hint = 50;
  EXPECT_EQ(construct(tls_construct_ctos_psk).result, not_sent);
  EXPECT_EQ(s->ext.tick_identity, 0);
  // Not TLS 1.3.
  s->session->ext.tick_lifetime_hint = 7200;
  s->session->ssl_version = 0x303;
  EXPECT_EQ(construct(tls_construct_ctos_psk).result, not_sent);
}

TEST_F(ConstructTest, EarlyDataWithTheSessionsNameAndProtocol) {
  ticket_session(4, 0, 0);
  s->session->ext.max_early_data = 1000;
  s->early_data_state = SSL_EARLY_DATA_CONNECTING;
  s->session->ext.hostname = CRYPTO_strdup("a.example", "test", 0);
  s->ext.hostname = CRYPTO_strdup("b.example", "test", 0);
  EXPECT_EQ(construct(tls_construct_ctos_early_data).result, 0);
  EXPECT_EQ(alert(), SSL_AD_INTERNAL_ERROR);
  EXPECT_EQ(reason(), SSL_R_INCONSISTENT_EARLY_DATA_SNI);
}

TEST_F(ConstructTest, EarlyDataOffered) {
  ticket_session(4, 0, 0);
  s->session->ext.max_early_data = 1000;
  s->session->ext.alpn_selected = static_cast<unsigned char*>(CRYPTO_memdup("h2", 2, "test", 0));
  s->session->ext.alpn_selected_len = 2;
  ASSERT_EQ(SSL_set_alpn_protos(s, (const unsigned char*)"\x08http/1.1\x02h2", 12), 0);

  // Only while connecting.
  EXPECT_EQ(construct(tls_construct_ctos_early_data).result, not_sent);
  EXPECT_EQ(s->max_early_data, 0u);

  s->early_data_state = SSL_EARLY_DATA_CONNECTING;
  const built b = construct(tls_construct_ctos_early_data);
  EXPECT_EQ(b.result, 1);
  EXPECT_EQ(b.out, (bytes{0, 42, 0, 0}));
  EXPECT_EQ(s->max_early_data, 1000u);
  EXPECT_EQ(s->ext.early_data, SSL_EARLY_DATA_REJECTED);
  EXPECT_EQ(s->ext.early_data_ok, 1);

  // The session's protocol must be among those offered.
  ASSERT_EQ(SSL_set_alpn_protos(s, (const unsigned char*)"\x02h3", 3), 0);
  EXPECT_EQ(construct(tls_construct_ctos_early_data).result, 0);
  EXPECT_EQ(reason(), SSL_R_INCONSISTENT_EARLY_DATA_ALPN);
}

TEST_F(ConstructTest, ExternalPskFromTheOlderCallback) {
  s->psk_client_callback = [](SSL*, const char* hint, char* identity, unsigned int max_identity,
                              unsigned char* psk, unsigned int max_psk) -> unsigned int {
    EXPECT_EQ(hint, nullptr);
    EXPECT_EQ(max_identity, 128u);
    EXPECT_EQ(max_psk, 256u);
    std::strcpy(identity, "client1");
    std::memset(psk, 0x42, 32);
    return 32;
  };
  EXPECT_EQ(construct(tls_construct_ctos_early_data).result, not_sent);
  ASSERT_NE(s->psksession, nullptr);
  EXPECT_EQ(s->psksession->ssl_version, 0x304);
  EXPECT_EQ(s->psksession->master_key_length, 32u);
  static const unsigned char aes128gcm[] = {0x13, 0x01};
  EXPECT_EQ(s->psksession->cipher, SSL_find_cipher_by_bytes(s, aes128gcm));
  EXPECT_EQ(bytes(s->psksession_id, s->psksession_id + s->psksession_id_len), text("client1"));

  s->psk_client_callback = [](SSL*, const char*, char*, unsigned int, unsigned char*,
                              unsigned int) -> unsigned int { return 257; };
  EXPECT_EQ(construct(tls_construct_ctos_early_data).result, 0);
  EXPECT_EQ(alert(), SSL_AD_HANDSHAKE_FAILURE);
}

TEST_F(ConstructTest, StatusRequestWithResponderIds) {
  EXPECT_EQ(construct(tls_construct_ctos_status_request).result, not_sent);
  s->ext.status_type = 1;
  EXPECT_EQ(construct(tls_construct_ctos_status_request).out, (bytes{0, 5, 0, 5, 1, 0, 0, 0, 0}));

  // A responder named by its key hash: [2] { OCTET STRING (20 bytes) }.
  const bytes id_der = cat({0xA2, 0x16, 0x04, 0x14}, bytes(20, 0x99));
  const unsigned char* p = id_der.data();
  OCSP_RESPID* id = d2i_OCSP_RESPID(nullptr, &p, static_cast<long>(id_der.size()));
  ASSERT_NE(id, nullptr);
  s->ext.ocsp.ids = sk_OCSP_RESPID_new_null();
  sk_OCSP_RESPID_push(s->ext.ocsp.ids, id);
  const built b = construct(tls_construct_ctos_status_request);
  EXPECT_EQ(b.result, 1);
  EXPECT_EQ(b.out, cat(cat({0, 5, 0, 31, 1, 0, 26, 0, 24}, id_der), {0, 0}));
  // Not for the certificates of a TLS 1.3 Certificate message.
  BUF_MEM* buf = BUF_MEM_new();
  WPACKET pkt;
  ASSERT_TRUE(WPACKET_init(&pkt, buf));
  EXPECT_EQ(tls_construct_ctos_status_request(s, &pkt, SSL_EXT_TLS1_3_CERTIFICATE,
                                              reinterpret_cast<X509*>(1), 0),
            not_sent);
  WPACKET_cleanup(&pkt);
  BUF_MEM_free(buf);
}

}  // namespace
}  // namespace ext_clnt_test
