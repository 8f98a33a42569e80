// Scalar multiplication: the constant-time ladder for single secret
// scalars, the windowed-NAF multi-scalar engine for the rest, and the
// shared table of generator multiples.
#include <algorithm>
#include <cstring>

#include "crypto/bn/bn_local.h"
#include "crypto/ec/ec_local.h"

namespace {

// Computes sums of scalar multiples of curve points. The public entry points check that the points
// fit the group, then hand over to the method's own multiplier or to the generic engine. That
// engine passes a lone scalar to the ladder when order and cofactor are known, and otherwise turns
// the scalars into signed-digit strings that share one run of doublings. A group can carry a
// reference-counted table of generator multiples, which a separate precompute call has to build
// first; the engine uses it only while its first entry still equals the group's generator.
constexpr const char* source_path = "crypto/ec/ec_mult";

// The line is a default argument because those are evaluated at the call site, so the error
// carries the caller's line and not this one.
void raise(int func, int reason, int line = static_cast<int>(std::source_location::current().line())) {
  ec_raise(func, reason, source_path, line);
}

// A window of w bits costs a table of 2^(w-1) odd multiples per scalar, so longer scalars earn
// wider windows: 256 bits gives w = 3 and 4 points, 521 bits gives w = 4 and 8 points.
size_t window_bits(int bits) {
  return bits >= 2000 ? 6 : bits >= 800 ? 5 : bits >= 300 ? 4 : bits >= 70 ? 3 : bits >= 20 ? 2 : 1;
}

// The zeroed allocation leaves points null and the counts 0, so ec_precomp_free can take the
// object at any stage of filling it. The caller holds the single initial reference.
EC_PRECOMP* precomp_new(const EC_GROUP* group) {
  auto* pre = static_cast<EC_PRECOMP*>(CRYPTO_zalloc(sizeof(EC_PRECOMP), source_path, __LINE__));
  if (pre == nullptr) {
    raise(EC_F_EC_PRE_COMP_NEW, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  pre->group = group;
  pre->block_size = 8;
  pre->window = 4;
  pre->references = 1;
  pre->lock = CRYPTO_THREAD_lock_new();
  if (pre->lock == nullptr) {
    raise(EC_F_EC_PRE_COMP_NEW, ERR_R_MALLOC_FAILURE);
    CRYPTO_free(pre, source_path, __LINE__);
    return nullptr;
  }
  return pre;
}

// Relies on a null entry ending the array, so allocate one zeroed slot more than there are points.
// A partly filled array is freed correctly too, as the walk stops at the first gap.
void free_points(EC_POINT** points) {
  if (points == nullptr) return;
  for (EC_POINT** p = points; *p != nullptr; ++p) EC_POINT_free(*p);
  CRYPTO_free(points, source_path, __LINE__);
}

// a at exactly words words, the spare ones zero: a fixed width that no
// value changes.
bool pad_words(BIGNUM* a, int words) {
  // A value already wider than words is refused rather than cut. The result may have leading zero
  // words in top, unlike an ordinary normalised BIGNUM.
  const int top = a->top;
  if (top > words || bn_wexpand(a, words) == nullptr) return false;
  for (int i = top; i < words; ++i) a->d[i] = 0;
  a->top = words;
  return true;
}

// Swaps r and s when bit is 1, without a branch on it.
void ladder_swap(EC_POINT* r, EC_POINT* s, BN_ULONG bit, int words) {
  BN_consttime_swap(bit, r->X, s->X, words);
  BN_consttime_swap(bit, r->Y, s->Y, words);
  BN_consttime_swap(bit, r->Z, s->Z, words);
  // XOR swap of the two flags: t is 1 only if they differ and bit is 1, and flipping both then
  // exchanges them. The flag must travel with its Z, or later point arithmetic would treat a
  // general Z as one.
  const int t = (r->Z_is_one ^ s->Z_is_one) & static_cast<int>(bit);
  r->Z_is_one ^= t;
  s->Z_is_one ^= t;
}

}  // namespace

// Shares the table instead of copying it: the same pointer comes back with one more reference, to
// be given up through ec_precomp_free. Null passes through.
EC_PRECOMP* ec_precomp_dup(EC_PRECOMP* pre) {
  int count = 0;
  if (pre != nullptr) CRYPTO_atomic_add(&pre->references, 1, &count, pre->lock);
  return pre;
}

void ec_precomp_free(EC_PRECOMP* pre) {
  if (pre == nullptr) return;
  int count = 0;
  CRYPTO_atomic_add(&pre->references, -1, &count, pre->lock);
  // count holds the value after the decrement, so only the holder that brings it to 0 goes on to
  // free the points, the lock and the object.
  if (count > 0) return;
  free_points(pre->points);
  CRYPTO_THREAD_lock_free(pre->lock);
  CRYPTO_free(pre, source_path, __LINE__);
}

void ec_group_precomp_free(EC_GROUP* group) {
  if (group->precomp_kind == EC_PRECOMP_KIND_WNAF) ec_precomp_free(group->precomp);
  // precomp_kind keeps its old value here, so a reader has to test the pointer as well, as
  // ec_wNAF_have_precompute_mult does.
  group->precomp = nullptr;
}

int ec_point_blind_coordinates(const EC_GROUP* group, EC_POINT* p, BN_CTX* ctx) {
  // Blinding is optional: a method without the slot reports success and leaves the point as it
  // was.
  if (group->method->blind_coordinates == nullptr) return 1;
  return ec_call(group->method->blind_coordinates, group, p, ctx);
}

int ec_scalar_mul_ladder(const EC_GROUP* group, EC_POINT* r, const BIGNUM* scalar,
                         const EC_POINT* point, BN_CTX* ctx) {
  constexpr int func = EC_F_EC_SCALAR_MUL_LADDER;
  if (point != nullptr && EC_POINT_is_at_infinity(group, point)) {
    return EC_POINT_set_to_infinity(group, r);
  }
  if (BN_is_zero(group->order)) {
    raise(func, EC_R_UNKNOWN_ORDER);
    return 0;
  }
  if (BN_is_zero(group->cofactor)) {
    raise(func, EC_R_UNKNOWN_COFACTOR);
    return 0;
  }
  // From here on, failures leave through done. r is the caller's point and is worked on in place,
  // so after a failure its contents are not a usable result.
  int ret = 0;
  EC_POINT* p = EC_POINT_new(group);
  EC_POINT* s = EC_POINT_new(group);
  ec_frame frame(ctx);
  if (p == nullptr || s == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    goto done;
  }
  // The input is copied before r is touched, so r and point may be the same object. A null point
  // selects the generator.
  if (!EC_POINT_copy(p, point != nullptr ? point : group->generator)) {
    raise(func, ERR_R_EC_LIB);
    goto done;
  }
  for (EC_POINT* q : {p, r, s}) {
    BN_set_flags(q->X, BN_FLG_CONSTTIME);
    BN_set_flags(q->Y, BN_FLG_CONSTTIME);
    BN_set_flags(q->Z, BN_FLG_CONSTTIME);
  }
  {
    BIGNUM* cardinality = frame.get();
    BIGNUM* lambda = frame.get();
    BIGNUM* k = frame.get();
    // Testing k alone relies on a failed get making the later ones fail as well.
    if (k == nullptr) {
      raise(func, ERR_R_MALLOC_FAILURE);
      goto done;
    }
    if (!BN_mul(cardinality, group->order, group->cofactor, ctx)) {
      raise(func, ERR_R_BN_LIB);
      goto done;
    }
    const int cardinality_bits = BN_num_bits(cardinality);
    const int group_top = bn_get_top(cardinality);
    // k = scalar mod cardinality at a fixed width: the division runs the
    // same way for every value of the scalar (only a negative one, which no
    // key or nonce is, takes the general reduction).
    if (BN_is_negative(scalar) ? !BN_nnmod(k, scalar, cardinality, ctx)
                               : !bn_div_fixed_top(nullptr, k, scalar, cardinality, ctx)) {
      raise(func, ERR_R_BN_LIB);
      goto done;
    }
    BN_set_flags(k, BN_FLG_CONSTTIME);
    // The sums below stay under three times the cardinality, so the two extra words leave room for
    // the carries. The same width is used for each number, so the word loops do not depend on the
    // scalar.
    if (!pad_words(k, group_top + 2) || !pad_words(cardinality, group_top + 2) ||
        !pad_words(lambda, group_top + 2)) {
      raise(func, ERR_R_BN_LIB);
      goto done;
    }
    // k + cardinality or k + 2·cardinality, whichever has bit
    // cardinality_bits set: every scalar runs over the same number of bits.
    bn_add_words(lambda->d, k->d, cardinality->d, group_top + 2);
    BN_set_flags(lambda, BN_FLG_CONSTTIME);
    // With n = cardinality_bits, k + cardinality is at least 2^(n-1). If it lacks bit n, adding
    // cardinality again sets that bit without passing it. For cardinality 13 (n = 4), k = 5 gives
    // 18, which has bit 4 and is used; k = 1 gives 14, which lacks it, so 27 is used. Both sums
    // are computed each time and the swap picks one without a branch.
    bn_add_words(k->d, lambda->d, cardinality->d, group_top + 2);
    const BN_ULONG kbit_set = static_cast<BN_ULONG>(BN_is_bit_set(lambda, cardinality_bits));
    BN_consttime_swap(kbit_set, k, lambda, group_top + 2);

    const int field_words = bn_get_top(group->field);
    // ladder_swap handles field_words words per coordinate whatever the value's length, so the
    // storage has to exist before the first swap.
    for (EC_POINT* q : {s, r, p}) {
      if (bn_wexpand(q->X, field_words) == nullptr || bn_wexpand(q->Y, field_words) == nullptr ||
          bn_wexpand(q->Z, field_words) == nullptr) {
        raise(func, ERR_R_BN_LIB);
        goto done;
      }
    }
    if (!p->Z_is_one && !EC_POINT_make_affine(group, p, ctx)) {
      raise(func, ERR_R_EC_LIB);
      goto done;
    }
    const EC_METHOD* m = group->method;
    // This step accounts for the top bit, which is known to be 1: the generic form leaves r = 2P
    // and s = P. That is the swapped order, which is why pbit starts at 1.
    if (m->ladder_pre != nullptr ? !ec_call(m->ladder_pre, group, r, s, p, ctx)
                                 : !(EC_POINT_copy(s, p) && EC_POINT_dbl(group, r, s, ctx))) {
      raise(func, EC_R_LADDER_PRE_FAILURE);
      goto done;
    }
    BN_ULONG pbit = 1;
    // One of r and s holds mP and the other (m+1)P, m being the bits read so far; pbit = 1 means r
    // holds the larger. XOR with the previous bit merges the undoing of the last swap with the
    // next one. For 18 = 10010, the pair (r, s) starts at (2P, P) and runs through (2P, 3P), (4P,
    // 5P), (10P, 9P) and (18P, 19P). Each bit costs one addition and one doubling.
    for (int i = cardinality_bits - 1; i >= 0; --i) {
      const BN_ULONG kbit = static_cast<BN_ULONG>(BN_is_bit_set(k, i)) ^ pbit;
      ladder_swap(r, s, kbit, field_words);
      if (m->ladder_step != nullptr
              ? !ec_call(m->ladder_step, group, r, s, p, ctx)
              : !(EC_POINT_add(group, s, r, s, ctx) && EC_POINT_dbl(group, r, r, ctx))) {
        raise(func, EC_R_LADDER_STEP_FAILURE);
        goto done;
      }
      pbit ^= kbit;
    }
    // Undoes a swap still pending after the last bit, so that r holds mP. ladder_post has to come
    // after it, since it receives r and s in that order.
    ladder_swap(r, s, pbit, field_words);
    if (m->ladder_post != nullptr && !ec_call(m->ladder_post, group, r, s, p, ctx)) {
      raise(func, EC_R_LADDER_POST_FAILURE);
      goto done;
    }
    ret = 1;
  }
done:
  EC_POINT_free(p);
  // s ends as a neighbouring multiple of the result and so depends on the scalar, hence the
  // clearing free; p is only a copy of the input point.
  EC_POINT_clear_free(s);
  return ret;
}

int ec_wNAF_mul(const EC_GROUP* group, EC_POINT* r, const BIGNUM* scalar, size_t num,
                const EC_POINT* points[], const BIGNUM* scalars[], BN_CTX* ctx) {
  constexpr int func = EC_F_EC_WNAF_MUL;
  if (!BN_is_zero(group->order) && !BN_is_zero(group->cofactor)) {
    // Single scalars that may be secret go through the ladder; the group's
    // own order object marks the checks that multiply by the order itself.
    if (scalar != nullptr && scalar != group->order && num == 0) {
      return ec_scalar_mul_ladder(group, r, scalar, nullptr, ctx);
    }
    if (scalar == nullptr && num == 1 && scalars[0] != group->order) {
      return ec_scalar_mul_ladder(group, r, scalars[0], points[0], ctx);
    }
  }

  const EC_POINT* generator = nullptr;
  const EC_PRECOMP* pre = nullptr;
  size_t blocksize = 8, numblocks = 0, pre_points_per_block = 0;
  if (scalar != nullptr) {
    generator = group->generator;
    if (generator == nullptr) {
      raise(func, EC_R_UNDEFINED_GENERATOR);
      return 0;
    }
    pre = group->precomp;
    // Comparing the first entry with the generator keeps a table built for an earlier generator
    // from being used. On a mismatch the generator is handled like any other point.
    if (pre != nullptr && pre->block_count > 0 && pre->points != nullptr &&
        EC_POINT_cmp(group, generator, pre->points[0], ctx) == 0) {
      blocksize = pre->block_size;
      // The digit string can be one longer than the scalar's bit length, hence the + 1. It is
      // capped at the blocks the table has: a 256-bit scalar asks for 33 but gets 32 from a table
      // for a 256-bit order, and the last piece then takes the odd digit.
      numblocks = std::min<size_t>(BN_num_bits(scalar) / blocksize + 1, pre->block_count);
      pre_points_per_block = size_t{1} << (pre->window - 1);
      if (pre->point_count != pre->block_count * pre_points_per_block) {
        raise(func, ERR_R_INTERNAL_ERROR);
        return 0;
      }
    } else {
      pre = nullptr;
      numblocks = 1;
    }
  }
  const size_t total = num + numblocks;
  // Counts the strings that need their own table of odd multiples: the caller's points, plus the
  // generator when no precomputed table serves it.
  const size_t plain = num + (scalar != nullptr && pre == nullptr ? 1 : 0);

  int ret = 0;
  EC_POINT* tmp = nullptr;
  EC_POINT** val = nullptr;
  size_t num_val = 0;
  size_t max_len = 0;
  // These arrays are sized for the largest number of strings, and numblocks may shrink later.
  // Cleanup therefore walks total entries, and the zeroed ones are harmless to free.
  auto* wsize = static_cast<size_t*>(CRYPTO_zalloc(total * sizeof(size_t), source_path, __LINE__));
  auto* wNAF_len =
      static_cast<size_t*>(CRYPTO_zalloc(total * sizeof(size_t), source_path, __LINE__));
  auto* wNAF = static_cast<signed char**>(
      CRYPTO_zalloc((total + 1) * sizeof(signed char*), source_path, __LINE__));
  auto* val_sub = static_cast<EC_POINT***>(
      CRYPTO_zalloc(total * sizeof(EC_POINT**), source_path, __LINE__));
  if (wsize == nullptr || wNAF_len == nullptr || wNAF == nullptr || val_sub == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    goto done;
  }
  for (size_t i = 0; i < plain; ++i) {
    const BIGNUM* s = i < num ? scalars[i] : scalar;
    wsize[i] = window_bits(BN_num_bits(s));
    num_val += size_t{1} << (wsize[i] - 1);
    wNAF[i] = bn_compute_wNAF(s, static_cast<int>(wsize[i]), &wNAF_len[i]);
    if (wNAF[i] == nullptr) goto done;
    max_len = std::max(max_len, wNAF_len[i]);
  }

  if (pre != nullptr) {
    // The generator's digits with the table's window, in pieces of
    // blocksize digits, each piece paired with one block of the table.
    if (plain != num) {
      raise(func, ERR_R_INTERNAL_ERROR);
      goto done;
    }
    size_t len = 0;
    signed char* digits = bn_compute_wNAF(scalar, static_cast<int>(pre->window), &len);
    if (digits == nullptr) goto done;
    // Another scalar already forces at least len doublings, so splitting would save nothing. One
    // string over the table's first block, the odd multiples of the generator itself, is enough.
    if (len <= max_len) {
      numblocks = 1;
      wsize[num] = pre->window;
      wNAF[num] = digits;
      wNAF_len[num] = len;
      val_sub[num] = pre->points;
    } else {
      if (len < numblocks * blocksize) numblocks = (len + blocksize - 1) / blocksize;
      if (numblocks > pre->block_count) {
        CRYPTO_free(digits, source_path, __LINE__);
        raise(func, ERR_R_INTERNAL_ERROR);
        goto done;
      }
      const signed char* piece = digits;
      for (size_t i = num; i < num + numblocks; ++i) {
        // Digit 8b + t has weight 2^(8b) · 2^t, and block b already holds multiples of 2^(8b)
        // times the generator, so the pieces can share the same few doublings. The last piece
        // takes what is left: 257 digits over 32 blocks make 31 pieces of 8 and one of 9.
        const size_t piece_len = i < num + numblocks - 1 ? blocksize : len - (i - num) * blocksize;
        wsize[i] = pre->window;
        wNAF_len[i] = piece_len;
        wNAF[i] = static_cast<signed char*>(CRYPTO_malloc(piece_len, source_path, __LINE__));
        if (wNAF[i] == nullptr) {
          CRYPTO_free(digits, source_path, __LINE__);
          raise(func, ERR_R_MALLOC_FAILURE);
          goto done;
        }
        std::memcpy(wNAF[i], piece, piece_len);
        piece += piece_len;
        // Points into the table, which the precomputation still owns; cleanup frees the val_sub
        // array but not these points.
        val_sub[i] = pre->points + (i - num) * pre_points_per_block;
        if (val_sub[i][0] == nullptr) {
          CRYPTO_free(digits, source_path, __LINE__);
          raise(func, ERR_R_INTERNAL_ERROR);
          goto done;
        }
        max_len = std::max(max_len, piece_len);
      }
      CRYPTO_free(digits, source_path, __LINE__);
    }
  }

  // The odd multiples of each plain point, made affine in one batch.
  val = static_cast<EC_POINT**>(
      CRYPTO_zalloc((num_val + 1) * sizeof(EC_POINT*), source_path, __LINE__));
  if (val == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    goto done;
  }
  {
    size_t made = 0;
    for (size_t i = 0; i < plain; ++i) {
      val_sub[i] = val + made;
      for (size_t j = 0; j < (size_t{1} << (wsize[i] - 1)); ++j) {
        // made advances even when the allocation fails, but the null stored there ends the cleanup
        // walk at the right place.
        if ((val[made++] = EC_POINT_new(group)) == nullptr) goto done;
      }
    }
    if (made != num_val) {
      raise(func, ERR_R_INTERNAL_ERROR);
      goto done;
    }
  }
  if ((tmp = EC_POINT_new(group)) == nullptr) goto done;
  for (size_t i = 0; i < plain; ++i) {
    const EC_POINT* base = i < num ? points[i] : generator;
    // All inputs are copied before r is first written, so r may also be one of the points.
    if (!EC_POINT_copy(val_sub[i][0], base)) goto done;
    if (wsize[i] > 1) {
      if (!EC_POINT_dbl(group, tmp, val_sub[i][0], ctx)) goto done;
      // Adding tmp = 2P to the previous entry gives P, 3P, 5P and so on. A window of 1 has only
      // the digits 1 and -1, so it needs neither the doubling nor this loop.
      for (size_t j = 1; j < (size_t{1} << (wsize[i] - 1)); ++j) {
        if (!EC_POINT_add(group, val_sub[i][j], val_sub[i][j - 1], tmp, ctx)) goto done;
      }
    }
  }
  if (!EC_POINTs_make_affine(group, num_val, val, ctx)) goto done;

  {
    // r still holds the caller's old value until the first nonzero digit is copied in. The flag
    // stands for the empty sum and keeps that value out of the doublings and inversions.
    bool r_is_at_infinity = true;
    bool r_is_inverted = false;
    const size_t strings = num + numblocks;
    for (size_t k = max_len; k-- > 0;) {
      if (!r_is_at_infinity && !EC_POINT_dbl(group, r, r, ctx)) goto done;
      for (size_t i = 0; i < strings; ++i) {
        if (wNAF_len[i] <= k) continue;
        const int digit = wNAF[i][k];
        if (digit == 0) continue;
        const bool is_neg = digit < 0;
        const int magnitude = is_neg ? -digit : digit;
        // Table entries are never negated; the running sum is, and only when the digit's sign
        // changes. With r = 6P and digit -1, r becomes -6P, adding P gives -5P, and the inversion
        // after the loop yields 5P.
        if (is_neg != r_is_inverted) {
          if (!r_is_at_infinity && !EC_POINT_invert(group, r, ctx)) goto done;
          r_is_inverted = !r_is_inverted;
        }
        // Nonzero digits are odd, so magnitudes 1, 3, 5 and 7 map to entries 0, 1, 2 and 3.
        const EC_POINT* addend = val_sub[i][(magnitude - 1) >> 1];
        if (r_is_at_infinity) {
          if (!EC_POINT_copy(r, addend)) goto done;
          if (!ec_point_blind_coordinates(group, r, ctx)) {
            raise(func, EC_R_POINT_COORDINATES_BLIND_FAILURE);
            goto done;
          }
          r_is_at_infinity = false;
        } else if (!EC_POINT_add(group, r, r, addend, ctx)) {
          goto done;
        }
      }
    }
    if (r_is_at_infinity) {
      if (!EC_POINT_set_to_infinity(group, r)) goto done;
    } else if (r_is_inverted && !EC_POINT_invert(group, r, ctx)) {
      goto done;
    }
  }
  ret = 1;
done:
  EC_POINT_free(tmp);
  CRYPTO_free(wsize, source_path, __LINE__);
  CRYPTO_free(wNAF_len, source_path, __LINE__);
  if (wNAF != nullptr) {
    for (size_t i = 0; i < total; ++i) CRYPTO_free(wNAF[i], source_path, __LINE__);
    CRYPTO_free(wNAF, source_path, __LINE__);
  }
  if (val != nullptr) {
    for (EC_POINT** v = val; *v != nullptr; ++v) EC_POINT_clear_free(*v);
    CRYPTO_free(val, source_path, __LINE__);
  }
  CRYPTO_free(val_sub, source_path, __LINE__);
  return ret;
}

int ec_wNAF_precompute_mult(EC_GROUP* group, BN_CTX* ctx) {
  constexpr int func = EC_F_EC_WNAF_PRECOMPUTE_MULT;
  // The old table goes first, so a failure further down leaves the group with none.
  ec_group_precomp_free(group);
  EC_PRECOMP* pre = precomp_new(group);
  if (pre == nullptr) return 0;
  if (group->generator == nullptr) {
    raise(func, EC_R_UNDEFINED_GENERATOR);
    ec_precomp_free(pre);
    return 0;
  }
  ec_scratch scratch(ctx);
  if (!scratch || group->order == nullptr) {
    ec_precomp_free(pre);
    return 0;
  }
  ctx = scratch.get();
  if (BN_is_zero(group->order)) {
    raise(func, EC_R_UNKNOWN_ORDER);
    ec_precomp_free(pre);
    return 0;
  }
  const int bits = BN_num_bits(group->order);
  // At least 4, so for a 256-bit order this table is wider than the per-call one, where
  // window_bits gives 3. That makes 32 blocks of 8 points, 256 in all.
  const size_t w = bits >= 2000 ? 6 : bits >= 800 ? 5 : 4;
  // The 8 here is the block_size set in precomp_new, and the doublings between blocks below amount
  // to the same 8 bits. The three have to change together.
  const size_t block_count = (static_cast<size_t>(bits) + 7) / 8;
  const size_t per_block = size_t{1} << (w - 1);
  const size_t point_count = block_count * per_block;

  int ok = 0;
  EC_POINT* tmp = nullptr;
  EC_POINT* base = nullptr;
  auto* points = static_cast<EC_POINT**>(
      CRYPTO_zalloc((point_count + 1) * sizeof(EC_POINT*), source_path, __LINE__));
  if (points == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    goto done;
  }
  for (size_t i = 0; i < point_count; ++i) {
    if ((points[i] = EC_POINT_new(group)) == nullptr) {
      raise(func, ERR_R_MALLOC_FAILURE);
      goto done;
    }
  }
  if ((tmp = EC_POINT_new(group)) == nullptr || (base = EC_POINT_new(group)) == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    goto done;
  }
  if (!EC_POINT_copy(base, group->generator)) goto done;
  for (size_t block = 0; block < block_count; ++block) {
    EC_POINT** entry = points + block * per_block;
    if (!EC_POINT_dbl(group, tmp, base, ctx) || !EC_POINT_copy(entry[0], base)) goto done;
    for (size_t j = 1; j < per_block; ++j) {
      if (!EC_POINT_add(group, entry[j], tmp, entry[j - 1], ctx)) goto done;
    }
    if (block + 1 < block_count) {
      // Moves base to 2^8 times itself for the next block: tmp is already 2B, this doubling makes
      // 4B, and six more make 256B. It is skipped after the last block, where nothing would use
      // it.
      if (!EC_POINT_dbl(group, base, tmp, ctx)) goto done;
      for (int d = 0; d < 6; ++d) {
        if (!EC_POINT_dbl(group, base, base, ctx)) goto done;
      }
    }
  }
  if (!EC_POINTs_make_affine(group, point_count, points, ctx)) goto done;
  pre->block_count = block_count;
  pre->window = w;
  // Ownership of the array passes to pre here and that of pre to the group just after. Both locals
  // are then nulled so that the shared cleanup frees neither.
  pre->points = points;
  pre->point_count = point_count;
  points = nullptr;
  group->precomp = pre;
  group->precomp_kind = EC_PRECOMP_KIND_WNAF;
  pre = nullptr;
  ok = 1;
done:
  ec_precomp_free(pre);
  free_points(points);
  EC_POINT_free(tmp);
  EC_POINT_free(base);
  return ok;
}

int ec_wNAF_have_precompute_mult(const EC_GROUP* group) {
  return group->precomp_kind == EC_PRECOMP_KIND_WNAF && group->precomp != nullptr;
}

extern "C" {

int EC_POINTs_mul(const EC_GROUP* group, EC_POINT* r, const BIGNUM* scalar, size_t num,
                  const EC_POINT* points[], const BIGNUM* scalars[], BN_CTX* ctx) {
  if (!ec_point_fits(group, r)) {
    raise(EC_F_EC_POINTS_MUL, EC_R_INCOMPATIBLE_OBJECTS);
    return 0;
  }
  // An empty sum is the point at infinity; returning here also means the engine is not entered
  // without a term.
  if (scalar == nullptr && num == 0) return EC_POINT_set_to_infinity(group, r);
  for (size_t i = 0; i < num; ++i) {
    if (!ec_point_fits(group, points[i])) {
      raise(EC_F_EC_POINTS_MUL, EC_R_INCOMPATIBLE_OBJECTS);
      return 0;
    }
  }
  ec_scratch scratch(ctx, true);
  if (!scratch) {
    raise(EC_F_EC_POINTS_MUL, ERR_R_INTERNAL_ERROR);
    return 0;
  }
  if (group->method->mul != nullptr) {
    return ec_call(group->method->mul, group, r, scalar, num, points, scalars, scratch.get());
  }
  return ec_wNAF_mul(group, r, scalar, num, points, scalars, scratch.get());
}

int EC_POINT_mul(const EC_GROUP* group, EC_POINT* r, const BIGNUM* g_scalar,
                 const EC_POINT* point, const BIGNUM* p_scalar, BN_CTX* ctx) {
  const EC_POINT* points[1] = {point};
  const BIGNUM* scalars[1] = {p_scalar};
  // The point's term counts only if both its point and its scalar are given. With g_scalar null as
  // well, the call yields infinity.
  const size_t num = point != nullptr && p_scalar != nullptr ? 1 : 0;
  return EC_POINTs_mul(group, r, g_scalar, num, points, scalars, ctx);
}

int EC_GROUP_precompute_mult(EC_GROUP* group, BN_CTX* ctx) {
  if (group->method->mul == nullptr) return ec_wNAF_precompute_mult(group, ctx);
  if (group->method->precompute_mult != nullptr) {
    return ec_call(group->method->precompute_mult, group, ctx);
  }
  // A method with its own multiplier but no precompute slot has nothing to prepare, which counts
  // as success; EC_GROUP_have_precompute_mult still answers 0 if its slot is empty too.
  return 1;
}

int EC_GROUP_have_precompute_mult(const EC_GROUP* group) {
  if (group->method->mul == nullptr) return ec_wNAF_have_precompute_mult(group);
  if (group->method->have_precompute_mult != nullptr) {
    return ec_call(group->method->have_precompute_mult, group);
  }
  return 0;
}

}  // extern "C"
