// MD5 and SHA-1 side by side, as TLS before 1.2 signs them: the MD5 digest
// followed by the SHA-1 digest.
#include <utility>

#include "crypto/evp/evp_md_glue.h"
#include "crypto/evp/ssl3_cert_verify.h"

namespace {

// Both running hashes share one block of context state, so the record's state size must cover the
// whole struct.
struct md5_sha1_state {
  MD5_CTX md5;
  SHA_CTX sha1;
};

md5_sha1_state* state(EVP_MD_CTX* ctx) { return md_state<md5_sha1_state>(ctx); }

// A failed MD5 step skips the SHA-1 step, here and in the update and final.
int init(EVP_MD_CTX* ctx) { return MD5_Init(&state(ctx)->md5) && SHA1_Init(&state(ctx)->sha1); }

int update(EVP_MD_CTX* ctx, const void* data, size_t count) {
  return MD5_Update(&state(ctx)->md5, data, count) && SHA1_Update(&state(ctx)->sha1, data, count);
}

// MD5 fills bytes 0 to 15 and SHA-1 bytes 16 to 35, so md needs room for 36 bytes. If SHA1_Final
// fails, the MD5 half is already written.
int final(EVP_MD_CTX* ctx, unsigned char* md) {
  return MD5_Final(md, &state(ctx)->md5) && SHA1_Final(md + MD5_DIGEST_LENGTH, &state(ctx)->sha1);
}

// The lambda tells the shared helper where the two hash contexts lie inside this record's state.
int ctrl(EVP_MD_CTX* ctx, int cmd, int mslen, void* ms) {
  return ssl3_master_secret_ctrl(ctx, cmd, mslen, ms, [](EVP_MD_CTX* c) {
    return std::pair<MD5_CTX*, SHA_CTX*>{&state(c)->md5, &state(c)->sha1};
  });
}

// Equal type and key type make EVP_add_digest stop before adding an alias. MD5_CBLOCK serves for
// both hashes, as each works on 64-byte blocks.
constexpr EVP_MD md5_sha1_md = {114 /* MD5-SHA1 */,
                                114 /* MD5-SHA1 */,
                                MD5_DIGEST_LENGTH + SHA_DIGEST_LENGTH,
                                0,
                                init,
                                update,
                                final,
                                nullptr,
                                nullptr,
                                MD5_CBLOCK,
                                static_cast<int>(sizeof(md5_sha1_state)),
                                ctrl};

}  // namespace

extern "C" const EVP_MD* EVP_md5_sha1(void) { return &md5_sha1_md; }
