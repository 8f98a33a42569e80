// The EC key: life cycle, setters with their validity rules, generation and
// checking, and the octet forms of the private scalar and public point.
#include "crypto/bn/bn_local.h"
#include "crypto/ec/ec_engine.h"
#include "crypto/ec/ec_local.h"

namespace {

// Manages a reference-counted key that owns its group, public point, private scalar and one engine
// reference. Work is dispatched through two tables: the key's method, which an engine or
// application can replace, and the arithmetic method of its group. With the built-in key method,
// generation goes from EC_KEY_generate_key to tolv_ec_key_generate and on to the group's keygen
// slot. A group has to be set before scalars or points can be stored through the setters. The
// ec_key_simple functions at the end do the work on ordinary curves with plain scalar
// multiplication.
constexpr const char* source_path = "crypto/ec/ec_key";

// The default argument is evaluated where raise is called, so the line reported is the caller's
// and not this one.
void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  ec_raise(func, reason, source_path, line);
}

// The key's method gives up the key: its finish slot, the arithmetic
// method's keyfinish slot.
void release_method(EC_KEY* key) {
  // Null checks are needed because EC_KEY_free also runs on half-built keys, for instance when an
  // engine offers no EC method. The group must still be alive here, since the second slot is
  // reached through it.
  if (key->method != nullptr && key->method->finish != nullptr) ec_call(key->method->finish, key);
  if (key->group != nullptr && key->group->method->keyfinish != nullptr) {
    ec_call(key->group->method->keyfinish, key);
  }
}

}  // namespace

extern "C" {

EC_KEY* EC_KEY_new(void) { return EC_KEY_new_method(nullptr); }

// Every failure after the lock exists goes through EC_KEY_free, which copes with the fields not
// yet filled because the record starts zeroed. A finish slot can therefore run on a key whose init
// failed or was not reached.
EC_KEY* EC_KEY_new_method(ENGINE* engine) {
  auto* key = static_cast<EC_KEY*>(CRYPTO_zalloc(sizeof(EC_KEY), source_path, __LINE__));
  if (key == nullptr) {
    raise(EC_F_EC_KEY_NEW_METHOD, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  key->references = 1;
  key->lock = CRYPTO_THREAD_lock_new();
  // EC_KEY_free counts down under this lock, so without one the bare record is freed directly.
  if (key->lock == nullptr) {
    raise(EC_F_EC_KEY_NEW_METHOD, ERR_R_MALLOC_FAILURE);
    CRYPTO_free(key, source_path, __LINE__);
    return nullptr;
  }
  key->method = EC_KEY_get_default_method();
  if (engine != nullptr) {
    if (!ec_engine_init(engine)) {
      raise(EC_F_EC_KEY_NEW_METHOD, ERR_R_ENGINE_LIB);
      EC_KEY_free(key);
      return nullptr;
    }
    // Stored only after the engine was initialised; otherwise EC_KEY_free would finish a reference
    // that was not obtained.
    key->engine = engine;
  } else {
    // ENGINE_get_default_EC hands back a reference already initialised, or null, so no init call
    // is needed on this branch.
    key->engine = ec_engine_default();
  }
  // An engine's method takes precedence over the default one, and an engine without an EC method
  // makes the call fail instead of falling back.
  if (key->engine != nullptr) {
    key->method = ec_engine_method(key->engine);
    if (key->method == nullptr) {
      raise(EC_F_EC_KEY_NEW_METHOD, ERR_R_ENGINE_LIB);
      EC_KEY_free(key);
      return nullptr;
    }
  }
  key->version = 1;
  key->conv_form = POINT_CONVERSION_UNCOMPRESSED;
  if (!CRYPTO_new_ex_data(CRYPTO_EX_INDEX_EC_KEY, key, &key->ex_data)) {
    EC_KEY_free(key);
    return nullptr;
  }
  // Runs last so that the slot sees the version, conversion form and ex_data already in place.
  if (key->method->init != nullptr && ec_call(key->method->init, key) == 0) {
    raise(EC_F_EC_KEY_NEW_METHOD, ERR_R_INIT_FAIL);
    EC_KEY_free(key);
    return nullptr;
  }
  return key;
}

EC_KEY* EC_KEY_new_by_curve_name(int nid) {
  EC_KEY* key = EC_KEY_new_method(nullptr);
  if (key == nullptr) return nullptr;
  key->group = EC_GROUP_new_by_curve_name(nid);
  // The slot sees the group already stored in the key, whereas EC_KEY_set_group calls it before
  // storing.
  if (key->group == nullptr ||
      (key->method->set_group != nullptr && ec_call(key->method->set_group, key, key->group) == 0)) {
    EC_KEY_free(key);
    return nullptr;
  }
  return key;
}

// Only the call that brings the count to zero goes on. The method slots run first, while engine,
// group and key material still exist; the scalar and the record itself are wiped as they are
// freed.
void EC_KEY_free(EC_KEY* key) {
  if (key == nullptr) return;
  int count = 0;
  CRYPTO_atomic_add(&key->references, -1, &count, key->lock);
  if (count > 0) return;
  release_method(key);
  ec_engine_finish(key->engine);
  CRYPTO_free_ex_data(CRYPTO_EX_INDEX_EC_KEY, key, &key->ex_data);
  CRYPTO_THREAD_lock_free(key->lock);
  EC_GROUP_free(key->group);
  EC_POINT_free(key->public_key);
  BN_clear_free(key->private_key);
  CRYPTO_clear_free(key, sizeof(*key), source_path, __LINE__);
}

// The caller must already hold a reference, so a successful call leaves at least 2; a count of 1
// is reported as failure.
int EC_KEY_up_ref(EC_KEY* key) {
  int count = 0;
  if (CRYPTO_atomic_add(&key->references, 1, &count, key->lock) <= 0) return 0;
  return count > 1;
}

// Returns dest, or null on failure, when dest may already be partly changed and still belongs to
// the caller. Only the parts present in src are copied: without a group in src, the group and both
// key parts of dest stay as they were.
EC_KEY* EC_KEY_copy(EC_KEY* dest, const EC_KEY* src) {
  if (dest == nullptr || src == nullptr) {
    raise(EC_F_EC_KEY_COPY, ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  const bool other_method = src->method != dest->method;
  // State kept by the old method means nothing to the new one, so it is released before any field
  // is replaced. With equal methods dest keeps its own engine.
  if (other_method) {
    release_method(dest);
    ec_engine_finish(dest->engine);
    dest->engine = nullptr;
  }
  if (src->group != nullptr) {
    EC_GROUP_free(dest->group);
    dest->group = EC_GROUP_new(src->group->method);
    if (dest->group == nullptr || !EC_GROUP_copy(dest->group, src->group)) return nullptr;
    if (src->public_key != nullptr) {
      EC_POINT_free(dest->public_key);
      dest->public_key = EC_POINT_new(src->group);
      if (dest->public_key == nullptr || !EC_POINT_copy(dest->public_key, src->public_key)) {
        return nullptr;
      }
    }
    if (src->private_key != nullptr) {
      // A new scalar is allocated with BN_secure_new, so the private value goes to the secure heap
      // where one is set up.
      if (dest->private_key == nullptr && (dest->private_key = BN_secure_new()) == nullptr) {
        return nullptr;
      }
      if (BN_copy(dest->private_key, src->private_key) == nullptr) return nullptr;
      if (src->group->method->keycopy != nullptr &&
          ec_call(src->group->method->keycopy, dest, src) == 0) {
        return nullptr;
      }
    }
  }
  dest->enc_flags = src->enc_flags;
  dest->conv_form = src->conv_form;
  dest->version = src->version;
  dest->flags = src->flags;
  if (!CRYPTO_dup_ex_data(CRYPTO_EX_INDEX_EC_KEY, &dest->ex_data, &src->ex_data)) return nullptr;
  if (other_method) {
    // Each key finishes its engine when freed, so dest needs a reference of its own beside the one
    // src holds.
    if (src->engine != nullptr && !ec_engine_init(src->engine)) return nullptr;
    dest->method = src->method;
    dest->engine = src->engine;
  }
  // Comes after all fields are copied, so the slot can work on a complete dest.
  if (src->method->copy != nullptr && ec_call(src->method->copy, dest, src) == 0) return nullptr;
  return dest;
}

// Starting from src's engine usually gives both keys the same method, and EC_KEY_copy then has
// nothing to swap. Where they still differ, EC_KEY_copy switches the method over.
EC_KEY* EC_KEY_dup(const EC_KEY* src) {
  EC_KEY* key = EC_KEY_new_method(src->engine);
  if (key == nullptr) return nullptr;
  if (EC_KEY_copy(key, src) == nullptr) {
    EC_KEY_free(key);
    return nullptr;
  }
  return key;
}

ENGINE* EC_KEY_get0_engine(const EC_KEY* key) { return key->engine; }

int EC_KEY_set_ex_data(EC_KEY* key, int idx, void* arg) {
  return CRYPTO_set_ex_data(&key->ex_data, idx, arg);
}

void* EC_KEY_get_ex_data(const EC_KEY* key, int idx) {
  return CRYPTO_get_ex_data(&key->ex_data, idx);
}

// Only the key method's slot is consulted here; an application or engine can replace generation as
// a whole.
int EC_KEY_generate_key(EC_KEY* key) {
  if (key == nullptr || key->group == nullptr) {
    raise(EC_F_EC_KEY_GENERATE_KEY, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  if (key->method->keygen == nullptr) {
    raise(EC_F_EC_KEY_GENERATE_KEY, EC_R_OPERATION_NOT_SUPPORTED);
    return 0;
  }
  return ec_call(key->method->keygen, key);
}

// Unlike generation, the check is dispatched through the group's arithmetic method, so a replaced
// key method does not alter it.
int EC_KEY_check_key(const EC_KEY* key) {
  if (key == nullptr || key->group == nullptr || key->public_key == nullptr) {
    raise(EC_F_EC_KEY_CHECK_KEY, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  if (key->group->method->keycheck == nullptr) {
    raise(EC_F_EC_KEY_CHECK_KEY, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  return ec_call(key->group->method->keycheck, key);
}

int EC_KEY_can_sign(const EC_KEY* key) {
  return key->group != nullptr && key->group->method != nullptr &&
         !(key->group->method->flags & EC_FLAGS_NO_SIGN);
}

const EC_GROUP* EC_KEY_get0_group(const EC_KEY* key) { return key->group; }

// The slot can refuse before anything has changed. After that the key holds its own duplicate, and
// the caller keeps the group passed in.
int EC_KEY_set_group(EC_KEY* key, const EC_GROUP* group) {
  if (key->method->set_group != nullptr && ec_call(key->method->set_group, key, group) == 0) {
    return 0;
  }
  EC_GROUP_free(key->group);
  key->group = EC_GROUP_dup(group);
  return key->group != nullptr;
}

const BIGNUM* EC_KEY_get0_private_key(const EC_KEY* key) { return key->private_key; }

int EC_KEY_set_private_key(EC_KEY* key, const BIGNUM* priv) {
  if (key->group == nullptr || key->group->method == nullptr) return 0;
  const BIGNUM* order = EC_GROUP_get0_order(key->group);
  // The order sizes the stored scalar below, so a group without a usable one is refused.
  if (order == nullptr || BN_is_zero(order)) return 0;
  // The arithmetic method is asked first, then the key method; either can refuse, and the old
  // scalar then stays in the key.
  if (key->group->method->set_private != nullptr &&
      ec_call(key->group->method->set_private, key, priv) == 0) {
    return 0;
  }
  if (key->method->set_private != nullptr && ec_call(key->method->set_private, key, priv) == 0) {
    return 0;
  }
  // A fixed-length secret: constant-time flag and room for the order plus
  // two words, as the ladder uses it.
  BIGNUM* copy = BN_dup(priv);
  if (copy == nullptr) return 0;
  BN_set_flags(copy, BN_FLG_CONSTTIME);
  // The storage depends on the order and not on the value: a 256-bit order in 64-bit words takes
  // 4, so 6 are reserved even for a scalar of 1.
  if (bn_wexpand(copy, bn_get_top(order) + 2) == nullptr) {
    BN_clear_free(copy);
    return 0;
  }
  // The old scalar is wiped only once the new one is complete, so a failed allocation leaves the
  // key as it was.
  BN_clear_free(key->private_key);
  key->private_key = copy;
  return 1;
}

const EC_POINT* EC_KEY_get0_public_key(const EC_KEY* key) { return key->public_key; }

int EC_KEY_set_public_key(EC_KEY* key, const EC_POINT* pub) {
  if (key->method->set_public != nullptr && ec_call(key->method->set_public, key, pub) == 0) {
    return 0;
  }
  EC_POINT_free(key->public_key);
  key->public_key = EC_POINT_dup(pub, key->group);
  return key->public_key != nullptr;
}

// Writes the coordinates into a point and reads them back to see whether the field arithmetic
// changed them. With p = 23, x = 25 would stand for 2 and is refused.
int EC_KEY_set_public_key_affine_coordinates(EC_KEY* key, BIGNUM* x, BIGNUM* y) {
  constexpr int func = EC_F_EC_KEY_SET_PUBLIC_KEY_AFFINE_COORDINATES;
  if (key == nullptr || key->group == nullptr || x == nullptr || y == nullptr) {
    raise(func, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  int ok = 0;
  EC_POINT* point = nullptr;
  BN_CTX_start(ctx);
  BIGNUM* tx = BN_CTX_get(ctx);
  BIGNUM* ty = BN_CTX_get(ctx);
  if (ty != nullptr && (point = EC_POINT_new(key->group)) != nullptr &&
      EC_POINT_set_affine_coordinates(key->group, point, x, y, ctx) &&
      EC_POINT_get_affine_coordinates(key->group, point, tx, ty, ctx)) {
    // The coordinates must come back as given: no value at or above p.
    if (BN_cmp(x, tx) != 0 || BN_cmp(y, ty) != 0 || BN_cmp(x, key->group->field) >= 0 ||
        BN_cmp(y, key->group->field) >= 0) {
      raise(func, EC_R_COORDINATES_OUT_OF_RANGE);
    } else {
      // The point is stored first because EC_KEY_check_key looks at the key; when the check fails,
      // the key already holds the new point.
      ok = EC_KEY_set_public_key(key, point) && EC_KEY_check_key(key);
    }
  }
  BN_CTX_end(ctx);
  BN_CTX_free(ctx);
  EC_POINT_free(point);
  return ok;
}

unsigned EC_KEY_get_enc_flags(const EC_KEY* key) { return key->enc_flags; }
void EC_KEY_set_enc_flags(EC_KEY* key, unsigned int flags) { key->enc_flags = flags; }
point_conversion_form_t EC_KEY_get_conv_form(const EC_KEY* key) { return key->conv_form; }

// The form is kept twice, in the key and in its group, and both are changed together.
void EC_KEY_set_conv_form(EC_KEY* key, point_conversion_form_t form) {
  key->conv_form = form;
  if (key->group != nullptr) EC_GROUP_set_point_conversion_form(key->group, form);
}

// This flag lives in the group alone, so the call has no effect on a key without one.
void EC_KEY_set_asn1_flag(EC_KEY* key, int flag) {
  if (key->group != nullptr) EC_GROUP_set_asn1_flag(key->group, flag);
}

int EC_KEY_precompute_mult(EC_KEY* key, BN_CTX* ctx) {
  if (key->group == nullptr) return 0;
  return EC_GROUP_precompute_mult(key->group, ctx);
}

int EC_KEY_get_flags(const EC_KEY* key) { return key->flags; }
// Adds bits to those already set: flags 1 followed by 2 leaves 3. Removing bits takes
// EC_KEY_clear_flags.
void EC_KEY_set_flags(EC_KEY* key, int flags) { key->flags |= flags; }
void EC_KEY_clear_flags(EC_KEY* key, int flags) { key->flags &= ~flags; }

// Returns -1 when there is no key or group to ask, which keeps that case apart from a plain 0.
int EC_KEY_decoded_from_explicit_params(const EC_KEY* key) {
  if (key == nullptr || key->group == nullptr) return -1;
  return key->group->from_explicit_params;
}

size_t EC_KEY_key2buf(const EC_KEY* key, point_conversion_form_t form, unsigned char** pbuf,
                      BN_CTX* ctx) {
  if (key == nullptr || key->public_key == nullptr || key->group == nullptr) return 0;
  return EC_POINT_point2buf(key->group, key->public_key, form, pbuf, ctx);
}

int EC_KEY_oct2key(EC_KEY* key, const unsigned char* buf, size_t len, BN_CTX* ctx) {
  if (key == nullptr || key->group == nullptr) return 0;
  // An existing point is overwritten in place; a new one belongs to the key even if the decoding
  // below fails.
  if (key->public_key == nullptr && (key->public_key = EC_POINT_new(key->group)) == nullptr) {
    return 0;
  }
  if (!EC_POINT_oct2point(key->group, key->public_key, buf, len, ctx)) return 0;
  // The key keeps the form it was given in (0 for the point at infinity).
  if (!(key->group->method->flags & EC_FLAGS_CUSTOM_CURVE)) {
    // The lowest bit of the first octet carries the sign of y, not the form: 0x02 and 0x03 both
    // give 2, 0x04 stays 4, and 0x06 and 0x07 give 6.
    key->conv_form = static_cast<point_conversion_form_t>(buf[0] & ~1);
  }
  return 1;
}

size_t EC_KEY_priv2oct(const EC_KEY* key, unsigned char* buf, size_t len) {
  if (key->group == nullptr || key->group->method == nullptr) return 0;
  if (key->group->method->priv2oct == nullptr) {
    raise(EC_F_EC_KEY_PRIV2OCT, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  return ec_call(key->group->method->priv2oct, key, buf, len);
}

int EC_KEY_oct2priv(EC_KEY* key, const unsigned char* buf, size_t len) {
  if (key->group == nullptr || key->group->method == nullptr) return 0;
  if (key->group->method->oct2priv == nullptr) {
    raise(EC_F_EC_KEY_OCT2PRIV, ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED);
    return 0;
  }
  return ec_call(key->group->method->oct2priv, key, buf, len);
}

// Asks for the length with a null buffer, then allocates and encodes. On success the caller owns
// the buffer, which holds the secret scalar; on failure *pbuf is left untouched and 0 is returned.
size_t EC_KEY_priv2buf(const EC_KEY* key, unsigned char** pbuf) {
  size_t len = EC_KEY_priv2oct(key, nullptr, 0);
  if (len == 0) return 0;
  auto* buf = static_cast<unsigned char*>(CRYPTO_malloc(len, source_path, __LINE__));
  if (buf == nullptr) {
    raise(EC_F_EC_KEY_PRIV2BUF, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  len = EC_KEY_priv2oct(key, buf, len);
  if (len == 0) {
    CRYPTO_free(buf, source_path, __LINE__);
    return 0;
  }
  *pbuf = buf;
  return len;
}

}  // extern "C"

// This is the built-in key method's keygen slot. It passes the work to the group's arithmetic
// method, so each kind of curve can generate in its own way.
int tolv_ec_key_generate(EC_KEY* key) {
  if (key->group->method->keygen == nullptr) {
    raise(EC_F_EC_KEY_GENERATE_KEY, EC_R_OPERATION_NOT_SUPPORTED);
    return 0;
  }
  return ec_call(key->group->method->keygen, key);
}

int ec_key_simple_keygen(EC_KEY* key) {
  const BIGNUM* order = EC_GROUP_get0_order(key->group);
  if (order == nullptr) return 0;
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  int ok = 0;
  // Objects already in the key are reused, so pointers obtained earlier through the get0 functions
  // remain valid after a new key is generated.
  BIGNUM* priv = key->private_key != nullptr ? key->private_key : BN_secure_new();
  EC_POINT* pub = nullptr;
  int draws = 0;
  if (priv == nullptr) goto done;
  BN_set_flags(priv, BN_FLG_CONSTTIME);
  // A scalar in [1, order - 1].
  do {
    // Only a zero draw leads to another round. The bound ends the loop for a source that keeps
    // returning zero, or for an order of 1, where zero is the sole possible value.
    if (++draws > EC_MAX_DRAWS) {
      raise(EC_F_EC_KEY_GENERATE_KEY, EC_R_RANDOM_NUMBER_GENERATION_FAILED);
      goto done;
    }
    if (!BN_priv_rand_range(priv, order)) goto done;
  } while (BN_is_zero(priv));
  pub = key->public_key != nullptr ? key->public_key : EC_POINT_new(key->group);
  if (pub == nullptr || !EC_POINT_mul(key->group, pub, priv, nullptr, nullptr, ctx)) goto done;
  // Both parts are attached only after the multiplication succeeded, so newly created objects
  // enter the key as a pair.
  key->private_key = priv;
  key->public_key = pub;
  ok = 1;
done:
  if (!ok) {
    // Comparing the pointers tells objects made in this call from those the key already owned;
    // only the former are freed.
    if (pub != key->public_key) EC_POINT_free(pub);
    if (priv != key->private_key) BN_clear_free(priv);
  }
  BN_CTX_free(ctx);
  return ok;
}

// Recomputes the public point from the scalar into the existing point object, so both must be
// present in the key.
int ec_key_simple_keygenpub(EC_KEY* key) {
  return EC_POINT_mul(key->group, key->public_key, key->private_key, nullptr, nullptr, nullptr);
}

// Checks from cheap to costly: not infinity, on the curve, killed by the order, and then, if a
// scalar is present, that it belongs to the point. A key with only a public part passes without
// the last step.
int ec_key_simple_check_key(const EC_KEY* key) {
  constexpr int func = EC_F_EC_KEY_SIMPLE_CHECK_KEY;
  if (key == nullptr || key->group == nullptr || key->public_key == nullptr) {
    raise(func, ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  const EC_GROUP* group = key->group;
  if (EC_POINT_is_at_infinity(group, key->public_key)) {
    raise(func, EC_R_POINT_AT_INFINITY);
    return 0;
  }
  BN_CTX* ctx = BN_CTX_new();
  if (ctx == nullptr) return 0;
  EC_POINT* point = EC_POINT_new(group);
  int ok = 0;
  const BIGNUM* order = group->order;
  if (point == nullptr) goto done;
  if (EC_POINT_is_on_curve(group, key->public_key, ctx) <= 0) {
    raise(func, EC_R_POINT_IS_NOT_ON_CURVE);
    goto done;
  }
  if (BN_is_zero(order)) {
    raise(func, EC_R_INVALID_GROUP_ORDER);
    goto done;
  }
  // The group's own order object: the wNAF path.
  if (!EC_POINT_mul(group, point, nullptr, key->public_key, order, ctx)) {
    raise(func, ERR_R_EC_LIB);
    goto done;
  }
  // On a curve with a cofactor above 1, a point can satisfy the equation and still lie outside the
  // generator's subgroup; this catches it.
  if (!EC_POINT_is_at_infinity(group, point)) {
    raise(func, EC_R_WRONG_ORDER);
    goto done;
  }
  if (key->private_key != nullptr) {
    // A scalar of order + d gives the same point as d, so the comparison of points below would not
    // notice it.
    if (BN_cmp(key->private_key, order) >= 0) {
      raise(func, EC_R_WRONG_ORDER);
      goto done;
    }
    if (!EC_POINT_mul(group, point, key->private_key, nullptr, nullptr, ctx)) {
      raise(func, ERR_R_EC_LIB);
      goto done;
    }
    if (EC_POINT_cmp(group, point, key->public_key, ctx) != 0) {
      raise(func, EC_R_INVALID_PRIVATE_KEY);
      goto done;
    }
  }
  ok = 1;
done:
  BN_CTX_free(ctx);
  EC_POINT_free(point);
  return ok;
}

// The length follows the order and not the scalar, so small values get leading zeros: an order of
// 521 bits gives (521 + 7) / 8 = 66 bytes. A null buffer asks for that length, and 0 means
// failure.
size_t ec_key_simple_priv2oct(const EC_KEY* key, unsigned char* buf, size_t len) {
  const size_t n = (static_cast<size_t>(EC_GROUP_order_bits(key->group)) + 7) / 8;
  if (key->private_key == nullptr) return 0;
  if (buf == nullptr) return n;
  if (len < n) return 0;
  if (BN_bn2binpad(key->private_key, buf, static_cast<int>(n)) < 0) {
    raise(EC_F_EC_KEY_SIMPLE_PRIV2OCT, EC_R_BUFFER_TOO_SMALL);
    return 0;
  }
  return n;
}

int ec_key_simple_oct2priv(EC_KEY* key, const unsigned char* buf, size_t len) {
  if (key->private_key == nullptr && (key->private_key = BN_secure_new()) == nullptr) {
    raise(EC_F_EC_KEY_SIMPLE_OCT2PRIV, ERR_R_MALLOC_FAILURE);
    return 0;
  }
  // The length is bounded first because BN_bin2bn takes an int. The value is not compared with the
  // order here; ec_key_simple_check_key does that.
  if (len > 0x7FFFFFFF || BN_bin2bn(buf, static_cast<int>(len), key->private_key) == nullptr) {
    raise(EC_F_EC_KEY_SIMPLE_OCT2PRIV, ERR_R_BN_LIB);
    return 0;
  }
  return 1;
}
