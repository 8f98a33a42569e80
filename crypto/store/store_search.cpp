// Search criteria: what a loader is asked to look for.
#include <cstdio>
#include <cstring>

#include "crypto/store/store_local.h"
#include "tolvane/objects.h"

namespace {

STORE_RAISER("crypto/store/store_search")

TOLV_STORE_SEARCH* search_new(int type, int func) {
  // Zeroed, so the fields that a search type does not use read as null or 0. The getters do not
  // check the type: asking a by-name search for its serial gives null.
  auto* search = static_cast<TOLV_STORE_SEARCH*>(CRYPTO_zalloc(sizeof(TOLV_STORE_SEARCH), source_path, __LINE__));
  if (search == nullptr) {
    // func comes from the caller, so the error names the public constructor and not this helper.
    raise(func, ERR_R_MALLOC_FAILURE);
    return nullptr;
  }
  search->search_type = type;
  return search;
}

}  // namespace

// The search borrows the name: it is not copied here, and TOLV_STORE_SEARCH_free does not release
// it, so it must outlive the search.
extern "C" TOLV_STORE_SEARCH* TOLV_STORE_SEARCH_by_name(struct X509_name_st* name) {
  TOLV_STORE_SEARCH* search = search_new(TOLV_STORE_SEARCH_BY_NAME, TOLV_STORE_F_TOLV_STORE_SEARCH_BY_NAME);
  if (search != nullptr) search->name = name;
  return search;
}

extern "C" TOLV_STORE_SEARCH* TOLV_STORE_SEARCH_by_issuer_serial(struct X509_name_st* name,
                                                                 const ASN1_INTEGER* serial) {
  TOLV_STORE_SEARCH* search =
      search_new(TOLV_STORE_SEARCH_BY_ISSUER_SERIAL, TOLV_STORE_F_TOLV_STORE_SEARCH_BY_ISSUER_SERIAL);
  if (search != nullptr) {
    search->name = name;
    search->serial = serial;
  }
  return search;
}

extern "C" TOLV_STORE_SEARCH* TOLV_STORE_SEARCH_by_key_fingerprint(const EVP_MD* digest,
                                                                   const unsigned char* bytes, size_t len) {
  // Without a digest a fingerprint of whatever length is accepted. With SHA-1, whose output is 20
  // bytes, a len of 32 is refused and the error data gives both sizes.
  if (digest != nullptr && len != static_cast<size_t>(EVP_MD_size(digest))) {
    // A fingerprint that cannot be the digest's output finds nothing: no
    // search is made.
    char digest_size[20];
    char fingerprint_size[20];
    std::snprintf(digest_size, sizeof digest_size, "%d", EVP_MD_size(digest));
    std::snprintf(fingerprint_size, sizeof fingerprint_size, "%zu", len);
    raise(TOLV_STORE_F_TOLV_STORE_SEARCH_BY_KEY_FINGERPRINT, TOLV_STORE_R_FINGERPRINT_SIZE_DOES_NOT_MATCH_DIGEST);
    // The 5 counts the strings that follow and must change with them. The data is added after the
    // raise because it attaches to the newest error.
    ERR_add_error_data(5, OBJ_nid2sn(EVP_MD_type(digest)), " size is ", digest_size, ", fingerprint size is ",
                       fingerprint_size);
    return nullptr;
  }
  TOLV_STORE_SEARCH* search =
      search_new(TOLV_STORE_SEARCH_BY_KEY_FINGERPRINT, TOLV_STORE_F_TOLV_STORE_SEARCH_BY_KEY_FINGERPRINT);
  if (search != nullptr) {
    search->digest = digest;
    search->string = bytes;
    search->stringlength = len;
  }
  return search;
}

// The alias must not be null, since strlen reads it. The length leaves out the terminator, so
// "key1" is stored with 4, and the string itself is borrowed.
extern "C" TOLV_STORE_SEARCH* TOLV_STORE_SEARCH_by_alias(const char* alias) {
  TOLV_STORE_SEARCH* search = search_new(TOLV_STORE_SEARCH_BY_ALIAS, TOLV_STORE_F_TOLV_STORE_SEARCH_BY_ALIAS);
  if (search != nullptr) {
    search->string = reinterpret_cast<const unsigned char*>(alias);
    search->stringlength = std::strlen(alias);
  }
  return search;
}

// Releases the record alone; the name, serial, digest and bytes remain the caller's.
extern "C" void TOLV_STORE_SEARCH_free(TOLV_STORE_SEARCH* search) { CRYPTO_free(search, source_path, __LINE__); }

extern "C" int TOLV_STORE_SEARCH_get_type(const TOLV_STORE_SEARCH* criterion) { return criterion->search_type; }

extern "C" struct X509_name_st* TOLV_STORE_SEARCH_get0_name(const TOLV_STORE_SEARCH* criterion) {
  return criterion->name;
}

extern "C" const ASN1_INTEGER* TOLV_STORE_SEARCH_get0_serial(const TOLV_STORE_SEARCH* criterion) {
  return criterion->serial;
}

extern "C" const unsigned char* TOLV_STORE_SEARCH_get0_bytes(const TOLV_STORE_SEARCH* criterion, size_t* length) {
  *length = criterion->stringlength;
  return criterion->string;
}

// Returns the same pointer as get0_bytes, but without a length. An alias ends in a terminator;
// fingerprint bytes need not, so read those through get0_bytes.
extern "C" const char* TOLV_STORE_SEARCH_get0_string(const TOLV_STORE_SEARCH* criterion) {
  return reinterpret_cast<const char*>(criterion->string);
}

extern "C" const EVP_MD* TOLV_STORE_SEARCH_get0_digest(const TOLV_STORE_SEARCH* criterion) {
  return criterion->digest;
}
