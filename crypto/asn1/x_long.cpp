// INTEGER fields held as a long in the field itself. The item's size word
// is the default value, which is never encoded and cannot be received.
// Received values keep to 32 bits whatever the width of long.
#include <cstdint>
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "tolvane/bio.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/x_long";

constexpr int max_content_octets = 4;
constexpr unsigned long largest_magnitude = 0x7FFFFFFF;

long read_slot(ASN1_VALUE** pval) {
  long value;
  std::memcpy(&value, pval, sizeof value);
  return value;
}

void write_slot(ASN1_VALUE** pval, long value) { std::memcpy(pval, &value, sizeof value); }

int long_new(ASN1_VALUE** pval, const ASN1_ITEM* it) {
  write_slot(pval, it->size);
  return 1;
}

void long_free(ASN1_VALUE** pval, const ASN1_ITEM* it) { write_slot(pval, it->size); }

int bit_length(unsigned long u) {
  int bits = 0;
  for (; u != 0; u >>= 1) ++bits;
  return bits;
}

// The minimal two's-complement content: the ones' complement of a negative
// value is a magnitude whose octets go out complemented.
int long_i2c(ASN1_VALUE** pval, unsigned char* cont, int*, const ASN1_ITEM* it) {
  long value = read_slot(pval);
  if (value == it->size) return -1;
  unsigned long sign = value < 0 ? ~0UL : 0;
  unsigned long u = static_cast<unsigned long>(value) ^ sign;
  int bits = bit_length(u);
  int pad = (bits & 0x7) == 0 ? 1 : 0;
  int octets = (bits + 7) / 8;
  if (cont != nullptr) {
    unsigned char sign_octet = static_cast<unsigned char>(sign & 0xFF);
    if (pad) *cont++ = sign_octet;
    for (int i = octets - 1; i >= 0; --i) {
      cont[i] = static_cast<unsigned char>((u & 0xFF) ^ sign_octet);
      u >>= 8;
    }
  }
  return pad + octets;
}

int too_large() {
  err_raise(ERR_LIB_ASN1, ASN1_F_LONG_C2I, ASN1_R_INTEGER_TOO_LARGE_FOR_LONG, source_path);
  return 0;
}

int long_c2i(ASN1_VALUE** pval, const unsigned char* cont, int len, int, char*,
             const ASN1_ITEM* it) {
  unsigned char sign = 0;
  if (len > 1 && (cont[0] == 0x00 || cont[0] == 0xFF)) {
    sign = cont[0];
    ++cont;
    --len;
    if (len > max_content_octets) return too_large();
    if ((cont[0] & 0x80) == (sign & 0x80)) {
      err_raise(ERR_LIB_ASN1, ASN1_F_LONG_C2I, ASN1_R_ILLEGAL_PADDING, source_path);
      return 0;
    }
  } else {
    if (len > max_content_octets) return too_large();
    if (len > 0 && (cont[0] & 0x80)) sign = 0xFF;
  }
  unsigned long u = 0;
  for (int i = 0; i < len; ++i) u = (u << 8) | static_cast<unsigned char>(cont[i] ^ sign);
  if (u > largest_magnitude) return too_large();
  long value = sign ? -static_cast<long>(u) - 1 : static_cast<long>(u);
  if (value == it->size) return too_large();
  write_slot(pval, value);
  return 1;
}

int long_print(BIO* out, ASN1_VALUE** pval, const ASN1_ITEM*, int, const struct asn1_pctx_st*) {
  return BIO_printf(out, "%ld\n", read_slot(pval));
}

constexpr ASN1_PRIMITIVE_FUNCS long_funcs = {nullptr,  0,        long_new, long_free, long_free,
                                             long_c2i, long_i2c, long_print};

constexpr ASN1_ITEM long_item = asn1::primitive(V_ASN1_INTEGER, "LONG", 0x7FFFFFFF, &long_funcs);
constexpr ASN1_ITEM zlong_item = asn1::primitive(V_ASN1_INTEGER, "ZLONG", 0, &long_funcs);

}  // namespace

extern "C" const ASN1_ITEM* LONG_item(void) { return &long_item; }
extern "C" const ASN1_ITEM* ZLONG_item(void) { return &zlong_item; }
