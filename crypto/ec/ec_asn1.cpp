// The DER forms of X9.62 / SEC 1: domain parameters (ECParameters,
// ECPKParameters), the ECPrivateKey of RFC 5915, the public key's octets
// and the ECDSA signature, with the conversions to and from groups and keys.
#include <cstring>

#include "crypto/asn1/asn1_object_record.h"
#include "crypto/asn1/item.h"
#include "crypto/ec/ec_asn1_local.h"
#include "tolvane/objects.h"

namespace {

constexpr const char* source_path = "crypto/ec/ec_asn1";

// The default argument is evaluated at the call site, so a call without a line records the
// caller's line and not this one.
void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  ec_raise(func, reason, source_path, line);
}

constexpr int NID_X9_62_onBasis = 681;
constexpr int NID_X9_62_tpBasis = 682;
constexpr int NID_X9_62_ppBasis = 683;
// The largest field of explicit parameters that is taken.
constexpr int field_bits_max = 661;

// The templates run in the order of the DER fields. An embedded INT32 lives in the structure
// itself, so k1, k2 and k3 have no pointer that could be null, unlike the fields held by pointer
// elsewhere in these templates.
constexpr ASN1_TEMPLATE pentanomial_fields[] = {
    asn1::field(offsetof(X9_62_PENTANOMIAL, k1), "k1", INT32_item).embed(),
    asn1::field(offsetof(X9_62_PENTANOMIAL, k2), "k2", INT32_item).embed(),
    asn1::field(offsetof(X9_62_PENTANOMIAL, k3), "k3", INT32_item).embed(),
};
constexpr ASN1_ITEM pentanomial_item =
    asn1::sequence<X9_62_PENTANOMIAL>("X9_62_PENTANOMIAL", pentanomial_fields);
const ASN1_ITEM* X9_62_PENTANOMIAL_item() { return &pentanomial_item; }

// The object identifier in type picks the row, and so which member of p is encoded or decoded. An
// identifier with no row falls to the default and is kept as an ANY in p.other, so an unknown
// basis still parses here and is refused only when a group is built from it.
constexpr ASN1_ADB_TABLE char_two_rows[] = {
    {NID_X9_62_onBasis, asn1::field(offsetof(X9_62_CHARACTERISTIC_TWO, p.onBasis), "p.onBasis", ASN1_NULL_item)},
    {NID_X9_62_tpBasis, asn1::field(offsetof(X9_62_CHARACTERISTIC_TWO, p.tpBasis), "p.tpBasis", ASN1_INTEGER_item)},
    {NID_X9_62_ppBasis, asn1::field(offsetof(X9_62_CHARACTERISTIC_TWO, p.ppBasis), "p.ppBasis", X9_62_PENTANOMIAL_item)},
};
constexpr ASN1_TEMPLATE char_two_default =
    asn1::field(offsetof(X9_62_CHARACTERISTIC_TWO, p.other), "p.other", ASN1_ANY_item);
constexpr ASN1_ADB char_two_adb =
    asn1::adb(offsetof(X9_62_CHARACTERISTIC_TWO, type), char_two_rows, &char_two_default);
const ASN1_ITEM* char_two_adb_item() { return asn1::adb_item(&char_two_adb); }
// The type has to come before the selected field, because its value must be known before the row
// for p can be chosen.
constexpr ASN1_TEMPLATE char_two_fields[] = {
    asn1::field(offsetof(X9_62_CHARACTERISTIC_TWO, m), "m", INT32_item).embed(),
    asn1::field(offsetof(X9_62_CHARACTERISTIC_TWO, type), "type", ASN1_OBJECT_item),
    asn1::adb_field("X9_62_CHARACTERISTIC_TWO", char_two_adb_item),
};
constexpr ASN1_ITEM char_two_item =
    asn1::sequence<X9_62_CHARACTERISTIC_TWO>("X9_62_CHARACTERISTIC_TWO", char_two_fields);
const ASN1_ITEM* X9_62_CHARACTERISTIC_TWO_item() { return &char_two_item; }

// The same scheme one level up: the field type selects a plain INTEGER for a prime field or the
// nested characteristic-two structure. Any other field type is parsed as an ANY and turned down in
// EC_GROUP_new_from_ecparameters.
constexpr ASN1_ADB_TABLE fieldid_rows[] = {
    {NID_X9_62_prime_field, asn1::field(offsetof(X9_62_FIELDID, p.prime), "p.prime", ASN1_INTEGER_item)},
    {NID_X9_62_characteristic_two_field,
     asn1::field(offsetof(X9_62_FIELDID, p.char_two), "p.char_two", X9_62_CHARACTERISTIC_TWO_item)},
};
constexpr ASN1_TEMPLATE fieldid_default =
    asn1::field(offsetof(X9_62_FIELDID, p.other), "p.other", ASN1_ANY_item);
constexpr ASN1_ADB fieldid_adb = asn1::adb(offsetof(X9_62_FIELDID, fieldType), fieldid_rows, &fieldid_default);
const ASN1_ITEM* fieldid_adb_item() { return asn1::adb_item(&fieldid_adb); }
constexpr ASN1_TEMPLATE fieldid_fields[] = {
    asn1::field(offsetof(X9_62_FIELDID, fieldType), "fieldType", ASN1_OBJECT_item),
    asn1::adb_field("X9_62_FIELDID", fieldid_adb_item),
};
constexpr ASN1_ITEM fieldid_item = asn1::sequence<X9_62_FIELDID>("X9_62_FIELDID", fieldid_fields);
const ASN1_ITEM* X9_62_FIELDID_item() { return &fieldid_item; }

// The seed is the only field that may be absent, and a null pointer stands for that. group2curve
// relies on this when it frees the seed and clears the pointer.
constexpr ASN1_TEMPLATE curve_fields[] = {
    asn1::field(offsetof(X9_62_CURVE, a), "a", ASN1_OCTET_STRING_item),
    asn1::field(offsetof(X9_62_CURVE, b), "b", ASN1_OCTET_STRING_item),
    asn1::field(offsetof(X9_62_CURVE, seed), "seed", ASN1_BIT_STRING_item).optional(),
};
constexpr ASN1_ITEM curve_item = asn1::sequence<X9_62_CURVE>("X9_62_CURVE", curve_fields);
const ASN1_ITEM* X9_62_CURVE_item() { return &curve_item; }

// Only the cofactor is optional. A null cofactor is passed on as null to EC_GROUP_set_generator
// when a group is built.
constexpr ASN1_TEMPLATE ecparameters_fields[] = {
    asn1::field(offsetof(ECPARAMETERS, version), "version", INT32_item).embed(),
    asn1::field(offsetof(ECPARAMETERS, fieldID), "fieldID", X9_62_FIELDID_item),
    asn1::field(offsetof(ECPARAMETERS, curve), "curve", X9_62_CURVE_item),
    asn1::field(offsetof(ECPARAMETERS, base), "base", ASN1_OCTET_STRING_item),
    asn1::field(offsetof(ECPARAMETERS, order), "order", ASN1_INTEGER_item),
    asn1::field(offsetof(ECPARAMETERS, cofactor), "cofactor", ASN1_INTEGER_item).optional(),
};
constexpr ASN1_ITEM ecparameters_item = asn1::sequence<ECPARAMETERS>("ECPARAMETERS", ecparameters_fields);

}  // namespace

extern "C" const ASN1_ITEM* ECPARAMETERS_item(void) { return &ecparameters_item; }

namespace {

// The position in this table is the value of the type member: 0 a named curve, 1 explicit
// parameters, 2 implicitlyCA. The functions below test and set those numbers directly, so
// reordering the rows would break them.
constexpr ASN1_TEMPLATE ecpkparameters_alternatives[] = {
    asn1::field(offsetof(ECPKPARAMETERS, value.named_curve), "value.named_curve", ASN1_OBJECT_item),
    asn1::field(offsetof(ECPKPARAMETERS, value.parameters), "value.parameters", ECPARAMETERS_item),
    asn1::field(offsetof(ECPKPARAMETERS, value.implicitlyCA), "value.implicitlyCA", ASN1_NULL_item),
};
constexpr ASN1_ITEM ecpkparameters_item = asn1::choice<ECPKPARAMETERS>(
    "ECPKPARAMETERS", offsetof(ECPKPARAMETERS, type), ecpkparameters_alternatives);

}  // namespace

extern "C" const ASN1_ITEM* ECPKPARAMETERS_item(void) { return &ecpkparameters_item; }

namespace {

// Both optional parts carry explicit tags, [0] and [1], so a decoder can tell which one is
// present. Without parameters the curve must come from elsewhere, which is why d2i_ECPrivateKey
// accepts a key that already has a group.
constexpr ASN1_TEMPLATE private_key_fields[] = {
    asn1::field(offsetof(EC_PRIVATEKEY, version), "version", INT32_item).embed(),
    asn1::field(offsetof(EC_PRIVATEKEY, privateKey), "privateKey", ASN1_OCTET_STRING_item),
    asn1::field(offsetof(EC_PRIVATEKEY, parameters), "parameters", ECPKPARAMETERS_item).explicit_tag(0).optional(),
    asn1::field(offsetof(EC_PRIVATEKEY, publicKey), "publicKey", ASN1_BIT_STRING_item).explicit_tag(1).optional(),
};
constexpr ASN1_ITEM private_key_item = asn1::sequence<EC_PRIVATEKEY>("EC_PRIVATEKEY", private_key_fields);

constexpr ASN1_TEMPLATE ecdsa_sig_fields[] = {
    asn1::field(offsetof(ECDSA_SIG, r), "r", CBIGNUM_item),
    asn1::field(offsetof(ECDSA_SIG, s), "s", CBIGNUM_item),
};
constexpr ASN1_ITEM ecdsa_sig_item = asn1::sequence<ECDSA_SIG>("ECDSA_SIG", ecdsa_sig_fields);

// A bit string that holds its bytes whole (no unused bits trimmed).
bool set_whole_bits(ASN1_BIT_STRING* s, const unsigned char* data, size_t len) {
  // The low three bits of flags hold the number of unused bits, and BITS_LEFT tells the encoder to
  // use that number. Without the flag the encoder drops trailing zero bits: data ending in 0x80
  // would be written with 7 unused bits instead of 0.
  s->flags &= ~0x07;
  s->flags |= ASN1_STRING_FLAG_BITS_LEFT;
  return ASN1_BIT_STRING_set(s, const_cast<unsigned char*>(data), static_cast<int>(len)) == 1;
}

// v as exactly len big-endian octets in a new OCTET STRING.
ASN1_OCTET_STRING* padded_octets(const BIGNUM* v, size_t len) {
  // A length of zero still asks for one byte, because malloc may return null for zero bytes and
  // that would look like a failure.
  unsigned char* buf = static_cast<unsigned char*>(CRYPTO_malloc(len == 0 ? 1 : len, source_path, __LINE__));
  ASN1_OCTET_STRING* s = ASN1_OCTET_STRING_new();
  // BN_bn2binpad fills with zeros on the left and fails if v needs more than len octets. With v =
  // 3 and len = 32 the result is 31 zero octets and then 0x03, where the unpadded form would be a
  // single octet.
  if (buf == nullptr || s == nullptr || BN_bn2binpad(v, buf, static_cast<int>(len)) < 0 ||
      !ASN1_OCTET_STRING_set(s, buf, static_cast<int>(len))) {
    CRYPTO_free(buf, source_path, __LINE__);
    ASN1_OCTET_STRING_free(s);
    return nullptr;
  }
  // ASN1_OCTET_STRING_set has copied the bytes, so the scratch buffer is released on success as
  // well as on failure.
  CRYPTO_free(buf, source_path, __LINE__);
  return s;
}

// Fills the field identifier from the group: the prime itself, or the degree and reduction
// polynomial of a binary field. On failure the structure may be half filled, but what was attached
// to it stays owned by it and goes when the caller frees it.
bool group2fieldid(const EC_GROUP* group, X9_62_FIELDID* field) {
  constexpr int func = EC_F_EC_ASN1_GROUP2FIELDID;
  ASN1_OBJECT_free(field->fieldType);
  ASN1_TYPE_free(field->p.other);
  // Cleared at once, so that an early return does not leave a freed pointer for the later release
  // of the structure.
  field->p.other = nullptr;
  const int nid = EC_METHOD_get_field_type(EC_GROUP_method_of(group));
  if ((field->fieldType = OBJ_nid2obj(nid)) == nullptr) {
    raise(func, ERR_R_OBJ_LIB);
    return false;
  }
  if (nid == NID_X9_62_prime_field) {
    BIGNUM* p = BN_new();
    if (p == nullptr) {
      raise(func, ERR_R_MALLOC_FAILURE);
      return false;
    }
    bool ok = EC_GROUP_get_curve(group, p, nullptr, nullptr, nullptr);
    if (!ok) raise(func, ERR_R_EC_LIB);
    if (ok && (field->p.prime = BN_to_ASN1_INTEGER(p, nullptr)) == nullptr) {
      raise(func, ERR_R_ASN1_LIB);
      ok = false;
    }
    BN_free(p);
    return ok;
  }
  if (nid != NID_X9_62_characteristic_two_field) {
    raise(func, EC_R_UNSUPPORTED_FIELD);
    return false;
  }
  auto* two = asn1::make<X9_62_CHARACTERISTIC_TWO>(&char_two_item);
  if (two == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    return false;
  }
  // Attached before it is filled, so the error returns below need no cleanup of their own: the new
  // structure is freed together with field.
  field->p.char_two = two;
  two->m = EC_GROUP_get_degree(group);
  const int basis = EC_GROUP_get_basis_type(group);
  // A basis of 0 means the polynomial is neither a trinomial nor a pentanomial. The other two
  // results are the only ones that get further, so whatever is not tpBasis below is ppBasis.
  if (basis == 0 || (two->type = OBJ_nid2obj(basis)) == nullptr) {
    raise(func, ERR_R_EC_LIB);
    return false;
  }
  if (basis == NID_X9_62_tpBasis) {
    unsigned int k = 0;
    if (!EC_GROUP_get_trinomial_basis(group, &k)) return false;
    if ((two->p.tpBasis = ASN1_INTEGER_new()) == nullptr ||
        !ASN1_INTEGER_set(two->p.tpBasis, static_cast<long>(k))) {
      raise(func, ERR_R_ASN1_LIB);
      return false;
    }
    return true;
  }
  unsigned int k1 = 0, k2 = 0, k3 = 0;
  if (!EC_GROUP_get_pentanomial_basis(group, &k1, &k2, &k3)) return false;
  if ((two->p.ppBasis = asn1::make<X9_62_PENTANOMIAL>(&pentanomial_item)) == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    return false;
  }
  two->p.ppBasis->k1 = static_cast<int32_t>(k1);
  two->p.ppBasis->k2 = static_cast<int32_t>(k2);
  two->p.ppBasis->k3 = static_cast<int32_t>(k3);
  return true;
}

// Writes the coefficients a and b, and the seed if the group has one, into an allocated curve
// structure. The old strings are replaced only after both new ones exist, so a failure up to that
// point leaves the curve as it was.
bool group2curve(const EC_GROUP* group, X9_62_CURVE* curve) {
  constexpr int func = EC_F_EC_ASN1_GROUP2CURVE;
  if (curve == nullptr || curve->a == nullptr || curve->b == nullptr) return false;
  BIGNUM* a = BN_new();
  BIGNUM* b = BN_new();
  bool ok = false;
  if (a == nullptr || b == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
  } else if (!EC_GROUP_get_curve(group, nullptr, a, b, nullptr)) {
    raise(func, ERR_R_EC_LIB);
  } else {
    // Both coefficients take the full width of a field element, rounded up to whole octets: a
    // 521-bit field gives (521 + 7) / 8 = 66. Small coefficients are thus padded and not
    // shortened.
    const size_t len = (static_cast<size_t>(EC_GROUP_get_degree(group)) + 7) / 8;
    ASN1_OCTET_STRING* sa = padded_octets(a, len);
    ASN1_OCTET_STRING* sb = padded_octets(b, len);
    if (sa == nullptr || sb == nullptr) {
      ASN1_OCTET_STRING_free(sa);
      ASN1_OCTET_STRING_free(sb);
      raise(func, ERR_R_ASN1_LIB);
    } else {
      ASN1_OCTET_STRING_free(curve->a);
      ASN1_OCTET_STRING_free(curve->b);
      curve->a = sa;
      curve->b = sb;
      ok = true;
      if (group->seed != nullptr) {
        if (curve->seed == nullptr && (curve->seed = ASN1_BIT_STRING_new()) == nullptr) {
          raise(func, ERR_R_MALLOC_FAILURE);
          ok = false;
        } else if (!set_whole_bits(curve->seed, group->seed, group->seed_len)) {
          raise(func, ERR_R_ASN1_LIB);
          ok = false;
        }
      } else {
        // A reused structure may still hold the seed of an earlier group, which must not be
        // encoded for a group without one.
        ASN1_BIT_STRING_free(curve->seed);
        curve->seed = nullptr;
      }
    }
  }
  BN_free(a);
  BN_free(b);
  return ok;
}

}  // namespace

extern "C" {

ECPARAMETERS* ECPARAMETERS_new(void) { return asn1::make<ECPARAMETERS>(&ecparameters_item); }
void ECPARAMETERS_free(ECPARAMETERS* a) { asn1::release(a, &ecparameters_item); }
ECPKPARAMETERS* ECPKPARAMETERS_new(void) { return asn1::make<ECPKPARAMETERS>(&ecpkparameters_item); }
void ECPKPARAMETERS_free(ECPKPARAMETERS* a) { asn1::release(a, &ecpkparameters_item); }

// Counts the nonzero exponents at the front of poly, where the degree comes first and a 0 entry
// stands for the constant term. For x^163 + x^7 + x^6 + x^3 + 1 the entries are 163, 7, 6, 3, 0,
// so the count is 4 and the basis is a pentanomial; a trinomial gives 2. Other counts, a null
// group and prime fields give 0.
int EC_GROUP_get_basis_type(const EC_GROUP* group) {
  if (group == nullptr ||
      EC_METHOD_get_field_type(EC_GROUP_method_of(group)) != NID_X9_62_characteristic_two_field) {
    return 0;
  }
  int i = 0;
  while (i < 6 && group->poly[i] != 0) ++i;
  if (i == 4) return NID_X9_62_ppBasis;
  if (i == 2) return NID_X9_62_tpBasis;
  return 0;
}

int EC_GROUP_get_trinomial_basis(const EC_GROUP* group, unsigned int* k) {
  if (group == nullptr) return 0;
  // poly[0] is the degree and poly[1] the middle exponent, and the 0 after them proves that there
  // are just three terms. Calling this for another kind of field is an error and is raised, while
  // a null group returns 0 quietly.
  if (EC_METHOD_get_field_type(EC_GROUP_method_of(group)) != NID_X9_62_characteristic_two_field ||
      !(group->poly[0] != 0 && group->poly[1] != 0 && group->poly[2] == 0)) {
    raise(EC_F_EC_GROUP_GET_TRINOMIAL_BASIS, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  if (k != nullptr) *k = static_cast<unsigned int>(group->poly[1]);
  return 1;
}

int EC_GROUP_get_pentanomial_basis(const EC_GROUP* group, unsigned int* k1, unsigned int* k2,
                                   unsigned int* k3) {
  if (group == nullptr) return 0;
  if (EC_METHOD_get_field_type(EC_GROUP_method_of(group)) != NID_X9_62_characteristic_two_field ||
      !(group->poly[0] != 0 && group->poly[1] != 0 && group->poly[2] != 0 &&
        group->poly[3] != 0 && group->poly[4] == 0)) {
    raise(EC_F_EC_GROUP_GET_PENTANOMIAL_BASIS, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  // poly runs from high to low exponents but k1 is the smallest, so the order is turned round:
  // 163, 7, 6, 3, 0 gives k1 = 3, k2 = 6, k3 = 7. A null output pointer is skipped.
  if (k1 != nullptr) *k1 = static_cast<unsigned int>(group->poly[3]);
  if (k2 != nullptr) *k2 = static_cast<unsigned int>(group->poly[2]);
  if (k3 != nullptr) *k3 = static_cast<unsigned int>(group->poly[1]);
  return 1;
}

// Builds the explicit parameters of a group as a chain of steps in which the first failure skips
// the rest. A structure passed in is filled in place and returned; with null a new one is made,
// which the caller must free.
ECPARAMETERS* EC_GROUP_get_ecparameters(const EC_GROUP* group, ECPARAMETERS* params) {
  constexpr int func = EC_F_EC_GROUP_GET_ECPARAMETERS;
  ECPARAMETERS* ret = params != nullptr ? params : ECPARAMETERS_new();
  if (ret == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  ret->version = 1;
  bool ok = false;
  const EC_POINT* generator = EC_GROUP_get0_generator(group);
  unsigned char* buffer = nullptr;
  size_t len = 0;
  if (!group2fieldid(group, ret->fieldID) || !group2curve(group, ret->curve)) {
    raise(func, ERR_R_EC_LIB);
  } else if (generator == nullptr) {
    raise(func, EC_R_UNDEFINED_GENERATOR);
  } else if ((len = EC_POINT_point2buf(group, generator, group->point_conversion_form, &buffer,
                                       nullptr)) == 0) {
    raise(func, ERR_R_EC_LIB);
  } else if (ret->base == nullptr && (ret->base = ASN1_OCTET_STRING_new()) == nullptr) {
    // The base string takes over buffer in the next condition, and the comma expression then sets
    // buffer to null. That lets the CRYPTO_free after the chain run on every path without freeing
    // the point's octets twice.
    raise(func, ERR_R_MALLOC_FAILURE);
  } else if (ASN1_STRING_set0(ret->base, buffer, static_cast<int>(len)), buffer = nullptr,
             EC_GROUP_get0_order(group) == nullptr) {
    raise(func, ERR_R_EC_LIB);
  } else if ((ret->order = BN_to_ASN1_INTEGER(EC_GROUP_get0_order(group), ret->order)) == nullptr) {
    raise(func, ERR_R_ASN1_LIB);
  } else {
    ok = true;
    // A cofactor that is null or zero counts as unknown and is not written, so a fresh structure
    // leaves the optional field out.
    const BIGNUM* cofactor = EC_GROUP_get0_cofactor(group);
    if (cofactor != nullptr && !BN_is_zero(cofactor) &&
        (ret->cofactor = BN_to_ASN1_INTEGER(cofactor, ret->cofactor)) == nullptr) {
      raise(func, ERR_R_ASN1_LIB);
      ok = false;
    }
  }
  CRYPTO_free(buffer, source_path, __LINE__);
  if (!ok) {
    // Only a structure made here is freed; one passed in stays with the caller even though it may
    // be partly overwritten.
    if (params == nullptr) ECPARAMETERS_free(ret);
    return nullptr;
  }
  return ret;
}

// Chooses between the curve's object identifier and the full parameters by the group's ASN.1 flag.
// Reusing a structure first releases the value its type says it holds.
ECPKPARAMETERS* EC_GROUP_get_ecpkparameters(const EC_GROUP* group, ECPKPARAMETERS* params) {
  ECPKPARAMETERS* ret = params;
  if (ret == nullptr) {
    if ((ret = ECPKPARAMETERS_new()) == nullptr) {
      raise(EC_F_EC_GROUP_GET_ECPKPARAMETERS, ERR_R_MALLOC_FAILURE);
      return nullptr;
    }
  } else {
    if (ret->type == 0) ASN1_OBJECT_free(ret->value.named_curve);
    if (ret->type == 1) ECPARAMETERS_free(ret->value.parameters);
    ret->value.named_curve = nullptr;
  }
  bool ok = false;
  // A group flagged as named must be encodable by name. With curve name 0 the call fails without
  // raising an error of its own, and it does not fall back to explicit parameters.
  if (EC_GROUP_get_asn1_flag(group)) {
    const int nid = EC_GROUP_get_curve_name(group);
    ASN1_OBJECT* obj = nid != 0 ? OBJ_nid2obj(nid) : nullptr;
    // A numeric identifier can exist without an object identifier behind it. The object then has
    // length 0 and nothing could be encoded, so this is reported as a missing OID.
    if (nid != 0 && (obj == nullptr || obj->length == 0)) {
      ASN1_OBJECT_free(obj);
      raise(EC_F_EC_GROUP_GET_ECPKPARAMETERS, EC_R_MISSING_OID);
    } else if (obj != nullptr) {
      ret->type = 0;
      ret->value.named_curve = obj;
      ok = true;
    }
  } else {
    ret->type = 1;
    ok = (ret->value.parameters = EC_GROUP_get_ecparameters(group, nullptr)) != nullptr;
  }
  if (!ok) {
    if (params == nullptr) ECPKPARAMETERS_free(ret);
    return nullptr;
  }
  return ret;
}

}  // extern "C"

extern "C" {

// Builds a group in stages: field and curve, then seed, generator, order and cofactor, and last a
// comparison with the built-in curves. params is dereferenced without a null test, so it must be
// valid. The caller owns the result.
EC_GROUP* EC_GROUP_new_from_ecparameters(const ECPARAMETERS* params) {
  constexpr int func = EC_F_EC_GROUP_NEW_FROM_ECPARAMETERS;
  // Parsing alone does not promise these pointers: an empty octet string can have null data. The
  // p.ptr test covers whichever member the field type selected, so char_two can be read below
  // without another check.
  if (params->fieldID == nullptr || params->fieldID->fieldType == nullptr ||
      params->fieldID->p.ptr == nullptr || params->curve == nullptr ||
      params->curve->a == nullptr || params->curve->a->data == nullptr ||
      params->curve->b == nullptr || params->curve->b->data == nullptr) {
    raise(func, EC_R_ASN1_ERROR);
    return nullptr;
  }
  // Everything the cleanup touches is declared and set to null before the first goto, since C++
  // forbids jumping over an initialisation and the cleanup frees whatever is there.
  EC_GROUP* ret = nullptr;
  EC_GROUP* dup = nullptr;
  EC_POINT* point = nullptr;
  BN_CTX* ctx = nullptr;
  BIGNUM* p = nullptr;
  BIGNUM* order = nullptr;
  BIGNUM* cofactor = nullptr;
  int field_bits = 0;
  BIGNUM* a = BN_bin2bn(params->curve->a->data, params->curve->a->length, nullptr);
  BIGNUM* b = BN_bin2bn(params->curve->b->data, params->curve->b->length, nullptr);
  const int field_type = OBJ_obj2nid(params->fieldID->fieldType);
  if (a == nullptr || b == nullptr) {
    raise(func, ERR_R_BN_LIB);
    // Errors go to done while ret is still null. Once the group exists they must go to fail, which
    // also frees it.
    goto done;
  }
  if (field_type == NID_X9_62_characteristic_two_field) {
    const X9_62_CHARACTERISTIC_TWO* two = params->fieldID->p.char_two;
    field_bits = two->m;
    // Checked before BN_set_bit, which grows the number to hold the given bit, so a huge m cannot
    // ask for a huge allocation. Zero and negative degrees are caught by the ordering checks on
    // the exponents.
    if (field_bits > field_bits_max) {
      raise(func, EC_R_FIELD_TOO_LARGE);
      goto done;
    }
    if ((p = BN_new()) == nullptr) {
      raise(func, ERR_R_MALLOC_FAILURE);
      goto done;
    }
    const int basis = OBJ_obj2nid(two->type);
    if (basis == NID_X9_62_tpBasis) {
      if (two->p.tpBasis == nullptr) {
        raise(func, EC_R_ASN1_ERROR);
        goto done;
      }
      const long k = ASN1_INTEGER_get(two->p.tpBasis);
      // ASN1_INTEGER_get returns -1 for a value that does not fit, so k > 0 refuses that case too.
      // For m = 233 and k = 74 the bits set next are 233, 74 and 0, which stands for x^233 + x^74
      // + 1.
      if (!(two->m > k && k > 0)) {
        raise(func, EC_R_INVALID_TRINOMIAL_BASIS);
        goto done;
      }
      if (!BN_set_bit(p, two->m) || !BN_set_bit(p, static_cast<int>(k)) || !BN_set_bit(p, 0)) {
        raise(func, ERR_R_BN_LIB);
        goto done;
      }
    } else if (basis == NID_X9_62_ppBasis) {
      const X9_62_PENTANOMIAL* penta = two->p.ppBasis;
      if (penta == nullptr) {
        raise(func, EC_R_ASN1_ERROR);
        goto done;
      }
      // Strict ordering keeps the five exponents distinct, so five different bits are set in p. An
      // equal pair would set the same bit twice and give a polynomial with fewer terms.
      if (!(two->m > penta->k3 && penta->k3 > penta->k2 && penta->k2 > penta->k1 && penta->k1 > 0)) {
        raise(func, EC_R_INVALID_PENTANOMIAL_BASIS);
        goto done;
      }
      if (!BN_set_bit(p, two->m) || !BN_set_bit(p, penta->k1) || !BN_set_bit(p, penta->k2) ||
          !BN_set_bit(p, penta->k3) || !BN_set_bit(p, 0)) {
        raise(func, ERR_R_BN_LIB);
        goto done;
      }
    } else if (basis == NID_X9_62_onBasis) {
      // A normal basis is recognised, but groups here are built from a reduction polynomial, so it
      // gets its own error and not the one for malformed input.
      raise(func, EC_R_NOT_IMPLEMENTED);
      goto done;
    } else {
      raise(func, EC_R_ASN1_ERROR);
      goto done;
    }
    ret = EC_GROUP_new_curve_GF2m(p, a, b, nullptr);
  } else if (field_type == NID_X9_62_prime_field) {
    if (params->fieldID->p.prime == nullptr) {
      raise(func, EC_R_ASN1_ERROR);
      goto done;
    }
    if ((p = ASN1_INTEGER_to_BN(params->fieldID->p.prime, nullptr)) == nullptr) {
      raise(func, ERR_R_ASN1_LIB);
      goto done;
    }
    // An INTEGER may be negative or zero in DER, and neither can be a field modulus. Primality is
    // not tested here.
    if (BN_is_negative(p) || BN_is_zero(p)) {
      raise(func, EC_R_INVALID_FIELD);
      goto done;
    }
    field_bits = BN_num_bits(p);
    if (field_bits > field_bits_max) {
      raise(func, EC_R_FIELD_TOO_LARGE);
      goto done;
    }
    ret = EC_GROUP_new_curve_GFp(p, a, b, nullptr);
  } else {
    raise(func, EC_R_INVALID_FIELD);
    goto done;
  }
  if (ret == nullptr) {
    raise(func, ERR_R_EC_LIB);
    goto done;
  }
  // The seed is taken over as data only; this function does not check that a and b were derived
  // from it.
  if (params->curve->seed != nullptr &&
      !EC_GROUP_set_seed(ret, params->curve->seed->data,
                         static_cast<size_t>(params->curve->seed->length))) {
    raise(func, ERR_R_EC_LIB);
    goto fail;
  }
  // Order and base are needed for the generator. The length test also makes it valid to read
  // data[0] for the conversion form further down.
  if (params->order == nullptr || params->base == nullptr || params->base->data == nullptr ||
      params->base->length == 0) {
    raise(func, EC_R_ASN1_ERROR);
    goto fail;
  }
  if ((point = EC_POINT_new(ret)) == nullptr) goto fail;
  if (!EC_POINT_oct2point(ret, point, params->base->data,
                          static_cast<size_t>(params->base->length), nullptr)) {
    raise(func, ERR_R_EC_LIB);
    goto fail;
  }
  // The form comes from a base point that decoded; the point at infinity
  // (a lone 0x00) names no form and leaves the default.
  if (const int form = params->base->data[0] & ~0x01;
      form == POINT_CONVERSION_COMPRESSED || form == POINT_CONVERSION_UNCOMPRESSED || form == POINT_CONVERSION_HYBRID)
    EC_GROUP_set_point_conversion_form(ret, static_cast<point_conversion_form_t>(form));
  if ((order = ASN1_INTEGER_to_BN(params->order, nullptr)) == nullptr) {
    raise(func, ERR_R_ASN1_LIB);
    goto fail;
  }
  // By Hasse's bound a curve over a field of q elements has at most q + 1 + 2*sqrt(q) points, so
  // the order is at most one bit longer than the field. A 256-bit prime thus allows an order of up
  // to 257 bits.
  if (BN_is_negative(order) || BN_is_zero(order) || BN_num_bits(order) > field_bits + 1) {
    raise(func, EC_R_INVALID_GROUP_ORDER);
    goto fail;
  }
  if (params->cofactor != nullptr &&
      (cofactor = ASN1_INTEGER_to_BN(params->cofactor, nullptr)) == nullptr) {
    raise(func, ERR_R_ASN1_LIB);
    goto fail;
  }
  if (!EC_GROUP_set_generator(ret, point, order, cofactor)) {
    raise(func, ERR_R_EC_LIB);
    goto fail;
  }
  // Parameters equal to a built-in curve give that curve, still encoded
  // as explicit parameters.
  if ((ctx = BN_CTX_new()) == nullptr) {
    raise(func, ERR_R_BN_LIB);
    goto fail;
  }
  // The comparison runs on a copy without seed and without the given cofactor, so a difference in
  // these optional values does not hide a match. ret keeps its own values for the case that
  // nothing matches.
  if ((dup = EC_GROUP_dup(ret)) == nullptr || EC_GROUP_set_seed(dup, nullptr, 0) != 1 ||
      !EC_GROUP_set_generator(dup, point, order, nullptr)) {
    raise(func, ERR_R_EC_LIB);
    goto fail;
  }
  {
    // The inner block limits the scope of curve_nid, as the gotos above may not jump past its
    // initialisation to the labels. A result of 0 means no match and keeps ret; a negative one
    // makes named null and ends in failure.
    const int curve_nid = ec_curve_match_builtin(dup, ctx);
    if (curve_nid != 0) {
      EC_GROUP* named = curve_nid > 0 ? EC_GROUP_new_by_curve_name(curve_nid) : nullptr;
      if (named == nullptr) {
        raise(func, ERR_R_EC_LIB);
        goto fail;
      }
      EC_GROUP_set_asn1_flag(named, TOLVANE_EC_EXPLICIT_CURVE);
      // Input without a seed must not gain one when it is encoded again, so the seed that comes
      // with the built-in curve is removed.
      if (params->curve->seed == nullptr) EC_GROUP_set_seed(named, nullptr, 0);
      EC_GROUP_free(ret);
      ret = named;
    }
  }
  goto done;
fail:
  // Runs on into done on purpose: ret is null from here on, and the shared cleanup frees the
  // temporaries.
  EC_GROUP_free(ret);
  ret = nullptr;
// The success path ends here as well, with ret kept. The point, the numbers and the copy are freed
// in both cases, so ret must not depend on them.
done:
  EC_GROUP_free(dup);
  EC_POINT_free(point);
  BN_CTX_free(ctx);
  BN_free(a);
  BN_free(b);
  BN_free(p);
  BN_free(order);
  BN_free(cofactor);
  return ret;
}

// Turns either form of parameters into a group and sets its ASN.1 flag to match, so that encoding
// it again gives the same form.
EC_GROUP* EC_GROUP_new_from_ecpkparameters(const ECPKPARAMETERS* params) {
  constexpr int func = EC_F_EC_GROUP_NEW_FROM_ECPKPARAMETERS;
  if (params == nullptr) {
    raise(func, EC_R_MISSING_PARAMETERS);
    return nullptr;
  }
  EC_GROUP* ret = nullptr;
  switch (params->type) {
    case 0:
      // An unknown object identifier becomes 0 in OBJ_obj2nid, which names no curve, so it ends in
      // the same error as a known identifier that is not a curve.
      if ((ret = EC_GROUP_new_by_curve_name(OBJ_obj2nid(params->value.named_curve))) == nullptr) {
        raise(func, EC_R_EC_GROUP_NEW_BY_NAME_FAILURE);
        return nullptr;
      }
      EC_GROUP_set_asn1_flag(ret, TOLVANE_EC_NAMED_CURVE);
      return ret;
    case 1:
      if ((ret = EC_GROUP_new_from_ecparameters(params->value.parameters)) == nullptr) {
        raise(func, ERR_R_EC_LIB);
        return nullptr;
      }
      EC_GROUP_set_asn1_flag(ret, TOLVANE_EC_EXPLICIT_CURVE);
      return ret;
    // implicitlyCA carries no parameters to build from, so the result is null with no error raised
    // at this level.
    case 2:
      return nullptr;
    default:
      raise(func, EC_R_ASN1_ERROR);
      return nullptr;
  }
}

EC_GROUP* d2i_ECPKParameters(EC_GROUP** a, const unsigned char** in, long len) {
  // Parsing advances a local copy, so after a failure *in still points at the start of the input
  // and *a still holds its old group.
  const unsigned char* p = *in;
  ECPKPARAMETERS* params = asn1::d2i<ECPKPARAMETERS>(nullptr, &p, len, &ecpkparameters_item);
  if (params == nullptr) {
    raise(EC_F_D2I_ECPKPARAMETERS, EC_R_D2I_ECPKPARAMETERS_FAILURE);
    return nullptr;
  }
  EC_GROUP* group = EC_GROUP_new_from_ecpkparameters(params);
  if (group == nullptr) {
    raise(EC_F_D2I_ECPKPARAMETERS, EC_R_PKPARAMETERS2GROUP_FAILURE);
    ECPKPARAMETERS_free(params);
    return nullptr;
  }
  // Recorded here from the encoding itself, because a group that matched a built-in curve can no
  // longer be told apart by its contents.
  if (params->type == 1) group->from_explicit_params = 1;
  // The old group is freed and replaced. The returned pointer is then the same one as in *a and
  // not a second reference, so it must not be freed separately.
  if (a != nullptr) {
    EC_GROUP_free(*a);
    *a = group;
  }
  ECPKPARAMETERS_free(params);
  *in = p;
  return group;
}

int i2d_ECPKParameters(const EC_GROUP* a, unsigned char** out) {
  ECPKPARAMETERS* params = EC_GROUP_get_ecpkparameters(a, nullptr);
  if (params == nullptr) {
    raise(EC_F_I2D_ECPKPARAMETERS, EC_R_GROUP2PKPARAMETERS_FAILURE);
    return 0;
  }
  const int ret = asn1::i2d(params, out, &ecpkparameters_item);
  if (ret <= 0) raise(EC_F_I2D_ECPKPARAMETERS, EC_R_I2D_ECPKPARAMETERS_FAILURE);
  ECPKPARAMETERS_free(params);
  return ret <= 0 ? 0 : ret;
}

EC_KEY* d2i_ECParameters(EC_KEY** a, const unsigned char** in, long len) {
  if (in == nullptr || *in == nullptr) {
    raise(EC_F_D2I_ECPARAMETERS, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  // A key passed through a is reused, otherwise a new one is made. The same distinction decides on
  // failure who frees it.
  EC_KEY* key = a != nullptr && *a != nullptr ? *a : EC_KEY_new();
  if (key == nullptr) {
    raise(EC_F_D2I_ECPARAMETERS, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  // Decoded into a separate pointer, so a reused key keeps its old group until the new one is
  // complete.
  EC_GROUP* group = d2i_ECPKParameters(nullptr, in, len);
  if (group == nullptr) {
    raise(EC_F_D2I_ECPARAMETERS, ERR_R_EC_LIB);
    // True only for a key made here: either there was no a, or *a was null. A caller's own key is
    // left alone.
    if (a == nullptr || *a != key) EC_KEY_free(key);
    return nullptr;
  }
  EC_GROUP_free(key->group);
  key->group = group;
  if (a != nullptr) *a = key;
  return key;
}

int i2d_ECParameters(const EC_KEY* a, unsigned char** out) {
  if (a == nullptr) {
    raise(EC_F_I2D_ECPARAMETERS, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  return i2d_ECPKParameters(a->group, out);
}

// Decodes the structure and fills a key from it in a fixed order: group, private number, public
// point, since the later steps need the group. *in and *a change only on success, but a reused key
// may already have been altered when a later step fails.
EC_KEY* d2i_ECPrivateKey(EC_KEY** a, const unsigned char** in, long len) {
  constexpr int func = EC_F_D2I_ECPRIVATEKEY;
  const unsigned char* p = *in;
  EC_PRIVATEKEY* priv = asn1::d2i<EC_PRIVATEKEY>(nullptr, &p, len, &private_key_item);
  if (priv == nullptr) {
    raise(func, ERR_R_EC_LIB);
    return nullptr;
  }
  EC_KEY* key = a != nullptr && *a != nullptr ? *a : EC_KEY_new();
  bool ok = false;
  if (key == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
  } else {
    // Parameters in the encoding replace the group of a reused key. Without them the key must
    // already have a group, so a newly made key fails at the next test.
    if (priv->parameters != nullptr) {
      EC_GROUP_free(key->group);
      key->group = EC_GROUP_new_from_ecpkparameters(priv->parameters);
      if (key->group != nullptr && priv->parameters->type == 1) key->group->from_explicit_params = 1;
    }
    // The comma expression in the next condition stores the version before it tests for the
    // private octets, so it is set on both of the branches that follow.
    if (key->group == nullptr) {
      raise(func, ERR_R_EC_LIB);
    } else if (key->version = priv->version, priv->privateKey == nullptr) {
      raise(func, EC_R_MISSING_PRIVATE_KEY);
    } else if (EC_KEY_oct2priv(key, ASN1_STRING_get0_data(priv->privateKey),
                               static_cast<size_t>(ASN1_STRING_length(priv->privateKey)))) {
      // The old point belonged to the previous private key. It is replaced by a new one on the
      // current group, to be filled from the encoding or computed.
      EC_POINT_clear_free(key->public_key);
      key->public_key = EC_POINT_new(key->group);
      if (key->public_key == nullptr) {
        raise(func, ERR_R_EC_LIB);
      } else if (priv->publicKey != nullptr) {
        ok = EC_KEY_oct2key(key, ASN1_STRING_get0_data(priv->publicKey),
                            static_cast<size_t>(ASN1_STRING_length(priv->publicKey)), nullptr);
        if (!ok) raise(func, ERR_R_EC_LIB);
      } else {
        // Without the point the key computes it, and leaves it out again
        // when encoded.
        ok = key->group->method->keygenpub != nullptr &&
             ec_call(key->group->method->keygenpub, key);
        if (ok) key->enc_flags |= EC_PKEY_NO_PUBKEY;
      }
    }
  }
  asn1::release(priv, &private_key_item);
  if (!ok) {
    if (a == nullptr || *a != key) EC_KEY_free(key);
    return nullptr;
  }
  if (a != nullptr) *a = key;
  *in = p;
  return key;
}

int i2d_ECPrivateKey(const EC_KEY* a, unsigned char** out) {
  constexpr int func = EC_F_I2D_ECPRIVATEKEY;
  // A missing public point is accepted only when NO_PUBKEY says that it will not be encoded.
  // Parameters have a flag of their own, tested further down.
  if (a == nullptr || a->group == nullptr ||
      (!(a->enc_flags & EC_PKEY_NO_PUBKEY) && a->public_key == nullptr)) {
    raise(func, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  EC_PRIVATEKEY* priv = asn1::make<EC_PRIVATEKEY>(&private_key_item);
  if (priv == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  int ret = 0;
  unsigned char* secret = nullptr;
  unsigned char* pub = nullptr;
  size_t secret_len = 0;
  priv->version = a->version;
  // On success the octet string takes over secret in the next condition, and the pointer is
  // cleared there. From then on the structure holds these octets, and the wipe at the end finds
  // them in it.
  if ((secret_len = EC_KEY_priv2buf(a, &secret)) == 0) {
    raise(func, ERR_R_EC_LIB);
  } else if (ASN1_STRING_set0(priv->privateKey, secret, static_cast<int>(secret_len)), secret = nullptr,
             !(a->enc_flags & EC_PKEY_NO_PARAMETERS) &&
                 (priv->parameters = EC_GROUP_get_ecpkparameters(a->group, nullptr)) == nullptr) {
    raise(func, ERR_R_EC_LIB);
  } else {
    bool ok = true;
    if (!(a->enc_flags & EC_PKEY_NO_PUBKEY)) {
      // The point is written in the key's own conversion form, which need not be the form the
      // group uses for its generator.
      const size_t publen = EC_KEY_key2buf(a, a->conv_form, &pub, nullptr);
      if (publen == 0 || (priv->publicKey = ASN1_BIT_STRING_new()) == nullptr) {
        raise(func, ERR_R_EC_LIB);
        ok = false;
      } else {
        // The same bit count rule as in set_whole_bits, but the buffer is handed over instead of
        // copied, so pub is cleared to keep the later CRYPTO_free off it.
        priv->publicKey->flags &= ~0x07;
        priv->publicKey->flags |= ASN1_STRING_FLAG_BITS_LEFT;
        ASN1_STRING_set0(priv->publicKey, pub, static_cast<int>(publen));
        pub = nullptr;
      }
    }
    if (ok && (ret = asn1::i2d(priv, out, &private_key_item)) <= 0) {
      raise(func, ERR_R_EC_LIB);
      ret = 0;
    }
  }
  CRYPTO_free(pub, source_path, __LINE__);
  // The private octets are wiped with the structure.
  if (priv->privateKey != nullptr && priv->privateKey->data != nullptr) {
    TOLVANE_cleanse(priv->privateKey->data, static_cast<size_t>(priv->privateKey->length));
  }
  asn1::release(priv, &private_key_item);
  return ret;
}

// The octets hold only a point and no curve, so *a must be a key that already has its group. All
// len octets are taken as the point, and *in moves past them only on success.
EC_KEY* o2i_ECPublicKey(EC_KEY** a, const unsigned char** in, long len) {
  if (a == nullptr || *a == nullptr || (*a)->group == nullptr) {
    raise(EC_F_O2I_ECPUBLICKEY, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  // The sign is tested before the cast, because a negative long would turn into a huge size_t.
  if (len < 0 || !EC_KEY_oct2key(*a, *in, static_cast<size_t>(len), nullptr)) {
    raise(EC_F_O2I_ECPUBLICKEY, ERR_R_EC_LIB);
    return nullptr;
  }
  *in += len;
  return *a;
}

int i2o_ECPublicKey(const EC_KEY* a, unsigned char** out) {
  if (a == nullptr) {
    raise(EC_F_I2O_ECPUBLICKEY, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  // With no buffer this call only reports the length needed. On a 256-bit field that is 1 + 2 * 32
  // = 65 octets uncompressed and 1 + 32 = 33 compressed.
  const size_t len = EC_POINT_point2oct(a->group, a->public_key, a->conv_form, nullptr, 0, nullptr);
  // A null out is a request for the size alone. A length of 0 means the point could not be
  // encoded, and the same return reports it as failure.
  if (out == nullptr || len == 0) return static_cast<int>(len);
  bool allocated = false;
  if (*out == nullptr) {
    if ((*out = static_cast<unsigned char*>(CRYPTO_malloc(len, source_path, __LINE__))) == nullptr) {
      raise(EC_F_I2O_ECPUBLICKEY, ERR_R_MALLOC_FAILURE);
      return 0;
    }
    allocated = true;
  }
  if (!EC_POINT_point2oct(a->group, a->public_key, a->conv_form, *out, len, nullptr)) {
    raise(EC_F_I2O_ECPUBLICKEY, ERR_R_EC_LIB);
    if (allocated) {
      CRYPTO_free(*out, source_path, __LINE__);
      *out = nullptr;
    }
    return 0;
  }
  // A caller's buffer is stepped past the data so that more can follow. A buffer allocated here is
  // left at its start, because the caller needs that address to free it.
  if (!allocated) *out += len;
  return static_cast<int>(len);
}

ECDSA_SIG* ECDSA_SIG_new(void) {
  // Zeroed memory leaves r and s null, so ECDSA_SIG_set0 and ECDSA_SIG_free can be called on the
  // new signature directly.
  auto* sig = static_cast<ECDSA_SIG*>(CRYPTO_zalloc(sizeof(ECDSA_SIG), source_path, __LINE__));
  if (sig == nullptr) raise(EC_F_ECDSA_SIG_NEW, ERR_R_MALLOC_FAILURE);
  return sig;
}

void ECDSA_SIG_free(ECDSA_SIG* sig) {
  if (sig == nullptr) return;
  // The signature owns both numbers, so pointers obtained earlier through the get0 functions are
  // invalid after this.
  BN_clear_free(sig->r);
  BN_clear_free(sig->s);
  CRYPTO_free(sig, source_path, __LINE__);
}

ECDSA_SIG* d2i_ECDSA_SIG(ECDSA_SIG** sig, const unsigned char** pp, long len) {
  return asn1::d2i(sig, pp, len, &ecdsa_sig_item);
}

int i2d_ECDSA_SIG(const ECDSA_SIG* sig, unsigned char** pp) {
  return asn1::i2d(sig, pp, &ecdsa_sig_item);
}

// Hands out the signature's own numbers without copying them. The caller must not free them, and
// they last only until the signature is freed or given new values. Either output may be null if it
// is not wanted.
void ECDSA_SIG_get0(const ECDSA_SIG* sig, const BIGNUM** pr, const BIGNUM** ps) {
  if (pr != nullptr) *pr = sig->r;
  if (ps != nullptr) *ps = sig->s;
}

const BIGNUM* ECDSA_SIG_get0_r(const ECDSA_SIG* sig) { return sig->r; }
const BIGNUM* ECDSA_SIG_get0_s(const ECDSA_SIG* sig) { return sig->s; }

// Takes ownership of both numbers, or of neither: if one is null, 0 is returned, sig is unchanged
// and the caller keeps what it passed. r and s must not be the ones sig already holds, as those
// are freed before the new ones are stored.
int ECDSA_SIG_set0(ECDSA_SIG* sig, BIGNUM* r, BIGNUM* s) {
  if (r == nullptr || s == nullptr) return 0;
  BN_clear_free(sig->r);
  BN_clear_free(sig->s);
  sig->r = r;
  sig->s = s;
  return 1;
}

// Gives an upper bound for the DER length, to size a buffer before signing; a real signature is
// often shorter. A 256-bit order gives 32 + 1 = 33 content octets, 35 for each INTEGER and 70 for
// both, so 72 with the SEQUENCE header. A key without a group, or an order of 0 bits, gives 0.
int ECDSA_size(const EC_KEY* eckey) {
  if (eckey == nullptr || eckey->group == nullptr) return 0;
  const int bits = EC_GROUP_order_bits(eckey->group);
  if (bits == 0) return 0;
  // Two INTEGERs of n octets, each with a leading zero octet.
  const int integer = ASN1_object_size(0, (bits + 7) / 8 + 1, V_ASN1_INTEGER);
  if (integer < 0) return 0;
  const int size = ASN1_object_size(1, 2 * integer, V_ASN1_SEQUENCE);
  return size < 0 ? 0 : size;
}

}  // extern "C"
