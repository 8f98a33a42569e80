// What the certificate record uses of the extension records only the
// extension cache fills, which are not part of the library yet: weak
// references that stay null until each lands. Until then no such value
// exists (the cache flags a certificate that carries one as
// invalid), so none is freed.
#pragma once

#include "tolvane/asn1t.h"
#include "tolvane/x509.h"

#define QZ_X509_CACHE_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
}

#undef QZ_X509_CACHE_LATER
