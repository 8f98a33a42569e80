// The digest records the signature code looks up by name. The digest
// family is not part of the library yet: its operations are referenced
// weakly and bind once it is built; until then no digest is known by name.
#pragma once

#include "tolvane/objects.h"

typedef struct evp_md_st EVP_MD;

extern "C" {
const EVP_MD* EVP_get_digestbyname(const char* name) __attribute__((weak, visibility("hidden")));
int EVP_MD_size(const EVP_MD* md) __attribute__((weak, visibility("hidden")));
}

// The output size of the digest with this NID, or -1 when none is known.
inline int rsa_digest_size_of(int nid) {
  if (EVP_get_digestbyname == nullptr || EVP_MD_size == nullptr) return -1;
  const char* name = OBJ_nid2sn(nid);
  const EVP_MD* md = name != nullptr ? EVP_get_digestbyname(name) : nullptr;
  return md != nullptr ? EVP_MD_size(md) : -1;
}
