// Store infos: the loaded object with its type. Certificates and CRLs are
// held as the X.509 family's records, freed and referenced through it.
#include <cstring>

#include "crypto/store/store_local.h"
#include "tolvane/x509.h"

namespace {

STORE_RAISER("crypto/store/store_info")

TOLV_STORE_INFO* store_info_new(int type, void* data, int func) {
  auto* info = static_cast<TOLV_STORE_INFO*>(CRYPTO_zalloc(sizeof(TOLV_STORE_INFO), source_path, __LINE__));
  if (info == nullptr) {
    raise(func, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  info->type = type;
  info->_.data = data;
  return info;
}

// The object of the info when it has the type, else none with the reason.
void* held(const TOLV_STORE_INFO* info, int type, int func, int reason) {
  if (info->type == type) return info->_.data;
  if (func != 0) raise(func, reason);
  return nullptr;
}

}  // namespace

extern "C" TOLV_STORE_INFO* TOLV_STORE_INFO_new_NAME(char* name) {
  TOLV_STORE_INFO* info = store_info_new(TOLV_STORE_INFO_NAME, nullptr, TOLV_STORE_F_TOLV_STORE_INFO_NEW_NAME);
  if (info != nullptr) {
    info->_.name.name = name;
    info->_.name.desc = nullptr;
  }
  return info;
}

extern "C" int TOLV_STORE_INFO_set0_NAME_description(TOLV_STORE_INFO* info, char* desc) {
  if (info->type != TOLV_STORE_INFO_NAME) {
    raise(TOLV_STORE_F_TOLV_STORE_INFO_SET0_NAME_DESCRIPTION, ERR_R_PASSED_INVALID_ARGUMENT);
    return 0;
  }
  info->_.name.desc = desc;
  return 1;
}

extern "C" TOLV_STORE_INFO* TOLV_STORE_INFO_new_PARAMS(EVP_PKEY* params) {
  return store_info_new(TOLV_STORE_INFO_PARAMS, params, TOLV_STORE_F_TOLV_STORE_INFO_NEW_PARAMS);
}

extern "C" TOLV_STORE_INFO* TOLV_STORE_INFO_new_PKEY(EVP_PKEY* pkey) {
  return store_info_new(TOLV_STORE_INFO_PKEY, pkey, TOLV_STORE_F_TOLV_STORE_INFO_NEW_PKEY);
}

extern "C" TOLV_STORE_INFO* TOLV_STORE_INFO_new_CERT(struct x509_st* x509) {
  return store_info_new(TOLV_STORE_INFO_CERT, x509, TOLV_STORE_F_TOLV_STORE_INFO_NEW_CERT);
}

extern "C" TOLV_STORE_INFO* TOLV_STORE_INFO_new_CRL(struct X509_crl_st* crl) {
  return store_info_new(TOLV_STORE_INFO_CRL, crl, TOLV_STORE_F_TOLV_STORE_INFO_NEW_CRL);
}

TOLV_STORE_INFO* tolv_store_info_new_EMBEDDED(const char* new_pem_name, BUF_MEM* embedded) {
  TOLV_STORE_INFO* info = store_info_new(TOLV_STORE_INFO_EMBEDDED, nullptr, TOLV_STORE_F_TOLV_STORE_INFO_NEW_EMBEDDED);
  if (info == nullptr) return nullptr;
  info->_.embedded.blob = embedded;
  if (new_pem_name != nullptr) {
    info->_.embedded.pem_name = CRYPTO_strdup(new_pem_name, source_path, __LINE__);
    if (info->_.embedded.pem_name == nullptr) {
      raise(TOLV_STORE_F_TOLV_STORE_INFO_NEW_EMBEDDED, ERR_R_MALLOC_FAILURE);
      TOLV_STORE_INFO_free(info);
      return nullptr;
    }
  }
  return info;
}

BUF_MEM* tolv_store_info_get0_EMBEDDED_buffer(TOLV_STORE_INFO* info) {
  return info->type == TOLV_STORE_INFO_EMBEDDED ? info->_.embedded.blob : nullptr;
}

char* tolv_store_info_get0_EMBEDDED_pem_name(TOLV_STORE_INFO* info) {
  return info->type == TOLV_STORE_INFO_EMBEDDED ? info->_.embedded.pem_name : nullptr;
}

extern "C" int TOLV_STORE_INFO_get_type(const TOLV_STORE_INFO* info) { return info->type; }

extern "C" const char* TOLV_STORE_INFO_get0_NAME(const TOLV_STORE_INFO* info) {
  return info->type == TOLV_STORE_INFO_NAME ? info->_.name.name : nullptr;
}

extern "C" const char* TOLV_STORE_INFO_get0_NAME_description(const TOLV_STORE_INFO* info) {
  return info->type == TOLV_STORE_INFO_NAME ? info->_.name.desc : nullptr;
}

extern "C" char* TOLV_STORE_INFO_get1_NAME(const TOLV_STORE_INFO* info) {
  if (info->type != TOLV_STORE_INFO_NAME) {
    raise(TOLV_STORE_F_TOLV_STORE_INFO_GET1_NAME, TOLV_STORE_R_NOT_A_NAME);
    return nullptr;
  }
  char* copy = CRYPTO_strdup(info->_.name.name, source_path, __LINE__);
  if (copy == nullptr) raise(TOLV_STORE_F_TOLV_STORE_INFO_GET1_NAME, ERR_R_MALLOC_FAILURE);
  return copy;
}

extern "C" char* TOLV_STORE_INFO_get1_NAME_description(const TOLV_STORE_INFO* info) {
  if (info->type != TOLV_STORE_INFO_NAME) {
    raise(TOLV_STORE_F_TOLV_STORE_INFO_GET1_NAME_DESCRIPTION, TOLV_STORE_R_NOT_A_NAME);
    return nullptr;
  }
  const char* desc = info->_.name.desc != nullptr ? info->_.name.desc : "";
  char* copy = CRYPTO_strdup(desc, source_path, __LINE__);
  if (copy == nullptr) raise(TOLV_STORE_F_TOLV_STORE_INFO_GET1_NAME_DESCRIPTION, ERR_R_MALLOC_FAILURE);
  return copy;
}

extern "C" EVP_PKEY* TOLV_STORE_INFO_get0_PARAMS(const TOLV_STORE_INFO* info) {
  return static_cast<EVP_PKEY*>(held(info, TOLV_STORE_INFO_PARAMS, 0, 0));
}

extern "C" EVP_PKEY* TOLV_STORE_INFO_get1_PARAMS(const TOLV_STORE_INFO* info) {
  auto* params = static_cast<EVP_PKEY*>(
      held(info, TOLV_STORE_INFO_PARAMS, TOLV_STORE_F_TOLV_STORE_INFO_GET1_PARAMS, TOLV_STORE_R_NOT_PARAMETERS));
  if (params != nullptr) EVP_PKEY_up_ref(params);
  return params;
}

extern "C" EVP_PKEY* TOLV_STORE_INFO_get0_PKEY(const TOLV_STORE_INFO* info) {
  return static_cast<EVP_PKEY*>(held(info, TOLV_STORE_INFO_PKEY, 0, 0));
}

extern "C" EVP_PKEY* TOLV_STORE_INFO_get1_PKEY(const TOLV_STORE_INFO* info) {
  auto* pkey = static_cast<EVP_PKEY*>(
      held(info, TOLV_STORE_INFO_PKEY, TOLV_STORE_F_TOLV_STORE_INFO_GET1_PKEY, TOLV_STORE_R_NOT_A_KEY));
  if (pkey != nullptr) EVP_PKEY_up_ref(pkey);
  return pkey;
}

extern "C" struct x509_st* TOLV_STORE_INFO_get0_CERT(const TOLV_STORE_INFO* info) {
  return static_cast<struct x509_st*>(held(info, TOLV_STORE_INFO_CERT, 0, 0));
}

extern "C" struct x509_st* TOLV_STORE_INFO_get1_CERT(const TOLV_STORE_INFO* info) {
  auto* x509 = static_cast<struct x509_st*>(
      held(info, TOLV_STORE_INFO_CERT, TOLV_STORE_F_TOLV_STORE_INFO_GET1_CERT, TOLV_STORE_R_NOT_A_CERTIFICATE));
  // A certificate exists only when the X.509 family made it.
  if (x509 != nullptr) X509_up_ref(x509);
  return x509;
}

extern "C" struct X509_crl_st* TOLV_STORE_INFO_get0_CRL(const TOLV_STORE_INFO* info) {
  return static_cast<struct X509_crl_st*>(held(info, TOLV_STORE_INFO_CRL, 0, 0));
}

extern "C" struct X509_crl_st* TOLV_STORE_INFO_get1_CRL(const TOLV_STORE_INFO* info) {
  auto* crl = static_cast<struct X509_crl_st*>(
      held(info, TOLV_STORE_INFO_CRL, TOLV_STORE_F_TOLV_STORE_INFO_GET1_CRL, TOLV_STORE_R_NOT_A_CRL));
  if (crl != nullptr) X509_CRL_up_ref(crl);
  return crl;
}

extern "C" const char* TOLV_STORE_INFO_type_string(int type) {
  switch (type) {
    case TOLV_STORE_INFO_NAME: return "Name";
    case TOLV_STORE_INFO_PARAMS: return "Parameters";
    case TOLV_STORE_INFO_PKEY: return "Pkey";
    case TOLV_STORE_INFO_CERT: return "Certificate";
    case TOLV_STORE_INFO_CRL: return "CRL";
    default: return nullptr;
  }
}

extern "C" void TOLV_STORE_INFO_free(TOLV_STORE_INFO* info) {
  if (info == nullptr) return;
  switch (info->type) {
    case TOLV_STORE_INFO_EMBEDDED:
      BUF_MEM_free(info->_.embedded.blob);
      CRYPTO_free(info->_.embedded.pem_name, source_path, __LINE__);
      break;
    case TOLV_STORE_INFO_NAME:
      CRYPTO_free(info->_.name.name, source_path, __LINE__);
      CRYPTO_free(info->_.name.desc, source_path, __LINE__);
      break;
    case TOLV_STORE_INFO_PARAMS:
    case TOLV_STORE_INFO_PKEY:
      EVP_PKEY_free(info->_.pkey);
      break;
    case TOLV_STORE_INFO_CERT:
      X509_free(info->_.x509);
      break;
    case TOLV_STORE_INFO_CRL:
      X509_CRL_free(info->_.crl);
      break;
    default:
      break;
  }
  CRYPTO_free(info, source_path, __LINE__);
}
