/* Elliptic curves over prime fields (and, through a field method of their
 * own, binary fields): groups, points, the built-in curves, EC keys and
 * their method record, ECDSA and ECDH. */
#ifndef TOLVANE_EC_H
#define TOLVANE_EC_H

#include "tolvane/types.h"
#include <stddef.h>

#include "tolvane/asn1.h"
#include "tolvane/bn.h"
#include "tolvane/crypto.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the layers of elliptic-curve work, from field arithmetic up to signatures. An EC_METHOD
   supplies the arithmetic, an EC_GROUP combines it with a curve, generator and order, and an
   EC_POINT is created for a group that is passed again to the point arithmetic. An EC_KEY joins a
   group with a private scalar and a public point, so the group has to be in place before a key can
   be generated. ECDSA and ECDH work on EC_KEY records, and an EC_KEY_METHOD carries callbacks for
   their steps. The key-context macros pass settings as numbered controls to EVP_PKEY_CTX_ctrl. */
typedef struct ec_method_st EC_METHOD;
typedef struct ec_group_st EC_GROUP;
typedef struct ec_point_st EC_POINT;
typedef struct ec_key_method_st EC_KEY_METHOD;
typedef struct ECPARAMETERS_st ECPARAMETERS;
typedef struct ecpk_parameters_st ECPKPARAMETERS;
typedef struct ECDSA_SIG_st ECDSA_SIG;

/* The values are the leading byte of an encoded point in the SEC 1 format. The compressed form
   adds the y bit, giving 2 or 3; the uncompressed form uses 4 as it stands. On a 256-bit curve the
   lengths are 1 + 32 = 33 and 1 + 32 + 32 = 65 bytes. */
typedef enum {
  POINT_CONVERSION_COMPRESSED = 2,
  POINT_CONVERSION_UNCOMPRESSED = 4,
  /* 6 is 2 | 4: both coordinates are present and the y bit is still added, so the leading byte is
     6 or 7. */
  POINT_CONVERSION_HYBRID = 6
} point_conversion_form_t;

typedef struct {
  int nid;
  const char* comment;
} EC_builtin_curve;

#define TOLVANE_EC_EXPLICIT_CURVE 0x000
/* Explicit is 0, so flag & TOLVANE_EC_EXPLICIT_CURVE gives 0 whatever the flag holds. Test the
   named bit instead; when it is clear the form is explicit. */
#define TOLVANE_EC_NAMED_CURVE 0x001

/* Flags of an EC_METHOD. */
#define EC_FLAGS_DEFAULT_OCT 0x1
/* These bits belong to a method, not to a key: 0x1 is EC_FLAGS_DEFAULT_OCT here,
   EC_FLAG_NON_FIPS_ALLOW among the key flags and EC_PKEY_NO_PARAMETERS among the encoding flags.
   Passing one to the wrong setter still compiles. */
#define EC_FLAGS_CUSTOM_CURVE 0x2
#define EC_FLAGS_NO_SIGN 0x4

/* EC key flags, encoding flags and the key method's own flag. */
#define EC_FLAG_NON_FIPS_ALLOW 0x1
#define EC_FLAG_FIPS_CHECKED 0x2
#define EC_FLAG_COFACTOR_ECDH 0x1000
/* Encoding flags, for EC_KEY_set_enc_flags. They concern the two optional fields of the EC private
   key structure, so 0x001 | 0x002 = 0x003 leaves out both the curve and the public point. */
#define EC_PKEY_NO_PARAMETERS 0x001
#define EC_PKEY_NO_PUBKEY 0x002
#define EC_KEY_METHOD_DYNAMIC 1

/* Controls of the EC key method (with key type 408); the macros need
 * tolvane/evp.h. */
#define EVP_PKEY_CTRL_EC_PARAMGEN_CURVE_NID 0x1001
#define EVP_PKEY_CTRL_EC_PARAM_ENC 0x1002
#define EVP_PKEY_CTRL_EC_ECDH_COFACTOR 0x1003
#define EVP_PKEY_CTRL_EC_KDF_TYPE 0x1004
#define EVP_PKEY_CTRL_EC_KDF_MD 0x1005
#define EVP_PKEY_CTRL_GET_EC_KDF_MD 0x1006
#define EVP_PKEY_CTRL_EC_KDF_OUTLEN 0x1007
#define EVP_PKEY_CTRL_GET_EC_KDF_OUTLEN 0x1008
#define EVP_PKEY_CTRL_EC_KDF_UKM 0x1009
#define EVP_PKEY_CTRL_GET_EC_KDF_UKM 0x100a
#define EVP_PKEY_ECDH_KDF_NONE 1
#define EVP_PKEY_ECDH_KDF_X9_63 2

#define EVP_PKEY_CTX_set_ec_paramgen_curve_nid(ctx, nid)                                      \
  EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, EVP_PKEY_OP_PARAMGEN | EVP_PKEY_OP_KEYGEN,             \
                    EVP_PKEY_CTRL_EC_PARAMGEN_CURVE_NID, nid, NULL)
#define EVP_PKEY_CTX_set_ec_param_enc(ctx, flag)                                                \
  EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, EVP_PKEY_OP_PARAMGEN | EVP_PKEY_OP_KEYGEN,             \
                    EVP_PKEY_CTRL_EC_PARAM_ENC, flag, NULL)
#define EVP_PKEY_CTX_set_ecdh_cofactor_mode(ctx, flag) \
  EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_EC_ECDH_COFACTOR, flag, NULL)
/* Shares its control code with the setter and passes -2 to mark a query. No output pointer is
   given, so the mode can come back only as the return value of EVP_PKEY_CTX_ctrl; do not read that
   result as plain success or failure. */
#define EVP_PKEY_CTX_get_ecdh_cofactor_mode(ctx) \
  EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_EC_ECDH_COFACTOR, -2, NULL)
#define EVP_PKEY_CTX_set_ecdh_kdf_type(ctx, kdf) \
  EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_EC_KDF_TYPE, kdf, NULL)
/* -2 marks the query, as for the cofactor mode. EVP_PKEY_ECDH_KDF_NONE is 1, so a result of 1
   stands for no derivation function and is not a success code. */
#define EVP_PKEY_CTX_get_ecdh_kdf_type(ctx) \
  EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_EC_KDF_TYPE, -2, NULL)
/* The cast to void* drops const from the digest pointer and also silences type checks, so a wrong
   pointer compiles without a warning. */
#define EVP_PKEY_CTX_set_ecdh_kdf_md(ctx, md) \
  EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_EC_KDF_MD, 0, (void*)(md))
#define EVP_PKEY_CTX_get_ecdh_kdf_md(ctx, pmd) \
  EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_GET_EC_KDF_MD, 0, (void*)(pmd))
#define EVP_PKEY_CTX_set_ecdh_kdf_outlen(ctx, len) \
  EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_EC_KDF_OUTLEN, len, NULL)
/* plen is the address that receives the length and travels in the pointer argument, under a
   control code separate from the setter's. The cast hides its type, so a pointer to an integer of
   the wrong width goes unnoticed. */
#define EVP_PKEY_CTX_get_ecdh_kdf_outlen(ctx, plen) \
  EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_GET_EC_KDF_OUTLEN, 0, (void*)(plen))
/* Here plen is the length itself, in contrast to EVP_PKEY_CTX_get_ecdh_kdf_outlen, where the same
   name is an address. p is the buffer. */
#define EVP_PKEY_CTX_set0_ecdh_kdf_ukm(ctx, p, plen) \
  EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_EC_KDF_UKM, plen, (void*)(p))
#define EVP_PKEY_CTX_get0_ecdh_kdf_ukm(ctx, p) \
  EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_EC, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_GET_EC_KDF_UKM, 0, (void*)(p))

/* Function codes of library 16. */
#define EC_F_EC_GFP_SIMPLE_MAKE_AFFINE 102
#define EC_F_EC_GFP_SIMPLE_OCT2POINT 103
#define EC_F_EC_GFP_SIMPLE_POINT2OCT 104
#define EC_F_EC_GROUP_COPY 106
#define EC_F_EC_GROUP_NEW 108
#define EC_F_EC_GROUP_SET_CURVE_GFP 109
#define EC_F_EC_GROUP_SET_GENERATOR 111
#define EC_F_EC_POINT_ADD 112
#define EC_F_EC_POINT_CMP 113
#define EC_F_EC_POINT_COPY 114
#define EC_F_EC_POINT_DBL 115
#define EC_F_EC_POINT_GET_AFFINE_COORDINATES_GFP 116
#define EC_F_EC_POINT_GET_JPROJECTIVE_COORDINATES_GFP 117
#define EC_F_EC_POINT_IS_AT_INFINITY 118
#define EC_F_EC_POINT_IS_ON_CURVE 119
#define EC_F_EC_POINT_MAKE_AFFINE 120
#define EC_F_EC_POINT_NEW 121
#define EC_F_EC_POINT_OCT2POINT 122
#define EC_F_EC_POINT_POINT2OCT 123
#define EC_F_EC_POINT_SET_AFFINE_COORDINATES_GFP 124
#define EC_F_EC_POINT_SET_COMPRESSED_COORDINATES_GFP 125
#define EC_F_EC_POINT_SET_JPROJECTIVE_COORDINATES_GFP 126
#define EC_F_EC_POINT_SET_TO_INFINITY 127
#define EC_F_EC_GROUP_GET_CURVE_GFP 130
#define EC_F_EC_GFP_MONT_FIELD_MUL 131
#define EC_F_EC_GFP_MONT_FIELD_SQR 132
#define EC_F_EC_GFP_MONT_FIELD_DECODE 133
#define EC_F_EC_GFP_MONT_FIELD_ENCODE 134
#define EC_F_EC_POINTS_MAKE_AFFINE 136
#define EC_F_EC_GFP_SIMPLE_POINTS_MAKE_AFFINE 137
#define EC_F_D2I_ECPARAMETERS 144
#define EC_F_D2I_ECPKPARAMETERS 145
#define EC_F_D2I_ECPRIVATEKEY 146
#define EC_F_ECPARAMETERS_PRINT 147
#define EC_F_ECPARAMETERS_PRINT_FP 148
#define EC_F_ECPKPARAMETERS_PRINT 149
#define EC_F_ECPKPARAMETERS_PRINT_FP 150
#define EC_F_I2O_ECPUBLICKEY 151
#define EC_F_O2I_ECPUBLICKEY 152
#define EC_F_EC_ASN1_GROUP2CURVE 153
#define EC_F_EC_ASN1_GROUP2FIELDID 154
#define EC_F_EC_GF2M_SIMPLE_GROUP_CHECK_DISCRIMINANT 159
#define EC_F_EC_GF2M_SIMPLE_OCT2POINT 160
#define EC_F_EC_GF2M_SIMPLE_POINT2OCT 161
#define EC_F_EC_GF2M_SIMPLE_POINT_GET_AFFINE_COORDINATES 162
#define EC_F_EC_GF2M_SIMPLE_POINT_SET_AFFINE_COORDINATES 163
#define EC_F_EC_GF2M_SIMPLE_SET_COMPRESSED_COORDINATES 164
#define EC_F_EC_GFP_SIMPLE_GROUP_CHECK_DISCRIMINANT 165
#define EC_F_EC_GFP_SIMPLE_GROUP_SET_CURVE 166
#define EC_F_EC_GFP_SIMPLE_POINT_GET_AFFINE_COORDINATES 167
#define EC_F_EC_GFP_SIMPLE_POINT_SET_AFFINE_COORDINATES 168
#define EC_F_EC_GFP_SIMPLE_SET_COMPRESSED_COORDINATES 169
#define EC_F_EC_GROUP_CHECK 170
#define EC_F_EC_GROUP_CHECK_DISCRIMINANT 171
#define EC_F_EC_GROUP_GET_CURVE_GF2M 172
#define EC_F_EC_GROUP_GET_DEGREE 173
#define EC_F_EC_GROUP_NEW_BY_CURVE_NAME 174
#define EC_F_EC_GROUP_NEW_FROM_DATA 175
#define EC_F_EC_GROUP_SET_CURVE_GF2M 176
#define EC_F_EC_KEY_CHECK_KEY 177
#define EC_F_EC_KEY_COPY 178
#define EC_F_EC_KEY_GENERATE_KEY 179
#define EC_F_EC_KEY_PRINT 180
#define EC_F_EC_KEY_PRINT_FP 181
#define EC_F_EC_KEY_NEW 182
#define EC_F_EC_POINT_GET_AFFINE_COORDINATES_GF2M 183
#define EC_F_EC_POINT_SET_AFFINE_COORDINATES_GF2M 185
#define EC_F_EC_POINT_SET_COMPRESSED_COORDINATES_GF2M 186
#define EC_F_EC_WNAF_MUL 187
#define EC_F_EC_WNAF_PRECOMPUTE_MULT 188
#define EC_F_EC_GFP_MONT_GROUP_SET_CURVE 189
#define EC_F_I2D_ECPARAMETERS 190
#define EC_F_I2D_ECPKPARAMETERS 191
#define EC_F_I2D_ECPRIVATEKEY 192
#define EC_F_EC_GROUP_GET_PENTANOMIAL_BASIS 193
#define EC_F_EC_GROUP_GET_TRINOMIAL_BASIS 194
#define EC_F_EC_GF2M_SIMPLE_GROUP_SET_CURVE 195
#define EC_F_EC_PRE_COMP_NEW 196
#define EC_F_PKEY_EC_CTRL 197
#define EC_F_PKEY_EC_CTRL_STR 198
#define EC_F_PKEY_EC_KEYGEN 199
#define EC_F_EC_GFP_NIST_FIELD_MUL 200
#define EC_F_EC_GFP_NIST_FIELD_SQR 201
#define EC_F_EC_GFP_NIST_GROUP_SET_CURVE 202
#define EC_F_EC_GF2M_MONTGOMERY_POINT_MULTIPLY 208
#define EC_F_EC_GFP_MONT_FIELD_SET_TO_ONE 209
#define EC_F_EC_POINT_INVERT 210
#define EC_F_ECKEY_PARAM_DECODE 212
#define EC_F_ECKEY_PRIV_DECODE 213
#define EC_F_ECKEY_PRIV_ENCODE 214
#define EC_F_ECKEY_PUB_DECODE 215
#define EC_F_ECKEY_PUB_ENCODE 216
#define EC_F_PKEY_EC_DERIVE 217
#define EC_F_PKEY_EC_SIGN 218
#define EC_F_PKEY_EC_PARAMGEN 219
#define EC_F_ECKEY_TYPE2PARAM 220
#define EC_F_DO_EC_KEY_PRINT 221
#define EC_F_OLD_EC_PRIV_DECODE 222
#define EC_F_ECKEY_PARAM2TYPE 223
#define EC_F_BN_TO_FELEM 224
#define EC_F_EC_GFP_NISTP224_GROUP_SET_CURVE 225
#define EC_F_EC_GFP_NISTP224_POINT_GET_AFFINE_COORDINATES 226
#define EC_F_NISTP224_PRE_COMP_NEW 227
#define EC_F_EC_GFP_NISTP224_POINTS_MUL 228
#define EC_F_EC_KEY_SET_PUBLIC_KEY_AFFINE_COORDINATES 229
#define EC_F_EC_GFP_NISTP256_GROUP_SET_CURVE 230
#define EC_F_EC_GFP_NISTP256_POINTS_MUL 231
#define EC_F_EC_GFP_NISTP256_POINT_GET_AFFINE_COORDINATES 232
#define EC_F_EC_GFP_NISTP521_GROUP_SET_CURVE 233
#define EC_F_EC_GFP_NISTP521_POINTS_MUL 234
#define EC_F_EC_GFP_NISTP521_POINT_GET_AFFINE_COORDINATES 235
#define EC_F_NISTP256_PRE_COMP_NEW 236
#define EC_F_NISTP521_PRE_COMP_NEW 237
#define EC_F_ECDH_CMS_DECRYPT 238
#define EC_F_ECDH_CMS_SET_SHARED_INFO 239
#define EC_F_ECP_NISTZ256_GET_AFFINE 240
#define EC_F_ECP_NISTZ256_POINTS_MUL 241
#define EC_F_ECP_NISTZ256_WINDOWED_MUL 242
#define EC_F_ECP_NISTZ256_MULT_PRECOMPUTE 243
#define EC_F_ECP_NISTZ256_PRE_COMP_NEW 244
#define EC_F_EC_KEY_NEW_METHOD 245
#define EC_F_ECDH_COMPUTE_KEY 246
#define EC_F_TOLV_ECDH_COMPUTE_KEY 247
#define EC_F_ECDSA_SIGN_SETUP 248
#define EC_F_TOLV_ECDSA_SIGN_SIG 249
#define EC_F_TOLV_ECDSA_VERIFY_SIG 250
#define EC_F_ECDSA_DO_SIGN_EX 251
#define EC_F_ECDSA_DO_VERIFY 252
#define EC_F_ECDSA_VERIFY 253
#define EC_F_ECDSA_SIGN_EX 254
#define EC_F_EC_KEY_OCT2PRIV 255
#define EC_F_EC_KEY_PRIV2OCT 256
#define EC_F_ECDH_SIMPLE_COMPUTE_KEY 257
#define EC_F_EC_KEY_SIMPLE_CHECK_KEY 258
#define EC_F_EC_KEY_SIMPLE_OCT2PRIV 259
#define EC_F_EC_KEY_SIMPLE_PRIV2OCT 260
#define EC_F_EC_GROUP_GET_ECPARAMETERS 261
#define EC_F_EC_GROUP_GET_ECPKPARAMETERS 262
#define EC_F_EC_GROUP_NEW_FROM_ECPARAMETERS 263
#define EC_F_EC_GROUP_NEW_FROM_ECPKPARAMETERS 264
#define EC_F_ECDSA_SIG_NEW 265
#define EC_F_ECX_KEY_OP 266
#define EC_F_ECX_PRIV_ENCODE 267
#define EC_F_ECX_PUB_ENCODE 268
#define EC_F_PKEY_ECX_DERIVE 269
#define EC_F_ECD_ITEM_VERIFY 270
#define EC_F_PKEY_ECD_CTRL 271
#define EC_F_PKEY_ECD_DIGESTSIGN 272
#define EC_F_EC_PKEY_CHECK 273
#define EC_F_EC_PKEY_PARAM_CHECK 274
#define EC_F_ECP_NISTZ256_INV_MOD_ORD 275
#define EC_F_PKEY_ECD_DIGESTSIGN25519 276
#define EC_F_PKEY_ECD_DIGESTSIGN448 277
#define EC_F_VALIDATE_ECX_DERIVE 278
#define EC_F_EC_KEY_PRIV2BUF 279
#define EC_F_EC_POINT_BN2POINT 280
#define EC_F_EC_POINT_POINT2BUF 281
#define EC_F_PKEY_EC_INIT 282
#define EC_F_PKEY_EC_KDF_DERIVE 283
#define EC_F_EC_SCALAR_MUL_LADDER 284
#define EC_F_EC_GF2M_SIMPLE_LADDER_POST 285
#define EC_F_EC_GROUP_SET_SEED 286
#define EC_F_EC_GFP_SIMPLE_BLIND_COORDINATES 287
#define EC_F_EC_GF2M_SIMPLE_LADDER_PRE 288
#define EC_F_EC_GF2M_SIMPLE_POINTS_MUL 289
#define EC_F_EC_POINTS_MUL 290
#define EC_F_EC_GROUP_GET_CURVE 291
#define EC_F_EC_GROUP_SET_CURVE 292
#define EC_F_EC_POINT_GET_AFFINE_COORDINATES 293
#define EC_F_EC_POINT_SET_AFFINE_COORDINATES 294
#define EC_F_EC_POINT_SET_COMPRESSED_COORDINATES 295
#define EC_F_EC_GF2M_SIMPLE_FIELD_INV 296
#define EC_F_EC_GFP_MONT_FIELD_INV 297
#define EC_F_EC_GFP_SIMPLE_FIELD_INV 298

/* Reason codes of library 16. */
#define EC_R_BUFFER_TOO_SMALL 100
#define EC_R_INCOMPATIBLE_OBJECTS 101
/* Function and reason codes share a number range: 102 is both EC_F_EC_GFP_SIMPLE_MAKE_AFFINE and
   this reason. Reasons also differ between libraries, as a decode error is 142 here but 104 for DH
   and DSA. */
#define EC_R_INVALID_ENCODING 102
#define EC_R_INVALID_FIELD 103
#define EC_R_INVALID_FORM 104
#define EC_R_POINT_AT_INFINITY 106
#define EC_R_POINT_IS_NOT_ON_CURVE 107
#define EC_R_SLOT_FULL 108
#define EC_R_INVALID_COMPRESSION_BIT 109
#define EC_R_INVALID_COMPRESSED_POINT 110
#define EC_R_NOT_INITIALIZED 111
#define EC_R_INVALID_ARGUMENT 112
#define EC_R_UNDEFINED_GENERATOR 113
#define EC_R_UNKNOWN_ORDER 114
#define EC_R_ASN1_ERROR 115
#define EC_R_INVALID_KEY 116
#define EC_R_D2I_ECPKPARAMETERS_FAILURE 117
#define EC_R_DISCRIMINANT_IS_ZERO 118
#define EC_R_EC_GROUP_NEW_BY_NAME_FAILURE 119
#define EC_R_GROUP2PKPARAMETERS_FAILURE 120
#define EC_R_I2D_ECPKPARAMETERS_FAILURE 121
#define EC_R_INVALID_GROUP_ORDER 122
#define EC_R_INVALID_PRIVATE_KEY 123
#define EC_R_MISSING_PARAMETERS 124
#define EC_R_MISSING_PRIVATE_KEY 125
#define EC_R_NOT_IMPLEMENTED 126
#define EC_R_PKPARAMETERS2GROUP_FAILURE 127
#define EC_R_UNDEFINED_ORDER 128
#define EC_R_UNKNOWN_GROUP 129
#define EC_R_WRONG_ORDER 130
#define EC_R_UNSUPPORTED_FIELD 131
#define EC_R_INVALID_PENTANOMIAL_BASIS 132
#define EC_R_INVALID_PEER_KEY 133
#define EC_R_PASSED_NULL_PARAMETER 134
#define EC_R_NOT_A_NIST_PRIME 135
#define EC_R_LADDER_POST_FAILURE 136
#define EC_R_INVALID_TRINOMIAL_BASIS 137
#define EC_R_INVALID_DIGEST_TYPE 138
#define EC_R_NO_PARAMETERS_SET 139
#define EC_R_KEYS_NOT_SET 140
#define EC_R_INVALID_CURVE 141
#define EC_R_DECODE_ERROR 142
#define EC_R_FIELD_TOO_LARGE 143
#define EC_R_BIGNUM_OUT_OF_RANGE 144
#define EC_R_WRONG_CURVE_PARAMETERS 145
#define EC_R_COORDINATES_OUT_OF_RANGE 146
#define EC_R_GF2M_NOT_SUPPORTED 147
#define EC_R_KDF_PARAMETER_ERROR 148
#define EC_R_PEER_KEY_ERROR 149
#define EC_R_SHARED_INFO_ERROR 150
#define EC_R_INVALID_DIGEST 151
#define EC_R_OPERATION_NOT_SUPPORTED 152
#define EC_R_LADDER_PRE_FAILURE 153
#define EC_R_NO_PRIVATE_VALUE 154
#define EC_R_POINT_ARITHMETIC_FAILURE 155
#define EC_R_BAD_SIGNATURE 156
#define EC_R_NEED_NEW_SETUP_VALUES 157
#define EC_R_RANDOM_NUMBER_GENERATION_FAILED 158
#define EC_R_CURVE_DOES_NOT_SUPPORT_SIGNING 159
#define EC_R_CURVE_DOES_NOT_SUPPORT_ECDH 160
#define EC_R_INVALID_OUTPUT_LENGTH 161
#define EC_R_LADDER_STEP_FAILURE 162
#define EC_R_POINT_COORDINATES_BLIND_FAILURE 163
#define EC_R_UNKNOWN_COFACTOR 164
#define EC_R_CANNOT_INVERT 165
#define EC_R_MISSING_OID 167

/* ---- Errors ---- */

/* ---- Methods, groups and points ---- */
const EC_METHOD* EC_GFp_simple_method(void);
const EC_METHOD* EC_GFp_mont_method(void);
/* Fast reduction for the NIST primes relies on their special form, such as 2^256 - 2^224 + 2^192 +
   2^96 - 1 for P-256, so it does not carry over to other primes; EC_R_NOT_A_NIST_PRIME names that
   mismatch. Montgomery arithmetic needs just an odd p. */
const EC_METHOD* EC_GFp_nist_method(void);
const EC_METHOD* EC_GF2m_simple_method(void);
int EC_METHOD_get_field_type(const EC_METHOD* meth);

/* A group built by hand is filled in order: the method here, then the curve numbers, then the
   generator, because EC_GROUP_set_generator needs an EC_POINT and a point needs a group to be
   created for. */
EC_GROUP* EC_GROUP_new(const EC_METHOD* meth);
void EC_GROUP_free(EC_GROUP* group);
void EC_GROUP_clear_free(EC_GROUP* group);
int EC_GROUP_copy(EC_GROUP* dst, const EC_GROUP* src);
EC_GROUP* EC_GROUP_dup(const EC_GROUP* src);
const EC_METHOD* EC_GROUP_method_of(const EC_GROUP* group);
/* order is how many times the generator must be added to itself to reach infinity, and cofactor is
   the number of curve points divided by order. P-256 has cofactor 1, so every point other than
   infinity has the full order there. */
int EC_GROUP_set_generator(EC_GROUP* group, const EC_POINT* generator, const BIGNUM* order,
                           const BIGNUM* cofactor);
const EC_POINT* EC_GROUP_get0_generator(const EC_GROUP* group);
BN_MONT_CTX* EC_GROUP_get_mont_data(const EC_GROUP* group);
int EC_GROUP_get_order(const EC_GROUP* group, BIGNUM* order, BN_CTX* ctx);
/* The order's length can differ from the field's length, which EC_GROUP_get_degree is for:
   secp160r1 has a 160-bit field but a 161-bit order. Scalars and ECDSA digests are sized by the
   order, coordinates by the field. */
int EC_GROUP_order_bits(const EC_GROUP* group);
const BIGNUM* EC_GROUP_get0_order(const EC_GROUP* group);
int EC_GROUP_get_cofactor(const EC_GROUP* group, BIGNUM* cofactor, BN_CTX* ctx);
const BIGNUM* EC_GROUP_get0_cofactor(const EC_GROUP* group);
void EC_GROUP_set_curve_name(EC_GROUP* group, int nid);
int EC_GROUP_get_curve_name(const EC_GROUP* group);
void EC_GROUP_set_asn1_flag(EC_GROUP* group, int flag);
int EC_GROUP_get_asn1_flag(const EC_GROUP* group);
void EC_GROUP_set_point_conversion_form(EC_GROUP* group, point_conversion_form_t form);
point_conversion_form_t EC_GROUP_get_point_conversion_form(const EC_GROUP* group);
unsigned char* EC_GROUP_get0_seed(const EC_GROUP* group);
size_t EC_GROUP_get_seed_len(const EC_GROUP* group);
size_t EC_GROUP_set_seed(EC_GROUP* group, const unsigned char* seed, size_t len);
/* For a prime field the curve is y^2 = x^3 + ax + b mod p. Generator and order are not among the
   arguments and need EC_GROUP_set_generator. */
int EC_GROUP_set_curve(EC_GROUP* group, const BIGNUM* p, const BIGNUM* a, const BIGNUM* b,
                       BN_CTX* ctx);
int EC_GROUP_get_curve(const EC_GROUP* group, BIGNUM* p, BIGNUM* a, BIGNUM* b, BN_CTX* ctx);
int EC_GROUP_set_curve_GFp(EC_GROUP* group, const BIGNUM* p, const BIGNUM* a, const BIGNUM* b,
                           BN_CTX* ctx);
int EC_GROUP_get_curve_GFp(const EC_GROUP* group, BIGNUM* p, BIGNUM* a, BIGNUM* b, BN_CTX* ctx);
/* Here p is not a prime but the field polynomial, one bit per power of x. For x^163 + x^7 + x^6 +
   x^3 + 1 the bits 163, 7, 6, 3 and 0 are set, so the low byte is 0xC9. The curve is y^2 + xy =
   x^3 + ax^2 + b. */
int EC_GROUP_set_curve_GF2m(EC_GROUP* group, const BIGNUM* p, const BIGNUM* a, const BIGNUM* b,
                            BN_CTX* ctx);
int EC_GROUP_get_curve_GF2m(const EC_GROUP* group, BIGNUM* p, BIGNUM* a, BIGNUM* b,
                            BN_CTX* ctx);
int EC_GROUP_get_degree(const EC_GROUP* group);
int EC_GROUP_check(const EC_GROUP* group, BN_CTX* ctx);
/* A zero discriminant means that the curve has a singular point and is not an elliptic curve. Over
   a prime field the test is 4a^3 + 27b^2 mod p: a = -3 and b = 2 give -108 + 108 = 0. */
int EC_GROUP_check_discriminant(const EC_GROUP* group, BN_CTX* ctx);
int EC_GROUP_cmp(const EC_GROUP* a, const EC_GROUP* b, BN_CTX* ctx);

EC_GROUP* EC_GROUP_new_curve_GFp(const BIGNUM* p, const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx);
EC_GROUP* EC_GROUP_new_curve_GF2m(const BIGNUM* p, const BIGNUM* a, const BIGNUM* b,
                                  BN_CTX* ctx);
EC_GROUP* EC_GROUP_new_by_curve_name(int nid);
/* nitems counts array elements, not bytes: for EC_builtin_curve list[10] pass 10. The size_t
   result cannot be negative, so a test for a value below 0 is pointless. */
size_t EC_get_builtin_curves(EC_builtin_curve* r, size_t nitems);
const char* EC_curve_nid2nist(int nid);
int EC_curve_nist2nid(const char* name);

EC_POINT* EC_POINT_new(const EC_GROUP* group);
void EC_POINT_free(EC_POINT* point);
void EC_POINT_clear_free(EC_POINT* point);
int EC_POINT_copy(EC_POINT* dst, const EC_POINT* src);
EC_POINT* EC_POINT_dup(const EC_POINT* src, const EC_GROUP* group);
const EC_METHOD* EC_POINT_method_of(const EC_POINT* point);
/* Infinity is the neutral element: adding it to a point changes nothing. It has no affine x and y,
   so code that reads coordinates must deal with it first, through EC_POINT_is_at_infinity. */
int EC_POINT_set_to_infinity(const EC_GROUP* group, EC_POINT* point);
/* Jacobian coordinates stand for x = X / Z^2 and y = Y / Z^3, with Z = 0 for infinity. The affine
   point (x, y) can be written with Z = 2 as (4x, 8y, 2), so unequal X and Y do not prove that two
   points differ. */
int EC_POINT_set_Jprojective_coordinates_GFp(const EC_GROUP* group, EC_POINT* p, const BIGNUM* x,
                                             const BIGNUM* y, const BIGNUM* z, BN_CTX* ctx);
int EC_POINT_get_Jprojective_coordinates_GFp(const EC_GROUP* group, const EC_POINT* p, BIGNUM* x,
                                             BIGNUM* y, BIGNUM* z, BN_CTX* ctx);
int EC_POINT_set_affine_coordinates(const EC_GROUP* group, EC_POINT* p, const BIGNUM* x,
                                    const BIGNUM* y, BN_CTX* ctx);
int EC_POINT_get_affine_coordinates(const EC_GROUP* group, const EC_POINT* p, BIGNUM* x,
                                    BIGNUM* y, BN_CTX* ctx);
int EC_POINT_set_affine_coordinates_GFp(const EC_GROUP* group, EC_POINT* p, const BIGNUM* x,
                                        const BIGNUM* y, BN_CTX* ctx);
int EC_POINT_get_affine_coordinates_GFp(const EC_GROUP* group, const EC_POINT* p, BIGNUM* x,
                                        BIGNUM* y, BN_CTX* ctx);
int EC_POINT_set_affine_coordinates_GF2m(const EC_GROUP* group, EC_POINT* p, const BIGNUM* x,
                                         const BIGNUM* y, BN_CTX* ctx);
int EC_POINT_get_affine_coordinates_GF2m(const EC_GROUP* group, const EC_POINT* p, BIGNUM* x,
                                         BIGNUM* y, BN_CTX* ctx);
/* Over a prime field one x has two possible y values, y and p - y, and as p is odd one is even and
   the other odd; y_bit picks by parity. On y^2 = x^3 + x + 1 mod 23, x = 3 gives y = 10 for bit 0
   and y = 13 for bit 1. An x whose right-hand side is no square has no point. */
int EC_POINT_set_compressed_coordinates(const EC_GROUP* group, EC_POINT* p, const BIGNUM* x,
                                        int y_bit, BN_CTX* ctx);
int EC_POINT_set_compressed_coordinates_GFp(const EC_GROUP* group, EC_POINT* p, const BIGNUM* x,
                                            int y_bit, BN_CTX* ctx);
int EC_POINT_set_compressed_coordinates_GF2m(const EC_GROUP* group, EC_POINT* p,
                                             const BIGNUM* x, int y_bit, BN_CTX* ctx);
/* len is the capacity of buf and the result a byte count. For P-521 a coordinate takes 66 bytes,
   so the compressed form has 67 and the uncompressed form 133. Infinity is a single zero byte in
   SEC 1. */
size_t EC_POINT_point2oct(const EC_GROUP* group, const EC_POINT* p, point_conversion_form_t form,
                          unsigned char* buf, size_t len, BN_CTX* ctx);
/* No form is passed because the first byte tells it: 2 or 3 compressed, 4 uncompressed, 6 or 7
   hybrid, and 0 for infinity. */
int EC_POINT_oct2point(const EC_GROUP* group, EC_POINT* p, const unsigned char* buf, size_t len,
                       BN_CTX* ctx);
size_t EC_POINT_point2buf(const EC_GROUP* group, const EC_POINT* point,
                          point_conversion_form_t form, unsigned char** pbuf, BN_CTX* ctx);
BIGNUM* EC_POINT_point2bn(const EC_GROUP* group, const EC_POINT* point,
                          point_conversion_form_t form, BIGNUM* ret, BN_CTX* ctx);
EC_POINT* EC_POINT_bn2point(const EC_GROUP* group, const BIGNUM* bn, EC_POINT* point,
                            BN_CTX* ctx);
char* EC_POINT_point2hex(const EC_GROUP* group, const EC_POINT* point,
                         point_conversion_form_t form, BN_CTX* ctx);
EC_POINT* EC_POINT_hex2point(const EC_GROUP* group, const char* hex, EC_POINT* point,
                             BN_CTX* ctx);
int EC_POINT_add(const EC_GROUP* group, EC_POINT* r, const EC_POINT* a, const EC_POINT* b,
                 BN_CTX* ctx);
int EC_POINT_dbl(const EC_GROUP* group, EC_POINT* r, const EC_POINT* a, BN_CTX* ctx);
/* Works in place, since a is both input and result; copy the point first if the old value is still
   needed. Over a prime field the inverse of (x, y) is (x, p - y). */
int EC_POINT_invert(const EC_GROUP* group, EC_POINT* a, BN_CTX* ctx);
int EC_POINT_is_at_infinity(const EC_GROUP* group, const EC_POINT* p);
int EC_POINT_is_on_curve(const EC_GROUP* group, const EC_POINT* point, BN_CTX* ctx);
int EC_POINT_cmp(const EC_GROUP* group, const EC_POINT* a, const EC_POINT* b, BN_CTX* ctx);
int EC_POINT_make_affine(const EC_GROUP* group, EC_POINT* point, BN_CTX* ctx);
int EC_POINTs_make_affine(const EC_GROUP* group, size_t num, EC_POINT* points[], BN_CTX* ctx);
/* Computes r = n * generator + the sum of m[i] * p[i] for i below num, so p and m must both hold
   num entries. The arrays hold pointers, not records. */
int EC_POINTs_mul(const EC_GROUP* group, EC_POINT* r, const BIGNUM* n, size_t num,
                  const EC_POINT* p[], const BIGNUM* m[], BN_CTX* ctx);
/* The same sum with one extra point: r = n * generator + m * q. Mind the argument order, scalar,
   point, scalar: the u1 * G + u2 * Q of ECDSA verification maps to n = u1, q = Q, m = u2. */
int EC_POINT_mul(const EC_GROUP* group, EC_POINT* r, const BIGNUM* n, const EC_POINT* q,
                 const BIGNUM* m, BN_CTX* ctx);
int EC_GROUP_precompute_mult(EC_GROUP* group, BN_CTX* ctx);
int EC_GROUP_have_precompute_mult(const EC_GROUP* group);

/* ---- EC keys ---- */
EC_KEY* EC_KEY_new(void);
EC_KEY* EC_KEY_new_method(ENGINE* engine);
EC_KEY* EC_KEY_new_by_curve_name(int nid);
void EC_KEY_free(EC_KEY* key);
int EC_KEY_up_ref(EC_KEY* key);
/* Returns a key pointer, unlike EC_GROUP_copy and EC_POINT_copy, which return int, so test the
   result against NULL and not against 1. */
EC_KEY* EC_KEY_copy(EC_KEY* dst, const EC_KEY* src);
EC_KEY* EC_KEY_dup(const EC_KEY* src);
ENGINE* EC_KEY_get0_engine(const EC_KEY* key);
int EC_KEY_set_ex_data(EC_KEY* key, int idx, void* arg);
void* EC_KEY_get_ex_data(const EC_KEY* key, int idx);
/* The private key is a scalar d from 1 to order - 1 and the public key is d * generator, so the
   key's group must be set first. */
int EC_KEY_generate_key(EC_KEY* key);
int EC_KEY_check_key(const EC_KEY* key);
int EC_KEY_can_sign(const EC_KEY* key);
const EC_GROUP* EC_KEY_get0_group(const EC_KEY* key);
int EC_KEY_set_group(EC_KEY* key, const EC_GROUP* group);
const BIGNUM* EC_KEY_get0_private_key(const EC_KEY* key);
int EC_KEY_set_private_key(EC_KEY* key, const BIGNUM* priv);
const EC_POINT* EC_KEY_get0_public_key(const EC_KEY* key);
int EC_KEY_set_public_key(EC_KEY* key, const EC_POINT* pub);
int EC_KEY_set_public_key_affine_coordinates(EC_KEY* key, BIGNUM* x, BIGNUM* y);
unsigned EC_KEY_get_enc_flags(const EC_KEY* key);
void EC_KEY_set_enc_flags(EC_KEY* key, unsigned int flags);
point_conversion_form_t EC_KEY_get_conv_form(const EC_KEY* key);
void EC_KEY_set_conv_form(EC_KEY* key, point_conversion_form_t form);
void EC_KEY_set_asn1_flag(EC_KEY* key, int flag);
int EC_KEY_precompute_mult(EC_KEY* key, BN_CTX* ctx);
int EC_KEY_get_flags(const EC_KEY* key);
void EC_KEY_set_flags(EC_KEY* key, int flags);
void EC_KEY_clear_flags(EC_KEY* key, int flags);
/* 1 when the key's curve was decoded from explicit parameters, 0 when it was
 * named, -1 for a null key or a key without a curve.
 * EC_KEY_from_explicit_params is the same operation. */
int EC_KEY_decoded_from_explicit_params(const EC_KEY* key);
/* A textual alias: both spellings call the one function declared above. Its -1 result counts as
   true in an if, so compare with 1. */
#define EC_KEY_from_explicit_params EC_KEY_decoded_from_explicit_params
size_t EC_KEY_key2buf(const EC_KEY* key, point_conversion_form_t form, unsigned char** pbuf,
                      BN_CTX* ctx);
int EC_KEY_oct2key(EC_KEY* key, const unsigned char* buf, size_t len, BN_CTX* ctx);
/* The private scalar is sized by the group order: (521 + 7) / 8 = 66 bytes for P-521. len
   describes the caller's buf, whereas EC_KEY_priv2buf hands a buffer back through pbuf. */
size_t EC_KEY_priv2oct(const EC_KEY* key, unsigned char* buf, size_t len);
int EC_KEY_oct2priv(EC_KEY* key, const unsigned char* buf, size_t len);
size_t EC_KEY_priv2buf(const EC_KEY* key, unsigned char** pbuf);

/* ---- EC key methods ---- */
const EC_KEY_METHOD* EC_KEY_builtin_method(void);
const EC_KEY_METHOD* EC_KEY_get_default_method(void);
void EC_KEY_set_default_method(const EC_KEY_METHOD* meth);
const EC_KEY_METHOD* EC_KEY_get_method(const EC_KEY* key);
int EC_KEY_set_method(EC_KEY* key, const EC_KEY_METHOD* meth);
EC_KEY_METHOD* EC_KEY_METHOD_new(const EC_KEY_METHOD* meth);
void EC_KEY_METHOD_free(EC_KEY_METHOD* meth);
/* The six callbacks are set in one call, so a caller that wants to replace just one should first
   read the others with EC_KEY_METHOD_get_init and pass them back. finish returns void and so
   cannot report a failure. */
void EC_KEY_METHOD_set_init(EC_KEY_METHOD* meth, int (*init)(EC_KEY* key),
                            void (*finish)(EC_KEY* key),
                            int (*copy)(EC_KEY* dest, const EC_KEY* src),
                            int (*set_group)(EC_KEY* key, const EC_GROUP* grp),
                            int (*set_private)(EC_KEY* key, const BIGNUM* priv_key),
                            int (*set_public)(EC_KEY* key, const EC_POINT* pub_key));
void EC_KEY_METHOD_set_keygen(EC_KEY_METHOD* meth, int (*keygen)(EC_KEY* key));
/* The callback hands its secret back through psec and pseclen and has no key derivation parameter,
   while ECDH_compute_key takes a caller's buffer of outlen bytes and a kdf function. */
void EC_KEY_METHOD_set_compute_key(EC_KEY_METHOD* meth,
                                   int (*ckey)(unsigned char** psec, size_t* pseclen,
                                               const EC_POINT* pub_key, const EC_KEY* ecdh));
/* sign yields encoded bytes, sign_sig a record with r and s, and sign_setup the pair made ahead of
   time. They are set together, so fetch the current ones with EC_KEY_METHOD_get_sign to keep some
   of them. */
void EC_KEY_METHOD_set_sign(EC_KEY_METHOD* meth,
                            int (*sign)(int type, const unsigned char* dgst, int dlen,
                                        unsigned char* sig, unsigned int* siglen,
                                        const BIGNUM* kinv, const BIGNUM* r, EC_KEY* eckey),
                            int (*sign_setup)(EC_KEY* eckey, BN_CTX* ctx_in, BIGNUM** kinvp,
                                              BIGNUM** rp),
                            ECDSA_SIG* (*sign_sig)(const unsigned char* dgst, int dgst_len,
                                                   const BIGNUM* in_kinv, const BIGNUM* in_r,
                                                   EC_KEY* eckey));
void EC_KEY_METHOD_set_verify(EC_KEY_METHOD* meth,
                              int (*verify)(int type, const unsigned char* dgst, int dgst_len,
                                            const unsigned char* sigbuf, int sig_len,
                                            EC_KEY* eckey),
                              int (*verify_sig)(const unsigned char* dgst, int dgst_len,
                                                const ECDSA_SIG* sig, EC_KEY* eckey));
void EC_KEY_METHOD_get_init(const EC_KEY_METHOD* meth, int (**pinit)(EC_KEY* key),
                            void (**pfinish)(EC_KEY* key),
                            int (**pcopy)(EC_KEY* dest, const EC_KEY* src),
                            int (**pset_group)(EC_KEY* key, const EC_GROUP* grp),
                            int (**pset_private)(EC_KEY* key, const BIGNUM* priv_key),
                            int (**pset_public)(EC_KEY* key, const EC_POINT* pub_key));
void EC_KEY_METHOD_get_keygen(const EC_KEY_METHOD* meth, int (**pkeygen)(EC_KEY* key));
void EC_KEY_METHOD_get_compute_key(const EC_KEY_METHOD* meth,
                                   int (**pck)(unsigned char** psec, size_t* pseclen,
                                               const EC_POINT* pub_key, const EC_KEY* ecdh));
void EC_KEY_METHOD_get_sign(const EC_KEY_METHOD* meth,
                            int (**psign)(int type, const unsigned char* dgst, int dlen,
                                          unsigned char* sig, unsigned int* siglen,
                                          const BIGNUM* kinv, const BIGNUM* r, EC_KEY* eckey),
                            int (**psign_setup)(EC_KEY* eckey, BN_CTX* ctx_in, BIGNUM** kinvp,
                                                BIGNUM** rp),
                            ECDSA_SIG* (**psign_sig)(const unsigned char* dgst, int dgst_len,
                                                     const BIGNUM* in_kinv, const BIGNUM* in_r,
                                                     EC_KEY* eckey));
void EC_KEY_METHOD_get_verify(const EC_KEY_METHOD* meth,
                              int (**pverify)(int type, const unsigned char* dgst, int dgst_len,
                                              const unsigned char* sigbuf, int sig_len,
                                              EC_KEY* eckey),
                              int (**pverify_sig)(const unsigned char* dgst, int dgst_len,
                                                  const ECDSA_SIG* sig, EC_KEY* eckey));

/* ---- ECDH ---- */
int ECDH_compute_key(void* out, size_t outlen, const EC_POINT* pub_key, const EC_KEY* ecdh,
                     void* (*kdf)(const void* in, size_t inlen, void* out, size_t* outlen));
/* The X9.63 key derivation; ECDH_KDF_X9_63 is the same operation. */
int ECDH_KDF_X9_62(unsigned char* out, size_t outlen, const unsigned char* Z, size_t Zlen,
                   const unsigned char* sinfo, size_t sinfolen, const EVP_MD* md);
/* An object-like macro, so it also works where the function's address is taken. X9.63 hashes Z, a
   counter that starts at 1 and sinfo once per block: 48 bytes with a 32-byte digest take two
   rounds, 32 from the first and 16 from the second. */
#define ECDH_KDF_X9_63 ECDH_KDF_X9_62

/* ---- DER forms of parameters and keys ---- */
const ASN1_ITEM* ECPARAMETERS_item(void);
const ASN1_ITEM* ECPKPARAMETERS_item(void);
ECPARAMETERS* ECPARAMETERS_new(void);
void ECPARAMETERS_free(ECPARAMETERS* a);
ECPKPARAMETERS* ECPKPARAMETERS_new(void);
void ECPKPARAMETERS_free(ECPKPARAMETERS* a);
int EC_GROUP_get_basis_type(const EC_GROUP* group);
int EC_GROUP_get_trinomial_basis(const EC_GROUP* group, unsigned int* k);
/* For a field polynomial of five terms: the one with exponents 163, 7, 6, 3 and 0 has the middle
   exponents 3, 6 and 7 to give back. */
int EC_GROUP_get_pentanomial_basis(const EC_GROUP* group, unsigned int* k1, unsigned int* k2,
                                   unsigned int* k3);
ECPARAMETERS* EC_GROUP_get_ecparameters(const EC_GROUP* group, ECPARAMETERS* params);
ECPKPARAMETERS* EC_GROUP_get_ecpkparameters(const EC_GROUP* group, ECPKPARAMETERS* params);
EC_GROUP* EC_GROUP_new_from_ecparameters(const ECPARAMETERS* params);
EC_GROUP* EC_GROUP_new_from_ecpkparameters(const ECPKPARAMETERS* params);
/* The encoded structure is a choice between a curve's object identifier and its full numbers, so
   sizes vary widely: naming P-256 takes 10 bytes, 2 of header and 8 of identifier. in is passed by
   address so that the call can move it past what it read. */
EC_GROUP* d2i_ECPKParameters(EC_GROUP** a, const unsigned char** in, long len);
int i2d_ECPKParameters(const EC_GROUP* a, unsigned char** out);
EC_KEY* d2i_ECParameters(EC_KEY** key, const unsigned char** in, long len);
int i2d_ECParameters(const EC_KEY* key, unsigned char** out);
EC_KEY* d2i_ECPrivateKey(EC_KEY** key, const unsigned char** in, long len);
int i2d_ECPrivateKey(const EC_KEY* key, unsigned char** out);
/* The octets of a point do not say which curve they belong to: 65 uncompressed bytes have the
   right length for any 256-bit curve. The group must therefore come in through the key that *key
   points to. */
EC_KEY* o2i_ECPublicKey(EC_KEY** key, const unsigned char** in, long len);
int i2o_ECPublicKey(const EC_KEY* key, unsigned char** out);

/* ---- Text forms ---- */
int ECPKParameters_print(BIO* bp, const EC_GROUP* group, int off);
int ECParameters_print(BIO* bp, const EC_KEY* key);
int EC_KEY_print(BIO* bp, const EC_KEY* key, int off);

/* ---- ECDSA ---- */
ECDSA_SIG* ECDSA_SIG_new(void);
void ECDSA_SIG_free(ECDSA_SIG* sig);
void ECDSA_SIG_get0(const ECDSA_SIG* sig, const BIGNUM** pr, const BIGNUM** ps);
const BIGNUM* ECDSA_SIG_get0_r(const ECDSA_SIG* sig);
const BIGNUM* ECDSA_SIG_get0_s(const ECDSA_SIG* sig);
int ECDSA_SIG_set0(ECDSA_SIG* sig, BIGNUM* r, BIGNUM* s);
ECDSA_SIG* d2i_ECDSA_SIG(ECDSA_SIG** sig, const unsigned char** pp, long len);
int i2d_ECDSA_SIG(const ECDSA_SIG* sig, unsigned char** pp);
/* A signature is two DER integers in a sequence. For a 521-bit order each is at most 66 bytes plus
   2 of header, together 136, which is past 127 and so needs a 3-byte sequence header: 139 bytes in
   all. */
int ECDSA_size(const EC_KEY* eckey);
ECDSA_SIG* ECDSA_do_sign(const unsigned char* dgst, int dgst_len, EC_KEY* eckey);
ECDSA_SIG* ECDSA_do_sign_ex(const unsigned char* dgst, int dgstlen, const BIGNUM* kinv,
                            const BIGNUM* rp, EC_KEY* eckey);
int ECDSA_do_verify(const unsigned char* dgst, int dgst_len, const ECDSA_SIG* sig,
                    EC_KEY* eckey);
/* Makes the half of a signature that does not depend on the message: the inverse of a fresh secret
   k, and r, the x coordinate of k * generator reduced by the order. Each pair is for a single
   signature, since reuse of k exposes the private key. */
int ECDSA_sign_setup(EC_KEY* eckey, BN_CTX* ctx, BIGNUM** kinv, BIGNUM** rp);
/* siglen reports the length and carries no capacity, so sig must already have room for the longest
   encoding, which is the purpose of ECDSA_size. */
int ECDSA_sign(int type, const unsigned char* dgst, int dgstlen, unsigned char* sig,
               unsigned int* siglen, EC_KEY* eckey);
/* kinv and rp are a pair as made by ECDSA_sign_setup. They derive from the same k, and mixing
   values from two setups gives a signature that does not verify. */
int ECDSA_sign_ex(int type, const unsigned char* dgst, int dgstlen, unsigned char* sig,
                  unsigned int* siglen, const BIGNUM* kinv, const BIGNUM* rp, EC_KEY* eckey);
int ECDSA_verify(int type, const unsigned char* dgst, int dgstlen, const unsigned char* sig,
                 int siglen, EC_KEY* eckey);

#ifdef __cplusplus
}
#endif

#endif
