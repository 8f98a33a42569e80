/* The getters that answer a function pointer, through the inline forms:
   each hands back the application's function that its setter was given. */
#include <stddef.h>

#define __USE_INLINE__
#include "proto/quorza.h"

/* Checks that function pointers survive the trip through the library: method records and a digest
   context are created, each is given one of the functions below, and the matching getter must
   return the same address. The result gathers in one flag, which turns 0 at the first mismatch and
   skips the remaining checks, while the releases at the end still run. */
int method_getters_round(void);

/* Like the other functions here, it only tests its arguments; the round compares its address and
   does not call it. */
static int md_final(EVP_MD_CTX* ctx, unsigned char* md) { return ctx != NULL && md != NULL; }
static int md_update(EVP_MD_CTX* ctx, const void* data, size_t count) {
  return ctx != NULL && (data != NULL || count == 0);
}
static int cipher_do(EVP_CIPHER_CTX* ctx, unsigned char* out, const unsigned char* in, size_t inl) {
  return ctx != NULL && out != NULL && in != NULL && inl > 0;
}
static int dh_compute(unsigned char* key, const BIGNUM* pub, DH* dh) {
  return key != NULL && pub != NULL && dh != NULL;
}
static int dsa_verify(const unsigned char* dgst, int dlen, DSA_SIG* sig, DSA* dsa) {
  return dgst != NULL && dlen > 0 && sig != NULL && dsa != NULL;
}
static int ui_read(UI* ui, UI_STRING* uis) { return ui != NULL && uis != NULL; }

int method_getters_round(void) {
  EVP_MD* md = EVP_MD_meth_new(NID_sha256, NID_undef);
  EVP_CIPHER* cipher = EVP_CIPHER_meth_new(NID_aes_128_cbc, 16, 16);
  DH_METHOD* dh = DH_meth_new("application DH", 0);
  DSA_METHOD* dsa = DSA_meth_new("application DSA", 0);
  UI_METHOD* ui = UI_create_method("application UI");
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  /* A failed creation makes ok 0, and the && chains below then keep the null pointer away from
     setters and getters. */
  int ok = md != NULL && cipher != NULL && dh != NULL && dsa != NULL && ui != NULL && ctx != NULL;
  ok = ok && EVP_MD_meth_set_final(md, md_final) == 1 && EVP_MD_meth_get_final(md) == md_final;
  ok = ok && EVP_CIPHER_meth_set_do_cipher(cipher, cipher_do) == 1 &&
       EVP_CIPHER_meth_get_do_cipher(cipher) == cipher_do;
  ok = ok && DH_meth_set_compute_key(dh, dh_compute) == 1 && DH_meth_get_compute_key(dh) == dh_compute;
  ok = ok && DSA_meth_set_verify(dsa, dsa_verify) == 1 && DSA_meth_get_verify(dsa) == dsa_verify;
  /* This setter reports success with 0, where the ones above report 1. */
  ok = ok && UI_method_set_reader(ui, ui_read) == 0 && UI_method_get_reader(ui) == ui_read;
  /* Stands outside the chain because no result of this setter is tested; the getter alone shows
     that it took effect. */
  if (ok) EVP_MD_CTX_set_update_fn(ctx, md_update);
  ok = ok && EVP_MD_CTX_update_fn(ctx) == md_update;
  /* Reached whether or not a check failed, so there is no early return above. */
  EVP_MD_CTX_free(ctx);
  UI_destroy_method(ui);
  DSA_meth_free(dsa);
  DH_meth_free(dh);
  EVP_CIPHER_meth_free(cipher);
  EVP_MD_meth_free(md);
  return ok;
}
