// The nine engine tables and their operations: registering an engine for a
// family, making it the default, and choosing the engine for an identifier.
// Four families hand out records through a selector (ciphers, digests,
// public-key methods, key-encoding methods), five carry one method record
// each (RSA, DSA, DH, EC keys, random), registered under the identifier 1.
#include "crypto/engine/eng_local.h"
#include "frame/callback.h"

namespace {

ENGINE_RAISER("crypto/engine/eng_families")

OPENER_GLOBAL(ENGINE_TABLE*, cipher_table, nullptr);
OPENER_GLOBAL(ENGINE_TABLE*, digest_table, nullptr);
OPENER_GLOBAL(ENGINE_TABLE*, pkey_meth_table, nullptr);
OPENER_GLOBAL(ENGINE_TABLE*, pkey_asn1_meth_table, nullptr);
OPENER_GLOBAL(ENGINE_TABLE*, rsa_table, nullptr);
OPENER_GLOBAL(ENGINE_TABLE*, dsa_table, nullptr);
OPENER_GLOBAL(ENGINE_TABLE*, dh_table, nullptr);
OPENER_GLOBAL(ENGINE_TABLE*, ec_table, nullptr);
OPENER_GLOBAL(ENGINE_TABLE*, rand_table, nullptr);

constexpr int single_method_nid = 1;
constexpr int single_method_nids[] = {single_method_nid};

// The identifiers a selector offers, and their count.
template <class Record>
int selector_nids(ENGINE* e, int (*selector)(ENGINE*, Record**, const int**, int), const int** nids) {
  return frame::invoke_callback(selector, e, static_cast<Record**>(nullptr), nids, 0);
}

template <class Record>
int register_selector(ENGINE_TABLE** table, void (*cleanup)(), ENGINE* e,
                      int (*selector)(ENGINE*, Record**, const int**, int), bool setdefault) {
  if (selector == nullptr) return 1;
  const int* nids = nullptr;
  const int count = selector_nids(e, selector, &nids);
  if (count <= 0) return 1;
  return engine_table_register(table, cleanup, e, nids, count, setdefault);
}

int register_single(ENGINE_TABLE** table, void (*cleanup)(), ENGINE* e, const void* method,
                    bool setdefault) {
  if (method == nullptr) return 1;
  return engine_table_register(table, cleanup, e, single_method_nids, 1, setdefault);
}

// Walks the engine list, one reference at a time.
template <class F>
void for_each_engine(F&& fn) {
  for (ENGINE* e = ENGINE_get_first(); e != nullptr; e = ENGINE_get_next(e)) fn(e);
}

template <class Record>
Record* selected_record(ENGINE* e, int (*selector)(ENGINE*, Record**, const int**, int), int nid) {
  Record* record = nullptr;
  if (selector == nullptr ||
      !frame::invoke_callback(selector, e, &record, static_cast<const int**>(nullptr), nid)) {
    return nullptr;
  }
  return record;
}

}  // namespace

// The selector families. The record pointer types of EVP_CIPHER and EVP_MD
// are const, those of the public-key records are not.
#define ENGINE_SELECTOR_FAMILY(kind, table, field, Record, register_fn, unregister_fn, default_fn,  \
                               register_all_fn, engine_for_fn, cleanup_fn)                          \
  static void cleanup_fn() { engine_table_cleanup(&*table); }                                       \
  extern "C" int register_fn(ENGINE* e) {                                                           \
    return register_selector<Record>(&*table, cleanup_fn, e, e->field, false);                     \
  }                                                                                                 \
  extern "C" void unregister_fn(ENGINE* e) { engine_table_unregister(&*table, e); }                 \
  extern "C" int default_fn(ENGINE* e) {                                                            \
    return register_selector<Record>(&*table, cleanup_fn, e, e->field, true);                      \
  }                                                                                                 \
  extern "C" void register_all_fn(void) {                                                           \
    for_each_engine([](ENGINE* e) { register_fn(e); });                                             \
  }                                                                                                 \
  extern "C" ENGINE* engine_for_fn(int nid) { return engine_table_select(&*table, nid); }

ENGINE_SELECTOR_FAMILY(ciphers, cipher_table, ciphers, const EVP_CIPHER, ENGINE_register_ciphers,
                       ENGINE_unregister_ciphers, ENGINE_set_default_ciphers,
                       ENGINE_register_all_ciphers, ENGINE_get_cipher_engine,
                       engine_unregister_all_ciphers)
ENGINE_SELECTOR_FAMILY(digests, digest_table, digests, const EVP_MD, ENGINE_register_digests,
                       ENGINE_unregister_digests, ENGINE_set_default_digests,
                       ENGINE_register_all_digests, ENGINE_get_digest_engine,
                       engine_unregister_all_digests)
ENGINE_SELECTOR_FAMILY(pkey_meths, pkey_meth_table, pkey_meths, EVP_PKEY_METHOD,
                       ENGINE_register_pkey_meths, ENGINE_unregister_pkey_meths,
                       ENGINE_set_default_pkey_meths, ENGINE_register_all_pkey_meths,
                       ENGINE_get_pkey_meth_engine, engine_unregister_all_pkey_meths)
ENGINE_SELECTOR_FAMILY(pkey_asn1_meths, pkey_asn1_meth_table, pkey_asn1_meths,
                       EVP_PKEY_ASN1_METHOD, ENGINE_register_pkey_asn1_meths,
                       ENGINE_unregister_pkey_asn1_meths, ENGINE_set_default_pkey_asn1_meths,
                       ENGINE_register_all_pkey_asn1_meths, ENGINE_get_pkey_asn1_meth_engine,
                       engine_unregister_all_pkey_asn1_meths)

#undef ENGINE_SELECTOR_FAMILY

#define ENGINE_SINGLE_FAMILY(table, field, register_fn, unregister_fn, default_fn, register_all_fn, \
                             engine_for_fn, cleanup_fn)                                            \
  static void cleanup_fn() { engine_table_cleanup(&*table); }                                      \
  extern "C" int register_fn(ENGINE* e) {                                                          \
    return register_single(&*table, cleanup_fn, e, e->field, false);                               \
  }                                                                                                \
  extern "C" void unregister_fn(ENGINE* e) { engine_table_unregister(&*table, e); }                \
  extern "C" int default_fn(ENGINE* e) {                                                           \
    return register_single(&*table, cleanup_fn, e, e->field, true);                                \
  }                                                                                                \
  extern "C" void register_all_fn(void) {                                                          \
    for_each_engine([](ENGINE* e) { register_fn(e); });                                            \
  }                                                                                                \
  extern "C" ENGINE* engine_for_fn(void) { return engine_table_select(&*table, single_method_nid); }

ENGINE_SINGLE_FAMILY(rsa_table, rsa_meth, ENGINE_register_RSA, ENGINE_unregister_RSA,
                     ENGINE_set_default_RSA, ENGINE_register_all_RSA, ENGINE_get_default_RSA,
                     engine_unregister_all_RSA)
ENGINE_SINGLE_FAMILY(dsa_table, dsa_meth, ENGINE_register_DSA, ENGINE_unregister_DSA,
                     ENGINE_set_default_DSA, ENGINE_register_all_DSA, ENGINE_get_default_DSA,
                     engine_unregister_all_DSA)
ENGINE_SINGLE_FAMILY(dh_table, dh_meth, ENGINE_register_DH, ENGINE_unregister_DH,
                     ENGINE_set_default_DH, ENGINE_register_all_DH, ENGINE_get_default_DH,
                     engine_unregister_all_DH)
ENGINE_SINGLE_FAMILY(ec_table, ec_meth, ENGINE_register_EC, ENGINE_unregister_EC,
                     ENGINE_set_default_EC, ENGINE_register_all_EC, ENGINE_get_default_EC,
                     engine_unregister_all_EC)
ENGINE_SINGLE_FAMILY(rand_table, rand_meth, ENGINE_register_RAND, ENGINE_unregister_RAND,
                     ENGINE_set_default_RAND, ENGINE_register_all_RAND, ENGINE_get_default_RAND,
                     engine_unregister_all_RAND)

#undef ENGINE_SINGLE_FAMILY

ENGINE_TABLE** engine_pkey_asn1_meth_table() { return &*pkey_asn1_meth_table; }

extern "C" const EVP_CIPHER* ENGINE_get_cipher(ENGINE* e, int nid) {
  const EVP_CIPHER* record = selected_record<const EVP_CIPHER>(e, e->ciphers, nid);
  if (record == nullptr) raise(ENGINE_F_ENGINE_GET_CIPHER, ENGINE_R_UNIMPLEMENTED_CIPHER);
  return record;
}

extern "C" const EVP_MD* ENGINE_get_digest(ENGINE* e, int nid) {
  const EVP_MD* record = selected_record<const EVP_MD>(e, e->digests, nid);
  if (record == nullptr) raise(ENGINE_F_ENGINE_GET_DIGEST, ENGINE_R_UNIMPLEMENTED_DIGEST);
  return record;
}

extern "C" const EVP_PKEY_METHOD* ENGINE_get_pkey_meth(ENGINE* e, int nid) {
  const EVP_PKEY_METHOD* record = selected_record<EVP_PKEY_METHOD>(e, e->pkey_meths, nid);
  if (record == nullptr) raise(ENGINE_F_ENGINE_GET_PKEY_METH, ENGINE_R_UNIMPLEMENTED_PUBLIC_KEY_METHOD);
  return record;
}

extern "C" const EVP_PKEY_ASN1_METHOD* ENGINE_get_pkey_asn1_meth(ENGINE* e, int nid) {
  const EVP_PKEY_ASN1_METHOD* record = selected_record<EVP_PKEY_ASN1_METHOD>(e, e->pkey_asn1_meths, nid);
  if (record == nullptr) {
    raise(ENGINE_F_ENGINE_GET_PKEY_ASN1_METH, ENGINE_R_UNIMPLEMENTED_PUBLIC_KEY_METHOD);
  }
  return record;
}
