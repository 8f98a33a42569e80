// DANE in verification: matching chain certificates against the TLSA
// records of the DANE state that the TLS side attached to the context.
#pragma once

#include "tolvane/x509_vfy.h"

extern "C" {
// Matches the certificate at the depth against the records that apply
// there: 1 a DANE match (the peer is authenticated), 0 nothing decisive
// (a PKIX match is only recorded), -1 failure.
int dane_match(X509_STORE_CTX* ctx, X509* cert, int depth);
// DANE-TA trust of the chain certificate at the depth: X509_TRUST_TRUSTED,
// X509_TRUST_REJECTED (matching failed) or X509_TRUST_UNTRUSTED.
int check_dane_issuer(X509_STORE_CTX* ctx, int depth);
// Trust from a bare DANE-TA key that signed the top untrusted certificate:
// X509_TRUST_TRUSTED or X509_TRUST_UNTRUSTED.
int check_dane_pkeys(X509_STORE_CTX* ctx);
// X509_verify_cert once a DANE state with records is attached.
int dane_verify(X509_STORE_CTX* ctx);
}
