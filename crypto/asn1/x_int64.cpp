// INTEGER fields held in a separately allocated 32-bit or 64-bit integer:
// counters and versions. The item's size word holds the flags below.
#include <cinttypes>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "tolvane/bio.h"

namespace {

constexpr const char* source_path = "crypto/asn1/x_int64";
// A zero value is the default and is not encoded.
constexpr int32_t zero_omitted = 0x1;
constexpr int32_t is_signed = 0x2;

template <class U>
struct width;

template <>
struct width<uint32_t> {
  static constexpr int new_func = ASN1_F_UINT32_NEW;
  static constexpr int c2i_func = ASN1_F_UINT32_C2I;
};

template <>
struct width<uint64_t> {
  static constexpr int new_func = ASN1_F_UINT64_NEW;
  static constexpr int c2i_func = ASN1_F_UINT64_C2I;
};

template <class U>
U*& value_of(ASN1_VALUE** pval) {
  return *reinterpret_cast<U**>(pval);
}

template <class U>
int fixed_new(ASN1_VALUE** pval, const ASN1_ITEM*) {
  value_of<U>(pval) = static_cast<U*>(CRYPTO_zalloc(sizeof(U), __FILE__, __LINE__));
  if (value_of<U>(pval) != nullptr) return 1;
  err_raise(ERR_LIB_ASN1, width<U>::new_func, ERR_R_MALLOC_FAILURE, source_path);
  return 0;
}

template <class U>
void fixed_free(ASN1_VALUE** pval, const ASN1_ITEM*) {
  CRYPTO_free(*pval, __FILE__, __LINE__);
  *pval = nullptr;
}

template <class U>
void fixed_clear(ASN1_VALUE** pval, const ASN1_ITEM*) {
  *value_of<U>(pval) = 0;
}

template <class U>
int fixed_i2c(ASN1_VALUE** pval, unsigned char* cont, int*, const ASN1_ITEM* it) {
  if (*pval == nullptr) return -1;
  U value = *value_of<U>(pval);
  if ((it->size & zero_omitted) && value == 0) return -1;
  using S = std::make_signed_t<U>;
  bool negative = (it->size & is_signed) && static_cast<S>(value) < 0;
  // Unsigned negation, so that the smallest value has its magnitude.
  U magnitude = negative ? static_cast<U>(0 - value) : value;
  return i2c_uint64_int(cont, magnitude, negative ? 1 : 0);
}

template <class U>
int fixed_c2i(ASN1_VALUE** pval, const unsigned char* cont, int len, int, char*,
              const ASN1_ITEM* it) {
  if (*pval == nullptr && !fixed_new<U>(pval, it)) return 0;
  if (len == 0) {
    *value_of<U>(pval) = 0;
    return 1;
  }
  uint64_t magnitude = 0;
  int neg = 0;
  if (!c2i_uint64_int(&magnitude, &neg, &cont, len)) return 0;
  constexpr int func = width<U>::c2i_func;
  using S = std::make_signed_t<U>;
  constexpr uint64_t signed_max = static_cast<uint64_t>(std::numeric_limits<S>::max());
  if (!(it->size & is_signed)) {
    if (neg) {
      err_raise(ERR_LIB_ASN1, func, ASN1_R_ILLEGAL_NEGATIVE_VALUE, source_path);
      return 0;
    }
    if (magnitude > std::numeric_limits<U>::max()) {
      err_raise(ERR_LIB_ASN1, func, ASN1_R_TOO_LARGE, source_path);
      return 0;
    }
  } else if (!neg && magnitude > signed_max) {
    err_raise(ERR_LIB_ASN1, func, ASN1_R_TOO_LARGE, source_path);
    return 0;
  } else if (neg && sizeof(U) == 4 && magnitude > signed_max + 1) {
    err_raise(ERR_LIB_ASN1, func, ASN1_R_TOO_SMALL, source_path);
    return 0;
  }
  U value = static_cast<U>(magnitude);
  *value_of<U>(pval) = neg ? static_cast<U>(0 - value) : value;
  return 1;
}

template <class U>
int fixed_print(BIO* out, ASN1_VALUE** pval, const ASN1_ITEM* it, int, const struct asn1_pctx_st*) {
  U value = *value_of<U>(pval);
  if constexpr (sizeof(U) == 4) {
    return (it->size & is_signed) ? BIO_printf(out, "%d\n", static_cast<int32_t>(value))
                                  : BIO_printf(out, "%u\n", value);
  } else {
    return (it->size & is_signed) ? BIO_printf(out, "%jd\n", static_cast<intmax_t>(static_cast<int64_t>(value)))
                                  : BIO_printf(out, "%ju\n", static_cast<uintmax_t>(value));
  }
}

template <class U>
constexpr ASN1_PRIMITIVE_FUNCS fixed_funcs = {
    nullptr,       0, fixed_new<U>, fixed_free<U>, fixed_clear<U>, fixed_c2i<U>, fixed_i2c<U>,
    fixed_print<U>,
};

constexpr ASN1_ITEM int32_item = asn1::primitive(V_ASN1_INTEGER, "INT32", is_signed, &fixed_funcs<uint32_t>);
constexpr ASN1_ITEM uint32_item = asn1::primitive(V_ASN1_INTEGER, "UINT32", 0, &fixed_funcs<uint32_t>);
constexpr ASN1_ITEM zint32_item =
    asn1::primitive(V_ASN1_INTEGER, "ZINT32", is_signed | zero_omitted, &fixed_funcs<uint32_t>);
constexpr ASN1_ITEM zuint32_item =
    asn1::primitive(V_ASN1_INTEGER, "ZUINT32", zero_omitted, &fixed_funcs<uint32_t>);
constexpr ASN1_ITEM int64_item = asn1::primitive(V_ASN1_INTEGER, "INT64", is_signed, &fixed_funcs<uint64_t>);
constexpr ASN1_ITEM uint64_item = asn1::primitive(V_ASN1_INTEGER, "UINT64", 0, &fixed_funcs<uint64_t>);
constexpr ASN1_ITEM zint64_item =
    asn1::primitive(V_ASN1_INTEGER, "ZINT64", is_signed | zero_omitted, &fixed_funcs<uint64_t>);
constexpr ASN1_ITEM zuint64_item =
    asn1::primitive(V_ASN1_INTEGER, "ZUINT64", zero_omitted, &fixed_funcs<uint64_t>);

}  // namespace

extern "C" {
const ASN1_ITEM* INT32_item(void) { return &int32_item; }
const ASN1_ITEM* UINT32_item(void) { return &uint32_item; }
const ASN1_ITEM* ZINT32_item(void) { return &zint32_item; }
const ASN1_ITEM* ZUINT32_item(void) { return &zuint32_item; }
const ASN1_ITEM* INT64_item(void) { return &int64_item; }
const ASN1_ITEM* UINT64_item(void) { return &uint64_item; }
const ASN1_ITEM* ZINT64_item(void) { return &zint64_item; }
const ASN1_ITEM* ZUINT64_item(void) { return &zuint64_item; }
}
