/*
 * Drives the choice of a signature scheme for this side's own key. A connection record gets keys
 * in its certificate slots and a list of peer codes, the shared list is computed from them, and
 * tls_choose_sigalg leaves its pick in s3.tmp.sigalg and the slot in s3.tmp.cert. The order
 * matters: the peer list has to be in place before the shared list is computed, and the shared
 * list before the choice. TLS 1.3, TLS 1.2 and older versions decide differently, so the cases are
 * split by version, and a last test reads the lists back by index.
 */
#include <gtest/gtest.h>

#include "support/raised_error.h"
#include "tests/ssl/sigalgs_fixture.h"

namespace {

using sigalgs_test::codes;
using sigalgs_test::pkey_ptr;
using sigalgs_test::SigalgsTest;
using sigalgs_test::test_conn;

using ssl_test::x509_ptr;

// A key with its self-signed certificate.
struct credential {
  // Both members own a reference. install() takes further ones, so a credential and a connection
  // may be released in either order.
  pkey_ptr key;
  x509_ptr cert;
};

credential rsa_credential(int bits, int type = EVP_PKEY_RSA) {
  credential c{sigalgs_test::rsa_key(bits, type), nullptr};
  // Signed with SHA-256 whatever the key size; for a plain RSA key this gives a PKCS#1 signature,
  // code 0x0401, on which the certificate-list test relies.
  c.cert.reset(sigalgs_test::self_signed(c.key.get(), EVP_sha256()));
  return c;
}

credential ec_credential(int curve) {
  credential c{sigalgs_test::ec_key(curve), nullptr};
  c.cert.reset(sigalgs_test::self_signed(c.key.get(), EVP_sha256()));
  return c;
}

// Chooses on a server whose peer sent peer; the chosen code or 0.
std::uint16_t chosen(test_conn& conn, const codes& peer, int fatalerrs = 1, int* result = nullptr) {
  // The peer list is replaced and the shared list computed anew on each call, so one connection
  // can serve several choices in a row.
  conn.set_peer_sigalgs(peer);
  EXPECT_EQ(tls1_set_shared_sigalgs(conn.get()), 1);
  const int r = tls_choose_sigalg(conn.get(), fatalerrs);
  if (result != nullptr) *result = r;
  // 0 stands for no scheme. The return value of the choice is kept apart in result, because with
  // fatalerrs 0 the call can return 1 and still choose nothing.
  return conn.s3.tmp.sigalg != nullptr ? conn.s3.tmp.sigalg->sigalg : 0;
}

void expect_raised(int reason) {
  // The queue is emptied after the comparison; otherwise a later check for an empty queue would
  // trip over this expected error.
  EXPECT_EQ(qz_test::first_raised_error(),
            (qz_test::raised_error{ERR_LIB_SSL, SSL_F_TLS_CHOOSE_SIGALG, reason,
                                   "ssl/t1_sigalgs_choose"}));
  ERR_clear_error();
}

TEST_F(SigalgsTest, Tls13ChoiceFollowsKeysCurvesAndSizes) {
  // 1024 bits are 128 bytes and 1040 bits are 130 bytes, so the two keys lie on either side of the
  // PSS limit tested below.
  credential rsa1024 = rsa_credential(1024);
  credential rsa1040 = rsa_credential(1040);
  credential p384 = ec_credential(NID_secp384r1);

  // An RSA key only, and a client with ECDSA and PKCS#1 schemes only.
  test_conn server(tlsv1_3_method(), true);
  server.install(rsa1024.cert.get(), rsa1024.key.get());
  int result = 0;
  // 0x0403 needs an EC key, and TLS 1.3 does not sign handshakes with PKCS#1 (0x0401, 0x0501), so
  // nothing fits the RSA key. With fatalerrs 1 that means a return of 0 and a queued error.
  EXPECT_EQ(chosen(server, {0x0403, 0x0401, 0x0501}, 1, &result), 0);
  EXPECT_EQ(result, 0);
  expect_raised(SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM);
  EXPECT_EQ(chosen(server, {0x0403, 0x0401}, 0, &result), 0);
  EXPECT_EQ(result, 1) << "without fatal errors a failed choice is no failure";
  EXPECT_EQ(ERR_peek_error(), 0u);

  // PSS with SHA-512 needs a modulus of 130 bytes.
  EXPECT_EQ(chosen(server, {0x0806, 0x0804}), 0x0804);
  // A choice also records who signs: s3.tmp.cert and the holder's current key both point at the
  // slot afterwards.
  EXPECT_EQ(server.s3.tmp.cert, &server.ssl.cert->pkeys[SSL_PKEY_RSA]);
  EXPECT_EQ(server.ssl.cert->key, server.s3.tmp.cert);
  // Replaces the smaller key in the same slot. SHA-512 with a salt of digest length takes 2 * 64 +
  // 2 = 130 bytes, which 1040 bits just meet, so the peer's first code now wins; with 128 bytes it
  // was passed over for SHA-256, which takes 66.
  server.install(rsa1040.cert.get(), rsa1040.key.get());
  EXPECT_EQ(chosen(server, {0x0806, 0x0804}), 0x0806);
  int nid = 0;
  EXPECT_EQ(SSL_get_signature_type_nid(server.get(), &nid), 1);
  // The type reported is that of the scheme and not of the key: a plain RSA key signing with an
  // rsae scheme counts as RSA-PSS.
  EXPECT_EQ(nid, EVP_PKEY_RSA_PSS);

  // An EC key signs only with the scheme of its curve.
  server.install(p384.cert.get(), p384.key.get());
  // The RSA pair is still installed, so 0x0804 would work too; 0x0503 wins by coming earlier in
  // the peer's list. 0x0403 is bound to P-256 and fails for this P-384 key.
  EXPECT_EQ(chosen(server, {0x0403, 0x0503, 0x0804}), 0x0503);
  EXPECT_EQ(server.s3.tmp.cert, &server.ssl.cert->pkeys[SSL_PKEY_ECC]);
  // Searches the shared list left by the choice above, but for the key passed in and not for the
  // slots: both EC codes are skipped for an RSA key.
  EXPECT_EQ(tls13_find_sigalg(server.get(), rsa1040.cert.get(), rsa1040.key.get()),
            tls1_lookup_sigalg(0x0804));
}

TEST_F(SigalgsTest, CertificateSignatureListAndMandatoryDigests) {
  credential rsa = rsa_credential(1024);
  test_conn server(tlsv1_3_method(), true);
  server.install(rsa.cert.get(), rsa.key.get());
  const SIGALG_LOOKUP* rsae = tls1_lookup_sigalg(0x0804);
  EXPECT_EQ(tls1_cert_usable_for_sigalg(server.get(), rsae, rsa.cert.get(), rsa.key.get()), 1);
  // The certificate is signed with SHA-256 and PKCS#1.
  server.set_peer_cert_sigalgs({0x0501, 0x0804});
  // 0x0501 has the right padding but SHA-384, and 0x0804 has SHA-256 but PSS padding. Neither
  // matches the certificate's own signature, so the certificate is unusable although its key could
  // sign.
  EXPECT_EQ(tls1_cert_usable_for_sigalg(server.get(), rsae, rsa.cert.get(), rsa.key.get()), 0);
  server.set_peer_cert_sigalgs({0x0501, 0x0401});
  EXPECT_EQ(tls1_cert_usable_for_sigalg(server.get(), rsae, rsa.cert.get(), rsa.key.get()), 1);
  // The two lists are matched separately: the handshake signature uses PSS while the certificate
  // itself carries PKCS#1.
  EXPECT_EQ(chosen(server, {0x0804}), 0x0804);

  // A PSS key restricted to SHA-256 signs nothing else.
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA_PSS, nullptr);
  EVP_PKEY* restricted = nullptr;
  ASSERT_EQ(EVP_PKEY_keygen_init(ctx), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "rsa_keygen_bits", "1024"), 1);
  ASSERT_EQ(EVP_PKEY_CTX_ctrl_str(ctx, "rsa_pss_keygen_md", "SHA256"), 1);
  ASSERT_EQ(EVP_PKEY_keygen(ctx, &restricted), 1);
  EVP_PKEY_CTX_free(ctx);
  pkey_ptr pss(restricted);
  // A new connection, because server still holds the certificate-signature list set above.
  test_conn plain(tlsv1_3_method(), true);
  // No certificate is passed, so the key alone decides. 0x0809 is PSS with SHA-256 and 0x080a with
  // SHA-384.
  EXPECT_EQ(tls1_cert_usable_for_sigalg(plain.get(), tls1_lookup_sigalg(0x0809), nullptr, pss.get()), 1);
  EXPECT_EQ(tls1_cert_usable_for_sigalg(plain.get(), tls1_lookup_sigalg(0x080a), nullptr, pss.get()), 0);
  EXPECT_EQ(ERR_peek_error(), 0u) << "the digest query leaves no error";
}

TEST_F(SigalgsTest, Tls12ChoiceBySuiteSlotsAndDefaults) {
  credential rsa = rsa_credential(1024);
  credential p256 = ec_credential(NID_prime256v1);
  // The connections below keep a pointer to this record, so a change of auth_mask takes effect at
  // their next choice, and the record has to outlive them.
  SSL_CIPHER suite{};
  suite.auth_mask = SSL_aRSA;
  suite.kx_mask = 0x4;  // ECDHE

  test_conn server(tlsv1_2_method(), true);
  server.s3.tmp.new_cipher = &suite;
  server.install(rsa.cert.get(), rsa.key.get());
  server.install(p256.cert.get(), p256.key.get());
  // A slot signs only once its chain was found valid.
  int result = 0;
  // Both keys are installed, but valid_flags are still the zeros of a new connection.
  EXPECT_EQ(chosen(server, {0x0403, 0x0401}, 1, &result), 0);
  expect_raised(SSL_R_NO_SUITABLE_SIGNATURE_ALGORITHM);
  server.s3.tmp.valid_flags[SSL_PKEY_RSA] = CERT_PKEY_VALID;
  server.s3.tmp.valid_flags[SSL_PKEY_ECC] = CERT_PKEY_VALID;
  EXPECT_EQ(chosen(server, {0x0403, 0x0401}), 0x0401) << "the suite's authentication decides";
  suite.auth_mask = SSL_aECDSA;
  EXPECT_EQ(chosen(server, {0x0401, 0x0403}), 0x0403);
  EXPECT_EQ(server.ssl.cert->key, &server.ssl.cert->pkeys[SSL_PKEY_ECC]);

  // No list from the peer: the slot's default, if this side offers it.
  CRYPTO_free(server.s3.tmp.peer_sigalgs, __FILE__, __LINE__);
  // The destructor frees this pointer too, so it has to be null after the free above.
  server.s3.tmp.peer_sigalgs = nullptr;
  server.s3.tmp.peer_sigalgslen = 0;
  suite.auth_mask = SSL_aRSA;
  EXPECT_EQ(tls_choose_sigalg(server.get(), 1), 1);
  // Code 0x0201, RSA with SHA-1, is the TLS 1.2 default when the peer names no schemes. Once the
  // configured list below is just 0x0401, that default is no longer offered and the choice fails
  // with another reason than an empty match.
  EXPECT_EQ(server.s3.tmp.sigalg, tls1_lookup_sigalg(0x0201));
  server.set_conf({0x0401});
  EXPECT_EQ(tls_choose_sigalg(server.get(), 1), 0);
  expect_raised(SSL_R_WRONG_SIGNATURE_TYPE);

  // Suites without certificate authentication need nothing.
  suite.auth_mask = SSL_aNULL;
  // Success without a scheme: the type query that follows then has nothing to report and returns
  // 0.
  EXPECT_EQ(tls_choose_sigalg(server.get(), 1), 1);
  EXPECT_EQ(server.s3.tmp.sigalg, nullptr);
  int nid = 0;
  EXPECT_EQ(SSL_get_signature_type_nid(server.get(), &nid), 0);

  // Before TLS 1.2: the legacy RSA scheme.
  test_conn old(tlsv1_1_method(), true);
  suite.auth_mask = SSL_aRSA;
  old.s3.tmp.new_cipher = &suite;
  old.install(rsa.cert.get(), rsa.key.get());
  // No slot is marked valid here and no shared list was computed; before TLS 1.2 the choice needs
  // neither.
  EXPECT_EQ(tls_choose_sigalg(old.get(), 1), 1);
  EXPECT_EQ(old.s3.tmp.sigalg, tls1_legacy_rsa_sigalg());

  // A client signs with its current slot, or not at all.
  test_conn client(tlsv1_2_method(), false);
  client.s3.tmp.new_cipher = &suite;
  EXPECT_EQ(chosen(client, {0x0401, 0x0403}), 0);
  client.install(p256.cert.get(), p256.key.get());
  // install() fills a slot without making it the current one. The suite still asks for RSA, yet
  // the client's current slot decides, and the peer's first code 0x0401 is passed over.
  client.ssl.cert->key = &client.ssl.cert->pkeys[SSL_PKEY_ECC];
  EXPECT_EQ(chosen(client, {0x0401, 0x0403}), 0x0403);
}

TEST_F(SigalgsTest, ListQueries) {
  test_conn conn(tlsv1_2_method(), true);
  int sign = -1, hash = -1, signhash = -1;
  unsigned char rsig = 0, rhash = 0;
  EXPECT_EQ(SSL_get_sigalgs(conn.get(), -1, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(SSL_get_shared_sigalgs(conn.get(), 0, &sign, nullptr, nullptr, nullptr, nullptr), 0);

  // The unknown 0x1234 stays in the received list, which counts 3, but drops out of the shared
  // list, which counts 2.
  conn.set_peer_sigalgs({0x0403, 0x1234, 0x0804});
  ASSERT_EQ(tls1_set_shared_sigalgs(conn.get()), 1);
  EXPECT_EQ(SSL_get_sigalgs(conn.get(), -1, &sign, nullptr, nullptr, nullptr, nullptr), 3);
  EXPECT_EQ(sign, -1) << "a negative index fills nothing";
  EXPECT_EQ(SSL_get_sigalgs(conn.get(), 1, &sign, &hash, &signhash, &rsig, &rhash), 3);
  EXPECT_EQ(sign, NID_undef);
  EXPECT_EQ(hash, NID_undef);
  EXPECT_EQ(signhash, NID_undef);
  // Even a code without a table entry reports its raw bytes: the low one in rsig, the high one in
  // rhash.
  EXPECT_EQ(rsig, 0x34);
  EXPECT_EQ(rhash, 0x12);
  EXPECT_EQ(SSL_get_sigalgs(conn.get(), 0, &sign, &hash, &signhash, &rsig, &rhash), 3);
  EXPECT_EQ(sign, EVP_PKEY_EC);
  EXPECT_EQ(hash, NID_sha256);
  EXPECT_EQ(signhash, NID_ecdsa_with_SHA256);
  EXPECT_EQ(SSL_get_sigalgs(conn.get(), 3, &sign, nullptr, nullptr, nullptr, nullptr), 0);

  // Unlike the received-list query, this one answers a negative index with 0 and not with the
  // count.
  EXPECT_EQ(SSL_get_shared_sigalgs(conn.get(), -1, &sign, nullptr, nullptr, nullptr, nullptr), 0);
  // Index 1 is 0x0804, as the unknown code between the two is gone. PSS has no single NID for
  // signature and digest together, hence NID_undef below.
  EXPECT_EQ(SSL_get_shared_sigalgs(conn.get(), 1, &sign, &hash, &signhash, &rsig, &rhash), 2);
  EXPECT_EQ(sign, EVP_PKEY_RSA_PSS);
  EXPECT_EQ(hash, NID_sha256);
  EXPECT_EQ(signhash, NID_undef);
  EXPECT_EQ(rsig, 0x04);
  EXPECT_EQ(rhash, 0x08);
  EXPECT_EQ(SSL_get_shared_sigalgs(conn.get(), 2, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  int nid = 0;
  EXPECT_EQ(SSL_get_peer_signature_type_nid(conn.get(), &nid), 0);
}

}  // namespace
