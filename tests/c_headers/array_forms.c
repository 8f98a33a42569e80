/* The variadic operations from C, called as their headers declare them:
   once through the call forms (the interface members) and once through the
   declarations themselves (the parentheses keep the macros out), with the
   same arguments, so a declaration that disagrees with its member fails to
   compile. The array forms take the values as pointer-wide words. */
#define __USE_INLINE__
#include "proto/quorza.h"

int c_array_form_calls(BIO* out, TOLV_STORE_CTX* store, char* buf, size_t n);

int c_array_form_calls(BIO* out, TOLV_STORE_CTX* store, char* buf, size_t n) {
  const uintptr_t words[] = {(uintptr_t)7, (uintptr_t) "text"};
  int ok = BIO_vprintf(out, "%d %s\n", words) > 0;
  ok &= (BIO_vprintf)(out, "%d %s\n", words) > 0;
  ok &= BIO_vsnprintf(buf, n, "%d %s", words) > 0;
  ok &= (BIO_vsnprintf)(buf, n, "%d %s", words) > 0;
  ERR_add_error_vdata(1, words + 1);
  (ERR_add_error_vdata)(1, words + 1);
  ok &= TOLV_STORE_vctrl(store, TOLV_STORE_C_USE_SECMEM, words) >= 0;
  ok &= (TOLV_STORE_vctrl)(store, TOLV_STORE_C_USE_SECMEM, words) >= 0;

  /* Their variadic twins. */
  ok &= BIO_printf(out, "%d %s\n", 7, "text") > 0;
  ok &= (BIO_printf)(out, "%d %s\n", 7, "text") > 0;
  ok &= BIO_snprintf(buf, n, "%d", 7) > 0;
  ok &= (BIO_snprintf)(buf, n, "%d", 7) > 0;
  ERR_add_error_data(1, "text");
  (ERR_add_error_data)(1, "text");
  ok &= TOLV_STORE_ctrl(store, TOLV_STORE_C_USE_SECMEM) >= 0;
  ok &= (TOLV_STORE_ctrl)(store, TOLV_STORE_C_USE_SECMEM) >= 0;
  return ok;
}
