/* Engines: named providers of algorithm implementations, their list, the
   per-algorithm tables that choose among them, control commands and the
   built-in engines. */
#ifndef TOLVANE_ENGINE_H
#define TOLVANE_ENGINE_H

#include "tolvane/crypto.h"
#include "tolvane/dh.h"
#include "tolvane/dsa.h"
#include "tolvane/ec.h"
#include "tolvane/evp.h"
#include "tolvane/rand.h"
#include "tolvane/rsa.h"
#include "tolvane/safestack.h"
#include "tolvane/ui.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares the C interface for building an engine, filling it with method records and callbacks,
   and letting the rest of the library pick one per algorithm. An engine is filled through the
   ENGINE_set_ functions, put in the list with ENGINE_add, and entered in the per-algorithm tables
   by the register or set_default functions. Lookups then go the other way, from an algorithm to an
   engine and from that engine to its record. Commands take a separate path: a number or name goes
   through ENGINE_ctrl or its named variants, described by a table of ENGINE_CMD_DEFN entries.
   Errors are reported with the function and reason codes at the end. */
struct ssl_st;
struct x509_st;
/* The stacks, like the two structs above, appear below only behind pointers, so naming the types
   is enough and the TLS and certificate headers need not be included. */
STACK_OF(X509);
STACK_OF(X509_NAME);

/* Engine flags. */
#define ENGINE_FLAGS_MANUAL_CMD_CTRL 0x0002
/* Each flag is its own bit, so they combine with OR: 0x0002 | 0x0004 gives 0x0006. A new flag must
   take an unused bit. */
#define ENGINE_FLAGS_BY_ID_COPY 0x0004
#define ENGINE_FLAGS_NO_REGISTER_ALL 0x0008

/* Families of ENGINE_set_default and ENGINE_set_default_string. */
#define ENGINE_METHOD_RSA 0x0001
/* One bit per family, so a caller can pick several at once: RSA, DSA and DH together are 0x0007. */
#define ENGINE_METHOD_DSA 0x0002
#define ENGINE_METHOD_DH 0x0004
#define ENGINE_METHOD_RAND 0x0008
/* The values are not contiguous: 0x0010, 0x0020 and 0x0100 name no family here, so code must not
   walk the families by shifting a bit and assuming each one is defined. */
#define ENGINE_METHOD_CIPHERS 0x0040
#define ENGINE_METHOD_DIGESTS 0x0080
#define ENGINE_METHOD_PKEY_METHS 0x0200
#define ENGINE_METHOD_PKEY_ASN1_METHS 0x0400
#define ENGINE_METHOD_EC 0x0800
/* Sets all sixteen low bits, including those with no family. The named families ORed together give
   only 0x0ECF, so testing flags for equality with this value does not detect a caller who listed
   every family by hand. */
#define ENGINE_METHOD_ALL 0xFFFF
/* Zero has no bit to test, so it can only be recognised by comparing the whole value. */
#define ENGINE_METHOD_NONE 0x0000

/* Table flags. */
#define ENGINE_TABLE_FLAG_NOINIT 0x0001

/* Input kinds of a command. */
#define ENGINE_CMD_FLAG_NUMERIC 0x0001
/* These are bits as well, so one cmd_flags value can hold more than one of them; test with AND
   rather than equality. */
#define ENGINE_CMD_FLAG_STRING 0x0002
#define ENGINE_CMD_FLAG_NO_INPUT 0x0004
#define ENGINE_CMD_FLAG_INTERNAL 0x0008

/* The generic commands of ENGINE_ctrl. */
#define ENGINE_CTRL_HAS_CTRL_FUNCTION 10
/* The generic commands run from 10 to 18, below ENGINE_CMD_BASE, so they cannot clash with an
   engine's own numbers as long as those start at 200. */
#define ENGINE_CTRL_GET_FIRST_CMD_TYPE 11
#define ENGINE_CTRL_GET_NEXT_CMD_TYPE 12
#define ENGINE_CTRL_GET_CMD_FROM_NAME 13
/* Length and text are separate commands for both the name (14 and 15) and the description (16 and
   17). */
#define ENGINE_CTRL_GET_NAME_LEN_FROM_CMD 14
#define ENGINE_CTRL_GET_NAME_FROM_CMD 15
#define ENGINE_CTRL_GET_DESC_LEN_FROM_CMD 16
#define ENGINE_CTRL_GET_DESC_FROM_CMD 17
#define ENGINE_CTRL_GET_CMD_FLAGS 18
/* The first command number an engine may define. */
#define ENGINE_CMD_BASE 200

/* One command definition; a table ends with number 0 or no name. */
typedef struct ENGINE_CMD_DEFN_st {
  /* Since 0 ends the table, no real command can use it. The field is unsigned while ENGINE_ctrl
     takes an int, so a number must also fit in an int. */
  unsigned int cmd_num;
  /* A null name in the middle of a table ends it there and hides the entries after it. The entry
     holds only pointers, so the strings must live as long as the table is in use. */
  const char* cmd_name;
  /* Plays no part in finding the end of the table. */
  const char* cmd_desc;
  /* Holds ENGINE_CMD_FLAG_ bits. */
  unsigned int cmd_flags;
} ENGINE_CMD_DEFN;

/* One type serves the init, finish and destroy callbacks, so the compiler cannot notice if two of
   them are swapped. It is declared inside extern "C", so a C++ callback should have C linkage too. */
typedef int (*ENGINE_GEN_INT_FUNC_PTR)(ENGINE* e);
/* Matches the signature of ENGINE_ctrl. The function pointer f has its own parameter because
   standard C does not guarantee that a void* can hold one. */
typedef int (*ENGINE_CTRL_FUNC_PTR)(ENGINE* e, int cmd, long i, void* p, void (*f)(void));
/* Shared by the private and public key loaders. Nothing in the arguments says which kind is
   wanted, so an engine that handles both needs two functions or another way to tell them apart. */
typedef EVP_PKEY* (*ENGINE_LOAD_KEY_PTR)(ENGINE* e, const char* key_id, UI_METHOD* ui_method,
                                         void* callback_data);
/* The certificate, key and further certificates come back through pointers to pointers, since the
   int result has no room for them; ca_dn is passed as a plain stack pointer. */
typedef int (*ENGINE_SSL_CLIENT_CERT_PTR)(ENGINE* e, struct ssl_st* ssl, STACK_OF(X509_NAME)* ca_dn,
                                          struct x509_st** pcert, EVP_PKEY** pkey,
                                          STACK_OF(X509)** pother, UI_METHOD* ui_method,
                                          void* callback_data);
/* Selectors: without a record out-pointer the list of identifiers and its
   count; with one, the record of the identifier (nonzero) or 0. */
typedef int (*ENGINE_CIPHERS_PTR)(ENGINE* e, const EVP_CIPHER** cipher, const int** nids, int nid);
/* The result has two meanings. With md null, an engine with two digests points *nids at two
   identifiers and returns 2; with md set, nonzero only means that the record for nid was found.
   The identifier array is handed out by address, so it must outlive the call and cannot be a local
   array. */
typedef int (*ENGINE_DIGESTS_PTR)(ENGINE* e, const EVP_MD** md, const int** nids, int nid);
/* Unlike the cipher and digest selectors, this one and the next hand out records that are not
   const, though ENGINE_get_pkey_meth and ENGINE_get_pkey_asn1_meth return them as const. */
typedef int (*ENGINE_PKEY_METHS_PTR)(ENGINE* e, EVP_PKEY_METHOD** pmeth, const int** nids, int nid);
typedef int (*ENGINE_PKEY_ASN1_METHS_PTR)(ENGINE* e, EVP_PKEY_ASN1_METHOD** ameth, const int** nids,
                                          int nid);

/* Life cycle and references. */
ENGINE* ENGINE_new(void);
int ENGINE_free(ENGINE* e);
int ENGINE_up_ref(ENGINE* e);
int ENGINE_init(ENGINE* e);
int ENGINE_finish(ENGINE* e);

/* The engine list. */
int ENGINE_add(ENGINE* e);
int ENGINE_remove(ENGINE* e);
ENGINE* ENGINE_get_first(void);
ENGINE* ENGINE_get_last(void);
/* Takes a non-const engine, unlike the field getters, so a walk over the list cannot be made
   through a const ENGINE*. */
ENGINE* ENGINE_get_next(ENGINE* e);
ENGINE* ENGINE_get_prev(ENGINE* e);
ENGINE* ENGINE_by_id(const char* id);

/* Fields. */
int ENGINE_set_id(ENGINE* e, const char* id);
const char* ENGINE_get_id(const ENGINE* e);
int ENGINE_set_name(ENGINE* e, const char* name);
const char* ENGINE_get_name(const ENGINE* e);
int ENGINE_set_destroy_function(ENGINE* e, ENGINE_GEN_INT_FUNC_PTR destroy_f);
ENGINE_GEN_INT_FUNC_PTR ENGINE_get_destroy_function(const ENGINE* e);
int ENGINE_set_init_function(ENGINE* e, ENGINE_GEN_INT_FUNC_PTR init_f);
ENGINE_GEN_INT_FUNC_PTR ENGINE_get_init_function(const ENGINE* e);
int ENGINE_set_finish_function(ENGINE* e, ENGINE_GEN_INT_FUNC_PTR finish_f);
ENGINE_GEN_INT_FUNC_PTR ENGINE_get_finish_function(const ENGINE* e);
int ENGINE_set_ctrl_function(ENGINE* e, ENGINE_CTRL_FUNC_PTR ctrl_f);
ENGINE_CTRL_FUNC_PTR ENGINE_get_ctrl_function(const ENGINE* e);
int ENGINE_set_flags(ENGINE* e, int flags);
int ENGINE_get_flags(const ENGINE* e);
/* No count is passed with the array, so the terminating entry is required; without it a reader
   would run past the end. */
int ENGINE_set_cmd_defns(ENGINE* e, const ENGINE_CMD_DEFN* defns);
const ENGINE_CMD_DEFN* ENGINE_get_cmd_defns(const ENGINE* e);
int ENGINE_set_load_privkey_function(ENGINE* e, ENGINE_LOAD_KEY_PTR loadpriv_f);
ENGINE_LOAD_KEY_PTR ENGINE_get_load_privkey_function(const ENGINE* e);
int ENGINE_set_load_pubkey_function(ENGINE* e, ENGINE_LOAD_KEY_PTR loadpub_f);
ENGINE_LOAD_KEY_PTR ENGINE_get_load_pubkey_function(const ENGINE* e);
int ENGINE_set_load_ssl_client_cert_function(ENGINE* e, ENGINE_SSL_CLIENT_CERT_PTR loadssl_f);
ENGINE_SSL_CLIENT_CERT_PTR ENGINE_get_ssl_client_cert_function(const ENGINE* e);
int ENGINE_set_ex_data(ENGINE* e, int idx, void* arg);
void* ENGINE_get_ex_data(const ENGINE* e, int idx);
void* ENGINE_get_static_state(void);

/* RSA, DSA, DH, EC and RAND each take a single method record, as an engine has at most one of
   each. */
int ENGINE_set_RSA(ENGINE* e, const RSA_METHOD* rsa_meth);
const RSA_METHOD* ENGINE_get_RSA(const ENGINE* e);
int ENGINE_set_DSA(ENGINE* e, const DSA_METHOD* dsa_meth);
const DSA_METHOD* ENGINE_get_DSA(const ENGINE* e);
int ENGINE_set_DH(ENGINE* e, const DH_METHOD* dh_meth);
const DH_METHOD* ENGINE_get_DH(const ENGINE* e);
int ENGINE_set_EC(ENGINE* e, const EC_KEY_METHOD* ec_meth);
const EC_KEY_METHOD* ENGINE_get_EC(const ENGINE* e);
int ENGINE_set_RAND(ENGINE* e, const RAND_METHOD* rand_meth);
const RAND_METHOD* ENGINE_get_RAND(const ENGINE* e);
/* From here on the setters take a selector function instead of a record, because one engine can
   supply many ciphers, digests or key methods, told apart by nid. */
int ENGINE_set_ciphers(ENGINE* e, ENGINE_CIPHERS_PTR f);
ENGINE_CIPHERS_PTR ENGINE_get_ciphers(const ENGINE* e);
int ENGINE_set_digests(ENGINE* e, ENGINE_DIGESTS_PTR f);
ENGINE_DIGESTS_PTR ENGINE_get_digests(const ENGINE* e);
int ENGINE_set_pkey_meths(ENGINE* e, ENGINE_PKEY_METHS_PTR f);
ENGINE_PKEY_METHS_PTR ENGINE_get_pkey_meths(const ENGINE* e);
int ENGINE_set_pkey_asn1_meths(ENGINE* e, ENGINE_PKEY_ASN1_METHS_PTR f);
ENGINE_PKEY_ASN1_METHS_PTR ENGINE_get_pkey_asn1_meths(const ENGINE* e);

/* The records an engine supplies. */
const EVP_CIPHER* ENGINE_get_cipher(ENGINE* e, int nid);
/* Three similar names differ in what they return: ENGINE_get_digests gives the selector, this one
   the record for a nid, and ENGINE_get_digest_engine the engine chosen for a nid. The cipher and
   key method functions follow the same pattern. */
const EVP_MD* ENGINE_get_digest(ENGINE* e, int nid);
const EVP_PKEY_METHOD* ENGINE_get_pkey_meth(ENGINE* e, int nid);
const EVP_PKEY_ASN1_METHOD* ENGINE_get_pkey_asn1_meth(ENGINE* e, int nid);
const EVP_PKEY_ASN1_METHOD* ENGINE_get_pkey_asn1_meth_str(ENGINE* e, const char* str, int len);
/* Names no engine to search; pe is an out-pointer for the engine that goes with the returned
   record. */
const EVP_PKEY_ASN1_METHOD* ENGINE_pkey_asn1_find_str(ENGINE** pe, const char* str, int len);

/* Key loading. */
EVP_PKEY* ENGINE_load_private_key(ENGINE* e, const char* key_id, UI_METHOD* ui_method,
                                  void* callback_data);
EVP_PKEY* ENGINE_load_public_key(ENGINE* e, const char* key_id, UI_METHOD* ui_method,
                                 void* callback_data);
/* Repeats the parameters of ENGINE_SSL_CLIENT_CERT_PTR in the same order, so a change to one
   signature has to be made in the other. */
int ENGINE_load_ssl_client_cert(ENGINE* e, struct ssl_st* s, STACK_OF(X509_NAME)* ca_dn,
                                struct x509_st** pcert, EVP_PKEY** ppkey, STACK_OF(X509)** pother,
                                UI_METHOD* ui_method, void* callback_data);

/* Tables: registration, defaults and the engine chosen for an algorithm. */
int ENGINE_register_ciphers(ENGINE* e);
void ENGINE_unregister_ciphers(ENGINE* e);
/* Returns nothing, so a caller cannot learn from the call whether some engine failed to register;
   ENGINE_register_ciphers returns an int for a single engine. */
void ENGINE_register_all_ciphers(void);
int ENGINE_set_default_ciphers(ENGINE* e);
ENGINE* ENGINE_get_cipher_engine(int nid);
int ENGINE_register_digests(ENGINE* e);
void ENGINE_unregister_digests(ENGINE* e);
void ENGINE_register_all_digests(void);
int ENGINE_set_default_digests(ENGINE* e);
ENGINE* ENGINE_get_digest_engine(int nid);
int ENGINE_register_pkey_meths(ENGINE* e);
void ENGINE_unregister_pkey_meths(ENGINE* e);
void ENGINE_register_all_pkey_meths(void);
int ENGINE_set_default_pkey_meths(ENGINE* e);
ENGINE* ENGINE_get_pkey_meth_engine(int nid);
int ENGINE_register_pkey_asn1_meths(ENGINE* e);
void ENGINE_unregister_pkey_asn1_meths(ENGINE* e);
void ENGINE_register_all_pkey_asn1_meths(void);
int ENGINE_set_default_pkey_asn1_meths(ENGINE* e);
ENGINE* ENGINE_get_pkey_asn1_meth_engine(int nid);
int ENGINE_register_RSA(ENGINE* e);
void ENGINE_unregister_RSA(ENGINE* e);
void ENGINE_register_all_RSA(void);
int ENGINE_set_default_RSA(ENGINE* e);
/* Needs no nid, unlike ENGINE_get_cipher_engine, because the whole family counts as one algorithm.
   The same holds for DSA, DH, EC and RAND. */
ENGINE* ENGINE_get_default_RSA(void);
int ENGINE_register_DSA(ENGINE* e);
void ENGINE_unregister_DSA(ENGINE* e);
void ENGINE_register_all_DSA(void);
int ENGINE_set_default_DSA(ENGINE* e);
ENGINE* ENGINE_get_default_DSA(void);
int ENGINE_register_DH(ENGINE* e);
void ENGINE_unregister_DH(ENGINE* e);
void ENGINE_register_all_DH(void);
int ENGINE_set_default_DH(ENGINE* e);
ENGINE* ENGINE_get_default_DH(void);
int ENGINE_register_EC(ENGINE* e);
void ENGINE_unregister_EC(ENGINE* e);
void ENGINE_register_all_EC(void);
int ENGINE_set_default_EC(ENGINE* e);
ENGINE* ENGINE_get_default_EC(void);
int ENGINE_register_RAND(ENGINE* e);
void ENGINE_unregister_RAND(ENGINE* e);
void ENGINE_register_all_RAND(void);
int ENGINE_set_default_RAND(ENGINE* e);
ENGINE* ENGINE_get_default_RAND(void);
int ENGINE_set_default(ENGINE* e, unsigned int flags);
int ENGINE_register_complete(ENGINE* e);
int ENGINE_register_all_complete(void);
/* Neither this nor the setter takes an engine, so ENGINE_TABLE_FLAG_NOINIT is a setting for the
   tables and not for one engine. */
unsigned int ENGINE_get_table_flags(void);
void ENGINE_set_table_flags(unsigned int flags);

/* Control commands. */
int ENGINE_ctrl(ENGINE* e, int cmd, long i, void* p, void (*f)(void));
int ENGINE_cmd_is_executable(ENGINE* e, int cmd);
int ENGINE_ctrl_cmd(ENGINE* e, const char* cmd_name, long i, void* p, void (*f)(void), int cmd_optional);
/* Passes the argument as text, where ENGINE_ctrl_cmd takes the raw i, p and f. */
int ENGINE_ctrl_cmd_string(ENGINE* e, const char* cmd_name, const char* arg, int cmd_optional);
int ENGINE_set_default_string(ENGINE* e, const char* def_list);
void ENGINE_add_conf_module(void);

/* Makes the built-in engines exist. */
void ENGINE_load_builtin_engines(void);

int ERR_load_ENGINE_strings(void);

/* Function codes. */
#define ENGINE_F_DIGEST_UPDATE 198
/* The codes are sorted by name and not by number, so the last line is no guide to a free value in
   general. A new code must differ from all the others; the highest in use is 200. */
#define ENGINE_F_DYNAMIC_CTRL 180
#define ENGINE_F_DYNAMIC_GET_DATA_CTX 181
#define ENGINE_F_DYNAMIC_LOAD 182
#define ENGINE_F_DYNAMIC_SET_DATA_CTX 183
#define ENGINE_F_ENGINE_ADD 105
#define ENGINE_F_ENGINE_BY_ID 106
#define ENGINE_F_ENGINE_CMD_IS_EXECUTABLE 170
#define ENGINE_F_ENGINE_CTRL 142
#define ENGINE_F_ENGINE_CTRL_CMD 178
#define ENGINE_F_ENGINE_CTRL_CMD_STRING 171
#define ENGINE_F_ENGINE_FINISH 107
#define ENGINE_F_ENGINE_GET_CIPHER 185
#define ENGINE_F_ENGINE_GET_DIGEST 186
#define ENGINE_F_ENGINE_GET_FIRST 195
#define ENGINE_F_ENGINE_GET_LAST 196
#define ENGINE_F_ENGINE_GET_NEXT 115
#define ENGINE_F_ENGINE_GET_PKEY_ASN1_METH 193
#define ENGINE_F_ENGINE_GET_PKEY_METH 192
#define ENGINE_F_ENGINE_GET_PREV 116
#define ENGINE_F_ENGINE_INIT 119
#define ENGINE_F_ENGINE_LIST_ADD 120
#define ENGINE_F_ENGINE_LIST_REMOVE 121
#define ENGINE_F_ENGINE_LOAD_PRIVATE_KEY 150
#define ENGINE_F_ENGINE_LOAD_PUBLIC_KEY 151
#define ENGINE_F_ENGINE_LOAD_SSL_CLIENT_CERT 194
#define ENGINE_F_ENGINE_NEW 122
#define ENGINE_F_ENGINE_PKEY_ASN1_FIND_STR 197
#define ENGINE_F_ENGINE_REMOVE 123
#define ENGINE_F_ENGINE_SET_DEFAULT_STRING 189
#define ENGINE_F_ENGINE_SET_ID 129
#define ENGINE_F_ENGINE_SET_NAME 130
#define ENGINE_F_ENGINE_TABLE_REGISTER 184
#define ENGINE_F_ENGINE_UNLOCKED_FINISH 191
#define ENGINE_F_ENGINE_UP_REF 190
#define ENGINE_F_INT_CLEANUP_ITEM 199
#define ENGINE_F_INT_CTRL_HELPER 172
#define ENGINE_F_INT_ENGINE_CONFIGURE 188
#define ENGINE_F_INT_ENGINE_MODULE_INIT 187
#define ENGINE_F_TOLV_HMAC_INIT 200

/* Reason codes. */
#define ENGINE_R_ALREADY_LOADED 100
/* Reasons are numbered separately from functions, and the ranges overlap: 105 is
   ENGINE_F_ENGINE_ADD as a function but ENGINE_R_ENGINE_IS_NOT_IN_LIST as a reason. The highest
   reason in use is 151. */
#define ENGINE_R_ARGUMENT_IS_NOT_A_NUMBER 133
#define ENGINE_R_CMD_NOT_EXECUTABLE 134
#define ENGINE_R_COMMAND_TAKES_INPUT 135
#define ENGINE_R_COMMAND_TAKES_NO_INPUT 136
#define ENGINE_R_CONFLICTING_ENGINE_ID 103
#define ENGINE_R_CTRL_COMMAND_NOT_IMPLEMENTED 119
#define ENGINE_R_DSO_FAILURE 104
#define ENGINE_R_DSO_NOT_FOUND 132
#define ENGINE_R_ENGINES_SECTION_ERROR 148
#define ENGINE_R_ENGINE_CONFIGURATION_ERROR 102
#define ENGINE_R_ENGINE_IS_NOT_IN_LIST 105
#define ENGINE_R_ENGINE_SECTION_ERROR 149
#define ENGINE_R_FAILED_LOADING_PRIVATE_KEY 128
#define ENGINE_R_FAILED_LOADING_PUBLIC_KEY 129
#define ENGINE_R_FINISH_FAILED 106
#define ENGINE_R_ID_OR_NAME_MISSING 108
#define ENGINE_R_INIT_FAILED 109
#define ENGINE_R_INTERNAL_LIST_ERROR 110
#define ENGINE_R_INVALID_ARGUMENT 143
#define ENGINE_R_INVALID_CMD_NAME 137
#define ENGINE_R_INVALID_CMD_NUMBER 138
#define ENGINE_R_INVALID_INIT_VALUE 151
#define ENGINE_R_INVALID_STRING 150
#define ENGINE_R_NOT_INITIALISED 117
#define ENGINE_R_NOT_LOADED 112
#define ENGINE_R_NO_CONTROL_FUNCTION 120
#define ENGINE_R_NO_INDEX 144
#define ENGINE_R_NO_LOAD_FUNCTION 125
#define ENGINE_R_NO_REFERENCE 130
#define ENGINE_R_NO_SUCH_ENGINE 116
#define ENGINE_R_UNIMPLEMENTED_CIPHER 146
#define ENGINE_R_UNIMPLEMENTED_DIGEST 147
#define ENGINE_R_UNIMPLEMENTED_PUBLIC_KEY_METHOD 101
#define ENGINE_R_VERSION_INCOMPATIBILITY 145

#ifdef __cplusplus
}
#endif

#endif
