// The pre-shared key callbacks of our client and server for a peer that
// knows one identity and one key, the key in hexadecimal as the peers'
// command lines and key files take it.
#pragma once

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

}  // namespace qz_test
