// INTEGER and ENUMERATED values as decimal or "0x" hexadecimal text and
// back, as the extension methods and the ASN.1 printers write them.
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/x509v3/v3_local.h"
#include "tolvane/asn1.h"
#include "tolvane/bn.h"
#include "tolvane/crypto.h"
#include "tolvane/x509v3.h"

namespace {

// Turns ASN.1 integers into text and text into integers by way of a BIGNUM. Output goes through
// integer_text, which takes the matching converter as a parameter and lets bignum_to_string choose
// decimal or hexadecimal. Input goes through s2i_ASN1_INTEGER, which accepts both forms with an
// optional minus. The two X509V3 value functions wrap these directions for name/value pairs.
constexpr const char source_path[] = "crypto/x509v3/v3_int_text";

// Decimal below 128 bits; longer values are easier to read in hex.
constexpr int decimal_bits_limit = 128;

void raise(int func, int reason) { err_raise(ERR_LIB_X509V3, func, reason, source_path); }

char* bignum_to_string(const BIGNUM* bn) {
  // The bit count ignores the sign. 2^127 - 1 has 127 bits and is written in decimal; 2^127 has
  // 128 and goes to hex.
  if (BN_num_bits(bn) < decimal_bits_limit) return BN_bn2dec(bn);
  char* hex = BN_bn2hex(bn);
  if (hex == nullptr) return nullptr;
  // The hex text carries its minus in front, and the prefix has to go between sign and digits:
  // "-8F" must become "-0x8F", not "0x-8F".
  const bool negative = hex[0] == '-';
  const char* digits = negative ? hex + 1 : hex;
  const char* prefix = negative ? "-0x" : "0x";
  const std::size_t prefix_len = negative ? 3 : 2;
  const std::size_t digits_len = std::strlen(digits);
  auto* ret = static_cast<char*>(CRYPTO_malloc(prefix_len + digits_len + 1, source_path, __LINE__));
  if (ret == nullptr) {
    raise(X509V3_F_BIGNUM_TO_STRING, ERR_R_MALLOC_FAILURE);
  } else {
    std::memcpy(ret, prefix, prefix_len);
    // The extra byte copies the terminating NUL along with the digits.
    std::memcpy(ret + prefix_len, digits, digits_len + 1);
  }
  CRYPTO_free(hex, source_path, __LINE__);
  return ret;
}

char* integer_text(const ASN1_STRING* a, BIGNUM* (*to_bn)(const ASN1_STRING*, BIGNUM*), int func) {
  // A null value gives null without raising an error, unlike a failed conversion.
  if (a == nullptr) return nullptr;
  BIGNUM* bn = to_bn(a, nullptr);
  char* text = bn != nullptr ? bignum_to_string(bn) : nullptr;
  if (text == nullptr) raise(func, ERR_R_MALLOC_FAILURE);
  BN_free(bn);
  return text;
}

}  // namespace

extern "C" char* i2s_ASN1_INTEGER(X509V3_EXT_METHOD* /*method*/, const ASN1_INTEGER* a) {
  return integer_text(a, ASN1_INTEGER_to_BN, X509V3_F_I2S_ASN1_INTEGER);
}

extern "C" char* i2s_ASN1_ENUMERATED(X509V3_EXT_METHOD* /*method*/, const ASN1_ENUMERATED* a) {
  return integer_text(a, ASN1_ENUMERATED_to_BN, X509V3_F_I2S_ASN1_ENUMERATED);
}

extern "C" ASN1_INTEGER* s2i_ASN1_INTEGER(X509V3_EXT_METHOD* /*method*/, const char* value) {
  if (value == nullptr) {
    raise(X509V3_F_S2I_ASN1_INTEGER, X509V3_R_INVALID_NULL_VALUE);
    return nullptr;
  }
  // Sign first, then base. "-0x1F" sets negative, then hex, leaving "1F"; the parser consumes 2
  // characters and yields 31, which becomes -31 below.
  const bool negative = value[0] == '-';
  if (negative) ++value;
  const bool hex = value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
  if (hex) value += 2;
  BIGNUM* bn = BN_new();
  if (bn == nullptr) {
    raise(X509V3_F_S2I_ASN1_INTEGER, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // The sign was taken above: a second one is not a number.
  const int consumed = value[0] == '-' ? 0 : hex ? BN_hex2bn(&bn, value) : BN_dec2bn(&bn, value);
  // The parsers stop at the first character that is not a digit, so the count must reach the end
  // of the text. "12ab" in decimal consumes 2 and is refused because 'a' follows; an empty text
  // consumes nothing and is refused too.
  if (consumed <= 0 || value[consumed] != '\0') {
    BN_free(bn);
    raise(X509V3_F_S2I_ASN1_INTEGER, X509V3_R_BN_DEC2BN_ERROR);
    return nullptr;
  }
  // Zero never gets a sign, so "-0" and "0" give the same integer.
  BN_set_negative(bn, negative && !BN_is_zero(bn) ? 1 : 0);
  ASN1_INTEGER* ret = BN_to_ASN1_INTEGER(bn, nullptr);
  BN_free(bn);
  if (ret == nullptr) raise(X509V3_F_S2I_ASN1_INTEGER, X509V3_R_BN_TO_ASN1_INTEGER_ERROR);
  return ret;
}

extern "C" int X509V3_add_value_int(const char* name, const ASN1_INTEGER* aint,
                                    STACK_OF(CONF_VALUE)** extlist) {
  // An absent optional integer counts as success and adds no pair.
  if (aint == nullptr) return 1;
  char* text = i2s_ASN1_INTEGER(nullptr, aint);
  if (text == nullptr) return 0;
  const int ret = X509V3_add_value(name, text, extlist);
  CRYPTO_free(text, source_path, __LINE__);
  return ret;
}

// *aint is written only on success, so a rejected value leaves the caller's pointer as it was.
extern "C" int X509V3_get_value_int(const CONF_VALUE* value, ASN1_INTEGER** aint) {
  ASN1_INTEGER* itmp = s2i_ASN1_INTEGER(nullptr, value->value);
  if (itmp == nullptr) {
    x509v3_conf_err(value);
    return 0;
  }
  *aint = itmp;
  return 1;
}
