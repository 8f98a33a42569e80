// Address bit strings and families: expansion to full addresses, the
// orders, and the AFI and range readers.
#include <cstring>

#include "crypto/x509v3/v3_addr_local.h"
#include "tolvane/x509v3.h"

// Turns the shortened bit strings of address entries into full-width lowest and highest addresses,
// and looks up families by their identifying bytes. The width comes from the AFI, where 0 means an
// unsupported family and makes X509v3_addr_get_range fail before it expands anything.
// extract_min_max then picks the prefix or the range form and has addr_expand supply the bits left
// out: zeros for the lowest address, ones for the highest.
int length_from_afi(unsigned afi) {
  switch (afi) {
    case IANA_AFI_IPV4:
      return 4;
    case IANA_AFI_IPV6:
      return 16;
    default:
      return 0;
  }
}

// A missing family or choice gives -1, so X509v3_addr_inherits needs no pointer checks of its own.
int addr_choice_type(const IPAddressFamily* f) {
  if (f == nullptr || f->ipAddressChoice == nullptr) return -1;
  return f->ipAddressChoice->type;
}

bool addr_expand(unsigned char* addr, const ASN1_BIT_STRING* bs, int length, unsigned char fill) {
  // A string wider than the address would overrun addr, which holds length bytes.
  if (bs == nullptr || bs->length < 0 || bs->length > length) return false;
  if (bs->length > 0) {
    std::memcpy(addr, bs->data, static_cast<size_t>(bs->length));
    // An empty string may still claim unused bits: there is no last byte.
    const int unused = static_cast<int>(bs->flags & 7);
    if (unused != 0) {
      // For bytes 0A 00 with 4 unused bits the mask is 0xFF >> 4 = 0x0F: at length 4, a zero fill
      // gives 0A 00 00 00 and a fill of 0xFF gives 0A 0F FF FF.
      const unsigned char mask = static_cast<unsigned char>(0xFF >> (8 - unused));
      if (fill == 0)
        addr[bs->length - 1] &= static_cast<unsigned char>(~mask);
      else
        addr[bs->length - 1] |= mask;
    }
  }
  // An empty string arrives with nothing copied, so its two expansions span the whole family.
  std::memset(addr + bs->length, fill, static_cast<size_t>(length - bs->length));
  return true;
}

bool extract_min_max(const IPAddressOrRange* aor, unsigned char* min, unsigned char* max, int length) {
  if (aor == nullptr) return false;
  switch (aor->type) {
    case IPAddressOrRange_addressPrefix:
      return addr_expand(min, aor->u.addressPrefix, length, 0x00) &&
             addr_expand(max, aor->u.addressPrefix, length, 0xFF);
    case IPAddressOrRange_addressRange:
      return aor->u.addressRange != nullptr && addr_expand(min, aor->u.addressRange->min, length, 0x00) &&
             addr_expand(max, aor->u.addressRange->max, length, 0xFF);
    default:
      return false;
  }
}

int IPAddressFamily_cmp(const IPAddressFamily* const* a_, const IPAddressFamily* const* b_) {
  const ASN1_OCTET_STRING* a = (*a_)->addressFamily;
  const ASN1_OCTET_STRING* b = (*b_)->addressFamily;
  const int len = a->length <= b->length ? a->length : b->length;
  // Common bytes decide first, then the shorter string sorts first: 00 01 comes before 00 01 01,
  // as 2 - 3 is -1.
  const int cmp = len > 0 ? std::memcmp(a->data, b->data, static_cast<size_t>(len)) : 0;
  return cmp != 0 ? cmp : a->length - b->length;
}

IPAddressFamily* addr_find_family(IPAddrBlocks* blocks, const IPAddressFamily* key) {
  for (int i = 0; i < sk_IPAddressFamily_num(blocks); ++i) {
    IPAddressFamily* f = sk_IPAddressFamily_value(blocks, i);
    if (IPAddressFamily_cmp(&f, &key) == 0) return f;
  }
  return nullptr;
}

extern "C" unsigned X509v3_addr_get_afi(const IPAddressFamily* f) {
  if (f == nullptr || f->addressFamily == nullptr || f->addressFamily->data == nullptr ||
      f->addressFamily->length < 2)
    return 0;
  return static_cast<unsigned>(f->addressFamily->data[0] << 8 | f->addressFamily->data[1]);
}

extern "C" int X509v3_addr_get_range(IPAddressOrRange* aor, const unsigned afi, unsigned char* min,
                                     unsigned char* max, const int length) {
  const int afi_length = length_from_afi(afi);
  if (aor == nullptr || min == nullptr || max == nullptr || afi_length == 0 || length < afi_length) return 0;
  // Only the first afi_length bytes are written, even when the caller's buffers are longer.
  return extract_min_max(aor, min, max, afi_length) ? afi_length : 0;
}

extern "C" int X509v3_addr_inherits(IPAddrBlocks* addr) {
  for (int i = 0; i < sk_IPAddressFamily_num(addr); ++i)
    if (addr_choice_type(sk_IPAddressFamily_value(addr, i)) == IPAddressChoice_inherit) return 1;
  return 0;
}
