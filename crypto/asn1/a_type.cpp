// The ANY value: reading, replacing, copying and comparing what it holds.
#include "crypto/asn1/asn1_local.h"
#include "tolvane/objects.h"

// Works on a tagged union whose type says which member of value is live: a boolean sits inline,
// NULL has no content, and the other types hold a pointer. ASN1_TYPE_set frees the old content and
// takes ownership of the pointer it is given, while ASN1_TYPE_set1 duplicates first and hands the
// copy to it. A pointer type whose pointer is null reads as 0, meaning nothing is held.
extern "C" int ASN1_TYPE_get(const ASN1_TYPE* a) {
  if (a->type == V_ASN1_BOOLEAN || a->type == V_ASN1_NULL || a->value.ptr != nullptr) return a->type;
  return 0;
}

extern "C" void ASN1_TYPE_set(ASN1_TYPE* a, int type, void* value) {
  if (a->type != V_ASN1_BOOLEAN && a->type != V_ASN1_NULL && a->value.ptr != nullptr) {
    auto* tmp = reinterpret_cast<ASN1_VALUE*>(a);
    asn1_primitive_free(&tmp, nullptr, 0);
  }
  a->type = type;
  if (type == V_ASN1_BOOLEAN) {
    a->value.ptr = nullptr;
    // A boolean travels as the pointer itself: non-null stores 0xFF, null stores 0.
    a->value.boolean = value != nullptr ? 0xFF : 0;
  } else {
    a->value.ptr = static_cast<char*>(value);
  }
}

extern "C" int ASN1_TYPE_set1(ASN1_TYPE* a, int type, const void* value) {
  if (value == nullptr || type == V_ASN1_BOOLEAN) {
    ASN1_TYPE_set(a, type, const_cast<void*>(value));
    return 1;
  }
  void* copy;
  if (type == V_ASN1_OBJECT) {
    copy = OBJ_dup(static_cast<const ASN1_OBJECT*>(value));
  } else {
    copy = ASN1_STRING_dup(static_cast<const ASN1_STRING*>(value));
  }
  // The copy is made before the old content is released, so a failed duplicate leaves a unchanged.
  if (copy == nullptr) return 0;
  ASN1_TYPE_set(a, type, copy);
  return 1;
}

extern "C" int ASN1_TYPE_cmp(const ASN1_TYPE* a, const ASN1_TYPE* b) {
  // -1 also covers null arguments and differing types, so it does not by itself mean that a sorts
  // before b.
  if (a == nullptr || b == nullptr || a->type != b->type) return -1;
  switch (a->type) {
    case V_ASN1_BOOLEAN:
      return a->value.boolean - b->value.boolean;
    case V_ASN1_NULL:
      return 0;
    default:
      break;
  }
  if (a->value.ptr == nullptr || b->value.ptr == nullptr) return -1;
  switch (a->type) {
    case V_ASN1_OBJECT:
      return OBJ_cmp(a->value.object, b->value.object);
    default:
      return ASN1_STRING_cmp(a->value.asn1_string, b->value.asn1_string);
  }
}
