// The base64 codec's context and the internal forms that the base64 filter
// and the PEM and SRP readers share.
#pragma once

#include "tolvane/evp.h"

struct evp_Encode_Ctx_st {
  int num;     // raw bytes (encoding) or characters (decoding) pending in enc_data
  int length;  // raw bytes per output line when encoding
  unsigned char enc_data[80];
  int flags;
};

// Context flags: no newline after each encoded line; the alternative
// alphabet of the SRP verifier files in both directions.
#define EVP_ENCODE_CTX_NO_NEWLINES 1
#define EVP_ENCODE_CTX_ALT_ALPHABET 2

// Replaces the flags; call after the init, which clears them.
void evp_encode_ctx_set_flags(EVP_ENCODE_CTX* ctx, unsigned int flags);
// The block decoder; the context (or none for the standard alphabet) only
// picks the alphabet.
int evp_decodeblock_int(EVP_ENCODE_CTX* ctx, unsigned char* out, const unsigned char* in, int n);
