// The digest of a NID, as the signature code looks it up: by its short name.
#pragma once

#include "tolvane/evp.h"
#include "tolvane/objects.h"

// The output size of the digest with this NID, or -1 when none is known.
inline int rsa_digest_size_of(int nid) {
  const char* name = OBJ_nid2sn(nid);
  const EVP_MD* md = name != nullptr ? EVP_get_digestbyname(name) : nullptr;
  return md != nullptr ? EVP_MD_size(md) : -1;
}
