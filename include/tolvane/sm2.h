/* SM2 (GB/T 32918): the controls of the SM2 public-key contexts and the
 * function and reason numbers of library 53. */
#ifndef TOLVANE_SM2_H
#define TOLVANE_SM2_H

#include "tolvane/ec.h"
#include "tolvane/evp.h"

/* Defines the control commands and wrapper macros that set and read the identifier of an SM2
   context, and the numbers used to report SM2 errors. The wrappers all go through
   EVP_PKEY_CTX_ctrl. */
#define EVP_PKEY_CTRL_SET1_ID (EVP_PKEY_ALG_CTRL + 11)
#define EVP_PKEY_CTRL_GET1_ID (EVP_PKEY_ALG_CTRL + 12)
#define EVP_PKEY_CTRL_GET1_ID_LEN (EVP_PKEY_ALG_CTRL + 13)

/* id_len is narrowed to int, so it must not exceed INT_MAX. */
#define EVP_PKEY_CTX_set1_id(ctx, id, id_len) \
  EVP_PKEY_CTX_ctrl(ctx, -1, -1, EVP_PKEY_CTRL_SET1_ID, (int)(id_len), (void*)(id))
/* No buffer size is passed along, so get the length with EVP_PKEY_CTX_get1_id_len first and
   provide at least that much room. */
#define EVP_PKEY_CTX_get1_id(ctx, id) EVP_PKEY_CTX_ctrl(ctx, -1, -1, EVP_PKEY_CTRL_GET1_ID, 0, (void*)(id))
#define EVP_PKEY_CTX_get1_id_len(ctx, id_len) \
  EVP_PKEY_CTX_ctrl(ctx, -1, -1, EVP_PKEY_CTRL_GET1_ID_LEN, 0, (void*)(id_len))

#define SM2_F_SM2_MESSAGE_DIGEST 100
#define SM2_F_SM2_DECRYPT 102
#define SM2_F_SM2_ENCRYPT 103
#define SM2_F_SM2_DECRYPTED_SIZE 104
#define SM2_F_SM2_SIGN_DER 105
#define SM2_F_SM2_SIGN_RAW 106
#define SM2_F_SM2_VERIFY_RAW 107
#define SM2_F_SM2_VERIFY_DER 108
#define SM2_F_PKEY_SM2_CTRL 109
#define SM2_F_PKEY_SM2_CTRL_STR 110
#define SM2_F_PKEY_SM2_INIT 111
#define SM2_F_PKEY_SM2_SIGN 112
#define SM2_F_SM2_Z_DIGEST 113
#define SM2_F_PKEY_SM2_DIGEST_CUSTOM 114
#define SM2_F_PKEY_SM2_COPY 115

/* Reasons are numbered separately from functions: 102 is SM2_F_SM2_DECRYPT there and
   SM2_R_DIGEST_FAILURE here. */
#define SM2_R_ASN1_ERROR 100
#define SM2_R_BAD_SIGNATURE 101
#define SM2_R_DIGEST_FAILURE 102
#define SM2_R_INVALID_DIGEST 103
#define SM2_R_INVALID_ENCODING 104
#define SM2_R_BUFFER_TOO_SMALL 107
#define SM2_R_INVALID_CURVE 108
#define SM2_R_NO_PARAMETERS_SET 109
#define SM2_R_ID_TOO_LARGE 111
#define SM2_R_ID_NOT_SET 112

#endif
