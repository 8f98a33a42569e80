// ANY values that carry an OCTET STRING, or a pair of a number and an
// OCTET STRING.
#include <cstring>

#include "crypto/asn1/asn1_local.h"
#include "crypto/asn1/item.h"
#include "crypto/err/err_raise.h"

namespace {

constexpr const char source_path[] = "crypto/asn1/evp_asn1";

struct asn1_int_oct {
  int32_t num;
  ASN1_OCTET_STRING* oct;
};

// The order of the rows is the order in the encoding. num is embedded, so its value lies in the
// struct itself, while oct is a pointer to a separate string.
constexpr ASN1_TEMPLATE int_oct_fields[] = {
    asn1::field(offsetof(asn1_int_oct, num), "num", INT32_item).embed(),
    asn1::field(offsetof(asn1_int_oct, oct), "oct", ASN1_OCTET_STRING_item),
};
constexpr ASN1_ITEM int_oct_item = asn1::sequence<asn1_int_oct>("asn1_int_oct", int_oct_fields);

// Copies the shorter of the two lengths. A zero or negative max_len copies nothing, and the test
// on n keeps a negative count from turning into a huge size_t.
void copy_prefix(unsigned char* data, int max_len, const ASN1_STRING* from) {
  int n = max_len > from->length ? from->length : max_len;
  if (n > 0) std::memcpy(data, from->data, static_cast<size_t>(n));
}

}  // namespace

extern "C" int ASN1_TYPE_set_octetstring(ASN1_TYPE* a, unsigned char* data, int len) {
  ASN1_OCTET_STRING* os = ASN1_OCTET_STRING_new();
  if (os == nullptr) return 0;
  if (!ASN1_OCTET_STRING_set(os, data, len)) {
    ASN1_OCTET_STRING_free(os);
    return 0;
  }
  // From here the value owns os, so only the failure path above frees it.
  ASN1_TYPE_set(a, V_ASN1_OCTET_STRING, os);
  return 1;
}

// Returns the string's full length, not the number of bytes copied: a 20-byte string read with
// max_len 8 fills 8 bytes and returns 20, which is how a caller notices truncation. A wrong type
// or a missing string gives -1.
extern "C" int ASN1_TYPE_get_octetstring(const ASN1_TYPE* a, unsigned char* data, int max_len) {
  if (a->type != V_ASN1_OCTET_STRING || a->value.octet_string == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_TYPE_GET_OCTETSTRING, ASN1_R_DATA_IS_WRONG, source_path);
    return -1;
  }
  copy_prefix(data, max_len, a->value.octet_string);
  return a->value.octet_string->length;
}

extern "C" int ASN1_TYPE_set_int_octetstring(ASN1_TYPE* a, long num, unsigned char* data, int len) {
  // The pair borrows the caller's bytes for the encoding.
  ASN1_OCTET_STRING oct{len, V_ASN1_OCTET_STRING, data, 0};
  // Both structs live on the stack and own nothing, so neither is released after packing.
  asn1_int_oct pair{static_cast<int32_t>(num), &oct};
  return ASN1_TYPE_pack_sequence(&int_oct_item, &pair, &a) != nullptr;
}

extern "C" int ASN1_TYPE_get_int_octetstring(const ASN1_TYPE* a, long* num, unsigned char* data,
                                             int max_len) {
  // The type is tested before the union member is read. A wrong type, a null value and a failed
  // decode all end as a null pair and share one error.
  auto* pair = static_cast<asn1_int_oct*>(
      a->type == V_ASN1_SEQUENCE && a->value.sequence != nullptr
          ? ASN1_TYPE_unpack_sequence(&int_oct_item, a)
          : nullptr);
  if (pair == nullptr) {
    err_raise(ERR_LIB_ASN1, ASN1_F_ASN1_TYPE_GET_INT_OCTETSTRING, ASN1_R_DATA_IS_WRONG, source_path);
    return -1;
  }
  // Either output may be null, so a caller can ask for the number or the length alone.
  if (num != nullptr) *num = pair->num;
  if (data != nullptr) copy_prefix(data, max_len, pair->oct);
  // The length is read before the release, which frees oct along with the pair.
  int ret = pair->oct->length;
  asn1::release(pair, &int_oct_item);
  return ret;
}
