/* Key derivation through public-key contexts: HKDF, scrypt and the TLS PRF,
 * with the controls their contexts take and the KDF error codes. */
#ifndef TOLVANE_KDF_H
#define TOLVANE_KDF_H

#include "tolvane/evp.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The TLS PRF, HKDF and scrypt commands share one run of offsets, 0 to 13, with no number used
   twice, so a command meant for one algorithm cannot be taken for another's. A new command needs
   an offset outside that run. */
#define EVP_PKEY_CTRL_TLS_MD (EVP_PKEY_ALG_CTRL)
#define EVP_PKEY_CTRL_TLS_SECRET (EVP_PKEY_ALG_CTRL + 1)
#define EVP_PKEY_CTRL_TLS_SEED (EVP_PKEY_ALG_CTRL + 2)
#define EVP_PKEY_CTRL_HKDF_MD (EVP_PKEY_ALG_CTRL + 3)
#define EVP_PKEY_CTRL_HKDF_SALT (EVP_PKEY_ALG_CTRL + 4)
#define EVP_PKEY_CTRL_HKDF_KEY (EVP_PKEY_ALG_CTRL + 5)
#define EVP_PKEY_CTRL_HKDF_INFO (EVP_PKEY_ALG_CTRL + 6)
#define EVP_PKEY_CTRL_HKDF_MODE (EVP_PKEY_ALG_CTRL + 7)
#define EVP_PKEY_CTRL_PASS (EVP_PKEY_ALG_CTRL + 8)
#define EVP_PKEY_CTRL_SCRYPT_SALT (EVP_PKEY_ALG_CTRL + 9)
#define EVP_PKEY_CTRL_SCRYPT_N (EVP_PKEY_ALG_CTRL + 10)
#define EVP_PKEY_CTRL_SCRYPT_R (EVP_PKEY_ALG_CTRL + 11)
#define EVP_PKEY_CTRL_SCRYPT_P (EVP_PKEY_ALG_CTRL + 12)
#define EVP_PKEY_CTRL_SCRYPT_MAXMEM_BYTES (EVP_PKEY_ALG_CTRL + 13)

/* Passed as the integer argument of EVP_PKEY_CTRL_HKDF_MODE. With expand only, HKDF skips the step
   that uses the salt, and the key must already be a pseudorandom key. */
#define EVP_PKEY_HKDEF_MODE_EXTRACT_AND_EXPAND 0
#define EVP_PKEY_HKDEF_MODE_EXTRACT_ONLY 1
#define EVP_PKEY_HKDEF_MODE_EXPAND_ONLY 2

/* The digest travels in the pointer argument and the integer one stays 0. The cast drops const,
   which lets a const EVP_MD pointer through. The macro's value is the result of the control call,
   so a caller can test it. */
#define EVP_PKEY_CTX_set_tls1_prf_md(pctx, md) \
  EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_TLS_MD, 0, (void*)(md))
/* Byte strings go as a pair: length in the integer argument, address in the pointer. */
#define EVP_PKEY_CTX_set1_tls1_prf_secret(pctx, sec, seclen) \
  EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_TLS_SECRET, seclen, (void*)(sec))
#define EVP_PKEY_CTX_add1_tls1_prf_seed(pctx, seed, seedlen) \
  EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_TLS_SEED, seedlen, (void*)(seed))
#define EVP_PKEY_CTX_set_hkdf_md(pctx, md) \
  EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_HKDF_MD, 0, (void*)(md))
#define EVP_PKEY_CTX_set1_hkdf_salt(pctx, salt, saltlen) \
  EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_HKDF_SALT, saltlen, (void*)(salt))
#define EVP_PKEY_CTX_set1_hkdf_key(pctx, key, keylen) \
  EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_HKDF_KEY, keylen, (void*)(key))
#define EVP_PKEY_CTX_add1_hkdf_info(pctx, info, infolen) \
  EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_HKDF_INFO, infolen, (void*)(info))
/* The reverse of the digest controls: the value is the integer and the pointer is unused. */
#define EVP_PKEY_CTX_hkdf_mode(pctx, mode) \
  EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_HKDF_MODE, mode, NULL)
#define EVP_PKEY_CTX_set1_pbe_pass(pctx, pass, passlen) \
  EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_PASS, passlen, (void*)(pass))
#define EVP_PKEY_CTX_set1_scrypt_salt(pctx, salt, saltlen) \
  EVP_PKEY_CTX_ctrl(pctx, -1, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_SCRYPT_SALT, saltlen, (void*)(salt))
/* The scrypt numbers take the uint64 call because they can outgrow an int: a memory limit of 4 GiB
   is 2^32. */
#define EVP_PKEY_CTX_set_scrypt_N(pctx, n) \
  EVP_PKEY_CTX_ctrl_uint64(pctx, -1, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_SCRYPT_N, n)
#define EVP_PKEY_CTX_set_scrypt_r(pctx, r) \
  EVP_PKEY_CTX_ctrl_uint64(pctx, -1, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_SCRYPT_R, r)
#define EVP_PKEY_CTX_set_scrypt_p(pctx, p) \
  EVP_PKEY_CTX_ctrl_uint64(pctx, -1, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_SCRYPT_P, p)
/* The limit has to leave room for scrypt's main table of 128 * N * r bytes: N = 16384 and r = 8
   need 16777216 bytes, or 16 MiB, before the smaller buffers. */
#define EVP_PKEY_CTX_set_scrypt_maxmem_bytes(pctx, maxmem_bytes) \
  EVP_PKEY_CTX_ctrl_uint64(pctx, -1, EVP_PKEY_OP_DERIVE, EVP_PKEY_CTRL_SCRYPT_MAXMEM_BYTES, maxmem_bytes)

/* Function codes and the reason codes below are separate series that both start at 100, so 100 is
   either KDF_F_PKEY_TLS1_PRF_CTRL_STR or KDF_R_INVALID_DIGEST, depending on the field it is read
   from. */
#define KDF_F_PKEY_TLS1_PRF_CTRL_STR 100
#define KDF_F_PKEY_TLS1_PRF_DERIVE 101
#define KDF_F_PKEY_HKDF_DERIVE 102
#define KDF_F_PKEY_HKDF_CTRL_STR 103
#define KDF_F_PKEY_SCRYPT_CTRL_STR 104
#define KDF_F_PKEY_SCRYPT_CTRL_UINT64 105
#define KDF_F_PKEY_SCRYPT_INIT 106
#define KDF_F_PKEY_SCRYPT_SET_MEMBUF 107
#define KDF_F_PKEY_HKDF_INIT 108
#define KDF_F_PKEY_SCRYPT_DERIVE 109
#define KDF_F_PKEY_TLS1_PRF_INIT 110
#define KDF_F_TLS1_PRF_ALG 111

#define KDF_R_INVALID_DIGEST 100
#define KDF_R_MISSING_PARAMETER 101
#define KDF_R_VALUE_MISSING 102
#define KDF_R_UNKNOWN_PARAMETER_TYPE 103
#define KDF_R_MISSING_KEY 104
#define KDF_R_MISSING_MESSAGE_DIGEST 105
#define KDF_R_MISSING_SEED 106
#define KDF_R_MISSING_SECRET 107
#define KDF_R_VALUE_ERROR 108
#define KDF_R_MISSING_ITERATION_COUNT 109
#define KDF_R_MISSING_PASS 110
#define KDF_R_MISSING_SALT 111
#define KDF_R_BUFFER_TOO_SMALL 112

#ifdef __cplusplus
}
#endif

#endif
