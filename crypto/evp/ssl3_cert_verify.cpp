/*
 * Runs the keyed two-pass construction over hash states supplied by the caller. The first pass
 * closes the running hashes with the secret and one pad; the states are then restarted and fed the
 * secret, the other pad and the first digests. They are left open for the caller's final.
 */
#include "crypto/evp/ssl3_cert_verify.h"

#include <cstring>

#include "tolvane/crypto.h"

namespace {

constexpr int md5_pad_length = 48;
constexpr int sha1_pad_length = 40;

// One buffer serves both hashes: MD5 takes all 48 bytes, SHA-1 the first 40.
bool feed_pad(MD5_CTX* md5, SHA_CTX* sha1, unsigned char value) {
  unsigned char pad[md5_pad_length];
  std::memset(pad, value, sizeof pad);
  return (md5 == nullptr || MD5_Update(md5, pad, md5_pad_length)) &&
         SHA1_Update(sha1, pad, sha1_pad_length);
}

bool feed_secret(MD5_CTX* md5, SHA_CTX* sha1, const unsigned char* ms) {
  return (md5 == nullptr || MD5_Update(md5, ms, ssl3_master_secret_length)) &&
         SHA1_Update(sha1, ms, ssl3_master_secret_length);
}

bool restart(MD5_CTX* md5, SHA_CTX* sha1) {
  return (md5 == nullptr || MD5_Init(md5)) && SHA1_Init(sha1);
}

}  // namespace

int ssl3_cert_verify_states(MD5_CTX* md5, SHA_CTX* sha1, const unsigned char* ms) {
  unsigned char md5_inner[MD5_DIGEST_LENGTH];
  unsigned char sha1_inner[SHA_DIGEST_LENGTH];
  // The chain stops at the first failing step, leaving the states half fed; after a 0 they must
  // not be finalised as a result.
  const bool ok = feed_secret(md5, sha1, ms) && feed_pad(md5, sha1, 0x36) &&
                  (md5 == nullptr || MD5_Final(md5_inner, md5)) && SHA1_Final(sha1_inner, sha1) &&
                  restart(md5, sha1) && feed_secret(md5, sha1, ms) && feed_pad(md5, sha1, 0x5c) &&
                  (md5 == nullptr || MD5_Update(md5, md5_inner, sizeof md5_inner)) &&
                  SHA1_Update(sha1, sha1_inner, sizeof sha1_inner);
  // Reached on failure too, so the inner digests never stay on the stack.
  TOLVANE_cleanse(md5_inner, sizeof md5_inner);
  TOLVANE_cleanse(sha1_inner, sizeof sha1_inner);
  return ok ? 1 : 0;
}
