// The engine operations the digest and cipher contexts ask: a functional
// reference taken and released, the default engine of an identifier, and
// an engine's record for it. Until engines are built, the placeholders of
// crypto/init_pending.cpp answer that there is no engine.
#pragma once

#include "tolvane/evp.h"

extern "C" {
int ENGINE_init(ENGINE* e);
int ENGINE_finish(ENGINE* e);
ENGINE* ENGINE_get_digest_engine(int nid);
const EVP_MD* ENGINE_get_digest(ENGINE* e, int nid);
ENGINE* ENGINE_get_cipher_engine(int nid);
const EVP_CIPHER* ENGINE_get_cipher(ENGINE* e, int nid);
}
