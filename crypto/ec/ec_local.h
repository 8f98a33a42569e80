// The elliptic-curve family's records and internal routines.
#pragma once

#include <cstddef>

#include "crypto/err/err_raise.h"
#include "frame/callback.h"
#include "tolvane/ec.h"
#include "tolvane/evp.h"

// Defines the records behind the elliptic-curve types and declares the routines that the family
// shares. A group and its points refer to a method record, a table of function slots, and the
// group front reaches curve work through it by way of ec_call. A point is tied to a group only by
// an equal method pointer and agreeing curve names, which ec_point_fits tests. A key joins a
// group, a public point and a private number, and has a second table for key and signature work.
// ec_scratch and ec_frame bind temporary numbers to a scope, and the frame has to be declared
// after its scratch.
struct ec_method_st {
  // The group front tests EC_FLAGS_CUSTOM_CURVE here: it leaves order and cofactor unallocated,
  // skips them in a copy and ends EC_GROUP_cmp before the parameters are read.
  int flags;
  int field_type;  // 406 prime field, 407 characteristic-two field
  // Required. On failure it must release what it allocated itself, since EC_GROUP_new then frees
  // only the record, the order and the cofactor.
  int (*group_init)(EC_GROUP*);
  // Optional. EC_GROUP_free releases generator, order, cofactor, seed and order_mont after this
  // hook, so a hook that frees one of them must also set it to null.
  void (*group_finish)(EC_GROUP*);
  // Optional. It runs in place of group_finish and not in addition to it, so it has to release
  // everything that group_finish would.
  void (*group_clear_finish)(EC_GROUP*);
  // Runs last in EC_GROUP_copy, when generator, order, cofactor and seed are already in place, and
  // has to bring over the fields that the front leaves out.
  int (*group_copy)(EC_GROUP*, const EC_GROUP*);
  int (*group_set_curve)(EC_GROUP*, const BIGNUM* p, const BIGNUM* a, const BIGNUM* b, BN_CTX*);
  // Should return plain values and not an internal encoding, because EC_GROUP_cmp compares the
  // output of two methods that may differ.
  int (*group_get_curve)(const EC_GROUP*, BIGNUM* p, BIGNUM* a, BIGNUM* b, BN_CTX*);
  int (*group_get_degree)(const EC_GROUP*);
  // EC_GROUP_order_bits calls this without testing for null, so a method record has to fill it.
  int (*group_order_bits)(const EC_GROUP*);
  int (*group_check_discriminant)(const EC_GROUP*, BN_CTX*);
  // On failure it must free its own allocations; EC_POINT_new then releases just the record.
  int (*point_init)(EC_POINT*);
  void (*point_finish)(EC_POINT*);
  void (*point_clear_finish)(EC_POINT*);
  int (*point_copy)(EC_POINT*, const EC_POINT*);
  int (*point_set_to_infinity)(const EC_GROUP*, EC_POINT*);
  int (*point_set_Jprojective_coordinates_GFp)(const EC_GROUP*, EC_POINT*, const BIGNUM* x,
                                               const BIGNUM* y, const BIGNUM* z, BN_CTX*);
  int (*point_get_Jprojective_coordinates_GFp)(const EC_GROUP*, const EC_POINT*, BIGNUM* x,
                                               BIGNUM* y, BIGNUM* z, BN_CTX*);
  // Need not test the curve equation for the front, which calls is_on_curve right after it.
  int (*point_set_affine_coordinates)(const EC_GROUP*, EC_POINT*, const BIGNUM* x,
                                      const BIGNUM* y, BN_CTX*);
  // EC_POINT_get_affine_coordinates filters out the point at infinity before it calls this slot.
  int (*point_get_affine_coordinates)(const EC_GROUP*, const EC_POINT*, BIGNUM* x, BIGNUM* y,
                                      BN_CTX*);
  int (*point_set_compressed_coordinates)(const EC_GROUP*, EC_POINT*, const BIGNUM* x,
                                          int y_bit, BN_CTX*);
  size_t (*point2oct)(const EC_GROUP*, const EC_POINT*, point_conversion_form_t form,
                      unsigned char* buf, size_t len, BN_CTX*);
  int (*oct2point)(const EC_GROUP*, EC_POINT*, const unsigned char* buf, size_t len, BN_CTX*);
  int (*add)(const EC_GROUP*, EC_POINT* r, const EC_POINT* a, const EC_POINT* b, BN_CTX*);
  int (*dbl)(const EC_GROUP*, EC_POINT* r, const EC_POINT* a, BN_CTX*);
  int (*invert)(const EC_GROUP*, EC_POINT*, BN_CTX*);
  int (*is_at_infinity)(const EC_GROUP*, const EC_POINT*);
  // A positive result means on the curve. EC_POINT_set_affine_coordinates treats zero and negative
  // results alike, as a refusal.
  int (*is_on_curve)(const EC_GROUP*, const EC_POINT*, BN_CTX*);
  // 0 means equal; any other value makes EC_GROUP_cmp report the groups as different.
  int (*point_cmp)(const EC_GROUP*, const EC_POINT* a, const EC_POINT* b, BN_CTX*);
  int (*make_affine)(const EC_GROUP*, EC_POINT*, BN_CTX*);
  // The front has checked that each point fits the group, but it passes a num of 0 through.
  int (*points_make_affine)(const EC_GROUP*, size_t num, EC_POINT* points[], BN_CTX*);
  int (*mul)(const EC_GROUP*, EC_POINT* r, const BIGNUM* scalar, size_t num,
             const EC_POINT* points[], const BIGNUM* scalars[], BN_CTX*);
  int (*precompute_mult)(EC_GROUP*, BN_CTX*);
  int (*have_precompute_mult)(const EC_GROUP*);
  int (*field_mul)(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX*);
  int (*field_sqr)(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, BN_CTX*);
  int (*field_div)(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, const BIGNUM* b, BN_CTX*);
  int (*field_inv)(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, BN_CTX*);
  // A method that keeps field elements in another form, such as Montgomery form, converts into it
  // here and back with field_decode, so the two must be exact inverses.
  int (*field_encode)(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, BN_CTX*);
  int (*field_decode)(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, BN_CTX*);
  int (*field_set_to_one)(const EC_GROUP*, BIGNUM* r, BN_CTX*);
  // From here to ecdh_compute_key the slots work on whole keys. The ec_key_simple functions
  // declared further down match priv2oct, oct2priv, keygen, keycheck and keygenpub.
  size_t (*priv2oct)(const EC_KEY*, unsigned char* buf, size_t len);
  int (*oct2priv)(EC_KEY*, const unsigned char* buf, size_t len);
  int (*set_private)(EC_KEY*, const BIGNUM* priv);
  int (*keygen)(EC_KEY*);
  int (*keycheck)(const EC_KEY*);
  int (*keygenpub)(EC_KEY*);
  int (*keycopy)(EC_KEY* dst, const EC_KEY* src);
  void (*keyfinish)(EC_KEY*);
  int (*ecdh_compute_key)(unsigned char** psec, size_t* pseclen, const EC_POINT* pub_key,
                          const EC_KEY* ecdh);
  // Optional. Null selects the general routes of ec_group_inverse_mod_order; once filled, this
  // slot alone decides the result.
  int (*field_inverse_mod_ord)(const EC_GROUP*, BIGNUM* r, const BIGNUM* x, BN_CTX*);
  int (*blind_coordinates)(const EC_GROUP*, EC_POINT*, BN_CTX*);
  // The three ladder slots are stages of one multiplication and hand r, s and p from one to the
  // next, so a method has to supply versions that belong together.
  int (*ladder_pre)(const EC_GROUP*, EC_POINT* r, EC_POINT* s, EC_POINT* p, BN_CTX*);
  int (*ladder_step)(const EC_GROUP*, EC_POINT* r, EC_POINT* s, EC_POINT* p, BN_CTX*);
  int (*ladder_post)(const EC_GROUP*, EC_POINT* r, EC_POINT* s, EC_POINT* p, BN_CTX*);
};

// The shared table of generator multiples.
struct ec_precomp_st {
  const EC_GROUP* group;
  size_t block_size;
  size_t block_count;
  size_t window;
  EC_POINT** points;
  size_t point_count;
  // A table can be held by more than one group, since EC_GROUP_copy gets its table from
  // ec_precomp_dup. Its points must therefore not be changed on behalf of a single group.
  int references;
  CRYPTO_RWLOCK* lock;
};
using EC_PRECOMP = ec_precomp_st;

// Equals the zeroed state left by EC_GROUP_new, so a new group has no table without further setup.
constexpr int EC_PRECOMP_KIND_NONE = 0;
constexpr int EC_PRECOMP_KIND_WNAF = 5;

struct ec_group_st {
  // Borrowed, and expected to stay the same for the group's life: EC_GROUP_copy refuses a source
  // with another method and does not switch.
  const EC_METHOD* method;
  // Owned, and null until EC_GROUP_set_generator or a copy fills it.
  EC_POINT* generator;
  // Owned. EC_GROUP_new allocates it with the value zero, so a non-null pointer does not show that
  // an order has been set; it may be null for a custom curve.
  BIGNUM* order;
  // Owned. Zero means unknown, either because none was given and none could be derived, or because
  // nothing has been set yet.
  BIGNUM* cofactor;
  // The curve's NID, or 0 for an unnamed group. ec_point_fits, EC_POINT_copy and EC_GROUP_cmp all
  // let 0 go with any other name.
  int curve_name;
  int asn1_flag;
  int from_explicit_params;
  point_conversion_form_t point_conversion_form;
  // Owned buffer of seed_len raw bytes with no terminator. Without a seed the pointer is null and
  // the length 0.
  unsigned char* seed;
  size_t seed_len;
  // The modulus of a prime field, or the polynomial of a characteristic-two field, which is one
  // bit longer than its degree. EC_GROUP_set_generator relies on both readings.
  BIGNUM* field;
  int poly[6];
  BIGNUM* a;
  BIGNUM* b;
  int a_is_minus3;
  void* method_data1;
  void* method_data2;
  int (*field_reduce)(BIGNUM*, const BIGNUM*, const BIGNUM*, BN_CTX*);
  // Serves arithmetic modulo the order, not the field. It has to be rebuilt whenever order
  // changes, and it is null for an even order.
  BN_MONT_CTX* order_mont;
  // Says what precomp holds. EC_GROUP_copy takes over a table only for EC_PRECOMP_KIND_WNAF.
  int precomp_kind;
  EC_PRECOMP* precomp;
  int fixed_prime;  // the field's fixed-width kernel (crypto/ec/ecp_fixed.h)
};

struct ec_point_st {
  // Taken from the group in EC_POINT_new and used again when the point is freed, so the method
  // record must outlive its points.
  const EC_METHOD* method;
  int curve_name;
  BIGNUM* X;
  BIGNUM* Y;
  BIGNUM* Z;
  int Z_is_one;
};

struct ec_key_st {
  // A different table from the EC_METHOD reached through group. Both have a keygen slot, so check
  // which of the two a call goes through.
  const EC_KEY_METHOD* method;
  ENGINE* engine;
  int version;
  EC_GROUP* group;
  EC_POINT* public_key;
  BIGNUM* private_key;
  unsigned int enc_flags;
  point_conversion_form_t conv_form;
  int references;
  int flags;
  CRYPTO_EX_DATA ex_data;
  CRYPTO_RWLOCK* lock;
};

struct ec_key_method_st {
  const char* name;
  int flags;
  int (*init)(EC_KEY*);
  void (*finish)(EC_KEY*);
  int (*copy)(EC_KEY* dest, const EC_KEY* src);
  int (*set_group)(EC_KEY*, const EC_GROUP*);
  int (*set_private)(EC_KEY*, const BIGNUM*);
  int (*set_public)(EC_KEY*, const EC_POINT*);
  int (*keygen)(EC_KEY*);
  int (*compute_key)(unsigned char** psec, size_t* pseclen, const EC_POINT* pub_key,
                     const EC_KEY* ecdh);
  int (*sign)(int type, const unsigned char* dgst, int dlen, unsigned char* sig,
              unsigned int* siglen, const BIGNUM* kinv, const BIGNUM* r, EC_KEY* eckey);
  // Hands out through kinvp and rp the pair that sign and sign_sig accept as precomputed values.
  // Such a pair must serve one signature only: in ECDSA, two different digests signed with the
  // same nonce reveal the private key.
  int (*sign_setup)(EC_KEY* eckey, BN_CTX* ctx, BIGNUM** kinvp, BIGNUM** rp);
  ECDSA_SIG* (*sign_sig)(const unsigned char* dgst, int dgst_len, const BIGNUM* in_kinv,
                         const BIGNUM* in_r, EC_KEY* eckey);
  int (*verify)(int type, const unsigned char* dgst, int dgst_len, const unsigned char* sigbuf,
                int sig_len, EC_KEY* eckey);
  int (*verify_sig)(const unsigned char* dgst, int dgst_len, const ECDSA_SIG* sig,
                    EC_KEY* eckey);
};

struct ECDSA_SIG_st {
  BIGNUM* r;
  BIGNUM* s;
};

// The two NIDs are the values that field_type takes. EC_GROUP_set_generator compares against this
// one to decide how to form the field size.
constexpr int NID_X9_62_prime_field = 406;
constexpr int NID_X9_62_characteristic_two_field = 407;

// The default yields the line of the direct caller, so a wrapper has to take and pass on a line of
// its own.
inline void ec_raise(int func, int reason, const char* path,
                     int line = static_cast<int>(std::source_location::current().line())) {
  err_raise_at(ERR_LIB_EC, func, reason, path, line);
}

// Every call through a method slot.
template <class F, class... A>
inline auto ec_call(F fn, A&&... args) {
  // No null test is made at this level; callers check optional slots first. The result type
  // follows from the slot, so one helper serves all signatures.
  return frame::invoke_callback(fn, std::forward<A>(args)...);
}

// A point fits a group (or another point) when the methods are the same
// record and the curve NIDs agree or one of them is 0.
inline bool ec_point_fits(const EC_GROUP* group, const EC_POINT* point) {
  // For one method, names 5 and 0 fit, 5 and 5 fit, 5 and 7 do not. Fitting does not carry over:
  // points named 5 and 7 both fit an unnamed group, yet not each other's.
  return group->method == point->method &&
         (group->curve_name == 0 || point->curve_name == 0 ||
          group->curve_name == point->curve_name);
}

// A scratch context of a call: the caller's, or one made (and freed) here.
class ec_scratch {
 public:
  explicit ec_scratch(BN_CTX* given, bool secure = false)
      : ctx_(given), own_(nullptr) {
    // secure matters only when a context is made here; a given one is used as it is. If the
    // creation fails, ctx_ stays null, so test the object before using get.
    if (ctx_ == nullptr) ctx_ = own_ = secure ? BN_CTX_secure_new() : BN_CTX_new();
  }
  // own_ is null for a borrowed context and BN_CTX_free ignores null, so the caller's context
  // stays open.
  ~ec_scratch() { BN_CTX_free(own_); }
  // A copy would lead to the same context being freed twice.
  ec_scratch(const ec_scratch&) = delete;
  ec_scratch& operator=(const ec_scratch&) = delete;
  BN_CTX* get() const { return ctx_; }
  explicit operator bool() const { return ctx_ != nullptr; }

 private:
  BN_CTX* ctx_;
  BN_CTX* own_;
};

// A frame of a scratch context, closed on every exit.
class ec_frame {
 public:
  // The context must not be null, so the scratch has to be tested before a frame is opened on it.
  explicit ec_frame(BN_CTX* ctx) : ctx_(ctx) { BN_CTX_start(ctx_); }
  // Gives the frame's numbers back to the context. Frames nest and must close in reverse order of
  // opening, which scoping ensures.
  ~ec_frame() { BN_CTX_end(ctx_); }
  ec_frame(const ec_frame&) = delete;
  ec_frame& operator=(const ec_frame&) = delete;
  // The number belongs to the context: the caller must not free it or keep it beyond the frame.
  // Null signals a failure.
  BIGNUM* get() const { return BN_CTX_get(ctx_); }

 private:
  BN_CTX* ctx_;
};

// Group front internals.
int ec_group_simple_order_bits(const EC_GROUP* group);
int ec_group_inverse_mod_order(const EC_GROUP* group, BIGNUM* r, const BIGNUM* x, BN_CTX* ctx);

// Scalar multiplication.
int ec_wNAF_mul(const EC_GROUP* group, EC_POINT* r, const BIGNUM* scalar, size_t num,
                const EC_POINT* points[], const BIGNUM* scalars[], BN_CTX* ctx);
int ec_scalar_mul_ladder(const EC_GROUP* group, EC_POINT* r, const BIGNUM* scalar,
                         const EC_POINT* point, BN_CTX* ctx);
int ec_wNAF_precompute_mult(EC_GROUP* group, BN_CTX* ctx);
int ec_wNAF_have_precompute_mult(const EC_GROUP* group);
int ec_point_blind_coordinates(const EC_GROUP* group, EC_POINT* p, BN_CTX* ctx);
// EC_GROUP_copy stores the result as the new group's table, to be given up later through
// ec_group_precomp_free.
EC_PRECOMP* ec_precomp_dup(EC_PRECOMP* pre);
void ec_precomp_free(EC_PRECOMP* pre);
// Also called for groups that never had a table, such as a fresh copy target, so it has to cope
// with EC_PRECOMP_KIND_NONE.
void ec_group_precomp_free(EC_GROUP* group);

// The prime-field simple method's functions, shared by the other two records.
int ec_GFp_simple_group_init(EC_GROUP*);
void ec_GFp_simple_group_finish(EC_GROUP*);
void ec_GFp_simple_group_clear_finish(EC_GROUP*);
int ec_GFp_simple_group_copy(EC_GROUP*, const EC_GROUP*);
int ec_GFp_simple_group_set_curve(EC_GROUP*, const BIGNUM* p, const BIGNUM* a, const BIGNUM* b,
                                  BN_CTX*);
int ec_GFp_simple_group_get_curve(const EC_GROUP*, BIGNUM* p, BIGNUM* a, BIGNUM* b, BN_CTX*);
int ec_GFp_simple_group_get_degree(const EC_GROUP*);
int ec_GFp_simple_group_check_discriminant(const EC_GROUP*, BN_CTX*);
int ec_GFp_simple_point_init(EC_POINT*);
void ec_GFp_simple_point_finish(EC_POINT*);
void ec_GFp_simple_point_clear_finish(EC_POINT*);
int ec_GFp_simple_point_copy(EC_POINT*, const EC_POINT*);
int ec_GFp_simple_point_set_to_infinity(const EC_GROUP*, EC_POINT*);
int ec_GFp_simple_set_Jprojective_coordinates_GFp(const EC_GROUP*, EC_POINT*, const BIGNUM* x,
                                                  const BIGNUM* y, const BIGNUM* z, BN_CTX*);
int ec_GFp_simple_get_Jprojective_coordinates_GFp(const EC_GROUP*, const EC_POINT*, BIGNUM* x,
                                                  BIGNUM* y, BIGNUM* z, BN_CTX*);
int ec_GFp_simple_point_set_affine_coordinates(const EC_GROUP*, EC_POINT*, const BIGNUM* x,
                                               const BIGNUM* y, BN_CTX*);
int ec_GFp_simple_point_get_affine_coordinates(const EC_GROUP*, const EC_POINT*, BIGNUM* x,
                                               BIGNUM* y, BN_CTX*);
int ec_GFp_simple_add(const EC_GROUP*, EC_POINT* r, const EC_POINT* a, const EC_POINT* b,
                      BN_CTX*);
int ec_GFp_simple_dbl(const EC_GROUP*, EC_POINT* r, const EC_POINT* a, BN_CTX*);
int ec_GFp_simple_invert(const EC_GROUP*, EC_POINT*, BN_CTX*);
int ec_GFp_simple_is_at_infinity(const EC_GROUP*, const EC_POINT*);
int ec_GFp_simple_is_on_curve(const EC_GROUP*, const EC_POINT*, BN_CTX*);
int ec_GFp_simple_cmp(const EC_GROUP*, const EC_POINT* a, const EC_POINT* b, BN_CTX*);
int ec_GFp_simple_make_affine(const EC_GROUP*, EC_POINT*, BN_CTX*);
int ec_GFp_simple_points_make_affine(const EC_GROUP*, size_t num, EC_POINT* points[], BN_CTX*);
int ec_GFp_simple_field_mul(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, const BIGNUM* b,
                            BN_CTX*);
int ec_GFp_simple_field_sqr(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, BN_CTX*);
int ec_GFp_simple_field_inv(const EC_GROUP*, BIGNUM* r, const BIGNUM* a, BN_CTX*);
int ec_GFp_simple_blind_coordinates(const EC_GROUP*, EC_POINT*, BN_CTX*);
int ec_GFp_simple_ladder_pre(const EC_GROUP*, EC_POINT* r, EC_POINT* s, EC_POINT* p, BN_CTX*);
int ec_GFp_simple_ladder_step(const EC_GROUP*, EC_POINT* r, EC_POINT* s, EC_POINT* p, BN_CTX*);
int ec_GFp_simple_ladder_post(const EC_GROUP*, EC_POINT* r, EC_POINT* s, EC_POINT* p, BN_CTX*);
size_t ec_GFp_simple_point2oct(const EC_GROUP*, const EC_POINT*, point_conversion_form_t form,
                               unsigned char* buf, size_t len, BN_CTX*);
int ec_GFp_simple_oct2point(const EC_GROUP*, EC_POINT*, const unsigned char* buf, size_t len,
                            BN_CTX*);
int ec_GFp_simple_set_compressed_coordinates(const EC_GROUP*, EC_POINT*, const BIGNUM* x,
                                             int y_bit, BN_CTX*);

// The key slots that every built-in arithmetic method holds.
size_t ec_key_simple_priv2oct(const EC_KEY*, unsigned char* buf, size_t len);
int ec_key_simple_oct2priv(EC_KEY*, const unsigned char* buf, size_t len);
int ec_key_simple_keygen(EC_KEY*);
int ec_key_simple_keygenpub(EC_KEY*);
int ec_key_simple_check_key(const EC_KEY*);
// Matches the ecdh_compute_key slot of the arithmetic method, while tolv_ecdh_compute_key, with
// the same parameters, is for the key method's compute_key slot.
int ecdh_simple_compute_key(unsigned char** psec, size_t* pseclen, const EC_POINT* pub_key,
                            const EC_KEY* ecdh);

// The built-in EC key method's slots.
int tolv_ec_key_generate(EC_KEY* key);
int tolv_ecdh_compute_key(unsigned char** psec, size_t* pseclen, const EC_POINT* pub_key,
                          const EC_KEY* ecdh);
int tolv_ecdsa_sign(int type, const unsigned char* dgst, int dlen, unsigned char* sig,
                    unsigned int* siglen, const BIGNUM* kinv, const BIGNUM* r, EC_KEY* eckey);
int tolv_ecdsa_sign_setup(EC_KEY* eckey, BN_CTX* ctx, BIGNUM** kinvp, BIGNUM** rp);
ECDSA_SIG* tolv_ecdsa_sign_sig(const unsigned char* dgst, int dgst_len, const BIGNUM* in_kinv,
                               const BIGNUM* in_r, EC_KEY* eckey);
int tolv_ecdsa_verify(int type, const unsigned char* dgst, int dgst_len,
                      const unsigned char* sigbuf, int sig_len, EC_KEY* eckey);
// Takes the signature as a parsed ECDSA_SIG, where tolv_ecdsa_verify takes its encoded bytes with
// a length.
int tolv_ecdsa_verify_sig(const unsigned char* dgst, int dgst_len, const ECDSA_SIG* sig,
                          EC_KEY* eckey);

// The X9.63 key derivation.
int ecdh_KDF_X9_63(unsigned char* out, size_t outlen, const unsigned char* Z, size_t Zlen,
                   const unsigned char* sinfo, size_t sinfolen, const EVP_MD* md);

// The built-in curve whose parameters equal the group's: its NID, 0 for
// none, -1 on failure.
int ec_curve_match_builtin(const EC_GROUP* group, BN_CTX* ctx);

// The binary-field method's point encoders (crypto/ec/ec2_oct), which the
// conversion front calls for its groups.
size_t ec_GF2m_simple_point2oct(const EC_GROUP*, const EC_POINT*, point_conversion_form_t form,
                                unsigned char* buf, size_t len, BN_CTX*);
int ec_GF2m_simple_oct2point(const EC_GROUP*, EC_POINT*, const unsigned char* buf, size_t len,
                             BN_CTX*);
int ec_GF2m_simple_set_compressed_coordinates(const EC_GROUP*, EC_POINT*, const BIGNUM* x,
                                              int y_bit, BN_CTX*);

// Draws of a random scalar (key, nonce) before a run of zero results is
// taken for a broken random source.
constexpr int EC_MAX_DRAWS = 100;
