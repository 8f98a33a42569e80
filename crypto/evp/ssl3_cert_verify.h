// The SSL 3.0 certificate-verify hash (RFC 6101 section 5.6.8): turns
// running MD5 and SHA-1 states that hold the handshake messages into the
// inner and outer hashes, so that their next final gives the hash.
#pragma once

#include "crypto/evp/evp_local.h"
#include "tolvane/md5.h"
#include "tolvane/sha.h"

inline constexpr int ssl3_master_secret_length = 48;

// md5 is none for the SHA-1 record. Returns 1, or 0 when a step failed.
int ssl3_cert_verify_states(MD5_CTX* md5, SHA_CTX* sha1, const unsigned char* master_secret);

// The control of the records that offer it: -2 for any other command, 0
// without a context or for a master secret that is not 48 bytes long.
// states(ctx) gives the MD5 state (none for SHA-1) and the SHA-1 state.
template <class StateOf>
int ssl3_master_secret_ctrl(EVP_MD_CTX* ctx, int cmd, int mslen, void* ms, StateOf states) {
  if (cmd != EVP_CTRL_SSL3_MASTER_SECRET) return -2;
  if (ctx == nullptr || mslen != ssl3_master_secret_length) return 0;
  auto [md5, sha1] = states(ctx);
  return ssl3_cert_verify_states(md5, sha1, static_cast<const unsigned char*>(ms));
}
