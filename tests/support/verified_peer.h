// Our end of a certificate handshake with certtool's certificates: their
// files, a context that presents a leaf and verifies its peer against a CA,
// and the check that the peer presented the expected certificate and it
// verified.
// A test that calls through the interface includes its call forms first.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/queued_error.h"
#include "tests/crypto/x509/certtool_fixtures.h"
#include "tolvane/evp.h"
#include "tolvane/ssl.h"
#include "tolvane/x509.h"

namespace qz_test {

inline X509* fixture_certificate(const std::string& name) {
  const x509_test::bytes der = x509_test::read_bytes(x509_test::fixture_dir() + name + ".der");
  const unsigned char* p = der.data();
  return d2i_X509(nullptr, &p, static_cast<long>(der.size()));
}

inline EVP_PKEY* fixture_private_key(const std::string& name) {
  const x509_test::bytes der = x509_test::read_bytes(x509_test::fixture_dir() + name + ".der");
  const unsigned char* p = der.data();
  return d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der.size()));
}

inline std::string fixture_pem(const std::string& name) {
  return x509_test::fixture_dir() + name + ".pem";
}

// The context presents the named leaf with its key ("<leaf>-key").
inline void present_fixture_leaf(SSL_CTX* ctx, const std::string& leaf) {
  X509* x = fixture_certificate(leaf);
  EVP_PKEY* k = fixture_private_key(leaf + "-key");
  EXPECT_EQ(SSL_CTX_use_certificate(ctx, x), 1) << first_queued_error();
  EXPECT_EQ(SSL_CTX_use_PrivateKey(ctx, k), 1) << first_queued_error();
  X509_free(x);
  EVP_PKEY_free(k);
}

// The context verifies its peer with `mode` against a kind's CA ("ecdsa"
// for "ecdsa-ca").
inline void trust_fixture_ca(SSL_CTX* ctx, const std::string& kind, int mode) {
  X509* ca = fixture_certificate(kind + "-ca");
  EXPECT_EQ(X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), ca), 1);
  X509_free(ca);
  SSL_CTX_set_verify(ctx, mode, nullptr);
}

// A context of one version that presents a leaf ("ecdsa-leaf", with its
// key "ecdsa-leaf-key") when named and verifies its peer against a kind's
// CA ("ecdsa" for "ecdsa-ca") with `mode` when named.
inline SSL_CTX* certificate_context(bool server, int version, const char* ciphers,
                                    const char* presented, const char* trusted, int mode) {
  SSL_CTX* ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
  EXPECT_NE(ctx, nullptr);
  EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, version, nullptr), 1);
  EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MAX_PROTO_VERSION, version, nullptr), 1);
  if (ciphers != nullptr) EXPECT_EQ(SSL_CTX_set_cipher_list(ctx, ciphers), 1);
  if (presented != nullptr) present_fixture_leaf(ctx, presented);
  if (trusted != nullptr) trust_fixture_ca(ctx, trusted, mode);
  return ctx;
}

// The peer presented the named certificate and it verified.
inline void expect_verified_peer(SSL* s, const std::string& name) {
  X509* peer = SSL_get_peer_certificate(s);
  ASSERT_NE(peer, nullptr);
  X509* expected = fixture_certificate(name);
  EXPECT_EQ(X509_cmp(peer, expected), 0);
  X509_free(expected);
  X509_free(peer);
  EXPECT_EQ(SSL_get_verify_result(s), 0);
}

}  // namespace qz_test
