// IPv4 and IPv6 addresses from their text forms, alone or as an address and
// a mask ("10.0.0.0/255.0.0.0") as name constraints carry them.
#include <array>
#include <cstring>

#include "crypto/ctype.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/asn1.h"
#include "tolvane/conf.h"
#include "tolvane/crypto.h"
#include "tolvane/x509v3.h"

namespace {

constexpr const char source_path[] = "crypto/x509v3/v3_ip_text";

// One number of a dotted quad: blanks and a sign before the digits, as a
// decimal scan reads it; the digits are counted, not accumulated without
// bound. Null when no number is there or it is outside 0 to 255.
const char* ipv4_number(const char* p, unsigned char* out) {
  while (tolv_isspace(static_cast<unsigned char>(*p))) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!tolv_isdigit(static_cast<unsigned char>(*p))) return nullptr;
  int value = 0;
  for (; tolv_isdigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + (*p - '0');
    if (value > 255) return nullptr;
  }
  if (negative && value != 0) return nullptr;
  *out = static_cast<unsigned char>(value);
  return p;
}

// Four numbers and three dots, and nothing after the fourth number.
bool ipv4_from_text(unsigned char* v4, const char* text) {
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && *p++ != '.') return false;
    p = ipv4_number(p, v4 + i);
    if (p == nullptr) return false;
  }
  return *p == '\0';
}

struct ipv6_scan {
  std::array<unsigned char, 16> bytes{};
  int total = 0;
  int zero_pos = -1;
  int zero_cnt = 0;
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int ipv6_element(const char* elem, int len, void* usr) {
  auto* s = static_cast<ipv6_scan*>(usr);
  if (s->total == 16) return 0;
  if (len == 0) {
    if (s->zero_pos == -1) {
      s->zero_pos = s->total;
    } else if (s->zero_pos != s->total) {
      return 0;
    }
    ++s->zero_cnt;
    return 1;
  }
  if (len <= 4) {
    unsigned value = 0;
    for (int i = 0; i < len; ++i) {
      const int d = hex_digit(elem[i]);
      if (d < 0) return 0;
      value = value << 4 | static_cast<unsigned>(d);
    }
    s->bytes[s->total] = static_cast<unsigned char>(value >> 8);
    s->bytes[s->total + 1] = static_cast<unsigned char>(value);
    s->total += 2;
    return 1;
  }
  // A dotted quad only as the last element, with room for it.
  if (s->total > 12 || elem[len] != '\0') return 0;
  if (!ipv4_from_text(s->bytes.data() + s->total, elem)) return 0;
  s->total += 4;
  return 1;
}

bool ipv6_from_text(unsigned char* v6, const char* text) {
  ipv6_scan s;
  if (!CONF_parse_list(text, ':', 0, ipv6_element, &s)) return false;
  if (s.zero_pos == -1) {
    if (s.total != 16) return false;
  } else {
    if (s.total == 16) return false;
    switch (s.zero_cnt) {
      case 3:  // "::" alone
        if (s.total != 0) return false;
        break;
      case 2:  // "::" at the start or the end
        if (s.zero_pos != 0 && s.zero_pos != s.total) return false;
        break;
      case 1:  // "::" in the middle
        if (s.zero_pos == 0 || s.zero_pos == s.total) return false;
        break;
      default:
        return false;
    }
  }
  if (s.zero_pos >= 0) {
    const int after = s.total - s.zero_pos;
    std::memcpy(v6, s.bytes.data(), static_cast<std::size_t>(s.zero_pos));
    std::memset(v6 + s.zero_pos, 0, static_cast<std::size_t>(16 - s.total));
    std::memcpy(v6 + 16 - after, s.bytes.data() + s.zero_pos, static_cast<std::size_t>(after));
  } else {
    std::memcpy(v6, s.bytes.data(), 16);
  }
  return true;
}

ASN1_OCTET_STRING* octets(const unsigned char* data, int len) {
  ASN1_OCTET_STRING* ret = ASN1_OCTET_STRING_new();
  if (ret != nullptr && !ASN1_OCTET_STRING_set(ret, data, len)) {
    ASN1_OCTET_STRING_free(ret);
    return nullptr;
  }
  return ret;
}

}  // namespace

int a2i_ipadd(unsigned char* ipout, const char* ipasc) {
  if (ipasc == nullptr) return 0;
  if (std::strchr(ipasc, ':') != nullptr) return ipv6_from_text(ipout, ipasc) ? 16 : 0;
  return ipv4_from_text(ipout, ipasc) ? 4 : 0;
}

extern "C" ASN1_OCTET_STRING* a2i_IPADDRESS(const char* ipasc) {
  unsigned char ipout[16];
  const int len = a2i_ipadd(ipout, ipasc);
  return len != 0 ? octets(ipout, len) : nullptr;
}

extern "C" ASN1_OCTET_STRING* a2i_IPADDRESS_NC(const char* ipasc) {
  if (ipasc == nullptr) return nullptr;
  const char* slash = std::strchr(ipasc, '/');
  if (slash == nullptr) return nullptr;
  char* address = CRYPTO_strndup(ipasc, static_cast<std::size_t>(slash - ipasc), source_path, __LINE__);
  if (address == nullptr) return nullptr;
  unsigned char ipout[32];
  const int addr_len = a2i_ipadd(ipout, address);
  CRYPTO_free(address, source_path, __LINE__);
  if (addr_len == 0) return nullptr;
  const int mask_len = a2i_ipadd(ipout + addr_len, slash + 1);
  if (mask_len != addr_len) return nullptr;
  return octets(ipout, addr_len * 2);
}
