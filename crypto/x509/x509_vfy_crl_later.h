// What the CRL issuer's path check uses of verification itself, which is
// not part of the library yet: a weak reference that stays null until it
// lands (the caller tests it).
#pragma once

#include "tolvane/x509_vfy.h"

extern "C" int X509_verify_cert(X509_STORE_CTX* ctx) __attribute__((weak, visibility("hidden")));
