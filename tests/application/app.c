/* An application written in C99, built out of the tree against the
   installed layout: it opens quorza_v111e.library through the stand-in's
   start-up calls and calls one operation of each kind of argument through
   the interface, checking each result against a value computed elsewhere;
   app_stacks.c adds a typed stack through the inline forms, app_getters.c
   the getters that answer a function pointer. The build adds
   declared_calls.c, every operation of the public headers through its
   inline form, whose slots are looked at here. */
#include <stdio.h>
#include <string.h>

#include "platform/standin_app.h"
#include "proto/quorza.h"

struct Library* QuorzaBase;
struct QuorzaIFace* IQuorza;

static int failures;

/* app_stacks.c and app_getters.c, which call through the inline forms. */
int typed_stack_round(void);
int method_getters_round(void);

/* declared_calls.c: the i-th declared operation, NULL past the last. */
const char* declared_operation(size_t i, long* member, int* called);

static void check(int ok, const char* what) {
  printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) failures++;
}

/* Every operation of the public headers has an inline form, which the
   compiler checked against the declaration, and its slot answers with its
   own stub: not the reserved one that slot 5 holds. */
static void check_declared_operations(void) {
  APTR reserved = QUORZA_SLOT(IQuorza, 5);
  const char* name;
  long member;
  int called;
  int missing = 0;
  size_t i;
  for (i = 0; (name = declared_operation(i, &member, &called)) != NULL; i++) {
    APTR entry = NULL;
    const char* fault = NULL;
    if (member >= 0) memcpy(&entry, (const char*)IQuorza + member, sizeof entry);
    if (member < 0) {
      fault = "has no slot";
    } else if (!called) {
      fault = "has no typed member and no inline form";
    } else if (entry == NULL || entry == reserved) {
      fault = "answers with the reserved stub";
    }
    if (fault != NULL) {
      printf("FAILED: %s %s\n", name, fault);
      missing++;
    }
  }
  check(i > 0 && missing == 0, "every declared operation answers through its slot");
}

struct digest_walk {
  const EVP_MD* sha256;
  int seen_sha256;
  int calls;
};

/* Called back by the library for every digest name. */
static void note_digest(const EVP_MD* md, const char* from, const char* to, void* arg) {
  struct digest_walk* walk = (struct digest_walk*)arg;
  walk->calls++;
  if (md == walk->sha256 && to == NULL && from != NULL) walk->seen_sha256 = 1;
}

/* The library's AES block function for its mode routines: the interface's
   member wants the interface first, the mode routine calls without it. */
static void aes_block(const unsigned char in[16], unsigned char out[16], const void* key) {
  IQuorza->AES_encrypt(IQuorza, in, out, (const AES_KEY*)key);
}

int main(int argc, char** argv) {
  static const unsigned char abc[] = "abc";
  /* FIPS 180-2, appendix B.1. */
  static const unsigned char sha256_abc[32] = {
      0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea, 0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
      0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c, 0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
  /* DER of the INTEGER -0x123456789A: two's complement in five bytes. */
  static const unsigned char der_integer[7] = {0x02, 0x05, 0xed, 0xcb, 0xa9, 0x87, 0x66};
  unsigned char md[32];
  unsigned char der[16];
  unsigned char* cursor = der;
  char ours[64];
  char theirs[64];
  int64_t back = 0;
  struct digest_walk walk = {NULL, 0, 0};
  ASN1_INTEGER* number;

  if (argc > 1) standin_assign_libs(argv[1]);
  QuorzaBase = standin_OpenLibrary("quorza_v111e.library", 4);
  if (QuorzaBase == NULL) {
    printf("FAILED: cannot open quorza_v111e.library 4\n");
    return 20;
  }
  IQuorza = (struct QuorzaIFace*)standin_GetInterface(QuorzaBase, "main", 1);
  if (IQuorza == NULL) {
    printf("FAILED: no interface \"main\"\n");
    standin_CloseLibrary(QuorzaBase);
    return 20;
  }

  /* Pointers and a size. */
  check(IQuorza->SHA256(IQuorza, abc, 3, md) == md && memcmp(md, sha256_abc, 32) == 0, "SHA256");

  /* A 64-bit integer in and out, 32-bit results. */
  number = IQuorza->ASN1_INTEGER_new(IQuorza);
  check(number != NULL && IQuorza->ASN1_INTEGER_set_int64(IQuorza, number, -INT64_C(0x123456789A)) == 1,
        "ASN1_INTEGER_set_int64");
  check(IQuorza->i2d_ASN1_INTEGER(IQuorza, number, &cursor) == 7 && memcmp(der, der_integer, 7) == 0,
        "i2d_ASN1_INTEGER");
  check(IQuorza->ASN1_INTEGER_get_int64(IQuorza, &back, number) == 1 && back == -INT64_C(0x123456789A),
        "ASN1_INTEGER_get_int64");
  IQuorza->ASN1_INTEGER_free(IQuorza, number);

  /* Variable arguments with a double, against the C library's formatter. */
  IQuorza->BIO_vsnprintf_variadic(IQuorza, ours, sizeof ours, "%d %.3f %s %5.1f|", -42, 3.14159, "text",
                                  2.71);
  snprintf(theirs, sizeof theirs, "%d %.3f %s %5.1f|", -42, 3.14159, "text", 2.71);
  check(strcmp(ours, theirs) == 0, "BIO_snprintf");

  /* A mode routine calling the application's block function, which calls
     back into the library: SP 800-38A F.2.1, the first block. */
  {
    static const unsigned char key[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                                          0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
    static const unsigned char plain[16] = {0x6b, 0xc1, 0xbe, 0xe2, 0x2e, 0x40, 0x9f, 0x96,
                                            0xe9, 0x3d, 0x7e, 0x11, 0x73, 0x93, 0x17, 0x2a};
    static const unsigned char expected[16] = {0x76, 0x49, 0xab, 0xac, 0x81, 0x19, 0xb2, 0x46,
                                               0xce, 0xe9, 0x8e, 0x9b, 0x12, 0xe9, 0x19, 0x7d};
    unsigned char iv[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    unsigned char sealed[16];
    AES_KEY schedule;
    check(IQuorza->AES_set_encrypt_key(IQuorza, key, 128, &schedule) == 0, "AES_set_encrypt_key");
    IQuorza->CRYPTO_cbc128_encrypt(IQuorza, plain, sealed, 16, &schedule, iv, aes_block);
    check(memcmp(sealed, expected, 16) == 0, "CRYPTO_cbc128_encrypt with a block function");
  }

  /* A callback into the application. */
  walk.sha256 = IQuorza->EVP_sha256(IQuorza);
  IQuorza->EVP_MD_do_all(IQuorza, note_digest, &walk);
  check(walk.seen_sha256 && walk.calls > 10, "EVP_MD_do_all");

  check(typed_stack_round(), "a typed stack with the application's compare and free functions");
  check(method_getters_round(), "the getters of the method records answer the application's functions");
  check_declared_operations();

  standin_DropInterface((struct Interface*)IQuorza);
  standin_CloseLibrary(QuorzaBase);
  printf("%d failed\n", failures);
  return failures == 0 ? 0 : 10;
}
