// The built-in curves, the constructors from p (or the polynomial), a and
// b, the NIST names, and the recognition of explicit parameters as a
// built-in curve.
#include <cstring>

#include "crypto/ec/ec_local.h"

namespace {

// Builds groups from a table of packed curve constants and, in the other direction, finds the
// table entry that equals a given group. EC_GROUP_new_by_curve_name looks up the entry and
// group_from_entry unpacks it, going through the two public constructors when the entry has no
// method of its own. ec_curve_match_builtin packs a group's numbers into the same byte layout and
// compares them with the candidates. Both directions depend on the same order and width of the
// numbers, so a change of layout must reach both.
constexpr const char* source_path = "crypto/ec/ec_curve";

struct EC_CURVE_DATA {
  int field_type;
  unsigned int seed_len;
  unsigned int param_len;
  unsigned int cofactor;
};

// A curve's header with its bytes: the seed, then field, a, b, x, y and
// order, each param_len bytes.
template <size_t N>
struct ec_curve_record {
  // Must stay directly before the bytes: curve_bytes gets from one to the other by adding the
  // header's size. Bytes need no alignment, so no padding comes between them.
  EC_CURVE_DATA header;
  unsigned char bytes[N];
};

struct EC_CURVE_ENTRY {
  int nid;
  const EC_CURVE_DATA* data;
  const EC_METHOD* (*method)(void);
  const char* comment;
};

#include "crypto/ec/ec_curve_data.inc"

constexpr size_t curve_count = sizeof(curve_list) / sizeof(curve_list[0]);
// Ties the code to the size of the included table; adding or removing a curve means changing this
// number too.
static_assert(curve_count == 82);

const unsigned char* curve_bytes(const EC_CURVE_DATA* data) {
  return reinterpret_cast<const unsigned char*>(data) + sizeof(EC_CURVE_DATA);
}

struct nist_name {
  const char* name;
  int nid;
};

constexpr nist_name nist_curves[] = {
    {"B-163", 723}, {"B-233", 727}, {"B-283", 730}, {"B-409", 732}, {"B-571", 734},
    {"K-163", 721}, {"K-233", 726}, {"K-283", 729}, {"K-409", 731}, {"K-571", 733},
    {"P-192", 409}, {"P-224", 713}, {"P-256", 415}, {"P-384", 715}, {"P-521", 716},
};

EC_GROUP* group_from_entry(const EC_CURVE_ENTRY& entry) {
  constexpr int func = EC_F_EC_GROUP_NEW_FROM_DATA;
  const EC_CURVE_DATA* data = entry.data;
  const int len = static_cast<int>(data->param_len);
  // Skips the seed. With a 20-byte seed and 32-byte numbers, p starts at byte 20, a at 52, b at
  // 84, x at 116, y at 148 and the order at 180.
  const unsigned char* params = curve_bytes(data) + data->seed_len;
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) {
    ec_raise(func, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  // Everything released at the end is declared before the first goto, since C++ forbids a jump
  // past an initialised variable into its scope.
  EC_GROUP* group = nullptr;
  EC_POINT* generator = nullptr;
  BIGNUM* p = BN_bin2bn(params, len, nullptr);
  BIGNUM* a = BN_bin2bn(params + len, len, nullptr);
  BIGNUM* b = BN_bin2bn(params + 2 * len, len, nullptr);
  BIGNUM* x = nullptr;
  BIGNUM* y = nullptr;
  BIGNUM* order = nullptr;
  bool ok = false;
  if (p == nullptr || a == nullptr || b == nullptr) {
    ec_raise(func, ERR_R_BN_LIB, source_path);
    goto done;
  }
  // An entry can bring its own arithmetic; otherwise the field type decides between the prime and
  // the binary constructor.
  if (entry.method != nullptr) {
    group = EC_GROUP_new(entry.method());
    if (group != nullptr && !EC_GROUP_set_curve(group, p, a, b, ctx)) {
      EC_GROUP_free(group);
      group = nullptr;
    }
  } else {
    group = data->field_type == NID_X9_62_prime_field ? EC_GROUP_new_curve_GFp(p, a, b, ctx)
                                                       : EC_GROUP_new_curve_GF2m(p, a, b, ctx);
  }
  if (group == nullptr) {
    ec_raise(func, ERR_R_EC_LIB, source_path);
    goto done;
  }
  EC_GROUP_set_curve_name(group, entry.nid);
  if ((generator = EC_POINT_new(group)) == nullptr) {
    ec_raise(func, ERR_R_EC_LIB, source_path);
    goto done;
  }
  x = BN_bin2bn(params + 3 * len, len, nullptr);
  y = BN_bin2bn(params + 4 * len, len, nullptr);
  if (x == nullptr || y == nullptr) {
    ec_raise(func, ERR_R_BN_LIB, source_path);
    goto done;
  }
  if (!EC_POINT_set_affine_coordinates(group, generator, x, y, ctx)) {
    ec_raise(func, ERR_R_EC_LIB, source_path);
    goto done;
  }
  order = BN_bin2bn(params + 5 * len, len, nullptr);
  // The coordinates are already in the generator, so x is reused here to carry the cofactor.
  if (order == nullptr || !BN_set_word(x, data->cofactor)) {
    ec_raise(func, ERR_R_BN_LIB, source_path);
    goto done;
  }
  if (!EC_GROUP_set_generator(group, generator, order, x)) {
    ec_raise(func, ERR_R_EC_LIB, source_path);
    goto done;
  }
  if (data->seed_len != 0 && !EC_GROUP_set_seed(group, curve_bytes(data), data->seed_len)) {
    ec_raise(func, ERR_R_EC_LIB, source_path);
    goto done;
  }
  ok = true;
done:
  // Success and failure both pass here. A half-built group is dropped so that the caller gets a
  // complete group or null, while the temporaries go in either case.
  if (!ok) {
    EC_GROUP_free(group);
    group = nullptr;
  }
  EC_POINT_free(generator);
  BN_CTX_free(ctx);
  BN_free(p);
  BN_free(a);
  BN_free(b);
  BN_free(order);
  BN_free(x);
  BN_free(y);
  return group;
}

}  // namespace

extern "C" {

// Sets only the field and the coefficients. Generator, order and cofactor are still to come
// through EC_GROUP_set_generator, as group_from_entry does it.
EC_GROUP* EC_GROUP_new_curve_GFp(const BIGNUM* p, const BIGNUM* a, const BIGNUM* b,
                                 BN_CTX* ctx) {
  EC_GROUP* group = EC_GROUP_new(EC_GFp_mont_method());
  if (group != nullptr && !EC_GROUP_set_curve(group, p, a, b, ctx)) {
    EC_GROUP_clear_free(group);
    return nullptr;
  }
  return group;
}

EC_GROUP* EC_GROUP_new_curve_GF2m(const BIGNUM* p, const BIGNUM* a, const BIGNUM* b,
                                  BN_CTX* ctx) {
  EC_GROUP* group = EC_GROUP_new(EC_GF2m_simple_method());
  if (group != nullptr && !EC_GROUP_set_curve(group, p, a, b, ctx)) {
    EC_GROUP_clear_free(group);
    return nullptr;
  }
  return group;
}

// A nid of zero or less gives null without an error entry. An unknown nid and a failed
// construction both raise EC_R_UNKNOWN_GROUP, the latter on top of the errors already raised by
// group_from_entry.
EC_GROUP* EC_GROUP_new_by_curve_name(int nid) {
  if (nid <= 0) return nullptr;
  for (const EC_CURVE_ENTRY& entry : curve_list) {
    if (entry.nid != nid) continue;
    EC_GROUP* group = group_from_entry(entry);
    if (group == nullptr) {
      ec_raise(EC_F_EC_GROUP_NEW_BY_CURVE_NAME, EC_R_UNKNOWN_GROUP, source_path);
    }
    return group;
  }
  ec_raise(EC_F_EC_GROUP_NEW_BY_CURVE_NAME, EC_R_UNKNOWN_GROUP, source_path);
  return nullptr;
}

// Returns the full table size whatever was written, so a caller can ask with null first and then
// allocate. With nitems 10, ten records are filled and 82 is returned.
size_t EC_get_builtin_curves(EC_builtin_curve* r, size_t nitems) {
  if (r != nullptr) {
    for (size_t i = 0; i < nitems && i < curve_count; ++i) {
      r[i].nid = curve_list[i].nid;
      r[i].comment = curve_list[i].comment;
    }
  }
  return curve_count;
}

const char* EC_curve_nid2nist(int nid) {
  for (const nist_name& n : nist_curves) {
    if (n.nid == nid) return n.name;
  }
  return nullptr;
}

// The match is exact and case-sensitive: "P-256" gives 415, "p-256" gives 0.
int EC_curve_nist2nid(const char* name) {
  for (const nist_name& n : nist_curves) {
    if (std::strcmp(n.name, name) == 0) return n.nid;
  }
  return 0;
}

}  // extern "C"

// Returns the nid of the matching curve, 0 when none matches and -1 when the comparison could not
// be made.
int ec_curve_match_builtin(const EC_GROUP* group, BN_CTX* ctx) {
  if (group->method == nullptr) return -1;
  const int nid = group->curve_name;
  const int field_type = group->method->field_type;
  const unsigned char* seed = group->seed;
  const size_t seed_len = group->seed_len;
  const BIGNUM* cofactor = group->cofactor;

  ec_frame frame(ctx);
  BIGNUM* numbers[6];
  for (BIGNUM*& n : numbers) n = frame.get();
  // Checking the last number is enough, because BN_CTX_get keeps failing once it has failed.
  if (numbers[5] == nullptr) return -1;
  const size_t field_len = (static_cast<size_t>(BN_num_bits(group->field)) + 7) / 8;
  const size_t order_len = (static_cast<size_t>(ec_group_simple_order_bits(group)) + 7) / 8;
  // The order can be longer than the field: 160 bits of field and 161 of order give 20 and 21
  // bytes, so all six numbers take 21.
  const size_t param_len = field_len > order_len ? field_len : order_len;
  auto* params = static_cast<unsigned char*>(CRYPTO_malloc(6 * param_len, source_path, __LINE__));
  if (params == nullptr) return -1;
  int result = -1;
  if (group->generator != nullptr &&
      EC_GROUP_get_curve(group, numbers[0], numbers[1], numbers[2], ctx) &&
      EC_POINT_get_affine_coordinates(group, group->generator, numbers[3], numbers[4], ctx) &&
      EC_GROUP_get_order(group, numbers[5], ctx)) {
    result = 0;
    for (int i = 0; i < 6; ++i) {
      // Pads with leading zeros to the table's width; a number that does not fit turns the result
      // into -1 and the search is skipped.
      if (BN_bn2binpad(numbers[i], params + i * param_len, static_cast<int>(param_len)) < 0) {
        result = -1;
      }
    }
  }
  // The condition on result also ends the loop at the first match, as it then holds a nid.
  for (size_t i = 0; result == 0 && i < curve_count; ++i) {
    const EC_CURVE_ENTRY& entry = curve_list[i];
    const EC_CURVE_DATA* data = entry.data;
    if (data->field_type != field_type || data->param_len != param_len) continue;
    if (nid > 0 && nid != entry.nid) continue;
    // A missing or zero cofactor counts as unknown and rules nothing out.
    if (cofactor != nullptr && !BN_is_zero(cofactor) && !BN_is_word(cofactor, data->cofactor)) {
      continue;
    }
    // Seeds are compared only when both sides have one, so a group given without its seed can
    // still be recognised.
    if (seed != nullptr && data->seed_len != 0 &&
        (data->seed_len != seed_len || std::memcmp(curve_bytes(data), seed, seed_len) != 0)) {
      continue;
    }
    if (std::memcmp(curve_bytes(data) + data->seed_len, params, 6 * param_len) == 0) {
      result = entry.nid;
    }
  }
  CRYPTO_free(params, source_path, __LINE__);
  return result;
}
