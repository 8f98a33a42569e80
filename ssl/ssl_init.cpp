// Start-up of the TLS side, once per opener: the ciphers and digests the
// suites name, three digest aliases, the suite tables, the exit handler and
// the error texts. A step and its "no" variant share one guard, so
// whichever comes first decides.
#include "crypto/err/err_raise.h"
#include "crypto/init_steps.h"
#include "frame/opener_data.h"
#include "ssl/ssl_cipher_local.h"
#include "tolvane/evp.h"
#include "tolvane/objects.h"

namespace {

constexpr const char* source_path = "ssl/ssl_init";

struct init_step {
  CRYPTO_ONCE once;
  int result;
};

OPENER_GLOBAL(init_step, base_step, {});
OPENER_GLOBAL(int, ssl_base_inited, 0);
OPENER_GLOBAL(init_step, strings_step, {});
OPENER_GLOBAL(int, ssl_strings_inited, 0);
OPENER_GLOBAL(int, stopped, 0);
OPENER_GLOBAL(int, stop_error_reported, 0);

bool run_step(const frame::opener_global<init_step>& step, void (*body)()) {
  if (!CRYPTO_THREAD_run_once(&step->once, body)) return false;
  return step->result != 0;
}

void add_cipher(const EVP_CIPHER* cipher) {
  if (cipher != nullptr) EVP_add_cipher(cipher);
}

void ssl_library_stop() {
  if (*stopped) return;
  *stopped = 1;
  if (*ssl_base_inited) SSL_COMP_free_method_list();
  if (*ssl_strings_inited) err_free_strings_int();
}

void ssl_init_base() {
  for (const EVP_CIPHER* c :
       {EVP_des_cbc(), EVP_des_ede3_cbc(), EVP_idea_cbc(), EVP_rc4(), EVP_rc4_hmac_md5(),
        EVP_rc2_cbc(), EVP_rc2_40_cbc(), EVP_aes_128_cbc(), EVP_aes_192_cbc(), EVP_aes_256_cbc(),
        EVP_aes_128_gcm(), EVP_aes_256_gcm(), EVP_aes_128_ccm(), EVP_aes_256_ccm(),
        EVP_aes_128_cbc_hmac_sha1(), EVP_aes_256_cbc_hmac_sha1(), EVP_aes_128_cbc_hmac_sha256(),
        EVP_aes_256_cbc_hmac_sha256(), EVP_aria_128_gcm(), EVP_aria_256_gcm(),
        EVP_camellia_128_cbc(), EVP_camellia_256_cbc(), EVP_chacha20_poly1305(),
        EVP_seed_cbc()}) {
    add_cipher(c);
  }
  constexpr int alias = OBJ_NAME_TYPE_MD_METH | OBJ_NAME_ALIAS;
  EVP_add_digest(EVP_md5());
  OBJ_NAME_add("ssl3-md5", alias, "MD5");
  EVP_add_digest(EVP_md5_sha1());
  EVP_add_digest(EVP_sha1());
  OBJ_NAME_add("ssl3-sha1", alias, "SHA1");
  OBJ_NAME_add("RSA-SHA1-2", alias, "RSA-SHA1");
  EVP_add_digest(EVP_sha224());
  EVP_add_digest(EVP_sha256());
  EVP_add_digest(EVP_sha384());
  EVP_add_digest(EVP_sha512());
  // The compression list stays empty (the built-in method has no type);
  // the suites' records are looked up by the names registered above.
  SSL_COMP_get_compression_methods();
  if (!ssl_load_suite_algorithms()) return;
  TOLVANE_atexit(ssl_library_stop);
  *ssl_base_inited = 1;
  base_step->result = 1;
}

void ssl_init_load_strings() {
  ERR_load_SSL_strings();
  *ssl_strings_inited = 1;
  strings_step->result = 1;
}

void ssl_init_no_load_strings() { strings_step->result = 1; }

}  // namespace

extern "C" int TOLVANE_init_ssl(uint64_t opts, const TOLVANE_INIT_SETTINGS* settings) {
  if (*stopped) {
    if (!*stop_error_reported) {
      *stop_error_reported = 1;
      err_raise(ERR_LIB_SSL, SSL_F_TOLVANE_INIT_SSL, ERR_R_INIT_FAIL, source_path);
    }
    return 0;
  }
  opts |= TOLVANE_INIT_ADD_ALL_CIPHERS | TOLVANE_INIT_ADD_ALL_DIGESTS;
  if ((opts & TOLVANE_INIT_NO_LOAD_CONFIG) == 0) opts |= TOLVANE_INIT_LOAD_CONFIG;
  if (!TOLVANE_init_crypto(opts, settings)) return 0;
  if (!run_step(base_step, ssl_init_base)) return 0;
  if ((opts & TOLVANE_INIT_NO_LOAD_SSL_STRINGS) != 0 &&
      !run_step(strings_step, ssl_init_no_load_strings)) {
    return 0;
  }
  if ((opts & TOLVANE_INIT_LOAD_SSL_STRINGS) != 0 &&
      !run_step(strings_step, ssl_init_load_strings)) {
    return 0;
  }
  return 1;
}

// The configuration module of the TLS side is loaded with the configuration
// itself; this slot does nothing.
extern "C" void SSL_add_ssl_module(void) {}
