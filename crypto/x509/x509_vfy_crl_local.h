// What the revocation step's files share: the CRL scores, the reasons,
// the verification codes they report and the helpers between them.
#pragma once

#include "crypto/x509/x509_vfy_local.h"
#include "tolvane/x509.h"
#include "tolvane/x509_vfy.h"

// A CRL's score: the higher, the better it suits the certificate.
constexpr int CRL_SCORE_NOCRITICAL = 0x100;
constexpr int CRL_SCORE_SCOPE = 0x080;
constexpr int CRL_SCORE_TIME = 0x040;
constexpr int CRL_SCORE_ISSUER_NAME = 0x020;
constexpr int CRL_SCORE_SAME_PATH = 0x008;
constexpr int CRL_SCORE_ISSUER_CERT = 0x018;
constexpr int CRL_SCORE_AKID = 0x004;
constexpr int CRL_SCORE_TIME_DELTA = 0x002;
// No critical extension, in scope, in time: no better CRL is looked for.
constexpr int CRL_SCORE_VALID = CRL_SCORE_NOCRITICAL | CRL_SCORE_SCOPE | CRL_SCORE_TIME;

// Every revocation reason a CRL can cover.
constexpr unsigned int crl_all_reasons = 0x807F;

// Reports a CRL problem: the context's error becomes code and the
// verification callback decides (its result).
int crl_report(X509_STORE_CTX* ctx, int code);

// The validity-time check of a CRL; without notify it only tests.
int check_crl_time(X509_STORE_CTX* ctx, X509_CRL* crl, int notify);

// The built-in retrieval of a CRL (and a delta CRL, possibly none) for x,
// each a new reference: 1 with a CRL, 0 without.
int crl_get_default(X509_STORE_CTX* ctx, X509_CRL** pcrl, X509_CRL** pdelta, X509* x);

// 1 when the extension nid of a and b is absent from both or present once
// in each with equal values.
int crl_extension_match(X509_CRL* a, X509_CRL* b, int nid);

extern "C" {
// The default revocation callbacks of a verification context.
int check_revocation(X509_STORE_CTX* ctx);
int check_crl(X509_STORE_CTX* ctx, X509_CRL* crl);
int cert_crl(X509_STORE_CTX* ctx, X509_CRL* crl, X509* x);
}
