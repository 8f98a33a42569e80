// The canonical form of address blocks: families in order, entries in
// order that neither overlap nor touch, and no range that is a prefix.
#include <cstring>

#include "crypto/x509v3/v3_addr_local.h"
#include "tolvane/x509v3.h"

namespace {

// One less, with borrow over the big-endian address.
void decrement(unsigned char* addr, int length) {
  for (int k = length - 1; k >= 0 && addr[k]-- == 0x00; --k) {
  }
}

bool inverted(const unsigned char* min, const unsigned char* max, int length) {
  return std::memcmp(min, max, static_cast<size_t>(length)) > 0;
}

bool is_prefix_range(const IPAddressOrRange* aor, const unsigned char* min, const unsigned char* max, int length) {
  return aor->type == IPAddressOrRange_addressRange && range_should_be_prefix(min, max, length) >= 0;
}

bool entries_canonical(IPAddressOrRanges* aors, int length) {
  unsigned char a_min[addr_max_length], a_max[addr_max_length];
  unsigned char b_min[addr_max_length], b_max[addr_max_length];
  const int n = sk_IPAddressOrRange_num(aors);
  // A family must list at least one entry, so an empty list fails.
  if (n <= 0) return false;
  for (int j = 0; j < n - 1; ++j) {
    const IPAddressOrRange* a = sk_IPAddressOrRange_value(aors, j);
    const IPAddressOrRange* b = sk_IPAddressOrRange_value(aors, j + 1);
    if (!extract_min_max(a, a_min, a_max, length) || !extract_min_max(b, b_min, b_max, length)) return false;
    // Low ends must strictly rise, so duplicates and unsorted lists fail. This also keeps b_min
    // above zero, so the decrement below cannot wrap around.
    if (std::memcmp(a_min, b_min, static_cast<size_t>(length)) >= 0 || inverted(a_min, a_max, length) ||
        inverted(b_min, b_max, length))
      return false;
    decrement(b_min, length);
    if (std::memcmp(a_max, b_min, static_cast<size_t>(length)) >= 0) return false;
    if (is_prefix_range(a, a_min, a_max, length)) return false;
  }
  // The loop looks for a range that is a prefix only in a, so the last entry, or a lone one, is
  // tested here.
  const IPAddressOrRange* last = sk_IPAddressOrRange_value(aors, n - 1);
  if (last->type == IPAddressOrRange_addressRange) {
    if (!extract_min_max(last, a_min, a_max, length) || inverted(a_min, a_max, length)) return false;
    if (is_prefix_range(last, a_min, a_max, length)) return false;
  }
  return true;
}

// Sorts the list with its own order and merges neighbours that touch.
bool entries_canonize(IPAddressOrRanges* aors, int length) {
  unsigned char a_min[addr_max_length], a_max[addr_max_length];
  unsigned char b_min[addr_max_length], b_max[addr_max_length];
  // Only neighbours are compared below, so the list has to be ordered by low end first.
  sk_IPAddressOrRange_sort(aors);
  for (int i = 0; i < sk_IPAddressOrRange_num(aors) - 1; ++i) {
    IPAddressOrRange* a = sk_IPAddressOrRange_value(aors, i);
    IPAddressOrRange* b = sk_IPAddressOrRange_value(aors, i + 1);
    if (!extract_min_max(a, a_min, a_max, length) || !extract_min_max(b, b_min, b_max, length)) return false;
    if (inverted(a_min, a_max, length) || inverted(b_min, b_max, length)) return false;
    if (std::memcmp(a_max, b_min, static_cast<size_t>(length)) >= 0) return false;
    decrement(b_min, length);
    if (std::memcmp(a_max, b_min, static_cast<size_t>(length)) != 0) continue;
    IPAddressOrRange* merged = nullptr;
    if (!make_addressRange(&merged, a_min, b_max, length)) return false;
    // The list lets go of both old entries before they are freed, so it holds no pointer to freed
    // memory.
    sk_IPAddressOrRange_set(aors, i, merged);
    sk_IPAddressOrRange_delete(aors, i + 1);
    IPAddressOrRange_free(a);
    IPAddressOrRange_free(b);
    // Stays on this index so that the merged entry is compared with its new neighbour.
    --i;
  }
  // A lone entry never enters the loop, so an inverted single range is caught here.
  const int n = sk_IPAddressOrRange_num(aors);
  if (n > 0) {
    const IPAddressOrRange* last = sk_IPAddressOrRange_value(aors, n - 1);
    if (last->type == IPAddressOrRange_addressRange &&
        (!extract_min_max(last, a_min, a_max, length) || inverted(a_min, a_max, length)))
      return false;
  }
  return true;
}

}  // namespace

// Null blocks count as canonical, since neither loop runs. Families must strictly rise, so two
// that compare equal fail.
extern "C" int X509v3_addr_is_canonical(IPAddrBlocks* addr) {
  const int n = sk_IPAddressFamily_num(addr);
  for (int i = 0; i < n - 1; ++i) {
    const IPAddressFamily* a = sk_IPAddressFamily_value(addr, i);
    const IPAddressFamily* b = sk_IPAddressFamily_value(addr, i + 1);
    if (a == nullptr || b == nullptr || IPAddressFamily_cmp(&a, &b) >= 0) return 0;
  }
  for (int i = 0; i < n; ++i) {
    const IPAddressFamily* f = sk_IPAddressFamily_value(addr, i);
    switch (addr_choice_type(f)) {
      case IPAddressChoice_inherit:
        continue;
      case IPAddressChoice_addressesOrRanges:
        if (!entries_canonical(f->ipAddressChoice->u.addressesOrRanges, length_from_afi(X509v3_addr_get_afi(f))))
          return 0;
        continue;
      default:
        return 0;
    }
  }
  return 1;
}

// Orders the entries of each family, then the families. The closing check still refuses what
// merging does not repair, such as a stored range that is a prefix. A failure can leave the blocks
// partly changed.
extern "C" int X509v3_addr_canonize(IPAddrBlocks* addr) {
  for (int i = 0; i < sk_IPAddressFamily_num(addr); ++i) {
    IPAddressFamily* f = sk_IPAddressFamily_value(addr, i);
    if (f == nullptr) return 0;
    if (addr_choice_type(f) == IPAddressChoice_addressesOrRanges &&
        !entries_canonize(f->ipAddressChoice->u.addressesOrRanges, length_from_afi(X509v3_addr_get_afi(f))))
      return 0;
  }
  if (addr != nullptr) {
    sk_IPAddressFamily_set_cmp_func(addr, IPAddressFamily_cmp);
    sk_IPAddressFamily_sort(addr);
  }
  return X509v3_addr_is_canonical(addr);
}
