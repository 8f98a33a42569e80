// What verification uses of the revocation, policy, DANE, name-constraint
// and RFC 3779 checks, which are not part of the library yet: weak
// references that stay null until each lands (callers test them).
#pragma once

#include "tolvane/x509_vfy.h"

#define QZ_X509_VFY_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// The revocation checks a context uses unless its store names others.
int check_revocation(X509_STORE_CTX* ctx) QZ_X509_VFY_LATER;
int check_crl(X509_STORE_CTX* ctx, X509_CRL* crl) QZ_X509_VFY_LATER;
int cert_crl(X509_STORE_CTX* ctx, X509_CRL* crl, X509* x) QZ_X509_VFY_LATER;
// The policy tree of a verification and its check.
void X509_policy_tree_free(struct X509_POLICY_TREE_st* tree) QZ_X509_VFY_LATER;
int X509_policy_check(struct X509_POLICY_TREE_st** ptree, int* pexplicit_policy, STACK_OF(X509)* certs,
                      STACK_OF(ASN1_OBJECT)* policy_oids, unsigned int flags) QZ_X509_VFY_LATER;
// DANE matching during verification.
int dane_verify(X509_STORE_CTX* ctx) QZ_X509_VFY_LATER;
int check_dane_issuer(X509_STORE_CTX* ctx, int depth) QZ_X509_VFY_LATER;
int check_dane_pkeys(X509_STORE_CTX* ctx) QZ_X509_VFY_LATER;
// Name constraints of a CA over a certificate's names.
int NAME_CONSTRAINTS_check(X509* x, struct NAME_CONSTRAINTS_st* nc) QZ_X509_VFY_LATER;
int NAME_CONSTRAINTS_check_CN(X509* x, struct NAME_CONSTRAINTS_st* nc) QZ_X509_VFY_LATER;
}

#undef QZ_X509_VFY_LATER
