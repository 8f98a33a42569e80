// The store's records and what its files share.
#pragma once

#include <source_location>

#include "crypto/err/err_raise.h"
#include "tolvane/buffer.h"
#include "tolvane/store.h"

struct tolv_store_loader_st {
  const char* scheme;
  ENGINE* engine;
  TOLV_STORE_open_fn open;
  TOLV_STORE_ctrl_fn ctrl;
  TOLV_STORE_expect_fn expect;
  TOLV_STORE_find_fn find;
  TOLV_STORE_load_fn load;
  TOLV_STORE_eof_fn eof;
  TOLV_STORE_error_fn error;
  TOLV_STORE_close_fn closefn;
};

// An encoded object handed from one decoder to the others, never to callers.
constexpr int TOLV_STORE_INFO_EMBEDDED = -1;

struct tolv_store_info_st {
  int type;
  union {
    void* data;
    struct {
      BUF_MEM* blob;
      char* pem_name;
    } embedded;
    struct {
      char* name;
      char* desc;
    } name;
    EVP_PKEY* params;
    EVP_PKEY* pkey;
    struct x509_st* x509;
    struct X509_crl_st* crl;
  } _;
};

struct tolv_store_search_st {
  int search_type;
  struct X509_name_st* name;
  const ASN1_INTEGER* serial;
  const EVP_MD* digest;
  const unsigned char* string;
  size_t stringlength;
};

// Each file raises through its own source path:
//   STORE_RAISER("crypto/store/store_lib") defines raise(func, reason).
#define STORE_RAISER(path)                                                               \
  constexpr const char* source_path = path;                                               \
  inline void raise(int func, int reason,                                                 \
                    int line = static_cast<int>(std::source_location::current().line())) { \
    err_raise_at(ERR_LIB_STORE, func, reason, source_path, line);                         \
  }

// The store's one-time set-up: library initialisation, then the file
// loader's registration. 1 or 0.
int tolv_store_init_once();
void tolv_store_cleanup_int();

int tolv_store_register_loader_int(TOLV_STORE_LOADER* loader);
const TOLV_STORE_LOADER* tolv_store_get0_loader_int(const char* scheme);
TOLV_STORE_LOADER* tolv_store_unregister_loader_int(const char* scheme);
void tolv_store_destroy_loaders_int();

TOLV_STORE_INFO* tolv_store_info_new_EMBEDDED(const char* new_pem_name, BUF_MEM* embedded);
BUF_MEM* tolv_store_info_get0_EMBEDDED_buffer(TOLV_STORE_INFO* info);
char* tolv_store_info_get0_EMBEDDED_pem_name(TOLV_STORE_INFO* info);

// The file loader's registration (loader_file.cpp).
int tolv_store_file_loader_init();
