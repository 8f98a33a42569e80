// The trusted logs: each a public key with a name and its 32-byte id.
#include <cstring>

#include "crypto/ct/ct_local.h"
#include "tolvane/crypto.h"
#include "tolvane/x509.h"

namespace {

// Creates logs from public keys and keeps them in a store that is searched by log id. CTLOG_new
// derives the id from the key once, so a lookup only compares stored bytes. Ownership runs
// downwards: freeing a store frees its logs, and freeing a log frees its name and key. The get0
// functions return pointers that remain the log's or the store's.
constexpr const char source_path[] = "crypto/ct/ct_log";

// The line is passed on explicitly; ct_raise's own default would record this wrapper instead of
// the failing call.
void raise(int func, int reason,
           int line = static_cast<int>(std::source_location::current().line())) {
  ct_raise(func, reason, source_path, line);
}

// The id is the SHA-256 of the key's DER SubjectPublicKeyInfo.
bool log_id_from_pkey(EVP_PKEY* pkey, uint8_t* log_id) {
  // A null pointer makes i2d_PUBKEY allocate the buffer, which is then freed whether or not the
  // digest succeeds.
  unsigned char* der = nullptr;
  const int der_len = i2d_PUBKEY(pkey, &der);
  if (der_len <= 0) {
    raise(CT_F_CT_V1_LOG_ID_FROM_PKEY, CT_R_LOG_KEY_INVALID);
    return false;
  }
  unsigned int len = 0;
  const bool ok =
      EVP_Digest(der, static_cast<size_t>(der_len), log_id, &len, EVP_sha256(), nullptr) != 0;
  CRYPTO_free(der, source_path, __LINE__);
  return ok;
}

void free_log(CTLOG* log) { CTLOG_free(log); }

}  // namespace

extern "C" {

CTLOG* CTLOG_new(EVP_PKEY* public_key, const char* name) {
  auto* ret = static_cast<CTLOG*>(CRYPTO_zalloc(sizeof(CTLOG), source_path, __LINE__));
  if (ret == nullptr) {
    raise(CT_F_CTLOG_NEW, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  ret->name = CRYPTO_strdup(name, source_path, __LINE__);
  if (ret->name == nullptr) {
    raise(CT_F_CTLOG_NEW, ERR_R_MALLOC_FAILURE);
    CRYPTO_free(ret, source_path, __LINE__);
    return nullptr;
  }
  if (!log_id_from_pkey(public_key, ret->log_id)) {
    CRYPTO_free(ret->name, source_path, __LINE__);
    CRYPTO_free(ret, source_path, __LINE__);
    return nullptr;
  }
  // The key is taken over last, when nothing can fail any more. After a null return the caller
  // still owns it.
  ret->public_key = public_key;
  return ret;
}

void CTLOG_free(CTLOG* log) {
  if (log == nullptr) return;
  CRYPTO_free(log->name, source_path, __LINE__);
  EVP_PKEY_free(log->public_key);
  CRYPTO_free(log, source_path, __LINE__);
}

const char* CTLOG_get0_name(const CTLOG* log) { return log->name; }

void CTLOG_get0_log_id(const CTLOG* log, const uint8_t** log_id, size_t* log_id_len) {
  *log_id = log->log_id;
  *log_id_len = CT_V1_HASHLEN;
}

EVP_PKEY* CTLOG_get0_public_key(const CTLOG* log) { return log->public_key; }

CTLOG_STORE* CTLOG_STORE_new(void) {
  auto* ret = static_cast<CTLOG_STORE*>(CRYPTO_zalloc(sizeof(CTLOG_STORE), source_path, __LINE__));
  // The second test runs only if the store was allocated, so ret->logs is never reached through a
  // null pointer.
  if (ret == nullptr || (ret->logs = sk_CTLOG_new_null()) == nullptr) {
    raise(CT_F_CTLOG_STORE_NEW, ERR_R_MALLOC_FAILURE);
    CRYPTO_free(ret, source_path, __LINE__);
    return nullptr;
  }
  return ret;
}

void CTLOG_STORE_free(CTLOG_STORE* store) {
  if (store == nullptr) return;
  sk_CTLOG_pop_free(store->logs, free_log);
  CRYPTO_free(store, source_path, __LINE__);
}

const CTLOG* CTLOG_STORE_get0_log_by_id(const CTLOG_STORE* store, const uint8_t* log_id,
                                        size_t log_id_len) {
  // The length is checked first because the comparison below reads CT_V1_HASHLEN bytes from log_id
  // whatever its real size.
  if (log_id_len != CT_V1_HASHLEN) return nullptr;
  // The search is linear in insertion order of the stack, and the first log with an equal id is
  // returned.
  for (int i = 0; i < sk_CTLOG_num(store->logs); ++i) {
    const CTLOG* log = sk_CTLOG_value(store->logs, i);
    if (std::memcmp(log->log_id, log_id, CT_V1_HASHLEN) == 0) return log;
  }
  return nullptr;
}

}  // extern "C"
