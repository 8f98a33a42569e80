// Byte buffers and big numbers as the key printers write them: colon-
// separated hex, 15 bytes a line.
#include "crypto/asn1/asn1_local.h"
#include "tolvane/bio.h"
#include "tolvane/bn.h"
#include "tolvane/crypto.h"

namespace {

// Prints key material as indented text. ASN1_bn_print writes small numbers on one line and passes
// the bytes of larger ones to ASN1_buf_print, which lays out the hex.
constexpr const char source_path[] = "crypto/asn1/t_pkey";

constexpr int bytes_per_line = 15;
constexpr int max_indent = 128;

}  // namespace

extern "C" int ASN1_buf_print(BIO* bp, const unsigned char* buf, size_t buflen, int indent) {
  for (size_t i = 0; i < buflen; ++i) {
    if (i % bytes_per_line == 0) {
      if (i > 0 && BIO_puts(bp, "\n") <= 0) return 0;
      if (!BIO_indent(bp, indent, max_indent)) return 0;
    }
    // The last byte gets no colon, but one that ends a full line does.
    if (BIO_printf(bp, "%02x%s", buf[i], i + 1 == buflen ? "" : ":") <= 0) return 0;
  }
  return BIO_write(bp, "\n", 1) == 1 ? 1 : 0;
}

extern "C" int ASN1_bn_print(BIO* bp, const char* number, const BIGNUM* num,
                             unsigned char* /*ignored*/, int indent) {
  if (num == nullptr) return 1;
  const char* neg = BN_is_negative(num) ? "-" : "";
  if (!BIO_indent(bp, indent, max_indent)) return 0;
  if (BN_is_zero(num)) return BIO_printf(bp, "%s 0\n", number) > 0 ? 1 : 0;
  // 32 bits fit an unsigned long on every platform.
  if (BN_num_bits(num) <= 32) {
    const unsigned long word = BN_get_word(num);
    return BIO_printf(bp, "%s %s%lu (%s0x%lx)\n", number, neg, word, neg, word) > 0 ? 1 : 0;
  }
  // One byte more than the number needs, for a leading zero. A 40-bit number takes 5 + 1 = 6
  // bytes; if its top byte is 0x80, all 6 are printed, starting 00:80.
  const int buflen = (BN_num_bits(num) + 7) / 8 + 1;
  auto* buf = static_cast<unsigned char*>(CRYPTO_malloc(static_cast<size_t>(buflen), source_path, __LINE__));
  if (buf == nullptr) return 0;
  int ret = 0;
  if (BIO_printf(bp, "%s%s\n", number, *neg != '\0' ? " (Negative)" : "") > 0) {
    buf[0] = 0;
    const int n = BN_bn2bin(num, buf + 1);
    // A leading zero keeps the top bit from reading as a sign.
    const unsigned char* start = (buf[1] & 0x80) ? buf : buf + 1;
    ret = ASN1_buf_print(bp, start, static_cast<size_t>((buf[1] & 0x80) ? n + 1 : n), indent + 4);
  }
  // The number may be a private value, so its bytes are wiped before the memory is returned.
  CRYPTO_clear_free(buf, static_cast<size_t>(buflen), source_path, __LINE__);
  return ret;
}
