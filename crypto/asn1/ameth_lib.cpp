// The key-encoding method records: the built-in table, the records the
// application adds, the lookups by type and by PEM name, and the records
// that applications build.
#include <array>
#include <cstring>
#include <string_view>

#include "crypto/asn1/ameth_local.h"
#include "crypto/ctype.h"
#include "crypto/evp/evp_engine.h"
#include "crypto/err/err_raise.h"
#include "frame/opener_data.h"
#include "tolvane/crypto.h"
#include "tolvane/err.h"
#include "tolvane/stack.h"

namespace {

// Keeps the registry that maps a key type, or a PEM name, to the record of functions that encode,
// decode and check such keys. Built-in records sit in a constant sorted table and application
// records in a sorted stack created on first use; find_one searches the stack first, so an
// application record takes the place of a built-in one with the same id. EVP_PKEY_asn1_find
// follows aliases to a real record and lets an engine override it. Applications call
// EVP_PKEY_asn1_new, fill the record through EVP_PKEY_asn1_copy or the setters, and then register
// it with EVP_PKEY_asn1_add0.
constexpr const char source_path[] = "crypto/asn1/ameth_lib";

// Null until the first registration, so readers test it before searching; the stack holds pointers
// to records, not copies.
OPENER_GLOBAL(TOLVANE_STACK*, app_methods, nullptr);

// Aliases only redirect, so they are the table's own records.
constexpr EVP_PKEY_ASN1_METHOD alias_of(int id, int base) {
  // Value-initialisation leaves the names and function pointers null, so an alias must be resolved
  // to its base before a function is called through it.
  EVP_PKEY_ASN1_METHOD alias{};
  alias.pkey_id = id;
  alias.pkey_base_id = base;
  alias.pkey_flags = ASN1_PKEY_ALIAS;
  return alias;
}

// A lookup of EVP_PKEY_RSA2 finds this record, sees the alias flag and starts again with
// EVP_PKEY_RSA, ending at rsa_asn1_meth.
constexpr EVP_PKEY_ASN1_METHOD rsa2_alias = alias_of(EVP_PKEY_RSA2, EVP_PKEY_RSA);
constexpr EVP_PKEY_ASN1_METHOD dsa2_alias = alias_of(EVP_PKEY_DSA2, EVP_PKEY_DSA);
constexpr EVP_PKEY_ASN1_METHOD dsa1_alias = alias_of(EVP_PKEY_DSA1, EVP_PKEY_DSA);
constexpr EVP_PKEY_ASN1_METHOD dsa4_alias = alias_of(EVP_PKEY_DSA4, EVP_PKEY_DSA);
constexpr EVP_PKEY_ASN1_METHOD dsa3_alias = alias_of(EVP_PKEY_DSA3, EVP_PKEY_DSA);
constexpr EVP_PKEY_ASN1_METHOD sm2_alias = alias_of(EVP_PKEY_SM2, EVP_PKEY_EC);

// The id is repeated beside the pointer so that the search can compare ids without following it.
struct standard_entry {
  int pkey_id;
  const EVP_PKEY_ASN1_METHOD* method;
};

// Sorted by pkey_id: the lookup is a binary search.
const standard_entry standard_methods[] = {
    {EVP_PKEY_RSA, &rsa_asn1_meth},
    {EVP_PKEY_RSA2, &rsa2_alias},
    {EVP_PKEY_DH, &dh_asn1_meth},
    {EVP_PKEY_DSA2, &dsa2_alias},
    {EVP_PKEY_DSA1, &dsa1_alias},
    {EVP_PKEY_DSA4, &dsa4_alias},
    {EVP_PKEY_DSA3, &dsa3_alias},
    {EVP_PKEY_DSA, &dsa_asn1_meth},
    {EVP_PKEY_EC, &eckey_asn1_meth},
    {EVP_PKEY_HMAC, &hmac_asn1_meth},
    {EVP_PKEY_CMAC, &cmac_asn1_meth},
    {EVP_PKEY_RSA_PSS, &rsa_pss_asn1_meth},
    {EVP_PKEY_DHX, &dhx_asn1_meth},
    {EVP_PKEY_X25519, &ecx25519_asn1_meth},
    {EVP_PKEY_X448, &ecx448_asn1_meth},
    {EVP_PKEY_POLY1305, &poly1305_asn1_meth},
    {EVP_PKEY_SIPHASH, &siphash_asn1_meth},
    {EVP_PKEY_ED25519, &ed25519_asn1_meth},
    {EVP_PKEY_ED448, &ed448_asn1_meth},
    {EVP_PKEY_SM2, &sm2_alias},
};
// Also the first index given to application records in EVP_PKEY_asn1_get0.
constexpr int standard_count = static_cast<int>(std::size(standard_methods));

// Comparing instead of subtracting cannot overflow: for ids 6 and 19 it gives 0 - 1 = -1.
int entry_cmp(const void* a, const void* b) {
  int x = static_cast<const standard_entry*>(a)->pkey_id;
  int y = static_cast<const standard_entry*>(b)->pkey_id;
  return (x > y) - (x < y);
}

// The stack's elements are pointers, so the comparison receives pointers to those pointers and
// needs one more dereference than entry_cmp.
int app_cmp(const void* a, const void* b) {
  int x = (*static_cast<const EVP_PKEY_ASN1_METHOD* const*>(a))->pkey_id;
  int y = (*static_cast<const EVP_PKEY_ASN1_METHOD* const*>(b))->pkey_id;
  return (x > y) - (x < y);
}

// Finds the record registered for exactly this id and does not follow aliases; null means that
// neither collection has it.
const EVP_PKEY_ASN1_METHOD* find_one(int type) {
  if (*app_methods != nullptr) {
    // Only pkey_id is read by app_cmp, so an otherwise empty record on the stack serves as the
    // search key.
    EVP_PKEY_ASN1_METHOD key{};
    key.pkey_id = type;
    int idx = TOLVANE_sk_find(*app_methods, &key);
    if (idx >= 0) return static_cast<const EVP_PKEY_ASN1_METHOD*>(TOLVANE_sk_value(*app_methods, idx));
  }
  const standard_entry key{type, nullptr};
  const auto* hit = static_cast<const standard_entry*>(
      OBJ_bsearch(&key, standard_methods, standard_count, sizeof(standard_entry), entry_cmp));
  return hit != nullptr ? hit->method : nullptr;
}

}  // namespace

// Aliases count too, so this is the range of indexes for EVP_PKEY_asn1_get0 and not the number of
// distinct key families.
extern "C" int EVP_PKEY_asn1_get_count(void) {
  int num = standard_count;
  if (*app_methods != nullptr) num += TOLVANE_sk_num(*app_methods);
  return num;
}

// Indexes run through the built-in table and then the application stack. With 20 built-in entries,
// index 19 is the last of them and index 20 is the first application record. Registering a record
// re-sorts the stack, so an index at or above standard_count may afterwards name a different
// record.
extern "C" const EVP_PKEY_ASN1_METHOD* EVP_PKEY_asn1_get0(int idx) {
  if (idx < 0) return nullptr;
  if (idx < standard_count) return standard_methods[idx].method;
  return static_cast<const EVP_PKEY_ASN1_METHOD*>(TOLVANE_sk_value(*app_methods, idx - standard_count));
}

// Resolves a type to a usable record. Engines are consulted only when pe is given, and then pe
// receives the engine that supplied the method, or null when the result comes from the registry.
extern "C" const EVP_PKEY_ASN1_METHOD* EVP_PKEY_asn1_find(ENGINE** pe, int type) {
  const EVP_PKEY_ASN1_METHOD* t;
  for (;;) {
    t = find_one(type);
    if (t == nullptr || !(t->pkey_flags & ASN1_PKEY_ALIAS)) break;
    // An alias may lead to another alias, so the search repeats until it reaches a real record or
    // an unknown id.
    type = t->pkey_base_id;
  }
  if (pe != nullptr) {
    // By now type is the base id, so an engine is asked about EVP_PKEY_RSA even when the caller
    // passed EVP_PKEY_RSA2. The question is put even if the registry found nothing, which lets an
    // engine supply a type unknown here.
    ENGINE* e = ENGINE_get_pkey_asn1_meth_engine(type);
    if (e != nullptr) {
      *pe = e;
      return ENGINE_get_pkey_asn1_meth(e, type);
    }
    *pe = nullptr;
  }
  return t;
}

// Looks a record up by its PEM name, ignoring case. The name need not be terminated when len gives
// its length; -1 means that it is and asks for it to be measured.
extern "C" const EVP_PKEY_ASN1_METHOD* EVP_PKEY_asn1_find_str(ENGINE** pe, const char* str, int len) {
  if (len == -1) len = static_cast<int>(std::strlen(str));
  if (pe != nullptr) {
    ENGINE* e;
    const EVP_PKEY_ASN1_METHOD* ameth = ENGINE_pkey_asn1_find_str(&e, str, len);
    if (ameth != nullptr) {
      // Keep a functional reference to the engine: the caller finishes it.
      if (!ENGINE_init(e)) ameth = nullptr;
      ENGINE_free(e);
      *pe = e;
      return ameth;
    }
    *pe = nullptr;
  }
  const std::string_view name(str, static_cast<size_t>(len));
  // Walking down from the highest index reaches application records before the built-in table,
  // matching the preference in find_one.
  for (int i = EVP_PKEY_asn1_get_count(); i-- > 0;) {
    const EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_asn1_get0(i);
    // Aliases carry no name of their own; the record they lead to is listed separately.
    if (ameth->pkey_flags & ASN1_PKEY_ALIAS) continue;
    if (ameth->pem_str != nullptr && tolv_equal_ignoring_case(ameth->pem_str, name)) return ameth;
  }
  return nullptr;
}

// Registers a record without copying it, so on success it must stay alive as long as the registry
// can return it; on failure it still belongs to the caller. Returns 1 when added and 0 otherwise.
extern "C" int EVP_PKEY_asn1_add0(const EVP_PKEY_ASN1_METHOD* ameth) {
  // Aliases have no name, every other record has one.
  if (!((ameth->pem_str == nullptr && (ameth->pkey_flags & ASN1_PKEY_ALIAS) != 0) ||
        (ameth->pem_str != nullptr && (ameth->pkey_flags & ASN1_PKEY_ALIAS) == 0))) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_ASN1_ADD0, ERR_R_PASSED_INVALID_ARGUMENT, source_path);
    return 0;
  }
  if (*app_methods == nullptr) {
    *app_methods = TOLVANE_sk_new(app_cmp);
    if (*app_methods == nullptr) return 0;
  }
  EVP_PKEY_ASN1_METHOD key{};
  key.pkey_id = ameth->pkey_id;
  // Only application records are checked for a duplicate id, so replacing a built-in record is
  // allowed.
  if (TOLVANE_sk_find(*app_methods, &key) >= 0) {
    err_raise(ERR_LIB_EVP, EVP_F_EVP_PKEY_ASN1_ADD0, EVP_R_PKEY_APPLICATION_ASN1_METHOD_ALREADY_REGISTERED,
              source_path);
    return 0;
  }
  if (!TOLVANE_sk_push(*app_methods, ameth)) return 0;
  // The push appends at the end; sorting at once restores the order by pkey_id that later searches
  // use.
  TOLVANE_sk_sort(*app_methods);
  return 1;
}

// Makes lookups of from end at the record for to. The arguments run target first: to becomes the
// base id, from the alias's own id.
extern "C" int EVP_PKEY_asn1_add_alias(int to, int from) {
  EVP_PKEY_ASN1_METHOD* ameth = EVP_PKEY_asn1_new(from, ASN1_PKEY_ALIAS, nullptr, nullptr);
  if (ameth == nullptr) return 0;
  ameth->pkey_base_id = to;
  if (!EVP_PKEY_asn1_add0(ameth)) {
    // The registry did not take the record, so it is released here; after success the registry
    // keeps it.
    EVP_PKEY_asn1_free(ameth);
    return 0;
  }
  return 1;
}

// Copies out the fields the caller asks for, where a null output pointer skips that field. The two
// strings are the record's own: they must not be freed and are valid only as long as the record
// is.
extern "C" int EVP_PKEY_asn1_get0_info(int* ppkey_id, int* ppkey_base_id, int* ppkey_flags,
                                       const char** pinfo, const char** ppem_str,
                                       const EVP_PKEY_ASN1_METHOD* ameth) {
  if (ameth == nullptr) return 0;
  if (ppkey_id != nullptr) *ppkey_id = ameth->pkey_id;
  if (ppkey_base_id != nullptr) *ppkey_base_id = ameth->pkey_base_id;
  if (ppkey_flags != nullptr) *ppkey_flags = static_cast<int>(ameth->pkey_flags);
  if (pinfo != nullptr) *pinfo = ameth->info;
  if (ppem_str != nullptr) *ppem_str = ameth->pem_str;
  return 1;
}

// Builds a heap record with its own copies of both strings; either may be null. The caller owns it
// until EVP_PKEY_asn1_add0 succeeds. Zeroed memory leaves the function pointers null until they
// are set.
extern "C" EVP_PKEY_ASN1_METHOD* EVP_PKEY_asn1_new(int id, int flags, const char* pem_str, const char* info) {
  auto* ameth =
      static_cast<EVP_PKEY_ASN1_METHOD*>(CRYPTO_zalloc(sizeof(EVP_PKEY_ASN1_METHOD), source_path, __LINE__));
  if (ameth == nullptr) return nullptr;
  ameth->pkey_id = id;
  // An ordinary record is its own base; EVP_PKEY_asn1_add_alias overwrites this afterwards.
  ameth->pkey_base_id = id;
  // The dynamic flag is set before the strings are copied because EVP_PKEY_asn1_free ignores a
  // record without it, and the failure paths below rely on that call to release a half-built
  // record.
  ameth->pkey_flags = static_cast<unsigned int>(flags) | ASN1_PKEY_DYNAMIC;
  if (info != nullptr) {
    ameth->info = CRYPTO_strdup(info, source_path, __LINE__);
    if (ameth->info == nullptr) {
      EVP_PKEY_asn1_free(ameth);
      return nullptr;
    }
  }
  if (pem_str != nullptr) {
    ameth->pem_str = CRYPTO_strdup(pem_str, source_path, __LINE__);
    if (ameth->pem_str == nullptr) {
      EVP_PKEY_asn1_free(ameth);
      return nullptr;
    }
  }
  return ameth;
}

// Takes over behaviour, not identity: dst keeps its own id, base id, flags, PEM name and info
// string. This also keeps ownership straight, since dst goes on owning its own strings and its
// dynamic flag is not lost when src is a built-in constant.
extern "C" void EVP_PKEY_asn1_copy(EVP_PKEY_ASN1_METHOD* dst, const EVP_PKEY_ASN1_METHOD* src) {
  dst->pub_decode = src->pub_decode;
  dst->pub_encode = src->pub_encode;
  dst->pub_cmp = src->pub_cmp;
  dst->pub_print = src->pub_print;
  dst->priv_decode = src->priv_decode;
  dst->priv_encode = src->priv_encode;
  dst->priv_print = src->priv_print;
  dst->pkey_size = src->pkey_size;
  dst->pkey_bits = src->pkey_bits;
  dst->param_decode = src->param_decode;
  dst->param_encode = src->param_encode;
  dst->param_missing = src->param_missing;
  dst->param_copy = src->param_copy;
  dst->param_cmp = src->param_cmp;
  dst->param_print = src->param_print;
  dst->pkey_free = src->pkey_free;
  dst->pkey_ctrl = src->pkey_ctrl;
  dst->old_priv_decode = src->old_priv_decode;
  dst->old_priv_encode = src->old_priv_encode;
  dst->item_verify = src->item_verify;
  dst->item_sign = src->item_sign;
  dst->siginf_set = src->siginf_set;
  dst->pkey_check = src->pkey_check;
}

// Releases only records made by EVP_PKEY_asn1_new. Null and built-in records are ignored, so the
// result of a lookup can be passed here without freeing a constant.
extern "C" void EVP_PKEY_asn1_free(EVP_PKEY_ASN1_METHOD* ameth) {
  if (ameth == nullptr || !(ameth->pkey_flags & ASN1_PKEY_DYNAMIC)) return;
  // The casts drop const from strings that EVP_PKEY_asn1_new duplicated, so they are heap memory
  // owned by this record.
  CRYPTO_free(const_cast<char*>(ameth->pem_str), source_path, __LINE__);
  CRYPTO_free(const_cast<char*>(ameth->info), source_path, __LINE__);
  CRYPTO_free(ameth, source_path, __LINE__);
}

// Like the other group setters, this replaces the whole group: a null argument clears a function
// that EVP_PKEY_asn1_copy had put there. To change one function, pass the current values for the
// rest.
extern "C" void EVP_PKEY_asn1_set_public(EVP_PKEY_ASN1_METHOD* ameth,
                                         int (*pub_decode)(EVP_PKEY*, X509_PUBKEY*),
                                         int (*pub_encode)(X509_PUBKEY*, const EVP_PKEY*),
                                         int (*pub_cmp)(const EVP_PKEY*, const EVP_PKEY*),
                                         int (*pub_print)(BIO*, const EVP_PKEY*, int, ASN1_PCTX*),
                                         int (*pkey_size)(const EVP_PKEY*),
                                         int (*pkey_bits)(const EVP_PKEY*)) {
  ameth->pub_decode = pub_decode;
  ameth->pub_encode = pub_encode;
  ameth->pub_cmp = pub_cmp;
  ameth->pub_print = pub_print;
  ameth->pkey_size = pkey_size;
  ameth->pkey_bits = pkey_bits;
}

extern "C" void EVP_PKEY_asn1_set_private(EVP_PKEY_ASN1_METHOD* ameth,
                                          int (*priv_decode)(EVP_PKEY*, const PKCS8_PRIV_KEY_INFO*),
                                          int (*priv_encode)(PKCS8_PRIV_KEY_INFO*, const EVP_PKEY*),
                                          int (*priv_print)(BIO*, const EVP_PKEY*, int, ASN1_PCTX*)) {
  ameth->priv_decode = priv_decode;
  ameth->priv_encode = priv_encode;
  ameth->priv_print = priv_print;
}

extern "C" void EVP_PKEY_asn1_set_param(EVP_PKEY_ASN1_METHOD* ameth,
                                        int (*param_decode)(EVP_PKEY*, const unsigned char**, int),
                                        int (*param_encode)(const EVP_PKEY*, unsigned char**),
                                        int (*param_missing)(const EVP_PKEY*),
                                        int (*param_copy)(EVP_PKEY*, const EVP_PKEY*),
                                        int (*param_cmp)(const EVP_PKEY*, const EVP_PKEY*),
                                        int (*param_print)(BIO*, const EVP_PKEY*, int, ASN1_PCTX*)) {
  ameth->param_decode = param_decode;
  ameth->param_encode = param_encode;
  ameth->param_missing = param_missing;
  ameth->param_copy = param_copy;
  ameth->param_cmp = param_cmp;
  ameth->param_print = param_print;
}

extern "C" void EVP_PKEY_asn1_set_free(EVP_PKEY_ASN1_METHOD* ameth, void (*pkey_free)(EVP_PKEY*)) {
  ameth->pkey_free = pkey_free;
}

extern "C" void EVP_PKEY_asn1_set_ctrl(EVP_PKEY_ASN1_METHOD* ameth,
                                       int (*pkey_ctrl)(EVP_PKEY*, int, long, void*)) {
  ameth->pkey_ctrl = pkey_ctrl;
}

// Kept apart from EVP_PKEY_asn1_set_public, which sets the size and bit count but leaves this
// pointer alone.
extern "C" void EVP_PKEY_asn1_set_security_bits(EVP_PKEY_ASN1_METHOD* ameth,
                                                int (*pkey_security_bits)(const EVP_PKEY*)) {
  ameth->pkey_security_bits = pkey_security_bits;
}

// The item_verify set here is called by ASN1_item_verify when the signature algorithm has no
// separate digest; it returns 2 to have the ordinary digest verification continue on the context
// it prepared.
extern "C" void EVP_PKEY_asn1_set_item(EVP_PKEY_ASN1_METHOD* ameth,
                                       int (*item_verify)(EVP_MD_CTX*, const ASN1_ITEM*, void*, X509_ALGOR*,
                                                          ASN1_BIT_STRING*, EVP_PKEY*),
                                       int (*item_sign)(EVP_MD_CTX*, const ASN1_ITEM*, void*, X509_ALGOR*,
                                                        X509_ALGOR*, ASN1_BIT_STRING*)) {
  ameth->item_verify = item_verify;
  ameth->item_sign = item_sign;
}

extern "C" void EVP_PKEY_asn1_set_siginf(EVP_PKEY_ASN1_METHOD* ameth,
                                         int (*siginf_set)(X509_SIG_INFO*, const X509_ALGOR*,
                                                           const ASN1_STRING*)) {
  ameth->siginf_set = siginf_set;
}

// The full-key, public-part and parameter checks have separate slots and setters, so setting one
// does not affect the others.
extern "C" void EVP_PKEY_asn1_set_check(EVP_PKEY_ASN1_METHOD* ameth, int (*pkey_check)(const EVP_PKEY*)) {
  ameth->pkey_check = pkey_check;
}

extern "C" void EVP_PKEY_asn1_set_public_check(EVP_PKEY_ASN1_METHOD* ameth,
                                               int (*pkey_pub_check)(const EVP_PKEY*)) {
  ameth->pkey_public_check = pkey_pub_check;
}

extern "C" void EVP_PKEY_asn1_set_param_check(EVP_PKEY_ASN1_METHOD* ameth,
                                              int (*pkey_param_check)(const EVP_PKEY*)) {
  ameth->pkey_param_check = pkey_param_check;
}

extern "C" void EVP_PKEY_asn1_set_set_priv_key(EVP_PKEY_ASN1_METHOD* ameth,
                                               int (*set_priv_key)(EVP_PKEY*, const unsigned char*, size_t)) {
  ameth->set_priv_key = set_priv_key;
}

extern "C" void EVP_PKEY_asn1_set_set_pub_key(EVP_PKEY_ASN1_METHOD* ameth,
                                              int (*set_pub_key)(EVP_PKEY*, const unsigned char*, size_t)) {
  ameth->set_pub_key = set_pub_key;
}

extern "C" void EVP_PKEY_asn1_set_get_priv_key(EVP_PKEY_ASN1_METHOD* ameth,
                                               int (*get_priv_key)(const EVP_PKEY*, unsigned char*,
                                                                   size_t*)) {
  ameth->get_priv_key = get_priv_key;
}

extern "C" void EVP_PKEY_asn1_set_get_pub_key(EVP_PKEY_ASN1_METHOD* ameth,
                                              int (*get_pub_key)(const EVP_PKEY*, unsigned char*, size_t*)) {
  ameth->get_pub_key = get_pub_key;
}
