// The object identifier record: names, number, DER content octets and
// ownership flags (ASN1_OBJECT_FLAG_*). Applications reach it only through
// the OBJ_ and ASN1_OBJECT operations.
#pragma once

#include "tolvane/asn1.h"

struct asn1_object_st {
  const char* sn;
  const char* ln;
  int nid;
  int length;
  const unsigned char* data;
  int flags;
};
