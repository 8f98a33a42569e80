/* The call forms from C: one call of each kind of argument through the
   global interface, as an application with __USE_INLINE__ writes them. */
#define __USE_INLINE__
#include "proto/quorza.h"

struct Library* QuorzaBase;
struct QuorzaIFace* IQuorza;

int c_application_calls(BIO* out, ASN1_INTEGER* number, unsigned char* digest);

int c_application_calls(BIO* out, ASN1_INTEGER* number, unsigned char* digest) {
  static const unsigned char text[] = "abc";
  int ok = SHA256(text, 3, digest) != NULL;         /* pointers and a size */
  ok &= ASN1_INTEGER_set_int64(number, -5) == 1;    /* a 64-bit integer */
  ok &= BIO_printf(out, "%d %.1f\n", 7, 0.5) > 0;   /* variable arguments */
  ERR_add_error_data(2, "a", "b");                  /* a count, then strings */
  ok &= CRYPTO_memcmp(text, text, 3) == 0;          /* plain 32-bit results */
  return ok;
}
