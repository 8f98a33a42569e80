// What content processing uses of enveloped data, which is not linked yet:
// a weak reference that stays null until it lands (the caller tests it).
#pragma once

#include "tolvane/cms.h"

extern "C" {
// The cipher chain of enveloped data, with its recipients' keys encrypted.
BIO* cms_EnvelopedData_init_bio(CMS_ContentInfo* cms) __attribute__((weak, visibility("hidden")));
}
