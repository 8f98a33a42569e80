// Printing address blocks: one line per family with its SAFI's meaning,
// then one line per prefix or range.
#include "crypto/x509v3/v3_addr_local.h"
#include "tolvane/bio.h"
#include "tolvane/x509v3.h"

namespace {

// Prints decoded address blocks to a BIO. Each family's line names its AFI, its SAFI if it has
// one, and inheritance; its entries follow, indented two columns deeper. Addresses are expanded to
// full length first, and one that does not expand ends the printing with 0 after earlier text has
// been written. For an unknown AFI the address length is not known, so the raw bytes are shown.
bool print_address(BIO* out, unsigned afi, unsigned char fill, const ASN1_BIT_STRING* bs) {
  unsigned char addr[addr_max_length];
  switch (afi) {
    case IANA_AFI_IPV4:
      if (!addr_expand(addr, bs, 4, fill)) return false;
      BIO_printf(out, "%d.%d.%d.%d", addr[0], addr[1], addr[2], addr[3]);
      return true;
    case IANA_AFI_IPV6: {
      if (!addr_expand(addr, bs, 16, fill)) return false;
      // n drops by whole 16-bit groups while the last one is zero. For 2001:db8::/32 it ends at 4:
      // the loop prints "2001:db8:" and the line after it adds the second colon.
      int n = 16;
      while (n > 1 && addr[n - 1] == 0x00 && addr[n - 2] == 0x00) n -= 2;
      for (int i = 0; i < n; i += 2) BIO_printf(out, "%x%s", (addr[i] << 8) | addr[i + 1], (i < 14 ? ":" : ""));
      if (n < 16) BIO_puts(out, ":");
      // With every group zero the loop printed nothing, so a second colon is needed to make "::".
      if (n == 0) BIO_puts(out, ":");
      return true;
    }
    default:
      for (int i = 0; i < bs->length; ++i) BIO_printf(out, "%s%02x", (i > 0 ? ":" : ""), bs->data[i]);
      // The bracket holds the number of unused bits: 0a:80[7] stands for 9 significant bits.
      BIO_printf(out, "[%d]", static_cast<int>(bs->flags & 7));
      return true;
  }
}

bool print_entries(BIO* out, int indent, IPAddressOrRanges* aors, unsigned afi) {
  for (int i = 0; i < sk_IPAddressOrRange_num(aors); ++i) {
    const IPAddressOrRange* aor = sk_IPAddressOrRange_value(aors, i);
    // An empty string padded to the width indent gives that many spaces.
    BIO_printf(out, "%*s", indent, "");
    switch (aor->type) {
      case IPAddressOrRange_addressPrefix:
        if (!print_address(out, afi, 0x00, aor->u.addressPrefix)) return false;
        // The prefix length is the stored bits less the unused ones: 2 bytes with 4 unused bits
        // print as /12.
        BIO_printf(out, "/%d\n", 8 * aor->u.addressPrefix->length - static_cast<int>(aor->u.addressPrefix->flags & 7));
        continue;
      case IPAddressOrRange_addressRange:
        if (!print_address(out, afi, 0x00, aor->u.addressRange->min)) return false;
        BIO_puts(out, "-");
        // A high end is stored without its trailing 1 bits, so 0xFF has to fill the gap: the
        // single byte 0x0A prints as 10.255.255.255.
        if (!print_address(out, afi, 0xFF, aor->u.addressRange->max)) return false;
        BIO_puts(out, "\n");
        continue;
      default:
        continue;
    }
  }
  return true;
}

// Null means that the number has no name here; the caller then prints the number itself.
const char* safi_meaning(unsigned safi) {
  switch (safi) {
    case 1: return " (Unicast)";
    case 2: return " (Multicast)";
    case 3: return " (Unicast/Multicast)";
    case 4: return " (MPLS)";
    case 64: return " (Tunnel)";
    case 65: return " (VPLS)";
    case 66: return " (BGP MDT)";
    case 128: return " (MPLS-labeled VPN)";
    default: return nullptr;
  }
}

}  // namespace

int i2r_IPAddrBlocks(const X509V3_EXT_METHOD* /*method*/, void* ext, BIO* out, int indent) {
  auto* addr = static_cast<IPAddrBlocks*>(ext);
  for (int i = 0; i < sk_IPAddressFamily_num(addr); ++i) {
    const IPAddressFamily* f = sk_IPAddressFamily_value(addr, i);
    const unsigned afi = X509v3_addr_get_afi(f);
    switch (afi) {
      case IANA_AFI_IPV4:
        BIO_printf(out, "%*sIPv4", indent, "");
        break;
      case IANA_AFI_IPV6:
        BIO_printf(out, "%*sIPv6", indent, "");
        break;
      default:
        BIO_printf(out, "%*sUnknown AFI %u", indent, "", afi);
        break;
    }
    // The SAFI is the optional third byte, after the two of the AFI.
    if (f->addressFamily->length > 2) {
      const unsigned safi = f->addressFamily->data[2];
      if (const char* meaning = safi_meaning(safi); meaning != nullptr)
        BIO_puts(out, meaning);
      else
        BIO_printf(out, " (Unknown SAFI %u)", safi);
    }
    switch (addr_choice_type(f)) {
      case IPAddressChoice_inherit:
        BIO_puts(out, ": inherit\n");
        break;
      case IPAddressChoice_addressesOrRanges:
        BIO_puts(out, ":\n");
        if (!print_entries(out, indent + 2, f->ipAddressChoice->u.addressesOrRanges, afi)) return 0;
        break;
      default:
        break;
    }
  }
  return 1;
}
