// What the records use of content processing, which is not linked yet:
// weak references that stay null until it lands (callers test them).
#pragma once

#include "tolvane/pkcs7.h"

#define QZ_PKCS7_LATER __attribute__((weak, visibility("hidden")))

extern "C" {
// The chain through which content is written, and its completion.
BIO* PKCS7_dataInit(PKCS7* p7, BIO* bio) QZ_PKCS7_LATER;
int PKCS7_dataFinal(PKCS7* p7, BIO* bio) QZ_PKCS7_LATER;
}

#undef QZ_PKCS7_LATER
