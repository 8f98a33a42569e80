// The key-encoding record of Poly1305 keys: the 32 raw key bytes as an
// octet string.
#include "crypto/mac_octet_key.h"

constexpr EVP_PKEY_ASN1_METHOD poly1305_asn1_meth =
    mac_key::fixed_key_record<32, 16>(EVP_PKEY_POLY1305, "POLY1305", "Tolvane POLY1305 method");
