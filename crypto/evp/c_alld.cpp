// Every digest record and the digest aliases, registered in this order; a
// digest's signature algorithm names come with its record.
#include "crypto/evp/evp_registration.h"
#include "crypto/init_steps.h"
#include "tolvane/evp.h"

namespace {

const evp_registration_step<EVP_MD> digest_steps[] = {
    {EVP_md4},
    {EVP_md5},
    evp_alias{"ssl3-md5", "MD5"},
    {EVP_md5_sha1},
    {EVP_sha1},
    evp_alias{"ssl3-sha1", "SHA1"},
    evp_alias{"RSA-SHA1-2", "RSA-SHA1"},
    {EVP_mdc2},
    {EVP_ripemd160},
    evp_alias{"ripemd", "RIPEMD160"},
    evp_alias{"rmd160", "RIPEMD160"},
    {EVP_sha224},
    {EVP_sha256},
    {EVP_sha384},
    {EVP_sha512},
    {EVP_sha512_224},
    {EVP_sha512_256},
    {EVP_whirlpool},
    {EVP_sm3},
    {EVP_blake2b512},
    {EVP_blake2s256},
    {EVP_sha3_224},
    {EVP_sha3_256},
    {EVP_sha3_384},
    {EVP_sha3_512},
    {EVP_shake128},
    {EVP_shake256},
};

}  // namespace

void tolvane_add_all_digests_int() {
  evp_register_all<EVP_add_digest>(digest_steps, OBJ_NAME_TYPE_MD_METH);
}
