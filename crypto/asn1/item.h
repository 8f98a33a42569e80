// Declaring ASN.1 structures for the item engine.
//
// A structure is its fields and one item:
//
//   constexpr ASN1_TEMPLATE algor_fields[] = {
//       asn1::field(offsetof(X509_ALGOR, algorithm), "algorithm", ASN1_OBJECT_item),
//       asn1::field(offsetof(X509_ALGOR, parameter), "parameter", ASN1_ANY_item).optional(),
//   };
//   constexpr ASN1_ITEM algor_item = asn1::sequence<X509_ALGOR>("X509_ALGOR", algor_fields);
//   extern "C" const ASN1_ITEM* X509_ALGOR_item(void) { return &algor_item; }
//
// Field modifiers: optional(), explicit_tag(n), implicit_tag(n) (context
// class unless another is given), set_of(), sequence_of(), set_of_ordered()
// (DER order written back), embed(), ndef(). The typed operations are one
// line each through asn1::d2i, asn1::i2d, asn1::make and asn1::release, or
// all five at once through QZ_ASN1_RECORD_OPERATIONS.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tolvane/asn1t.h"

namespace asn1 {

class field {
 public:
  constexpr field(std::size_t offset, const char* name, ASN1_ITEM_EXP* item)
      : t_{0, 0, static_cast<uint32_t>(offset), name, item} {}

  constexpr field optional() const { return with(ASN1_TFLG_OPTIONAL); }
  constexpr field set_of() const { return with(ASN1_TFLG_SET_OF); }
  constexpr field sequence_of() const { return with(ASN1_TFLG_SEQUENCE_OF); }
  constexpr field set_of_ordered() const { return with(ASN1_TFLG_SET_ORDER); }
  constexpr field embed() const { return with(ASN1_TFLG_EMBED); }
  constexpr field ndef() const { return with(ASN1_TFLG_NDEF); }
  constexpr field explicit_tag(int tag, uint32_t tag_class = ASN1_TFLG_CONTEXT) const {
    return tagged(ASN1_TFLG_EXPTAG, tag, tag_class);
  }
  constexpr field implicit_tag(int tag, uint32_t tag_class = ASN1_TFLG_CONTEXT) const {
    return tagged(ASN1_TFLG_IMPTAG, tag, tag_class);
  }
  constexpr operator ASN1_TEMPLATE() const { return t_; }

 private:
  constexpr field(const ASN1_TEMPLATE& t) : t_(t) {}
  constexpr field with(uint32_t flags) const {
    ASN1_TEMPLATE t = t_;
    t.flags |= flags;
    return field(t);
  }
  constexpr field tagged(uint32_t mode, int tag, uint32_t tag_class) const {
    ASN1_TEMPLATE t = t_;
    t.flags = (t.flags & ~(ASN1_TFLG_TAG_MASK | ASN1_TFLG_TAG_CLASS)) | mode | tag_class;
    t.tag = tag;
    return field(t);
  }
  ASN1_TEMPLATE t_;
};

// The field that an ANY DEFINED BY selector picks; adb_accessor returns the
// ASN1_ADB record (through adb_item).
constexpr ASN1_TEMPLATE adb_field(const char* name, ASN1_ITEM_EXP* adb_accessor,
                                  bool by_integer = false) {
  return {by_integer ? static_cast<uint32_t>(ASN1_TFLG_ADB_INT) : static_cast<uint32_t>(ASN1_TFLG_ADB_OID),
          -1, 0, name, adb_accessor};
}

inline const ASN1_ITEM* adb_item(const ASN1_ADB* adb) {
  return reinterpret_cast<const ASN1_ITEM*>(adb);
}

template <std::size_t N>
constexpr ASN1_ADB adb(std::size_t selector_offset, const ASN1_ADB_TABLE (&rows)[N],
                       const ASN1_TEMPLATE* default_tt = nullptr,
                       const ASN1_TEMPLATE* null_tt = nullptr,
                       int (*adb_cb)(long*) = nullptr) {
  return {0, static_cast<uint32_t>(selector_offset), adb_cb, rows, static_cast<int32_t>(N),
          default_tt, null_tt};
}

constexpr ASN1_AUX aux(int32_t flags, ASN1_aux_cb* cb = nullptr, std::size_t ref_offset = 0,
                       std::size_t ref_lock = 0, std::size_t enc_offset = 0) {
  return {nullptr, flags, static_cast<int32_t>(ref_offset), static_cast<int32_t>(ref_lock), cb,
          static_cast<int32_t>(enc_offset)};
}

template <class Record, std::size_t N>
constexpr ASN1_ITEM sequence(const char* sname, const ASN1_TEMPLATE (&fields)[N],
                             const ASN1_AUX* aux_record = nullptr) {
  return {ASN1_ITYPE_SEQUENCE, V_ASN1_SEQUENCE, fields, static_cast<int32_t>(N), aux_record,
          static_cast<int32_t>(sizeof(Record)), sname};
}

template <class Record, std::size_t N>
constexpr ASN1_ITEM ndef_sequence(const char* sname, const ASN1_TEMPLATE (&fields)[N],
                                  const ASN1_AUX* aux_record = nullptr) {
  return {ASN1_ITYPE_NDEF_SEQUENCE, V_ASN1_SEQUENCE, fields, static_cast<int32_t>(N), aux_record,
          static_cast<int32_t>(sizeof(Record)), sname};
}

// A CHOICE: the selector int lies at selector_offset, the alternatives share
// one position.
template <class Record, std::size_t N>
constexpr ASN1_ITEM choice(const char* sname, std::size_t selector_offset,
                           const ASN1_TEMPLATE (&alternatives)[N],
                           const ASN1_AUX* aux_record = nullptr) {
  return {ASN1_ITYPE_CHOICE, static_cast<int32_t>(selector_offset), alternatives,
          static_cast<int32_t>(N), aux_record, static_cast<int32_t>(sizeof(Record)), sname};
}

// An item whose value is whatever one template describes (a collection).
constexpr ASN1_ITEM item_template(const char* sname, const ASN1_TEMPLATE* tt) {
  return {ASN1_ITYPE_PRIMITIVE, -1, tt, 0, nullptr, 0, sname};
}

constexpr ASN1_ITEM primitive(int32_t utype, const char* sname, int32_t size = 0,
                              const ASN1_PRIMITIVE_FUNCS* funcs = nullptr) {
  return {ASN1_ITYPE_PRIMITIVE, utype, nullptr, 0, funcs, size, sname};
}

constexpr ASN1_ITEM mstring(uint32_t mask, const char* sname) {
  return {ASN1_ITYPE_MSTRING, static_cast<int32_t>(mask), nullptr, 0, nullptr,
          static_cast<int32_t>(sizeof(ASN1_STRING)), sname};
}

constexpr ASN1_ITEM extern_item(int32_t tag, const char* sname, const ASN1_EXTERN_FUNCS* funcs) {
  return {ASN1_ITYPE_EXTERN, tag, nullptr, 0, funcs, 0, sname};
}

template <class T>
T* d2i(T** a, const unsigned char** in, long len, const ASN1_ITEM* it) {
  return reinterpret_cast<T*>(ASN1_item_d2i(reinterpret_cast<ASN1_VALUE**>(a), in, len, it));
}

template <class T>
int i2d(const T* a, unsigned char** out, const ASN1_ITEM* it) {
  return ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(const_cast<T*>(a)), out, it);
}

template <class T>
T* make(const ASN1_ITEM* it) {
  return reinterpret_cast<T*>(ASN1_item_new(it));
}

template <class T>
void release(T* a, const ASN1_ITEM* it) {
  ASN1_item_free(reinterpret_cast<ASN1_VALUE*>(a), it);
}

}  // namespace asn1

// NAME_item, NAME_new, NAME_free, d2i_NAME and i2d_NAME of a record over
// its item.
#define QZ_ASN1_RECORD_OPERATIONS(NAME, item)                                                 \
  extern "C" const ASN1_ITEM* NAME##_item(void) { return &item; }                            \
  extern "C" NAME* NAME##_new(void) { return asn1::make<NAME>(&item); }                       \
  extern "C" void NAME##_free(NAME* a) { asn1::release(a, &item); }                           \
  extern "C" NAME* d2i_##NAME(NAME** a, const unsigned char** in, long len) {                 \
    return asn1::d2i(a, in, len, &item);                                                      \
  }                                                                                           \
  extern "C" int i2d_##NAME(NAME* a, unsigned char** out) { return asn1::i2d(a, out, &item); }
