// What the content-processing files of the PKCS#7 family share.
#pragma once

#include "tolvane/pkcs7.h"

// The OCTET STRING a content info holds: its data, or the ANY value of a
// type outside the six PKCS#7 types when that value is an OCTET STRING.
ASN1_OCTET_STRING* pkcs7_content_octet_string(PKCS7* p7);

// True for a content type that is none of the six PKCS#7 types.
bool pkcs7_is_other_type(const PKCS7* p7);
