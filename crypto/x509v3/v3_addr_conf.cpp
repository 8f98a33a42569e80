// Address blocks from configuration text: "IPv4", "IPv6", "IPv4-SAFI" and
// "IPv6-SAFI" pairs whose values are "inherit", an address, a prefix
// "address/length" or a range "low-high".
#include <cstdlib>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_addr_local.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/x509v3.h"

namespace {

// Parses configuration pairs into address blocks. The key of a pair selects the family, a SAFI
// number may come before a colon, and the rest adds inheritance, a prefix or a range through the
// X509v3_addr_add functions. Pairs of the same family gather in one list, which is canonized after
// the last pair, so addresses may be given in any order. One bad pair discards the whole set.
constexpr const char source_path[] = "crypto/x509v3/v3_addr_conf";

constexpr const char v4addr_chars[] = "0123456789.";
constexpr const char v6addr_chars[] = "0123456789.:abcdefABCDEF";

void raise(int reason) { err_raise(ERR_LIB_X509V3, X509V3_F_V2I_IPADDRBLOCKS, reason, source_path); }

// Returns false in every case, so that a caller can raise the reason, report the pair and fail in
// one statement.
bool refuse(int reason, const CONF_VALUE* val) {
  raise(reason);
  x509v3_conf_err(val);
  return false;
}

// The family the key selects; false for an unknown key.
bool family_of(const char* name, unsigned* afi, bool* with_safi) {
  static const struct {
    const char* key;
    unsigned afi;
    bool safi;
  } keys[] = {{"IPv4", IANA_AFI_IPV4, false},
              {"IPv6", IANA_AFI_IPV6, false},
              {"IPv4-SAFI", IANA_AFI_IPV4, true},
              {"IPv6-SAFI", IANA_AFI_IPV6, true}};
  for (const auto& k : keys) {
    if (name != nullptr && name_cmp(name, k.key) == 0) {
      *afi = k.afi;
      *with_safi = k.safi;
      return true;
    }
  }
  return false;
}

// One address, prefix or range (s is a private copy that is cut up).
bool add_addresses(IPAddrBlocks* addr, unsigned afi, const unsigned* safi, char* s, const CONF_VALUE* val) {
  const int length = length_from_afi(afi);
  const char* chars = afi == IANA_AFI_IPV4 ? v4addr_chars : v6addr_chars;
  unsigned char min[addr_max_length], max[addr_max_length];
  std::size_t i1 = x509v3_span(s, chars);
  std::size_t i2 = i1 + x509v3_span(s + i1, " \t");
  const char delim = s[i2];
  if (delim != '\0') ++i2;
  s[i1] = '\0';
  // The parsed size must suit the key: an IPv4 address under "IPv6" gives 4, not 16, and is
  // refused.
  if (a2i_ipadd(min, s) != length) return refuse(X509V3_R_INVALID_IPADDRESS, val);
  switch (delim) {
    case '/': {
      char* end = nullptr;
      const unsigned long prefixlen = std::strtoul(s + i2, &end, 10);
      if (end == s + i2 || *end != '\0') return refuse(X509V3_R_EXTENSION_VALUE_ERROR, val);
      // Compared before the cast to int, so a huge number cannot turn into a small prefix length.
      if (prefixlen > static_cast<unsigned long>(length) * 8) return refuse(X509V3_R_EXTENSION_VALUE_ERROR, val);
      if (!X509v3_addr_add_prefix(addr, afi, safi, min, static_cast<int>(prefixlen))) {
        raise(ERR_R_MALLOC_FAILURE);
        return false;
      }
      return true;
    }
    case '-': {
      i1 = i2 + x509v3_span(s + i2, " \t");
      i2 = i1 + x509v3_span(s + i1, chars);
      // i1 == i2 means that no address follows the dash. Text after the second address, even a
      // blank, is refused.
      if (i1 == i2 || s[i2] != '\0') return refuse(X509V3_R_EXTENSION_VALUE_ERROR, val);
      if (a2i_ipadd(max, s + i1) != length) return refuse(X509V3_R_INVALID_IPADDRESS, val);
      // X509v3_addr_add_range does not refuse inverted ends, so the order is tested here. Equal
      // ends pass and become a full-length prefix.
      if (std::memcmp(min, max, static_cast<std::size_t>(length)) > 0)
        return refuse(X509V3_R_EXTENSION_VALUE_ERROR, val);
      if (!X509v3_addr_add_range(addr, afi, safi, min, max)) {
        raise(ERR_R_MALLOC_FAILURE);
        return false;
      }
      return true;
    }
    case '\0':
      // A lone address is a prefix of full length, /32 for IPv4 and /128 for IPv6.
      if (!X509v3_addr_add_prefix(addr, afi, safi, min, length * 8)) {
        raise(ERR_R_MALLOC_FAILURE);
        return false;
      }
      return true;
    default:
      return refuse(X509V3_R_EXTENSION_VALUE_ERROR, val);
  }
}

bool add_pair(IPAddrBlocks* addr, const CONF_VALUE* val) {
  unsigned afi = 0;
  bool with_safi = false;
  if (!family_of(val->name, &afi, &with_safi)) return refuse(X509V3_R_EXTENSION_NAME_ERROR, val);
  if (val->value == nullptr) return refuse(X509V3_R_EXTENSION_VALUE_ERROR, val);
  unsigned safi_value = 0;
  const unsigned* safi = nullptr;
  const char* text = val->value;
  if (with_safi) {
    char* t = nullptr;
    const unsigned long number = std::strtoul(val->value, &t, 0);
    t += x509v3_span(t, " \t");
    if (number > 0xFF || *t++ != ':') return refuse(X509V3_R_INVALID_SAFI, val);
    t += x509v3_span(t, " \t");
    safi_value = static_cast<unsigned>(number);
    safi = &safi_value;
    text = t;
  }
  if (std::strcmp(text, "inherit") == 0) {
    // Fails when an earlier pair already gave this family addresses.
    if (!X509v3_addr_add_inherit(addr, afi, safi)) return refuse(X509V3_R_INVALID_INHERITANCE, val);
    return true;
  }
  // add_addresses writes a terminator into its text, so it gets a copy and the configuration value
  // stays unchanged.
  char* s = CRYPTO_strdup(text, source_path, __LINE__);
  if (s == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    return false;
  }
  const bool ok = add_addresses(addr, afi, safi, s, val);
  CRYPTO_free(s, source_path, __LINE__);
  return ok;
}

void free_blocks(IPAddrBlocks* addr) { sk_IPAddressFamily_pop_free(addr, IPAddressFamily_free); }

}  // namespace

void* v2i_IPAddrBlocks(const X509V3_EXT_METHOD* /*method*/, X509V3_CTX* /*ctx*/, STACK_OF(CONF_VALUE)* values) {
  IPAddrBlocks* addr = sk_IPAddressFamily_new(IPAddressFamily_cmp);
  if (addr == nullptr) {
    raise(ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  for (int i = 0; i < sk_CONF_VALUE_num(values); ++i) {
    if (!add_pair(addr, sk_CONF_VALUE_value(values, i))) {
      free_blocks(addr);
      return nullptr;
    }
  }
  // Adding neither sorts nor merges, so touching entries are joined and overlaps refused only
  // here, once all pairs are in.
  if (!X509v3_addr_canonize(addr)) {
    free_blocks(addr);
    return nullptr;
  }
  return addr;
}
