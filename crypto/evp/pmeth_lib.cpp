// The key-method records: the built-in table, the application's list and
// the lookup by key type.
#include <array>

#include "crypto/err/err_raise.h"
#include "crypto/evp/pkey_local.h"
#include "frame/opener_data.h"
#include "tolvane/err.h"
#include "tolvane/objects.h"

namespace {

// Handed to the allocator calls and to err_raise as the place to report, so they all name one path
// for this code.
constexpr const char source_path[] = "crypto/evp/pmeth_lib";

// Null until the first EVP_PKEY_meth_add0 and null again after evp_app_cleanup_int; most functions
// here test for that before touching the list. It is kept in pkey_id order by app_cmp.
OPENER_GLOBAL(TOLVANE_STACK*, app_pkey_methods, nullptr);

struct standard_entry {
  int pkey_id;
  const EVP_PKEY_METHOD* method;
};

// Sorted by pkey_id: the lookup is a binary search.
const standard_entry standard_methods[] = {
    {EVP_PKEY_RSA, &rsa_pkey_meth},
    {EVP_PKEY_DH, &dh_pkey_meth},
    {EVP_PKEY_DSA, &dsa_pkey_meth},
    {EVP_PKEY_EC, &ec_pkey_meth},
    {EVP_PKEY_HMAC, &hmac_pkey_meth},
    {EVP_PKEY_CMAC, &cmac_pkey_meth},
    {EVP_PKEY_RSA_PSS, &rsa_pss_pkey_meth},
    {EVP_PKEY_DHX, &dhx_pkey_meth},
    {EVP_PKEY_SCRYPT, &scrypt_pkey_meth},
    {EVP_PKEY_TLS1_PRF, &tls1_prf_pkey_meth},
    {EVP_PKEY_X25519, &ecx25519_pkey_meth},
    {EVP_PKEY_X448, &ecx448_pkey_meth},
    {EVP_PKEY_HKDF, &hkdf_pkey_meth},
    {EVP_PKEY_POLY1305, &poly1305_pkey_meth},
    {EVP_PKEY_SIPHASH, &siphash_pkey_meth},
    {EVP_PKEY_ED25519, &ed25519_pkey_meth},
    {EVP_PKEY_ED448, &ed448_pkey_meth},
    {EVP_PKEY_SM2, &sm2_pkey_meth},
};
// Eighteen entries at present. The count also marks where application records begin in the
// numbering of EVP_PKEY_meth_get0.
constexpr size_t standard_count = std::size(standard_methods);

// Compares instead of subtracting, so ids far apart cannot overflow an int. For x = 3 and y = 5 it
// gives 0 - 1 = -1.
int entry_cmp(const void* a, const void* b) {
  int x = static_cast<const standard_entry*>(a)->pkey_id;
  int y = static_cast<const standard_entry*>(b)->pkey_id;
  return (x > y) - (x < y);
}

// The list holds pointers to records, so each argument points to a pointer and needs one more
// dereference than in entry_cmp.
int app_cmp(const void* a, const void* b) {
  int x = (*static_cast<const EVP_PKEY_METHOD* const*>(a))->pkey_id;
  int y = (*static_cast<const EVP_PKEY_METHOD* const*>(b))->pkey_id;
  return (x > y) - (x < y);
}

void meth_free_element(void* pmeth) { EVP_PKEY_meth_free(static_cast<EVP_PKEY_METHOD*>(pmeth)); }

}  // namespace

// The application's list is asked first, so a record added there hides a built-in one with the
// same type. Returns null when neither holds the type.
extern "C" const EVP_PKEY_METHOD* EVP_PKEY_meth_find(int type) {
  if (*app_pkey_methods != nullptr) {
    // A throwaway record serves as the search key; app_cmp reads nothing but its pkey_id, so the
    // zeroed slots do not matter.
    EVP_PKEY_METHOD key{};
    key.pkey_id = type;
    int idx = TOLVANE_sk_find(*app_pkey_methods, &key);
    if (idx >= 0) return static_cast<const EVP_PKEY_METHOD*>(TOLVANE_sk_value(*app_pkey_methods, idx));
  }
  const standard_entry key{type, nullptr};
  const auto* hit = static_cast<const standard_entry*>(OBJ_bsearch(
      &key, standard_methods, static_cast<int>(standard_count), sizeof(standard_entry), entry_cmp));
  return hit != nullptr ? hit->method : nullptr;
}

// The zeroed allocation leaves each slot null until a setter or EVP_PKEY_meth_copy fills it. The
// id is not compared with those already known.
extern "C" EVP_PKEY_METHOD* EVP_PKEY_meth_new(int id, int flags) {
  auto* pmeth = static_cast<EVP_PKEY_METHOD*>(CRYPTO_zalloc(sizeof(EVP_PKEY_METHOD), source_path, __LINE__));
  if (pmeth == nullptr) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_METH_NEW, ERR_R_MALLOC_FAILURE, source_path);
    return nullptr;
  }
  pmeth->pkey_id = id;
  // The added flag marks the record as heap memory; without it EVP_PKEY_meth_free would leave the
  // record alone.
  pmeth->flags = flags | EVP_PKEY_FLAG_DYNAMIC;
  return pmeth;
}

// Either out-pointer may be null. The flags of a record from EVP_PKEY_meth_new include
// EVP_PKEY_FLAG_DYNAMIC, even if the caller passed 0.
extern "C" void EVP_PKEY_meth_get0_info(int* ppkey_id, int* pflags, const EVP_PKEY_METHOD* meth) {
  if (ppkey_id != nullptr) *ppkey_id = meth->pkey_id;
  if (pflags != nullptr) *pflags = meth->flags;
}

// Everything from init to ctrl_str, and check; the identity, the flags and
// the later slots stay the destination's.
extern "C" void EVP_PKEY_meth_copy(EVP_PKEY_METHOD* dst, const EVP_PKEY_METHOD* src) {
  // Null slots of src are copied too and wipe out handlers already set in dst, so copy first and
  // override single slots afterwards. Since flags are left alone, a dynamic dst can still be
  // freed.
  dst->init = src->init;
  dst->copy = src->copy;
  dst->cleanup = src->cleanup;
  dst->paramgen_init = src->paramgen_init;
  dst->paramgen = src->paramgen;
  dst->keygen_init = src->keygen_init;
  dst->keygen = src->keygen;
  dst->sign_init = src->sign_init;
  dst->sign = src->sign;
  dst->verify_init = src->verify_init;
  dst->verify = src->verify;
  dst->verify_recover_init = src->verify_recover_init;
  dst->verify_recover = src->verify_recover;
  dst->signctx_init = src->signctx_init;
  dst->signctx = src->signctx;
  dst->verifyctx_init = src->verifyctx_init;
  dst->verifyctx = src->verifyctx;
  dst->encrypt_init = src->encrypt_init;
  dst->encrypt = src->encrypt;
  dst->decrypt_init = src->decrypt_init;
  dst->decrypt = src->decrypt;
  dst->derive_init = src->derive_init;
  dst->derive = src->derive;
  dst->ctrl = src->ctrl;
  dst->ctrl_str = src->ctrl_str;
  dst->check = src->check;
}

// Does nothing for null or for a record without the dynamic flag, so it can be called on whatever
// the application's list holds.
extern "C" void EVP_PKEY_meth_free(EVP_PKEY_METHOD* pmeth) {
  if (pmeth != nullptr && (pmeth->flags & EVP_PKEY_FLAG_DYNAMIC)) CRYPTO_free(pmeth, source_path, __LINE__);
}

// On success the list keeps the pointer itself, and evp_app_cleanup_int will free a dynamic record
// through it. On failure the record stays with the caller.
extern "C" int EVP_PKEY_meth_add0(const EVP_PKEY_METHOD* pmeth) {
  if (*app_pkey_methods == nullptr) {
    *app_pkey_methods = TOLVANE_sk_new(app_cmp);
    if (*app_pkey_methods == nullptr) {
      err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_METH_ADD0, ERR_R_MALLOC_FAILURE, source_path);
      return 0;
    }
  }
  if (!TOLVANE_sk_push(*app_pkey_methods, pmeth)) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_METH_ADD0, ERR_R_MALLOC_FAILURE, source_path);
    return 0;
  }
  // The push appends, so the order is restored at once. Records already listed may move, and an
  // index used with EVP_PKEY_meth_get0 may then name another record.
  TOLVANE_sk_sort(*app_pkey_methods);
  return 1;
}

// Takes the record off the list without freeing it; the caller owns it again.
extern "C" int EVP_PKEY_meth_remove(const EVP_PKEY_METHOD* pmeth) {
  return TOLVANE_sk_delete_ptr(*app_pkey_methods, pmeth) != nullptr;
}

extern "C" size_t EVP_PKEY_meth_get_count(void) {
  size_t count = standard_count;
  if (*app_pkey_methods != nullptr) count += static_cast<size_t>(TOLVANE_sk_num(*app_pkey_methods));
  return count;
}

// Built-in records come first, then the application's. With 18 built-in and two added records, 17
// is the last built-in, 18 and 19 are the added ones, and 20 gives null.
extern "C" const EVP_PKEY_METHOD* EVP_PKEY_meth_get0(size_t idx) {
  if (idx < standard_count) return standard_methods[idx].method;
  if (*app_pkey_methods == nullptr) return nullptr;
  idx -= standard_count;
  if (idx >= static_cast<size_t>(TOLVANE_sk_num(*app_pkey_methods))) return nullptr;
  return static_cast<const EVP_PKEY_METHOD*>(TOLVANE_sk_value(*app_pkey_methods, static_cast<int>(idx)));
}

// Frees the dynamic records along with the list. Resetting the pointer lets lookups fall back to
// the built-in table and a later add start a new list.
void evp_app_cleanup_int() {
  if (*app_pkey_methods == nullptr) return;
  TOLVANE_sk_pop_free(*app_pkey_methods, meth_free_element);
  *app_pkey_methods = nullptr;
}
