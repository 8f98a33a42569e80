// Cipher and digest records registered under the names of their NIDs,
// looked up and walked by name, and the EVP step of library clean-up.
#include "crypto/evp/evp_local.h"
#include "crypto/evp/pkey_local.h"
#include "crypto/init_steps.h"
#include "frame/callback.h"
#include "tolvane/crypto.h"
#include "tolvane/objects.h"

namespace {

// Carries the caller's typed callback and argument through the single void pointer that the name
// table's walk passes along.
template <class Record>
struct name_walk {
  void (*fn)(const Record* record, const char* from, const char* to, void* arg);
  void* arg;
};

// Turns one table entry into a callback call. An alias gives a null record, its own name and the
// name it stands for; a real entry gives the record, its name and a null target. Callbacks must
// therefore expect a null record.
template <class Record>
void visit_name(const OBJ_NAME* name, void* arg) {
  auto* walk = static_cast<name_walk<Record>*>(arg);
  if (name->alias) {
    frame::invoke_callback(walk->fn, static_cast<const Record*>(nullptr), name->name, name->data,
                           walk->arg);
  } else {
    frame::invoke_callback(walk->fn, reinterpret_cast<const Record*>(name->data), name->name,
                           static_cast<const char*>(nullptr), walk->arg);
  }
}

// The walks go on whether or not the registration step succeeded.
template <class Record, uint64_t Loaded, int Type, bool Sorted>
void walk_names(void (*fn)(const Record*, const char*, const char*, void*), void* arg) {
  TOLVANE_init_crypto(Loaded, nullptr);
  // Lives on the stack, which is enough because the walk is over before this function returns.
  name_walk<Record> walk{fn, arg};
  if constexpr (Sorted) {
    OBJ_NAME_do_all_sorted(Type, visit_name<Record>, &walk);
  } else {
    OBJ_NAME_do_all(Type, visit_name<Record>, &walk);
  }
}

}  // namespace

// Registers the cipher under its short and its long name. The table's data field is a char
// pointer, so the record is stored through a cast that the lookups reverse; the record must
// outlive its entries. If the second name fails, the first stays registered.
extern "C" int EVP_add_cipher(const EVP_CIPHER* c) {
  if (c == nullptr) return 0;
  const char* data = reinterpret_cast<const char*>(c);
  if (!OBJ_NAME_add(OBJ_nid2sn(c->nid), OBJ_NAME_TYPE_CIPHER_METH, data)) return 0;
  return OBJ_NAME_add(OBJ_nid2ln(c->nid), OBJ_NAME_TYPE_CIPHER_METH, data);
}

// Adds up to four names. For SHA-256, the short and long names of NID 672 lead to the record, and
// those of its signature NID 668 become aliases. A failure returns 0 but leaves earlier names in
// place.
extern "C" int EVP_add_digest(const EVP_MD* md) {
  if (md == nullptr) return 0;
  const char* name = OBJ_nid2sn(md->type);
  const char* data = reinterpret_cast<const char*>(md);
  if (!OBJ_NAME_add(name, OBJ_NAME_TYPE_MD_METH, data)) return 0;
  if (!OBJ_NAME_add(OBJ_nid2ln(md->type), OBJ_NAME_TYPE_MD_METH, data)) return 0;
  // No signature id, or one equal to the digest's own, leaves nothing to alias.
  if (md->pkey_type == 0 || md->pkey_type == md->type) return 1;
  // An alias stores the digest's short name as its data, not the record pointer.
  if (!OBJ_NAME_add(OBJ_nid2sn(md->pkey_type), OBJ_NAME_TYPE_MD_METH | OBJ_NAME_ALIAS, name))
    return 0;
  return OBJ_NAME_add(OBJ_nid2ln(md->pkey_type), OBJ_NAME_TYPE_MD_METH | OBJ_NAME_ALIAS, name);
}

// Built-in ciphers are registered on demand before the lookup, so callers need no set-up call; if
// that step fails, the result is null.
extern "C" const EVP_CIPHER* EVP_get_cipherbyname(const char* name) {
  if (!TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_CIPHERS, nullptr)) return nullptr;
  return reinterpret_cast<const EVP_CIPHER*>(OBJ_NAME_get(name, OBJ_NAME_TYPE_CIPHER_METH));
}

// Same on-demand registration as for ciphers. The type argument must match the one used when
// adding, since the cast back to EVP_MD relies on it.
extern "C" const EVP_MD* EVP_get_digestbyname(const char* name) {
  if (!TOLVANE_init_crypto(TOLVANE_INIT_ADD_ALL_DIGESTS, nullptr)) return nullptr;
  return reinterpret_cast<const EVP_MD*>(OBJ_NAME_get(name, OBJ_NAME_TYPE_MD_METH));
}

extern "C" void EVP_CIPHER_do_all(void (*fn)(const EVP_CIPHER*, const char*, const char*, void*),
                                  void* arg) {
  walk_names<EVP_CIPHER, TOLVANE_INIT_ADD_ALL_CIPHERS, OBJ_NAME_TYPE_CIPHER_METH, false>(fn, arg);
}

extern "C" void EVP_CIPHER_do_all_sorted(void (*fn)(const EVP_CIPHER*, const char*, const char*,
                                                    void*),
                                         void* arg) {
  walk_names<EVP_CIPHER, TOLVANE_INIT_ADD_ALL_CIPHERS, OBJ_NAME_TYPE_CIPHER_METH, true>(fn, arg);
}

extern "C" void EVP_MD_do_all(void (*fn)(const EVP_MD*, const char*, const char*, void*),
                              void* arg) {
  walk_names<EVP_MD, TOLVANE_INIT_ADD_ALL_DIGESTS, OBJ_NAME_TYPE_MD_METH, false>(fn, arg);
}

extern "C" void EVP_MD_do_all_sorted(void (*fn)(const EVP_MD*, const char*, const char*, void*),
                                     void* arg) {
  walk_names<EVP_MD, TOLVANE_INIT_ADD_ALL_DIGESTS, OBJ_NAME_TYPE_MD_METH, true>(fn, arg);
}

// Drops the cipher and digest names first, then makes the general name clean-up with -1, and last
// clears the PBE, signature id and application data.
void evp_cleanup_int() {
  OBJ_NAME_cleanup(OBJ_NAME_TYPE_CIPHER_METH);
  OBJ_NAME_cleanup(OBJ_NAME_TYPE_MD_METH);
  OBJ_NAME_cleanup(-1);
  EVP_PBE_cleanup();
  OBJ_sigid_free();
  evp_app_cleanup_int();
}
