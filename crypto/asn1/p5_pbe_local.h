// What the PBES2 builders of PBKDF2 and scrypt share.
#pragma once

#include "tolvane/x509.h"

// Identifiers of the object table that the builders write (named apart
// from the generated NID_ macros).
constexpr int nid_rc2_cbc = 37;
constexpr int nid_id_pbkdf2 = 69;
constexpr int nid_pbes2 = 161;
constexpr int nid_hmacWithSHA1 = 163;
constexpr int nid_hmacWithSHA256 = 799;
constexpr int nid_id_scrypt = 973;

// A PBES2 record with the cipher's object and parameters (the IV: aiv, or
// random bytes) as its encryption scheme, and the key length to write for
// it (RC2's; 0 for the others). With *prf_nid -1, also the cipher's
// preferred PRF, else hmacWithSHA256. Null on failure, raised under func.
PBE2PARAM* pbe2_start(const EVP_CIPHER* cipher, const unsigned char* aiv, int* prf_nid, int func,
                      int* rc2_keylen);
// The PBES2 identifier of the record with keyfunc (taken over) as its key
// derivation; frees the record. Null on failure, raised under func.
X509_ALGOR* pbe2_finish(PBE2PARAM* pbe2, X509_ALGOR* keyfunc, int func);
