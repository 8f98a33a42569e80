/* RSA keys, the built-in method, paddings, signatures and key generation. */
#ifndef TOLVANE_RSA_H
#define TOLVANE_RSA_H

#include "tolvane/types.h"
#include "tolvane/asn1.h"
#include "tolvane/bn.h"
#include "tolvane/crypto.h"

#ifdef __cplusplus
extern "C" {
#endif

/* RSA is offered here in layers: key objects with their numbers, raw public and private
   operations, paddings, signatures over digests, and generation and checking of keys. A key refers
   to a method table whose function pointers can replace the built-in arithmetic, signing and key
   generation; a default method exists beside the one set on a single key. Public-key contexts are
   steered through control macros that pack their arguments into one generic control call. PSS and
   OAEP settings also have ASN.1 structures of their own. Errors pair a function code with a reason
   code. */
typedef struct rsa_meth_st RSA_METHOD;

/* RSASSA-PSS parameters; an absent field takes the standard's default. */
typedef struct rsa_pss_params_st {
  X509_ALGOR* hashAlgorithm;
  X509_ALGOR* maskGenAlgorithm;
  /* An absent field means the standard's default of 20 bytes, not an empty salt, so test the
     pointer before reading the number. */
  ASN1_INTEGER* saltLength;
  /* The standard's default is 1, which stands for the trailer byte 0xBC at the end of the encoded
     block. */
  ASN1_INTEGER* trailerField;
  /* This repeats information carried in the parameters of maskGenAlgorithm. Since it is not
     encoded, changing it alone does not alter the DER output. */
  X509_ALGOR* maskHash; /* the MGF1 digest, decoded; not encoded */
} RSA_PSS_PARAMS;

/* RSAES-OAEP parameters. */
typedef struct rsa_oaep_params_st {
  X509_ALGOR* hashFunc;
  X509_ALGOR* maskGenFunc;
  /* Carries the OAEP label; when the field is absent the standard's default is an empty label. */
  X509_ALGOR* pSourceFunc;
  X509_ALGOR* maskHash; /* the MGF1 digest, decoded; not encoded */
} RSA_OAEP_PARAMS;

/* Padding numbers. */
#define RSA_PAD_PKCS1 1
#define RSA_PAD_SSLV23 2
#define RSA_PAD_NONE 3
#define RSA_PAD_OAEP 4
#define RSA_PAD_X931 5
#define RSA_PAD_PSS 6
/* Header, at least eight padding bytes and the separator of PKCS#1 v1.5. */
#define RSA_PKCS1_PADDING_SIZE 11

/* Key flags. */
#define RSA_FLAG_CACHE_MONT_N 0x0002
#define RSA_FLAG_CACHE_MONT_PRIMES 0x0004
/* On and off are two separate bits (0x0008 and 0x0080), so a key can have neither set. A clear ON
   bit is therefore not the same as a set OFF bit; test the one that is meant. */
#define RSA_FLAG_BLINDING_ON 0x0008
#define RSA_FLAG_EXTERNAL_KEY 0x0020
#define RSA_FLAG_BLINDING_OFF 0x0080
/* Method flag that a key does not take over. */
#define RSA_FLAG_METHOD_ONLY 0x0400

/* PSS salt-length codes. */
#define PSS_SALT_DIGEST -1
/* The codes are negative so that they cannot collide with a real salt length, where 0 is a valid
   value. They travel in the same int parameter as an explicit length. */
#define PSS_SALT_AUTO -2
#define PSS_SALT_MAX -3

/* 16384 bits make a modulus of 2048 bytes. */
#define RSA_MAX_MODULUS_BITS 16384
#define RSA_SMALL_MODULUS_BITS 3072
#define RSA_MAX_PUBEXP_BITS 64
/* Counts the primes in total: with p and q taken, three remain for the multi-prime arrays. */
#define RSA_MAX_PRIME_NUM 5
/* The value is 65537, of type long, and has just two bits set, which keeps public-key operations
   short. */
#define RSA_F4 0x10001L

/* Function codes of library 4. */
#define RSA_F_RSA_TOLV_PRIVATE_DECRYPT 101
/* Function codes are not contiguous: 105, 124, 130 to 135, 137 and 157 have no name here. The
   highest in use is 167. */
#define RSA_F_RSA_TOLV_PRIVATE_ENCRYPT 102
#define RSA_F_RSA_TOLV_PUBLIC_DECRYPT 103
#define RSA_F_RSA_TOLV_PUBLIC_ENCRYPT 104
#define RSA_F_RSA_NEW_METHOD 106
#define RSA_F_RSA_PADDING_ADD_NONE 107
#define RSA_F_RSA_PADDING_ADD_PKCS1_TYPE_1 108
#define RSA_F_RSA_PADDING_ADD_PKCS1_TYPE_2 109
#define RSA_F_RSA_PADDING_ADD_SSLV23 110
#define RSA_F_RSA_PADDING_CHECK_NONE 111
#define RSA_F_RSA_PADDING_CHECK_PKCS1_TYPE_1 112
#define RSA_F_RSA_PADDING_CHECK_PKCS1_TYPE_2 113
#define RSA_F_RSA_PADDING_CHECK_SSLV23 114
#define RSA_F_RSA_PRINT 115
#define RSA_F_RSA_PRINT_FP 116
#define RSA_F_RSA_SIGN 117
#define RSA_F_RSA_SIGN_ASN1_OCTET_STRING 118
#define RSA_F_RSA_VERIFY 119
#define RSA_F_RSA_VERIFY_ASN1_OCTET_STRING 120
#define RSA_F_RSA_PADDING_ADD_PKCS1_OAEP 121
#define RSA_F_RSA_PADDING_CHECK_PKCS1_OAEP 122
#define RSA_F_RSA_CHECK_KEY 123
#define RSA_F_RSA_PADDING_ADD_PKCS1_PSS 125
#define RSA_F_RSA_VERIFY_PKCS1_PSS_MGF1 126
#define RSA_F_RSA_PADDING_ADD_X931 127
#define RSA_F_RSA_PADDING_CHECK_X931 128
#define RSA_F_RSA_BUILTIN_KEYGEN 129
#define RSA_F_RSA_SETUP_BLINDING 136
#define RSA_F_RSA_PRIV_ENCODE 138
#define RSA_F_RSA_PUB_DECODE 139
#define RSA_F_CHECK_PADDING_MD 140
#define RSA_F_PKEY_RSA_VERIFYRECOVER 141
#define RSA_F_PKEY_RSA_SIGN 142
#define RSA_F_PKEY_RSA_CTRL 143
#define RSA_F_PKEY_RSA_CTRL_STR 144
#define RSA_F_INT_RSA_VERIFY 145
#define RSA_F_ENCODE_PKCS1 146
#define RSA_F_OLD_RSA_PRIV_DECODE 147
#define RSA_F_RSA_ITEM_VERIFY 148
#define RSA_F_PKEY_RSA_VERIFY 149
#define RSA_F_RSA_PRIV_DECODE 150
#define RSA_F_RSA_PSS_GET_PARAM 151
/* The forms with a separate MGF1 digest have codes of their own: PSS encoding is 125 without it
   and 152 with it, OAEP encoding 121 and 154. */
#define RSA_F_RSA_PADDING_ADD_PKCS1_PSS_MGF1 152
#define RSA_F_RSA_PADDING_CHECK_PKCS1_OAEP_MGF1 153
#define RSA_F_RSA_PADDING_ADD_PKCS1_OAEP_MGF1 154
#define RSA_F_RSA_PSS_TO_CTX 155
#define RSA_F_RSA_ALGOR_TO_MD 156
#define RSA_F_RSA_CMS_VERIFY 158
#define RSA_F_RSA_CMS_DECRYPT 159
#define RSA_F_RSA_CHECK_KEY_EX 160
#define RSA_F_RSA_METH_DUP 161
#define RSA_F_RSA_METH_NEW 162
#define RSA_F_RSA_METH_SET1_NAME 163
#define RSA_F_RSA_PARAM_DECODE 164
#define RSA_F_PKEY_PSS_INIT 165
#define RSA_F_RSA_MULTIP_INFO_NEW 166
#define RSA_F_SETUP_TBUF 167

/* Reason codes of library 4. */
#define RSA_R_ALGORITHM_MISMATCH 100
/* Reasons overlap the function codes in value: 101 is this reason and also
   RSA_F_RSA_TOLV_PRIVATE_DECRYPT. They fill 100 to 170, then jump to 172 and 179. */
#define RSA_R_BAD_E_VALUE 101
#define RSA_R_BAD_FIXED_HEADER_DECRYPT 102
#define RSA_R_BAD_PAD_BYTE_COUNT 103
#define RSA_R_BAD_SIGNATURE 104
#define RSA_R_MODULUS_TOO_LARGE 105
#define RSA_R_BLOCK_TYPE_IS_NOT_01 106
#define RSA_R_BLOCK_TYPE_IS_NOT_02 107
#define RSA_R_DATA_GREATER_THAN_MOD_LEN 108
#define RSA_R_DATA_TOO_LARGE 109
#define RSA_R_DATA_TOO_LARGE_FOR_KEY_SIZE 110
#define RSA_R_DATA_TOO_SMALL 111
#define RSA_R_DIGEST_TOO_BIG_FOR_RSA_KEY 112
#define RSA_R_NULL_BEFORE_BLOCK_MISSING 113
#define RSA_R_PADDING_CHECK_FAILED 114
#define RSA_R_SSLV3_ROLLBACK_ATTACK 115
/* This pair is listed out of numeric order: 117 stands before 116. */
#define RSA_R_UNKNOWN_ALGORITHM_TYPE 117
#define RSA_R_THE_ASN1_OBJECT_IDENTIFIER_IS_NOT_KNOWN_FOR_THIS_MD 116
#define RSA_R_UNKNOWN_PADDING_TYPE 118
#define RSA_R_WRONG_SIGNATURE_LENGTH 119
#define RSA_R_KEY_SIZE_TOO_SMALL 120
#define RSA_R_OAEP_DECODING_ERROR 121
#define RSA_R_DATA_TOO_SMALL_FOR_KEY_SIZE 122
/* The next reasons name relations between a key's numbers. With primes 61 and 53, e = 17 and d =
   2753: 17 * 2753 = 46801 leaves 1 modulo 780, the least common multiple of 60 and 52; dmp1 = 2753
   mod 60 = 53; dmq1 = 2753 mod 52 = 49; iqmp = 38, because 53 * 38 = 2014 leaves 1 modulo 61. */
#define RSA_R_D_E_NOT_CONGRUENT_TO_1 123
#define RSA_R_DMP1_NOT_CONGRUENT_TO_D 124
#define RSA_R_DMQ1_NOT_CONGRUENT_TO_D 125
#define RSA_R_IQMP_NOT_INVERSE_OF_Q 126
/* Names the two-prime case; the product over a longer list of primes has its own reason, 172. */
#define RSA_R_N_DOES_NOT_EQUAL_P_Q 127
#define RSA_R_P_NOT_PRIME 128
#define RSA_R_Q_NOT_PRIME 129
#define RSA_R_RSA_OPERATIONS_NOT_SUPPORTED 130
#define RSA_R_INVALID_MESSAGE_LENGTH 131
#define RSA_R_DATA_TOO_LARGE_FOR_MODULUS 132
#define RSA_R_FIRST_OCTET_INVALID 133
#define RSA_R_LAST_OCTET_INVALID 134
#define RSA_R_SLEN_RECOVERY_FAILED 135
#define RSA_R_SLEN_CHECK_FAILED 136
#define RSA_R_INVALID_HEADER 137
#define RSA_R_INVALID_PADDING 138
#define RSA_R_INVALID_TRAILER 139
#define RSA_R_NO_PUBLIC_EXPONENT 140
#define RSA_R_INVALID_PADDING_MODE 141
#define RSA_R_INVALID_X931_DIGEST 142
#define RSA_R_INVALID_DIGEST_LENGTH 143
#define RSA_R_ILLEGAL_OR_UNSUPPORTED_PADDING_MODE 144
#define RSA_R_DIGEST_NOT_ALLOWED 145
#define RSA_R_INVALID_PSS_SALTLEN 146
#define RSA_R_VALUE_MISSING 147
#define RSA_R_OPERATION_NOT_SUPPORTED_FOR_THIS_KEYTYPE 148
#define RSA_R_INVALID_PSS_PARAMETERS 149
#define RSA_R_INVALID_SALT_LENGTH 150
#define RSA_R_UNKNOWN_MASK_DIGEST 151
#define RSA_R_MGF1_DIGEST_NOT_ALLOWED 152
#define RSA_R_UNSUPPORTED_MASK_ALGORITHM 153
#define RSA_R_UNSUPPORTED_MASK_PARAMETER 154
#define RSA_R_UNSUPPORTED_SIGNATURE_TYPE 155
#define RSA_R_INVALID_MGF1_MD 156
#define RSA_R_INVALID_DIGEST 157
#define RSA_R_DIGEST_DOES_NOT_MATCH 158
#define RSA_R_PKCS_DECODING_ERROR 159
#define RSA_R_INVALID_LABEL 160
#define RSA_R_INVALID_OAEP_PARAMETERS 161
#define RSA_R_UNSUPPORTED_ENCRYPTION_TYPE 162
#define RSA_R_UNSUPPORTED_LABEL_SOURCE 163
#define RSA_R_PSS_SALTLEN_TOO_SMALL 164
#define RSA_R_KEY_PRIME_NUM_INVALID 165
#define RSA_R_UNKNOWN_DIGEST 166
#define RSA_R_INVALID_MULTI_PRIME_KEY 167
#define RSA_R_MP_COEFFICIENT_NOT_INVERSE_OF_R 168
#define RSA_R_MP_EXPONENT_NOT_CONGRUENT_TO_D 169
#define RSA_R_MP_R_NOT_PRIME 170
#define RSA_R_N_DOES_NOT_EQUAL_PRODUCT_OF_PRIMES 172
#define RSA_R_MISSING_PRIVATE_KEY 179

typedef int (*RSA_cipher_fn)(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                             int padding);
/* Receives the whole key, so an implementation can use the primes and CRT numbers. The next type
   gets the exponent and modulus as bare numbers and knows nothing of the key. */
typedef int (*RSA_mod_exp_fn)(BIGNUM* r0, const BIGNUM* i, RSA* rsa, BN_CTX* ctx);
typedef int (*RSA_bn_mod_exp_fn)(BIGNUM* r, const BIGNUM* a, const BIGNUM* p, const BIGNUM* m,
                                 BN_CTX* ctx, BN_MONT_CTX* m_ctx);
/* Serves both the init and the finish slot of a method, so the compiler cannot tell a swapped pair
   apart. */
typedef int (*RSA_key_fn)(RSA* rsa);
/* The signature length goes out through a pointer here but comes in by value in the verify type.
   Both take a const key, although RSA_sign and RSA_verify take a non-const one. */
typedef int (*RSA_sign_fn)(int type, const unsigned char* m, unsigned int m_length,
                           unsigned char* sigret, unsigned int* siglen, const RSA* rsa);
typedef int (*RSA_verify_fn)(int dtype, const unsigned char* m, unsigned int m_length,
                             const unsigned char* sigbuf, unsigned int siglen, const RSA* rsa);
typedef int (*RSA_keygen_fn)(RSA* rsa, int bits, BIGNUM* e, BN_GENCB* cb);
typedef int (*RSA_multi_prime_keygen_fn)(RSA* rsa, int bits, int primes, BIGNUM* e, BN_GENCB* cb);

int ERR_load_RSA_strings(void);

/* Keys. */
RSA* RSA_new(void);
RSA* RSA_new_method(ENGINE* engine);
void RSA_free(RSA* r);
int RSA_up_ref(RSA* r);
const RSA_METHOD* RSA_get_method(const RSA* rsa);
int RSA_set_method(RSA* rsa, const RSA_METHOD* meth);
void RSA_set_default_method(const RSA_METHOD* meth);
const RSA_METHOD* RSA_get_default_method(void);
const RSA_METHOD* RSA_builtin_method(void);
const RSA_METHOD* RSA_null_method(void);
ENGINE* RSA_get0_engine(const RSA* r);
int RSA_set_ex_data(RSA* r, int idx, void* arg);
void* RSA_get_ex_data(const RSA* r, int idx);

/* Hands out const pointers through the output arguments and returns nothing, so a caller learns
   that a number is missing by looking at the pointer it receives. */
void RSA_get0_key(const RSA* r, const BIGNUM** n, const BIGNUM** e, const BIGNUM** d);
void RSA_get0_factors(const RSA* r, const BIGNUM** p, const BIGNUM** q);
void RSA_get0_crt_params(const RSA* r, const BIGNUM** dmp1, const BIGNUM** dmq1,
                         const BIGNUM** iqmp);
const BIGNUM* RSA_get0_n(const RSA* r);
const BIGNUM* RSA_get0_e(const RSA* r);
const BIGNUM* RSA_get0_d(const RSA* r);
const BIGNUM* RSA_get0_p(const RSA* r);
const BIGNUM* RSA_get0_q(const RSA* r);
const BIGNUM* RSA_get0_dmp1(const RSA* r);
const BIGNUM* RSA_get0_dmq1(const RSA* r);
const BIGNUM* RSA_get0_iqmp(const RSA* r);
/* The setters take non-const numbers while the getters return const ones, so a number read from
   one key cannot be passed straight into another without a cast; make a duplicate instead. */
int RSA_set0_key(RSA* r, BIGNUM* n, BIGNUM* e, BIGNUM* d);
int RSA_set0_factors(RSA* r, BIGNUM* p, BIGNUM* q);
int RSA_set0_crt_params(RSA* r, BIGNUM* dmp1, BIGNUM* dmq1, BIGNUM* iqmp);
int RSA_get_multi_prime_extra_count(const RSA* r);
/* The three arrays run in parallel: entry i of each belongs to the same extra prime, and pnum is
   the number of entries. */
int RSA_set0_multi_prime_params(RSA* r, BIGNUM* primes[], BIGNUM* exps[], BIGNUM* coeffs[],
                                int pnum);
/* No array size is passed, so the caller must first size the array from
   RSA_get_multi_prime_extra_count. The same holds for both arrays of the next function. */
int RSA_get0_multi_prime_factors(const RSA* r, const BIGNUM* primes[]);
int RSA_get0_multi_prime_crt_params(const RSA* r, const BIGNUM* exps[], const BIGNUM* coeffs[]);

int RSA_bits(const RSA* rsa);
/* Gives the modulus length in bytes, rounded up, where RSA_bits counts bits: 2048 bits give 256,
   and 1025 bits give 129. */
int RSA_size(const RSA* rsa);
int RSA_security_bits(const RSA* rsa);
int RSA_flags(const RSA* r);
int RSA_test_flags(const RSA* r, int flags);
void RSA_set_flags(RSA* r, int flags);
void RSA_clear_flags(RSA* r, int flags);
int RSA_get_version(RSA* r);

/* The output buffer comes without a size, so the caller has to guarantee the room; RSA_size gives
   the length of a full block. All four raw operations share this signature, which is also that of
   RSA_cipher_fn. */
int RSA_public_encrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                       int padding);
int RSA_private_encrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                        int padding);
int RSA_public_decrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                       int padding);
int RSA_private_decrypt(int flen, const unsigned char* from, unsigned char* to, RSA* rsa,
                        int padding);

/* Has no key-type argument, unlike EVP_PKEY_CTX_ctrl. Macros for settings shared by RSA and
   RSA-PSS contexts go through here, while the OAEP ones name EVP_PKEY_RSA explicitly. */
int RSA_pkey_ctx_ctrl(EVP_PKEY_CTX* ctx, int optype, int cmd, int p1, void* p2);

/* Controls of the RSA and RSA-PSS public-key contexts. */
#define EVP_PKEY_CTRL_RSA_PADDING (EVP_PKEY_ALG_CTRL + 1)
/* Command numbers are offsets from EVP_PKEY_ALG_CTRL, 1 to 13 in this block. Setters and getters
   have separate numbers, so a new command must take an offset not listed here. */
#define EVP_PKEY_CTRL_RSA_PSS_SALTLEN (EVP_PKEY_ALG_CTRL + 2)
#define EVP_PKEY_CTRL_RSA_KEYGEN_BITS (EVP_PKEY_ALG_CTRL + 3)
#define EVP_PKEY_CTRL_RSA_KEYGEN_PUBEXP (EVP_PKEY_ALG_CTRL + 4)
#define EVP_PKEY_CTRL_RSA_MGF1_MD (EVP_PKEY_ALG_CTRL + 5)
#define EVP_PKEY_CTRL_GET_RSA_PADDING (EVP_PKEY_ALG_CTRL + 6)
#define EVP_PKEY_CTRL_GET_RSA_PSS_SALTLEN (EVP_PKEY_ALG_CTRL + 7)
#define EVP_PKEY_CTRL_GET_RSA_MGF1_MD (EVP_PKEY_ALG_CTRL + 8)
#define EVP_PKEY_CTRL_RSA_OAEP_MD (EVP_PKEY_ALG_CTRL + 9)
#define EVP_PKEY_CTRL_RSA_OAEP_LABEL (EVP_PKEY_ALG_CTRL + 10)
#define EVP_PKEY_CTRL_GET_RSA_OAEP_MD (EVP_PKEY_ALG_CTRL + 11)
#define EVP_PKEY_CTRL_GET_RSA_OAEP_LABEL (EVP_PKEY_ALG_CTRL + 12)
#define EVP_PKEY_CTRL_RSA_KEYGEN_PRIMES (EVP_PKEY_ALG_CTRL + 13)

/* The operation argument -1 places no restriction on the operation; the macros below name the
   operations for which they make sense. */
#define EVP_PKEY_CTX_set_rsa_padding(ctx, pad) \
  RSA_pkey_ctx_ctrl(ctx, -1, EVP_PKEY_CTRL_RSA_PADDING, pad, NULL)
#define EVP_PKEY_CTX_get_rsa_padding(ctx, ppad) \
  RSA_pkey_ctx_ctrl(ctx, -1, EVP_PKEY_CTRL_GET_RSA_PADDING, 0, ppad)
/* Plain integers travel in p1 with p2 null, whereas the matching getter sends 0 in p1 and the
   address for the result in p2. The PSS_SALT codes can be given as len. */
#define EVP_PKEY_CTX_set_rsa_pss_saltlen(ctx, len) \
  RSA_pkey_ctx_ctrl(ctx, (EVP_PKEY_OP_SIGN | EVP_PKEY_OP_VERIFY), EVP_PKEY_CTRL_RSA_PSS_SALTLEN, len, NULL)
#define EVP_PKEY_CTX_get_rsa_pss_saltlen(ctx, plen) \
  RSA_pkey_ctx_ctrl(ctx, (EVP_PKEY_OP_SIGN | EVP_PKEY_OP_VERIFY), EVP_PKEY_CTRL_GET_RSA_PSS_SALTLEN, 0, plen)
#define EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, bits) \
  RSA_pkey_ctx_ctrl(ctx, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_RSA_KEYGEN_BITS, bits, NULL)
/* The exponent is a pointer and so goes in p2, unlike the bit count and the prime count, which fit
   in p1. */
#define EVP_PKEY_CTX_set_rsa_keygen_pubexp(ctx, pubexp) \
  RSA_pkey_ctx_ctrl(ctx, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_RSA_KEYGEN_PUBEXP, 0, pubexp)
#define EVP_PKEY_CTX_set_rsa_keygen_primes(ctx, primes) \
  RSA_pkey_ctx_ctrl(ctx, EVP_PKEY_OP_KEYGEN, EVP_PKEY_CTRL_RSA_KEYGEN_PRIMES, primes, NULL)
/* Allowed for signing as well as encryption because both PSS and OAEP build their masks with MGF1.
   The cast drops const from the digest pointer, and with it the compiler's type check on md. */
#define EVP_PKEY_CTX_set_rsa_mgf1_md(ctx, md) \
  RSA_pkey_ctx_ctrl(ctx, (EVP_PKEY_OP_TYPE_SIG | EVP_PKEY_OP_TYPE_CRYPT), EVP_PKEY_CTRL_RSA_MGF1_MD, 0, (void*)(md))
#define EVP_PKEY_CTX_get_rsa_mgf1_md(ctx, pmd) \
  RSA_pkey_ctx_ctrl(ctx, (EVP_PKEY_OP_TYPE_SIG | EVP_PKEY_OP_TYPE_CRYPT), EVP_PKEY_CTRL_GET_RSA_MGF1_MD, 0, (void*)(pmd))
/* OAEP is an encryption padding, hence the restriction to encryption-type operations and the fixed
   EVP_PKEY_RSA key type. */
#define EVP_PKEY_CTX_set_rsa_oaep_md(ctx, md) \
  EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_RSA, EVP_PKEY_OP_TYPE_CRYPT, EVP_PKEY_CTRL_RSA_OAEP_MD, 0, (void*)(md))
#define EVP_PKEY_CTX_get_rsa_oaep_md(ctx, pmd) \
  EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_RSA, EVP_PKEY_OP_TYPE_CRYPT, EVP_PKEY_CTRL_GET_RSA_OAEP_MD, 0, (void*)(pmd))
/* One call carries both halves of the label, its length in p1 and its address in p2. The cast
   accepts a pointer of whatever type, so a wrong one goes unnoticed. */
#define EVP_PKEY_CTX_set0_rsa_oaep_label(ctx, l, llen) \
  EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_RSA, EVP_PKEY_OP_TYPE_CRYPT, EVP_PKEY_CTRL_RSA_OAEP_LABEL, llen, (void*)(l))
#define EVP_PKEY_CTX_get0_rsa_oaep_label(ctx, l) \
  EVP_PKEY_CTX_ctrl(ctx, EVP_PKEY_RSA, EVP_PKEY_OP_TYPE_CRYPT, EVP_PKEY_CTRL_GET_RSA_OAEP_LABEL, 0, (void*)(l))

BN_BLINDING* RSA_setup_blinding(RSA* rsa, BN_CTX* ctx);
int RSA_blinding_on(RSA* rsa, BN_CTX* ctx);
void RSA_blinding_off(RSA* rsa);

/* Method records built by applications. */
RSA_METHOD* RSA_meth_new(const char* name, int flags);
void RSA_meth_free(RSA_METHOD* meth);
RSA_METHOD* RSA_meth_dup(const RSA_METHOD* meth);
const char* RSA_meth_get0_name(const RSA_METHOD* meth);
int RSA_meth_set1_name(RSA_METHOD* meth, const char* name);
int RSA_meth_get_flags(const RSA_METHOD* meth);
int RSA_meth_set_flags(RSA_METHOD* meth, int flags);
void* RSA_meth_get0_app_data(const RSA_METHOD* meth);
int RSA_meth_set0_app_data(RSA_METHOD* meth, void* app_data);
RSA_cipher_fn RSA_meth_get_pub_enc(const RSA_METHOD* meth);
/* The setters for the four cipher slots take the same function type, so installing a public
   operation in a private slot compiles without a warning. */
int RSA_meth_set_pub_enc(RSA_METHOD* meth, RSA_cipher_fn pub_enc);
RSA_cipher_fn RSA_meth_get_pub_dec(const RSA_METHOD* meth);
int RSA_meth_set_pub_dec(RSA_METHOD* meth, RSA_cipher_fn pub_dec);
RSA_cipher_fn RSA_meth_get_priv_enc(const RSA_METHOD* meth);
int RSA_meth_set_priv_enc(RSA_METHOD* meth, RSA_cipher_fn priv_enc);
RSA_cipher_fn RSA_meth_get_priv_dec(const RSA_METHOD* meth);
int RSA_meth_set_priv_dec(RSA_METHOD* meth, RSA_cipher_fn priv_dec);
RSA_mod_exp_fn RSA_meth_get_mod_exp(const RSA_METHOD* meth);
int RSA_meth_set_mod_exp(RSA_METHOD* meth, RSA_mod_exp_fn mod_exp);
/* This slot has a different type from mod_exp above: it is the plain modular power with an
   optional place for a Montgomery context, not the key-based operation. */
RSA_bn_mod_exp_fn RSA_meth_get_bn_mod_exp(const RSA_METHOD* meth);
int RSA_meth_set_bn_mod_exp(RSA_METHOD* meth, RSA_bn_mod_exp_fn bn_mod_exp);
RSA_key_fn RSA_meth_get_init(const RSA_METHOD* meth);
int RSA_meth_set_init(RSA_METHOD* meth, RSA_key_fn init);
RSA_key_fn RSA_meth_get_finish(const RSA_METHOD* meth);
int RSA_meth_set_finish(RSA_METHOD* meth, RSA_key_fn finish);
RSA_sign_fn RSA_meth_get_sign(const RSA_METHOD* meth);
int RSA_meth_set_sign(RSA_METHOD* meth, RSA_sign_fn sign);
RSA_verify_fn RSA_meth_get_verify(const RSA_METHOD* meth);
int RSA_meth_set_verify(RSA_METHOD* meth, RSA_verify_fn verify);
RSA_keygen_fn RSA_meth_get_keygen(const RSA_METHOD* meth);
int RSA_meth_set_keygen(RSA_METHOD* meth, RSA_keygen_fn keygen);
/* A separate slot from keygen because its function type has an additional count of primes. */
RSA_multi_prime_keygen_fn RSA_meth_get_multi_prime_keygen(const RSA_METHOD* meth);
int RSA_meth_set_multi_prime_keygen(RSA_METHOD* meth, RSA_multi_prime_keygen_fn keygen);

/* Paddings. */
int RSA_padding_add_PKCS1_type_1(unsigned char* to, int tlen, const unsigned char* f, int fl);
/* rsa_len is the full block size, while fl is the number of bytes actually passed in f. They can
   differ because the block starts with a zero byte, which is lost when the block is held as a
   number: with a 2048-bit key rsa_len is 256, but at most 255 bytes are significant. */
int RSA_padding_check_PKCS1_type_1(unsigned char* to, int tlen, const unsigned char* f, int fl,
                                   int rsa_len);
/* Padding takes at least RSA_PKCS1_PADDING_SIZE bytes, so a tlen of 256 leaves room for at most
   256 - 11 = 245 bytes of data. */
int RSA_padding_add_PKCS1_type_2(unsigned char* to, int tlen, const unsigned char* f, int fl);
int RSA_padding_check_PKCS1_type_2(unsigned char* to, int tlen, const unsigned char* f, int fl,
                                   int rsa_len);
int RSA_padding_add_SSLv23(unsigned char* to, int tlen, const unsigned char* f, int fl);
int RSA_padding_check_SSLv23(unsigned char* to, int tlen, const unsigned char* f, int fl,
                             int rsa_len);
int RSA_padding_add_none(unsigned char* to, int tlen, const unsigned char* f, int fl);
int RSA_padding_check_none(unsigned char* to, int tlen, const unsigned char* f, int fl,
                           int rsa_len);
int RSA_padding_add_X931(unsigned char* to, int tlen, const unsigned char* f, int fl);
int RSA_padding_check_X931(unsigned char* to, int tlen, const unsigned char* f, int fl,
                           int rsa_len);
/* X9.31 ends the block with a byte naming the digest, followed by 0xCC; this supplies that byte
   for a digest's nid. */
int RSA_X931_hash_id(int nid);
/* MGF1 hashes the seed with a rising counter and joins the results, cutting the last one to fit. A
   mask of 223 bytes with SHA-256 needs 7 digests of 32 bytes, 224 in total, and drops one byte. */
int PKCS1_MGF1(unsigned char* mask, long len, const unsigned char* seed, long seedlen,
               const EVP_MD* dgst);
int RSA_padding_add_PKCS1_OAEP(unsigned char* to, int tlen, const unsigned char* f, int fl,
                               const unsigned char* p, int pl);
int RSA_padding_check_PKCS1_OAEP(unsigned char* to, int tlen, const unsigned char* f, int fl,
                                 int rsa_len, const unsigned char* p, int pl);
/* OAEP costs two digest lengths plus 2 bytes: with SHA-256 and a tlen of 256, at most 256 - 66 =
   190 bytes fit. md sets this overhead; mgf1md affects the masking alone. */
int RSA_padding_add_PKCS1_OAEP_mgf1(unsigned char* to, int tlen, const unsigned char* from,
                                    int flen, const unsigned char* param, int plen,
                                    const EVP_MD* md, const EVP_MD* mgf1md);
/* The parameter num plays the part that rsa_len has in the other checks: the full block size, as
   opposed to flen. The label and both digests must match those used for encoding. */
int RSA_padding_check_PKCS1_OAEP_mgf1(unsigned char* to, int tlen, const unsigned char* from,
                                      int flen, int num, const unsigned char* param, int plen,
                                      const EVP_MD* md, const EVP_MD* mgf1md);

/* PSS encoding of a digest, and its check. */
int RSA_padding_add_PKCS1_PSS(RSA* rsa, unsigned char* EM, const unsigned char* mHash,
                              const EVP_MD* Hash, int sLen);
/* Neither EM nor mHash comes with a length: the first follows from the key and the second from
   Hash. For a 2048-bit key and SHA-256 the salt can be at most 256 - 32 - 2 = 222 bytes. */
int RSA_padding_add_PKCS1_PSS_mgf1(RSA* rsa, unsigned char* EM, const unsigned char* mHash,
                                   const EVP_MD* Hash, const EVP_MD* mgf1Hash, int sLen);
int RSA_verify_PKCS1_PSS(RSA* rsa, const unsigned char* mHash, const EVP_MD* Hash,
                         const unsigned char* EM, int sLen);
/* Takes the MGF1 digest separately; it must be the one used when encoding, or the unmasked block
   will not match. */
int RSA_verify_PKCS1_PSS_mgf1(RSA* rsa, const unsigned char* mHash, const EVP_MD* Hash,
                              const EVP_MD* mgf1Hash, const unsigned char* EM, int sLen);

/* PKCS#1 v1.5 signatures over a digest. */
int RSA_sign(int type, const unsigned char* m, unsigned int m_length, unsigned char* sigret,
             unsigned int* siglen, RSA* rsa);
/* m is a digest, not the message, and type names its algorithm. In PKCS#1 v1.5 the digest is
   wrapped with that algorithm's identifier: for SHA-256 this makes 19 + 32 = 51 bytes, so with 11
   bytes of padding the modulus needs at least 62 bytes. */
int RSA_verify(int type, const unsigned char* m, unsigned int m_length,
               const unsigned char* sigbuf, unsigned int siglen, RSA* rsa);
/* Wraps the digest in a bare OCTET STRING without an algorithm identifier, so its signatures are
   not interchangeable with those of RSA_sign. */
int RSA_sign_ASN1_OCTET_STRING(int type, const unsigned char* m, unsigned int m_length,
                               unsigned char* sigret, unsigned int* siglen, RSA* rsa);
int RSA_verify_ASN1_OCTET_STRING(int type, const unsigned char* m, unsigned int m_length,
                                 unsigned char* sigbuf, unsigned int siglen, RSA* rsa);

/* The PKCS#1 key structures. */
const ASN1_ITEM* RSAPrivateKey_item(void);
const ASN1_ITEM* RSAPublicKey_item(void);
/* The address of the read pointer is passed, so the function can move it. Give it a copy if the
   start of the buffer is needed later, for example to free it. */
RSA* d2i_RSAPrivateKey(RSA** a, const unsigned char** in, long len);
int i2d_RSAPrivateKey(const RSA* a, unsigned char** out);
RSA* d2i_RSAPublicKey(RSA** a, const unsigned char** in, long len);
int i2d_RSAPublicKey(const RSA* a, unsigned char** out);
RSA* RSAPrivateKey_dup(RSA* rsa);
/* The PKCS#1 public structure holds just the modulus and public exponent, so a copy made through
   it lacks the private numbers; use RSAPrivateKey_dup to keep them. */
RSA* RSAPublicKey_dup(RSA* rsa);

/* The PSS and OAEP parameter structures. */
const ASN1_ITEM* RSA_PSS_PARAMS_item(void);
RSA_PSS_PARAMS* RSA_PSS_PARAMS_new(void);
void RSA_PSS_PARAMS_free(RSA_PSS_PARAMS* a);
RSA_PSS_PARAMS* d2i_RSA_PSS_PARAMS(RSA_PSS_PARAMS** a, const unsigned char** in, long len);
int i2d_RSA_PSS_PARAMS(const RSA_PSS_PARAMS* a, unsigned char** out);
const ASN1_ITEM* RSA_OAEP_PARAMS_item(void);
RSA_OAEP_PARAMS* RSA_OAEP_PARAMS_new(void);
void RSA_OAEP_PARAMS_free(RSA_OAEP_PARAMS* a);
RSA_OAEP_PARAMS* d2i_RSA_OAEP_PARAMS(RSA_OAEP_PARAMS** a, const unsigned char** in, long len);
int i2d_RSA_OAEP_PARAMS(const RSA_OAEP_PARAMS* a, unsigned char** out);
const RSA_PSS_PARAMS* RSA_get0_pss_params(const RSA* r);

/* The key's text form, private numbers included. */
int RSA_print(BIO* bp, const RSA* r, int offset);

/* Key generation and checks. */
int RSA_generate_multi_prime_key(RSA* rsa, int bits, int primes, BIGNUM* e, BN_GENCB* cb);
/* Has no count of primes, unlike the function above; use that one for a key with more than two. */
int RSA_generate_key_ex(RSA* rsa, int bits, BIGNUM* e, BN_GENCB* cb);
/* Returns a new key instead of filling an existing one, and takes the exponent as a machine word,
   so RSA_F4 can be passed directly. Progress goes to a bare function pointer plus cb_arg rather
   than a BN_GENCB. */
RSA* RSA_generate_key(int bits, unsigned long e, void (*callback)(int, int, void*),
                      void* cb_arg);
int RSA_check_key_ex(const RSA* key, BN_GENCB* cb);
int RSA_check_key(const RSA* key);
/* The first four numbers are non-const and so can be written, while the X values are const inputs,
   which lets a caller supply fixed starting values and obtain repeatable primes. */
int RSA_X931_derive_ex(RSA* rsa, BIGNUM* p1, BIGNUM* p2, BIGNUM* q1, BIGNUM* q2,
                       const BIGNUM* Xp1, const BIGNUM* Xp2, const BIGNUM* Xp, const BIGNUM* Xq1,
                       const BIGNUM* Xq2, const BIGNUM* Xq, const BIGNUM* e, BN_GENCB* cb);
/* The exponent is const here, whereas RSA_generate_key_ex takes a non-const one; a const number
   accepted by this function cannot be passed there unchanged. */
int RSA_X931_generate_key_ex(RSA* rsa, int bits, const BIGNUM* e, BN_GENCB* cb);

#ifdef __cplusplus
}
#endif

#endif
