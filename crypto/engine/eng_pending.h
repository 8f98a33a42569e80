// The engine operations that the public-key layer asks. Until the engine
// list exists they are the placeholders of crypto/init_pending.cpp: no
// engine is registered for any type, so every look-up answers none. The
// engine family's own definitions replace them (remove the placeholder
// lines; the duplicate symbol at link time names them).
#pragma once

#include "tolvane/evp.h"

extern "C" {
int ENGINE_init(ENGINE* e);
int ENGINE_finish(ENGINE* e);
int ENGINE_free(ENGINE* e);
ENGINE* ENGINE_get_pkey_asn1_meth_engine(int nid);
const EVP_PKEY_ASN1_METHOD* ENGINE_get_pkey_asn1_meth(ENGINE* e, int nid);
const EVP_PKEY_ASN1_METHOD* ENGINE_pkey_asn1_find_str(ENGINE** pe, const char* str, int len);
ENGINE* ENGINE_get_pkey_meth_engine(int nid);
const EVP_PKEY_METHOD* ENGINE_get_pkey_meth(ENGINE* e, int nid);
}
