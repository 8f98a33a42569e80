// The leading fields of the cipher and digest records, which the name
// registration reads.
#pragma once

#include "tolvane/evp.h"

struct evp_cipher_st {
  int nid;
};

struct evp_md_st {
  int type;
  int pkey_type;  // the signature algorithm that pairs the digest with RSA; 0 for none
};
