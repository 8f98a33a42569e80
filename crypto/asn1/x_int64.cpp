// INTEGER fields held as 32-bit and 64-bit integers in storage of their
// own. Size word bits: 0x1 a zero value is the default and is not encoded,
// 0x2 the value is signed.
#include <cstdint>
#include <type_traits>

#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "tolvane/bio.h"
#include "tolvane/crypto.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/x_int64";

constexpr int32_t zero_omitted = 0x1;
constexpr int32_t is_signed = 0x2;

constexpr uint64_t magnitude_of_int32_min = 0x80000000u;
constexpr uint64_t magnitude_of_int64_min = 0x8000000000000000u;

// What distinguishes the two widths.
template <class Int>
struct width;
template <>
struct width<uint32_t> {
  static constexpr int new_function = ASN1_F_UINT32_NEW;
  static constexpr int c2i_function = ASN1_F_UINT32_C2I;
};
template <>
struct width<uint64_t> {
  static constexpr int new_function = ASN1_F_UINT64_NEW;
  static constexpr int c2i_function = ASN1_F_UINT64_C2I;
};

template <class Int>
Int*& slot(ASN1_VALUE** pval) {
  return *reinterpret_cast<Int**>(pval);
}

template <class Int>
int fixed_new(ASN1_VALUE** pval, const ASN1_ITEM*) {
  slot<Int>(pval) = static_cast<Int*>(CRYPTO_zalloc(sizeof(Int), source_path, __LINE__));
  if (slot<Int>(pval) == nullptr) {
    err_raise(ERR_LIB_ASN1, width<Int>::new_function, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  return 1;
}

template <class Int>
void fixed_free(ASN1_VALUE** pval, const ASN1_ITEM*) {
  CRYPTO_free(slot<Int>(pval), source_path, __LINE__);
  slot<Int>(pval) = nullptr;
}

template <class Int>
void fixed_clear(ASN1_VALUE** pval, const ASN1_ITEM*) {
  *slot<Int>(pval) = 0;
}

template <class Int>
int fixed_i2c(ASN1_VALUE** pval, unsigned char* cont, int*, const ASN1_ITEM* it) {
  Int value = *slot<Int>(pval);
  if ((it->size & zero_omitted) && value == 0) return -1;
  // The magnitude of a negative value through unsigned arithmetic, so that
  // the smallest value has one too.
  bool negative = (it->size & is_signed) && static_cast<std::make_signed_t<Int>>(value) < 0;
  uint64_t magnitude = negative ? static_cast<Int>(0 - value) : value;
  return i2c_uint64_int(cont, magnitude, negative);
}

void c2i_error(int function, int reason) {
  err_raise(ERR_LIB_ASN1, function, reason, source_path);
}

// The value of a magnitude and sign, when the item's form holds it.
template <class Int>
bool value_in_range(uint64_t magnitude, bool negative, const ASN1_ITEM* it, Int* value) {
  constexpr int function = width<Int>::c2i_function;
  constexpr uint64_t largest_unsigned = static_cast<Int>(~Int{0});
  constexpr uint64_t largest_signed = largest_unsigned >> 1;
  constexpr uint64_t smallest_magnitude =
      sizeof(Int) == 4 ? magnitude_of_int32_min : magnitude_of_int64_min;
  if (!(it->size & is_signed)) {
    if (negative) {
      c2i_error(function, ASN1_R_ILLEGAL_NEGATIVE_VALUE);
      return false;
    }
    if (magnitude > largest_unsigned) {
      c2i_error(function, ASN1_R_TOO_LARGE);
      return false;
    }
  } else if (negative) {
    if (magnitude > smallest_magnitude) {
      c2i_error(function, ASN1_R_TOO_SMALL);
      return false;
    }
  } else if (magnitude > largest_signed) {
    c2i_error(function, ASN1_R_TOO_LARGE);
    return false;
  }
  *value = static_cast<Int>(negative ? 0 - magnitude : magnitude);
  return true;
}

template <class Int>
int fixed_c2i(ASN1_VALUE** pval, const unsigned char* cont, int len, int, char*,
              const ASN1_ITEM* it) {
  if (slot<Int>(pval) == nullptr && !fixed_new<Int>(pval, it)) return 0;
  Int value = 0;
  if (len > 0) {
    uint64_t magnitude = 0;
    int negative = 0;
    if (!c2i_uint64_int(&magnitude, &negative, &cont, len)) return 0;
    if (!value_in_range(magnitude, negative != 0, it, &value)) return 0;
  }
  *slot<Int>(pval) = value;
  return 1;
}

int uint32_print(BIO* out, ASN1_VALUE** pval, const ASN1_ITEM* it, int,
                 const struct asn1_pctx_st*) {
  uint32_t value = *slot<uint32_t>(pval);
  if (it->size & is_signed) return BIO_printf(out, "%d\n", static_cast<int32_t>(value));
  return BIO_printf(out, "%u\n", value);
}

int uint64_print(BIO* out, ASN1_VALUE** pval, const ASN1_ITEM* it, int,
                 const struct asn1_pctx_st*) {
  uint64_t value = *slot<uint64_t>(pval);
  if (it->size & is_signed) return BIO_printf(out, "%jd\n", static_cast<intmax_t>(static_cast<int64_t>(value)));
  return BIO_printf(out, "%ju\n", static_cast<uintmax_t>(value));
}

constexpr ASN1_PRIMITIVE_FUNCS uint32_funcs = {
    nullptr, 0, fixed_new<uint32_t>, fixed_free<uint32_t>, fixed_clear<uint32_t>,
    fixed_c2i<uint32_t>, fixed_i2c<uint32_t>, uint32_print};
constexpr ASN1_PRIMITIVE_FUNCS uint64_funcs = {
    nullptr, 0, fixed_new<uint64_t>, fixed_free<uint64_t>, fixed_clear<uint64_t>,
    fixed_c2i<uint64_t>, fixed_i2c<uint64_t>, uint64_print};

constexpr ASN1_ITEM fixed_item(const char* name, int32_t flags, const ASN1_PRIMITIVE_FUNCS* funcs) {
  return asn1::primitive(V_ASN1_INTEGER, name, flags, funcs);
}

constexpr ASN1_ITEM int32_item = fixed_item("INT32", is_signed, &uint32_funcs);
constexpr ASN1_ITEM uint32_item = fixed_item("UINT32", 0, &uint32_funcs);
constexpr ASN1_ITEM zint32_item = fixed_item("ZINT32", is_signed | zero_omitted, &uint32_funcs);
constexpr ASN1_ITEM zuint32_item = fixed_item("ZUINT32", zero_omitted, &uint32_funcs);
constexpr ASN1_ITEM int64_item = fixed_item("INT64", is_signed, &uint64_funcs);
constexpr ASN1_ITEM uint64_item = fixed_item("UINT64", 0, &uint64_funcs);
constexpr ASN1_ITEM zint64_item = fixed_item("ZINT64", is_signed | zero_omitted, &uint64_funcs);
constexpr ASN1_ITEM zuint64_item = fixed_item("ZUINT64", zero_omitted, &uint64_funcs);

}  // namespace

extern "C" const ASN1_ITEM* INT32_item(void) { return &int32_item; }
extern "C" const ASN1_ITEM* UINT32_item(void) { return &uint32_item; }
extern "C" const ASN1_ITEM* ZINT32_item(void) { return &zint32_item; }
extern "C" const ASN1_ITEM* ZUINT32_item(void) { return &zuint32_item; }
extern "C" const ASN1_ITEM* INT64_item(void) { return &int64_item; }
extern "C" const ASN1_ITEM* UINT64_item(void) { return &uint64_item; }
extern "C" const ASN1_ITEM* ZINT64_item(void) { return &zint64_item; }
extern "C" const ASN1_ITEM* ZUINT64_item(void) { return &zuint64_item; }
