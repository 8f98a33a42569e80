/* Diffie-Hellman: key records, methods, key agreement, parameters and the
   named groups. */
#ifndef TOLVANE_DH_H
#define TOLVANE_DH_H

#include "tolvane/types.h"
#include "tolvane/bn.h"
#include "tolvane/crypto.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares a C interface around a DH record and a DH_METHOD whose fields are not defined here, so
   callers work through functions. The parameters come first, by generation, by group name, by
   decoding or through DH_set0_pqg, since both public values and shared secrets are computed modulo
   p. A key is then generated or set, and DH_compute_key combines it with the peer's public value.
   A DH_METHOD holds callbacks whose signatures mirror the public calls. The DH_check calls report
   their findings as bit flags. */
typedef struct dh_method DH_METHOD;

#define DH_FLAG_CACHE_MONT_P 0x01
#define TOLVANE_DH_MAX_MODULUS_BITS 10000

#define DH_GENERATOR_2 2
#define DH_GENERATOR_5 5

/* Parameter-check flags. */
#define DH_CHECK_P_NOT_PRIME 0x01
/* Separate bits, so one int can carry several findings: 0x01 | 0x08 = 0x09 means that p is not
   prime and the generator is unsuitable. Test with &, since == would miss combinations. */
#define DH_CHECK_P_NOT_SAFE_PRIME 0x02
#define DH_UNABLE_TO_CHECK_GENERATOR 0x04
#define DH_NOT_SUITABLE_GENERATOR 0x08
#define DH_CHECK_Q_NOT_PRIME 0x10
#define DH_CHECK_INVALID_Q_VALUE 0x20
#define DH_CHECK_INVALID_J_VALUE 0x40

/* Public-value check flags. */
#define DH_CHECK_PUBKEY_TOO_SMALL 0x01
/* These values overlap the parameter flags: 0x01 is DH_CHECK_P_NOT_PRIME there and
   DH_CHECK_PUBKEY_TOO_SMALL here. A codes word can be read only if you know which check filled it. */
#define DH_CHECK_PUBKEY_TOO_LARGE 0x02
#define DH_CHECK_PUBKEY_INVALID 0x04

/* Controls of the DH and X9.42 DH key methods. */
#define DH_PARAMGEN_TYPE_GENERATOR 0
#define DH_PARAMGEN_TYPE_FIPS_186_2 1
#define DH_PARAMGEN_TYPE_FIPS_186_4 2
#define EVP_PKEY_DH_KDF_NONE 1
#define EVP_PKEY_DH_KDF_X9_42 2
/* The codes start at 0x1001 and overlap those of other key types: 0x1001 is also
   EVP_PKEY_CTRL_DSA_PARAMGEN_BITS and EVP_PKEY_CTRL_EC_PARAMGEN_CURVE_NID. The number has a
   meaning only together with the key type. */
#define EVP_PKEY_CTRL_DH_PARAMGEN_PRIME_LEN (0x1000 + 1)
#define EVP_PKEY_CTRL_DH_PARAMGEN_GENERATOR (0x1000 + 2)
#define EVP_PKEY_CTRL_DH_RFC5114 (0x1000 + 3)
#define EVP_PKEY_CTRL_DH_PARAMGEN_SUBPRIME_LEN (0x1000 + 4)
#define EVP_PKEY_CTRL_DH_PARAMGEN_TYPE (0x1000 + 5)
#define EVP_PKEY_CTRL_DH_KDF_TYPE (0x1000 + 6)
#define EVP_PKEY_CTRL_DH_KDF_MD (0x1000 + 7)
#define EVP_PKEY_CTRL_GET_DH_KDF_MD (0x1000 + 8)
#define EVP_PKEY_CTRL_DH_KDF_OUTLEN (0x1000 + 9)
#define EVP_PKEY_CTRL_GET_DH_KDF_OUTLEN (0x1000 + 10)
#define EVP_PKEY_CTRL_DH_KDF_UKM (0x1000 + 11)
#define EVP_PKEY_CTRL_GET_DH_KDF_UKM (0x1000 + 12)
#define EVP_PKEY_CTRL_DH_KDF_OID (0x1000 + 13)
#define EVP_PKEY_CTRL_GET_DH_KDF_OID (0x1000 + 14)
#define EVP_PKEY_CTRL_DH_NID (0x1000 + 15)
#define EVP_PKEY_CTRL_DH_PAD (0x1000 + 16)

/* Function codes. */
#define DH_F_DO_DH_PRINT 100
#define DH_F_DHPARAMS_PRINT_FP 101
#define DH_F_COMPUTE_KEY 102
#define DH_F_GENERATE_KEY 103
#define DH_F_DH_NEW_BY_NID 104
#define DH_F_DH_NEW_METHOD 105
#define DH_F_DH_BUILTIN_GENPARAMS 106
#define DH_F_DH_PARAM_DECODE 107
#define DH_F_DH_PUB_DECODE 108
#define DH_F_DH_PUB_ENCODE 109
#define DH_F_DH_PRIV_DECODE 110
#define DH_F_DH_PRIV_ENCODE 111
#define DH_F_PKEY_DH_DERIVE 112
#define DH_F_PKEY_DH_KEYGEN 113
#define DH_F_DH_CMS_DECRYPT 114
#define DH_F_DH_CMS_SET_PEERKEY 115
#define DH_F_DH_CMS_SET_SHARED_INFO 116
#define DH_F_DH_METH_DUP 117
#define DH_F_DH_METH_NEW 118
#define DH_F_DH_METH_SET1_NAME 119
#define DH_F_PKEY_DH_CTRL_STR 120
#define DH_F_DH_CHECK_EX 121
#define DH_F_DH_CHECK_PARAMS_EX 122
#define DH_F_DH_CHECK_PUB_KEY_EX 123
#define DH_F_DH_PKEY_PUBLIC_CHECK 124
#define DH_F_PKEY_DH_INIT 125

/* Reason codes. */
#define DH_R_NO_PRIVATE_VALUE 100
#define DH_R_BAD_GENERATOR 101
#define DH_R_INVALID_PUBKEY 102
#define DH_R_MODULUS_TOO_LARGE 103
#define DH_R_DECODE_ERROR 104
#define DH_R_PARAMETER_ENCODING_ERROR 105
#define DH_R_BN_ERROR 106
#define DH_R_NO_PARAMETERS_SET 107
#define DH_R_KEYS_NOT_SET 108
#define DH_R_BN_DECODE_ERROR 109
#define DH_R_INVALID_PARAMETER_NAME 110
#define DH_R_PEER_KEY_ERROR 111
#define DH_R_KDF_PARAMETER_ERROR 112
#define DH_R_SHARED_INFO_ERROR 113
#define DH_R_INVALID_PARAMETER_NID 114
/* Reasons 115 to 124 name the conditions of the check flags but in another order, so a reason
   cannot be computed from a bit: 0x40 for J is 115, while 0x01 for P_NOT_PRIME is 117. */
#define DH_R_CHECK_INVALID_J_VALUE 115
#define DH_R_CHECK_INVALID_Q_VALUE 116
#define DH_R_CHECK_P_NOT_PRIME 117
#define DH_R_CHECK_P_NOT_SAFE_PRIME 118
#define DH_R_CHECK_Q_NOT_PRIME 119
#define DH_R_NOT_SUITABLE_GENERATOR 120
#define DH_R_UNABLE_TO_CHECK_GENERATOR 121
#define DH_R_CHECK_PUBKEY_INVALID 122
#define DH_R_CHECK_PUBKEY_TOO_LARGE 123
#define DH_R_CHECK_PUBKEY_TOO_SMALL 124
#define DH_R_MISSING_PUBKEY 125

int ERR_load_DH_strings(void);

const DH_METHOD* DH_builtin_method(void);
void DH_set_default_method(const DH_METHOD* meth);
const DH_METHOD* DH_get_default_method(void);
int DH_set_method(DH* dh, const DH_METHOD* meth);
DH* DH_new_method(ENGINE* engine);
DH* DH_new(void);
void DH_free(DH* dh);
int DH_up_ref(DH* dh);
ENGINE* DH_get0_engine(DH* dh);
int DH_set_ex_data(DH* dh, int idx, void* arg);
void* DH_get_ex_data(DH* dh, int idx);

void DH_get0_pqg(const DH* dh, const BIGNUM** p, const BIGNUM** q, const BIGNUM** g);
int DH_set0_pqg(DH* dh, BIGNUM* p, BIGNUM* q, BIGNUM* g);
void DH_get0_key(const DH* dh, const BIGNUM** pub_key, const BIGNUM** priv_key);
int DH_set0_key(DH* dh, BIGNUM* pub_key, BIGNUM* priv_key);
const BIGNUM* DH_get0_p(const DH* dh);
const BIGNUM* DH_get0_q(const DH* dh);
const BIGNUM* DH_get0_g(const DH* dh);
const BIGNUM* DH_get0_priv_key(const DH* dh);
const BIGNUM* DH_get0_pub_key(const DH* dh);
long DH_get_length(const DH* dh);
int DH_set_length(DH* dh, long length);

int DH_bits(const DH* dh);
int DH_size(const DH* dh);
int DH_security_bits(const DH* dh);
int DH_test_flags(const DH* dh, int flags);
void DH_set_flags(DH* dh, int flags);
void DH_clear_flags(DH* dh, int flags);

int DH_generate_key(DH* dh);
/* The shared value is pub_key raised to the private key modulo p. No buffer size is passed, so key
   must already have room for a value as long as p: 256 bytes for a 2048-bit modulus. */
int DH_compute_key(unsigned char* key, const BIGNUM* pub_key, DH* dh);
/* Same signature as DH_compute_key, so the compiler cannot catch a mix-up. Length matters because
   a secret can be shorter than p: under a 2048-bit modulus a value below 2^2040 fits in 255 bytes,
   and both sides must feed identical bytes to a key derivation. */
int DH_compute_key_padded(unsigned char* key, const BIGNUM* pub_key, DH* dh);

int DH_generate_parameters_ex(DH* dh, int prime_len, int generator, BN_GENCB* cb);
DH* DH_generate_parameters(int prime_len, int generator, void (*callback)(int, int, void*),
                           void* cb_arg);
int DH_check_params(const DH* dh, int* ret);
int DH_check_params_ex(const DH* dh);
/* Two results come back, the int return and the flag word written through codes, so callers need
   to look at both. DH_check_ex has no output pointer. */
int DH_check(const DH* dh, int* codes);
int DH_check_ex(const DH* dh);
int DH_check_pub_key(const DH* dh, const BIGNUM* pub_key, int* codes);
int DH_check_pub_key_ex(const DH* dh, const BIGNUM* pub_key);

DH* DH_get_1024_160(void);
DH* DH_get_2048_224(void);
DH* DH_get_2048_256(void);
DH* DH_new_by_nid(int nid);
int DH_get_nid(const DH* dh);

const ASN1_ITEM* DHparams_item(void);
DH* d2i_DHparams(DH** a, const unsigned char** in, long len);
int i2d_DHparams(const DH* a, unsigned char** out);
DH* d2i_DHxparams(DH** a, const unsigned char** in, long len);
int i2d_DHxparams(const DH* a, unsigned char** out);
DH* DHparams_dup(DH* dh);
int DHparams_print(BIO* bp, const DH* x);

/* X9.42 hashes Z with a block that holds a counter and key_oid, then repeats with the next counter
   until outlen is filled. With a 20-byte digest, 24 output bytes take two rounds, 20 from the
   first and 4 from the second. */
int DH_KDF_X9_42(unsigned char* out, size_t outlen, const unsigned char* Z, size_t Zlen,
                 ASN1_OBJECT* key_oid, const unsigned char* ukm, size_t ukmlen, const EVP_MD* md);

DH_METHOD* DH_meth_new(const char* name, int flags);
DH_METHOD* DH_meth_dup(const DH_METHOD* meth);
void DH_meth_free(DH_METHOD* meth);
const char* DH_meth_get0_name(const DH_METHOD* meth);
int DH_meth_set1_name(DH_METHOD* meth, const char* name);
int DH_meth_get_flags(const DH_METHOD* meth);
int DH_meth_set_flags(DH_METHOD* meth, int flags);
void* DH_meth_get0_app_data(const DH_METHOD* meth);
int DH_meth_set0_app_data(DH_METHOD* meth, void* app_data);
int (*DH_meth_get_generate_key(const DH_METHOD* meth))(DH*);
int DH_meth_set_generate_key(DH_METHOD* meth, int (*generate_key)(DH*));
int (*DH_meth_get_compute_key(const DH_METHOD* meth))(unsigned char*, const BIGNUM*, DH*);
int DH_meth_set_compute_key(DH_METHOD* meth,
                            int (*compute_key)(unsigned char*, const BIGNUM*, DH*));
int (*DH_meth_get_bn_mod_exp(const DH_METHOD* meth))(const DH*, BIGNUM*, const BIGNUM*,
                                                       const BIGNUM*, const BIGNUM*, BN_CTX*,
                                                       BN_MONT_CTX*);
int DH_meth_set_bn_mod_exp(DH_METHOD* meth,
                           int (*bn_mod_exp)(const DH*, BIGNUM*, const BIGNUM*, const BIGNUM*,
                                             const BIGNUM*, BN_CTX*, BN_MONT_CTX*));
int (*DH_meth_get_init(const DH_METHOD* meth))(DH*);
int DH_meth_set_init(DH_METHOD* meth, int (*init)(DH*));
int (*DH_meth_get_finish(const DH_METHOD* meth))(DH*);
int DH_meth_set_finish(DH_METHOD* meth, int (*finish)(DH*));
int (*DH_meth_get_generate_params(const DH_METHOD* meth))(DH*, int, int, BN_GENCB*);
/* The callback has the shape of DH_generate_parameters_ex: the first int is the prime length, the
   second the generator. Swapping them still compiles. */
int DH_meth_set_generate_params(DH_METHOD* meth,
                                int (*generate_params)(DH*, int, int, BN_GENCB*));

#ifdef __cplusplus
}
#endif

#endif
