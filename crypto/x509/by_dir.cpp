// The hashed-directory lookup: the certificates and CRLs of a subject, read
// on demand from files named after the hash of the subject name.
#include <climits>
#include <cstdint>
#include <cstring>

#include "crypto/err/err_raise.h"
#include "crypto/file_status.h"
#include "crypto/getenv.h"
#include "crypto/x509/x509_vfy_local.h"
#include "frame/opener_data.h"
#include "tolvane/bio.h"
#include "tolvane/buffer.h"
#include "tolvane/err.h"

namespace {

constexpr const char source_path[] = "crypto/x509/by_dir";

// What a file name adds to its directory: '/', eight hex digits, '.', "r",
// the widest decimal int and the terminator.
constexpr size_t name_room = 1 + 8 + 1 + 1 + 11 + 1;

struct BY_DIR_HASH {
  uint32_t hash;
  int suffix;  // the next CRL file number to try
};

struct BY_DIR_ENTRY {
  char* dir;
  int dir_type;
  TOLVANE_STACK* hashes;  // of BY_DIR_HASH, ascending by hash
};

struct BY_DIR {
  BUF_MEM* buffer;
  TOLVANE_STACK* dirs;  // of BY_DIR_ENTRY, in the order added
  CRYPTO_RWLOCK* lock;  // guards every entry's hashes
};

void raise(int func, int reason) { err_raise(ERR_LIB_X509, func, reason, source_path); }

void free_entry(void* p) {
  auto* entry = static_cast<BY_DIR_ENTRY*>(p);
  CRYPTO_free(entry->dir, source_path, __LINE__);
  if (entry->hashes != nullptr) {
    TOLVANE_sk_pop_free(entry->hashes, [](void* h) { CRYPTO_free(h, source_path, __LINE__); });
  }
  CRYPTO_free(entry, source_path, __LINE__);
}

// The position of the hash in the ordered list, or where it belongs. A
// plain binary search: it reads only, so it may run under the read lock.
int hash_position(const TOLVANE_STACK* hashes, uint32_t h, bool* found) {
  int lo = 0;
  int hi = TOLVANE_sk_num(hashes);
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    const uint32_t at = static_cast<const BY_DIR_HASH*>(TOLVANE_sk_value(hashes, mid))->hash;
    if (at < h) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  *found = lo < TOLVANE_sk_num(hashes) && static_cast<const BY_DIR_HASH*>(TOLVANE_sk_value(hashes, lo))->hash == h;
  return lo;
}

int new_dir(X509_LOOKUP* lu) {
  auto* a = static_cast<BY_DIR*>(CRYPTO_zalloc(sizeof(BY_DIR), source_path, __LINE__));
  if (a != nullptr && (a->buffer = BUF_MEM_new()) != nullptr && (a->lock = CRYPTO_THREAD_lock_new()) != nullptr) {
    X509_LOOKUP_set_method_data(lu, a);
    return 1;
  }
  raise(X509_F_NEW_DIR, ERR_R_MALLOC_FAILURE);
  if (a != nullptr) BUF_MEM_free(a->buffer);
  CRYPTO_free(a, source_path, __LINE__);
  return 0;
}

void free_dir(X509_LOOKUP* lu) {
  auto* a = static_cast<BY_DIR*>(X509_LOOKUP_get_method_data(lu));
  if (a == nullptr) return;
  if (a->dirs != nullptr) TOLVANE_sk_pop_free(a->dirs, free_entry);
  BUF_MEM_free(a->buffer);
  CRYPTO_THREAD_lock_free(a->lock);
  CRYPTO_free(a, source_path, __LINE__);
}

bool known_dir(const BY_DIR* ctx, const char* dir, size_t len) {
  if (ctx->dirs == nullptr) return false;
  for (int i = 0; i < TOLVANE_sk_num(ctx->dirs); ++i) {
    const char* d = static_cast<const BY_DIR_ENTRY*>(TOLVANE_sk_value(ctx->dirs, i))->dir;
    if (std::strlen(d) == len && std::memcmp(d, dir, len) == 0) return true;
  }
  return false;
}

int add_cert_dir(BY_DIR* ctx, const char* dir, int type) {
  if (dir == nullptr || *dir == '\0') {
    raise(X509_F_ADD_CERT_DIR, X509_R_INVALID_DIRECTORY);
    return 0;
  }
  for (const char* start = dir;;) {
    const char* end = std::strchr(start, ';');
    if (end == nullptr) end = start + std::strlen(start);
    const auto len = static_cast<size_t>(end - start);
    if (len > 0 && !known_dir(ctx, start, len)) {
      if (ctx->dirs == nullptr && (ctx->dirs = TOLVANE_sk_new_null()) == nullptr) {
        raise(X509_F_ADD_CERT_DIR, ERR_R_MALLOC_FAILURE);
        return 0;
      }
      auto* ent = static_cast<BY_DIR_ENTRY*>(CRYPTO_zalloc(sizeof(BY_DIR_ENTRY), source_path, __LINE__));
      if (ent == nullptr) {
        raise(X509_F_ADD_CERT_DIR, ERR_R_MALLOC_FAILURE);
        return 0;
      }
      ent->dir_type = type;
      ent->hashes = TOLVANE_sk_new_null();
      ent->dir = CRYPTO_strndup(start, len, source_path, __LINE__);
      if (ent->dir == nullptr || ent->hashes == nullptr) {
        free_entry(ent);
        return 0;
      }
      if (TOLVANE_sk_push(ctx->dirs, ent) <= 0) {
        free_entry(ent);
        raise(X509_F_ADD_CERT_DIR, ERR_R_MALLOC_FAILURE);
        return 0;
      }
    }
    if (*end == '\0') return 1;
    start = end + 1;
  }
}

int dir_ctrl(X509_LOOKUP* ctx, int cmd, const char* argp, long argl, char** /*retp*/) {
  if (cmd != X509_L_ADD_DIR) return 0;
  auto* ld = static_cast<BY_DIR*>(X509_LOOKUP_get_method_data(ctx));
  if (argl != X509_FILETYPE_DEFAULT) return add_cert_dir(ld, argp, static_cast<int>(argl));
  const char* dirs = tolv_safe_getenv(X509_get_default_cert_dir_env());
  const int ret = add_cert_dir(ld, dirs != nullptr ? dirs : X509_get_default_cert_dir(), X509_FILETYPE_PEM);
  if (!ret) raise(X509_F_DIR_CTRL, X509_R_LOADING_CERT_DIR);
  return ret;
}

// The first CRL file number of the hash to try in that directory.
int first_crl_number(BY_DIR* ctx, const BY_DIR_ENTRY* ent, uint32_t h) {
  int k = 0;
  CRYPTO_THREAD_read_lock(ctx->lock);
  bool found = false;
  const int pos = hash_position(ent->hashes, h, &found);
  if (found) k = static_cast<const BY_DIR_HASH*>(TOLVANE_sk_value(ent->hashes, pos))->suffix;
  CRYPTO_THREAD_unlock(ctx->lock);
  return k;
}

// Records that the CRL files of the hash before number k have been read;
// false when the record cannot be made.
bool note_crl_number(BY_DIR* ctx, BY_DIR_ENTRY* ent, uint32_t h, int k) {
  CRYPTO_THREAD_write_lock(ctx->lock);
  // Looked up again: another task may have recorded it meanwhile.
  bool found = false;
  const int pos = hash_position(ent->hashes, h, &found);
  bool ok = true;
  if (found) {
    auto* hent = static_cast<BY_DIR_HASH*>(TOLVANE_sk_value(ent->hashes, pos));
    if (hent->suffix < k) hent->suffix = k;
  } else {
    auto* hent = static_cast<BY_DIR_HASH*>(CRYPTO_malloc(sizeof(BY_DIR_HASH), source_path, __LINE__));
    ok = hent != nullptr;
    if (ok) {
      hent->hash = h;
      hent->suffix = k;
      ok = TOLVANE_sk_insert(ent->hashes, hent, pos) > 0;
      if (!ok) CRYPTO_free(hent, source_path, __LINE__);
    }
  }
  CRYPTO_THREAD_unlock(ctx->lock);
  if (!ok) raise(X509_F_GET_CERT_BY_SUBJECT, ERR_R_MALLOC_FAILURE);
  return ok;
}

int get_cert_by_subject(X509_LOOKUP* xl, X509_LOOKUP_TYPE type, X509_NAME* name, X509_OBJECT* ret) {
  if (name == nullptr) return 0;
  if (type != X509_LU_X509 && type != X509_LU_CRL) {
    raise(X509_F_GET_CERT_BY_SUBJECT, X509_R_WRONG_LOOKUP_TYPE);
    return 0;
  }
  const bool crl = type == X509_LU_CRL;
  const char* postfix = crl ? "r" : "";
  BUF_MEM* b = BUF_MEM_new();
  if (b == nullptr) {
    raise(X509_F_GET_CERT_BY_SUBJECT, ERR_R_BUF_LIB);
    return 0;
  }
  auto* ctx = static_cast<BY_DIR*>(X509_LOOKUP_get_method_data(xl));
  X509_STORE* store = X509_LOOKUP_get_store(xl);
  const auto h = static_cast<uint32_t>(X509_NAME_hash(name));
  int ok = 0;
  const int dirs = ctx->dirs != nullptr ? TOLVANE_sk_num(ctx->dirs) : 0;
  for (int i = 0; i < dirs; ++i) {
    auto* ent = static_cast<BY_DIR_ENTRY*>(TOLVANE_sk_value(ctx->dirs, i));
    const size_t size = std::strlen(ent->dir) + name_room;
    if (BUF_MEM_grow(b, size) == 0) {
      raise(X509_F_GET_CERT_BY_SUBJECT, ERR_R_MALLOC_FAILURE);
      break;
    }
    int k = crl ? first_crl_number(ctx, ent, h) : 0;
    for (;;) {
      BIO_snprintf(b->data, size, "%s%c%08lx.%s%d", ent->dir, '/', static_cast<unsigned long>(h), postfix, k);
      if (tolv_file_status(b->data).kind == path_kind::missing) break;
      const int loaded =
          crl ? X509_load_crl_file(xl, b->data, ent->dir_type) : X509_load_cert_file(xl, b->data, ent->dir_type);
      if (loaded == 0 || k == INT_MAX) break;
      ++k;
    }
    X509_STORE_lock(store);
    X509_OBJECT* tmp = X509_OBJECT_retrieve_by_subject(store->objs, type, name);
    X509_STORE_unlock(store);
    if (crl && !note_crl_number(ctx, ent, h, k)) break;
    if (tmp != nullptr) {
      // No reference is taken here: the caller takes its own.
      ret->type = tmp->type;
      ret->data.ptr = tmp->data.ptr;
      // Errors of empty or malformed files met on the way do not matter.
      ERR_clear_error();
      ok = 1;
      break;
    }
  }
  BUF_MEM_free(b);
  return ok;
}

OPENER_GLOBAL(X509_LOOKUP_METHOD, hash_dir_method,
              X509_LOOKUP_METHOD{const_cast<char*>("Load certs from files in a directory"), new_dir, free_dir,
                                 nullptr, nullptr, dir_ctrl, get_cert_by_subject, nullptr, nullptr, nullptr});

}  // namespace

extern "C" X509_LOOKUP_METHOD* X509_LOOKUP_hash_dir(void) { return &*hash_dir_method; }
