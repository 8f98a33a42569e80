// Fuzz target of the IPv4 and IPv6 text parsers. The input up to its first
// NUL is the text; an address that parses has 4 or 16 bytes, and its
// canonical text parses back to the same bytes; an address/mask pair has
// both halves of one kind.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crypto/x509v3/v3_local.h"
#include "support/opener_fixture.h"
#include "tolvane/asn1.h"
#include "tolvane/err.h"
#include "tolvane/x509v3.h"

namespace {

std::string canonical_text(const unsigned char* ip, int len) {
  char buf[64];
  if (len == 4) {
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    return buf;
  }
  std::string out;
  for (int i = 0; i < 16; i += 2) {
    std::snprintf(buf, sizeof buf, "%s%x", i == 0 ? "" : ":", ip[i] << 8 | ip[i + 1]);
    out += buf;
  }
  return out;
}

void check_address(const std::string& text) {
  unsigned char ip[16];
  const int len = a2i_ipadd(ip, text.c_str());
  if (len != 0 && len != 4 && len != 16) std::abort();
  ASN1_OCTET_STRING* os = a2i_IPADDRESS(text.c_str());
  if ((os != nullptr) != (len != 0)) std::abort();
  if (os == nullptr) return;
  if (ASN1_STRING_length(os) != len || std::memcmp(ASN1_STRING_get0_data(os), ip, len) != 0) std::abort();
  ASN1_OCTET_STRING_free(os);
  unsigned char again[16];
  if (a2i_ipadd(again, canonical_text(ip, len).c_str()) != len || std::memcmp(ip, again, len) != 0) std::abort();
}

void check_masked(const std::string& text) {
  ASN1_OCTET_STRING* os = a2i_IPADDRESS_NC(text.c_str());
  if (os == nullptr) return;
  const int len = ASN1_STRING_length(os);
  if (len != 8 && len != 32) std::abort();
  if (text.find('/') == std::string::npos) std::abort();
  ASN1_OCTET_STRING_free(os);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qz_test::opener_copy* opener = new qz_test::opener_copy();
  frame::opener_data_scope scope(opener->base());
  const auto* text = reinterpret_cast<const char*>(data);
  const std::string line(text, std::find(text, text + size, '\0'));
  check_address(line);
  check_masked(line);
  ERR_clear_error();
  return 0;
}
