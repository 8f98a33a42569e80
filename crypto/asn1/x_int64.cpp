// INTEGER fields held in a 32-bit integer (counters, versions): "INT32" and
// "UINT32", and "ZINT32" and "ZUINT32", which leave a zero out. The item's
// size word says which: 0x1 zero omitted, 0x2 signed.
#include <cinttypes>

#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"
#include "tolvane/bio.h"

namespace {

constexpr const char* source_path = "crypto/asn1/x_int64";
constexpr int32_t int_zero_omitted = 0x1;
constexpr int32_t int_signed = 0x2;

uint32_t*& value_of(ASN1_VALUE** pval) { return *reinterpret_cast<uint32_t**>(pval); }

int uint32_new(ASN1_VALUE** pval, const ASN1_ITEM*) {
  value_of(pval) = static_cast<uint32_t*>(CRYPTO_zalloc(sizeof(uint32_t), source_path, __LINE__));
  if (value_of(pval) == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_UINT32_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  return 1;
}

void uint32_free(ASN1_VALUE** pval, const ASN1_ITEM*) {
  CRYPTO_free(*pval, source_path, __LINE__);
  *pval = nullptr;
}

void uint32_clear(ASN1_VALUE** pval, const ASN1_ITEM*) { **reinterpret_cast<uint32_t**>(pval) = 0; }

int uint32_i2c(ASN1_VALUE** pval, unsigned char* cont, int*, const ASN1_ITEM* it) {
  const uint32_t value = *value_of(pval);
  if ((it->size & int_zero_omitted) && value == 0) return -1;
  const bool neg = (it->size & int_signed) && static_cast<int32_t>(value) < 0;
  // The magnitude through unsigned arithmetic: -2^31 has magnitude 2^31.
  const uint64_t magnitude = neg ? static_cast<uint64_t>(0U - value) : value;
  return i2c_uint64_int(cont, magnitude, neg);
}

int uint32_c2i(ASN1_VALUE** pval, const unsigned char* cont, int len, int, char*,
               const ASN1_ITEM* it) {
  if (*pval == nullptr && !uint32_new(pval, it)) return 0;
  if (len == 0) {
    *value_of(pval) = 0;
    return 1;
  }
  uint64_t magnitude = 0;
  int neg = 0;
  if (!c2i_uint64_int(&magnitude, &neg, &cont, len)) return 0;
  int reason = 0;
  if (!(it->size & int_signed)) {
    if (neg) {
      reason = ASN1_R_ILLEGAL_NEGATIVE_VALUE;
    } else if (magnitude > 0xFFFFFFFFU) {
      reason = ASN1_R_TOO_LARGE;
    }
  } else if (!neg && magnitude > 0x7FFFFFFFU) {
    reason = ASN1_R_TOO_LARGE;
  } else if (neg && magnitude > 0x80000000U) {
    reason = ASN1_R_TOO_SMALL;
  }
  if (reason != 0) {
    err_raise(ERR_LIB_ASN1, ASN1_F_UINT32_C2I, reason, source_path);
    return 0;
  }
  const uint32_t low = static_cast<uint32_t>(magnitude);
  *value_of(pval) = neg ? 0U - low : low;
  return 1;
}

int uint32_print(BIO* out, ASN1_VALUE** pval, const ASN1_ITEM* it, int,
                 const struct asn1_pctx_st*) {
  const uint32_t value = *value_of(pval);
  if (it->size & int_signed) return BIO_printf(out, "%d\n", static_cast<int32_t>(value));
  return BIO_printf(out, "%u\n", value);
}

constexpr ASN1_PRIMITIVE_FUNCS uint32_funcs = {
    nullptr, 0, uint32_new, uint32_free, uint32_clear, uint32_c2i, uint32_i2c, uint32_print,
};

constexpr ASN1_ITEM int32_item = asn1::primitive(V_ASN1_INTEGER, "INT32", int_signed, &uint32_funcs);
constexpr ASN1_ITEM uint32_item = asn1::primitive(V_ASN1_INTEGER, "UINT32", 0, &uint32_funcs);
constexpr ASN1_ITEM zint32_item =
    asn1::primitive(V_ASN1_INTEGER, "ZINT32", int_signed | int_zero_omitted, &uint32_funcs);
constexpr ASN1_ITEM zuint32_item =
    asn1::primitive(V_ASN1_INTEGER, "ZUINT32", int_zero_omitted, &uint32_funcs);

}  // namespace

extern "C" const ASN1_ITEM* INT32_item(void) { return &int32_item; }
extern "C" const ASN1_ITEM* UINT32_item(void) { return &uint32_item; }
extern "C" const ASN1_ITEM* ZINT32_item(void) { return &zint32_item; }
extern "C" const ASN1_ITEM* ZUINT32_item(void) { return &zuint32_item; }
