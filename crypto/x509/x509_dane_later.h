// What DANE verification uses of the verification core, which is not part
// of the library yet: weak references that stay null until it lands
// (callers test them).
#pragma once

#include "tolvane/x509_vfy.h"

#define QZ_X509_DANE_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// Plain chain validation: path building and every check after it.
int verify_chain(X509_STORE_CTX* ctx) QZ_X509_DANE_LATER;
// The host, e-mail and IP checks of the target certificate.
int check_id(X509_STORE_CTX* ctx) QZ_X509_DANE_LATER;
// Reports error err (0: the one already set) at the depth for the
// certificate; gives the verification callback's result.
int verify_cb_cert(X509_STORE_CTX* ctx, X509* x, int depth, int err) QZ_X509_DANE_LATER;
int X509_get_pubkey_parameters(EVP_PKEY* pkey, STACK_OF(X509)* chain) QZ_X509_DANE_LATER;
}

#undef QZ_X509_DANE_LATER
