// Building address blocks: families found or made by AFI and SAFI, and
// inheritance, prefixes and ranges added to them.
#include <cstring>

#include "crypto/x509v3/v3_addr_local.h"
#include "tolvane/crypto.h"
#include "tolvane/x509v3.h"

namespace {

// Turns raw address bytes into the ASN.1 entries of an address block set. The add functions find
// or append the family for the AFI and SAFI, then either mark it as inheriting or push a prefix or
// range on its list; a family holds one or the other, so mixing them fails. Entries are pushed in
// call order, and the comparison functions set on IPv4 and IPv6 lists order them when the list is
// sorted later. Bit strings keep the number of unused bits of their last byte in the low three
// flag bits.
int prefix_length(const ASN1_BIT_STRING* bs) { return 8 * bs->length - static_cast<int>(bs->flags & 7); }

// Entries by their low end, then the shorter prefix first (a range counts
// as a full-length prefix); an entry that does not expand is the smaller.
int or_range_cmp(const IPAddressOrRange* a, const IPAddressOrRange* b, int length) {
  unsigned char addr_a[addr_max_length], addr_b[addr_max_length];
  int prefix_a = 0, prefix_b = 0;
  const IPAddressOrRange* entries[2] = {a, b};
  unsigned char* addrs[2] = {addr_a, addr_b};
  int* prefixes[2] = {&prefix_a, &prefix_b};
  for (int k = 0; k < 2; ++k) {
    const IPAddressOrRange* e = entries[k];
    switch (e->type) {
      case IPAddressOrRange_addressPrefix:
        if (!addr_expand(addrs[k], e->u.addressPrefix, length, 0x00)) return -1;
        *prefixes[k] = prefix_length(e->u.addressPrefix);
        break;
      case IPAddressOrRange_addressRange:
        if (e->u.addressRange == nullptr || !addr_expand(addrs[k], e->u.addressRange->min, length, 0x00))
          return -1;
        *prefixes[k] = length * 8;
        break;
      default:
        return -1;
    }
  }
  const int cmp = std::memcmp(addr_a, addr_b, static_cast<size_t>(length));
  // With equal low ends the lengths decide: 8 - 16 is negative, so the /8 sorts before the /16.
  return cmp != 0 ? cmp : prefix_a - prefix_b;
}

int v4_or_range_cmp(const IPAddressOrRange* const* a, const IPAddressOrRange* const* b) {
  return or_range_cmp(*a, *b, 4);
}

int v6_or_range_cmp(const IPAddressOrRange* const* a, const IPAddressOrRange* const* b) {
  return or_range_cmp(*a, *b, 16);
}

// The first (prefixlen + 7) / 8 bytes of the address, the bits after the
// prefix cleared.
bool make_addressPrefix(IPAddressOrRange** result, const unsigned char* addr, int prefixlen) {
  // For a prefix length of 20, bytelen is 3 and bitlen is 4: three bytes are copied, the last is
  // masked with 0xF0 and 4 unused bits are recorded. A length of 0 gives an empty bit string.
  const int bytelen = (prefixlen + 7) / 8;
  const int bitlen = prefixlen % 8;
  IPAddressOrRange* aor = IPAddressOrRange_new();
  if (aor == nullptr) return false;
  aor->type = IPAddressOrRange_addressPrefix;
  if (aor->u.addressPrefix == nullptr && (aor->u.addressPrefix = ASN1_BIT_STRING_new()) == nullptr) goto err;
  if (!ASN1_BIT_STRING_set(aor->u.addressPrefix, const_cast<unsigned char*>(addr), bytelen)) goto err;
  aor->u.addressPrefix->flags &= ~7;
  aor->u.addressPrefix->flags |= ASN1_STRING_FLAG_BITS_LEFT;
  if (bitlen > 0) {
    aor->u.addressPrefix->data[bytelen - 1] &= static_cast<unsigned char>(0xFF << (8 - bitlen));
    aor->u.addressPrefix->flags |= 8 - bitlen;
  }
  *result = aor;
  return true;
err:
  IPAddressOrRange_free(aor);
  return false;
}

// An end of a range without its trailing pad bytes (0x00 for the low end,
// 0xFF for the high one); the pad bits of its last byte are unused bits.
bool set_range_end(ASN1_BIT_STRING* bs, const unsigned char* addr, int length, unsigned char pad) {
  int i = length;
  while (i > 0 && addr[i - 1] == pad) --i;
  if (!ASN1_BIT_STRING_set(bs, const_cast<unsigned char*>(addr), i)) return false;
  bs->flags &= ~7;
  bs->flags |= ASN1_STRING_FLAG_BITS_LEFT;
  if (i > 0) {
    const unsigned char last = addr[i - 1];
    int unused = 0;
    while (unused < 7 && ((last >> unused) & 1) == (pad & 1)) ++unused;
    bs->data[i - 1] &= static_cast<unsigned char>(0xFF << unused);
    bs->flags |= unused;
  }
  return true;
}

// The family of the AFI and SAFI, appended with an empty choice when the
// blocks have none.
IPAddressFamily* make_IPAddressFamily(IPAddrBlocks* addr, unsigned afi, const unsigned* safi) {
  unsigned char key[3];
  // The SAFI is a third key byte, so a family with a SAFI does not match one of the same AFI
  // without it.
  const int keylen = safi != nullptr ? 3 : 2;
  key[0] = static_cast<unsigned char>((afi >> 8) & 0xFF);
  key[1] = static_cast<unsigned char>(afi & 0xFF);
  if (safi != nullptr) key[2] = static_cast<unsigned char>(*safi & 0xFF);
  for (int i = 0; i < sk_IPAddressFamily_num(addr); ++i) {
    IPAddressFamily* f = sk_IPAddressFamily_value(addr, i);
    if (f->addressFamily->length == keylen && std::memcmp(f->addressFamily->data, key, keylen) == 0) return f;
  }
  IPAddressFamily* f = IPAddressFamily_new();
  if (f == nullptr) return nullptr;
  if ((f->ipAddressChoice == nullptr && (f->ipAddressChoice = IPAddressChoice_new()) == nullptr) ||
      (f->addressFamily == nullptr && (f->addressFamily = ASN1_OCTET_STRING_new()) == nullptr) ||
      !ASN1_OCTET_STRING_set(f->addressFamily, key, keylen) || !sk_IPAddressFamily_push(addr, f)) {
    // The blocks do not own f until the push succeeds, so it is freed here on any failure.
    IPAddressFamily_free(f);
    return nullptr;
  }
  return f;
}

// The family's address list, made (ordered for IPv4 and IPv6) when it has
// none; null when the family inherits.
IPAddressOrRanges* make_prefix_or_range(IPAddrBlocks* addr, unsigned afi, const unsigned* safi) {
  IPAddressFamily* f = make_IPAddressFamily(addr, afi, safi);
  if (f == nullptr || f->ipAddressChoice == nullptr ||
      (f->ipAddressChoice->type == IPAddressChoice_inherit && f->ipAddressChoice->u.inherit != nullptr))
    return nullptr;
  if (f->ipAddressChoice->type == IPAddressChoice_addressesOrRanges &&
      f->ipAddressChoice->u.addressesOrRanges != nullptr)
    return f->ipAddressChoice->u.addressesOrRanges;
  IPAddressOrRanges* aors = sk_IPAddressOrRange_new_null();
  if (aors == nullptr) return nullptr;
  if (afi == IANA_AFI_IPV4) sk_IPAddressOrRange_set_cmp_func(aors, v4_or_range_cmp);
  if (afi == IANA_AFI_IPV6) sk_IPAddressOrRange_set_cmp_func(aors, v6_or_range_cmp);
  f->ipAddressChoice->type = IPAddressChoice_addressesOrRanges;
  f->ipAddressChoice->u.addressesOrRanges = aors;
  return aors;
}

// Takes over aor: the list owns it on success and it is freed on failure, so the caller must not
// use it after a false result.
bool push_entry(IPAddressOrRanges* aors, IPAddressOrRange* aor) {
  if (sk_IPAddressOrRange_push(aors, aor)) return true;
  IPAddressOrRange_free(aor);
  return false;
}

}  // namespace

// i becomes the first byte where the ends differ, and j the last byte that does not run from 0x00
// to 0xFF. Inverted ends give -1.
int range_should_be_prefix(const unsigned char* min, const unsigned char* max, int length) {
  if (std::memcmp(min, max, static_cast<size_t>(length)) > 0) return -1;
  int i = 0;
  while (i < length && min[i] == max[i]) ++i;
  int j = length - 1;
  while (j >= 0 && min[j] == 0x00 && max[j] == 0xFF) --j;
  // At least two bytes are irregular, so no single prefix spans exactly min to max.
  if (i < j) return -1;
  if (i > j) return i * 8;
  const unsigned char mask = min[i] ^ max[i];
  int k;
  switch (mask) {
    case 0x01: k = 1; break;
    case 0x03: k = 2; break;
    case 0x07: k = 3; break;
    case 0x0F: k = 4; break;
    case 0x1F: k = 5; break;
    case 0x3F: k = 6; break;
    case 0x7F: k = 7; break;
    default: return -1;
  }
  if ((min[i] & mask) != 0 || (max[i] & mask) != mask) return -1;
  return i * 8 + 8 - k;
}

bool make_addressRange(IPAddressOrRange** result, const unsigned char* min, const unsigned char* max,
                       int length) {
  // RFC 3779 wants a prefix wherever one fits, and the canonical check refuses a range that could
  // be one.
  const int prefixlen = range_should_be_prefix(min, max, length);
  if (prefixlen >= 0) return make_addressPrefix(result, min, prefixlen);
  IPAddressOrRange* aor = IPAddressOrRange_new();
  if (aor == nullptr) return false;
  aor->type = IPAddressOrRange_addressRange;
  if ((aor->u.addressRange = IPAddressRange_new()) == nullptr) goto err;
  if (aor->u.addressRange->min == nullptr && (aor->u.addressRange->min = ASN1_BIT_STRING_new()) == nullptr)
    goto err;
  if (aor->u.addressRange->max == nullptr && (aor->u.addressRange->max = ASN1_BIT_STRING_new()) == nullptr)
    goto err;
  if (!set_range_end(aor->u.addressRange->min, min, length, 0x00) ||
      !set_range_end(aor->u.addressRange->max, max, length, 0xFF))
    goto err;
  *result = aor;
  return true;
err:
  IPAddressOrRange_free(aor);
  return false;
}

// Marks the family as inheriting. Repeating the call succeeds without a change; a family that
// already has an address list is refused.
extern "C" int X509v3_addr_add_inherit(IPAddrBlocks* addr, const unsigned afi, const unsigned* safi) {
  if (addr == nullptr) return 0;
  IPAddressFamily* f = make_IPAddressFamily(addr, afi, safi);
  if (f == nullptr || f->ipAddressChoice == nullptr ||
      (f->ipAddressChoice->type == IPAddressChoice_addressesOrRanges &&
       f->ipAddressChoice->u.addressesOrRanges != nullptr))
    return 0;
  if (f->ipAddressChoice->type == IPAddressChoice_inherit && f->ipAddressChoice->u.inherit != nullptr) return 1;
  if (f->ipAddressChoice->u.inherit == nullptr && (f->ipAddressChoice->u.inherit = ASN1_NULL_new()) == nullptr)
    return 0;
  f->ipAddressChoice->type = IPAddressChoice_inherit;
  return 1;
}

extern "C" int X509v3_addr_add_prefix(IPAddrBlocks* addr, const unsigned afi, const unsigned* safi,
                                      unsigned char* a, const int prefixlen) {
  // The prefix may not reach past the address (any length for other AFIs,
  // whose addresses the caller sizes).
  const int length = length_from_afi(afi);
  if (addr == nullptr || a == nullptr || prefixlen < 0 || (length > 0 && prefixlen > 8 * length)) return 0;
  IPAddressOrRanges* aors = make_prefix_or_range(addr, afi, safi);
  IPAddressOrRange* aor = nullptr;
  if (aors == nullptr || !make_addressPrefix(&aor, a, prefixlen)) return 0;
  return push_entry(aors, aor) ? 1 : 0;
}

// Both buffers must hold a full address of the AFI. Inverted ends are stored as given and are
// refused when the blocks are canonized.
extern "C" int X509v3_addr_add_range(IPAddrBlocks* addr, const unsigned afi, const unsigned* safi,
                                     unsigned char* min, unsigned char* max) {
  if (addr == nullptr || min == nullptr || max == nullptr) return 0;
  const int length = length_from_afi(afi);
  IPAddressOrRanges* aors = make_prefix_or_range(addr, afi, safi);
  IPAddressOrRange* aor = nullptr;
  if (aors == nullptr || !make_addressRange(&aor, min, max, length)) return 0;
  return push_entry(aors, aor) ? 1 : 0;
}
