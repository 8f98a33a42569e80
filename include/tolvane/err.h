/* The per-task error queue, error texts and printing. */
#ifndef TOLVANE_ERR_H
#define TOLVANE_ERR_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* These bits go with the text pointer of a queue entry: ERR_TXT_MALLOCED hands the buffer to the
   queue, ERR_TXT_STRING says that it reads as a C string. They combine, so a heap text carries
   0x03, while a literal takes 0x02 alone, or the queue would release memory that was never
   allocated. */
#define ERR_TXT_MALLOCED 0x01
#define ERR_TXT_STRING 0x02

/* Entry marks, meant for err_flags. They reuse the values 0x01 and 0x02 of the ERR_TXT_ bits, so
   the two sets must not be mixed. */
#define ERR_FLAG_MARK 0x01
#define ERR_FLAG_CLEAR 0x02

/* Length of each array in ERR_STATE. With entries running from bottom+1 to top, top == bottom
   means empty, so one slot stays unused and at most 15 errors are held. */
#define ERR_NUM_ERRORS 16

/* One task's queue: a ring of 16 slots whose entries are bottom+1 .. top. */
typedef struct err_state_st {
  /* The arrays run in parallel: one index picks the flags, code, text, file and line of the same
     error, so an entry must be written or cleared in all of them. */
  int err_flags[ERR_NUM_ERRORS];
  unsigned long err_buffer[ERR_NUM_ERRORS];
  /* Owned by the queue only where err_data_flags of the same index has ERR_TXT_MALLOCED. */
  char* err_data[ERR_NUM_ERRORS];
  int err_data_flags[ERR_NUM_ERRORS];
  const char* err_file[ERR_NUM_ERRORS];
  int err_line[ERR_NUM_ERRORS];
  /* Index of the newest entry; bottom is the slot just before the oldest. Both wrap modulo 16:
     bottom 14 and top 1 hold slots 15, 0 and 1. */
  int top;
  int bottom;
} ERR_STATE;

/* Library numbers. */
#define ERR_LIB_NONE 1
#define ERR_LIB_SYS 2
#define ERR_LIB_BN 3
#define ERR_LIB_RSA 4
#define ERR_LIB_DH 5
#define ERR_LIB_EVP 6
#define ERR_LIB_BUF 7
#define ERR_LIB_OBJ 8
#define ERR_LIB_PEM 9
#define ERR_LIB_DSA 10
#define ERR_LIB_X509 11
#define ERR_LIB_ASN1 13
#define ERR_LIB_CONF 14
#define ERR_LIB_CRYPTO 15
#define ERR_LIB_EC 16
#define ERR_LIB_SSL 20
#define ERR_LIB_BIO 32
#define ERR_LIB_PKCS7 33
#define ERR_LIB_X509V3 34
#define ERR_LIB_PKCS12 35
#define ERR_LIB_RAND 36
#define ERR_LIB_DSO 37
#define ERR_LIB_ENGINE 38
#define ERR_LIB_OCSP 39
#define ERR_LIB_UI 40
#define ERR_LIB_COMP 41
#define ERR_LIB_ECDSA 42
#define ERR_LIB_ECDH 43
#define ERR_LIB_STORE 44
#define ERR_LIB_FIPS 45
#define ERR_LIB_CMS 46
#define ERR_LIB_TS 47
#define ERR_LIB_HMAC 48
#define ERR_LIB_CT 50
#define ERR_LIB_ASYNC 51
#define ERR_LIB_KDF 52
#define ERR_LIB_SM2 53
/* First number for applications. ERR_PACK keeps 8 bits of the library, so 255 is the last usable
   one and 256 would pack as 0. */
#define ERR_LIB_USER 128

/* Generic reasons; a reason equal to a library number means that a call
 * into that library failed. */
#define ERR_R_SYS_LIB ERR_LIB_SYS
#define ERR_R_BN_LIB ERR_LIB_BN
#define ERR_R_RSA_LIB ERR_LIB_RSA
#define ERR_R_DH_LIB ERR_LIB_DH
#define ERR_R_EVP_LIB ERR_LIB_EVP
#define ERR_R_BUF_LIB ERR_LIB_BUF
#define ERR_R_OBJ_LIB ERR_LIB_OBJ
#define ERR_R_PEM_LIB ERR_LIB_PEM
#define ERR_R_DSA_LIB ERR_LIB_DSA
#define ERR_R_X509_LIB ERR_LIB_X509
#define ERR_R_ASN1_LIB ERR_LIB_ASN1
#define ERR_R_EC_LIB ERR_LIB_EC
#define ERR_R_BIO_LIB ERR_LIB_BIO
#define ERR_R_PKCS7_LIB ERR_LIB_PKCS7
#define ERR_R_X509V3_LIB ERR_LIB_X509V3
#define ERR_R_ENGINE_LIB ERR_LIB_ENGINE
#define ERR_R_UI_LIB ERR_LIB_UI
#define ERR_R_STORE_LIB ERR_LIB_STORE
#define ERR_R_ECDSA_LIB ERR_LIB_ECDSA
/* Shares its number, and so its text, with ERR_R_BUF_LIB. */
#define ERR_R_PASSED_INVALID_ARGUMENT 7
#define ERR_R_NESTED_ASN1_ERROR 58
#define ERR_R_MISSING_ASN1_EOS 63
#define ERR_R_FATAL 64
/* The value is 65, that is 64 + 1. The fatal bit tells something only about these generic reasons:
   a library's own reason such as 100 (64 + 32 + 4) contains it by chance. */
#define ERR_R_MALLOC_FAILURE (1 | ERR_R_FATAL)
#define ERR_R_SHOULD_NOT_HAVE_BEEN_CALLED (2 | ERR_R_FATAL)
#define ERR_R_PASSED_NULL_PARAMETER (3 | ERR_R_FATAL)
#define ERR_R_INTERNAL_ERROR (4 | ERR_R_FATAL)
#define ERR_R_DISABLED (5 | ERR_R_FATAL)
#define ERR_R_INIT_FAIL (6 | ERR_R_FATAL)
#define ERR_R_OPERATION_FAIL (8 | ERR_R_FATAL)

/* Function numbers of the system library (2). */
#define SYS_F_FOPEN 1
#define SYS_F_CONNECT 2
#define SYS_F_GETSERVBYNAME 3
#define SYS_F_SOCKET 4
#define SYS_F_IOCTLSOCKET 5
#define SYS_F_BIND 6
#define SYS_F_LISTEN 7
#define SYS_F_ACCEPT 8
#define SYS_F_OPENDIR 10
#define SYS_F_FREAD 11
#define SYS_F_GETADDRINFO 12
#define SYS_F_GETNAMEINFO 13
#define SYS_F_SETSOCKOPT 14
#define SYS_F_GETSOCKOPT 15
#define SYS_F_GETSOCKNAME 16
#define SYS_F_GETHOSTBYNAME 17
#define SYS_F_FFLUSH 18
#define SYS_F_OPEN 19
#define SYS_F_CLOSE 20
#define SYS_F_IOCTL 21
#define SYS_F_STAT 22
#define SYS_F_FCNTL 23
#define SYS_F_FSTAT 24

/* Packs 8 bits of library, 12 of function and 12 of reason into 32 bits, and silently cuts what
   does not fit. Library 6, function 101 and reason 100 give 0x06065064. */
#define ERR_PACK(lib, func, reason)                                   \
  ((((unsigned long)(lib) & 0xFFUL) << 24) | (((unsigned long)(func) & 0xFFFUL) << 12) | \
   ((unsigned long)(reason) & 0xFFFUL))
/* These undo ERR_PACK: 0x06065064 splits into 6, 0x065 = 101 and 0x064 = 100. */
#define ERR_GET_LIB(code) ((int)(((code) >> 24L) & 0xFFL))
#define ERR_GET_FUNC(code) ((int)(((code) >> 12L) & 0xFFFL))
#define ERR_GET_REASON(code) ((int)((code) & 0xFFFL))

/* ---- The queue ---- */

void ERR_put_error(int lib, int func, int reason, const char* file, int line);
ERR_STATE* ERR_get_state(void);

/* The get calls take the oldest entry out, the peek calls leave it in place. A code packed with a
   library number of 1 to 255 is never 0, which leaves 0 free to mean an empty queue. */
unsigned long ERR_get_error(void);
unsigned long ERR_get_error_line(const char** file, int* line);
unsigned long ERR_get_error_line_data(const char** file, int* line, const char** data,
                                      int* flags);
unsigned long ERR_peek_error(void);
unsigned long ERR_peek_error_line(const char** file, int* line);
unsigned long ERR_peek_error_line_data(const char** file, int* line, const char** data,
                                       int* flags);
unsigned long ERR_peek_last_error(void);
unsigned long ERR_peek_last_error_line(const char** file, int* line);
unsigned long ERR_peek_last_error_line_data(const char** file, int* line, const char** data,
                                            int* flags);
void ERR_clear_error(void);

/* Marks the newest entry, so that ERR_pop_to_mark can later drop the errors raised after it and
   keep the earlier ones, for instance around an attempt that may fail harmlessly. */
int ERR_set_mark(void);
int ERR_pop_to_mark(void);
int ERR_clear_last_mark(void);

/* Attaches text to the newest error; with ERR_TXT_MALLOCED the queue owns it. */
void ERR_set_error_data(char* data, int flags);
/* Attaches the concatenation of count texts (NULL reads "<NULL>"). */
void ERR_add_error_data(int count, ...);
/* The same with the texts as an array of pointer-wide words. */
void ERR_add_error_vdata(int count, const uintptr_t* words);


/* ---- Texts ---- */

typedef struct ERR_string_data_st {
  unsigned long error;
  const char* string;
} ERR_STRING_DATA;

int ERR_load_ERR_strings(void);
/* The library number is ORed into the table's codes. */
int ERR_load_strings(int lib, ERR_STRING_DATA* table);
/* The table is const, so no library number can be ORed in: its codes must already contain it. */
int ERR_load_strings_const(const ERR_STRING_DATA* table);
int ERR_unload_strings(int lib, ERR_STRING_DATA* table);

const char* ERR_lib_error_string(unsigned long code);
const char* ERR_func_error_string(unsigned long code);
const char* ERR_reason_error_string(unsigned long code);
void ERR_error_string_n(unsigned long code, char* buf, size_t len);
/* buf must hold 256 bytes; NULL uses a buffer shared by the opener's tasks. */
char* ERR_error_string(unsigned long code, char* buf);

void ERR_print_errors_cb(int (*cb)(const char* text, size_t len, void* u), void* u);

int ERR_get_next_error_library(void);

/* Loaders of the libraries' texts; each loads its tables once, returns 1. */
int ERR_load_BN_strings(void);
int ERR_load_RSA_strings(void);
int ERR_load_DH_strings(void);
int ERR_load_EVP_strings(void);
int ERR_load_BUF_strings(void);
int ERR_load_OBJ_strings(void);
int ERR_load_PEM_strings(void);
int ERR_load_DSA_strings(void);
int ERR_load_X509_strings(void);
int ERR_load_ASN1_strings(void);
int ERR_load_CONF_strings(void);
int ERR_load_CRYPTO_strings(void);
int ERR_load_COMP_strings(void);
int ERR_load_EC_strings(void);
int ERR_load_BIO_strings(void);
int ERR_load_PKCS7_strings(void);
int ERR_load_X509V3_strings(void);
int ERR_load_PKCS12_strings(void);
int ERR_load_RAND_strings(void);
int ERR_load_DSO_strings(void);
int ERR_load_TS_strings(void);
int ERR_load_ENGINE_strings(void);
int ERR_load_OCSP_strings(void);
int ERR_load_UI_strings(void);
int ERR_load_CMS_strings(void);
int ERR_load_CT_strings(void);
int ERR_load_ASYNC_strings(void);
int ERR_load_KDF_strings(void);
int ERR_load_STORE_strings(void);

#ifdef __cplusplus
}
#endif

#endif
