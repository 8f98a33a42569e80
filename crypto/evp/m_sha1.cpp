// The SHA-1 and SHA-2 records.
#include <utility>

#include "crypto/evp/evp_md_glue.h"
#include "crypto/evp/ssl3_cert_verify.h"
#include "crypto/sha/sha_local.h"

namespace {

// Every record here carries this flag, so a new SHA-2 variant should pass it too.
constexpr unsigned long absent = EVP_MD_FLAG_DIGALGID_ABSENT;

// Uses the same helper as the joint MD5 and SHA-1 digest, but gives null for the MD5 context
// because this record's state is a lone SHA_CTX.
int sha1_ctrl(EVP_MD_CTX* ctx, int cmd, int mslen, void* ms) {
  return ssl3_master_secret_ctrl(ctx, cmd, mslen, ms, [](EVP_MD_CTX* c) {
    return std::pair<MD5_CTX*, SHA_CTX*>{nullptr, md_state<SHA_CTX>(c)};
  });
}

// md_record takes no control function, so the finished record is patched here, still at compile
// time.
constexpr EVP_MD sha1_record() {
  EVP_MD md = md_record<SHA_CTX, SHA1_Init, SHA1_Update, SHA1_Final>(
      64 /* SHA1 */, 65 /* RSA-SHA1 */, SHA_DIGEST_LENGTH, absent, SHA_CBLOCK);
  md.md_ctrl = sha1_ctrl;
  return md;
}

constexpr EVP_MD sha1_md = sha1_record();
// SHA-224 runs on SHA-256's context type and block size; its own init and the 28-byte size set it
// apart.
constexpr EVP_MD sha224_md = md_record<SHA256_CTX, SHA224_Init, SHA224_Update, SHA224_Final>(
    675 /* SHA224 */, 671 /* RSA-SHA224 */, SHA224_DIGEST_LENGTH, absent, SHA256_CBLOCK);
constexpr EVP_MD sha256_md = md_record<SHA256_CTX, SHA256_Init, SHA256_Update, SHA256_Final>(
    672 /* SHA256 */, 668 /* RSA-SHA256 */, SHA256_DIGEST_LENGTH, absent, SHA256_CBLOCK);
// SHA-384 likewise uses the SHA-512 context, with 128-byte blocks and 48 bytes of output.
constexpr EVP_MD sha384_md = md_record<SHA512_CTX, SHA384_Init, SHA384_Update, SHA384_Final>(
    673 /* SHA384 */, 669 /* RSA-SHA384 */, SHA384_DIGEST_LENGTH, absent, SHA512_CBLOCK);
constexpr EVP_MD sha512_md = md_record<SHA512_CTX, SHA512_Init, SHA512_Update, SHA512_Final>(
    674 /* SHA512 */, 670 /* RSA-SHA512 */, SHA512_DIGEST_LENGTH, absent, SHA512_CBLOCK);
// Only the init function differs from SHA-512, so the state it sets up is what separates the two
// hashes. The record's size of 28 must match what the final writes after that init.
constexpr EVP_MD sha512_224_md =
    md_record<SHA512_CTX, sha512_224_init, SHA512_Update, SHA512_Final>(
        1094 /* SHA512-224 */, 1145 /* RSA-SHA512/224 */, SHA224_DIGEST_LENGTH, absent,
        SHA512_CBLOCK);
// Built like SHA-512/224, with its own init and 32 bytes of output.
constexpr EVP_MD sha512_256_md =
    md_record<SHA512_CTX, sha512_256_init, SHA512_Update, SHA512_Final>(
        1095 /* SHA512-256 */, 1146 /* RSA-SHA512/256 */, SHA256_DIGEST_LENGTH, absent,
        SHA512_CBLOCK);

}  // namespace

extern "C" const EVP_MD* EVP_sha1(void) { return &sha1_md; }
extern "C" const EVP_MD* EVP_sha224(void) { return &sha224_md; }
extern "C" const EVP_MD* EVP_sha256(void) { return &sha256_md; }
extern "C" const EVP_MD* EVP_sha384(void) { return &sha384_md; }
extern "C" const EVP_MD* EVP_sha512(void) { return &sha512_md; }
extern "C" const EVP_MD* EVP_sha512_224(void) { return &sha512_224_md; }
extern "C" const EVP_MD* EVP_sha512_256(void) { return &sha512_256_md; }
