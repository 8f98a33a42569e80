// What verification uses of the chain checks, which are not part of the
// library yet: weak references that stay null until each lands (callers
// test them).
#pragma once

#include "tolvane/x509_vfy.h"

#define QZ_X509_VFY_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// The steps of verification and revocation checking that a context uses
// unless its store names others.
int internal_verify(X509_STORE_CTX* ctx) QZ_X509_VFY_LATER;
int check_policy(X509_STORE_CTX* ctx) QZ_X509_VFY_LATER;
// The issuer search of path building over a stack of certificates.
X509* find_issuer(X509_STORE_CTX* ctx, STACK_OF(X509)* sk, X509* x) QZ_X509_VFY_LATER;
// The policy tree of a verification.
void X509_policy_tree_free(struct X509_POLICY_TREE_st* tree) QZ_X509_VFY_LATER;

// The validity-time check of a certificate; a negative depth only tests.
int x509_check_cert_time(X509_STORE_CTX* ctx, X509* x, int depth) QZ_X509_VFY_LATER;
}

#undef QZ_X509_VFY_LATER
