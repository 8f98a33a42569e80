/* The object store: keys, parameters, certificates, CRLs and names of
   further objects loaded from a location given as a URI, through a loader
   chosen by the URI's scheme. */
#ifndef TOLVANE_STORE_H
#define TOLVANE_STORE_H

#include "tolvane/arglist.h"
#include "tolvane/asn1.h"
#include "tolvane/engine.h"
#include "tolvane/evp.h"
#include "tolvane/ui.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declared at file scope because a struct tag first seen inside a parameter list would be local to
   that one prototype, and its pointers would not match the real type. */
struct x509_st;
struct X509_crl_st;
struct X509_name_st;

typedef struct tolv_store_ctx_st TOLV_STORE_CTX;
typedef struct tolv_store_info_st TOLV_STORE_INFO;
typedef struct tolv_store_search_st TOLV_STORE_SEARCH;
typedef struct tolv_store_loader_st TOLV_STORE_LOADER;
/* Left incomplete so that a loader can define the struct in its own source, with whatever state it
   needs between open and close. */
typedef struct tolv_store_loader_ctx_st TOLV_STORE_LOADER_CTX;

/* The data argument is the post_process_data given to TOLV_STORE_open. The result is an info
   pointer, so a callback can hand back the info it got or a different one. */
typedef TOLV_STORE_INFO* (*TOLV_STORE_post_process_info_fn)(TOLV_STORE_INFO* info, void* data);

/* Info types. */
#define TOLV_STORE_INFO_NAME 1
#define TOLV_STORE_INFO_PARAMS 2
/* PARAMS and PKEY infos both carry an EVP_PKEY, so the info type is what tells bare parameters
   from a key. */
#define TOLV_STORE_INFO_PKEY 3
#define TOLV_STORE_INFO_CERT 4
#define TOLV_STORE_INFO_CRL 5

/* Search types. */
#define TOLV_STORE_SEARCH_BY_NAME 1
/* Search types are consecutive numbers, not bits: 1 | 2 is 3, which is the key fingerprint search
   and not a combination of the first two. Ask TOLV_STORE_supports_search about one type at a time. */
#define TOLV_STORE_SEARCH_BY_ISSUER_SERIAL 2
#define TOLV_STORE_SEARCH_BY_KEY_FINGERPRINT 3
#define TOLV_STORE_SEARCH_BY_ALIAS 4

/* Control commands. */
#define TOLV_STORE_C_USE_SECMEM 1
/* A loader numbers its own commands from here up, for example TOLV_STORE_C_CUSTOM_START + 1 = 101,
   which keeps them clear of the low numbers used for common commands. */
#define TOLV_STORE_C_CUSTOM_START 100

/* Store contexts. */
TOLV_STORE_CTX* TOLV_STORE_open(const char* uri, const UI_METHOD* ui_method, void* ui_data,
                                TOLV_STORE_post_process_info_fn post_process, void* post_process_data);
/* The compiler cannot check the arguments after cmd, so their types must be exactly those the
   command reads. Cast a null pointer argument to its pointer type, since a plain 0 is passed as an
   int. */
int TOLV_STORE_ctrl(TOLV_STORE_CTX* ctx, int cmd, ...);
/* The command's arguments as an array of pointer-wide words. */
int TOLV_STORE_vctrl(TOLV_STORE_CTX* ctx, int cmd, const uintptr_t* words);
/* Takes one TOLV_STORE_INFO_ type. Call this and TOLV_STORE_find before the first TOLV_STORE_load;
   TOLV_STORE_R_LOADING_STARTED is the reason code for coming too late. */
int TOLV_STORE_expect(TOLV_STORE_CTX* ctx, int expected_type);
int TOLV_STORE_supports_search(TOLV_STORE_CTX* ctx, int search_type);
/* The criterion borrows its name, serial, bytes or alias, so those must still be alive when it is
   used here. */
int TOLV_STORE_find(TOLV_STORE_CTX* ctx, const TOLV_STORE_SEARCH* search);
/* Hands out one info per call, to be released with TOLV_STORE_INFO_free. A null result does not
   say why there is no info: ask TOLV_STORE_eof and TOLV_STORE_error to tell the end from a
   failure. */
TOLV_STORE_INFO* TOLV_STORE_load(TOLV_STORE_CTX* ctx);
int TOLV_STORE_eof(TOLV_STORE_CTX* ctx);
int TOLV_STORE_error(TOLV_STORE_CTX* ctx);
int TOLV_STORE_close(TOLV_STORE_CTX* ctx);

/* Infos: each owns what it holds. */
TOLV_STORE_INFO* TOLV_STORE_INFO_new_NAME(char* name);
/* The info takes desc over, so pass an allocated string and not a literal or a buffer that the
   caller goes on to free. */
int TOLV_STORE_INFO_set0_NAME_description(TOLV_STORE_INFO* info, char* desc);
TOLV_STORE_INFO* TOLV_STORE_INFO_new_PARAMS(EVP_PKEY* params);
TOLV_STORE_INFO* TOLV_STORE_INFO_new_PKEY(EVP_PKEY* pkey);
TOLV_STORE_INFO* TOLV_STORE_INFO_new_CERT(struct x509_st* x509);
TOLV_STORE_INFO* TOLV_STORE_INFO_new_CRL(struct X509_crl_st* crl);
int TOLV_STORE_INFO_get_type(const TOLV_STORE_INFO* info);
/* The get0 functions lend a pointer that dies with the info. The get1 functions give the caller
   something of its own, which outlives the info and must be released separately. */
const char* TOLV_STORE_INFO_get0_NAME(const TOLV_STORE_INFO* info);
char* TOLV_STORE_INFO_get1_NAME(const TOLV_STORE_INFO* info);
const char* TOLV_STORE_INFO_get0_NAME_description(const TOLV_STORE_INFO* info);
char* TOLV_STORE_INFO_get1_NAME_description(const TOLV_STORE_INFO* info);
EVP_PKEY* TOLV_STORE_INFO_get0_PARAMS(const TOLV_STORE_INFO* info);
EVP_PKEY* TOLV_STORE_INFO_get1_PARAMS(const TOLV_STORE_INFO* info);
EVP_PKEY* TOLV_STORE_INFO_get0_PKEY(const TOLV_STORE_INFO* info);
EVP_PKEY* TOLV_STORE_INFO_get1_PKEY(const TOLV_STORE_INFO* info);
struct x509_st* TOLV_STORE_INFO_get0_CERT(const TOLV_STORE_INFO* info);
struct x509_st* TOLV_STORE_INFO_get1_CERT(const TOLV_STORE_INFO* info);
struct X509_crl_st* TOLV_STORE_INFO_get0_CRL(const TOLV_STORE_INFO* info);
struct X509_crl_st* TOLV_STORE_INFO_get1_CRL(const TOLV_STORE_INFO* info);
/* Takes the type number, not an info, so pass the result of TOLV_STORE_INFO_get_type. */
const char* TOLV_STORE_INFO_type_string(int type);
void TOLV_STORE_INFO_free(TOLV_STORE_INFO* info);

/* Search criteria; they borrow what they are given. */
TOLV_STORE_SEARCH* TOLV_STORE_SEARCH_by_name(struct X509_name_st* name);
/* Both parts are needed because a serial number is unique only among the certificates of one
   issuer. */
TOLV_STORE_SEARCH* TOLV_STORE_SEARCH_by_issuer_serial(struct X509_name_st* name, const ASN1_INTEGER* serial);
/* The length counts raw bytes, not hexadecimal digits, and has to fit the digest: a SHA-256
   fingerprint is 32 bytes. TOLV_STORE_R_FINGERPRINT_SIZE_DOES_NOT_MATCH_DIGEST reports a mismatch. */
TOLV_STORE_SEARCH* TOLV_STORE_SEARCH_by_key_fingerprint(const EVP_MD* digest, const unsigned char* bytes,
                                                        size_t len);
TOLV_STORE_SEARCH* TOLV_STORE_SEARCH_by_alias(const char* alias);
/* What the criterion borrowed stays with the caller, who still has to release it. */
void TOLV_STORE_SEARCH_free(TOLV_STORE_SEARCH* search);
int TOLV_STORE_SEARCH_get_type(const TOLV_STORE_SEARCH* criterion);
struct X509_name_st* TOLV_STORE_SEARCH_get0_name(const TOLV_STORE_SEARCH* criterion);
const ASN1_INTEGER* TOLV_STORE_SEARCH_get0_serial(const TOLV_STORE_SEARCH* criterion);
/* The bytes are binary and may contain zeros, so use the length stored through the second argument
   and not a string function. */
const unsigned char* TOLV_STORE_SEARCH_get0_bytes(const TOLV_STORE_SEARCH* criterion, size_t* length);
const char* TOLV_STORE_SEARCH_get0_string(const TOLV_STORE_SEARCH* criterion);
const EVP_MD* TOLV_STORE_SEARCH_get0_digest(const TOLV_STORE_SEARCH* criterion);

/* Loaders. */
typedef TOLV_STORE_LOADER_CTX* (*TOLV_STORE_open_fn)(const TOLV_STORE_LOADER* loader, const char* uri,
                                                     const UI_METHOD* ui_method, void* ui_data);
/* C cannot pass a "..." on to another function, so the arguments arrive in a record. The command
   decides how many there are and of what type. */
typedef int (*TOLV_STORE_ctrl_fn)(TOLV_STORE_LOADER_CTX* ctx, int cmd, ArgListRecord* args);
typedef int (*TOLV_STORE_expect_fn)(TOLV_STORE_LOADER_CTX* ctx, int expected);
typedef int (*TOLV_STORE_find_fn)(TOLV_STORE_LOADER_CTX* ctx, const TOLV_STORE_SEARCH* criteria);
/* The UI method and its data are passed to each load as well as to open, so a loader can prompt
   for a passphrase when it meets an encrypted object. */
typedef TOLV_STORE_INFO* (*TOLV_STORE_load_fn)(TOLV_STORE_LOADER_CTX* ctx, const UI_METHOD* ui_method,
                                               void* ui_data);
typedef int (*TOLV_STORE_eof_fn)(TOLV_STORE_LOADER_CTX* ctx);
typedef int (*TOLV_STORE_error_fn)(TOLV_STORE_LOADER_CTX* ctx);
typedef int (*TOLV_STORE_close_fn)(TOLV_STORE_LOADER_CTX* ctx);

/* The scheme is the part of a URI before the colon, by which TOLV_STORE_open picks a loader. Fill
   in the functions with the setters below before registering the loader. */
TOLV_STORE_LOADER* TOLV_STORE_LOADER_new(ENGINE* e, const char* scheme);
const ENGINE* TOLV_STORE_LOADER_get0_engine(const TOLV_STORE_LOADER* loader);
const char* TOLV_STORE_LOADER_get0_scheme(const TOLV_STORE_LOADER* loader);
int TOLV_STORE_LOADER_set_open(TOLV_STORE_LOADER* loader, TOLV_STORE_open_fn open_function);
int TOLV_STORE_LOADER_set_ctrl(TOLV_STORE_LOADER* loader, TOLV_STORE_ctrl_fn ctrl_function);
int TOLV_STORE_LOADER_set_expect(TOLV_STORE_LOADER* loader, TOLV_STORE_expect_fn expect_function);
int TOLV_STORE_LOADER_set_find(TOLV_STORE_LOADER* loader, TOLV_STORE_find_fn find_function);
int TOLV_STORE_LOADER_set_load(TOLV_STORE_LOADER* loader, TOLV_STORE_load_fn load_function);
int TOLV_STORE_LOADER_set_eof(TOLV_STORE_LOADER* loader, TOLV_STORE_eof_fn eof_function);
int TOLV_STORE_LOADER_set_error(TOLV_STORE_LOADER* loader, TOLV_STORE_error_fn error_function);
int TOLV_STORE_LOADER_set_close(TOLV_STORE_LOADER* loader, TOLV_STORE_close_fn close_function);
void TOLV_STORE_LOADER_free(TOLV_STORE_LOADER* loader);
int TOLV_STORE_register_loader(TOLV_STORE_LOADER* loader);
/* Looks the loader up by scheme and returns it, so the caller can pass it on to
   TOLV_STORE_LOADER_free once it is out of the registry. */
TOLV_STORE_LOADER* TOLV_STORE_unregister_loader(const char* scheme);
/* The callback returns void, so it cannot stop the walk early; keep a "found" mark in do_arg if
   later loaders are to be ignored. */
int TOLV_STORE_do_all_loaders(void (*do_function)(const TOLV_STORE_LOADER* loader, void* do_arg),
                              void* do_arg);

int ERR_load_STORE_strings(void);

/* Function codes. */
#define TOLV_STORE_F_FILE_CTRL 129
/* Sorted by name, not by number. The highest code is 138, so a new function takes 139 whatever its
   place in the list; renumbering would change the meaning of codes in compiled callers. */
#define TOLV_STORE_F_FILE_FIND 138
#define TOLV_STORE_F_FILE_GET_PASS 118
#define TOLV_STORE_F_FILE_LOAD 119
#define TOLV_STORE_F_FILE_LOAD_TRY_DECODE 124
#define TOLV_STORE_F_FILE_NAME_TO_URI 126
#define TOLV_STORE_F_FILE_OPEN 120
#define TOLV_STORE_F_TOLV_STORE_ATTACH_PEM_BIO 127
#define TOLV_STORE_F_TOLV_STORE_EXPECT 130
#define TOLV_STORE_F_TOLV_STORE_FILE_ATTACH_PEM_BIO_INT 128
#define TOLV_STORE_F_TOLV_STORE_FIND 131
#define TOLV_STORE_F_TOLV_STORE_GET0_LOADER_INT 100
#define TOLV_STORE_F_TOLV_STORE_INFO_GET1_CERT 101
#define TOLV_STORE_F_TOLV_STORE_INFO_GET1_CRL 102
#define TOLV_STORE_F_TOLV_STORE_INFO_GET1_NAME 103
#define TOLV_STORE_F_TOLV_STORE_INFO_GET1_NAME_DESCRIPTION 135
#define TOLV_STORE_F_TOLV_STORE_INFO_GET1_PARAMS 104
#define TOLV_STORE_F_TOLV_STORE_INFO_GET1_PKEY 105
#define TOLV_STORE_F_TOLV_STORE_INFO_NEW_CERT 106
#define TOLV_STORE_F_TOLV_STORE_INFO_NEW_CRL 107
#define TOLV_STORE_F_TOLV_STORE_INFO_NEW_EMBEDDED 123
#define TOLV_STORE_F_TOLV_STORE_INFO_NEW_NAME 109
#define TOLV_STORE_F_TOLV_STORE_INFO_NEW_PARAMS 110
#define TOLV_STORE_F_TOLV_STORE_INFO_NEW_PKEY 111
#define TOLV_STORE_F_TOLV_STORE_INFO_SET0_NAME_DESCRIPTION 134
#define TOLV_STORE_F_TOLV_STORE_INIT_ONCE 112
#define TOLV_STORE_F_TOLV_STORE_LOADER_NEW 113
#define TOLV_STORE_F_TOLV_STORE_OPEN 114
#define TOLV_STORE_F_TOLV_STORE_OPEN_INT 115
#define TOLV_STORE_F_TOLV_STORE_REGISTER_LOADER_INT 117
#define TOLV_STORE_F_TOLV_STORE_SEARCH_BY_ALIAS 132
#define TOLV_STORE_F_TOLV_STORE_SEARCH_BY_ISSUER_SERIAL 133
#define TOLV_STORE_F_TOLV_STORE_SEARCH_BY_KEY_FINGERPRINT 136
#define TOLV_STORE_F_TOLV_STORE_SEARCH_BY_NAME 137
#define TOLV_STORE_F_TOLV_STORE_UNREGISTER_LOADER_INT 116
#define TOLV_STORE_F_TRY_DECODE_PARAMS 121
#define TOLV_STORE_F_TRY_DECODE_PKCS12 122
#define TOLV_STORE_F_TRY_DECODE_PKCS8ENCRYPTED 125

/* Reason codes. */
#define TOLV_STORE_R_AMBIGUOUS_CONTENT_TYPE 107
/* Also sorted by name. The codes fill 100 to 121, so the next new reason is 122. */
#define TOLV_STORE_R_BAD_PASSWORD_READ 115
#define TOLV_STORE_R_ERROR_VERIFYING_PKCS12_MAC 113
#define TOLV_STORE_R_FINGERPRINT_SIZE_DOES_NOT_MATCH_DIGEST 121
#define TOLV_STORE_R_INVALID_SCHEME 106
#define TOLV_STORE_R_IS_NOT_A 112
#define TOLV_STORE_R_LOADER_INCOMPLETE 116
#define TOLV_STORE_R_LOADING_STARTED 117
#define TOLV_STORE_R_NOT_A_CERTIFICATE 100
#define TOLV_STORE_R_NOT_A_CRL 101
#define TOLV_STORE_R_NOT_A_KEY 102
#define TOLV_STORE_R_NOT_A_NAME 103
#define TOLV_STORE_R_NOT_PARAMETERS 104
#define TOLV_STORE_R_PASSPHRASE_CALLBACK_ERROR 114
#define TOLV_STORE_R_PATH_MUST_BE_ABSOLUTE 108
#define TOLV_STORE_R_SEARCH_ONLY_SUPPORTED_FOR_DIRECTORIES 119
#define TOLV_STORE_R_UI_PROCESS_INTERRUPTED_OR_CANCELLED 109
#define TOLV_STORE_R_UNREGISTERED_SCHEME 105
#define TOLV_STORE_R_UNSUPPORTED_CONTENT_TYPE 110
#define TOLV_STORE_R_UNSUPPORTED_OPERATION 118
#define TOLV_STORE_R_UNSUPPORTED_SEARCH_TYPE 120
#define TOLV_STORE_R_URI_AUTHORITY_UNSUPPORTED 111

#ifdef __cplusplus
}
#endif

#endif
