// What the IP address delegation code shares: address lengths, expansion
// of address bit strings, the orders and the making of entries.
#pragma once

#include "tolvane/x509v3.h"

// The longest address (IPv6).
constexpr int addr_max_length = 16;

// 4 for IPv4, 16 for IPv6, 0 for any other AFI.
int length_from_afi(unsigned afi);

// The choice's number, or -1 when the family has none.
int addr_choice_type(const IPAddressFamily* f);

// The bit string as a full address of length bytes, the bits it leaves
// out set to fill (0x00 or 0xFF); false when it is longer.
bool addr_expand(unsigned char* addr, const ASN1_BIT_STRING* bs, int length, unsigned char fill);

// The lowest and highest address of an entry.
bool extract_min_max(const IPAddressOrRange* aor, unsigned char* min, unsigned char* max, int length);

int IPAddressFamily_cmp(const IPAddressFamily* const* a, const IPAddressFamily* const* b);

// The family of blocks with the same AFI and SAFI bytes, or null.
IPAddressFamily* addr_find_family(IPAddrBlocks* blocks, const IPAddressFamily* key);

// The prefix length that min..max spans exactly, or -1.
int range_should_be_prefix(const unsigned char* min, const unsigned char* max, int length);

// A new entry for min..max: a prefix when the two ends form one.
bool make_addressRange(IPAddressOrRange** result, const unsigned char* min, const unsigned char* max,
                       int length);

// 1 when every address of child lies in parent (null lists as in the
// path check: no child is contained, no parent contains nothing).
bool addr_contains(IPAddressOrRanges* parent, IPAddressOrRanges* child, int length);

const ASN1_ITEM* IPAddrBlocks_item(void);
void* v2i_IPAddrBlocks(const X509V3_EXT_METHOD* method, X509V3_CTX* ctx, STACK_OF(CONF_VALUE)* values);
int i2r_IPAddrBlocks(const X509V3_EXT_METHOD* method, void* ext, BIO* out, int indent);
