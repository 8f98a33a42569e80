// The key-encoding record of SipHash keys: the 16 raw key bytes as an
// octet string.
#include "crypto/mac_octet_key.h"

constexpr EVP_PKEY_ASN1_METHOD siphash_asn1_meth =
    mac_key::fixed_key_record<16, 16>(EVP_PKEY_SIPHASH, "SIPHASH", "Tolvane SIPHASH method");
