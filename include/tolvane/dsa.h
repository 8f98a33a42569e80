/* DSA: key records, methods, signatures, parameter and key generation and
   the DER forms of keys and signatures. */
#ifndef TOLVANE_DSA_H
#define TOLVANE_DSA_H

#include "tolvane/types.h"
#include "tolvane/bn.h"
#include "tolvane/crypto.h"
#include "tolvane/dh.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Offers DSA through records whose fields are not visible here. The numbers p, q and g are needed
   before a key can be generated, and the key before a signature can be made. Signing has two
   levels: DSA_do_sign and DSA_do_verify work with a DSA_SIG holding r and s, while DSA_sign and
   DSA_verify work with encoded bytes. The DSA_METHOD callbacks follow the DSA_SIG level, so a
   replacement method deals with numbers and not with encodings. */
typedef struct dsa_method DSA_METHOD;
typedef struct DSA_SIG_st DSA_SIG;

#define DSA_FLAG_CACHE_MONT_P 0x01
#define TOLVANE_DSA_MAX_MODULUS_BITS 10000

/* Controls of the DSA key method. */
#define EVP_PKEY_CTRL_DSA_PARAMGEN_BITS (0x1000 + 1)
/* 0x1002 is also EVP_PKEY_CTRL_DH_PARAMGEN_GENERATOR and EVP_PKEY_CTRL_EC_PARAM_ENC, so the
   control has to be sent together with the DSA key type. */
#define EVP_PKEY_CTRL_DSA_PARAMGEN_Q_BITS (0x1000 + 2)
#define EVP_PKEY_CTRL_DSA_PARAMGEN_MD (0x1000 + 3)

/* Function codes. */
#define DSA_F_DSAPARAMS_PRINT 100
#define DSA_F_DSAPARAMS_PRINT_FP 101
#define DSA_F_DSA_SIG_NEW 102
#define DSA_F_DSA_NEW_METHOD 103
#define DSA_F_PKEY_DSA_CTRL_STR 104
#define DSA_F_DSA_PRINT_FP 105
#define DSA_F_DSA_SIGN 106
#define DSA_F_DSA_SIGN_SETUP 107
/* The numbers jump, here from 107 to 112 and later from 113 to 115 and from 122 to 125, so a code
   cannot be derived from its position in the list. */
#define DSA_F_DSA_DO_SIGN 112
#define DSA_F_DSA_DO_VERIFY 113
#define DSA_F_DSA_PRIV_DECODE 115
#define DSA_F_DSA_PRIV_ENCODE 116
#define DSA_F_DSA_PUB_DECODE 117
#define DSA_F_DSA_PUB_ENCODE 118
#define DSA_F_DSA_PARAM_DECODE 119
#define DSA_F_PKEY_DSA_CTRL 120
#define DSA_F_PKEY_DSA_KEYGEN 121
#define DSA_F_OLD_DSA_PRIV_DECODE 122
#define DSA_F_DSA_BUILTIN_PARAMGEN 125
#define DSA_F_DSA_BUILTIN_PARAMGEN2 126
#define DSA_F_DSA_METH_DUP 127
#define DSA_F_DSA_METH_NEW 128
#define DSA_F_DSA_METH_SET1_NAME 129

/* Reason codes. */
#define DSA_R_MISSING_PARAMETERS 101
#define DSA_R_BAD_Q_VALUE 102
#define DSA_R_MODULUS_TOO_LARGE 103
#define DSA_R_DECODE_ERROR 104
#define DSA_R_PARAMETER_ENCODING_ERROR 105
#define DSA_R_INVALID_DIGEST_TYPE 106
#define DSA_R_NO_PARAMETERS_SET 107
#define DSA_R_BN_DECODE_ERROR 108
#define DSA_R_BN_ERROR 109
#define DSA_R_SEED_LEN_SMALL 110
#define DSA_R_MISSING_PRIVATE_KEY 111
#define DSA_R_INVALID_PARAMETERS 112
#define DSA_R_Q_NOT_PRIME 113

int ERR_load_DSA_strings(void);

const DSA_METHOD* DSA_builtin_method(void);
void DSA_set_default_method(const DSA_METHOD* meth);
const DSA_METHOD* DSA_get_default_method(void);
int DSA_set_method(DSA* dsa, const DSA_METHOD* meth);
const DSA_METHOD* DSA_get_method(DSA* dsa);
DSA* DSA_new(void);
DSA* DSA_new_method(ENGINE* engine);
void DSA_free(DSA* dsa);
int DSA_up_ref(DSA* dsa);
ENGINE* DSA_get0_engine(DSA* dsa);
int DSA_set_ex_data(DSA* dsa, int idx, void* arg);
void* DSA_get_ex_data(DSA* dsa, int idx);

void DSA_get0_pqg(const DSA* dsa, const BIGNUM** p, const BIGNUM** q, const BIGNUM** g);
int DSA_set0_pqg(DSA* dsa, BIGNUM* p, BIGNUM* q, BIGNUM* g);
void DSA_get0_key(const DSA* dsa, const BIGNUM** pub_key, const BIGNUM** priv_key);
int DSA_set0_key(DSA* dsa, BIGNUM* pub_key, BIGNUM* priv_key);
const BIGNUM* DSA_get0_p(const DSA* dsa);
const BIGNUM* DSA_get0_q(const DSA* dsa);
const BIGNUM* DSA_get0_g(const DSA* dsa);
const BIGNUM* DSA_get0_pub_key(const DSA* dsa);
const BIGNUM* DSA_get0_priv_key(const DSA* dsa);

int DSA_bits(const DSA* dsa);
int DSA_security_bits(const DSA* dsa);
/* With a 256-bit q, r and s take at most 33 content bytes each in DER, the extra one being a zero
   that keeps the integer positive. Two header bytes per integer and two for the sequence make 35 +
   35 + 2 = 72 bytes. */
int DSA_size(const DSA* dsa);
int DSA_test_flags(const DSA* dsa, int flags);
void DSA_set_flags(DSA* dsa, int flags);
void DSA_clear_flags(DSA* dsa, int flags);
DH* DSA_dup_DH(const DSA* dsa);

DSA_SIG* DSA_SIG_new(void);
void DSA_SIG_free(DSA_SIG* sig);
void DSA_SIG_get0(const DSA_SIG* sig, const BIGNUM** pr, const BIGNUM** ps);
int DSA_SIG_set0(DSA_SIG* sig, BIGNUM* r, BIGNUM* s);
int i2d_DSA_SIG(const DSA_SIG* sig, unsigned char** out);
DSA_SIG* d2i_DSA_SIG(DSA_SIG** sig, const unsigned char** in, long len);

DSA_SIG* DSA_do_sign(const unsigned char* dgst, int dlen, DSA* dsa);
int DSA_do_verify(const unsigned char* dgst, int dgst_len, DSA_SIG* sig, DSA* dsa);
/* kinvp receives the inverse of the per-signature secret k, and rp receives r = (g^k mod p) mod q.
   Neither depends on the message, which is why this can run ahead of signing. A pair must serve
   one signature: two signatures with the same k let the private key be solved from their
   equations. */
int DSA_sign_setup(DSA* dsa, BN_CTX* ctx, BIGNUM** kinvp, BIGNUM** rp);
/* siglen is an output and gives no capacity, so sig must already have room for the longest
   encoding. In DSA_verify siglen is a plain int input. */
int DSA_sign(int type, const unsigned char* dgst, int dlen, unsigned char* sig,
             unsigned int* siglen, DSA* dsa);
int DSA_verify(int type, const unsigned char* dgst, int dgst_len, const unsigned char* sigbuf,
               int siglen, DSA* dsa);

/* Works on the dsa passed in and returns an int, whereas DSA_generate_parameters returns a DSA
   pointer and takes a bare callback with cb_arg in place of a BN_GENCB. counter_ret and h_ret are
   outputs; together with the seed, such values let others repeat the search for p, q and g. */
int DSA_generate_parameters_ex(DSA* dsa, int bits, const unsigned char* seed, int seed_len,
                               int* counter_ret, unsigned long* h_ret, BN_GENCB* cb);
DSA* DSA_generate_parameters(int bits, unsigned char* seed, int seed_len, int* counter_ret,
                             unsigned long* h_ret, void (*callback)(int, int, void*),
                             void* cb_arg);
int DSA_generate_key(DSA* dsa);

DSA* d2i_DSAPrivateKey(DSA** a, const unsigned char** in, long len);
int i2d_DSAPrivateKey(const DSA* a, unsigned char** out);
DSA* d2i_DSAPublicKey(DSA** a, const unsigned char** in, long len);
int i2d_DSAPublicKey(const DSA* a, unsigned char** out);
DSA* d2i_DSAparams(DSA** a, const unsigned char** in, long len);
int i2d_DSAparams(const DSA* a, unsigned char** out);
DSA* DSAparams_dup(DSA* dsa);
int DSA_print(BIO* bp, const DSA* x, int off);
int DSAparams_print(BIO* bp, const DSA* x);

DSA_METHOD* DSA_meth_new(const char* name, int flags);
DSA_METHOD* DSA_meth_dup(const DSA_METHOD* meth);
void DSA_meth_free(DSA_METHOD* meth);
const char* DSA_meth_get0_name(const DSA_METHOD* meth);
int DSA_meth_set1_name(DSA_METHOD* meth, const char* name);
int DSA_meth_get_flags(const DSA_METHOD* meth);
int DSA_meth_set_flags(DSA_METHOD* meth, int flags);
void* DSA_meth_get0_app_data(const DSA_METHOD* meth);
int DSA_meth_set0_app_data(DSA_METHOD* meth, void* app_data);
/* The inner parentheses hold the getter's own parameter; the trailing list belongs to the callback
   it returns. That callback yields a DSA_SIG pointer, as DSA_do_sign does. */
DSA_SIG* (*DSA_meth_get_sign(const DSA_METHOD* meth))(const unsigned char*, int, DSA*);
int DSA_meth_set_sign(DSA_METHOD* meth, DSA_SIG* (*sign)(const unsigned char*, int, DSA*));
int (*DSA_meth_get_sign_setup(const DSA_METHOD* meth))(DSA*, BN_CTX*, BIGNUM**, BIGNUM**);
int DSA_meth_set_sign_setup(DSA_METHOD* meth,
                            int (*sign_setup)(DSA*, BN_CTX*, BIGNUM**, BIGNUM**));
int (*DSA_meth_get_verify(const DSA_METHOD* meth))(const unsigned char*, int, DSA_SIG*, DSA*);
int DSA_meth_set_verify(DSA_METHOD* meth,
                        int (*verify)(const unsigned char*, int, DSA_SIG*, DSA*));
int (*DSA_meth_get_mod_exp(const DSA_METHOD* meth))(DSA*, BIGNUM*, const BIGNUM*, const BIGNUM*,
                                                      const BIGNUM*, const BIGNUM*,
                                                      const BIGNUM*, BN_CTX*, BN_MONT_CTX*);
/* The five const numbers fit the two bases, two exponents and modulus of g^u1 * y^u2 mod p, the
   product that DSA verification needs. They share one type, so the compiler cannot detect swapped
   arguments. */
int DSA_meth_set_mod_exp(DSA_METHOD* meth,
                         int (*mod_exp)(DSA*, BIGNUM*, const BIGNUM*, const BIGNUM*,
                                        const BIGNUM*, const BIGNUM*, const BIGNUM*, BN_CTX*,
                                        BN_MONT_CTX*));
int (*DSA_meth_get_bn_mod_exp(const DSA_METHOD* meth))(DSA*, BIGNUM*, const BIGNUM*,
                                                         const BIGNUM*, const BIGNUM*, BN_CTX*,
                                                         BN_MONT_CTX*);
int DSA_meth_set_bn_mod_exp(DSA_METHOD* meth,
                            int (*bn_mod_exp)(DSA*, BIGNUM*, const BIGNUM*, const BIGNUM*,
                                              const BIGNUM*, BN_CTX*, BN_MONT_CTX*));
int (*DSA_meth_get_init(const DSA_METHOD* meth))(DSA*);
int DSA_meth_set_init(DSA_METHOD* meth, int (*init)(DSA*));
int (*DSA_meth_get_finish(const DSA_METHOD* meth))(DSA*);
int DSA_meth_set_finish(DSA_METHOD* meth, int (*finish)(DSA*));
int (*DSA_meth_get_paramgen(const DSA_METHOD* meth))(DSA*, int, const unsigned char*, int, int*,
                                                       unsigned long*, BN_GENCB*);
/* Same parameter order as DSA_generate_parameters_ex: the first int is the bit count, and the one
   after the seed pointer is the seed length. */
int DSA_meth_set_paramgen(DSA_METHOD* meth,
                          int (*paramgen)(DSA*, int, const unsigned char*, int, int*,
                                          unsigned long*, BN_GENCB*));
int (*DSA_meth_get_keygen(const DSA_METHOD* meth))(DSA*);
int DSA_meth_set_keygen(DSA_METHOD* meth, int (*keygen)(DSA*));

#ifdef __cplusplus
}
#endif

#endif
