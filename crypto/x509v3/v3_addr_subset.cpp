// Containment of address sets: every entry of the child within one entry
// of the parent.
#include <cstring>

#include "crypto/x509v3/v3_addr_local.h"
#include "tolvane/x509v3.h"

bool addr_contains(IPAddressOrRanges* parent, IPAddressOrRanges* child, int length) {
  if (child == nullptr || parent == child) return true;
  if (parent == nullptr) return false;
  unsigned char c_min[addr_max_length], c_max[addr_max_length];
  unsigned char p_min[addr_max_length], p_max[addr_max_length];
  int p = 0;
  for (int c = 0; c < sk_IPAddressOrRange_num(child); ++c) {
    if (!extract_min_max(sk_IPAddressOrRange_value(child, c), c_min, c_max, length)) return false;
    for (;; ++p) {
      if (p >= sk_IPAddressOrRange_num(parent)) return false;
      if (!extract_min_max(sk_IPAddressOrRange_value(parent, p), p_min, p_max, length)) return false;
      if (std::memcmp(p_max, c_max, static_cast<size_t>(length)) < 0) continue;
      if (std::memcmp(p_min, c_min, static_cast<size_t>(length)) > 0) return false;
      break;
    }
  }
  return true;
}

// b is searched by family, not reordered: it may be a certificate's cached
// set that other threads read.
extern "C" int X509v3_addr_subset(IPAddrBlocks* a, IPAddrBlocks* b) {
  if (a == nullptr || a == b) return 1;
  if (b == nullptr || X509v3_addr_inherits(a) || X509v3_addr_inherits(b)) return 0;
  for (int i = 0; i < sk_IPAddressFamily_num(a); ++i) {
    const IPAddressFamily* fa = sk_IPAddressFamily_value(a, i);
    const IPAddressFamily* fb = addr_find_family(b, fa);
    if (fb == nullptr || fa->ipAddressChoice == nullptr || fb->ipAddressChoice == nullptr) return 0;
    if (!addr_contains(fb->ipAddressChoice->u.addressesOrRanges, fa->ipAddressChoice->u.addressesOrRanges,
                       length_from_afi(X509v3_addr_get_afi(fb))))
      return 0;
  }
  return 1;
}
