// The pre-shared key callbacks of our client and server for a peer that
// knows one identity and one key, the key in hexadecimal as the peers'
// command lines and key files take it.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tolvane/ssl.h"

namespace qz_test {

inline std::vector<unsigned char> key_from_hex(const char* hex) {
  std::vector<unsigned char> key;
  for (const char* p = hex; *p != '\0'; p += 2) {
    key.push_back(static_cast<unsigned char>(std::stoi(std::string(p, 2), nullptr, 16)));
  }
  return key;
}

template <const char* Identity, const char* KeyHex>
unsigned int psk_client_callback(SSL*, const char*, char* identity, unsigned int max_identity,
                                 unsigned char* psk, unsigned int max_psk) {
  const std::vector<unsigned char> key = key_from_hex(KeyHex);
  const std::size_t identity_size = std::strlen(Identity) + 1;
  if (max_identity < identity_size || max_psk < key.size()) return 0;
  std::memcpy(identity, Identity, identity_size);
  std::memcpy(psk, key.data(), key.size());
  return static_cast<unsigned int>(key.size());
}

template <const char* Identity, const char* KeyHex>
unsigned int psk_server_callback(SSL*, const char* identity, unsigned char* psk,
                                 unsigned int max_psk) {
  const std::vector<unsigned char> key = key_from_hex(KeyHex);
  if (std::strcmp(identity, Identity) != 0 || max_psk < key.size()) return 0;
  std::memcpy(psk, key.data(), key.size());
  return static_cast<unsigned int>(key.size());
}

// A context of one version with the callback of its role; a server takes
// the DH group that fits a DHE-PSK suite's strength. A test that calls
// through the interface includes its call forms first.
template <const char* Identity, const char* KeyHex>
SSL_CTX* psk_context(bool server, int version, const char* ciphers, const char* suites,
                     unsigned long options) {
  SSL_CTX* ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
  EXPECT_NE(ctx, nullptr);
  EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MIN_PROTO_VERSION, version, nullptr), 1);
  EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_MAX_PROTO_VERSION, version, nullptr), 1);
  if (ciphers != nullptr) EXPECT_EQ(SSL_CTX_set_cipher_list(ctx, ciphers), 1);
  if (suites != nullptr) EXPECT_EQ(SSL_CTX_set_ciphersuites(ctx, suites), 1);
  SSL_CTX_set_options(ctx, options);
  if (server) {
    EXPECT_EQ(SSL_CTX_ctrl(ctx, SSL_CTRL_SET_DH_AUTO, 1, nullptr), 1);
    SSL_CTX_set_psk_server_callback(ctx, (psk_server_callback<Identity, KeyHex>));
  } else {
    SSL_CTX_set_psk_client_callback(ctx, (psk_client_callback<Identity, KeyHex>));
  }
  return ctx;
}

}  // namespace qz_test
